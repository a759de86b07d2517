#pragma once

// The despatcher of one channel. comdespatcher.cpp holds the frames, link modes and waits;
// the records it reads are parsed by ReplyParser (reply_parser.h).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "instrument/link_channel.h"
#include "instrument/link_data_manager.h"
#include "instrument/reply_parser.h"
#include "instrument/usb_com1.h"

class IFastScanAcquisition;
class ILinkHost;
class ResourceContainer;
class IUploadProgress;
class TEnvoptionfile;
class Tdevice_conf;

namespace platform {
class IClock;
}

// Link modes: who may use the port at a given moment.
enum class LinkMode : std::uint8_t {
    Closed = 0,    // the port is closed
    Text = 1,      // every received byte goes to the host as text
    Ready = 2,     // idle: replies are parsed on each poll; frames may be sent only now
    Exchange = 3,  // a framed exchange owns the port; the channel list pauses polling
    Silent = 4,    // received bytes stay in the port (file uploads)
    Scan = 5,      // a scan runs; its records are parsed on each poll
};

// The per-channel despatcher between the program and one instrument: sends commands, queries,
// method arrays, parameter blocks and scan starts as frames, holds the link mode that decides
// who may use the port, waits for acknowledgements and answers in clock time, steers a
// running scan with single bytes and parses the instrument's records on each poll. Owned by
// the channel object; owns the channel's port manager. Exchanges raise nothing: they return
// false and report through the host. GUI thread only: the link modes and the busy test are
// its only protection against re-entry through the event pump.
class Tdespatch {
public:
    static constexpr std::uint32_t kCommandTimeoutMs = 900;
    static constexpr std::uint32_t kQueryTimeoutMs = 1500;
    static constexpr std::uint32_t kExtendedQueryTimeoutMs = 18000;
    static constexpr std::uint32_t kUploadTimeoutMs = 2000;
    static constexpr std::uint32_t kTestTimeoutMs = 1000;

    // record is the channel's instrument record (identity exchange, parameter blocks, option
    // flags); record, libraries, clock and host outlive the despatcher.
    Tdespatch(std::int32_t channelIndex, TEnvoptionfile& record, PortLibraries libraries,
              platform::IClock& clock, ILinkHost& host);
    ~Tdespatch();
    Tdespatch(const Tdespatch&) = delete;
    Tdespatch& operator=(const Tdespatch&) = delete;

    Tkxs_usbport& Port() { return port_; }
    std::int32_t ChannelIndex() const { return channelIndex_; }
    // All set by the channel object; not owned. Without a data manager the records are read
    // and dropped; without a channel the channel counts as not connected; without a FastScan
    // device a FastScan method is neither uploaded nor started.
    void SetDeviceConf(Tdevice_conf* conf) { deviceConf_ = conf; }
    Tdevice_conf* DeviceConf() const { return deviceConf_; }
    void SetDataManager(ILinkDataManager* data) { data_ = data; }
    void SetChannel(ILinkChannel* channel) { channel_ = channel; }
    void SetFastScanDevice(IFastScanAcquisition* device) { fastScanDevice_ = device; }
    // The current method runs on the FastScan board.
    bool FastScan() const { return fastScan_; }
    void SetFastScan(bool on) { fastScan_ = on; }

    const ReplyState& Replies() const { return replies_; }
    std::uint8_t LastStatus() const { return replies_.lastStatus; }
    const ReplyParser& Parser() const { return parser_; }

    // --- Modes ---
    LinkMode Mode() const { return mode_; }
    // A mode other than Closed needs an open port: when it cannot be opened the mode stays
    // and nothing is polled until the next successful change.
    void SetMode(LinkMode mode);
    // Not busy in Ready; in Exchange waits up to 500 ms for the exchange to end.
    bool IsBusy();
    void SetPortOpen(bool open);
    bool IsPortOpen() const { return port_.IsOpen(); }
    // Opens a closed port; shows the no-connection dialog and returns false when it stays closed.
    bool EnsureConnected();
    void FlushInput();
    // What the channel list calls on each poll: the handler of the current mode.
    void Poll();

    // --- Frames ---
    // 'B' frame: no answer. False (and a status text) when the link is busy.
    bool SendCommandNoAck(std::span<const std::uint8_t, 5> command);
    // 'C' frame: true when 'c' with status 0 came within 900 ms. The reboot command is not
    // awaited, and the link stays in Exchange until a connect sets Ready.
    bool SendCommand(std::span<const std::uint8_t, 5> command);
    // 'Q' frame: on success the 9 answer bytes replace query, on failure query is zeroed.
    bool SendQuery(std::span<std::uint8_t, 9> query);
    // 'Q' frame answered by an acknowledgement and a length-prefixed block, which replaces
    // block (emptied on failure).
    bool SendExtendedQuery(std::span<std::uint8_t, 9> query, std::vector<std::uint8_t>& block);
    // 'M' frame with the method array; true when acknowledged with status 0. A FastScan
    // method first opens the board and prepares its waveform: false, nothing sent, when the
    // board is not open or the waveform is beyond its limits (then with a dialog).
    bool UploadMethod(std::span<const std::uint8_t> method);
    // 'P' frame: block 1, 2 or 3 of the record; any other number sends an empty block.
    bool SendParameterBlock(std::uint8_t number);
    // 'R' frame, not answered. The scan takes the records that come after the frame left;
    // bytes waiting before it are dropped and counted (StaleBytes).
    void StartScan(std::uint8_t byte1, std::uint8_t byte2);
    // The synchronised start of several channels: no busy test, no FastScan handling.
    void StartScanNow();
    // 'A' frame, acknowledged within 1000 ms.
    bool TestConnection();
    // Identity exchange ('J'): false when a step failed, else whether the record is in step.
    // Then reads the instrument's option word and power edition in every case.
    bool CheckSynchronized();
    void UpdateHardwareOptions();

    // --- Bytes during a scan and lines ---
    void SendByte(std::uint8_t byte);
    void SendReverseScan() { SendByte(1); }
    void SendPauseToggle() { SendByte(2); }
    void SendSkipStage() { SendByte(4); }
    // Throws platform::RangeError (nothing sent) when the value has no DAC code.
    void SetPotentialNow(long double volts);
    void SetCurrentNow(std::uint8_t range, long double amperes);
    // One character at a time, 2 ms apart (the instrument's boot shell).
    void SendConsoleText(std::string_view text);
    void SetFirmwareRunning(bool run);
    void RestorePreviousFirmware();
    bool WaitForCts();
    // The handshake line: DSR inverted.
    bool GetHandshakeLine();
    // True when the line left level (two reads agreeing) within 2000 ms.
    bool WaitHandshakeToggle(bool level);
    void GetModemLines(bool& cts, bool& dsr);
    // The instrument's abort input (DTR); an abort also stops a FastScan acquisition.
    void SetAbortLine(bool abort);

    // --- Uploads into the instrument's file system (comdespatcher_upload.cpp) ---
    // The upload window that follows uploads; null: none. Not owned.
    void SetUploadProgress(IUploadProgress* progress) { uploadProgress_ = progress; }
    // Sends a file of at most 300000 bytes under its lower-cased name (a name starting with
    // "firmware" ends in "exe"). True only when the instrument's verdict came with status 0;
    // a file that cannot be read, is too large or has a name above 255 bytes is refused with
    // a dialog before anything is sent; a block the instrument did not take in time (its
    // handshake line stayed) makes the upload fail. The caller sets the silent mode around it.
    bool UploadFile(const std::filesystem::path& path);
    // Sends the program image stored as entry 1 ("firmware.exe") or 2 ("portboot.exe") of the
    // program's container; an entry this build does not carry is refused with a dialog.
    // True only when every block went and the verdict came with status 0.
    bool UploadEmbeddedFile(std::int32_t entry);
    // The same from container.
    bool UploadEmbeddedFile(std::int32_t entry, const ResourceContainer& container);

    // --- Replies ---
    // The poll handler of Ready and Scan: as many records as a poll may handle. A record the
    // data manager cannot take (its conversion throws) is dropped and counted, the user is
    // told once per scan, and parsing goes on with the next record.
    void ParseReplies();
    // At most one record; used inside the acknowledgement wait.
    void ParseOneReply();
    // The end of a scan: the link is Ready again before the data manager finishes the run,
    // and the channel becomes idle last, also when finishing the run throws.
    void ScanCompleted();
    // Ends the running scan on the host side, as the end record would, for an instrument
    // that does not send it: the abort line stops the instrument should it still run, the
    // link is Ready (Closed when the port is), the data manager finishes the run and the
    // channel is idle. Records of that scan that still come are dropped as stray.
    void EndScanOnHost();
    // A scan this link started runs (see ReplyParser::ScanOpen).
    bool ScanOpen() const { return parser_.ScanOpen(); }
    // Tick (IClock::TickCount) of the last record read, or of the scan start when none came
    // since.
    std::uint32_t LastRecordTick() const { return lastRecordTick_; }
    // Records dropped because the data manager could not take them.
    std::uint32_t UnconvertibleRecords() const { return unconvertibleRecords_; }
    // Bytes dropped at scan starts because they were waiting before the run frame left: the
    // instrument sent them before it took the start, so they belong to an earlier scan.
    std::uint32_t StaleBytes() const { return staleBytes_; }
    // Parses one record at a time until an acknowledgement arrives or timeoutMs passed; true
    // when it came in time and did not refuse.
    bool WaitAck(std::uint32_t timeoutMs);

private:
    enum class PollHandler { None, Text, Parser };
    // How the instrument paces the blocks of an upload by its handshake line.
    enum class UploadPacing { AfterBlock, BeforeBlock };

    // Reads the port for the parser.
    class PortSource : public IReplySource {
    public:
        explicit PortSource(Tkxs_usbport& port) : port_(port) {}
        std::uint32_t BytesAvailable() override { return port_.BytesAvailable(); }
        bool ReadByte(std::uint8_t& byte) override { return port_.ReadByte(byte); }
        bool ReadBlock(std::span<std::uint8_t> bytes) override;

    private:
        Tkxs_usbport& port_;
    };

    // Puts the link into Exchange; false when it could not (the frame must not be written).
    bool EnterExchange();
    // Reads byte by byte until lead, then its body; false when it did not come within
    // timeoutMs or came short.
    bool AwaitAnswer(std::uint8_t lead, std::span<std::uint8_t> body, std::uint32_t timeoutMs);
    bool ReadBlockReply(std::vector<std::uint8_t>& block);
    // 0x81, the handshake toggle, then the code high byte first.
    void SendValueNow(std::uint16_t code);
    bool QueryConfigByte(std::uint8_t address, std::uint8_t& value);
    void ReceiveText();
    // One record through the parser: nothing when no lead byte came, else the bytes it counts.
    // A record whose handling throws is dropped and reported (see ParseReplies).
    std::optional<std::uint32_t> ParseGuarded(ReplyParser::Form form);
    // The point the parser still holds goes to the data manager before the scan closes.
    void ReleaseHeldPoint();
    // Runs parse; a record whose handling throws is dropped and reported.
    template <class Parse>
    std::optional<std::uint32_t> Guarded(Parse parse);
    // Drops what waits in the port and what the parser read ahead; returns the byte count.
    std::uint32_t DropInput();
    // Before the run frame leaves: drops what is waiting, counted and reported in the service
    // log.
    void DropStaleInput();
    // The scan starts: records reach the data manager, the silence is measured from now.
    // Called once the run frame left: the instrument does not answer it, so the frame is the
    // only mark between the records of an earlier scan and this one's.
    void OpenScan();
    // At the end of a scan: what the scan lost in the stream, if anything, to the user or to
    // the service log.
    void ReportScanLosses(bool toUser);
    // The transfer of an upload: header, paced blocks, CRC trailer, verdict.
    bool UploadImage(std::string_view name, std::span<const std::uint8_t> image,
                     UploadPacing pacing);
    // Writes one block paced by the handshake line; false when the line's wait ran out.
    bool WritePacedBlock(std::span<const std::uint8_t> block, std::uint32_t offset,
                         UploadPacing pacing, bool& level);
    void ShowUploadEnd(std::string_view name, bool verdict, std::uint8_t status);
    // The poll handler that the present link mode has.
    void RestorePollHandler();
    ILinkDataManager& Data() { return data_ != nullptr ? *data_ : nullData_; }
    ChannelState StateOfChannel() const;
    void SetChannelIdle();
    // Opens the FastScan board and prepares the waveform for a method upload; false when it
    // cannot (a waveform beyond the board's limits is told in a dialog).
    bool PrepareFastScan();
    // At the end of a FastScan run the board's read-back replaces the scan's points.
    void DeliverFastScan();
    void Status(int panel, std::string_view text);

    std::int32_t channelIndex_;
    TEnvoptionfile& record_;  // not owned
    platform::IClock& clock_;
    ILinkHost& host_;
    ReplyState replies_;
    LinkMode mode_ = LinkMode::Ready;
    PollHandler pollHandler_ = PollHandler::None;
    Tkxs_usbport port_;
    PortSource source_{port_};
    ReplyParser parser_{source_, host_, replies_};
    Tdevice_conf* deviceConf_ = nullptr;  // not owned
    ILinkDataManager* data_ = nullptr;    // not owned
    NullLinkDataManager nullData_;
    ILinkChannel* channel_ = nullptr;                 // not owned
    IFastScanAcquisition* fastScanDevice_ = nullptr;  // not owned
    bool fastScan_ = false;
    IUploadProgress* uploadProgress_ = nullptr;  // not owned
    std::uint32_t lastRecordTick_ = 0;
    std::uint32_t unconvertibleRecords_ = 0;
    std::uint32_t staleBytes_ = 0;
    bool unconvertibleTold_ = false;  // in the current scan
    // The parser's loss counters at the start of the scan.
    struct Losses {
        std::uint32_t shortRecords = 0;
        std::uint32_t badChecksums = 0;
        std::uint32_t unknownBytes = 0;
        std::uint32_t errorRecords = 0;
    };
    Losses lossesAtStart_;
};
