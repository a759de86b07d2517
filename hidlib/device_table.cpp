/*
 * Keeps a list of claims, each a device path with the process that holds it, in a file that
 * cooperating processes map into memory. The block starts with a count and the claim entries;
 * process start times sit in a separate array under the same index. List, ClaimIfFree and Remove
 * check that the table is usable, then make a Hold, which takes both locks and repairs the table
 * before they look at it. The methods ending in Locked rely on that Hold and take no lock
 * themselves. Claims of ended processes go in the repair, so a crashed holder does not block a
 * device.
 */
#include "hidlib/device_table.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "hidlib/trace_log.h"
#include "platform/private_folder.h"

namespace kxhid {

namespace {

constexpr char kTableName[] = "kxhidDeviceTable";
constexpr char kLockName[] = "kxhid_DeviceManager.lock";
// The count fills the four bytes before the first entry.
constexpr std::size_t kEntriesAt = 4;
constexpr mode_t kPrivateFile = 0600;

// Lowest byte first, so bytes 1, 2, 0, 0 read as 513. The top byte is widened before the shift
// because 128 or more shifted by 24 does not fit an int.
std::uint32_t ReadU32(const std::uint8_t* at) {
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

void WriteU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t ReadU64(const std::uint8_t* at) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return value;
}

void WriteU64(std::uint8_t* at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool ProcessAlive(std::uint32_t processId) {
    // 0 and ids beyond pid_t's range would ask about process groups or every process.
    const auto pid = static_cast<pid_t>(processId);
    if (pid <= 0) return false;
    // Signal 0 sends nothing and only tests for existence; EPERM means the process exists but
    // belongs to someone else.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks since boot. A process
// id names one process only together with it. 0 when it cannot be read. (The library links
// nothing of the program, so the digits are read here.)
std::uint64_t ProcessStartTime(std::uint32_t processId) {
    const std::string path = "/proc/" + std::to_string(processId) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[1024];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return 0;
    const std::string_view stat(text, static_cast<std::size_t>(got));
    // The name in field 2 may hold blanks and parentheses; the fields after it do not.
    std::size_t at = stat.rfind(')');
    if (at == std::string_view::npos) return 0;
    constexpr int kFieldsAfterName = 20;  // fields 3..22
    // Starting at the closing parenthesis, each round steps past one blank to the start of the
    // next field: the first round reaches field 3, the twentieth field 22.
    for (int field = 0; field < kFieldsAfterName; ++field) {
        at = stat.find(' ', at);
        if (at == std::string_view::npos) return 0;
        ++at;
    }
    std::uint64_t ticks = 0;
    bool digits = false;
    for (; at < stat.size() && stat[at] >= '0' && stat[at] <= '9'; ++at) {
        const auto digit = static_cast<std::uint64_t>(stat[at] - '0');
        // Tested before multiplying, so a number too large for 64 bits gives 0 (unknown) instead
        // of a wrapped value.
        if (ticks > (UINT64_MAX - digit) / 10) return 0;
        ticks = ticks * 10 + digit;
        digits = true;
    }
    return digits ? ticks : 0;
}

// Returns a descriptor the caller must close, or -1. A symbolic link as the last path component is
// refused, and the type and owner are checked on the open descriptor, so the answer holds for the
// very file that is used.
int OpenPrivateFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kPrivateFile);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// The process mutex and the file lock, taken together for one table operation.
class DeviceTable::Hold {
public:
    // The mutex comes first because a flock belongs to the open file: threads sharing lockFd_
    // would not keep each other out. Repairing here means no operation works on a damaged table or
    // on claims of ended processes.
    explicit Hold(DeviceTable& table) : table_(table), lock_(table.mutex_) {
        while (::flock(table_.lockFd_, LOCK_EX) != 0 && errno == EINTR) {
        }
        table_.RepairLocked();
    }
    // The file lock goes in the body, before the members are destroyed, so the mutex is released
    // last.
    ~Hold() { ::flock(table_.lockFd_, LOCK_UN); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    DeviceTable& table_;
    std::lock_guard<std::mutex> lock_;
};

std::optional<std::filesystem::path> DeviceTable::DefaultFolder() {
    // Not under XDG_RUNTIME_DIR: two processes of one user, one started with it and one
    // without (a service, a cron job), would keep two tables and open one instrument twice.
    const std::filesystem::path folder = platform::UserRuntimeFolder(platform::kHidTableFolderName);
    if (PrepareFolder(folder)) return folder;
    return std::nullopt;
}

bool DeviceTable::PrepareFolder(const std::filesystem::path& folder) {
    // An empty result from the platform call counts as success.
    return platform::PreparePrivateFolder(folder).empty();
}

DeviceTable::DeviceTable(const std::filesystem::path& folder, TraceLog& trace) : trace_(trace) {
    const int tableFd = OpenPrivateFile(folder / kTableName);
    lockFd_ = OpenPrivateFile(folder / kLockName);
    if (tableFd < 0 || lockFd_ < 0) {
        trace_.Call("table: cannot open the claim table in '" + folder.string() + "'");
        if (tableFd >= 0) ::close(tableFd);
        return;
    }
    // Growing a new (empty) file gives the zeros a new table starts with; a table another
    // process made has its size already and keeps its claims.
    struct stat info {};
    // This runs without the lock. If two processes both find a new file short, the second
    // ftruncate sets the size it already has and leaves the contents alone.
    if (::fstat(tableFd, &info) == 0 && (static_cast<std::size_t>(info.st_size) >= kTableBytes ||
                                         ::ftruncate(tableFd, kTableBytes) == 0)) {
        void* view = ::mmap(nullptr, kTableBytes, PROT_READ | PROT_WRITE, MAP_SHARED, tableFd, 0);
        // The mapping outlives the descriptor, so tableFd can be closed below; lockFd_ stays open
        // because every Hold locks through it.
        if (view != MAP_FAILED) view_ = static_cast<std::uint8_t*>(view);
    }
    ::close(tableFd);
    if (view_ == nullptr) trace_.Call("table: cannot map '" + (folder / kTableName).string() + "'");
}

DeviceTable::~DeviceTable() {
    if (view_ != nullptr) ::munmap(view_, kTableBytes);
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::uint32_t DeviceTable::CountLocked() const { return ReadU32(view_); }

void DeviceTable::SetCountLocked(std::uint32_t count) { WriteU32(view_, count); }

// Copies the path out of the mapping, so a Claim stays valid after the lock is released. The
// process id follows the fixed-size path field.
DeviceTable::Claim DeviceTable::EntryLocked(std::size_t index) const {
    const std::uint8_t* entry = view_ + kEntriesAt + kEntryBytes * index;
    const auto* text = reinterpret_cast<const char*>(entry);
    return Claim{std::string(text, ::strnlen(text, kPathBytes)), ReadU32(entry + kPathBytes)};
}

std::uint64_t DeviceTable::StartTimeLocked(std::size_t index) const {
    return ReadU64(view_ + kStartTimesAt + kStartTimeBytes * index);
}

// Needs index below count. Both arrays close the gap in step, or a claim would be paired with
// another process's start time. With count 3 and index 0, entries 1 and 2 move to 0 and 1, slot 2
// is zeroed and the count becomes 2.
void DeviceTable::RemoveLocked(std::size_t index) {
    const std::uint32_t count = CountLocked();
    std::uint8_t* entry = view_ + kEntriesAt + kEntryBytes * index;
    std::memmove(entry, entry + kEntryBytes, kEntryBytes * (count - index - 1));
    std::memset(view_ + kEntriesAt + kEntryBytes * (count - 1), 0, kEntryBytes);
    std::uint8_t* start = view_ + kStartTimesAt + kStartTimeBytes * index;
    std::memmove(start, start + kStartTimeBytes, kStartTimeBytes * (count - index - 1));
    std::memset(view_ + kStartTimesAt + kStartTimeBytes * (count - 1), 0, kStartTimeBytes);
    SetCountLocked(count - 1);
}

void DeviceTable::RepairLocked() {
    std::uint32_t count = CountLocked();
    // The count is checked before the loop uses it as a bound, since a damaged one could lead past
    // the mapping. A path field without a terminating zero counts as damage too.
    bool broken = count > kMaxEntries;
    for (std::size_t i = 0; !broken && i < count; ++i) {
        const auto* path = reinterpret_cast<const char*>(view_ + kEntriesAt + kEntryBytes * i);
        broken = ::strnlen(path, kPathBytes) == kPathBytes;
    }
    if (broken) {
        trace_.Call("table: damaged (count " + std::to_string(count) + "), cleared");
        // Zeroing the whole block also sets the count to 0, which leaves a valid empty table.
        std::memset(view_, 0, kTableBytes);
        return;
    }
    // Runs from the end, so that RemoveLocked shifts down only entries already checked and none is
    // skipped.
    for (std::size_t i = count; i-- > 0;) {
        const Claim claim = EntryLocked(i);
        const std::uint64_t started = StartTimeLocked(i);
        // Without both start times (a claim of an older library, no /proc) the id alone counts.
        const std::uint64_t running = started != 0 ? ProcessStartTime(claim.processId) : 0;
        // Differing start times mean the id was reused: a claim stored with 500 whose id now
        // belongs to a process started at 900 is dropped, although that process is alive.
        const bool sameProcess = started == 0 || running == 0 || running == started;
        if (ProcessAlive(claim.processId) && sameProcess) continue;
        trace_.Call("table: claim of '" + claim.path + "' by ended process " +
                    std::to_string(claim.processId) + " dropped");
        RemoveLocked(i);
    }
}

std::vector<DeviceTable::Claim> DeviceTable::List() {
    std::vector<Claim> claims;
    if (!IsUsable()) return claims;
    // Comes after the usable check because its repair already reads the mapping.
    Hold hold(*this);
    for (std::size_t i = 0; i < CountLocked(); ++i) claims.push_back(EntryLocked(i));
    return claims;
}

bool DeviceTable::ClaimIfFree(const std::string& path, std::uint32_t processId) {
    // The path must leave room for its terminating zero, or the next repair would take the table
    // for damaged. One with a zero inside would be stored cut short and never match itself again.
    if (!IsUsable() || path.size() >= kPathBytes || path.find('\0') != std::string::npos)
        return false;
    // One Hold covers the search and the write, so two processes cannot both find the path free.
    Hold hold(*this);
    const std::uint32_t count = CountLocked();
    for (std::size_t i = 0; i < count; ++i)
        if (EntryLocked(i).path == path) return false;
    if (count >= kMaxEntries) {
        trace_.Call("table: full, '" + path + "' not claimed");
        return false;
    }
    std::uint8_t* entry = view_ + kEntriesAt + kEntryBytes * count;
    // Clearing the slot first supplies the zero that ends the path.
    std::memset(entry, 0, kEntryBytes);
    std::memcpy(entry, path.data(), path.size());
    WriteU32(entry + kPathBytes, processId);
    // An unreadable start time is stored as 0, and later repairs then go by the process id alone.
    WriteU64(view_ + kStartTimesAt + kStartTimeBytes * count, ProcessStartTime(processId));
    // Raised last, so the slot counts only once its entry and start time are filled in.
    SetCountLocked(count + 1);
    return true;
}

// Matches the path alone and ignores the process id, so only the holder of a claim should call it.
// An unknown path changes nothing.
void DeviceTable::Remove(const std::string& path) {
    if (!IsUsable()) return;
    Hold hold(*this);
    for (std::size_t i = 0; i < CountLocked(); ++i) {
        if (EntryLocked(i).path == path) {
            RemoveLocked(i);
            return;
        }
    }
}

// The lock is already released when this returns, so the answer may be out of date; to take a
// device, rely on the result of ClaimIfFree.
bool DeviceTable::IsFree(const std::string& path) {
    const std::vector<Claim> claims = List();
    return std::none_of(claims.begin(), claims.end(),
                        [&](const Claim& claim) { return claim.path == path; });
}

}  // namespace kxhid
