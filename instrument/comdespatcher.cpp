/*
 * Runs the serial link of one channel as a small state machine: SetMode decides who reads the
 * incoming bytes, and Poll passes them to the text window or to the record parser. A command,
 * query or upload first asks IsBusy, switches to Exchange, sends its frame, waits for the answer
 * with AwaitAnswer or WaitAck, and then returns to Ready. Both waits leave their outcome in
 * replies_. A scan stays in Scan mode while Poll feeds records to the data manager, until
 * ScanCompleted or EndScanOnHost closes it and sets the channel idle.
 */
#include "instrument/comdespatcher.h"

#include <algorithm>
#include <string>

#include "instrument/envoptionfile.h"
#include "instrument/fastscan_acquisition.h"
#include "instrument/link_host.h"
#include "instrument/protocol_codes.h"
#include "instrument/tdevice_conf.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/scope_exit.h"

namespace {

constexpr std::uint32_t kBusyWaitMs = 500;
// Tested between records in ParseReplies, so a record already being read may run past it.
constexpr std::uint32_t kPollTimeLimitMs = 1400;
constexpr std::uint32_t kPollPumpAfterMs = 199;
constexpr std::uint32_t kHandshakeTimeoutMs = 2000;
constexpr std::uint32_t kCtsTimeoutMs = 5000;
constexpr std::uint32_t kConsoleCharPauseMs = 2;
constexpr std::uint32_t kShellLinePauseMs = 100;

constexpr char kNoConnection[] = "Error, no connection: check USB cable, or turn on device";
constexpr char kFastScanNotResponding[] = "Fastscan device not responding";

}  // namespace

bool Tdespatch::PortSource::ReadBlock(std::span<std::uint8_t> bytes) {
    return port_.ReadBlock(static_cast<std::uint32_t>(bytes.size()), bytes);
}

Tdespatch::Tdespatch(std::int32_t channelIndex, TEnvoptionfile& record, PortLibraries libraries,
                     platform::IClock& clock, ILinkHost& host)
    : channelIndex_(channelIndex),
      record_(record),
      clock_(clock),
      host_(host),
      port_(channelIndex, record, libraries) {
    // The parser calls this from inside ParseRecord, so ScanCompleted runs in the middle of a poll
    // or of an acknowledgement wait, and its caller must expect the mode and channel state to have
    // changed afterwards.
    parser_.OnScanEnd = [this] { ScanCompleted(); };
}

Tdespatch::~Tdespatch() {
    pollHandler_ = PollHandler::None;
    // The callback captures this, so it is cut before the members are destroyed.
    parser_.OnScanEnd = nullptr;
}

void Tdespatch::Status(int panel, std::string_view text) { host_.ShowLinkStatus(panel, text); }

// --- Modes ---

void Tdespatch::SetMode(LinkMode mode) {
    // Asking for the current mode does nothing at all: the parser is not reset and no held point
    // is released.
    if (mode == mode_) return;
    pollHandler_ = PollHandler::None;
    // If the port cannot be opened, mode_ keeps its old value. That is the only sign of failure,
    // so callers such as EnterExchange and StartScan compare mode_ afterwards.
    if (mode != LinkMode::Closed && !port_.IsOpen() && !EnsureConnected()) return;
    // Only the scan mode parses the records of a scan; a scan left for any other mode is over.
    // The held point goes first: a plain copy held behind a checked pair is still ignored.
    if (mode != LinkMode::Scan) {
        ReleaseHeldPoint();
        parser_.SetScanOpen(false);
    }
    parser_.ClearZSeen();
    switch (mode) {
        case LinkMode::Closed:
            port_.SetOpen(false);
            // Read ahead from a stream that ends here: taken for the start of the next
            // session's first record, it would swallow that record.
            parser_.DropReadAhead();
            break;
        case LinkMode::Text:
            pollHandler_ = PollHandler::Text;
            break;
        case LinkMode::Ready:
            pollHandler_ = PollHandler::Parser;
            break;
        case LinkMode::Exchange:
        case LinkMode::Silent:
            break;
        case LinkMode::Scan:
            pollHandler_ = PollHandler::Parser;
            parser_.ClearYVerified();
            break;
    }
    // During an exchange the incoming bytes belong to AwaitAnswer or WaitAck. Both pump messages
    // while they wait, and a poll running then must not take the answer; pollHandler_ is None for
    // the same time.
    host_.SetPollPaused(mode == LinkMode::Exchange);
    mode_ = mode;
}

// Ready is free at once. An exchange gets up to 500 ms to finish. Closed, Text, Silent and Scan
// count as busy without waiting, so commands and uploads are refused during a scan.
bool Tdespatch::IsBusy() {
    if (mode_ == LinkMode::Ready) return false;
    if (mode_ != LinkMode::Exchange) return true;
    return !platform::WaitUntil(clock_, kBusyWaitMs, [this] { return mode_ == LinkMode::Ready; });
}

// Works on the port alone and leaves mode_ and the poll handler as they are;
// SetMode(LinkMode::Closed) is the call that also drops the parser's read-ahead.
void Tdespatch::SetPortOpen(bool open) {
    if (port_.IsOpen() != open) port_.SetOpen(open);
}

// Makes one attempt to open the port and reports failure in a dialog, so callers need not tell the
// user again.
bool Tdespatch::EnsureConnected() {
    if (port_.IsOpen()) return true;
    port_.SetOpen(true);
    if (port_.IsOpen()) return true;
    host_.ShowDialog(kNoConnection);
    return false;
}

void Tdespatch::FlushInput() { (void)DropInput(); }

// Empties both places where input can wait, the parser's read-ahead and the port, and returns the
// total: 3 bytes read ahead and 10 in the port give 13. A failed read ends the loop only if the
// number waiting has not changed, which keeps a port that delivers nothing from holding the loop
// forever.
std::uint32_t Tdespatch::DropInput() {
    std::uint32_t count = parser_.BytesReadAhead();
    parser_.DropReadAhead();
    std::vector<std::uint8_t> dropped;
    while (port_.IsOpen()) {
        const std::uint32_t waiting = port_.BytesAvailable();
        if (waiting == 0) break;
        dropped.resize(waiting);
        if (port_.ReadBlock(waiting, dropped))
            count += waiting;
        else if (port_.BytesAvailable() == waiting)
            break;
    }
    return count;
}

// Follows pollHandler_, not mode_. In Closed, Exchange and Silent the handler is None, so the
// bytes stay in the port untouched.
void Tdespatch::Poll() {
    switch (pollHandler_) {
        case PollHandler::None:
            break;
        case PollHandler::Text:
            ReceiveText();
            break;
        case PollHandler::Parser:
            ParseReplies();
            break;
    }
}

void Tdespatch::ReceiveText() {
    std::uint8_t byte = 0;
    while (port_.IsOpen() && port_.DataAvailable() && port_.ReadByte(byte))
        host_.ReceivedText(std::string(1, static_cast<char>(byte)));
}

bool Tdespatch::EnterExchange() {
    SetMode(LinkMode::Exchange);
    return mode_ == LinkMode::Exchange;
}

// --- Frames ---

bool Tdespatch::SendCommandNoAck(std::span<const std::uint8_t, 5> command) {
    if (IsBusy()) {
        // The command set relies on these frames; one lost to a busy link must be seen.
        Status(1, "Cmd unavailable");
        host_.LinkMessage("busy, cmd " + std::to_string(command[0]) + " not sent");
        return false;
    }
    // The mode stays Ready and nothing is read back, so true means only that the port took all six
    // bytes, not that the instrument accepted the command.
    return port_.WriteByte(frame_lead::kCommandNoAck) && port_.WriteBlock(5, command);
}

// Sends a lead byte and five command bytes, then waits for a lead byte and one status byte. Only
// status 0 counts as success; any other status is kept in replies_.lastStatus and gives false. The
// input is flushed before the frame leaves, so that an answer to an earlier command is not taken
// for this one.
bool Tdespatch::SendCommand(std::span<const std::uint8_t, 5> command) {
    if (IsBusy() || !EnterExchange()) return false;
    FlushInput();
    std::array<std::uint8_t, 6> frame{frame_lead::kCommand};
    std::copy(command.begin(), command.end(), frame.begin() + 1);
    port_.WriteBlock(6, frame);
    // A reboot returns without reading an answer and leaves the link in Exchange, so IsBusy
    // reports true until a caller sets the mode to Ready.
    if (command[0] == direct_command::kReboot) return true;

    clock_.ProcessMessages();
    replies_.lastStatus = 0;
    std::uint8_t status = 0;
    const bool answered = AwaitAnswer(frame_lead::kCommandAnswer, {&status, 1}, kCommandTimeoutMs);
    if (answered) replies_.lastStatus = status;
    const bool ok = answered && replies_.lastStatus == 0;
    if (!ok) host_.LinkMessage("time out with cmd " + std::to_string(command[0]));
    SetMode(LinkMode::Ready);
    return ok;
}

// Reads byte by byte until the lead turns up, then takes the body in one block. The time limit
// covers the search for the lead and is checked after each byte that does not match, and also
// after an empty read, since continue jumps to the loop condition.
bool Tdespatch::AwaitAnswer(std::uint8_t lead, std::span<std::uint8_t> body,
                            std::uint32_t timeoutMs) {
    const std::uint32_t start = clock_.TickCount();
    do {
        std::uint8_t byte = 0;
        if (!port_.ReadByte(byte)) {
            clock_.ProcessMessages();
            continue;
        }
        // Anything before the answer (a late data record) is dropped. A short answer counts as
        // none: its missing bytes are never made up.
        if (byte == lead) return port_.ReadBlock(static_cast<std::uint32_t>(body.size()), body);
    } while (platform::TicksSince(start, clock_.TickCount()) < timeoutMs);
    return false;
}

// The nine bytes are both question and answer. On success they are overwritten with the reply,
// whose first byte is the status; on a time-out or a non-zero status they are zeroed. If the link
// is busy they stay as the caller filled them, so the result must be checked before they are used.
bool Tdespatch::SendQuery(std::span<std::uint8_t, 9> query) {
    if (IsBusy() || !EnterExchange()) {
        Status(1, "Qry unavailable");
        return false;
    }
    FlushInput();
    std::copy(query.begin(), query.end(), replies_.queryBuffer.begin());
    std::array<std::uint8_t, 10> frame{frame_lead::kQuery};
    std::copy(query.begin(), query.end(), frame.begin() + 1);
    port_.WriteBlock(10, frame);

    Status(1, "processing Q1");
    clock_.ProcessMessages();
    replies_.lastStatus = 0;
    std::array<std::uint8_t, 9> answer{};
    const bool answered = AwaitAnswer(frame_lead::kQueryAnswer, answer, kQueryTimeoutMs);
    if (answered) {
        std::copy(answer.begin(), answer.end(), replies_.queryBuffer.begin());
        replies_.lastStatus = answer[0];
        // A refused query keeps its status but no data: with status 3 the buffer holds 3 followed
        // by eight bytes of 0xFF, while the caller's copy is zeroed below.
        if (answer[0] != 0) std::fill_n(replies_.queryBuffer.begin() + 1, 8, 0xFF);
    }
    const bool ok = answered && replies_.lastStatus == 0;
    Status(1, ok ? "Qry executed" : answered ? "Qry error" : "Qry timeout");
    clock_.ProcessMessages();
    if (ok) {
        std::copy_n(replies_.queryBuffer.begin(), 9, query.begin());
    } else {
        std::fill(query.begin(), query.end(), 0);
        // The query has just been zeroed, so its code is taken from the frame that was sent.
        host_.LinkMessage("time out with query " + std::to_string(frame[1]));
    }
    SetMode(LinkMode::Ready);
    return ok;
}

bool Tdespatch::SendExtendedQuery(std::span<std::uint8_t, 9> query,
                                  std::vector<std::uint8_t>& block) {
    // The reply comes in two parts: an acknowledgement, awaited through the parser, and then a
    // block with its own length, read straight from the port. When the link is busy or the
    // acknowledgement fails, the caller's block is left untouched.
    if (IsBusy() || !EnterExchange()) return false;
    FlushInput();
    std::copy(query.begin(), query.end(), replies_.queryBuffer.begin());
    replies_.acknowledged = false;
    std::array<std::uint8_t, 10> frame{frame_lead::kQuery};
    std::copy(query.begin(), query.end(), frame.begin() + 1);
    port_.WriteBlock(10, frame);

    bool ok = WaitAck(kExtendedQueryTimeoutMs);
    if (ok) {
        clock_.Sleep(100);
        std::copy_n(replies_.queryBuffer.begin(), 9, query.begin());
        ok = ReadBlockReply(block);
    } else {
        host_.LinkMessage("time out with ext.query " + std::to_string(frame[1]));
    }
    SetMode(LinkMode::Ready);
    return ok;
}

// Reads a two-byte length, low byte first, and then that many bytes. The pause before the data
// grows with the length: low 0x10 and high 0x02 give 528 bytes and a wait of 528 / 4 + 100 = 232
// ms. A length of 0 is a valid empty block. After a failure the block is cleared, so a partly
// filled one is never handed on.
bool Tdespatch::ReadBlockReply(std::vector<std::uint8_t>& block) {
    replies_.lastStatus = 0;
    clock_.Sleep(40);
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    const bool sized = port_.ReadByte(low) && port_.ReadByte(high);
    Status(4, "");
    const std::uint32_t length = sized ? low + 256u * high : 0;
    if (!sized) Status(4, "err getting Q size");
    block.assign(length, 0);
    clock_.Sleep(length / 4 + 100);
    bool ok = false;
    if (sized) {
        Status(4, std::to_string(length) + " bytes transfering");
        ok = length == 0 || port_.ReadBlock(length, block);
    } else {
        Status(4, "err getting Q spec");
    }
    Status(1, ok ? "data received" : "rec. error ");
    if (!ok) block.clear();
    return ok;
}

bool Tdespatch::UploadMethod(std::span<const std::uint8_t> method) {
    if (IsBusy()) return false;
    // The board is prepared while the link is still Ready; if that fails, nothing has been sent
    // and the mode needs no repair.
    if (fastScan_ && !PrepareFastScan()) return false;
    if (!EnterExchange()) return false;
    Status(1, "Uploading method");
    clock_.ProcessMessages();
    // The length travels as two bytes, low byte first: 300 bytes go out as 0x2C, 0x01. The method
    // must therefore not exceed 65535 bytes.
    const auto length = static_cast<std::uint16_t>(method.size());
    port_.WriteByte(frame_lead::kMethod);
    port_.WriteByte(static_cast<std::uint8_t>(length & 0xFF));
    port_.WriteByte(static_cast<std::uint8_t>(length >> 8));
    for (std::uint8_t byte : method) port_.WriteByte(byte);
    const bool ok = WaitAck(kUploadTimeoutMs);
    // Only an accepted upload may claim to be one.
    if (ok) Status(1, "Method uploaded");
    SetMode(LinkMode::Ready);
    return ok;
}

// Sends one of the record's three blocks, chosen by number; the number itself goes out ahead of
// the length. Any other number sends a length of 0 and no data.
bool Tdespatch::SendParameterBlock(std::uint8_t number) {
    if (IsBusy() || !EnterExchange()) return false;
    std::span<const std::uint8_t> block;
    if (number == 1) block = record_.FactoryOptionBlock();
    if (number == 2) block = record_.PublicOptionBlock();
    if (number == 3) block = record_.CalibrationBlock();
    Status(1, "Uploading parameters");
    clock_.ProcessMessages();
    const auto length = static_cast<std::uint16_t>(block.size());
    port_.WriteByte(frame_lead::kParameterBlock);
    port_.WriteByte(number);
    port_.WriteByte(static_cast<std::uint8_t>(length & 0xFF));
    port_.WriteByte(static_cast<std::uint8_t>(length >> 8));
    for (std::uint8_t byte : block) port_.WriteByte(byte);
    const bool ok = WaitAck(kUploadTimeoutMs);
    if (ok) Status(1, "Method uploaded");
    SetMode(LinkMode::Ready);
    return ok;
}

void Tdespatch::StartScan(std::uint8_t byte1, std::uint8_t byte2) {
    if (IsBusy()) return;
    if (fastScan_) {
        if (fastScanDevice_ == nullptr || !fastScanDevice_->BoardOpen()) {
            host_.ShowDialog(kFastScanNotResponding);
            return;
        }
        // Armed before the run frame leaves, so the board is ready when the instrument starts the
        // scan.
        fastScanDevice_->SetArmed(true);
    }
    SetMode(LinkMode::Scan);
    if (mode_ != LinkMode::Scan) return;
    // This has to come before the run byte: whatever arrives after that byte may already belong to
    // the new scan and must not be dropped.
    DropStaleInput();
    // EndScanOnHost leaves the abort line set, so it is released before the instrument is told to
    // run.
    port_.SetAbortLine(false);
    port_.WriteByte(frame_lead::kRun);
    const std::array<std::uint8_t, 2> body{byte1, byte2};
    port_.WriteBlock(2, body);
    OpenScan();
    Status(1, "Running scan");
}

void Tdespatch::DropStaleInput() {
    const std::uint32_t dropped = DropInput();
    if (dropped == 0) return;
    staleBytes_ += dropped;
    host_.ServiceLine(std::to_string(dropped) +
                      " byte(s) that came before the scan start dropped (" +
                      std::to_string(staleBytes_) + " so far)");
}

// The parser's loss counters run on from scan to scan, so their values are noted here and the
// losses of one run are the difference: 5 bad checksums at the start and 7 at the end are reported
// as 2. The one-time dialog about unconvertible records is also re-enabled for the new scan.
void Tdespatch::OpenScan() {
    parser_.SetScanOpen(true);
    lastRecordTick_ = clock_.TickCount();
    unconvertibleTold_ = false;
    lossesAtStart_ = {parser_.ShortRecords(), parser_.BadChecksums(), parser_.UnknownBytes(),
                      parser_.ErrorRecords()};
}

void Tdespatch::ReportScanLosses(bool toUser) {
    std::string lost;
    const auto add = [&lost](std::uint32_t count, const std::string& what) {
        if (count == 0) return;
        lost += (lost.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    };
    add(parser_.BadChecksums() - lossesAtStart_.badChecksums, "point(s) with a bad checksum");
    add(parser_.ShortRecords() - lossesAtStart_.shortRecords, "record(s) cut short");
    add(parser_.UnknownBytes() - lossesAtStart_.unknownBytes, "unknown byte(s)");
    const std::uint32_t errors = parser_.ErrorRecords() - lossesAtStart_.errorRecords;
    add(errors, "error report(s) of the instrument, the last with code " +
                    std::to_string(parser_.LastErrorCode()));
    // The counters are noted again before anything is shown, so a second call reports only what
    // was lost since this one.
    lossesAtStart_ = {parser_.ShortRecords(), parser_.BadChecksums(), parser_.UnknownBytes(),
                      parser_.ErrorRecords()};
    if (lost.empty()) return;
    const std::string text = "The run on channel " + std::to_string(channelIndex_) +
                             " received faulty data: " + lost +
                             ". What they carried is missing from the result; check the cable.";
    if (toUser)
        host_.ShowDialog(text);
    else
        host_.ServiceLine(text);
}

// Skips the busy check and the FastScan arming of StartScan and sends zero for both run bytes, so
// it can start a scan from any mode. The caller answers for the link being free.
void Tdespatch::StartScanNow() {
    SetMode(LinkMode::Scan);
    if (mode_ != LinkMode::Scan) return;
    DropStaleInput();
    port_.SetAbortLine(false);
    const std::array<std::uint8_t, 3> frame{frame_lead::kRun, 0, 0};
    port_.WriteBlock(3, frame);
    OpenScan();
}

// Neither asks IsBusy nor changes the mode; the caller must have put the link into a state where
// nothing else is using it.
bool Tdespatch::TestConnection() {
    clock_.Sleep(100);
    replies_.acknowledged = false;
    port_.WriteByte(frame_lead::kTest);
    return WaitAck(kTestTimeoutMs);
}

// Sends the stored identity block and reads one of the same size back into the record, which then
// compares them. The hardware options are read afterwards whatever the outcome.
bool Tdespatch::CheckSynchronized() {
    clock_.Sleep(10);
    FlushInput();
    bool ok = port_.WriteByte(frame_lead::kIdentity);
    FlushInput();
    // The call stands before "&& ok", so the block is sent even when the lead byte failed; the
    // read below follows the same pattern.
    ok = port_.WriteBlock(envoption_layout::kIdentityBytes, record_.IdentitySent()) && ok;
    clock_.Sleep(50);
    const auto received = record_.IdentityReceived();
    // Cleared first, so that an identity from an earlier check cannot remain in place of an answer
    // that did not come.
    std::fill(received.begin(), received.end(), 0);
    ok = port_.ReadBlock(envoption_layout::kIdentityBytes, received) && ok;
    if (ok) record_.CheckSynchronized();
    UpdateHardwareOptions();
    return ok && record_.Synchronized();
}

// The value is meaningful only when the result is true: after a failed query it is 0, and when the
// link was busy it is the address itself.
bool Tdespatch::QueryConfigByte(std::uint8_t address, std::uint8_t& value) {
    std::array<std::uint8_t, 9> query{direct_query::kReadConfigByte, address};
    const bool ok = SendQuery(query);
    value = query[1];
    return ok;
}

void Tdespatch::UpdateHardwareOptions() {
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    std::uint8_t config15 = 0;
    const bool readLow = QueryConfigByte(12, low);
    const bool readHigh = QueryConfigByte(13, high);
    const bool readConfig15 = QueryConfigByte(15, config15);
    // A failed read keeps what the record knew: an unanswered query must not strip the
    // instrument of its options.
    if (readLow && readHigh && readConfig15) {
        record_.Set(envoption_layout::kInstrumentOptionWord,
                    static_cast<std::uint16_t>(low | (high << 8)));
        record_.SetConfigByte15(config15);
        record_.DeriveFlags();
    }
    DerivedFlags& flags = record_.Flags();
    if (!flags.HasPowerEdition) {
        flags.PowerEdition = 0;
        return;
    }
    std::array<std::uint8_t, 9> query{direct_query::kReadInternalBooster};
    SendQuery(query);
    // The query starts with byte 2 at zero and a failed one is zeroed, so without a valid answer
    // this gives 0 and the result of SendQuery need not be tested.
    flags.PowerEdition = query[2] != 0 ? query[1] : 0;
}

// --- Bytes during a scan and lines ---

void Tdespatch::SendByte(std::uint8_t byte) { port_.WriteByte(byte); }

void Tdespatch::SetPotentialNow(long double volts) {
    SendValueNow(deviceConf_->PotentialToDac(volts));
}

void Tdespatch::SetCurrentNow(std::uint8_t range, long double amperes) {
    SendValueNow(deviceConf_->CurrentToDac(range, amperes));
}

// Sends the lead byte, waits for the handshake line to change, then sends the code high byte
// first, the reverse of the length fields: 0x8123 goes out as 0x81, 0x23. The mode is not changed,
// so a level can be set while a scan runs.
void Tdespatch::SendValueNow(std::uint16_t code) {
    // The level is taken before the lead byte leaves: an instrument that toggles the line
    // before a later read would otherwise cost the whole handshake time-out.
    const bool level = GetHandshakeLine();
    port_.WriteByte(frame_lead::kSetValue);
    WaitHandshakeToggle(level);
    port_.WriteByte(static_cast<std::uint8_t>(code >> 8));
    port_.WriteByte(static_cast<std::uint8_t>(code & 0xFF));
}

// Pauses 2 ms after each character, so the ten characters of "firmware\r\n" take at least 20 ms.
void Tdespatch::SendConsoleText(std::string_view text) {
    for (char c : text) {
        port_.WriteByte(static_cast<std::uint8_t>(c));
        clock_.Sleep(kConsoleCharPauseMs);
    }
}

// Stopping is an ordinary command and needs a free link. Starting means typing at the instrument's
// shell, so flow control is off while the text is sent and on again before frames are exchanged.
void Tdespatch::SetFirmwareRunning(bool run) {
    if (!run) {
        const std::array<std::uint8_t, 5> quit{direct_command::kQuitFirmware};
        SendCommand(quit);
        return;
    }
    port_.SetFlowControl(false);
    SendConsoleText("\r\n");
    clock_.Sleep(kShellLinePauseMs);
    SendConsoleText("firmware\r\n");
    clock_.Sleep(kShellLinePauseMs);
    port_.SetFlowControl(true);
    clock_.Sleep(kShellLinePauseMs);
}

// Types shell commands that replace the firmware file with its backup, so the shell must be
// listening and the firmware must have been quit first. The pauses give each command time to
// finish, since no reply is read.
void Tdespatch::RestorePreviousFirmware() {
    port_.SetFlowControl(false);
    SendConsoleText("\r\n");
    clock_.Sleep(kShellLinePauseMs);
    SendConsoleText("del firmware.exe\r\n");
    clock_.Sleep(kShellLinePauseMs);
    SendConsoleText("copy firmware.bak firmware.exe\r\n");
    clock_.Sleep(kShellLinePauseMs);
    port_.SetFlowControl(true);
}

bool Tdespatch::WaitForCts() {
    return platform::WaitUntil(clock_, kCtsTimeoutMs, [this] {
        bool cts = false;
        bool dsr = false;
        port_.GetModemLines(cts, dsr);
        return cts;
    });
}

// True means that DSR is low. WaitHandshakeToggle looks only for a change from the level it is
// given, so the polarity does not matter there.
bool Tdespatch::GetHandshakeLine() { return port_.IsDsrLow(); }

bool Tdespatch::WaitHandshakeToggle(bool level) {
    // Two reads must agree, so that a glitch on the line is not taken for the toggle.
    return platform::WaitUntil(clock_, kHandshakeTimeoutMs, [this, level] {
        return GetHandshakeLine() != level && GetHandshakeLine() != level;
    });
}

void Tdespatch::GetModemLines(bool& cts, bool& dsr) { port_.GetModemLines(cts, dsr); }

// Setting the line also aborts a FastScan measurement on the board; releasing it leaves the board
// alone.
void Tdespatch::SetAbortLine(bool abort) {
    port_.SetAbortLine(abort);
    if (abort && fastScan_ && fastScanDevice_ != nullptr) fastScanDevice_->Abort();
}

// --- Replies ---

void Tdespatch::ParseReplies() {
    if (!port_.IsOpen()) return;
    // A held point alone waits for the next bytes: reading now would only wait out the read
    // time-out.
    const std::uint32_t waiting = port_.BytesAvailable() + parser_.BytesReadAhead();
    if (waiting == 0) {
        if (StateOfChannel() == ChannelState::Measuring) Data().QuietPoll();
        return;
    }
    // Only point bytes count, so the limit bounds the points of one poll while other records
    // are handled until the time runs out or nothing is waiting; the held point is one of them.
    const std::uint32_t limit = waiting + parser_.BytesHeld() + 1;
    std::uint32_t counted = 0;
    bool parsed = false;
    const std::uint32_t start = clock_.TickCount();
    while (platform::TicksSince(start, clock_.TickCount()) < kPollTimeLimitMs && counted < limit) {
        const std::optional<std::uint32_t> bytes = ParseGuarded(ReplyParser::Form::Poll);
        if (!bytes) break;
        parsed = true;
        counted += *bytes;
    }
    // Read after the loop, because a scan end parsed in it has already run ScanCompleted and set
    // the channel idle; autosave is then no longer due.
    const bool measuring = StateOfChannel() == ChannelState::Measuring;
    if (measuring) Data().AutoSaveTick();
    // A run's impedance blocks and cycle records count no point bytes, yet their points must
    // reach the journal at the poll's end. An idle channel's readings alone change no graph.
    if (counted > 0 || (parsed && measuring))
        Data().RefreshGraphs(counted);
    else if (measuring)
        Data().QuietPoll();
    if (platform::TicksSince(start, clock_.TickCount()) > kPollPumpAfterMs)
        clock_.ProcessMessages();
}

// Returns at once when nothing is waiting, which leaves WaitAck free to pump messages and watch
// its own time limit.
void Tdespatch::ParseOneReply() {
    if (!port_.IsOpen() || (!port_.DataAvailable() && parser_.BytesReadAhead() == 0)) return;
    (void)ParseGuarded(ReplyParser::Form::Acknowledgement);
}

// Runs one parsing step and stops its exceptions here, so a record that cannot be converted ends
// neither the poll nor the scan. An empty result means no record was parsed, and lastRecordTick_
// then keeps its old value.
template <class Parse>
std::optional<std::uint32_t> Tdespatch::Guarded(Parse parse) {
    try {
        const std::optional<std::uint32_t> bytes = parse();
        if (bytes) lastRecordTick_ = clock_.TickCount();
        return bytes;
    } catch (const std::exception& e) {
        // The parser reads a record whole before the data manager takes it, so the stream
        // is still in step: the record is the only loss.
        lastRecordTick_ = clock_.TickCount();
        ++unconvertibleRecords_;
        const std::string what = e.what();
        host_.ServiceLine("record dropped: " + what + " (" + std::to_string(unconvertibleRecords_) +
                          " so far)");
        if (!unconvertibleTold_) {
            // Set before the dialog opens, so that further bad records arriving while it is shown
            // go to the service log only.
            unconvertibleTold_ = true;
            host_.ShowDialog("A record from the instrument on channel " +
                             std::to_string(channelIndex_) + " could not be converted (" + what +
                             ") and was dropped; the measurement goes on. The service log "
                             "counts every dropped record.");
        }
        return parser_.TakeCountedBeforeFault();
    }
}

std::optional<std::uint32_t> Tdespatch::ParseGuarded(ReplyParser::Form form) {
    return Guarded([&] { return parser_.ParseRecord(form, Data()); });
}

void Tdespatch::ReleaseHeldPoint() {
    if (parser_.HoldsPoint())
        (void)Guarded([&] { return std::optional<std::uint32_t>(parser_.ReleaseHeld(Data())); });
}

ChannelState Tdespatch::StateOfChannel() const {
    return channel_ != nullptr ? channel_->State() : ChannelState::NotConnected;
}

void Tdespatch::SetChannelIdle() {
    // A channel whose instrument went while the run ended (the end's message box runs the
    // event loop) stays without one.
    if (channel_ != nullptr && channel_->State() != ChannelState::NotConnected)
        channel_->SetState(ChannelState::Idle);
}

// Any false result makes UploadMethod give up before it sends a byte. Settings the board cannot
// take surface as a RangeError from Prepare and are shown to the user; other exceptions pass
// through.
bool Tdespatch::PrepareFastScan() {
    if (fastScanDevice_ == nullptr) return false;
    fastScanDevice_->SetActive(true);
    if (!fastScanDevice_->BoardOpen()) return false;
    fastScanDevice_->SetArmAtScanStart(true);
    try {
        fastScanDevice_->Prepare();
    } catch (const platform::RangeError& e) {
        host_.ShowDialog(e.what());
        return false;
    }
    return true;
}

void Tdespatch::DeliverFastScan() {
    if (fastScanDevice_ == nullptr) return;
    Data().ClearCurrentLine();
    // Each sample from the board starts as a copy of the latest record and replaces only its two
    // data words, so the remaining fields are those the instrument last delivered.
    fastScanDevice_->ReadAndDeliver([this](std::uint16_t first, std::uint16_t second) {
        PointRecord point = Data().LatestRecord();
        point.firstWord = first;
        point.secondWord = second;
        Data().AddRawPoint(point);
    });
}

void Tdespatch::ScanCompleted() {
    host_.ShowMainStatus("Scan completed");
    Status(1, "Scan completed");
    if (fastScan_) DeliverFastScan();
    // Ready before the run is finished, so that its end handling may ask the instrument why
    // it shut off; the channel becomes idle last, whatever the end handling does.
    SetMode(LinkMode::Ready);
    // Declared before the two calls below so that it runs after them, even if one of them throws.
    const platform::ScopeExit idle{[this]() noexcept { SetChannelIdle(); }};
    ReportScanLosses(true);
    Data().MeasurementEnded();
}

// Ends a scan from the host's side, also when the port is already closed. Unlike ScanCompleted it
// does not fetch FastScan data; with an open port the board is aborted along with the instrument.
void Tdespatch::EndScanOnHost() {
    if (port_.IsOpen()) SetAbortLine(true);
    // Done here as well as in SetMode, which returns early if the link is already in the target
    // mode. The point is released while the scan still counts as open.
    ReleaseHeldPoint();
    parser_.SetScanOpen(false);
    // An open port stays usable; a closed one is not opened again for this.
    SetMode(port_.IsOpen() ? LinkMode::Ready : LinkMode::Closed);
    const platform::ScopeExit idle{[this]() noexcept { SetChannelIdle(); }};
    // Whoever ends the scan here tells the user why; the losses go to the service log.
    ReportScanLosses(false);
    Data().MeasurementEnded();
}

// Parses replies until one sets the acknowledged flag or the time runs out. The flag is cleared
// first, so an earlier acknowledgement cannot satisfy this wait. Success also needs the accepted
// flag.
bool Tdespatch::WaitAck(std::uint32_t timeoutMs) {
    const std::uint32_t start = clock_.TickCount();
    Status(1, "processing Cmd");
    replies_.acknowledged = false;
    do {
        if (!replies_.acknowledged) {
            ParseOneReply();
            if (!replies_.acknowledged) clock_.ProcessMessages();
        }
    } while (!replies_.acknowledged && platform::TicksSince(start, clock_.TickCount()) < timeoutMs);
    // Measured again after the loop: with a limit of 2000 ms, an acknowledgement whose parsing
    // ends at 2003 ms counts as a time-out, not as a refusal.
    const bool inTime = platform::TicksSince(start, clock_.TickCount()) < timeoutMs;
    const bool ok = inTime && replies_.acknowledged && replies_.accepted;
    Status(1, ok ? "Cmd executed" : "Cmd failed");
    if (!ok) {
        if (inTime && replies_.acknowledged)
            host_.LinkMessage("refused with status " + std::to_string(replies_.lastStatus));
        else
            host_.LinkMessage("time out error");
    }
    return ok;
}
