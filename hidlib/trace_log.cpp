/*
 * Appends diagnostic lines and raw bytes to four files that share one mutex, one Files object and
 * one open attempt. Each writer returns early when no folder was given, then takes the lock, lets
 * OpenLocked create the files on first use and appends through LogFile. A file that failed to open
 * holds descriptor -1 and swallows its bytes, so the other three go on working.
 */
#include "hidlib/trace_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

namespace kxhid {

namespace {

// A log file descriptor that closes itself.
class LogFile {
public:
    LogFile() = default;
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, and mode
    // 0600 limits a newly created file to its owner.
    explicit LogFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)) {}
    ~LogFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Loops because write may take only a part: 4 of 10 bytes taken leaves 6 for the next turn. An
    // error or a zero count drops the rest silently.
    void Append(std::string_view bytes) {
        while (fd_ >= 0 && !bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

private:
    int fd_ = -1;
};

// The view borrows the bytes, so it is good only while the caller's buffer lives.
std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

struct TraceLog::Files {
    LogFile calls;
    LogFile received;
    LogFile sent;
    LogFile trace;

    explicit Files(const std::filesystem::path& folder)
        : calls(folder / "FTDIEmuLog.txt"),
          received(folder / "RxLog.bin"),
          sent(folder / "TxLog.bin"),
          trace(folder / "Trace-Log.txt") {}
};

TraceLog::TraceLog(std::optional<std::filesystem::path> folder, IHidClock& clock)
    : folder_(std::move(folder)), clock_(clock), startTick_(clock.TickCount()) {}

TraceLog::~TraceLog() = default;

std::optional<std::filesystem::path> TraceLog::FolderFromEnvironment() {
    const char* folder = std::getenv("KXHID_TRACE_DIR");
    if (folder == nullptr || *folder == '\0') return std::nullopt;
    struct stat info {};
    if (::stat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || ::access(folder, W_OK) != 0)
        return std::nullopt;
    return std::filesystem::path(folder);
}

bool TraceLog::OpenLocked() {
    // Needs mutex_ held and a folder present. The flag goes up before the files are built, so a
    // failed attempt is not repeated on every later call.
    if (!openTried_) {
        openTried_ = true;
        files_ = std::make_unique<Files>(*folder_);
    }
    return files_ != nullptr;
}

void TraceLog::Call(std::string_view line) {
    if (!On()) return;
    std::lock_guard lock(mutex_);
    if (OpenLocked()) files_->calls.Append(std::string(line) + "\r\n");
}

void TraceLog::Received(std::span<const std::uint8_t> bytes) {
    if (!On() || bytes.empty()) return;
    std::lock_guard lock(mutex_);
    if (OpenLocked()) files_->received.Append(AsText(bytes));
}

void TraceLog::Sent(std::span<const std::uint8_t> bytes) {
    if (!On() || bytes.empty()) return;
    std::lock_guard lock(mutex_);
    if (OpenLocked()) files_->sent.Append(AsText(bytes));
}

void TraceLog::Trace(std::string_view name, std::span<const std::uint8_t> bytes) {
    if (!On()) return;
    static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    // Integers only: std::to_string does not follow the locale for them.
    std::string line = std::string(name) + "! " +
                       std::to_string(TicksSince(startTick_, clock_.TickCount())) + ": ";
    for (std::uint8_t byte : bytes) {
        // High half first: 0x3A becomes "3a".
        line += kHex[byte >> 4];
        line += kHex[byte & 0x0F];
    }
    line += "\r\n";
    // The line is built and stamped before the lock, so two threads can write their lines in the
    // opposite order of their ticks.
    std::lock_guard lock(mutex_);
    if (OpenLocked()) files_->trace.Append(line);
}

}  // namespace kxhid
