/*
 * Turns clicks on the direct-control page into instrument commands, and turns samples and the
 * instrument's known state back into what the page shows. Handlers take their input from
 * controls_, check it and send it through the bound channel; results land in display_ and
 * visibility_. While ControlsUpdating is set, guarded handlers send nothing, which lets the code
 * change controls without echoing them to the instrument. A changed connection first passes
 * through UpdateCellControls, which settles what is enabled, and then ApplyCellMode, which builds
 * the configuration byte from the enabled buttons. The Show methods and RestorePanelState only
 * adjust the page.
 */
#include "app/direct_page.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "data/tdatacalc.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "instrument/tdevice_conf.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

// Divisors of the current edit's unit items " A", "mA", "uA", "nA".
constexpr std::array<long double, 4> kCurrentUnitDivisors{1.0L, 1e3L, 1e6L, 1e9L};

// The middle of the 16-bit code range, 65536 / 2.
constexpr std::uint16_t kAcInputDacMid = 32768;
constexpr std::uint32_t kAnalogInputSettleMs = 100;
// The PDA's inputs sit on a 2.048 V offset.
constexpr long double kPdaOffsetV = 2.048L;

// Also covers a unit box with nothing chosen: -1 gives divisor 1, so the number counts as amperes.
long double CurrentUnitDivisor(int unit) {
    if (unit < 0 || unit >= static_cast<int>(kCurrentUnitDivisors.size())) return 1.0L;
    return kCurrentUnitDivisors[static_cast<std::size_t>(unit)];
}

// The test board's code of a working-electrode load item (0..16).
int ItestWeCode(int item) {
    if (item <= 0) return 26;
    if (item <= 12) return item - 3;
    // Items 13 to 16 give 200 to 203.
    return 200 + (item - 13);
}

std::string Volts4(long double volts) { return platform::FormatFloat("0.0000", volts); }

// A potential limit as the user may type it: in millivolts, cut towards zero, so that every
// value up to the text shown is applied (a plain model's limit is 10.6667766667 V).
std::string LimitVolts(long double volts) {
    // 10.6667766667 V is shown as 10.666. Rounding would show 10.667, which Button9Click would
    // then refuse.
    return platform::FormatFloat("0.###", std::trunc(volts * 1000) / 1000);
}

// The 16-bit word at an image offset of the record.
std::uint16_t AcInputDacDefault(const TEnvoptionfile& record) {
    return record.Get(envoption_layout::kAcDacAc);
}

}  // namespace

DirectPage::DirectPage(platform::IClock& clock, platform::IMessageSink& messages)
    : clock_(clock), messages_(messages) {
    // The list and connectionLayout_ must always describe the same layout, because ConnectionCode
    // looks the item up by that number. This makes them agree before a channel is bound.
    controls_.connectionItems = ConnectionItems(connectionLayout_);
    controls_.connectionItem = 0;
}

// Keeps the pointer, not a copy, so the channel has to outlive the binding. The controls still
// show the previous channel until ApplyInstrumentCapabilities and RestorePanelState adapt them.
void DirectPage::BindChannel(const DirectChannel* channel) { channel_ = channel; }

// --- Model adaptation ---

void DirectPage::ApplyInstrumentCapabilities() {
    if (!Bound()) return;
    TEnvoptionfile& record = channel_->record;
    record.SetNoExtendedRange(!record.HasExtendedRange());
    controls_.hiSensEnabled = record.Flags().HasHiSens;
    // Refills the range list even if the connection layout below stays the same, since two models
    // can share a layout and differ in ranges.
    FillCurrentRangeLists(controls_.hiSensDown);
    SetConnectionLayout(ChooseConnectionLayout(record, accessLevel_));
    visibility_.model = ModelControlsFor(record);
}

void DirectPage::SetConnectionLayout(int layout) {
    // With the layout unchanged, the chosen connection and the cell switch are left alone.
    if (layout == connectionLayout_) return;
    // Looked up before anything is changed: an unknown layout throws here and leaves the cell and
    // the list as they were.
    const std::vector<std::string>& items = ConnectionItems(layout);
    // The cell is switched off while the old list is still in place, because ConnectcheckClick
    // sends the code of the selected item. After the swap that item is "Off", for which it sends
    // nothing.
    if (controls_.cellOn) {
        controls_.cellOn = false;
        ConnectcheckClick();
    }
    controls_.connectionItems = items;
    controls_.connectionItem = 0;
    // Has to be set before UpdateCellControls, which reads the connection code through it.
    connectionLayout_ = layout;
    UpdateCellControls();
}

// Changes only what is listed and selected; no range is sent, even when the selection has to move.
void DirectPage::FillCurrentRangeLists(bool highSensitivity) {
    if (!Bound()) return;
    CurrentRangeLists lists = MakeCurrentRangeLists(channel_->record, highSensitivity);
    // Item 10 in a list of seven becomes 6, an empty list gives -1, and -1 stays -1.
    const auto keep = [](int item, std::size_t count) {
        return item < static_cast<int>(count) ? item : static_cast<int>(count) - 1;
    };
    controls_.rangeItems = std::move(lists.ranges);
    controls_.rangeItem = keep(controls_.rangeItem, controls_.rangeItems.size());
    // No value leaves the BiStat group untouched, while an empty list clears it and its selection.
    if (lists.biStat) {
        controls_.biStatRangeItems = std::move(*lists.biStat);
        controls_.biStatRangeItem =
            keep(controls_.biStatRangeItem, controls_.biStatRangeItems.size());
    }
}

// The leading :: reaches the free function, which this member would otherwise hide.
int DirectPage::RangeOffset() const { return Bound() ? ::RangeOffset(channel_->record) : 0; }

// --- Connection and cell ---

int DirectPage::ConnectionCode() const {
    // -1 without a chosen item and 0 for "Off"; ConnectcheckClick treats both as nothing to
    // connect.
    return ConnectionCodeFor(connectionLayout_, controls_.connectionItem);
}

// Builds the configuration byte from the connection's base byte plus one bit per active button.
// "Cell Estat4" with IR compensation and high sensitivity gives 128 + 8 + 4 = 140.
void DirectPage::ApplyCellMode() {
    if (!Bound()) return;
    const int code = ConnectionCode();
    int byte = ConnectionCodeOf(code).baseByte;
    // Runs before the bits are added, so that a pressed button left over from another channel adds
    // nothing on an instrument without high sensitivity.
    if (!channel_->record.Flags().HasHiSens) controls_.hiSensEnabled = false;
    // A button counts only when it is both enabled and down, so a disabled button may stay pressed
    // without effect. No base byte in the table holds any of these four bits, which is why plain
    // addition works.
    if (controls_.irCompEnabled && controls_.irCompDown) byte += 8;
    if (controls_.zstatEnabled && controls_.zstatDown) byte += 32;
    if (controls_.hiSensEnabled && controls_.hiSensDown) byte += 4;
    if (controls_.acEnabled && controls_.acDown) byte += 16;
    if (!ControlsUpdating && channel_->despatch.IsPortOpen()) {
        // Sends the path first and then, through ConnectcheckClick, the connection with the
        // current state of the cell switch.
        channel_->control.SetCellConfig(static_cast<std::uint8_t>(byte));
        ConnectcheckClick();
    }
    // Outside the condition, so the sheets follow the buttons even with the port closed or during
    // a silent update.
    UpdateSheets();
}

void DirectPage::UpdateSheets() {
    const bool mirlo = Bound() && channel_->record.Flags().IsMirlo;
    visibility_.biStatSheet = ConnectionCodeOf(ConnectionCode()).biStat;
    // Testing irCompEnabled is enough for both buttons, as UpdateCellControls gives the two the
    // same enabled state.
    visibility_.irZstatSheet =
        !mirlo && controls_.irCompEnabled && (controls_.irCompDown || controls_.zstatDown);
    visibility_.externSheet = !mirlo || methodAccessLevel_ == 2;
    visibility_.muxControls = !mirlo;
}

// Derives what is shown and enabled from the selected connection and sends nothing. A connection
// code of -1 counts as potential control here.
void DirectPage::UpdateCellControls() {
    const bool potential = !ConnectionCodeOf(ConnectionCode()).currentControl;
    visibility_.potentialControls = potential;
    visibility_.currentControls = !potential;
    // "cell on" is offered for every connection but "Off", also one the program chose itself.
    controls_.cellEnabled = ConnectionCode() != 0;
    // Clears the switch on the page only; no command goes out from here.
    if (!controls_.cellEnabled) controls_.cellOn = false;
    // IR compensation and Z-stat need potential control and are ruled out while AC is on.
    // UpdateSheets reads the result, so it has to come after.
    controls_.irCompEnabled = potential && !controls_.acDown;
    controls_.zstatEnabled = potential && !controls_.acDown;
    UpdateSheets();
}

void DirectPage::connectlistComboBoxChange() {
    if (!Bound()) return;
    const int code = ConnectionCode();
    // A new connection starts with the cell off, and ApplyCellMode passes that on to the
    // instrument.
    controls_.cellOn = false;
    controls_.hiSensEnabled = channel_->record.Flags().HasHiSens;
    // Without high sensitivity the list must not keep the small ranges an earlier channel may have
    // added.
    if (!controls_.hiSensEnabled) FillCurrentRangeLists(false);
    // AC is offered below code 10 only, which leaves out the BiStat connections and the loads with
    // codes 15 to 17.
    controls_.acEnabled = code < 10;
    // Must precede ApplyCellMode, which takes button bits only from the enabled states settled
    // here.
    UpdateCellControls();
    ApplyCellMode();
}

void DirectPage::ConnectcheckClick() {
    if (Guarded()) return;
    const int code = ConnectionCode();
    // "Off" and a missing choice have no connection to switch, so the request ends here.
    if (code <= 0) return;
    channel_->control.SetCellConnection(static_cast<std::uint8_t>(code), controls_.cellOn);
    // The 100 ohm, 10 kohm and 1 Mohm loads sit behind the 10 MOhm connection.
    if (code >= 15 && code <= 17)
        channel_->direct.SelectInternalDummy(ConnectionCodeOf(code).internalDummy);
}

// UpdateCellControls works out the IR compensation and Z-stat states again, so under current
// control they stay disabled even when AC goes off. The high sensitivity state set here is not
// recomputed by it and stands.
void DirectPage::EcontrolButtonClick(bool acDown) {
    if (!Bound()) return;
    controls_.acDown = acDown;
    controls_.irCompEnabled = !acDown;
    controls_.zstatEnabled = !acDown;
    controls_.hiSensEnabled = !acDown && channel_->record.Flags().HasHiSens;
    UpdateCellControls();
    ApplyCellMode();
    // Called last, when the buttons and sheets have settled; an unset callback is skipped, as
    // calling it would throw.
    if (OnAcModeChanged) OnAcModeChanged(acDown);
}

void DirectPage::HiSensButtonClick() {
    // High sensitivity changes how far down the list reaches, so the selection may be cut to the
    // new last item.
    FillCurrentRangeLists(controls_.hiSensDown);
    ApplyCellMode();
}

void DirectPage::IRcompButtonClick() {
    FillCurrentRangeLists(false);
    ApplyCellMode();
}

// --- Values and ranges ---

void DirectPage::ComboBox4Change() {
    if (Guarded() || controls_.stability < 0) return;
    channel_->control.SetStability(static_cast<std::uint8_t>(controls_.stability));
}

void DirectPage::ComboBox5Change() {
    // -1 means nothing is chosen; the cast would turn it into 255.
    if (Guarded() || controls_.filter < 0) return;
    channel_->control.SetFilter(static_cast<std::uint8_t>(controls_.filter));
}

void DirectPage::CRGroupClick() {
    if (Guarded() || controls_.rangeItem < 0) return;
    // The item is a position in the list and the instrument wants the absolute range: item 2 in a
    // list starting at 10 mA (offset 3) sends range 5.
    channel_->control.SetCurrentRange(
        platform::CheckedNarrow<std::uint8_t>(controls_.rangeItem + RangeOffset()));
}

// Acts like a click on the item, so it sends the range unless the handlers are silenced. An item
// past the end becomes the last one; a negative item clears the selection and sends nothing.
void DirectPage::SelectRangeItem(int item) {
    const int count = static_cast<int>(controls_.rangeItems.size());
    if (item >= count) item = count - 1;
    if (item < 0) {
        controls_.rangeItem = -1;
        return;
    }
    controls_.rangeItem = item;
    CRGroupClick();
}

void DirectPage::Button9Click() {
    if (Guarded()) return;
    const long double limit = channel_->record.MaxPotential();
    const long double volts = controls_.potentialV;
    // The limit itself is allowed. Written this way round, a NaN fails the comparison and ends in
    // the message instead of being sent.
    if (limit >= std::fabs(volts)) {
        channel_->control.SetPotential(volts);
        // Remembers what was really sent, as the edit can be changed afterwards without being
        // applied.
        display_.appliedPotentialV = volts;
        return;
    }
    ShowMessage("Out of bounds, the applied potential E must be within +/-" + LimitVolts(limit) +
                " V on this instrument: type a smaller potential");
}

void DirectPage::Button10Click() {
    if (Guarded()) return;
    // 50 with the "uA" unit is 0.00005 A; from here on everything is in amperes.
    const long double amperes = controls_.current / CurrentUnitDivisor(controls_.currentUnit);
    const std::optional<long double> limit = CurrentLimit(channel_->record);
    // An empty limit lets any value through.
    if (limit && std::fabs(amperes) > *limit) {
        ShowMessage(" Current value too large");
        return;
    }
    // The sign plays no part in choosing the range; it is carried by the value given to
    // SetCurrent.
    const std::uint8_t range = I_config::CurrentRangeForValue(std::fabs(amperes));
    channel_->control.SetPotential(0.0L);
    // The range goes out before the current, because the current's code only has meaning within
    // its range.
    channel_->control.SetCurrentRange(range);
    channel_->control.SetCurrent(range, amperes);
    // From here a current is being applied, so no potential can be shown as the applied one.
    display_.appliedPotentialV.reset();
    // Only the range just sent may be sent again: the list's last item would put the current's
    // code into another range.
    const int item = range - RangeOffset();
    // A range above the top of the list gives a negative item, which SelectRangeItem turns into no
    // selection.
    if (item < static_cast<int>(controls_.rangeItems.size()))
        SelectRangeItem(item);
    else
        controls_.rangeItem = -1;
}

void DirectPage::Button14Click() {
    if (!Bound() || controls_.rangeItem < 0) return;
    const int range = controls_.rangeItem + RangeOffset();
    const long double fullScale =
        I_config::CurrentRangeFullScale(platform::CheckedNarrow<std::uint8_t>(range));
    // Uses the full scale of the selected range, so the same compensation can pass on a small
    // range and be too large on a bigger one.
    const IrCompensation check = CheckIrCompensation(fullScale, controls_.compensationOhm);
    if (check.verdict == IrCompensation::Verdict::TooLarge) {
        ShowMessage(
            "Error, too large compensation at this current range. Decrease compensation or "
            "lower current range ");
        return;
    }
    // Reached for an Illegal verdict as well; in that case only the amplitude code is held back.
    // TooLarge returns earlier and sends nothing.
    channel_->control.SetAcInputDac(kAcInputDacMid);
    if (check.verdict == IrCompensation::Verdict::Illegal) {
        ShowMessage("Illegal value at this current range");
        return;
    }
    channel_->control.SetAcAmplitudeCode(check.amplitudeCode);
}

void DirectPage::Button13Click() {
    if (!Bound() || controls_.rangeItem < 0) return;
    const int range = controls_.rangeItem + RangeOffset();
    const long double fullScale =
        I_config::CurrentRangeFullScale(platform::CheckedNarrow<std::uint8_t>(range));
    // Only shows a text; nothing is sent. A potential scale of 1 on the 10 mA range gives 200 ohm,
    // whose product with the full scale is the 2 V that CheckIrCompensation still accepts.
    controls_.maxResistance =
        platform::FloatToStr(2.0L * channel_->deviceConf.PotentialScale() / fullScale) + " ohm";
}

void DirectPage::AutoErangingcheckboxClick() {
    if (Guarded()) return;
    channel_->control.SetAutoERanging(controls_.autoERanging);
}

void DirectPage::Button39Click() {
    if (Guarded()) return;
    // The record decides which of the two command paths carries the channel. Only the first needs
    // a 16-bit number, hence the checked conversion.
    if (channel_->record.GetMEA())
        channel_->control.SetMuxChannel(
            platform::CheckedNarrow<std::uint16_t>(controls_.muxChannel));
    else
        channel_->direct.SetMuxChannel(controls_.muxChannel);
}

void DirectPage::tessel32ButtonClick() {
    if (Guarded()) return;
    channel_->control.SetMuxChannel(
        platform::CheckedNarrow<std::uint16_t>(controls_.tessel32Channel));
}

void DirectPage::ButtonidentifyClick() {
    if (Bound()) channel_->control.Identify(10, 20);
}

void DirectPage::boosterresetButtonClick() {
    if (Bound() && channel_->record.HasBooster()) channel_->control.ResetBoosterAlarm();
}

// --- BiStat and Ac ---

void DirectPage::BiStatCRgroupClick() {
    if (Guarded() || controls_.biStatRangeItem < 0) return;
    channel_->control.SetBistatCurrentRange(
        platform::CheckedNarrow<std::uint8_t>(controls_.biStatRangeItem));
}

void DirectPage::BscanCheckBoxClick() {
    if (Guarded()) return;
    channel_->control.SetBistatMode(controls_.biStatScanning ? 1 : 0);
}

void DirectPage::Button12Click() {
    if (Bound()) channel_->control.SetBistatPotential(controls_.biStatPotentialV);
}

void DirectPage::Button16Click() {
    if (!Bound()) return;
    channel_->control.SetAcFrequency(controls_.acFrequencyHz);
    channel_->control.SetAcAmplitude(controls_.acAmplitudeV);
}

void DirectPage::Button49Click() {
    if (!Bound()) return;
    // Nothing chosen and the first item both give 0, and item 1 gives 2, so a 1 is never sent.
    const int we2 = controls_.itestWe2 <= 0 ? 0 : controls_.itestWe2 + 1;
    channel_->direct.SendItestCode(ItestWeCode(controls_.itestWe), we2);
}

void DirectPage::Button51Click() {
    if (Bound()) channel_->direct.SetCalStick(controls_.calStick);
}

// --- Extern and PDA ---

void DirectPage::DigitalOutClick(int line) {
    // Lines count from 1 and the array from 0. Anything outside 1 to 3 is dropped before it can
    // index past the array.
    if (Guarded() || line < 1 || line > 3) return;
    channel_->control.SetDigitalOutput(static_cast<std::uint8_t>(line),
                                       controls_.digitalOut[static_cast<std::size_t>(line - 1)]);
}

void DirectPage::Button17Click() {
    if (!Bound()) return;
    controls_.digitalIn1 = channel_->direct.ReadDigitalIn1() != 0;
    controls_.digitalIn2 = channel_->direct.ReadDigitalIn2() != 0;
}

void DirectPage::Button19Click() {
    if (Bound()) channel_->control.SetAnalogOutput1(controls_.analogOut1V);
}

void DirectPage::Button20Click() {
    if (Bound()) channel_->control.SetAnalogOutput2(controls_.analogOut2V);
}

// One conversion delivers two voltages, which fill row and row + 1, so the row after the given one
// has to exist.
void DirectPage::ReadAnalogPair(int input, std::size_t row) {
    channel_->control.SelectAnalogInput(static_cast<std::uint8_t>(input));
    // Only input 1, where Button18Click starts its sequence, gets the settling time; the later
    // inputs are read straight away.
    if (input == 1) clock_.Sleep(kAnalogInputSettleMs);
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    channel_->direct.ReadAdc(x, y);
    controls_.analogInputs[row] = Volts4(channel_->calc.AnalogIn1ToVolts(x));
    controls_.analogInputs[row + 1] = Volts4(channel_->calc.AnalogIn2ToVolts(y));
}

void DirectPage::Button18Click() {
    if (!Bound()) return;
    ReadAnalogPair(1, 0);
    // Inputs 2 to 4 fill rows 2 to 7, for example input 3 rows 4 and 5. On a GemmelS only the
    // first pair is read and the other rows keep their text.
    if (!channel_->record.IsGemmelS())
        for (int input = 2; input <= 4; ++input)
            ReadAnalogPair(input, static_cast<std::size_t>(2 * (input - 1)));
    // Leaves input 0 selected rather than the last one read.
    channel_->control.SelectAnalogInput(0);
}

void DirectPage::ACinputcheckboxClick() {
    if (Guarded()) return;
    if (controls_.extAcIn) {
        // The multiplying DAC spans 0..2 V; the code is checked before anything is sent.
        const std::uint16_t mdac = platform::RoundToU16(controls_.extAcInV * 65535.0L / 2.0L);
        channel_->direct.SetAcMux(3);
        channel_->direct.SetMdac(mdac);
        channel_->direct.SetAcDivider(0);
        channel_->control.SetAcInputDac(kAcInputDacMid);
    } else {
        // Sets the same four items as the branch above, now for the internal source, with the
        // input DAC going back to the value kept in the instrument record.
        channel_->direct.SetAcMux(2);
        channel_->direct.SetMdac(0);
        channel_->direct.SetAcDivider(3);
        channel_->control.SetAcInputDac(AcInputDacDefault(channel_->record));
    }
}

void DirectPage::WE2RamskCheckBoxClick() {
    if (Guarded()) return;
    channel_->direct.SetInputMuxY(controls_.eAtWe2 ? 3 : 1);
}

void DirectPage::floatCheckBoxClick() {
    if (Guarded()) return;
    channel_->control.SetFloating(controls_.floatingMode);
}

void DirectPage::DunmereIOCheckBoxClick() {
    if (Bound()) channel_->direct.SetPeripheralPort(!controls_.peripheralPort);
}

void DirectPage::readpdaButtonClick() {
    if (!Bound()) return;
    Tinstrumentcontrol& control = channel_->control;
    // Three output lines can address eight units, which also bounds the column index below.
    const int units = std::clamp(controls_.pdaUnits, 0, 8);
    control.SetDigitalOutput(0, false);
    int previous = 0;
    for (int unit = 1; unit <= units; ++unit) {
        // Unit u answers while outputs 1..3 carry u - 1 in binary; only changed lines switch.
        const int pattern = unit - 1;
        for (int line = 1; line <= 3; ++line) {
            const int mask = 1 << (line - 1);
            if ((pattern & mask) != (previous & mask))
                control.SetDigitalOutput(static_cast<std::uint8_t>(line), (pattern & mask) != 0);
        }
        previous = pattern;
        auto& column = controls_.pdaCells[static_cast<std::size_t>(unit - 1)];
        for (int input = 1; input <= 4; ++input) {
            control.SelectAnalogInput(static_cast<std::uint8_t>(input));
            std::uint16_t x = 0;
            std::uint16_t y = 0;
            channel_->direct.ReadAdc(x, y);
            // Input 1 fills rows 0 and 1, input 4 rows 6 and 7.
            const auto row = static_cast<std::size_t>(2 * (input - 1));
            column[row] = Volts4(channel_->calc.AnalogIn1ToVolts(x) - kPdaOffsetV);
            column[row + 1] = Volts4(channel_->calc.AnalogIn2ToVolts(y) - kPdaOffsetV);
        }
    }
    control.SelectAnalogInput(0);
    control.SetDigitalOutput(0, false);
    // Blanks the columns of units not read this time, so that values from an earlier reading with
    // more units do not linger.
    for (std::size_t unit = static_cast<std::size_t>(units); unit < controls_.pdaCells.size();
         ++unit)
        controls_.pdaCells[unit].fill(std::string());
}

// --- Readout ---

BiStatReadoutInputs DirectPage::BiStatInputs() const {
    BiStatReadoutInputs inputs;
    inputs.sheetVisible = visibility_.biStatSheet;
    inputs.potentialV = controls_.potentialV;
    inputs.biStatPotentialV = controls_.biStatPotentialV;
    inputs.scanning = controls_.biStatScanning;
    return inputs;
}

// Takes a sample that has already been fetched and brings readings, indicators and range
// selections in line with it, without sending anything.
void DirectPage::UpdateDirectReadings(const DirectSample& sample) {
    if (!Bound()) return;
    display_.readings =
        ComputeReadings(sample, channel_->calc, BiStatInputs(), BiStatPotentialRule::Difference);
    if (OnStatusText) OnStatusText(1, display_.readings.i);
    MeasurementStatusEvent(sample.status, sample.currentRange);
    if (visibility_.biStatSheet) {
        const int count = static_cast<int>(controls_.biStatRangeItems.size());
        // A range past the list shows its last item; an empty list gives -1.
        controls_.biStatRangeItem = sample.secondRange < count ? sample.secondRange : count - 1;
    }
    if (OnStatusText) OnStatusText(0, display_.readings.e);
    if (sample.currentRange < kCurrentRangeNames) {
        // Showing the reported range must not send it back.
        const bool updating = ControlsUpdating;
        ControlsUpdating = true;
        SelectRangeItem(RangeItemFor(sample.currentRange, RangeOffset(),
                                     static_cast<int>(controls_.rangeItems.size())));
        // Puts back the earlier value instead of false, so an update already under way around this
        // call stays silent.
        ControlsUpdating = updating;
    }
}

// Returns whether an indicator or the range label differs from before, so a caller can leave out a
// needless repaint.
bool DirectPage::MeasurementStatusEvent(std::uint8_t status, std::uint8_t range) {
    const bool booster = Bound() && channel_->record.HasBooster();
    const StatusIndicators shown = DecodeStatusBits(status, booster);
    // A copy taken before the fields are overwritten one by one; the comparison below needs the
    // old state.
    const StatusIndicators before = display_.indicators;
    display_.indicators.potentialOverload = shown.potentialOverload;
    display_.indicators.currentOverload = shown.currentOverload;
    display_.indicators.externalOverload = shown.externalOverload;
    // The booster indicator is replaced only when the decoded status sets it; otherwise it keeps
    // what it last showed.
    if (shown.booster) display_.indicators.booster = shown.booster;
    bool changed = !(display_.indicators == before);
    if (range < kCurrentRangeNames) {
        std::string name = I_config::CurrentRangeName(range);
        if (display_.rangeLabel != name) {
            display_.rangeLabel = std::move(name);
            changed = true;
        }
    }
    // Kept even for a range without a name, which changes neither the label nor the result.
    LastCurrentRange = range;
    return changed;
}

bool DirectPage::QuerySample(DirectSample& sample) {
    // Nothing is asked of the instrument unless the link is ready; callers then leave their
    // readings as they were.
    if (!Bound() || channel_->despatch.Mode() != LinkMode::Ready) return false;
    return QueryDirectSample(channel_->direct, sample);
}

void DirectPage::Button8Click() {
    DirectSample sample;
    if (!QuerySample(sample)) return;
    display_.readings =
        ComputeReadings(sample, channel_->calc, BiStatInputs(), BiStatPotentialRule::Sum);
    // Uses a freshly read alarm state in place of the status that came with the sample.
    MeasurementStatusEvent(channel_->direct.ReadAlarmState(), sample.currentRange);
}

bool DirectPage::ReadDirectValues(double& current, double& secondCurrent, double& potential) {
    DirectSample sample;
    if (!QuerySample(sample)) return false;
    const Tdatacalc& calc = channel_->calc;
    current = static_cast<double>(
        calc.RawToCurrent(sample.currentWord, sample.currentRange, sample.currentGain));
    // The second word of a sample has two meanings. With the BiStat sheet shown it is the second
    // electrode's current, so the potential has to come from the edits: 0.5 V BiStat plus 0.2 V
    // while scanning gives 0.7 V. Otherwise it is the measured potential and there is no second
    // current.
    if (visibility_.biStatSheet) {
        secondCurrent = static_cast<double>(
            calc.RawToWE2Current(sample.secondWord, sample.secondRange, sample.secondGain));
        potential = controls_.biStatScanning ? controls_.biStatPotentialV + controls_.potentialV
                                             : controls_.biStatPotentialV;
    } else {
        potential = static_cast<double>(calc.RawToPotential(sample.secondWord, sample.secondGain));
        secondCurrent = 0;
    }
    return true;
}

// --- The instrument's state, as others left it ---

bool DirectPage::ShowConnectionCode(int code) {
    const int items = static_cast<int>(controls_.connectionItems.size());
    for (int item = 0; item < items; ++item) {
        // Goes through the current layout, so a code the box does not list returns false and
        // changes nothing. -1 is never found, as listed items always have a code.
        if (ConnectionCodeFor(connectionLayout_, item) != code) continue;
        controls_.connectionItem = item;
        controls_.acEnabled = code < 10;
        UpdateCellControls();
        return true;
    }
    return false;
}

void DirectPage::ShowCellAfterRun(std::optional<int> connectTo, bool currentControlled,
                                  bool cellOn) {
    const int cell = RunConnectionCode(0, currentControlled);
    // -1 for a run without a "Connect to" choice as well as for an unknown one; the next line then
    // keeps the page's connection if it has one.
    int code = connectTo ? RunConnectionCode(*connectTo, currentControlled) : -1;
    if (code < 0) code = ConnectionCode() > 0 ? ConnectionCode() : cell;
    // A dummy the layout does not list: the run's cell path is the nearest the box can show.
    if (!ShowConnectionCode(code)) ShowConnectionCode(cell);
    // Read after ShowConnectionCode, which updates cellEnabled; a cell is never shown on over
    // "Off".
    controls_.cellOn = cellOn && controls_.cellEnabled;
    // Off, the instrument puts the DAC back at 0 V; on under current control it holds a
    // current.
    if (!cellOn)
        display_.appliedPotentialV = 0.0L;
    else if (currentControlled)
        display_.appliedPotentialV.reset();
    else
        display_.appliedPotentialV = controls_.potentialV;
}

void DirectPage::ShowSentCell(const Tinstrumentcontrol::SentCell& sent, std::uint8_t configByte) {
    // A configuration byte sent after the last connection is the newer fact, so it wins. It is
    // less exact, since it yields only the first code with its base byte.
    const int code = sent.configuredSince ? ConnectionCodeOfConfiguration(configByte)
                                          : static_cast<int>(sent.connection);
    ShowConnectionCode(code);
    controls_.cellOn = sent.on && controls_.cellEnabled;
    // Without a held potential the edit keeps its number, but nothing is shown as applied.
    if (!sent.potentialHeld) {
        display_.appliedPotentialV.reset();
        return;
    }
    // Brings the edit in line too, so the page shows the potential the instrument got.
    controls_.potentialV = sent.potentialV;
    display_.appliedPotentialV = sent.potentialV;
}

void DirectPage::ShowHeldCell(const HeldCell& held) {
    if (!Bound()) return;
    const Tinstrumentcontrol::SentCell& sent = channel_->control.LastSentCell();
    // The page's own choice stands when neither a configuration nor a connection has been sent.
    int code = ConnectionCode();
    if (sent.configuredSince)
        code = ConnectionCodeOfConfiguration(channel_->control.CellConfig());
    else if (sent.connection != 0)
        code = sent.connection;
    const ConnectionCodeInfo info = ConnectionCodeOf(code);
    // The configuration byte cannot tell the dummies apart, as they share 129; the dummy the
    // instrument reports can. Internal dummy 5 turns code 3 into 16. A dummy no connection selects
    // leaves the code as it was.
    if (!info.currentControl && (held.dummyCell || info.internalDummy != 0)) {
        const int dummy = ConnectionCodeOfInternalDummy(held.internalDummy);
        if (dummy >= 0) code = dummy;
    }
    ShowConnectionCode(code);
    controls_.cellOn = held.cellOn && controls_.cellEnabled;
    const int item = held.currentRange - RangeOffset();
    // Set directly and not through SelectRangeItem, which would send the range back. A range
    // outside the list leaves the selection alone.
    if (item >= 0 && item < static_cast<int>(controls_.rangeItems.size()))
        controls_.rangeItem = item;
    // Asks for the connection now shown, which may differ from the code when the layout does not
    // list it.
    if (ConnectionCodeOf(ConnectionCode()).currentControl) {
        display_.appliedPotentialV.reset();
        return;
    }
    const Tdevice_conf& conf = channel_->deviceConf;
    // The typed potential stays if it leads to the same DAC code; converting the code back would
    // replace it with the nearest DAC step.
    if (conf.PotentialToDac(controls_.potentialV) != held.dacCode)
        controls_.potentialV = conf.DacToPotential(held.dacCode);
    display_.appliedPotentialV = controls_.potentialV;
}

std::string DirectPage::ShowDisconnected() {
    display_.readings = DirectReadings{};
    display_.appliedPotentialV.reset();
    // Noted before the switch is cleared, because the returned text depends on it.
    const bool wasOn = controls_.cellOn;
    controls_.cellOn = false;
    if (OnStatusText) {
        OnStatusText(0, "");
        OnStatusText(1, "");
    }
    return wasOn ? "Disconnected: the instrument switched the cell off as it let go"
                 : "Disconnected: the cell is off";
}

// --- Channel switch ---

ChannelPanelState DirectPage::StorePanelState() const {
    ChannelPanelState state;
    state.potentialV = controls_.potentialV;
    // Stored in amperes, independent of the unit box. 5 mA is kept as 0.005 and comes back as 5000
    // if the box then reads "uA".
    state.currentA =
        static_cast<double>(controls_.current / CurrentUnitDivisor(controls_.currentUnit));
    state.biStatPotentialV = controls_.biStatPotentialV;
    // A negative value would wrap to a large number in the unsigned field: -1 would become 65535.
    // A missing connection is therefore stored as item 0, "Off".
    state.muxChannel = static_cast<std::uint16_t>(std::max(controls_.muxChannel, 0));
    state.tessel32Channel = static_cast<std::uint16_t>(std::max(controls_.tessel32Channel, 0));
    state.connectionIndex = static_cast<std::uint16_t>(std::max(controls_.connectionItem, 0));
    state.stability = controls_.stability;
    state.filter = controls_.filter;
    state.dac1V = platform::RoundToI16(controls_.analogOut1V);
    state.dac2V = platform::RoundToI16(controls_.analogOut2V);
    state.digitalOut1 = controls_.digitalOut[0];
    state.digitalOut2 = controls_.digitalOut[1];
    state.digitalOut3 = controls_.digitalOut[2];
    state.extAcIn = controls_.extAcIn;
    state.eAtWe2 = controls_.eAtWe2;
    state.floatingMode = controls_.floatingMode;
    state.biStatScanning = controls_.biStatScanning;
    state.hiSens = controls_.hiSensDown;
    state.cellOn = controls_.cellOn;
    // Marks the state as filled; RestorePanelState ignores one without it.
    state.valid = true;
    return state;
}

// Needs the channel's layout to be in place already, because the stored connection is only a
// position in the list. The page is filled without sending a command.
void DirectPage::RestorePanelState(const ChannelPanelState& state) {
    if (!state.valid) return;
    const bool updating = ControlsUpdating;
    ControlsUpdating = true;
    controls_.potentialV = state.potentialV;
    controls_.current = state.currentA * CurrentUnitDivisor(controls_.currentUnit);
    controls_.biStatPotentialV = state.biStatPotentialV;
    controls_.muxChannel = state.muxChannel;
    controls_.tessel32Channel = state.tessel32Channel;
    const int items = static_cast<int>(controls_.connectionItems.size());
    // A position past the end of the present list falls back to "Off".
    controls_.connectionItem = state.connectionIndex < items ? state.connectionIndex : 0;
    controls_.stability = state.stability;
    controls_.filter = state.filter;
    controls_.analogOut1V = state.dac1V;
    controls_.analogOut2V = state.dac2V;
    controls_.digitalOut = {state.digitalOut1, state.digitalOut2, state.digitalOut3};
    controls_.extAcIn = state.extAcIn;
    controls_.eAtWe2 = state.eAtWe2;
    controls_.floatingMode = state.floatingMode;
    controls_.biStatScanning = state.biStatScanning;
    controls_.hiSensDown = state.hiSens;
    controls_.cellEnabled = ConnectionCode() > 0;
    // Depends on the restored connection, so it follows both the item and cellEnabled.
    controls_.cellOn = state.cellOn && controls_.cellEnabled;
    // What this channel's instrument holds is not kept with its page.
    display_.appliedPotentialV.reset();
    // The lists and sheets follow the restored connection and HiSens button.
    FillCurrentRangeLists(controls_.hiSensDown && controls_.hiSensEnabled);
    UpdateCellControls();
    ControlsUpdating = updating;
}

void DirectPage::ShowMessage(const std::string& text) {
    messages_.ShowMessage(platform::MessageKind::Information, text);
}
