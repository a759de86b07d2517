/*
 * Plays the instrument's end of a simulated FTDI link: host bytes come in through the device's
 * handlers, are cut into frames and answered on the same device. Receive sorts the bytes by line
 * settings: noise is dropped, console text is gathered into lines, and the rest joins pending_ for
 * Parse. Parse hands whole frames to Answer, where a test's callbacks take precedence over the
 * built-in replies, or hands raw bytes to a file transfer under way. Scans run alongside:
 * scanning_ guards their start and end, and scripted records wait in the device's schedule until
 * sent or cancelled.
 */
#include "simulator/simulated_instrument.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "instrument/protocol_codes.h"
#include "instrument/usb_com1.h"
#include "platform/d2xx_simulated.h"
#include "simulator/overload_status.h"

namespace simulator {

namespace {

// How each frame the host may send is laid out: the body's fixed part and, for blocks, where in
// it the little-endian length of the data that follows sits.
struct FrameShape {
    std::uint8_t lead;
    // Counts the body bytes after the lead, including the length bytes themselves.
    std::size_t fixedBytes;
    std::optional<std::size_t> lengthWordAt;
    std::size_t lengthBytes = 2;
};

// The queries answered by a block.
constexpr std::uint8_t kFirstExtendedQuery = direct_query::kReadDirectory;
// Both ends belong to the range; Answer compares with <=.
constexpr std::uint8_t kLastExtendedQuery = direct_query::kReadBackplaneEeprom;
const std::vector<std::uint8_t> kEndOfScan{'D', 0};

// Lets Parse find a frame's end from its lead alone. A kMethod frame whose length bytes are 08 00
// has a body of 2 + 8 = 10 bytes, 11 with the lead. For kUpload only the name length adds to the
// body, so a 5-byte name gives 4 + 5 = 9.
constexpr FrameShape kFrameShapes[] = {
    {frame_lead::kTest, 0, std::nullopt},
    {frame_lead::kCommandNoAck, 5, std::nullopt},
    {frame_lead::kCommand, 5, std::nullopt},
    {frame_lead::kQuery, 9, std::nullopt},
    {frame_lead::kMethod, 2, 0},          // length, data
    {frame_lead::kParameterBlock, 3, 1},  // number, length, data
    {frame_lead::kRun, 2, std::nullopt},
    {frame_lead::kIdentity, 20, std::nullopt},
    {1, 0, std::nullopt},  // reverse the scan
    {2, 0, std::nullopt},  // pause or resume
    {4, 0, std::nullopt},  // next stage
    {frame_lead::kSetValue, 2, std::nullopt},
    {frame_lead::kUpload, 4, 0, 1},  // name length, size in 3 bytes, name; then the file
    {frame_lead::kPacketHandshake, 1, std::nullopt},  // mode; then the packet transfer
};

// The point record of a running method ('D', kind 10): its current word, its second word (the
// potential, or a pulse technique's second current) and its status byte.
constexpr std::uint8_t kPointRecordKind = 10;
constexpr std::size_t kPointRecordBytes = 12;
// Offsets count from the leading 'D', so the kind byte sits at 1 and the first word at 2.
constexpr std::size_t kCurrentWordAt = 2;
constexpr std::size_t kSecondWordAt = 4;
constexpr std::size_t kStatusAt = 10;

// The record with the word at the top of its span and the overload bit, for a point record;
// any other record as it is.
std::vector<std::uint8_t> Overloaded(std::span<const std::uint8_t> record, std::size_t wordAt,
                                     std::uint8_t bit) {
    std::vector<std::uint8_t> bytes(record.begin(), record.end());
    // The size check also guards the fixed offsets written below; a cut or longer record passes
    // through unchanged.
    if (bytes.size() != kPointRecordBytes || bytes[0] != 'D' || bytes[1] != kPointRecordKind)
        return bytes;
    bytes[wordAt] = 0xFF;
    bytes[wordAt + 1] = 0xFF;
    // Or-ing keeps the other status bits the record already carried.
    bytes[kStatusAt] |= bit;
    return bytes;
}

const FrameShape* ShapeOf(std::uint8_t lead) {
    for (const FrameShape& shape : kFrameShapes)
        if (shape.lead == lead) return &shape;
    return nullptr;
}

}  // namespace

// The handlers capture this, so the object must stay where it is; copying is deleted and the
// destructor takes them off again.
SimulatedInstrument::SimulatedInstrument(platform::SimulatedFtdiDevice& device, InstrumentLine line)
    : device_(device), line_(line) {
    const std::string& serial = device_.Info().serialNumber;
    // At most 8 characters of the serial number are used; a shorter one, and the remaining
    // identity bytes, stay zero.
    std::copy_n(serial.begin(), std::min<std::size_t>(serial.size(), 8), identity_.begin());
    device_.SetCts(true);
    device_.SetDsr(false);
    device_.OnHostBytes = [this](platform::SimulatedFtdiDevice&,
                                 std::span<const std::uint8_t> bytes) { Receive(bytes); };
    device_.OnLineChange = [this](platform::SimulatedFtdiDevice&, std::string_view call) {
        LineChanged(call);
    };
}

SimulatedInstrument::~SimulatedInstrument() {
    device_.OnHostBytes = nullptr;
    device_.OnLineChange = nullptr;
}

// Reads the host's settings afresh at each call, so a host that changes its rate matches or fails
// from its next bytes on. A break condition counts as a mismatch too.
bool SimulatedInstrument::LineMatches() const {
    const platform::FtLineSettings& host = device_.Settings();
    return host.baudRate == line_.baudRate && host.wordLength == line_.wordLength &&
           host.stopBits == line_.stopBits && host.parity == line_.parity && !host.breakOn;
}

bool SimulatedInstrument::AbortActive() const { return !device_.Settings().dtr; }

void SimulatedInstrument::SetIdentity(const std::array<std::uint8_t, kIdentityBytes>& identity) {
    identity_ = identity;
}

// The answer carries the length in two bytes, so a block may hold at most 65535 bytes.
void SimulatedInstrument::SetExtendedBlock(std::uint8_t code, std::vector<std::uint8_t> block) {
    extendedBlocks_[code] = std::move(block);
}

void SimulatedInstrument::SetHandshake(bool on) { device_.SetDsr(on); }

void SimulatedInstrument::SetReady(bool on) { device_.SetCts(on); }

void SimulatedInstrument::Unplug() {
    // Runs first, so OnScanStop is called before the device leaves the bus.
    PowerOff();
    device_.Unplug();
}

// Scripts, injected faults, stored methods and recorded frames survive; only the scan, transfer,
// partial frame and input lines start afresh.
void SimulatedInstrument::Replug() {
    PowerOff();
    device_.SetCts(true);
    device_.SetDsr(false);
    device_.Replug();
}

void SimulatedInstrument::PowerOff() {
    StopScan();
    transfer_ = Transfer::None;
    DropPartialFrame();
}

void SimulatedInstrument::StopScan() {
    if (!scanning_) return;
    // Cleared before the callback, so OnScanStop sees Scanning() as false and a nested stop
    // returns at once.
    scanning_ = false;
    device_.CancelScheduled();
    if (OnScanStop) OnScanStop();
}

void SimulatedInstrument::Receive(std::span<const std::uint8_t> bytes) {
    if (!LineMatches()) {
        // A UART at another rate or framing sees noise; whatever frame was under way is lost
        // with it.
        garbledBytes_ += bytes.size();
        DropPartialFrame();
        return;
    }
    // Without flow control the bytes are console text: they bypass pending_, so no frame is
    // recorded or answered for them.
    if (device_.Settings().flowControl == platform::kFtFlowNone) {
        ReceiveConsole(bytes);
        return;
    }
    // A frame may arrive split over several writes, so bytes are gathered until Parse finds it
    // whole.
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    Parse();
}

// An unfinished line waits in consoleLine_ for later bytes: "ab\r\ncd" stores "ab" and keeps "cd".
// A CR is dropped wherever it stands.
void SimulatedInstrument::ReceiveConsole(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) {
        if (byte == '\r') continue;
        if (byte == '\n') {
            consoleLines_.push_back(consoleLine_);
            consoleLine_.clear();
        } else {
            consoleLine_.push_back(static_cast<char>(byte));
        }
    }
}

void SimulatedInstrument::LineChanged(std::string_view call) {
    if (call == "FT_ResetDevice") DropPartialFrame();
    // The abort line also ends a file transfer under way.
    if (call == "FT_ClrDtr") transfer_ = Transfer::None;
    // The abort input stops a running scan at once: the rest of its records never leave, and
    // the instrument reports the end.
    if (call == "FT_ClrDtr" && scanning_) {
        // Must come before the reply: with a reply delay set, the end record is itself scheduled,
        // and a later cancel could take it away.
        StopScan();
        Reply(kEndOfScan);
    }
}

void SimulatedInstrument::DropPartialFrame() {
    pending_.clear();
    // Goes with the bytes: left set, it would make the next set-value frame start without its
    // toggle, and the host would wait in vain.
    handshakeToggled_ = false;
}

void SimulatedInstrument::Parse() {
    std::size_t used = 0;
    while (used < pending_.size()) {
        // Checked on every pass and ahead of the leads, since a frame may open a transfer whose
        // data follows in the same write, and data bytes can equal any lead.
        if (transfer_ != Transfer::None) {
            const std::size_t taken =
                TakeTransferBytes(std::span<const std::uint8_t>(pending_).subspan(used));
            if (taken == 0) break;
            used += taken;
            continue;
        }
        const std::uint8_t lead = pending_[used];
        const FrameShape* shape = ShapeOf(lead);
        if (shape == nullptr) {
            // Skips a single byte and tries the next one as a lead, so the parser finds its way
            // back after stray bytes.
            ++unknownBytes_;
            ++used;
            continue;
        }
        // Done before the completeness check, because the value comes only after the toggle. The
        // flag keeps a second Parse of the same waiting lead from toggling the line back.
        if (lead == frame_lead::kSetValue && !handshakeToggled_) {
            // The host waits for the handshake line to toggle before it sends the value.
            device_.SetDsr(!device_.Dsr());
            handshakeToggled_ = true;
        }
        const std::size_t available = pending_.size() - used - 1;
        std::size_t bodyBytes = shape->fixedBytes;
        // The frame stays in pending_ from its lead on and is parsed again when more bytes come.
        if (available < bodyBytes) break;
        // The fixed part is known to be present here, so the length bytes can be read.
        if (shape->lengthWordAt) {
            const std::size_t at = used + 1 + *shape->lengthWordAt;
            bodyBytes += pending_[at];
            if (shape->lengthBytes == 2)
                bodyBytes += static_cast<std::size_t>(pending_[at + 1]) << 8;
            if (available < bodyBytes) break;
        }
        const auto begin = pending_.begin() + static_cast<std::ptrdiff_t>(used + 1);
        HostFrame frame{
            lead, std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(bodyBytes))};
        used += 1 + bodyBytes;
        if (lead == frame_lead::kSetValue) handshakeToggled_ = false;
        if (lead == frame_lead::kUpload) {
            StartUpload(frame);
            continue;
        }
        // Recorded before it is answered, so OnFrame already finds the frame in Frames().
        if (recording_) frames_.push_back(frame);
        Answer(frame);
    }
    // Consumed bytes are erased once, after the loop, so used stays a valid offset throughout.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
}

std::uint8_t SimulatedInstrument::StatusOf(std::uint8_t status) const {
    return wrongStatus_ != 0 ? wrongStatus_ : status;
}

void SimulatedInstrument::Answer(const HostFrame& frame) {
    if (OnFrame) {
        // A reply from OnFrame, even an empty one, ends the matter here: bytes held in
        // beforeAnswer_ stay for a later frame.
        if (std::optional<std::vector<std::uint8_t>> reply = OnFrame(frame)) {
            Reply(std::move(*reply));
            return;
        }
    }
    const std::span<const std::uint8_t> body = frame.body;
    if (!beforeAnswer_.empty() && frame.lead != frame_lead::kCommandNoAck &&
        frame.lead != frame_lead::kRun) {
        Reply(std::move(beforeAnswer_));
        // A moved-from vector has no guaranteed content; clearing it makes sure the bytes go out
        // only once.
        beforeAnswer_.clear();
    }
    // The cases index body without checks because Parse delivers at least the fixed part of each
    // shape.
    switch (frame.lead) {
        case frame_lead::kTest:
            Reply({'a'});
            break;
        case frame_lead::kCommand: {
            const std::uint8_t code = body[0];
            // Leaves before OnCommand, so of the callbacks only OnFrame sees a reboot.
            if (code == direct_command::kReboot) break;
            const std::uint8_t status = OnCommand ? OnCommand(code, body.subspan(1)) : 0;
            // The rate change below depends on OnCommand's own status, so a status forced by
            // SetWrongStatus alters the answer but not the change. An index outside the table
            // keeps the old rate.
            Reply({frame_lead::kCommandAnswer, StatusOf(status)});
            // Acknowledged at the old rate, then the instrument's UART runs at the new one.
            if (code == direct_command::kSetBaudRate && status == 0 && body.size() > 1 &&
                body[1] < Tkxs_usbport::kBaudTable.size())
                line_.baudRate = Tkxs_usbport::kBaudTable[body[1]];
            break;
        }
        case frame_lead::kQuery: {
            // These answers carry a length instead of a status, so SetWrongStatus does not touch
            // them.
            if (body[0] >= kFirstExtendedQuery && body[0] <= kLastExtendedQuery) {
                AnswerExtendedQuery(body[0], body.subspan(1));
                break;
            }
            std::array<std::uint8_t, 8> result{};
            // OnQuery writes into result in place; whatever it leaves alone is sent as zero. The
            // reply is 10 bytes: lead, status and the 8 results.
            const std::uint8_t status = OnQuery ? OnQuery(body[0], body.subspan(1), result) : 0;
            std::vector<std::uint8_t> reply{frame_lead::kQueryAnswer, StatusOf(status)};
            reply.insert(reply.end(), result.begin(), result.end());
            Reply(std::move(reply));
            break;
        }
        case frame_lead::kMethod:
            if (StatusOf(0) == 0) KeepMethod(body.subspan(2));
            Reply({'m', StatusOf(0)});
            break;
        case frame_lead::kParameterBlock:
            // Skips the number and the two length bytes. A block sent again under the same number
            // replaces the earlier one, and it is kept even when a wrong status is answered,
            // unlike a method.
            parameterBlocks_[body[0]].assign(body.begin() + 3, body.end());
            Reply({'p', StatusOf(0)});
            break;
        case frame_lead::kRun:
            StartScan();
            break;
        case frame_lead::kIdentity:
            Reply(std::vector<std::uint8_t>(identity_.begin(), identity_.end()));
            break;
        case frame_lead::kPacketHandshake:
            StartPacketTransfer(body[0]);
            break;
        default:
            break;  // 'B', 'R', the scan bytes and set values are not answered
    }
}

void SimulatedInstrument::KeepMethod(std::span<const std::uint8_t> array) {
    lastMethod_.clear();
    // Ten bytes give two entries and the last two are dropped. The value is little-endian: 34 12
    // is stored as 0x1234.
    for (std::size_t at = 0; at + 4 <= array.size(); at += 4)
        lastMethod_.push_back({array[at], array[at + 1],
                               static_cast<std::uint16_t>(array[at + 2] | (array[at + 3] << 8))});
    ++methodUploads_;
}

// The first source that has a block wins: one set for the code, then OnExtendedQuery, then the
// counting pattern, else an empty block.
void SimulatedInstrument::AnswerExtendedQuery(std::uint8_t code,
                                              std::span<const std::uint8_t> parameters) {
    std::vector<std::uint8_t> block;
    if (auto it = extendedBlocks_.find(code); it != extendedBlocks_.end()) {
        block = it->second;
    } else if (auto answered = OnExtendedQuery ? OnExtendedQuery(code, parameters) : std::nullopt) {
        block = std::move(*answered);
    } else if (code == direct_query::kReadSignalTrace ||
               code == direct_query::kReadCurrentInterrupt) {
        // First parameter bytes 2C 01 ask for 300 bytes; the pattern wraps, so byte 256 is 0
        // again.
        block.resize(parameters[0] | (static_cast<std::size_t>(parameters[1]) << 8));
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
    }
    std::vector<std::uint8_t> reply{'a', static_cast<std::uint8_t>(block.size() & 0xFF),
                                    static_cast<std::uint8_t>(block.size() >> 8)};
    reply.insert(reply.end(), block.begin(), block.end());
    Reply(std::move(reply));
}

void SimulatedInstrument::StartScan() {
    // A silent instrument starts no scan at all, and OnScanStart is not called.
    if (silent_) return;
    scanning_ = true;
    // Record faults are numbered from the scan start, so the count begins anew here.
    runRecords_ = 0;
    // Scripted records go straight to the device, past the record faults and the reply delay.
    for (const TimedRecord& record : scanScript_) device_.SendAfter(record.afterMs, record.bytes);
    if (OnScanStart) OnScanStart();
}

// Unlike StopScan, this neither cancels scheduled records nor calls OnScanStop, as the method ran
// to its end.
void SimulatedInstrument::EndScan() {
    if (!scanning_) return;
    scanning_ = false;
    Reply(kEndOfScan);
}

void SimulatedInstrument::SendRunRecord(std::span<const std::uint8_t> record) {
    // Counted before the lookup, so the first record is 1. A dropped record still uses up its
    // number, and a repeated one uses only one.
    const auto fault = recordFaults_.find(++runRecords_);
    if (fault == recordFaults_.end()) {
        device_.Send(record);
        return;
    }
    switch (fault->second) {
        case RecordFault::Drop:
            return;
        case RecordFault::Repeat:
            device_.Send(record);
            device_.Send(record);
            return;
        case RecordFault::CurrentOverload:
            device_.Send(Overloaded(record, kCurrentWordAt, kCurrentOverloadBit));
            return;
        case RecordFault::PotentialOutOfRange:
            device_.Send(Overloaded(record, kSecondWordAt, kPotentialOverloadBit));
            return;
        case RecordFault::Reset:
            // Stops the scan before greeting, so no scheduled record can follow the greeting.
            StopScan();
            DropPartialFrame();
            device_.Send(std::vector<std::uint8_t>(kBootGreeting.begin(), kBootGreeting.end()));
            return;
    }
}

void SimulatedInstrument::Reply(std::vector<std::uint8_t> bytes) {
    // Silence is applied here, once for all replies; an empty vector is how a callback asks for no
    // answer.
    if (silent_ || bytes.empty()) return;
    if (replyDelayMs_ == 0)
        device_.Send(bytes);
    else
        device_.SendAfter(replyDelayMs_, bytes);
}

}  // namespace simulator
