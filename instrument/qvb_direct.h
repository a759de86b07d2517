#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class ILinkHost;
class TEnvoptionfile;
class Tdespatch;

namespace platform {
class IClock;
}

// The program-wide wait before a settled or averaged ADC query: the service and production
// test windows lengthen it for slow loads. GUI thread only; reached through
// DirectControlTimings(); tests call Reset.
class DirectControlGlobals {
public:
    // Milliseconds; 200 at start.
    std::uint16_t AdcSettleTime = 200;

    void Reset();
};

DirectControlGlobals& DirectControlTimings();

// Modes of TQVBdirectcontrol::Synchronize: what goes between instrument and record before the
// record's checksum is sent as its id.
namespace synchronize_mode {

inline constexpr int kConnect = 0;  // public options written, calibration read
inline constexpr int kAll = 1;      // factory options as well, then as kConnect
inline constexpr int kCalibrationWritten = 2;
inline constexpr int kPublicOptionsWritten = 3;
inline constexpr int kCalibrationRead = 4;

}  // namespace synchronize_mode

// The channel's direct control of the instrument's control board: one method per acknowledged
// command ('C' frame), per query ('Q' frame with a 9-byte answer) and per extended query
// (a 'Q' frame answered by a block), the three parameter-block writes and the synchronisation
// of instrument and record at connect time. Commands return whether the instrument
// acknowledged with status 0. Without a despatcher nothing is sent: commands and block writes
// return false and query out parameters keep their values. The codes are named after these
// methods in instrument/protocol_codes.h. Created and owned by the channel object. GUI thread
// only.
class TQVBdirectcontrol {
public:
    static constexpr std::size_t kSampleBufferBytes = 1024;
    static constexpr std::size_t kSettingsBytes = 109;
    static constexpr std::size_t kTessel32CurrentBytes = 192;

    // record is the channel's instrument record; record, clock and host outlive this object.
    TQVBdirectcontrol(TEnvoptionfile& record, platform::IClock& clock, ILinkHost& host);

    // The channel's despatcher, set by the channel object; not owned.
    void SetDespatcher(Tdespatch* despatch) { despatch_ = despatch; }

    // The last command's five bytes: code and parameter bytes 1 to 4.
    const std::array<std::uint8_t, 5>& Command() const { return command_; }

    // --- Acknowledged commands ('C') ---
    // Instrument baud rate index 0..6; the port then switches to the same index and the
    // input is drained.
    bool SetBaudRate(std::uint8_t index);
    // Multiplexer channel; throws platform::RangeError above 255 (nothing sent).
    bool SetMuxChannel(int channel);
    // Calibration stick position; throws platform::RangeError above 255.
    bool SetCalStick(int position);
    // One code to the test board as words (sequence + 10, code); throws
    // platform::RangeError when either word does not fit 16 bits.
    bool SendItestCode(int sequence, int code);
    // CPU clock in MHz (4, 8, 20, 25), followed by SetClockScale with 10 x MHz.
    bool SetCpuClock(std::uint8_t mhz);
    // Reset of the control board and current stage.
    bool ResetQvbIcs();
    // Serial DAC output; words (index 1..8, value).
    bool SetSdac(std::uint16_t w1, std::uint16_t w2);
    // Potential DAC value.
    bool SetPdac(std::uint16_t value);
    // Reset the potential DAC address.
    bool ResetPdacAddress();
    // 0 potential DAC low-pass filter in, 1 out.
    bool SetPdacFilterOff(std::uint8_t value);
    // Multiplying DAC value.
    bool SetMdac(std::uint16_t value);
    // DDS tuning word; the caller computes it from the frequency; words (low 16 bits, high
    // part).
    bool SetDdsFrequency(std::uint16_t w1, std::uint16_t w2);
    // 0 DDS on, 1 off.
    bool SetDdsOff(std::uint8_t value);
    // AC multiplexer input 0..3.
    bool SetAcMux(std::uint8_t value);
    // X input multiplexer 0..3.
    bool SetInputMuxX(std::uint8_t value);
    // Y input multiplexer 0..3.
    bool SetInputMuxY(std::uint8_t value);
    // X coupling 0..3.
    bool SetCouplingMuxX(std::uint8_t value);
    // Y coupling 0..3.
    bool SetCouplingMuxY(std::uint8_t value);
    // External input for X 0..3.
    bool SetExtInputX(std::uint8_t value);
    // External input for Y 0..3.
    bool SetExtInputY(std::uint8_t value);
    // 1 ADC fed by the internal amplifier, 0 external.
    bool SetAdcSource(std::uint8_t value);
    // X low-pass filter 0..4 (1 MHz .. 10 Hz).
    bool SetLowPassX(std::uint8_t value);
    // Y low-pass filter 0..4.
    bool SetLowPassY(std::uint8_t value);
    // X low-pass closed.
    bool SetLowPassCloseX(bool on);
    // Y low-pass closed.
    bool SetLowPassCloseY(bool on);
    // Digital output 1.
    bool SetDigitalOut1(bool on);
    // Digital output 2.
    bool SetDigitalOut2(bool on);
    // Digital output 3.
    bool SetDigitalOut3(bool on);
    // Display backlight.
    bool SetLcdBacklight(bool on);
    // Audio output.
    bool SetAudio(bool on);
    // Discharge X.
    bool DischargeX();
    // Discharge Y.
    bool DischargeY();
    // Tone in Hz; bytes (frequency low, frequency high, volume 0..255, duration code).
    bool PlayTone(std::uint16_t hz, std::uint8_t volume, std::uint8_t duration);
    // AC amplitude divider 0 1:1, 1 1:32, 2 1:500, 3 ground.
    bool SetAcDivider(std::uint8_t value);
    // Current stage power.
    bool SetIcsPower(bool on);
    // Potential DAC filter 0..3.
    bool SetPdacFilter(std::uint8_t value);
    // Digital output bit mask.
    bool SetDigitalOutputs(std::uint8_t value);
    // All loads of the test board off.
    bool ItestLoadsOff();
    // 1 the instrument samples while idle, 0 off.
    bool SetIdleSampling(bool on);
    // Current-interrupt module active.
    bool SetCurrentInterruptActive(bool on);
    // Amplifier fast mode.
    bool SetPgaFastMode(bool on);
    // Amplifier setting.
    bool SetPodUsed(bool on);
    // Fast AC.
    bool SetFastAc(bool on);
    // Control amplifier high gain.
    bool SetCaHighGain(bool on);
    // 3 MHz bandwidth.
    bool Set3MHz(bool on);
    // Current range 0 (10 A) .. 11 (100 pA) in decades.
    bool SetCurrentRange(std::uint8_t value);
    // Local feedback resistor.
    bool SetRfbLocal(bool on);
    // Cell relay.
    bool SetCellRelay(bool on);
    // Potentiostat mode.
    bool SetPstatMode(bool on);
    // Stability 0..7.
    bool SetStability(std::uint8_t value);
    // Dummy cell.
    bool SetDummyCell(bool on);
    // Four-electrode mode.
    bool SetFourElectrodeMode(bool on);
    // Working/counter electrode relay.
    bool SetWeCeRelay(bool on);
    // Internal dummy cell 0 none .. 8.
    bool SelectInternalDummy(std::uint8_t value);
    // Second working electrode on.
    bool SetWe2On(bool on);
    // Second electrode potential versus the first.
    bool SetWe2VsWe1(bool on);
    // Second electrode current range 0 (10 mA) .. 6 (10 nA).
    bool SetWe2CurrentRange(std::uint8_t value);
    // Bit mask of alarms to reset.
    bool ResetAlarms(std::uint8_t value);
    // Bit mask of enabled alarms.
    bool EnableAlarms(std::uint8_t value);
    // One output of the second serial DAC (alarm limits, second electrode); bytes
    // (channel 1..8, 0, code low, code high).
    bool SetSdac2(std::uint8_t channel, std::uint16_t code);
    // Relay.
    bool SetCaHiPowerRelay(bool on);
    // Relay.
    bool SetCaDoublePRelay(bool on);
    // Current follower filter 0..3 (33 pF .. 33 nF).
    bool SetCfFilter(std::uint8_t value);
    // Bipotentiostat power.
    bool SetBipotPower(bool on);
    // Current stage inputs, each 0..4; bytes (X input, Y input).
    bool SetIstatInputs(std::uint8_t x, std::uint8_t y);
    // Internal booster electrometer.
    bool SetOstrelElectrometer(bool on);
    // Amplifier fine offset.
    bool SetPgaFineOffset(bool on);
    // Internal booster stability resistor 0..3.
    bool SetOstrelStabResistor(std::uint8_t value);
    // Stability resistor.
    bool SetIcs60StabResistor(bool on);
    // High-resolution potential DAC value.
    bool SetPdacHires(std::uint32_t value);
    // Fast interface mode.
    bool SetFastPifMode(bool on);
    // 1 busy line low, 0 high.
    bool SetBusyLine(std::uint8_t value);
    // One byte over SPI.
    bool SpiTransferByte(std::uint8_t value);
    // One word over SPI.
    bool SpiTransferWord(std::uint16_t value);
    // 10 x the CPU clock in MHz.
    bool SetClockScale(std::uint16_t value);
    // Timer reload value; bytes (timer, 0, value low, value high).
    bool SetTimerValue(std::uint8_t timer, std::uint16_t value);
    // Timer mode; bytes (timer, mode 0..5).
    bool SetTimerMode(std::uint8_t timer, std::uint8_t mode);
    // Timer gate; bytes (timer, gate 0/1).
    bool SetTimerGate(std::uint8_t timer, std::uint8_t gate);
    // Timer clock source; bytes (timer, 1 internal).
    bool SetTimerInternalClock(std::uint8_t timer, bool internal);
    // Timer output to the outside.
    bool SetTimerOutputExternal(bool on);
    // Real-time clock time; bytes (hour, minute, second).
    bool SetClockTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second);
    // Real-time clock date; bytes (century, year mod 100, month, day).
    bool SetClockDate(std::uint8_t century, std::uint8_t year, std::uint8_t month,
                      std::uint8_t day);
    // Reboot the instrument (no acknowledgement awaited).
    bool Reboot();
    // Firmware idle.
    bool SetIdle();
    // One byte of the instrument's configuration memory; bytes (index, value).
    bool WriteConfigByte(std::uint8_t index, std::uint8_t value);
    // Makes configuration bytes written with WriteConfigByte permanent.
    bool SaveConfig();
    // Instrument screensaver.
    bool SetScreensaver(bool on);
    // Display on.
    bool SetLcdOn(bool on);
    // Clear the display.
    bool ClearLcd();
    // Text cursor; bytes (column, row).
    bool SetLcdCursor(std::uint8_t column, std::uint8_t row);
    // Cursor shown.
    bool SetLcdCursorVisible(bool on);
    // Inverse text.
    bool SetLcdInverse(bool on);
    // Text size 0..2.
    bool SetLcdTextSize(std::uint8_t value);
    // One character at the cursor.
    bool LcdWriteChar(std::uint8_t value);
    // 1 up, 0 down.
    bool ScrollLcd(std::uint8_t value);
    // Text wrap.
    bool SetLcdWrap(bool on);
    // Graphic character; bytes (x, y, character).
    bool LcdDrawChar(std::uint8_t x, std::uint8_t y, std::uint8_t character);
    // Line; bytes (x1, y1, x2, y2).
    bool LcdDrawLine(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
    // Rectangle outline; bytes (x1, y1, x2, y2).
    bool LcdDrawBox(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
    // Filled rectangle; bytes (x1, y1, x2, y2).
    bool LcdDrawBlock(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
    // Pixel; bytes (x, y).
    bool LcdDrawPixel(std::uint8_t x, std::uint8_t y);
    // Area fill; bytes (x1, y1, x2, y2).
    bool LcdFillArea(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
    // Display test.
    bool LcdTest();
    // Display animation.
    bool LcdAnimate();
    // One character out of the instrument's second serial port.
    bool SendCom2Char(std::uint8_t value);
    // High-speed shunt.
    bool SetHiSpeedShunt(bool on);
    // One byte of the control board's memory; bytes (address low, address high, value).
    bool WriteMemoryByte(std::uint16_t address, std::uint8_t value);
    // One output port bit; bytes (port, bit, state 0/1).
    bool SetPortBit(std::uint8_t port, std::uint8_t bit, std::uint8_t state);
    // Switch the Dunmere instrument's power off.
    bool KillPower();
    // Potential gain 10 (Dunmere).
    bool SetEGain10(bool on);
    // Digital peripheral port (Dunmere).
    bool SetPeripheralPort(bool on);
    // Leave the firmware for the boot shell.
    bool QuitFirmware();

    // --- Queries ('Q', 1500 ms); out parameters get the answer, zeros after a failure ---
    // Current stage state.
    std::uint8_t ReadIcs();
    std::uint8_t ReadIcsInput();
    // R1 channel number stored in the instrument, r2 firmware version; words change only
    // on success.
    bool ReadChannelNumber(std::array<std::uint16_t, 4>& words);
    // R1 hardware variant; words change only on success.
    bool ReadHardwareInfo(std::array<std::uint16_t, 4>& words);
    // Six bytes out as the first parameter bytes, six answer bytes back.
    bool ReadHiresBytes(std::array<std::uint8_t, 6>& bytes);
    // X and Y ADC readings; the settled form waits AdcSettleTime first.
    bool ReadAdc(std::uint16_t& x, std::uint16_t& y);
    bool ReadAdcSettled(std::uint16_t& x, std::uint16_t& y);
    std::uint8_t ReadDigitalIn1();
    std::uint8_t ReadDigitalIn2();
    // Raw potential, raw current and the four range bytes for their conversion.
    bool Sample(std::uint16_t& potential, std::uint16_t& current,
                std::array<std::uint8_t, 4>& ranges);
    // Peripheral and cell-bus commands; the reply byte.
    std::uint8_t SendPeripheralCommand(std::uint8_t command, std::uint8_t address);
    std::uint8_t SendPeripheralCommandData(std::uint8_t command, std::uint8_t address,
                                           std::uint16_t data);
    // 0 acknowledged, 255 no reply.
    std::uint8_t SendCellBusCommand(std::uint8_t command, std::uint8_t address);
    std::uint8_t SendCellBusCommandData(std::uint8_t command, std::uint8_t address,
                                        std::uint16_t data);
    // Waits AdcSettleTime, then X and Y averaged over count samples.
    bool ReadAdcAveraged(std::uint16_t count, std::uint16_t& x, std::uint16_t& y);
    // Trimmer values 1 to 4.
    bool ReadTrimDacs(std::array<std::uint16_t, 4>& values);
    // Power edition kind (1, 2, 3) and whether one is present.
    bool ReadInternalBooster(std::uint8_t& kind, bool& present);
    // Trimmer entries 5 to 8 and 1 to 4.
    bool ReadTrimValuesHigh(std::array<std::uint16_t, 4>& values);
    bool ReadTrimValuesLow(std::array<std::uint16_t, 4>& values);
    // X and Y amplifier offsets in microvolts.
    bool ReadPgaOffsets(std::int16_t& x, std::int16_t& y);
    // Electrode 1..32 in and echoed, its raw reading out.
    bool ReadTessel32Raw(std::uint16_t& electrode, std::uint16_t& raw);
    // One byte of the backplane EEPROM read or written; the reply byte.
    std::uint8_t AccessBackplaneEeprom(bool write, std::uint8_t address, std::uint8_t data);
    // The 16-byte block in two halves.
    bool WriteBackplaneEeprom(const std::array<std::uint8_t, 16>& block);
    std::uint8_t ReadAlarmState();
    std::uint8_t ReadOccurredAlarms();
    // Cause bits of an automatic shut-off.
    std::uint8_t ReadShutoffCause();
    std::uint8_t ReadBoosterStatus();
    std::uint8_t ReadBoosterConfig();
    // MHz.
    std::uint8_t ReadCpuClock();
    bool ReadSerialNumber(std::array<std::uint16_t, 3>& words);
    bool ReadClockTime(std::uint8_t& hour, std::uint8_t& minute, std::uint8_t& second);
    bool ReadClockDate(std::array<std::uint8_t, 4>& date);
    // Two 32-bit values each.
    bool ReadDiskSpace(std::uint32_t& size, std::uint32_t& free);
    bool ReadMemoryInfo(std::uint32_t& available, std::uint32_t& largest);
    bool ReadHeapInfo(std::uint32_t& end, std::uint32_t& pointer);
    std::uint8_t ReadConfigByte(std::uint16_t address);
    // The same byte, told apart from silence: false, and value untouched, when no answer came
    // (no reply, a refused status, a busy link). A 0 answered is a 0 the instrument holds.
    bool ReadConfigByte(std::uint16_t address, std::uint8_t& value);
    std::uint8_t ReadMemoryByte(std::uint16_t address);
    bool ReadPortBit(std::uint8_t port, std::uint8_t bit);
    bool ReadSoftwareVersion(std::uint16_t& version, std::uint16_t& program);

    // --- Extended queries (acknowledgement within 18 s, then a block) ---
    // The directory text of a file mask; "cannot read" when the block is empty.
    bool ReadDirectory(std::uint8_t maskIndex, std::string& text);
    // The instrument's present settings into SettingsBlock().
    bool ReadSettings();
    // At most the block's size into block 3, 1 or 2 of the record.
    bool ReadCalibration();
    bool ReadFactoryOptions();
    bool ReadPublicOptions();
    // Count samples of 4 bytes into SampleBuffer(), cut at 1024 bytes; throws
    // platform::RangeError when count * 4 does not fit 16 bits. A reply of fewer than
    // count * 4 bytes is a failed exchange and leaves SampleBuffer() as it was, so that no
    // earlier trace passes for this one.
    bool ReadSignalTrace(std::uint16_t count, std::uint16_t interval);
    // As ReadSignalTrace.
    bool ReadCurrentInterrupt(std::uint16_t count, std::uint16_t period);
    // Electrode-module currents into Tessel32Currents().
    bool ReadTessel32Currents();
    // The backplane EEPROM's 16 bytes.
    bool ReadBackplaneEeprom(std::array<std::uint8_t, 16>& block);

    // --- Parameter blocks ('P'): false without a despatcher ---
    bool WriteFactoryOptions();
    bool WritePublicOptions();
    bool WriteCalibration();

    // Brings instrument and record into step (mode: synchronize_mode), then sends the record's
    // checksum as its id. Only while the port is open; texts on the main status panel.
    void Synchronize(int mode);

    const std::array<std::uint8_t, kSampleBufferBytes>& SampleBuffer() const { return samples_; }
    const std::array<std::uint8_t, kSettingsBytes>& SettingsBlock() const { return settings_; }
    const std::array<std::uint8_t, kTessel32CurrentBytes>& Tessel32Currents() const {
        return tessel32Currents_;
    }

private:
    bool SendCommandBytes(std::uint8_t code, std::uint8_t p1 = 0, std::uint8_t p2 = 0,
                          std::uint8_t p3 = 0, std::uint8_t p4 = 0);
    bool SendCommandWords(std::uint8_t code, std::uint16_t w1, std::uint16_t w2);
    bool SendCommandLong(std::uint8_t code, std::uint32_t value);
    // The 9-byte exchange: code and four words in, the answer (status and four words) back.
    // False without a despatcher, the answer then all zeros with answered false.
    bool Query(std::uint8_t code, std::array<std::uint16_t, 4> words,
               std::array<std::uint8_t, 9>& answer, bool& answered);
    bool QueryWords(std::uint8_t code, std::array<std::uint16_t, 4>& words);
    // Answer byte n (1-based as the answer counts them), 0 after a failure.
    std::uint8_t QueryBytes(std::uint8_t code, std::array<std::uint16_t, 4> words,
                            std::size_t n = 1);
    bool QueryTwoWords(std::uint8_t code, std::uint16_t& r1, std::uint16_t& r2,
                       std::array<std::uint16_t, 4> words = {});
    bool QueryLongs(std::uint8_t code, std::uint32_t& first, std::uint32_t& second);
    bool QueryEightBytes(std::uint8_t code, std::array<std::uint8_t, 8>& bytes);
    bool ExtQueryText(std::uint8_t code, std::uint8_t argument, std::string& text);
    // Copies at most destination.size() bytes of the block; false when no block came, or when
    // it held fewer than requiredBytes, which leaves destination as it was.
    bool ExtQueryBlock(std::uint8_t code, std::array<std::uint16_t, 3> words,
                       std::span<std::uint8_t> destination, std::size_t requiredBytes = 0);
    bool WriteBlock(std::uint8_t number);

    std::array<std::uint8_t, 5> command_{};
    Tdespatch* despatch_ = nullptr;  // not owned
    std::array<std::uint8_t, kSampleBufferBytes> samples_{};
    std::array<std::uint8_t, kSettingsBytes> settings_{};
    std::array<std::uint8_t, kTessel32CurrentBytes> tessel32Currents_{};
    TEnvoptionfile& record_;  // not owned
    platform::IClock& clock_;
    ILinkHost& host_;
};
