#pragma once

#include <array>
#include <cstdint>

class Tdespatch;

// The channel's instrument settings that are sent without acknowledgement: one method per
// command code, each filling all five command bytes (code and four parameter bytes) and
// sending them as a 'B' frame. Nothing is awaited; a frame the busy link refuses is reported
// by the despatcher. Without a despatcher nothing is sent and nothing is reported. Value
// conversions truncate toward zero and raise platform::RangeError before anything is sent
// when the code does not fit 16 bits. Created and owned by the channel object. GUI thread
// only.
class Tinstrumentcontrol {
public:
    static constexpr int kTessel32Channels = 32;
    // The fixed pair the instrument expects with the order to write its backup option files.
    static constexpr std::uint16_t kOrgFilesGuardLow = 0x4B58;   // "XK"
    static constexpr std::uint16_t kOrgFilesGuardHigh = 0x524F;  // "OR"
    // The cell configuration byte that switches the cell off (the base of connection modes
    // 1 and 2) and frees the electrodes for the loads of the service tests.
    static constexpr std::uint8_t kCellOff = 128;

    Tinstrumentcontrol();

    // The channel's despatcher, set by the channel object; not owned. Its device
    // configuration gives the DAC codes of potentials, currents and amplitudes.
    void SetDespatcher(Tdespatch* despatch) { despatch_ = despatch; }

    const std::array<std::uint8_t, 5>& Command() const { return command_; }
    // What was last sent for the cell, so that a window can show the state another window
    // left the instrument in. The instrument opens the cell switch on a cell configuration
    // byte and on a disconnect; the DAC holds a potential or, after SetCurrent, a current.
    struct SentCell {
        std::uint8_t connection = 0;  // the mode given to SetCellConnection (15..17 as given)
        bool on = false;
        // The configuration byte came after the connection: its path is the one connected.
        bool configuredSince = false;
        bool potentialHeld = true;  // false once the DAC holds a current
        long double potentialV = 0;
        std::uint64_t changes = 0;  // counts every command above
    };
    const SentCell& LastSentCell() const { return sentCell_; }
    // The last byte sent with SetCellConfig.
    std::uint8_t CellConfig() const { return cellConfig_; }
    void SetCellConfigByte(std::uint8_t value) { cellConfig_ = value; }
    // The last offset sent for module channel k, 1..32.
    double ModuleOffset(int k) const;

    // 0: cell configuration byte (remembered).
    void SetCellConfig(std::uint8_t value);
    // 4: the instrument writes its backup option files.
    void WriteOrgFiles();
    // 16: connection mode (15 and above are sent as 5) and cell on/off.
    void SetCellConnection(std::uint8_t mode, bool on);
    // 48: the DAC code of a potential in volts.
    void SetPotential(long double volts);
    // 48: the DAC code of a current in amperes in a range (0 = 10 A, decades down); a range
    // of 256 or more raises the range error.
    void SetCurrent(int range, long double amperes);
    // 51: the AC frequency in the instrument's floating form (mantissa, exponent).
    void SetAcFrequency(long double hz);
    // 52: the amplitude code of an AC amplitude in volts.
    void SetAcAmplitude(long double volts);
    // 55, 56, 69: trunc(V * 65535 / 4.096), V from 0 to 4.096.
    void SetAnalogOutput1(long double volts);
    void SetAnalogOutput2(long double volts);
    void SetTestSignal(long double volts);
    // 58: second working electrode potential, trunc((2.048 - E) * 65535 / 4.096), E from
    // -2.048 V (code 65535) to +2.048 V (code 0).
    void SetBistatPotential(long double volts);
    // 67, 68: potential alarm levels, trunc(value).
    void SetEmaxAlarmLevel(long double value);
    void SetEminAlarmLevel(long double value);
    // 95: firmware self-test; words (repeat count, test number).
    void RunFirmwareTest(std::uint16_t test, std::uint16_t repeatCount);
    // 130: disconnect on overload, at maximum and at minimum potential.
    void SetBoosterAlarmActions(bool overload, bool emax, bool emin);
    // 133: module channel offset; channel 0 sets all 32 (remembered). A channel above 32
    // raises the range error.
    void SetTessel32Offset(int channel, std::uint16_t offset);
    // 1: runs an instrument-internal calibration or trim routine (calibration tool bar, service,
    // maintenance and performance-test windows); words (routine, argument).
    void RunCalibration(std::uint16_t w1, std::uint16_t w2);
    // 3: the user disconnects; also at program exit while connected.
    void Disconnect();
    // 5: channel number stored in the instrument.
    void SetChannelNumber(std::uint8_t value);
    // 6: sent after the options dialog has closed.
    void NotifyOptionsChanged();
    // 18: second working electrode scanning mode.
    void SetBistatMode(std::uint8_t value);
    // 19: current range index (0 = 10 A, decades downward).
    void SetCurrentRange(std::uint8_t value);
    // 20: current range of the second working electrode.
    void SetBistatCurrentRange(std::uint8_t value);
    // 23: 0 high speed, 1 standard, 2 high stability.
    void SetStability(std::uint8_t value);
    // 24: potential DAC doubled (extended-range edition).
    void SetPdacDouble(bool on);
    // 25: measured potential divided by 5 (extended-range edition).
    void SetEmeasDivFive(bool on);
    // 26: potential range index 0..9.
    void SetERange(std::uint8_t value);
    // 27: automatic potential ranging.
    void SetAutoERanging(bool on);
    // 32: potential channel gain index (gain 2^index).
    void SetGainX(std::uint8_t value);
    // 33: current channel gain index (gain 2^index).
    void SetGainY(std::uint8_t value);
    // 34: filter index: 0 1 MHz, 1 100 kHz, 2 10 kHz, 3 1 kHz, 4 10 Hz.
    void SetFilter(std::uint8_t value);
    // 35: analog input to read (0 = back to the default input).
    void SelectAnalogInput(std::uint8_t value);
    // 52: amplitude code given directly.
    void SetAcAmplitudeCode(std::uint16_t value);
    // 53: external AC input DAC, mid-scale 32768.
    void SetAcInputDac(std::uint16_t value);
    // 57: digital output line on/off as 0/1; bytes (line, on, 0).
    void SetDigitalOutput(std::uint8_t line, bool on);
    // 59: connect the potential DAC (multi-channel settings).
    void SetPdacConnect(bool on);
    // 60: temperature sensor input.
    void SetTempSensor(bool on);
    // 61: external 24 MHz clock.
    void SetExternalClock(bool on);
    // 80: pulse generator periods, potentiostatic; words.
    void SetPulsePeriodsEstat(std::uint16_t w1, std::uint16_t w2);
    // 81: pulse generator high and low level DAC codes; words.
    void SetPulseLevels(std::uint16_t w1, std::uint16_t w2);
    // 82: pulse generator periods, galvanostatic; words.
    void SetPulsePeriodsIstat(std::uint16_t w1, std::uint16_t w2);
    // 83: floating (galvanically isolated) mode.
    void SetFloating(bool on);
    // 84: booster interface mode "DSG to pgstat".
    void SetDsgToPgstat(bool on);
    // 85: booster interface mode "feedback pgstat".
    void SetFeedbackPgstat(bool on);
    // 90: reset the internal calibration load.
    void ResetIcal();
    // 91: calibration load mode 0..4.
    void SetIcalMode(std::uint8_t value);
    // 92: calibration load: resistor index 0 none, 1..7 = 100 ohm .. 100 Mohm in decades; capacitor
    // index 0 none, 1..5 = 2.2 pF .. 22 nF in decades, 6 external 2.2 pF; bytes (resistor,
    // capacitor, 0).
    void SetIcalLoad(std::uint8_t resistor, std::uint8_t capacitor);
    // 112: booster default settings (sent on connect when the record has the booster option).
    void SetBoosterDefault();
    // 114: booster cell on/off.
    void SetBoosterCellOn(bool on);
    // 115: booster stability 0..3.
    void SetBoosterStability(std::uint8_t value);
    // 116: booster dummy cell.
    void SetBoosterDummyCell(bool on);
    // 117: reset the booster alarm.
    void ResetBoosterAlarm();
    // 118: booster gain 40.
    void SetBoosterGain40(bool on);
    // 120: booster "Iosc" switch.
    void SetBoosterIosc(bool on);
    // 121: booster serial DAC output; words (index 1..8, value).
    void SetBoosterSdac(std::uint16_t w1, std::uint16_t w2);
    // 122: booster potential gain 0..3 (1x .. 1000x).
    void SetBoosterEGain(std::uint8_t value);
    // 123: booster current gain 0..3 (1x .. 1000x).
    void SetBoosterIGain(std::uint8_t value);
    // 124: control amplifier gain 0..7.
    void SetCaGain(std::uint8_t value);
    // 125: booster "WEfrom pga280" switch.
    void SetWeFromPga280(std::uint8_t value);
    // 126: booster "S/REbuf to pga280" switch.
    void SetSreBufToPga280(std::uint8_t value);
    // 127: PGA280 gain index 0..10 (0.125 .. 128).
    void SetPga280Gain(std::uint8_t value);
    // 128: booster "pga280 I_input" switch.
    void SetPga280IInput(std::uint8_t value);
    // 131: current range of the 32-electrode module.
    void SetTessel32CurrentRange(std::uint8_t value);
    // 132: module offset mode (0 versus reference electrode, 1 versus working-electrode base).
    void SetTessel32OffsetMode(std::uint8_t value);
    // 134: module unit number.
    void SelectTessel32Unit(std::uint8_t value);
    // 135: multiplexer or electrode-module channel.
    void SetMuxChannel(std::uint16_t value);
    // 137: module reference mode.
    void SetTessel32ReferenceMode(std::uint8_t value);
    // 141: femto booster frequency code (computed by the service window); words.
    void SetFemtoBoosterFrequency(std::uint16_t w1, std::uint16_t w2);
    // 142: femto booster DDS reset.
    void ResetFemtoBoosterDds();
    // 143: femto booster DDS select.
    void SelectFemtoBoosterDds();
    // 144: femto booster DDS deselect.
    void DeselectFemtoBoosterDds();
    // 145: one bit of a relay driver register; bytes (register, bit, state 0/1).
    void SetRelayDriverBit(std::uint8_t reg, std::uint8_t bit, bool on);
    // 146: initialise the high-resolution DDS.
    void InitHiresDds();
    // 147: high-resolution DDS frequency setting; words.
    void SetHiresDdsFrequency(std::uint16_t w1, std::uint16_t w2);
    // 150: front LED; bytes (colour 0 red, 1 green, 2 blue; on 0/1; 0).
    void SetLed(std::uint8_t colour, bool on);
    // 151: trim DAC: 1 second-electrode offset, 2 potential difference amplifier offset, 3 current
    // follower shunt offset, 4 current follower 1x/10x offset, 5 potential DAC offset, 6 potential
    // DAC gain; words (trimmer 1..6, value).
    void SetTrimDac(std::uint16_t w1, std::uint16_t w2);
    // 152: raw data for the trim DAC; bytes (three bytes).
    void SendTrimDacBytes(std::uint8_t a, std::uint8_t b, std::uint8_t c);
    // 153: low-level control line (2 trim DAC select, 3 and 4 clamp data lines); bytes (line, state
    // 0/1, 0).
    void SetLowLevelLine(std::uint8_t line, bool on);
    // 154: clamp DAC; words (index 1..4, value).
    void SetClampDac(std::uint16_t w1, std::uint16_t w2);
    // 155: makes the instrument signal itself (10 and 30 from the slot dialog, 10 and 20 from the
    // direct-control page); words.
    void Identify(std::uint16_t w1, std::uint16_t w2);
    // 156: quad DAC output; words (index 0..4, value).
    void SetQuadDac(std::uint16_t w1, std::uint16_t w2);

private:
    void Send();
    void SendWords(std::uint8_t code, std::uint16_t w1, std::uint16_t w2);
    void SendBytes(std::uint8_t code, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3,
                   std::uint8_t p4);

    std::array<std::uint8_t, 5> command_{};
    Tdespatch* despatch_ = nullptr;  // not owned
    std::uint8_t cellConfig_ = 0;
    SentCell sentCell_;
    std::array<double, kTessel32Channels> moduleOffsets_{};
};
