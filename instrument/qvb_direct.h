#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

class ILinkHost;
class TEnvoptionfile;
class Tdespatch;

namespace platform {
class IClock;
}

// The channel's direct control of the instrument's control board: one method per acknowledged
// command ('C' frame), per query ('Q' frame with a 9-byte answer) and per extended query
// (a 'Q' frame answered by a block), the three parameter-block writes and the synchronisation
// of instrument and record at connect time. Commands return whether the instrument
// acknowledged with status 0. Without a despatcher nothing is sent: commands and block writes
// return false and query out parameters keep their values. Created and owned by the channel
// object. GUI thread only.
class TQVBdirectcontrol {
public:
    static constexpr std::size_t kSampleBufferBytes = 1024;
    static constexpr std::size_t kSettingsBytes = 109;
    static constexpr std::size_t kTessel32CurrentBytes = 192;
    static constexpr std::uint8_t kSetIdCode = 101;

    // record is the channel's instrument record; record, clock and host outlive this object.
    TQVBdirectcontrol(TEnvoptionfile& record, platform::IClock& clock, ILinkHost& host);

    // The channel's despatcher, set by the channel object; not owned.
    void SetDespatcher(Tdespatch* despatch) { despatch_ = despatch; }

    // The last command's five bytes: code and parameter bytes 1 to 4.
    const std::array<std::uint8_t, 5>& Command() const { return command_; }

    // --- Acknowledged commands ('C') ---
    // 3: instrument baud rate index 0..6; the port then switches to the same index and the
    // input is drained.
    bool SetBaudRate(std::uint8_t index);
    // 49: multiplexer channel; throws platform::RangeError above 255 (nothing sent).
    bool SetMuxChannel(int channel);
    // 84: calibration stick position; throws platform::RangeError above 255.
    bool SetCalStick(int position);
    // 57: one code to the test board as words (sequence + 10, code); throws
    // platform::RangeError when either word does not fit 16 bits.
    bool SendItestCode(int sequence, int code);
    // 118: CPU clock in MHz (4, 8, 20, 25), followed by the clock scale (132) of 10 x MHz.
    bool SetCpuClock(std::uint8_t mhz);
    // 2: reset of the control board and current stage.
    bool ResetQvbIcs();
    // 16: serial DAC output; words (index 1..8, value).
    bool SetSdac(std::uint16_t w1, std::uint16_t w2);
    // 17: potential DAC value.
    bool SetPdac(std::uint16_t value);
    // 18: reset the potential DAC address.
    bool ResetPdacAddress();
    // 19: 0 potential DAC low-pass filter in, 1 out.
    bool SetPdacFilterOff(std::uint8_t value);
    // 20: multiplying DAC value.
    bool SetMdac(std::uint16_t value);
    // 21: DDS tuning word; the caller computes it from the frequency; words (low 16 bits, high
    // part).
    bool SetDdsFrequency(std::uint16_t w1, std::uint16_t w2);
    // 22: 0 DDS on, 1 off.
    bool SetDdsOff(std::uint8_t value);
    // 23: AC multiplexer input 0..3.
    bool SetAcMux(std::uint8_t value);
    // 24: X input multiplexer 0..3.
    bool SetInputMuxX(std::uint8_t value);
    // 25: Y input multiplexer 0..3.
    bool SetInputMuxY(std::uint8_t value);
    // 26: X coupling 0..3.
    bool SetCouplingMuxX(std::uint8_t value);
    // 27: Y coupling 0..3.
    bool SetCouplingMuxY(std::uint8_t value);
    // 28: external input for X 0..3.
    bool SetExtInputX(std::uint8_t value);
    // 29: external input for Y 0..3.
    bool SetExtInputY(std::uint8_t value);
    // 30: 1 ADC fed by the internal amplifier, 0 external.
    bool SetAdcSource(std::uint8_t value);
    // 31: X low-pass filter 0..4 (1 MHz .. 10 Hz).
    bool SetLowPassX(std::uint8_t value);
    // 32: Y low-pass filter 0..4.
    bool SetLowPassY(std::uint8_t value);
    // 33: X low-pass closed.
    bool SetLowPassCloseX(bool on);
    // 34: Y low-pass closed.
    bool SetLowPassCloseY(bool on);
    // 37: digital output 1.
    bool SetDigitalOut1(bool on);
    // 38: digital output 2.
    bool SetDigitalOut2(bool on);
    // 39: digital output 3.
    bool SetDigitalOut3(bool on);
    // 40: display backlight.
    bool SetLcdBacklight(bool on);
    // 41: audio output.
    bool SetAudio(bool on);
    // 42: discharge X.
    bool DischargeX();
    // 43: discharge Y.
    bool DischargeY();
    // 44: tone in Hz; bytes (frequency low, frequency high, volume 0..255, duration code).
    bool PlayTone(std::uint16_t hz, std::uint8_t volume, std::uint8_t duration);
    // 45: AC amplitude divider 0 1:1, 1 1:32, 2 1:500, 3 ground.
    bool SetAcDivider(std::uint8_t value);
    // 46: current stage power.
    bool SetIcsPower(bool on);
    // 47: potential DAC filter 0..3.
    bool SetPdacFilter(std::uint8_t value);
    // 48: digital output bit mask.
    bool SetDigitalOutputs(std::uint8_t value);
    // 51: all loads of the test board off.
    bool ItestLoadsOff();
    // 52: 1 the instrument samples while idle, 0 off.
    bool SetIdleSampling(bool on);
    // 54: current-interrupt module active.
    bool SetCurrentInterruptActive(bool on);
    // 56: amplifier fast mode.
    bool SetPgaFastMode(bool on);
    // 58: amplifier setting.
    bool SetPodUsed(bool on);
    // 59: fast AC.
    bool SetFastAc(bool on);
    // 60: control amplifier high gain.
    bool SetCaHighGain(bool on);
    // 63: 3 MHz bandwidth.
    bool Set3MHz(bool on);
    // 64: current range 0 (10 A) .. 11 (100 pA) in decades.
    bool SetCurrentRange(std::uint8_t value);
    // 65: local feedback resistor.
    bool SetRfbLocal(bool on);
    // 66: cell relay.
    bool SetCellRelay(bool on);
    // 67: potentiostat mode.
    bool SetPstatMode(bool on);
    // 68: stability 0..7.
    bool SetStability(std::uint8_t value);
    // 69: dummy cell.
    bool SetDummyCell(bool on);
    // 70: four-electrode mode.
    bool SetFourElectrodeMode(bool on);
    // 71: working/counter electrode relay.
    bool SetWeCeRelay(bool on);
    // 72: internal dummy cell 0 none .. 8.
    bool SelectInternalDummy(std::uint8_t value);
    // 73: second working electrode on.
    bool SetWe2On(bool on);
    // 74: second electrode potential versus the first.
    bool SetWe2VsWe1(bool on);
    // 75: second electrode current range 0 (10 mA) .. 6 (10 nA).
    bool SetWe2CurrentRange(std::uint8_t value);
    // 76: bit mask of alarms to reset.
    bool ResetAlarms(std::uint8_t value);
    // 77: bit mask of enabled alarms.
    bool EnableAlarms(std::uint8_t value);
    // 78: one output of the second serial DAC (alarm limits, second electrode); bytes
    // (channel 1..8, 0, code low, code high).
    bool SetSdac2(std::uint8_t channel, std::uint16_t code);
    // 79: relay.
    bool SetCaHiPowerRelay(bool on);
    // 80: relay.
    bool SetCaDoublePRelay(bool on);
    // 82: current follower filter 0..3 (33 pF .. 33 nF).
    bool SetCfFilter(std::uint8_t value);
    // 83: bipotentiostat power.
    bool SetBipotPower(bool on);
    // 85: current stage inputs, each 0..4; bytes (X input, Y input).
    bool SetIstatInputs(std::uint8_t x, std::uint8_t y);
    // 86: internal booster electrometer.
    bool SetOstrelElectrometer(bool on);
    // 87: amplifier fine offset.
    bool SetPgaFineOffset(bool on);
    // 88: internal booster stability resistor 0..3.
    bool SetOstrelStabResistor(std::uint8_t value);
    // 89: stability resistor.
    bool SetIcs60StabResistor(bool on);
    // 90: high-resolution potential DAC value.
    bool SetPdacHires(std::uint32_t value);
    // 117: fast interface mode.
    bool SetFastPifMode(bool on);
    // 120: 1 busy line low, 0 high.
    bool SetBusyLine(std::uint8_t value);
    // 130: one byte over SPI.
    bool SpiTransferByte(std::uint8_t value);
    // 131: one word over SPI.
    bool SpiTransferWord(std::uint16_t value);
    // 132: 10 x the CPU clock in MHz.
    bool SetClockScale(std::uint16_t value);
    // 133: timer reload value; bytes (timer, 0, value low, value high).
    bool SetTimerValue(std::uint8_t timer, std::uint16_t value);
    // 134: timer mode; bytes (timer, mode 0..5).
    bool SetTimerMode(std::uint8_t timer, std::uint8_t mode);
    // 135: timer gate; bytes (timer, gate 0/1).
    bool SetTimerGate(std::uint8_t timer, std::uint8_t gate);
    // 136: timer clock source; bytes (timer, 1 internal).
    bool SetTimerInternalClock(std::uint8_t timer, bool internal);
    // 137: timer output to the outside.
    bool SetTimerOutputExternal(bool on);
    // 140: real-time clock time; bytes (hour, minute, second).
    bool SetClockTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second);
    // 141: real-time clock date; bytes (century, year mod 100, month, day).
    bool SetClockDate(std::uint8_t century, std::uint8_t year, std::uint8_t month,
                      std::uint8_t day);
    // 143: reboot the instrument (no acknowledgement awaited).
    bool Reboot();
    // 144: firmware idle.
    bool SetIdle();
    // 145: one byte of the instrument's configuration memory; bytes (index, value).
    bool WriteConfigByte(std::uint8_t index, std::uint8_t value);
    // 147: makes configuration bytes written with code 145 permanent.
    bool SaveConfig();
    // 148: instrument screensaver.
    bool SetScreensaver(bool on);
    // 170: display on.
    bool SetLcdOn(bool on);
    // 172: clear the display.
    bool ClearLcd();
    // 173: text cursor; bytes (column, row).
    bool SetLcdCursor(std::uint8_t column, std::uint8_t row);
    // 174: cursor shown.
    bool SetLcdCursorVisible(bool on);
    // 175: inverse text.
    bool SetLcdInverse(bool on);
    // 176: text size 0..2.
    bool SetLcdTextSize(std::uint8_t value);
    // 177: one character at the cursor.
    bool LcdWriteChar(std::uint8_t value);
    // 178: 1 up, 0 down.
    bool ScrollLcd(std::uint8_t value);
    // 179: text wrap.
    bool SetLcdWrap(bool on);
    // 180: graphic character; bytes (x, y, character).
    bool LcdDrawChar(std::uint8_t x, std::uint8_t y, std::uint8_t character);
    // 181: line; bytes (x1, y1, x2, y2).
    bool LcdDrawLine(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
    // 182: rectangle outline; bytes (x1, y1, x2, y2).
    bool LcdDrawBox(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
    // 183: filled rectangle; bytes (x1, y1, x2, y2).
    bool LcdDrawBlock(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
    // 184: pixel; bytes (x, y).
    bool LcdDrawPixel(std::uint8_t x, std::uint8_t y);
    // 185: area fill; bytes (x1, y1, x2, y2).
    bool LcdFillArea(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
    // 186: display test.
    bool LcdTest();
    // 187: display animation.
    bool LcdAnimate();
    // 190: one character out of the instrument's second serial port.
    bool SendCom2Char(std::uint8_t value);
    // 192: high-speed shunt.
    bool SetHiSpeedShunt(bool on);
    // 200: one byte of the control board's memory; bytes (address low, address high, value).
    bool WriteMemoryByte(std::uint16_t address, std::uint8_t value);
    // 201: one output port bit; bytes (port, bit, state 0/1).
    bool SetPortBit(std::uint8_t port, std::uint8_t bit, std::uint8_t state);
    // 203: switch the Dunmere instrument's power off.
    bool KillPower();
    // 204: potential gain 10 (Dunmere).
    bool SetEGain10(bool on);
    // 205: digital peripheral port (Dunmere).
    bool SetPeripheralPort(bool on);
    // 255: leave the firmware for the boot shell.
    bool QuitFirmware();

    // --- Queries ('Q', 1500 ms); out parameters get the answer, zeros after a failure ---
    // 2: current stage state.
    std::uint8_t ReadIcs();
    std::uint8_t ReadIcsInput();
    // 3: r1 channel number stored in the instrument, r2 firmware version; words change only
    // on success.
    bool ReadChannelNumber(std::array<std::uint16_t, 4>& words);
    // 4: r1 hardware variant; words change only on success.
    bool ReadHardwareInfo(std::array<std::uint16_t, 4>& words);
    // 6: six bytes out as the first parameter bytes, six answer bytes back.
    bool ReadHiresBytes(std::array<std::uint8_t, 6>& bytes);
    // 16: X and Y ADC readings; the settled form waits 200 ms first.
    bool ReadAdc(std::uint16_t& x, std::uint16_t& y);
    bool ReadAdcSettled(std::uint16_t& x, std::uint16_t& y);
    std::uint8_t ReadDigitalIn1();
    std::uint8_t ReadDigitalIn2();
    // 19: raw potential, raw current and the four range bytes for their conversion.
    bool Sample(std::uint16_t& potential, std::uint16_t& current,
                std::array<std::uint8_t, 4>& ranges);
    // 20..23: peripheral and cell-bus commands; the reply byte.
    std::uint8_t SendPeripheralCommand(std::uint8_t command, std::uint8_t address);
    std::uint8_t SendPeripheralCommandData(std::uint8_t command, std::uint8_t address,
                                           std::uint16_t data);
    // 0 acknowledged, 255 no reply.
    std::uint8_t SendCellBusCommand(std::uint8_t command, std::uint8_t address);
    std::uint8_t SendCellBusCommandData(std::uint8_t command, std::uint8_t address,
                                        std::uint16_t data);
    // 24: waits 200 ms, then X and Y averaged over count samples.
    bool ReadAdcAveraged(std::uint16_t count, std::uint16_t& x, std::uint16_t& y);
    // 25: trimmer values 1 to 4.
    bool ReadTrimDacs(std::array<std::uint16_t, 4>& values);
    // 26: power edition kind (1, 2, 3) and whether one is present.
    bool ReadInternalBooster(std::uint8_t& kind, bool& present);
    // 27, 29: trimmer entries 5 to 8 and 1 to 4.
    bool ReadTrimValuesHigh(std::array<std::uint16_t, 4>& values);
    bool ReadTrimValuesLow(std::array<std::uint16_t, 4>& values);
    // 28: X and Y amplifier offsets in microvolts.
    bool ReadPgaOffsets(std::int16_t& x, std::int16_t& y);
    // 31: electrode 1..32 in and echoed, its raw reading out.
    bool ReadTessel32Raw(std::uint16_t& electrode, std::uint16_t& raw);
    // 32 read, 33 write: one byte of the backplane EEPROM; the reply byte.
    std::uint8_t AccessBackplaneEeprom(bool write, std::uint8_t address, std::uint8_t data);
    // 41 and 42: the 16-byte block in two halves.
    bool WriteBackplaneEeprom(const std::array<std::uint8_t, 16>& block);
    std::uint8_t ReadAlarmState();
    std::uint8_t ReadOccurredAlarms();
    // 66: cause bits of an automatic shut-off.
    std::uint8_t ReadShutoffCause();
    std::uint8_t ReadBoosterStatus();
    std::uint8_t ReadBoosterConfig();
    // 116: MHz.
    std::uint8_t ReadCpuClock();
    bool ReadSerialNumber(std::array<std::uint16_t, 3>& words);
    bool ReadClockTime(std::uint8_t& hour, std::uint8_t& minute, std::uint8_t& second);
    bool ReadClockDate(std::array<std::uint8_t, 4>& date);
    // 123..125: two 32-bit values each.
    bool ReadDiskSpace(std::uint32_t& size, std::uint32_t& free);
    bool ReadMemoryInfo(std::uint32_t& available, std::uint32_t& largest);
    bool ReadHeapInfo(std::uint32_t& end, std::uint32_t& pointer);
    std::uint8_t ReadConfigByte(std::uint16_t address);
    std::uint8_t ReadMemoryByte(std::uint16_t address);
    bool ReadPortBit(std::uint8_t port, std::uint8_t bit);
    bool ReadSoftwareVersion(std::uint16_t& version, std::uint16_t& program);

    // --- Extended queries (acknowledgement within 18 s, then a block) ---
    // 210: the directory text of a file mask; "cannot read" when the block is empty.
    bool ReadDirectory(std::uint8_t maskIndex, std::string& text);
    // 211: the instrument's present settings into SettingsBlock().
    bool ReadSettings();
    // 212, 214, 215: at most the block's size into block 3, 1 or 2 of the record.
    bool ReadCalibration();
    bool ReadFactoryOptions();
    bool ReadPublicOptions();
    // 216, 218: count samples of 4 bytes into SampleBuffer(), cut at 1024 bytes; throws
    // platform::RangeError when count * 4 does not fit 16 bits.
    bool ReadSignalTrace(std::uint16_t count, std::uint16_t interval);
    bool ReadCurrentInterrupt(std::uint16_t count, std::uint16_t period);
    // 217: electrode-module currents into Tessel32Currents().
    bool ReadTessel32Currents();
    // 219: the backplane EEPROM's 16 bytes.
    bool ReadBackplaneEeprom(std::array<std::uint8_t, 16>& block);

    // --- Parameter blocks ('P'): false without a despatcher ---
    bool WriteFactoryOptions();
    bool WritePublicOptions();
    bool WriteCalibration();

    // Brings instrument and record into step (mode 0 connect, 1 all blocks, 2 calibration
    // written, 3 public options written, 4 calibration read), then sends the record's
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
    // Copies at most destination.size() bytes of the block; false when no block came.
    bool ExtQueryBlock(std::uint8_t code, std::array<std::uint16_t, 3> words,
                       std::span<std::uint8_t> destination);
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
