#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

#include "hidlib/hid_clock.h"

namespace kxhid {

// The library's diagnostics: the call log "FTDIEmuLog.txt", the raw logs "RxLog.bin" and
// "TxLog.bin" and the trace "Trace-Log.txt", created (replacing older ones) in the folder
// given at construction on first use. Without a folder nothing is written. Logs that cannot
// be created stay unwritten; nothing here fails its caller. Safe from any thread.
class TraceLog {
public:
    // folder: where to write, or none. clock stamps the trace lines; it outlives the log.
    TraceLog(std::optional<std::filesystem::path> folder, IHidClock& clock);
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // The folder named by KXHID_TRACE_DIR when it is a writable directory.
    static std::optional<std::filesystem::path> FolderFromEnvironment();

    bool On() const { return folder_.has_value(); }
    // One line of the call log (CR LF added).
    void Call(std::string_view line);
    // Raw bytes handed out by a read / taken by a write.
    void Received(std::span<const std::uint8_t> bytes);
    void Sent(std::span<const std::uint8_t> bytes);
    // name + "! " + milliseconds since construction + ": " + the bytes in lower-case hex.
    void Trace(std::string_view name, std::span<const std::uint8_t> bytes);

private:
    struct Files;
    bool OpenLocked();

    std::optional<std::filesystem::path> folder_;
    IHidClock& clock_;
    std::uint32_t startTick_;
    std::mutex mutex_;  // guards files_ and every write to them
    std::unique_ptr<Files> files_;
    bool openTried_ = false;
};

}  // namespace kxhid
