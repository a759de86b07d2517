#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/direct_model.h"
#include "app/direct_panel_state.h"
#include "app/direct_readout.h"
#include "instrument/qvb_bdirect.h"

class TEnvoptionfile;
class TQVBdirectcontrol;
class Tdatacalc;
class Tdespatch;
class Tdevice_conf;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// The parts of the active channel the direct page drives; all owned by the channel object.
struct DirectChannel {
    TEnvoptionfile& record;
    Tinstrumentcontrol& control;
    TQVBdirectcontrol& direct;
    Tdespatch& despatch;
    Tdatacalc& calc;
    const Tdevice_conf& deviceConf;
};

// The values of the page's controls, as the view shows them. The view writes a control's
// value here and then calls the control's handler; the page writes the values it sets itself.
// Item indices are 0-based, -1 for no choice.
struct DirectControls {
    // Group "Connect"
    std::vector<std::string> connectionItems;  // connectlistComboBox
    int connectionItem = 0;
    bool cellOn = false;  // Connectcheck
    bool cellEnabled = false;
    std::vector<std::string> rangeItems;  // CRGroup
    int rangeItem = -1;
    int stability = 1;  // ComboBox4: "high speed", "standard stability", "high stability"
    int filter = 2;     // ComboBox5: "1MHz filter" .. "10Hz filter"
    static constexpr int kStabilityChoices = 3;
    static constexpr int kFilterChoices = 5;
    // The typed values as the fields read them: a limit typed as shown must compare equal.
    long double potentialV = 0;  // Kedit1
    long double current = 0;     // Kedit3, in the unit of currentUnit
    int currentUnit = 0;         // ComboBox1: " A", "mA", "uA", "nA"
    // Tool bar: "DC" is down whenever "AC" is up.
    bool acDown = false;
    bool acEnabled = true;
    bool irCompDown = false;
    bool irCompEnabled = true;
    bool hiSensDown = false;
    bool hiSensEnabled = true;
    bool zstatDown = false;
    bool zstatEnabled = true;
    int muxChannel = 0;       // 0..64
    int tessel32Channel = 0;  // 0..96
    bool autoERanging = true;
    // BiStat
    std::vector<std::string> biStatRangeItems;
    int biStatRangeItem = -1;
    long double biStatPotentialV = 0;  // Kedit4
    bool biStatScanning = false;       // BscanCheckBox
    // Ac
    double acAmplitudeV = 0.01;   // Kedit6
    double acFrequencyHz = 1000;  // Kedit7
    int itestWe = 0;              // itestWEComboBox, 0..16
    int itestWe2 = 0;             // itestwe2ComboBox, 0..9
    int calStick = 0;             // calstickComboBox, 0..15
    // Extern
    std::array<std::string, 8> analogInputs;  // ADCextgrid rows "ch1".."ch8"
    std::array<bool, 3> digitalOut{};         // "Dig out 1".."Dig out 3"
    bool digitalIn1 = false;
    bool digitalIn2 = false;
    double analogOut1V = 0;  // Kedit8
    double analogOut2V = 0;  // Kedit9
    bool extAcIn = false;    // ACinputcheckbox
    double extAcInV = 0;     // ACinEdit
    bool eAtWe2 = false;
    bool floatingMode = false;
    bool peripheralPort = false;
    // IR /Zstat
    double compensationOhm = 0;  // Kedit2
    std::string maxResistance;   // the label of "calculate"
    // PDA: pdaCells[unit - 1][row] for columns "unit1".."unit8", rows "ch1".."ch8"
    int pdaUnits = 1;
    std::array<std::array<std::string, 8>, 8> pdaCells;
};

// Which parts of the page are shown.
struct DirectVisibility {
    bool potentialControls = true;  // Kedit1, its "V" and its "Apply"
    bool currentControls = false;   // Kedit3, the unit box and its "Apply"
    bool biStatSheet = false;
    bool irZstatSheet = false;
    bool externSheet = true;
    bool muxControls = true;
    ModelControls model;
};

// The cell as the instrument's settings block holds it, read back after another window drove
// the instrument with commands the page does not send itself.
struct HeldCell {
    bool cellOn = false;            // the cell relay
    std::uint8_t currentRange = 0;  // absolute range index, 0 = 10 A
    std::uint16_t dacCode = 0;      // the potential DAC
    bool dummyCell = false;         // the internal dummy switched in over the connection
    std::uint8_t internalDummy = 0;
};

// The indicator labels and readouts of the page and the control bar.
struct DirectDisplay {
    DirectReadings readings;
    StatusIndicators indicators;
    std::string rangeLabel;  // the present current range's name
    // The potential the instrument holds as far as the page knows: what "Apply" sent, what a
    // run or another window left; none while the DAC holds a current or nothing is known.
    // The potential field shows whether its value is this one.
    std::optional<long double> appliedPotentialV = 0.0L;
};

// The direct-control page of the main window without its widgets: each handler turns the
// control it belongs to into the commands of the active channel's command objects. Handlers
// marked "guarded" send nothing while ControlsUpdating is set. Messages go to the message sink.
// Handlers that convert a value throw platform::RangeError, with nothing sent, when the code
// does not fit its field. Owned by the main window; the bound channel must be unbound (or
// rebound) before it dies. GUI thread only.
class DirectPage {
public:
    // clock: the pause of "Read analog inputs"; messages: the page's boxes. Both outlive the
    // page.
    DirectPage(platform::IClock& clock, platform::IMessageSink& messages);

    // The active channel; nullptr unbinds. Handlers do nothing while none is bound.
    void BindChannel(const DirectChannel* channel);
    // Status bar panels 0 and 1 get the "E = " and "I = " texts of the idle refresh; empty:
    // they go nowhere.
    std::function<void(std::int32_t panel, const std::string& text)> OnStatusText;
    // The program's access level (0 Basic, 1 Advanced, 2 Service) and the one stored with the
    // channel's method (the Extern sheet of a Mirlo needs 2).
    void SetAccessLevel(int level) { accessLevel_ = level; }
    int AccessLevel() const { return accessLevel_; }
    void SetMethodAccessLevel(int level) {
        methodAccessLevel_ = level;
        UpdateSheets();
    }

    DirectControls& Controls() { return controls_; }
    const DirectControls& Controls() const { return controls_; }
    const DirectVisibility& Visibility() const { return visibility_; }
    const DirectDisplay& Display() const { return display_; }

    // While set the guarded handlers send nothing; the program sets it while it moves
    // controls itself.
    bool ControlsUpdating = false;
    // The connection list shown, 0..4.
    int ConnectionLayout() const { return connectionLayout_; }
    // The last current range the instrument reported (absolute index).
    int LastCurrentRange = 0;
    // The signal monitor's AC display follows the "AC" button.
    std::function<void(bool acOn)> OnAcModeChanged;

    // --- Model adaptation ---
    void ApplyInstrumentCapabilities();
    void SetConnectionLayout(int layout);
    // Keeps the chosen radio items where they still exist.
    void FillCurrentRangeLists(bool highSensitivity);
    int RangeOffset() const;

    // --- Connection and cell ---
    int ConnectionCode() const;
    void ApplyCellMode();
    void UpdateCellControls();
    void connectlistComboBoxChange();
    void ConnectcheckClick();               // guarded
    void EcontrolButtonClick(bool acDown);  // "DC" (false) or "AC" (true) pressed
    void HiSensButtonClick();
    void IRcompButtonClick();  // also "Zstat"

    // --- Values and ranges ---
    void ComboBox4Change();  // guarded
    void ComboBox5Change();  // guarded
    void CRGroupClick();     // guarded
    // Selects a radio item as the program does; the radio group's click handler runs.
    void SelectRangeItem(int item);
    void Button9Click();               // potential "Apply", guarded
    void Button10Click();              // current "Apply", guarded
    void Button14Click();              // IR compensation "Apply"
    void Button13Click();              // "calculate"
    void AutoErangingcheckboxClick();  // guarded
    void Button39Click();              // "Set MUX channel", guarded
    void tessel32ButtonClick();        // guarded
    void ButtonidentifyClick();
    void boosterresetButtonClick();

    // --- BiStat and Ac ---
    void BiStatCRgroupClick();  // guarded
    void BscanCheckBoxClick();  // guarded
    void Button12Click();       // BiStat potential "Apply"
    void Button16Click();       // Ac "Apply"
    void Button49Click();       // "Apply loads"
    void Button51Click();       // "Set CalStick"

    // --- Extern and PDA ---
    void DigitalOutClick(int line);  // "Dig out 1".."Dig out 3" (line 1..3), guarded
    void Button17Click();            // digital input "Read"
    void Button19Click();            // analog output "ch1"
    void Button20Click();            // analog output "ch2"
    void Button18Click();            // "Read analog inputs"
    void ACinputcheckboxClick();     // "Ext ACin", guarded
    void WE2RamskCheckBoxClick();    // "E at WE2", guarded
    void floatCheckBoxClick();       // "Floating mode", guarded
    void DunmereIOCheckBoxClick();   // "Enable peripheral port"
    void readpdaButtonClick();

    // --- Readout ---
    // The refresh from the channel's latest idle sample.
    void UpdateDirectReadings(const DirectSample& sample);
    // The status of a point or record: indicators and range label. True when they changed,
    // so that the widgets need showing again (it runs for every point of a run).
    bool MeasurementStatusEvent(std::uint8_t status, std::uint8_t range);
    // "sample": queries the instrument, only while its link is ready.
    void Button8Click();
    // The same query as numbers; false, and the outputs untouched, unless the link is ready
    // and the query answered.
    bool ReadDirectValues(double& current, double& secondCurrent, double& potential);

    // --- The instrument's state, as others left it; nothing is sent ---
    // After a run: the connection it made (its method's "Connect to" choice, under current
    // control the current-controlled one; without one the connection shown, or the cell's
    // when "Off" is shown), and the cell on at the potential field's value, or off with 0 V
    // applied. connectTo: 0 the cell with four electrodes, 1 with two, 2..5 dummies 1..4.
    void ShowCellAfterRun(std::optional<int> connectTo, bool currentControlled, bool cellOn);
    // The connection, the cell switch and the potential as the commands last sent left them,
    // after another window drove the instrument; a connection the layout does not list
    // leaves the box as it is.
    void ShowSentCell(const Tinstrumentcontrol::SentCell& sent, std::uint8_t configByte);
    // The cell as the instrument holds it: the connection the commands last sent (the one shown
    // when none was sent), with the dummy cell or a dummy connection the internal dummy's
    // connection; the cell switch; the range when the list has it; under potential control the
    // DAC's potential (a typed value that codes to it stays as typed).
    void ShowHeldCell(const HeldCell& held);
    // The link is down: the readout and status bar panels 0 and 1 show no readings and the
    // cell box is cleared (the disconnect command switches the cell off). Returns the text
    // that says so for the status bar.
    std::string ShowDisconnected();

    // --- Channel switch ---
    ChannelPanelState StorePanelState() const;
    // Sets the controls from a valid state with ControlsUpdating set, so nothing is sent.
    void RestorePanelState(const ChannelPanelState& state);

private:
    bool Bound() const { return channel_ != nullptr; }
    bool Guarded() const { return channel_ == nullptr || ControlsUpdating; }
    void UpdateSheets();
    void ShowMessage(const std::string& text);
    // The instrument's reply to "sample"; false when the link is not ready or no answer came.
    bool QuerySample(DirectSample& sample);
    BiStatReadoutInputs BiStatInputs() const;
    void ReadAnalogPair(int input, std::size_t row);
    // Shows the connection code: its item in the layout, the cell box and the controls that
    // follow it; false, and nothing changed, when the layout does not list it.
    bool ShowConnectionCode(int code);

    platform::IClock& clock_;
    platform::IMessageSink& messages_;
    const DirectChannel* channel_ = nullptr;  // not owned
    int accessLevel_ = 0;
    int methodAccessLevel_ = 0;
    int connectionLayout_ = 0;
    DirectControls controls_;
    DirectVisibility visibility_;
    DirectDisplay display_;
};
