#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class SimulatedFtdiDevice;
}

namespace simulator {

// One frame as the host sent it: the lead byte and the body that followed it.
struct HostFrame {
    std::uint8_t lead = 0;
    std::vector<std::uint8_t> body;

    bool operator==(const HostFrame&) const = default;
};

// One entry of a method array as the instrument stores it.
struct MethodEntry {
    std::uint8_t command = 0;
    std::uint8_t argument = 0;
    std::uint16_t value = 0;

    bool operator==(const MethodEntry&) const = default;
};

// The UART settings the instrument runs with. Bytes sent with other settings arrive garbled,
// and the instrument drops them.
struct InstrumentLine {
    std::uint32_t baudRate = 115200;
    std::uint8_t wordLength = 8;
    std::uint8_t stopBits = 2;  // D2XX numbering
    std::uint8_t parity = 0;
};

// A model of one instrument behind a simulated FTDI bridge. It splits the host's byte stream
// into frames, answers them as the instrument's link does and drives the bridge's input lines:
// CTS on while it can take bytes, DSR as its handshake line. It reads the host's DTR as its
// abort input. Faults are injected by the test: silence, a wrong status in the answers, a
// delay, an unplugged cable, and faults of single records of a run.
//
// This model knows the frames' shapes and the link's acknowledgements; the meaning of
// individual commands and queries is supplied through OnFrame, OnCommand and OnQuery. The
// reboot command is answered by rebooting, not by 'c'. Frame leads and command codes are the
// link's own (instrument/protocol_codes.h), whose tests hold them to literal frames.
// Attaches its handlers to the device for its lifetime; the device (owned by the
// SimulatedD2xx backend) must outlive it. GUI thread only.
class SimulatedInstrument {
public:
    static constexpr std::size_t kIdentityBytes = 20;

    explicit SimulatedInstrument(platform::SimulatedFtdiDevice& device,
                                 InstrumentLine line = InstrumentLine{});
    ~SimulatedInstrument();
    SimulatedInstrument(const SimulatedInstrument&) = delete;
    SimulatedInstrument& operator=(const SimulatedInstrument&) = delete;

    platform::SimulatedFtdiDevice& Device() { return device_; }

    // --- File transfers (simulated_instrument_transfers.cpp) ---
    // A file taken through an upload frame: its name, the size announced, the data bytes as
    // each write of the host brought them, and the CRC trailer. Its verdict frame goes through
    // OnFrame as lead 'U' with the header, data and trailer as body.
    struct ReceivedUpload {
        std::string name;
        std::uint32_t size = 0;
        std::vector<std::vector<std::uint8_t>> writes;
        std::uint16_t crc = 0;
    };
    const std::vector<ReceivedUpload>& Uploads() const { return uploads_; }
    // The boot shell toggles its handshake line also when the upload header came, ready for
    // the first block; the file system's receiver toggles only after each block.
    void SetUploadReadyToggle(bool on) { uploadReadyToggle_ = on; }
    // The units of a packet transfer after a handshake frame ('S', mode), as they reach
    // OnFrame and Frames(): the 32-byte header led by its marker's first byte, each block led
    // by kPacketBlockLead with the whole packet as body. The built-in answers: 's' and the
    // ready byte 0 to the handshake, 1 to the header and to each block, 255 after the last.
    static constexpr std::uint8_t kPacketHeaderLead = 0x3B;
    static constexpr std::uint8_t kPacketBlockLead = 0xFE;

    // --- What the host did ---
    // Every whole frame received, in order, while recording (the default).
    const std::vector<HostFrame>& Frames() const { return frames_; }
    void ClearFrames() { frames_.clear(); }
    // An instrument that runs for days keeps no frames, or the list would grow without end.
    void SetRecording(bool on) { recording_ = on; }
    // Bytes dropped because they came with other line settings than the instrument's.
    std::size_t GarbledBytes() const { return garbledBytes_; }
    // Bytes that started no known frame.
    std::size_t UnknownBytes() const { return unknownBytes_; }
    // True while the host's settings match the instrument's line.
    bool LineMatches() const;
    // The host holds the abort input active (DTR off).
    bool AbortActive() const;

    // --- Scripting ---
    // Called for every whole frame before the built-in answer; a value replaces that answer
    // (an empty value answers nothing).
    std::function<std::optional<std::vector<std::uint8_t>>(const HostFrame& frame)> OnFrame;
    // The status of a 'C' command (default 0), given its code and its four parameter bytes.
    std::function<std::uint8_t(std::uint8_t code, std::span<const std::uint8_t> parameters)>
        OnCommand;
    // The status and 8 result bytes of a 'Q' query (default: status 0, zeros).
    std::function<std::uint8_t(std::uint8_t code, std::span<const std::uint8_t> parameters,
                               std::span<std::uint8_t, 8> result)>
        OnQuery;
    // The block answered to extended query code (210..219) after its acknowledgement 'a'.
    // Without one, OnExtendedQuery answers; without its answer the signal-trace and
    // current-interrupt queries (216, 218) answer the byte count their first word asks for,
    // counting up from 0, and the others an empty block.
    void SetExtendedBlock(std::uint8_t code, std::vector<std::uint8_t> block);
    // The block of an extended query, given its code and parameter bytes; empty: not answered
    // here.
    std::function<std::optional<std::vector<std::uint8_t>>(
        std::uint8_t code, std::span<const std::uint8_t> parameters)>
        OnExtendedQuery;
    // Records streamed after a scan start ('R'): each record's bytes leave afterMs after the
    // start, unless the abort input, a reset or an unplug stopped the scan before. A record may
    // be any bytes, so faults (a bad checksum, a stray lead byte, a cut record) are scripted as
    // data.
    struct TimedRecord {
        std::uint32_t afterMs = 0;
        std::vector<std::uint8_t> bytes;
    };
    void SetScanScript(std::vector<TimedRecord> records) { scanScript_ = std::move(records); }
    // Bytes sent just before the next answer, as if records were still streaming while the
    // host waits for an acknowledgement. Used once.
    void SendBeforeNextAnswer(std::vector<std::uint8_t> bytes) { beforeAnswer_ = std::move(bytes); }
    // The method array the instrument last accepted with 'M', entry by entry (a trailing part
    // of fewer than four bytes is dropped); empty before the first. A refused upload (a wrong
    // status) keeps the previous array.
    const std::vector<MethodEntry>& LastMethod() const { return lastMethod_; }
    // How many method arrays it accepted.
    std::size_t MethodUploads() const { return methodUploads_; }
    // The parameter blocks received with 'P', by block number.
    const std::map<std::uint8_t, std::vector<std::uint8_t>>& ParameterBlocks() const {
        return parameterBlocks_;
    }
    // Lines received in console mode (host flow control off: the boot shell), without CR LF.
    const std::vector<std::string>& ConsoleLines() const { return consoleLines_; }
    // True from a scan start until the abort input, a reset or an unplug stops it or EndScan
    // ends it (a scripted end record does not clear it).
    bool Scanning() const { return scanning_; }
    // Called at a scan start after the scripted records were queued.
    std::function<void()> OnScanStart;
    // Called when a running scan stops short of its method's end: by the abort input (before
    // the end record leaves), by a reset or by a power loss.
    std::function<void()> OnScanStop;
    // Ends a running scan as the instrument does at the end of its method: sends the end
    // record. Nothing while no scan runs.
    void EndScan();

    // The 20 bytes answered to 'J'.
    void SetIdentity(const std::array<std::uint8_t, kIdentityBytes>& identity);
    const std::array<std::uint8_t, kIdentityBytes>& Identity() const { return identity_; }
    // The handshake line (DSR).
    void SetHandshake(bool on);
    // Whether the instrument takes bytes (CTS).
    void SetReady(bool on);

    // --- Faults ---
    // Reads and keeps frames but answers nothing.
    void SetSilent(bool silent) { silent_ = silent; }
    // Every status byte of an answer becomes status (0 restores normal answers).
    void SetWrongStatus(std::uint8_t status) { wrongStatus_ = status; }
    // Answers leave delayMs after the frame came.
    void SetReplyDelay(std::uint32_t delayMs) { replyDelayMs_ = delayMs; }
    // Pulls the cable, which powers the instrument: the bridge leaves the bus and a running
    // scan stops without an end record. Replug brings it back with the instrument freshly
    // powered (no scan, no transfer, no partial frame, CTS on, DSR off).
    void Unplug();
    void Replug();
    // What happens to one record of a running method, the records counted from 1 at each scan
    // start: it is left out or sent twice; a point reads a current beyond its range (the
    // current word at the top of its span, the current overload bit set) or a potential beyond
    // its input's span (the potential word likewise, the potential overload bit set); or the
    // instrument resets in its place: the run stops, the boot shell greets, and no end record
    // follows. Faults stay for every later scan until cleared.
    enum class RecordFault { Drop, Repeat, CurrentOverload, PotentialOutOfRange, Reset };
    void SetRecordFault(std::uint64_t record, RecordFault fault) { recordFaults_[record] = fault; }
    void ClearRecordFaults() { recordFaults_.clear(); }
    // The boot shell's greeting after a reset.
    static constexpr std::string_view kBootGreeting = "\r\nboot>";

    // --- Running a method ---
    // How a run sends each record of its method: through the faults set above.
    void SendRunRecord(std::span<const std::uint8_t> record);

private:
    void Receive(std::span<const std::uint8_t> bytes);
    void LineChanged(std::string_view call);
    void DropPartialFrame();
    // What losing power does: no scan, no transfer, no partial frame.
    void PowerOff();
    // Ends a running scan without its end record; the records still scheduled never leave.
    void StopScan();
    // Takes whole frames off the front of pending_.
    void Parse();
    void Answer(const HostFrame& frame);
    void Reply(std::vector<std::uint8_t> bytes);
    std::uint8_t StatusOf(std::uint8_t status) const;
    void ReceiveConsole(std::span<const std::uint8_t> bytes);
    void KeepMethod(std::span<const std::uint8_t> array);
    void AnswerExtendedQuery(std::uint8_t code, std::span<const std::uint8_t> parameters);
    void StartScan();
    // File transfers: the frames that open them, and the bytes that follow.
    void StartUpload(const HostFrame& header);
    void StartPacketTransfer(std::uint8_t mode);
    // The bytes a running transfer takes from the front of bytes; 0 when it needs more.
    std::size_t TakeTransferBytes(std::span<const std::uint8_t> bytes);
    std::size_t TakeUploadBytes(std::span<const std::uint8_t> bytes);
    std::size_t TakePacket(std::span<const std::uint8_t> bytes);
    void ToggleHandshake();
    // Records a unit of a transfer and answers it: OnFrame's reply, else builtIn.
    void AnswerTransferUnit(HostFrame unit, std::vector<std::uint8_t> builtIn);

    enum class Transfer { None, UploadData, PacketHeader, PacketBlocks };

    platform::SimulatedFtdiDevice& device_;
    InstrumentLine line_;
    std::vector<std::uint8_t> pending_;
    std::vector<HostFrame> frames_;
    std::array<std::uint8_t, kIdentityBytes> identity_{};
    std::size_t garbledBytes_ = 0;
    std::size_t unknownBytes_ = 0;
    bool handshakeToggled_ = false;  // for the set-value frame under way
    bool silent_ = false;
    std::uint8_t wrongStatus_ = 0;
    std::uint32_t replyDelayMs_ = 0;
    std::map<std::uint8_t, std::vector<std::uint8_t>> extendedBlocks_;
    std::map<std::uint8_t, std::vector<std::uint8_t>> parameterBlocks_;
    std::vector<MethodEntry> lastMethod_;
    std::size_t methodUploads_ = 0;
    std::vector<TimedRecord> scanScript_;
    std::vector<std::uint8_t> beforeAnswer_;
    std::vector<std::string> consoleLines_;
    std::string consoleLine_;
    bool scanning_ = false;
    bool recording_ = true;
    std::map<std::uint64_t, RecordFault> recordFaults_;
    std::uint64_t runRecords_ = 0;  // records of the running method so far
    Transfer transfer_ = Transfer::None;
    std::vector<ReceivedUpload> uploads_;
    HostFrame uploadFrame_;              // the upload under way, as OnFrame sees it at its end
    std::uint32_t uploadLeft_ = 0;       // data bytes still to come
    std::uint32_t uploadBlockFill_ = 0;  // bytes of the present 64-byte block
    std::uint16_t uploadCrc_ = 0;
    bool uploadReadyToggle_ = false;
    std::size_t packetBytes_ = 0;  // index, CRC and data of one block
};

}  // namespace simulator
