/*
 * Sends direct-control commands and queries through the despatcher and unpacks what comes back.
 * Commands are five-byte frames built in command_, and their bool result is the despatcher's.
 * Queries use one nine-byte buffer, a code and four little-endian words, which holds the request
 * on the way out and the answer on return. Extended queries fetch blocks of varying length into
 * the record, the settings, the sample buffer or the caller's memory. Named methods mostly just
 * pick a code and a layout for the shared helpers, and Synchronize chains block transfers in a
 * fixed order. Without a despatcher nothing is sent, and the bool methods return false.
 */
#include "instrument/qvb_direct.h"

#include <algorithm>
#include <vector>

#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/link_host.h"
#include "instrument/method_set_values.h"
#include "instrument/protocol_codes.h"
#include "instrument/qvb_direct_settings.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/errors.h"

// Assigning a freshly built object restores the default of every field at once, so a field added
// later is covered without touching this method.
void DirectControlGlobals::Reset() { *this = DirectControlGlobals(); }

// Returns one shared, changeable instance, built on the first call. The ADC reads below look up
// AdcSettleTime in it each time, so a change takes effect from the next read on.
DirectControlGlobals& DirectControlTimings() {
    static DirectControlGlobals globals;
    return globals;
}

namespace {

std::uint8_t Low(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); }
std::uint8_t High(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }

// Takes 64 bits so that callers can pass sums and products before narrowing. Anything outside
// 0..65535 raises the range error instead of being cut to its low 16 bits.
std::uint16_t CheckedWord(std::int64_t value) {
    if (value < 0 || value > 0xFFFF) throw platform::RangeError();
    return static_cast<std::uint16_t>(value);
}

using method_set_values::CheckedByte;

// Word r of an answer starts at byte 1 + 2r, after the code byte: r = 0 reads bytes 1 and 2, r = 3
// reads bytes 7 and 8, the last ones. A larger r would run past the buffer.
std::uint16_t Word(const std::array<std::uint8_t, 9>& answer, std::size_t r) {
    return platform::ReadU16Le(&answer[1 + 2 * r]);
}

// The command takes the high byte and the address the low one: command 2 at address 5 gives 517,
// or 0x0205. As words are sent low byte first, the address precedes the command in the frame.
std::uint16_t CommandWord(std::uint8_t command, std::uint8_t address) {
    return static_cast<std::uint16_t>(command * 256 + address);
}

}  // namespace

TQVBdirectcontrol::TQVBdirectcontrol(TEnvoptionfile& record, platform::IClock& clock,
                                     ILinkHost& host)
    : record_(record), clock_(clock), host_(host) {
    // Gives settings_ defined contents from the start, which stay in place until ReadSettings
    // receives a full block.
    FillSettingsDefaults(settings_);
}

// --- Sending ---

bool TQVBdirectcontrol::SendCommandBytes(std::uint8_t code, std::uint8_t p1, std::uint8_t p2,
                                         std::uint8_t p3, std::uint8_t p4) {
    // Stored even when nothing can be sent. A false result covers both a missing despatcher and a
    // command the despatcher reports as failed; callers cannot tell the two apart.
    command_ = {code, p1, p2, p3, p4};
    return despatch_ != nullptr && despatch_->SendCommand(command_);
}

bool TQVBdirectcontrol::SendCommandWords(std::uint8_t code, std::uint16_t w1, std::uint16_t w2) {
    return SendCommandBytes(code, Low(w1), High(w1), Low(w2), High(w2));
}

// The low word goes first, so the whole value is little-endian in the frame: 0x12345678 is sent as
// 78 56 34 12.
bool TQVBdirectcontrol::SendCommandLong(std::uint8_t code, std::uint32_t value) {
    return SendCommandWords(code, static_cast<std::uint16_t>(value & 0xFFFF),
                            static_cast<std::uint16_t>(value >> 16));
}

// Gives two results. The return value says whether the query succeeded; answered says only that
// there was a despatcher to ask, and stays true when the query is refused. Helpers that test
// answered therefore overwrite their outputs with zeros after a refusal, but leave them alone when
// there is no link.
bool TQVBdirectcontrol::Query(std::uint8_t code, std::array<std::uint16_t, 4> words,
                              std::array<std::uint8_t, 9>& answer, bool& answered) {
    // Sets the code and zeroes the other eight bytes, which the loop then fills with the four
    // request words.
    answer = {code};
    for (std::size_t i = 0; i < 4; ++i) platform::WriteU16Le(&answer[1 + 2 * i], words[i]);
    answered = despatch_ != nullptr;
    // A refused query leaves the request in the buffer, which must not pass for an answer.
    if (!answered || !despatch_->SendQuery(answer)) {
        // Because of this clearing, QueryBytes returns 0 after a refused query instead of an echo
        // of its own request.
        answer.fill(0);
        return false;
    }
    return true;
}

// The array is both request and result: its contents on entry are sent, so callers must set them.
// It is replaced only on success and otherwise keeps the request, unlike the outputs of
// QueryTwoWords.
bool TQVBdirectcontrol::QueryWords(std::uint8_t code, std::array<std::uint16_t, 4>& words) {
    std::array<std::uint8_t, 9> answer{};
    bool answered = false;
    if (!Query(code, words, answer, answered)) return false;
    for (std::size_t i = 0; i < 4; ++i) words[i] = Word(answer, i);
    return true;
}

// Returns one byte of the answer, where n counts from the code byte: 1 is the first data byte and
// 8 the last. The success flag is dropped, so a failure reads as 0 and looks the same as a genuine
// zero.
std::uint8_t TQVBdirectcontrol::QueryBytes(std::uint8_t code, std::array<std::uint16_t, 4> words,
                                           std::size_t n) {
    std::array<std::uint8_t, 9> answer{};
    bool answered = false;
    Query(code, words, answer, answered);
    return answer[n];
}

// After a refused query both outputs are 0 and the result is false; without a despatcher they keep
// their values. The request words are a copy, so a caller may pass the same variable as request
// and as output, as ReadTessel32Raw does.
bool TQVBdirectcontrol::QueryTwoWords(std::uint8_t code, std::uint16_t& r1, std::uint16_t& r2,
                                      std::array<std::uint16_t, 4> words) {
    std::array<std::uint8_t, 9> answer{};
    bool answered = false;
    const bool ok = Query(code, words, answer, answered);
    if (!answered) return false;
    r1 = Word(answer, 0);
    r2 = Word(answer, 1);
    return ok;
}

// Splits the eight data bytes into two 32-bit little-endian values, at bytes 1 to 4 and 5 to 8.
// The request carries four zero words.
bool TQVBdirectcontrol::QueryLongs(std::uint8_t code, std::uint32_t& first, std::uint32_t& second) {
    std::array<std::uint8_t, 9> answer{};
    bool answered = false;
    const bool ok = Query(code, {}, answer, answered);
    if (!answered) return false;
    first = platform::ReadU32Le(&answer[1]);
    second = platform::ReadU32Le(&answer[5]);
    return ok;
}

// Sends eight bytes and receives eight into the same array. Packing them into words here and
// unpacking them in Query both use little-endian order, so the bytes travel in array order. A
// refused query leaves eight zeros in the caller's array.
bool TQVBdirectcontrol::QueryEightBytes(std::uint8_t code, std::array<std::uint8_t, 8>& bytes) {
    std::array<std::uint16_t, 4> words{};
    for (std::size_t i = 0; i < 4; ++i) words[i] = platform::ReadU16Le(&bytes[2 * i]);
    std::array<std::uint8_t, 9> answer{};
    bool answered = false;
    const bool ok = Query(code, words, answer, answered);
    if (answered) std::copy_n(answer.begin() + 1, 8, bytes.begin());
    return ok;
}

// The destination is written only after the query has succeeded and the reply has at least
// requiredBytes; each failure leaves its old contents untouched. The request has room for a fourth
// word, which stays 0.
bool TQVBdirectcontrol::ExtQueryBlock(std::uint8_t code, std::array<std::uint16_t, 3> words,
                                      std::span<std::uint8_t> destination,
                                      std::size_t requiredBytes) {
    if (despatch_ == nullptr) return false;
    std::array<std::uint8_t, 9> query{code};
    for (std::size_t i = 0; i < 3; ++i) platform::WriteU16Le(&query[1 + 2 * i], words[i]);
    std::vector<std::uint8_t> block;
    if (!despatch_->SendExtendedQuery(query, block)) return false;
    // A short reply is reported to the host with both sizes, then treated as a failure before any
    // byte is copied.
    if (block.size() < requiredBytes) {
        host_.LinkMessage("short reply to ext.query " + std::to_string(code) + ": " +
                          std::to_string(block.size()) + " of " + std::to_string(requiredBytes) +
                          " bytes");
        return false;
    }
    // The smaller size limits the copy: surplus reply bytes are dropped, and an accepted reply
    // shorter than the destination leaves the remaining bytes as they were.
    std::copy_n(block.begin(), std::min(block.size(), destination.size()), destination.begin());
    return true;
}

// The argument occupies only the first data byte. Once there is a despatcher, text is always
// replaced: by the bytes received, or by "cannot read" when the block is empty. Judge success by
// the return value, not by the text.
bool TQVBdirectcontrol::ExtQueryText(std::uint8_t code, std::uint8_t argument, std::string& text) {
    if (despatch_ == nullptr) return false;
    std::array<std::uint8_t, 9> query{code, argument};
    std::vector<std::uint8_t> block;
    const bool ok = despatch_->SendExtendedQuery(query, block);
    text = block.empty() ? std::string("cannot read") : std::string(block.begin(), block.end());
    return ok;
}

// Only the block number is passed; the contents are not handled here. The numbers in use are 1 for
// factory options, 2 for public options and 3 for calibration.
bool TQVBdirectcontrol::WriteBlock(std::uint8_t number) {
    return despatch_ != nullptr && despatch_->SendParameterBlock(number);
}

// --- Commands ---

bool TQVBdirectcontrol::SetBaudRate(std::uint8_t index) {
    // Acknowledged at the old rate; only then does the port follow.
    const bool ok = SendCommandBytes(direct_command::kSetBaudRate, index);
    if (despatch_ != nullptr) {
        despatch_->Port().SetBaudIndex(index);
        // Drops input that arrived around the change of rate, so that it is not taken for part of
        // a later answer.
        despatch_->FlushInput();
    }
    return ok;
}

bool TQVBdirectcontrol::SetMuxChannel(int channel) {
    return SendCommandBytes(direct_command::kSetMuxChannel, CheckedByte(channel));
}

bool TQVBdirectcontrol::SetCalStick(int position) {
    return SendCommandBytes(direct_command::kSetCalStick, CheckedByte(position));
}

bool TQVBdirectcontrol::SendItestCode(int sequence, int code) {
    // Widened to 64 bits before adding, so a sequence near the int maximum cannot overflow.
    // Sequence 0 is sent as 10, and 65525 is the highest accepted, giving 65535.
    const std::uint16_t w1 = CheckedWord(std::int64_t{sequence} + 10);
    return SendCommandWords(direct_command::kSendItestCode, w1, CheckedWord(code));
}

bool TQVBdirectcontrol::SetCpuClock(std::uint8_t mhz) {
    const bool ok = SendCommandBytes(direct_command::kSetCpuClock, mhz);
    // The scale is ten times the clock, so 24 MHz sends 240; the largest byte, 255, gives 2550 and
    // still fits a word. SetClockScale stands left of && so that it is sent even if the clock
    // command failed, and the result is true only when both succeed.
    return SetClockScale(static_cast<std::uint16_t>(mhz * 10)) && ok;
}

bool TQVBdirectcontrol::ResetQvbIcs() { return SendCommandBytes(direct_command::kResetQvbIcs); }
// Both words are used here; commands with a single 16-bit value, such as SetPdac, send 0 as the
// second word.
bool TQVBdirectcontrol::SetSdac(std::uint16_t w1, std::uint16_t w2) {
    return SendCommandWords(direct_command::kSetSdac, w1, w2);
}
bool TQVBdirectcontrol::SetPdac(std::uint16_t value) {
    return SendCommandWords(direct_command::kSetPdac, value, 0);
}
bool TQVBdirectcontrol::ResetPdacAddress() {
    return SendCommandBytes(direct_command::kResetPdacAddress);
}
bool TQVBdirectcontrol::SetPdacFilterOff(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetPdacFilterOff, value);
}
bool TQVBdirectcontrol::SetMdac(std::uint16_t value) {
    return SendCommandWords(direct_command::kSetMdac, value, 0);
}
bool TQVBdirectcontrol::SetDdsFrequency(std::uint16_t w1, std::uint16_t w2) {
    return SendCommandWords(direct_command::kSetDdsFrequency, w1, w2);
}
bool TQVBdirectcontrol::SetDdsOff(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetDdsOff, value);
}
bool TQVBdirectcontrol::SetAcMux(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetAcMux, value);
}
bool TQVBdirectcontrol::SetInputMuxX(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetInputMuxX, value);
}
bool TQVBdirectcontrol::SetInputMuxY(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetInputMuxY, value);
}
bool TQVBdirectcontrol::SetCouplingMuxX(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetCouplingMuxX, value);
}
bool TQVBdirectcontrol::SetCouplingMuxY(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetCouplingMuxY, value);
}
bool TQVBdirectcontrol::SetExtInputX(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetExtInputX, value);
}
bool TQVBdirectcontrol::SetExtInputY(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetExtInputY, value);
}
bool TQVBdirectcontrol::SetAdcSource(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetAdcSource, value);
}
bool TQVBdirectcontrol::SetLowPassX(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetLowPassX, value);
}
bool TQVBdirectcontrol::SetLowPassY(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetLowPassY, value);
}
bool TQVBdirectcontrol::SetLowPassCloseX(bool on) {
    return SendCommandBytes(direct_command::kSetLowPassCloseX, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetLowPassCloseY(bool on) {
    return SendCommandBytes(direct_command::kSetLowPassCloseY, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetDigitalOut1(bool on) {
    return SendCommandBytes(direct_command::kSetDigitalOut1, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetDigitalOut2(bool on) {
    return SendCommandBytes(direct_command::kSetDigitalOut2, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetDigitalOut3(bool on) {
    return SendCommandBytes(direct_command::kSetDigitalOut3, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetLcdBacklight(bool on) {
    return SendCommandBytes(direct_command::kSetLcdBacklight, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetAudio(bool on) {
    return SendCommandBytes(direct_command::kSetAudio, on ? 1 : 0);
}
bool TQVBdirectcontrol::DischargeX() { return SendCommandBytes(direct_command::kDischargeX); }
bool TQVBdirectcontrol::DischargeY() { return SendCommandBytes(direct_command::kDischargeY); }
bool TQVBdirectcontrol::PlayTone(std::uint16_t hz, std::uint8_t volume, std::uint8_t duration) {
    // The frequency fills the first two bytes, low byte first, leaving one byte each for volume
    // and duration: 440 Hz goes out as 184, 1.
    return SendCommandBytes(direct_command::kPlayTone, Low(hz), High(hz), volume, duration);
}
bool TQVBdirectcontrol::SetAcDivider(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetAcDivider, value);
}
bool TQVBdirectcontrol::SetIcsPower(bool on) {
    return SendCommandBytes(direct_command::kSetIcsPower, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetPdacFilter(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetPdacFilter, value);
}
bool TQVBdirectcontrol::SetDigitalOutputs(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetDigitalOutputs, value);
}
bool TQVBdirectcontrol::ItestLoadsOff() { return SendCommandBytes(direct_command::kItestLoadsOff); }
bool TQVBdirectcontrol::SetIdleSampling(bool on) {
    return SendCommandBytes(direct_command::kSetIdleSampling, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetCurrentInterruptActive(bool on) {
    return SendCommandBytes(direct_command::kSetCurrentInterruptActive, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetPgaFastMode(bool on) {
    return SendCommandBytes(direct_command::kSetPgaFastMode, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetPodUsed(bool on) {
    return SendCommandBytes(direct_command::kSetPodUsed, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetFastAc(bool on) {
    return SendCommandBytes(direct_command::kSetFastAc, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetCaHighGain(bool on) {
    return SendCommandBytes(direct_command::kSetCaHighGain, on ? 1 : 0);
}
bool TQVBdirectcontrol::Set3MHz(bool on) {
    return SendCommandBytes(direct_command::kSet3MHz, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetCurrentRange(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetCurrentRange, value);
}
bool TQVBdirectcontrol::SetRfbLocal(bool on) {
    return SendCommandBytes(direct_command::kSetRfbLocal, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetCellRelay(bool on) {
    return SendCommandBytes(direct_command::kSetCellRelay, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetPstatMode(bool on) {
    return SendCommandBytes(direct_command::kSetPstatMode, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetStability(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetStability, value);
}
bool TQVBdirectcontrol::SetDummyCell(bool on) {
    return SendCommandBytes(direct_command::kSetDummyCell, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetFourElectrodeMode(bool on) {
    return SendCommandBytes(direct_command::kSetFourElectrodeMode, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetWeCeRelay(bool on) {
    return SendCommandBytes(direct_command::kSetWeCeRelay, on ? 1 : 0);
}
bool TQVBdirectcontrol::SelectInternalDummy(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSelectInternalDummy, value);
}
bool TQVBdirectcontrol::SetWe2On(bool on) {
    return SendCommandBytes(direct_command::kSetWe2On, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetWe2VsWe1(bool on) {
    return SendCommandBytes(direct_command::kSetWe2VsWe1, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetWe2CurrentRange(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetWe2CurrentRange, value);
}
bool TQVBdirectcontrol::ResetAlarms(std::uint8_t value) {
    return SendCommandBytes(direct_command::kResetAlarms, value);
}
bool TQVBdirectcontrol::EnableAlarms(std::uint8_t value) {
    return SendCommandBytes(direct_command::kEnableAlarms, value);
}
bool TQVBdirectcontrol::SetSdac2(std::uint8_t channel, std::uint16_t code) {
    // The 0 after the channel pads it to a full word, so the code lands in the second word, bytes
    // 3 and 4. SetTimerValue uses the same layout.
    return SendCommandBytes(direct_command::kSetSdac2, channel, 0, Low(code), High(code));
}
bool TQVBdirectcontrol::SetCaHiPowerRelay(bool on) {
    return SendCommandBytes(direct_command::kSetCaHiPowerRelay, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetCaDoublePRelay(bool on) {
    return SendCommandBytes(direct_command::kSetCaDoublePRelay, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetCfFilter(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetCfFilter, value);
}
bool TQVBdirectcontrol::SetBipotPower(bool on) {
    return SendCommandBytes(direct_command::kSetBipotPower, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetIstatInputs(std::uint8_t x, std::uint8_t y) {
    return SendCommandBytes(direct_command::kSetIstatInputs, x, y);
}
bool TQVBdirectcontrol::SetOstrelElectrometer(bool on) {
    return SendCommandBytes(direct_command::kSetOstrelElectrometer, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetPgaFineOffset(bool on) {
    return SendCommandBytes(direct_command::kSetPgaFineOffset, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetOstrelStabResistor(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetOstrelStabResistor, value);
}
bool TQVBdirectcontrol::SetIcs60StabResistor(bool on) {
    return SendCommandBytes(direct_command::kSetIcs60StabResistor, on ? 1 : 0);
}
// Sends the full 32 bits, low word first, with no range check, so the caller must keep the value
// within what the DAC accepts.
bool TQVBdirectcontrol::SetPdacHires(std::uint32_t value) {
    return SendCommandLong(direct_command::kSetPdacHires, value);
}
bool TQVBdirectcontrol::SetFastPifMode(bool on) {
    return SendCommandBytes(direct_command::kSetFastPifMode, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetBusyLine(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetBusyLine, value);
}
bool TQVBdirectcontrol::SpiTransferByte(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSpiTransferByte, value);
}
bool TQVBdirectcontrol::SpiTransferWord(std::uint16_t value) {
    return SendCommandWords(direct_command::kSpiTransferWord, value, 0);
}
// The value is in tenths of a megahertz, as SetCpuClock's factor of 10 shows. Calling this alone
// changes the scale without sending a clock command.
bool TQVBdirectcontrol::SetClockScale(std::uint16_t value) {
    return SendCommandWords(direct_command::kSetClockScale, value, 0);
}
bool TQVBdirectcontrol::SetTimerValue(std::uint8_t timer, std::uint16_t value) {
    return SendCommandBytes(direct_command::kSetTimerValue, timer, 0, Low(value), High(value));
}
bool TQVBdirectcontrol::SetTimerMode(std::uint8_t timer, std::uint8_t mode) {
    return SendCommandBytes(direct_command::kSetTimerMode, timer, mode);
}
bool TQVBdirectcontrol::SetTimerGate(std::uint8_t timer, std::uint8_t gate) {
    return SendCommandBytes(direct_command::kSetTimerGate, timer, gate);
}
bool TQVBdirectcontrol::SetTimerInternalClock(std::uint8_t timer, bool internal) {
    return SendCommandBytes(direct_command::kSetTimerInternalClock, timer, internal ? 1 : 0);
}
bool TQVBdirectcontrol::SetTimerOutputExternal(bool on) {
    return SendCommandBytes(direct_command::kSetTimerOutputExternal, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetClockTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second) {
    return SendCommandBytes(direct_command::kSetClockTime, hour, minute, second);
}
bool TQVBdirectcontrol::SetClockDate(std::uint8_t century, std::uint8_t year, std::uint8_t month,
                                     std::uint8_t day) {
    return SendCommandBytes(direct_command::kSetClockDate, century, year, month, day);
}
bool TQVBdirectcontrol::Reboot() { return SendCommandBytes(direct_command::kReboot); }
bool TQVBdirectcontrol::SetIdle() { return SendCommandBytes(direct_command::kSetIdle); }
// The index is a single byte, so this reaches 0..255, while ReadConfigByte sends a 16-bit address.
bool TQVBdirectcontrol::WriteConfigByte(std::uint8_t index, std::uint8_t value) {
    return SendCommandBytes(direct_command::kWriteConfigByte, index, value);
}
bool TQVBdirectcontrol::SaveConfig() { return SendCommandBytes(direct_command::kSaveConfig); }
bool TQVBdirectcontrol::SetScreensaver(bool on) {
    return SendCommandBytes(direct_command::kSetScreensaver, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetLcdOn(bool on) {
    return SendCommandBytes(direct_command::kSetLcdOn, on ? 1 : 0);
}
bool TQVBdirectcontrol::ClearLcd() { return SendCommandBytes(direct_command::kClearLcd); }
bool TQVBdirectcontrol::SetLcdCursor(std::uint8_t column, std::uint8_t row) {
    return SendCommandBytes(direct_command::kSetLcdCursor, column, row);
}
bool TQVBdirectcontrol::SetLcdCursorVisible(bool on) {
    return SendCommandBytes(direct_command::kSetLcdCursorVisible, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetLcdInverse(bool on) {
    return SendCommandBytes(direct_command::kSetLcdInverse, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetLcdTextSize(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSetLcdTextSize, value);
}
bool TQVBdirectcontrol::LcdWriteChar(std::uint8_t value) {
    return SendCommandBytes(direct_command::kLcdWriteChar, value);
}
bool TQVBdirectcontrol::ScrollLcd(std::uint8_t value) {
    return SendCommandBytes(direct_command::kScrollLcd, value);
}
bool TQVBdirectcontrol::SetLcdWrap(bool on) {
    return SendCommandBytes(direct_command::kSetLcdWrap, on ? 1 : 0);
}
bool TQVBdirectcontrol::LcdDrawChar(std::uint8_t x, std::uint8_t y, std::uint8_t character) {
    return SendCommandBytes(direct_command::kLcdDrawChar, x, y, character);
}
bool TQVBdirectcontrol::LcdDrawLine(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
                                    std::uint8_t y2) {
    return SendCommandBytes(direct_command::kLcdDrawLine, x1, y1, x2, y2);
}
bool TQVBdirectcontrol::LcdDrawBox(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
                                   std::uint8_t y2) {
    return SendCommandBytes(direct_command::kLcdDrawBox, x1, y1, x2, y2);
}
bool TQVBdirectcontrol::LcdDrawBlock(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
                                     std::uint8_t y2) {
    return SendCommandBytes(direct_command::kLcdDrawBlock, x1, y1, x2, y2);
}
bool TQVBdirectcontrol::LcdDrawPixel(std::uint8_t x, std::uint8_t y) {
    return SendCommandBytes(direct_command::kLcdDrawPixel, x, y);
}
bool TQVBdirectcontrol::LcdFillArea(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
                                    std::uint8_t y2) {
    return SendCommandBytes(direct_command::kLcdFillArea, x1, y1, x2, y2);
}
bool TQVBdirectcontrol::LcdTest() { return SendCommandBytes(direct_command::kLcdTest); }
bool TQVBdirectcontrol::LcdAnimate() { return SendCommandBytes(direct_command::kLcdAnimate); }
bool TQVBdirectcontrol::SendCom2Char(std::uint8_t value) {
    return SendCommandBytes(direct_command::kSendCom2Char, value);
}
bool TQVBdirectcontrol::SetHiSpeedShunt(bool on) {
    return SendCommandBytes(direct_command::kSetHiSpeedShunt, on ? 1 : 0);
}
// The address is split low byte first, so 0x1234 goes out as 0x34, 0x12 with the value as third
// byte. Any 16-bit address is passed on unchecked.
bool TQVBdirectcontrol::WriteMemoryByte(std::uint16_t address, std::uint8_t value) {
    return SendCommandBytes(direct_command::kWriteMemoryByte, Low(address), High(address), value);
}
// Unlike the on/off commands, state is a byte passed as given and not reduced to 0 or 1.
bool TQVBdirectcontrol::SetPortBit(std::uint8_t port, std::uint8_t bit, std::uint8_t state) {
    return SendCommandBytes(direct_command::kSetPortBit, port, bit, state);
}
bool TQVBdirectcontrol::KillPower() { return SendCommandBytes(direct_command::kKillPower); }
bool TQVBdirectcontrol::SetEGain10(bool on) {
    return SendCommandBytes(direct_command::kSetEGain10, on ? 1 : 0);
}
bool TQVBdirectcontrol::SetPeripheralPort(bool on) {
    return SendCommandBytes(direct_command::kSetPeripheralPort, on ? 1 : 0);
}
bool TQVBdirectcontrol::QuitFirmware() { return SendCommandBytes(direct_command::kQuitFirmware); }

// --- Queries ---

std::uint8_t TQVBdirectcontrol::ReadIcs() { return QueryBytes(direct_query::kReadIcs, {}); }
// Sends the same query as ReadIcs and returns the same answer byte; a change to one query code
// would have to consider both.
std::uint8_t TQVBdirectcontrol::ReadIcsInput() { return QueryBytes(direct_query::kReadIcs, {}); }

// The words held on entry go out as the request, so set them before calling. They survive a failed
// query unchanged.
bool TQVBdirectcontrol::ReadChannelNumber(std::array<std::uint16_t, 4>& words) {
    return QueryWords(direct_query::kReadChannelNumber, words);
}

bool TQVBdirectcontrol::ReadHardwareInfo(std::array<std::uint16_t, 4>& words) {
    return QueryWords(direct_query::kReadHardwareInfo, words);
}

// Pads the six bytes with two zeros to fill the eight-byte request, then returns the first six
// answer bytes and drops the other two. After a refused query the caller's array holds zeros.
bool TQVBdirectcontrol::ReadHiresBytes(std::array<std::uint8_t, 6>& bytes) {
    std::array<std::uint8_t, 8> eight{};
    std::copy(bytes.begin(), bytes.end(), eight.begin());
    const bool ok = QueryEightBytes(direct_query::kReadHiresBytes, eight);
    if (despatch_ != nullptr) std::copy_n(eight.begin(), 6, bytes.begin());
    return ok;
}

bool TQVBdirectcontrol::ReadAdc(std::uint16_t& x, std::uint16_t& y) {
    return QueryTwoWords(direct_query::kReadAdc, x, y);
}

bool TQVBdirectcontrol::ReadAdcSettled(std::uint16_t& x, std::uint16_t& y) {
    // Waits before asking, so the reading is taken after the inputs have had AdcSettleTime to
    // settle. The wait happens even when there is no despatcher and the read then fails.
    clock_.Sleep(DirectControlTimings().AdcSettleTime);
    return ReadAdc(x, y);
}

std::uint8_t TQVBdirectcontrol::ReadDigitalIn1() {
    return QueryBytes(direct_query::kReadDigitalIn1, {});
}
std::uint8_t TQVBdirectcontrol::ReadDigitalIn2() {
    return QueryBytes(direct_query::kReadDigitalIn2, {});
}

// One query returns both readings and their ranges, so they belong to the same answer: potential
// in bytes 1 and 2, current in 3 and 4, and four range bytes from 5 to 8. A refusal zeroes all of
// them and returns false.
bool TQVBdirectcontrol::Sample(std::uint16_t& potential, std::uint16_t& current,
                               std::array<std::uint8_t, 4>& ranges) {
    std::array<std::uint8_t, 9> answer{};
    bool answered = false;
    const bool ok = Query(direct_query::kSample, {}, answer, answered);
    if (!answered) return false;
    potential = Word(answer, 0);
    current = Word(answer, 1);
    std::copy_n(answer.begin() + 5, 4, ranges.begin());
    return ok;
}

// The reply is taken from byte 6, the high byte of the third answer word. A result of 0 may also
// mean that the query failed.
std::uint8_t TQVBdirectcontrol::SendPeripheralCommand(std::uint8_t command, std::uint8_t address) {
    return QueryBytes(direct_query::kSendPeripheralCommand, {CommandWord(command, address)}, 6);
}

std::uint8_t TQVBdirectcontrol::SendPeripheralCommandData(std::uint8_t command,
                                                          std::uint8_t address,
                                                          std::uint16_t data) {
    // The data travels as the second request word; the reply is again read from byte 6.
    return QueryBytes(direct_query::kSendPeripheralCommandData,
                      {CommandWord(command, address), data}, 6);
}

std::uint8_t TQVBdirectcontrol::SendCellBusCommand(std::uint8_t command, std::uint8_t address) {
    // Here the third request word is 0xFFFF and the reply comes from byte 5, the low byte of that
    // word. SendCellBusCommandData leaves the third word at 0 and reads byte 6, so the two calls
    // cannot simply be merged.
    return QueryBytes(direct_query::kSendCellBusCommand, {CommandWord(command, address), 0, 0xFFFF},
                      5);
}

std::uint8_t TQVBdirectcontrol::SendCellBusCommandData(std::uint8_t command, std::uint8_t address,
                                                       std::uint16_t data) {
    return QueryBytes(direct_query::kSendCellBusCommandData, {CommandWord(command, address), data},
                      6);
}

bool TQVBdirectcontrol::ReadAdcAveraged(std::uint16_t count, std::uint16_t& x, std::uint16_t& y) {
    clock_.Sleep(DirectControlTimings().AdcSettleTime);
    // The count belongs in the third word, request bytes 5 and 6, with zeros around it, while the
    // averages come back in the first two words.
    return QueryTwoWords(direct_query::kReadAdcAveraged, x, y, {0, 0, count, 0});
}

namespace {

// Copies the four answer words into values whenever an answer was asked for.
bool FourWords(bool ok, bool answered, const std::array<std::uint8_t, 9>& answer,
               std::span<std::uint16_t> values) {
    // The number of words follows the span, not a fixed four: ReadSerialNumber passes three and
    // the fourth answer word is ignored. The span must not hold more than four, or Word would read
    // past the answer. After a refusal the values become zeros.
    if (answered)
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = Word(answer, i);
    return ok;
}

}  // namespace

bool TQVBdirectcontrol::ReadTrimDacs(std::array<std::uint16_t, 4>& values) {
    std::array<std::uint8_t, 9> answer{};
    bool answered = false;
    const bool ok = Query(direct_query::kReadTrimDacs, {}, answer, answered);
    return FourWords(ok, answered, answer, values);
}

// The kind is the first data byte, and any nonzero second byte counts as present. A refused query
// yields kind 0 and not present, so check the return value before concluding that there is no
// booster.
bool TQVBdirectcontrol::ReadInternalBooster(std::uint8_t& kind, bool& present) {
    std::array<std::uint8_t, 9> answer{};
    bool answered = false;
    const bool ok = Query(direct_query::kReadInternalBooster, {}, answer, answered);
    if (!answered) return false;
    kind = answer[1];
    present = answer[2] != 0;
    return ok;
}

bool TQVBdirectcontrol::ReadTrimValuesHigh(std::array<std::uint16_t, 4>& values) {
    std::array<std::uint8_t, 9> answer{};
    bool answered = false;
    const bool ok = Query(direct_query::kReadTrimValuesHigh, {}, answer, answered);
    return FourWords(ok, answered, answer, values);
}

bool TQVBdirectcontrol::ReadTrimValuesLow(std::array<std::uint16_t, 4>& values) {
    std::array<std::uint8_t, 9> answer{};
    bool answered = false;
    const bool ok = Query(direct_query::kReadTrimValuesLow, {}, answer, answered);
    return FourWords(ok, answered, answer, values);
}

bool TQVBdirectcontrol::ReadPgaOffsets(std::int16_t& x, std::int16_t& y) {
    // Seeded with the caller's values so that, without a despatcher, x and y come back unchanged.
    // The casts keep the bit pattern both ways: an answer word of 0xFFFF becomes -1.
    std::uint16_t rx = static_cast<std::uint16_t>(x);
    std::uint16_t ry = static_cast<std::uint16_t>(y);
    const bool ok = QueryTwoWords(direct_query::kReadPgaOffsets, rx, ry);
    x = static_cast<std::int16_t>(rx);
    y = static_cast<std::int16_t>(ry);
    return ok;
}

bool TQVBdirectcontrol::ReadTessel32Raw(std::uint16_t& electrode, std::uint16_t& raw) {
    // The electrode number goes out as the first word and is then overwritten by the first answer
    // word. After a refused query it is 0, so a loop should keep its own counter rather than pass
    // it here.
    return QueryTwoWords(direct_query::kReadTessel32Raw, electrode, raw, {electrode});
}

// The first word holds data in the high byte and address in the low one: data 7 for address 3
// gives 0x0703. Writing and reading differ in the query code and in the third word, 0xFFFF or 0,
// and both take the result from byte 5. A read still sends the data argument.
std::uint8_t TQVBdirectcontrol::AccessBackplaneEeprom(bool write, std::uint8_t address,
                                                      std::uint8_t data) {
    return QueryBytes(
        write ? direct_query::kWriteBackplaneEepromByte : direct_query::kReadBackplaneEepromByte,
        {CommandWord(data, address), 0, static_cast<std::uint16_t>(write ? 0xFFFF : 0)}, 5);
}

// The 16 bytes need two queries of eight. The second half is sent even if the first was refused,
// so after a false result either half may have been written and the whole block should be written
// again or read back.
bool TQVBdirectcontrol::WriteBackplaneEeprom(const std::array<std::uint8_t, 16>& block) {
    std::array<std::uint8_t, 8> half{};
    std::copy_n(block.begin(), 8, half.begin());
    const bool first = QueryEightBytes(direct_query::kWriteBackplaneEepromFirstHalf, half);
    // By now half contains the answer to the first query; copying all eight bytes replaces it
    // completely.
    std::copy_n(block.begin() + 8, 8, half.begin());
    return QueryEightBytes(direct_query::kWriteBackplaneEepromSecondHalf, half) && first;
}

// This and the status reads below return a bare byte, so 0 can mean either that value or a failed
// query.
std::uint8_t TQVBdirectcontrol::ReadAlarmState() {
    return QueryBytes(direct_query::kReadAlarmState, {});
}
std::uint8_t TQVBdirectcontrol::ReadOccurredAlarms() {
    return QueryBytes(direct_query::kReadOccurredAlarms, {});
}
std::uint8_t TQVBdirectcontrol::ReadShutoffCause() {
    return QueryBytes(direct_query::kReadShutoffCause, {});
}
std::uint8_t TQVBdirectcontrol::ReadBoosterStatus() {
    return QueryBytes(direct_query::kReadBoosterStatus, {});
}
std::uint8_t TQVBdirectcontrol::ReadBoosterConfig() {
    return QueryBytes(direct_query::kReadBoosterConfig, {});
}
std::uint8_t TQVBdirectcontrol::ReadCpuClock() {
    return QueryBytes(direct_query::kReadCpuClock, {});
}

bool TQVBdirectcontrol::ReadSerialNumber(std::array<std::uint16_t, 3>& words) {
    std::array<std::uint8_t, 9> answer{};
    bool answered = false;
    const bool ok = Query(direct_query::kReadSerialNumber, {}, answer, answered);
    return FourWords(ok, answered, answer, words);
}

bool TQVBdirectcontrol::ReadClockTime(std::uint8_t& hour, std::uint8_t& minute,
                                      std::uint8_t& second) {
    std::array<std::uint8_t, 9> answer{};
    bool answered = false;
    const bool ok = Query(direct_query::kReadClockTime, {}, answer, answered);
    // Without a despatcher the three outputs keep their values; after a refusal they read 0, 0, 0
    // and only the result tells this from midnight.
    if (!answered) return false;
    hour = answer[1];
    minute = answer[2];
    second = answer[3];
    return ok;
}

bool TQVBdirectcontrol::ReadClockDate(std::array<std::uint8_t, 4>& date) {
    std::array<std::uint8_t, 9> answer{};
    bool answered = false;
    const bool ok = Query(direct_query::kReadClockDate, {}, answer, answered);
    // Copies data bytes 1 to 4 in the order received, without decoding them. Unlike ReadClockTime,
    // no early return is needed, because ok is already false when nothing was asked.
    if (answered) std::copy_n(answer.begin() + 1, 4, date.begin());
    return ok;
}

bool TQVBdirectcontrol::ReadDiskSpace(std::uint32_t& size, std::uint32_t& free) {
    return QueryLongs(direct_query::kReadDiskSpace, size, free);
}

bool TQVBdirectcontrol::ReadMemoryInfo(std::uint32_t& available, std::uint32_t& largest) {
    return QueryLongs(direct_query::kReadMemoryInfo, available, largest);
}

bool TQVBdirectcontrol::ReadHeapInfo(std::uint32_t& end, std::uint32_t& pointer) {
    return QueryLongs(direct_query::kReadHeapInfo, end, pointer);
}

std::uint8_t TQVBdirectcontrol::ReadConfigByte(std::uint16_t address) {
    return QueryBytes(direct_query::kReadConfigByte, {address});
}

// This form reports failure separately and then leaves value untouched. Use it where a stored 0
// must be told apart from a failed read, which the form above returns as 0 as well.
bool TQVBdirectcontrol::ReadConfigByte(std::uint16_t address, std::uint8_t& value) {
    std::array<std::uint8_t, 9> answer{};
    bool answered = false;
    if (!Query(direct_query::kReadConfigByte, {address}, answer, answered)) return false;
    value = answer[1];
    return true;
}

std::uint8_t TQVBdirectcontrol::ReadMemoryByte(std::uint16_t address) {
    return QueryBytes(direct_query::kReadMemoryByte, {address});
}

// Packs the port in the low byte and the bit number in the high byte: bit 3 of port 2 gives
// 0x0302. A failed query reads as a cleared bit.
bool TQVBdirectcontrol::ReadPortBit(std::uint8_t port, std::uint8_t bit) {
    return QueryBytes(direct_query::kReadPortBit,
                      {static_cast<std::uint16_t>(port | (bit << 8))}) != 0;
}

bool TQVBdirectcontrol::ReadSoftwareVersion(std::uint16_t& version, std::uint16_t& program) {
    return QueryTwoWords(direct_query::kReadSoftwareVersion, version, program);
}

// --- Extended queries ---

bool TQVBdirectcontrol::ReadDirectory(std::uint8_t maskIndex, std::string& text) {
    return ExtQueryText(direct_query::kReadDirectory, maskIndex, text);
}

// Demands a block of at least the full settings size. On failure settings_ keeps the previous
// contents, either the constructor's defaults or the last block read.
bool TQVBdirectcontrol::ReadSettings() {
    // A short block would leave the rest of the buffer passing for the instrument's settings.
    return ExtQueryBlock(direct_query::kReadSettings, {}, settings_, settings_.size());
}

// Copies straight into the record's calibration block, never beyond its end. The record's checksum
// is not refreshed here; Synchronize does that after the transfer, and a direct caller has to see
// to it.
bool TQVBdirectcontrol::ReadCalibration() {
    return ExtQueryBlock(direct_query::kReadCalibration, {}, record_.CalibrationBlock());
}

// Overwrites the record's factory options on success, so local changes that have not been sent are
// lost. ReadPublicOptions does the same for the public ones.
bool TQVBdirectcontrol::ReadFactoryOptions() {
    return ExtQueryBlock(direct_query::kReadFactoryOptions, {}, record_.FactoryOptionBlock());
}

bool TQVBdirectcontrol::ReadPublicOptions() {
    return ExtQueryBlock(direct_query::kReadPublicOptions, {}, record_.PublicOptionBlock());
}

// Each point takes 4 bytes and the byte count must fit a word, so 16383 points (65532 bytes) is
// the most; 16384 raises the range error before anything is sent.
bool TQVBdirectcontrol::ReadSignalTrace(std::uint16_t count, std::uint16_t interval) {
    // A short trace fails, so that no earlier trace's samples pass for this one's.
    const std::uint16_t bytes = CheckedWord(count * 4);
    // The request carries the byte count first, then the interval, then the number of points. The
    // same byte count serves as the required reply length.
    return ExtQueryBlock(direct_query::kReadSignalTrace, {bytes, interval, count}, samples_, bytes);
}

// Uses the same samples_ buffer as ReadSignalTrace, so a successful read of either replaces data
// from the other; take the samples out first. 100 points ask for 400 bytes, with the same upper
// limit on the count.
bool TQVBdirectcontrol::ReadCurrentInterrupt(std::uint16_t count, std::uint16_t period) {
    const std::uint16_t bytes = CheckedWord(count * 4);
    return ExtQueryBlock(direct_query::kReadCurrentInterrupt, {bytes, period, count}, samples_,
                         bytes);
}

bool TQVBdirectcontrol::ReadTessel32Currents() {
    return ExtQueryBlock(direct_query::kReadTessel32Currents, {}, tessel32Currents_);
}

// Reads all 16 bytes with one extended query, while WriteBackplaneEeprom has to send them in two
// halves.
bool TQVBdirectcontrol::ReadBackplaneEeprom(std::array<std::uint8_t, 16>& block) {
    return ExtQueryBlock(direct_query::kReadBackplaneEeprom, {}, block);
}

// --- Parameter blocks and synchronisation ---

bool TQVBdirectcontrol::WriteFactoryOptions() { return WriteBlock(1); }
bool TQVBdirectcontrol::WritePublicOptions() { return WriteBlock(2); }
bool TQVBdirectcontrol::WriteCalibration() { return WriteBlock(3); }

// Brings record and instrument into step. Connecting writes the public options and then reads the
// calibration; kAll does the same after first writing the factory options; the remaining modes
// make one transfer each. Whatever the mode, it ends by refreshing the checksum and sending it as
// the id.
void TQVBdirectcontrol::Synchronize(int mode) {
    // With no despatcher or a closed port it returns before touching the record or the status
    // line.
    if (despatch_ == nullptr || !despatch_->IsPortOpen()) return;
    host_.ShowMainStatus("updating sync");
    // Comes before the transfers and the checksum, so that whatever it changes in the record is in
    // place when they use it.
    record_.AdoptIdentitySerial();
    if (mode == synchronize_mode::kAll) WriteFactoryOptions();
    if (mode == synchronize_mode::kConnect || mode == synchronize_mode::kAll) {
        host_.ShowMainStatus("writing public options");
        WritePublicOptions();
        host_.ShowMainStatus("reading calibration");
        ReadCalibration();
        host_.ShowMainStatus("calibration read");
    }
    // The next three modes exclude the ones above and each other, as mode has a single value. A
    // value matching none of them transfers no block but still updates the checksum and sends the
    // id.
    if (mode == synchronize_mode::kCalibrationWritten) WriteCalibration();
    if (mode == synchronize_mode::kPublicOptionsWritten) WritePublicOptions();
    if (mode == synchronize_mode::kCalibrationRead) ReadCalibration();
    // Must follow the transfers, because ReadCalibration can change the record; a checksum formed
    // earlier would not match the final contents.
    record_.UpdateChecksum();
    host_.ShowMainStatus("set Id");
    // Sends the checksum just refreshed, as a 32-bit value with the low word first. Moving this
    // above UpdateChecksum would send the id of the old contents.
    SendCommandLong(direct_command::kSetId, record_.Get(envoption_layout::kChecksum));
    host_.ShowMainStatus("Synchronized");
}
