/*
 * Turns instrument settings into five-byte frames, a code and four parameter bytes, and hands them
 * to the despatcher without waiting for a reply. Settings reach SendBytes directly or through
 * SendWords, which splits two 16-bit words; SendBytes keeps the frame in command_ and Send passes
 * it on. Methods that need the device configuration for a DAC or amplitude code return early, with
 * no frame and no state change, when it or the despatcher is absent. The commands that affect the
 * cell also update sentCell_ and raise its change counter, so readers can compare counters to see
 * that something was sent.
 */
#include "instrument/qvb_bdirect.h"

#include <cmath>

#include "instrument/comdespatcher.h"
#include "instrument/i_config.h"
#include "instrument/tdevice_conf.h"
#include "platform/errors.h"

namespace {

constexpr long double kOutputFullScaleV = 4.096L;
// Half of the output range, so a bistat potential of 0 V lands on mid-scale: 2.048 / 4.096 * 65535
// = 32767.5, sent as 32767.
constexpr long double kBistatZeroV = 2.048L;
// Used as a threshold, not as the last mode passed on: mode 14 is sent unchanged, while 15 and
// everything above it is replaced by kConnectionModeAbove.
constexpr std::uint8_t kHighestConnectionMode = 15;
constexpr std::uint8_t kConnectionModeAbove = 5;

// trunc(value), which must fit 0..65535.
std::uint16_t TruncatedWord(long double value) {
    // Truncation comes before the range test, so values just outside still pass: -0.5 becomes 0
    // and 65535.9 becomes 65535, while -1 and 65536 are refused.
    const long double truncated = std::trunc(value);
    // The condition is written as a negated "inside" test so that NaN, for which both comparisons
    // are false, also raises the error. Casting NaN or an out-of-range value to an integer would
    // be undefined behaviour.
    if (!(truncated >= 0.0L && truncated <= 65535.0L)) throw platform::RangeError();
    return static_cast<std::uint16_t>(truncated);
}

// Scales 0..4.096 V to 0..65535 and drops the fraction: 1.024 V gives 0.25 * 65535 = 16383.75,
// sent as 16383.
std::uint16_t OutputCode(long double volts) {
    return TruncatedWord(volts / kOutputFullScaleV * 65535.0L);
}

}  // namespace

Tinstrumentcontrol::Tinstrumentcontrol() = default;

// Channels count from 1 here; 0, which SetTessel32Offset takes as "all channels", is refused
// because there is no single value to return. Until an offset has been set the result is 0.
double Tinstrumentcontrol::ModuleOffset(int k) const {
    if (k < 1 || k > kTessel32Channels) throw platform::RangeError();
    return moduleOffsets_[static_cast<std::size_t>(k - 1)];
}

void Tinstrumentcontrol::Send() {
    if (despatch_ != nullptr) despatch_->SendCommandNoAck(command_);
}

// Each word goes low byte first: w1 = 0x4B58 becomes p1 = 0x58 and p2 = 0x4B. Callers with one
// value pass 0 as the second word, so no parameter byte is left undefined.
void Tinstrumentcontrol::SendWords(std::uint8_t code, std::uint16_t w1, std::uint16_t w2) {
    SendBytes(code, static_cast<std::uint8_t>(w1 & 0xFF), static_cast<std::uint8_t>(w1 >> 8),
              static_cast<std::uint8_t>(w2 & 0xFF), static_cast<std::uint8_t>(w2 >> 8));
}

void Tinstrumentcontrol::SendBytes(std::uint8_t code, std::uint8_t p1, std::uint8_t p2,
                                   std::uint8_t p3, std::uint8_t p4) {
    // The frame is stored before sending, so Command() returns the latest one built even when
    // there is no despatcher to take it.
    command_ = {code, p1, p2, p3, p4};
    Send();
}

// Records the cell as off, so a SetCellConnection call must follow to have it on again. The
// connection mode is left as it was; configuredSince tells readers that this byte came later.
// SetCellConfigByte, by contrast, changes only cellConfig_ and neither sends nor counts anything.
void Tinstrumentcontrol::SetCellConfig(std::uint8_t value) {
    cellConfig_ = value;
    sentCell_.on = false;
    sentCell_.configuredSince = true;
    ++sentCell_.changes;
    SendBytes(0, value, 0, 0, 0);
}

void Tinstrumentcontrol::WriteOrgFiles() { SendWords(4, kOrgFilesGuardLow, kOrgFilesGuardHigh); }

void Tinstrumentcontrol::SetCellConnection(std::uint8_t mode, bool on) {
    sentCell_.connection = mode;
    sentCell_.on = on;
    sentCell_.configuredSince = false;
    ++sentCell_.changes;
    // Mode 16 switched on goes out as 16, 5, 1, 0, 0, while sentCell_.connection still holds 16,
    // the mode the caller asked for.
    SendBytes(16, mode >= kHighestConnectionMode ? kConnectionModeAbove : mode, on ? 1 : 0, 0, 0);
}

void Tinstrumentcontrol::SetPotential(long double volts) {
    if (despatch_ == nullptr || despatch_->DeviceConf() == nullptr) return;
    // Conversion and sending come before the bookkeeping, so an exception from either leaves
    // sentCell_ describing the previous potential.
    SendWords(48, despatch_->DeviceConf()->PotentialToDac(volts), 0);
    sentCell_.potentialHeld = true;
    sentCell_.potentialV = volts;
    ++sentCell_.changes;
}

void Tinstrumentcontrol::SetCurrent(int range, long double amperes) {
    // Checked while still an int, because the cast to a byte below would turn 256 into range 0.
    // The check precedes the despatcher test, so a bad range raises the error even without a link.
    if (range < 0 || range > 255) throw platform::RangeError();
    if (despatch_ == nullptr || despatch_->DeviceConf() == nullptr) return;
    SendWords(48, despatch_->DeviceConf()->CurrentToDac(static_cast<std::uint8_t>(range), amperes),
              0);
    // potentialV keeps the last potential sent; potentialHeld is what tells a reader that the DAC
    // no longer holds it, since both kinds of value go out under code 48.
    sentCell_.potentialHeld = false;
    ++sentCell_.changes;
}

void Tinstrumentcontrol::SetAcFrequency(long double hz) {
    std::uint16_t mantissa = 0;
    std::uint16_t exponent = 0;
    I_config::FrequencyToCode(mantissa, exponent, hz);
    // Only the low byte of the exponent is sent, as the third parameter byte; the fourth is 0.
    SendWords(51, mantissa, static_cast<std::uint16_t>(exponent & 0xFF));
}

void Tinstrumentcontrol::SetAcAmplitude(long double volts) {
    if (despatch_ == nullptr || despatch_->DeviceConf() == nullptr) return;
    SendWords(52, despatch_->DeviceConf()->AcAmplitudeToCode(volts), 0);
}

// OutputCode runs before SendWords, so a voltage outside the range raises the error while command_
// still holds the previous frame.
void Tinstrumentcontrol::SetAnalogOutput1(long double volts) {
    SendWords(55, OutputCode(volts), 0);
}
void Tinstrumentcontrol::SetAnalogOutput2(long double volts) {
    SendWords(56, OutputCode(volts), 0);
}
void Tinstrumentcontrol::SetTestSignal(long double volts) { SendWords(69, OutputCode(volts), 0); }

void Tinstrumentcontrol::SetBistatPotential(long double volts) {
    // The sign is inverted, so a higher potential gives a lower code: +1.024 V gives 16383 and
    // -1.024 V gives 3.072 / 4.096 * 65535 = 49151. Potentials clearly beyond 2.048 V either way
    // raise the range error.
    SendWords(58, OutputCode(kBistatZeroV - volts), 0);
}

// No volts are scaled here: the argument is already in code units and only loses its fraction.
void Tinstrumentcontrol::SetEmaxAlarmLevel(long double value) {
    SendWords(67, TruncatedWord(value), 0);
}

void Tinstrumentcontrol::SetEminAlarmLevel(long double value) {
    SendWords(68, TruncatedWord(value), 0);
}

void Tinstrumentcontrol::RunFirmwareTest(std::uint16_t test, std::uint16_t repeatCount) {
    // The word order is the reverse of the parameter order: test 3 repeated 10 times goes out as
    // words 10, 3.
    SendWords(95, repeatCount, test);
}

void Tinstrumentcontrol::SetBoosterAlarmActions(bool overload, bool emax, bool emin) {
    SendBytes(130, overload ? 1 : 0, emax ? 1 : 0, emin ? 1 : 0, 0);
}

void Tinstrumentcontrol::SetTessel32Offset(int channel, std::uint16_t offset) {
    // Must precede the array access below, which uses channel - 1 as index: channel 32 is element
    // 31, the last one.
    if (channel < 0 || channel > kTessel32Channels) throw platform::RangeError();
    if (channel == 0)
        moduleOffsets_.fill(offset);
    else
        moduleOffsets_[static_cast<std::size_t>(channel - 1)] = offset;
    SendWords(133, static_cast<std::uint16_t>(channel), offset);
}

void Tinstrumentcontrol::RunCalibration(std::uint16_t w1, std::uint16_t w2) {
    SendWords(1, w1, w2);
}
void Tinstrumentcontrol::Disconnect() {
    SendBytes(3, 0, 0, 0, 0);
    // Only the switch state changes; the connection mode and the potential stay recorded as last
    // sent.
    sentCell_.on = false;
    ++sentCell_.changes;
}
void Tinstrumentcontrol::SetChannelNumber(std::uint8_t value) { SendBytes(5, value, 0, 0, 0); }
void Tinstrumentcontrol::NotifyOptionsChanged() { SendBytes(6, 0, 0, 0, 0); }
void Tinstrumentcontrol::SetBistatMode(std::uint8_t value) { SendBytes(18, value, 0, 0, 0); }
void Tinstrumentcontrol::SetCurrentRange(std::uint8_t value) { SendBytes(19, value, 0, 0, 0); }
void Tinstrumentcontrol::SetBistatCurrentRange(std::uint8_t value) {
    SendBytes(20, value, 0, 0, 0);
}
void Tinstrumentcontrol::SetStability(std::uint8_t value) { SendBytes(23, value, 0, 0, 0); }
void Tinstrumentcontrol::SetPdacDouble(bool on) { SendBytes(24, on ? 1 : 0, 0, 0, 0); }
void Tinstrumentcontrol::SetEmeasDivFive(bool on) { SendBytes(25, on ? 1 : 0, 0, 0, 0); }
void Tinstrumentcontrol::SetERange(std::uint8_t value) { SendBytes(26, value, 0, 0, 0); }
void Tinstrumentcontrol::SetAutoERanging(bool on) { SendBytes(27, on ? 1 : 0, 0, 0, 0); }
void Tinstrumentcontrol::SetGainX(std::uint8_t value) { SendBytes(32, value, 0, 0, 0); }
void Tinstrumentcontrol::SetGainY(std::uint8_t value) { SendBytes(33, value, 0, 0, 0); }
void Tinstrumentcontrol::SetFilter(std::uint8_t value) { SendBytes(34, value, 0, 0, 0); }
void Tinstrumentcontrol::SelectAnalogInput(std::uint8_t value) { SendBytes(35, value, 0, 0, 0); }
// Shares code 52 with SetAcAmplitude but needs no device configuration, as the caller supplies the
// finished code.
void Tinstrumentcontrol::SetAcAmplitudeCode(std::uint16_t value) { SendWords(52, value, 0); }
void Tinstrumentcontrol::SetAcInputDac(std::uint16_t value) { SendWords(53, value, 0); }
void Tinstrumentcontrol::SetDigitalOutput(std::uint8_t line, bool on) {
    SendBytes(57, line, on ? 1 : 0, 0, 0);
}
void Tinstrumentcontrol::SetPdacConnect(bool on) { SendBytes(59, on ? 1 : 0, 0, 0, 0); }
void Tinstrumentcontrol::SetTempSensor(bool on) { SendBytes(60, on ? 1 : 0, 0, 0, 0); }
void Tinstrumentcontrol::SetExternalClock(bool on) { SendBytes(61, on ? 1 : 0, 0, 0, 0); }
void Tinstrumentcontrol::SetPulsePeriodsEstat(std::uint16_t w1, std::uint16_t w2) {
    SendWords(80, w1, w2);
}
void Tinstrumentcontrol::SetPulseLevels(std::uint16_t w1, std::uint16_t w2) {
    SendWords(81, w1, w2);
}
void Tinstrumentcontrol::SetPulsePeriodsIstat(std::uint16_t w1, std::uint16_t w2) {
    SendWords(82, w1, w2);
}
void Tinstrumentcontrol::SetFloating(bool on) { SendBytes(83, on ? 1 : 0, 0, 0, 0); }
void Tinstrumentcontrol::SetDsgToPgstat(bool on) { SendBytes(84, on ? 1 : 0, 0, 0, 0); }
void Tinstrumentcontrol::SetFeedbackPgstat(bool on) { SendBytes(85, on ? 1 : 0, 0, 0, 0); }
void Tinstrumentcontrol::ResetIcal() { SendBytes(90, 0, 0, 0, 0); }
void Tinstrumentcontrol::SetIcalMode(std::uint8_t value) { SendBytes(91, value, 0, 0, 0); }
void Tinstrumentcontrol::SetIcalLoad(std::uint8_t resistor, std::uint8_t capacitor) {
    SendBytes(92, resistor, capacitor, 0, 0);
}
void Tinstrumentcontrol::SetBoosterDefault() { SendBytes(112, 0, 0, 0, 0); }
void Tinstrumentcontrol::SetBoosterCellOn(bool on) { SendBytes(114, on ? 1 : 0, 0, 0, 0); }
void Tinstrumentcontrol::SetBoosterStability(std::uint8_t value) { SendBytes(115, value, 0, 0, 0); }
void Tinstrumentcontrol::SetBoosterDummyCell(bool on) { SendBytes(116, on ? 1 : 0, 0, 0, 0); }
void Tinstrumentcontrol::ResetBoosterAlarm() { SendBytes(117, 0, 0, 0, 0); }
void Tinstrumentcontrol::SetBoosterGain40(bool on) { SendBytes(118, on ? 1 : 0, 0, 0, 0); }
void Tinstrumentcontrol::SetBoosterIosc(bool on) { SendBytes(120, on ? 1 : 0, 0, 0, 0); }
void Tinstrumentcontrol::SetBoosterSdac(std::uint16_t w1, std::uint16_t w2) {
    SendWords(121, w1, w2);
}
void Tinstrumentcontrol::SetBoosterEGain(std::uint8_t value) { SendBytes(122, value, 0, 0, 0); }
void Tinstrumentcontrol::SetBoosterIGain(std::uint8_t value) { SendBytes(123, value, 0, 0, 0); }
void Tinstrumentcontrol::SetCaGain(std::uint8_t value) { SendBytes(124, value, 0, 0, 0); }
void Tinstrumentcontrol::SetWeFromPga280(std::uint8_t value) { SendBytes(125, value, 0, 0, 0); }
void Tinstrumentcontrol::SetSreBufToPga280(std::uint8_t value) { SendBytes(126, value, 0, 0, 0); }
void Tinstrumentcontrol::SetPga280Gain(std::uint8_t value) { SendBytes(127, value, 0, 0, 0); }
void Tinstrumentcontrol::SetPga280IInput(std::uint8_t value) { SendBytes(128, value, 0, 0, 0); }
void Tinstrumentcontrol::SetTessel32CurrentRange(std::uint8_t value) {
    SendBytes(131, value, 0, 0, 0);
}
void Tinstrumentcontrol::SetTessel32OffsetMode(std::uint8_t value) {
    SendBytes(132, value, 0, 0, 0);
}
void Tinstrumentcontrol::SelectTessel32Unit(std::uint8_t value) { SendBytes(134, value, 0, 0, 0); }
// The channel travels as a full word, so 300 goes out as bytes 44 and 1.
void Tinstrumentcontrol::SetMuxChannel(std::uint16_t value) { SendWords(135, value, 0); }
void Tinstrumentcontrol::SetTessel32ReferenceMode(std::uint8_t value) {
    SendBytes(137, value, 0, 0, 0);
}
void Tinstrumentcontrol::SetFemtoBoosterFrequency(std::uint16_t w1, std::uint16_t w2) {
    SendWords(141, w1, w2);
}
void Tinstrumentcontrol::ResetFemtoBoosterDds() { SendBytes(142, 0, 0, 0, 0); }
void Tinstrumentcontrol::SelectFemtoBoosterDds() { SendBytes(143, 0, 0, 0, 0); }
void Tinstrumentcontrol::DeselectFemtoBoosterDds() { SendBytes(144, 0, 0, 0, 0); }
void Tinstrumentcontrol::SetRelayDriverBit(std::uint8_t reg, std::uint8_t bit, bool on) {
    SendBytes(145, reg, bit, on ? 1 : 0, 0);
}
void Tinstrumentcontrol::InitHiresDds() { SendBytes(146, 0, 0, 0, 0); }
void Tinstrumentcontrol::SetHiresDdsFrequency(std::uint16_t w1, std::uint16_t w2) {
    SendWords(147, w1, w2);
}
void Tinstrumentcontrol::SetLed(std::uint8_t colour, bool on) {
    SendBytes(150, colour, on ? 1 : 0, 0, 0);
}
void Tinstrumentcontrol::SetTrimDac(std::uint16_t w1, std::uint16_t w2) { SendWords(151, w1, w2); }
void Tinstrumentcontrol::SendTrimDacBytes(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    SendBytes(152, a, b, c, 0);
}
void Tinstrumentcontrol::SetLowLevelLine(std::uint8_t line, bool on) {
    SendBytes(153, line, on ? 1 : 0, 0, 0);
}
void Tinstrumentcontrol::SetClampDac(std::uint16_t w1, std::uint16_t w2) { SendWords(154, w1, w2); }
void Tinstrumentcontrol::Identify(std::uint16_t w1, std::uint16_t w2) { SendWords(155, w1, w2); }
void Tinstrumentcontrol::SetQuadDac(std::uint16_t w1, std::uint16_t w2) { SendWords(156, w1, w2); }
