#include "hidlib/device_table.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hidlib/trace_log.h"

namespace kxhid {

namespace {

constexpr char kTableName[] = "kxhidDeviceTable";
constexpr char kLockName[] = "kxhid_DeviceManager.lock";
constexpr std::size_t kEntriesAt = 4;
constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

std::uint32_t ReadU32(const std::uint8_t* at) {
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

void WriteU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool ProcessAlive(std::uint32_t processId) {
    if (processId == 0) return false;
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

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
    explicit Hold(DeviceTable& table) : table_(table), lock_(table.mutex_) {
        while (::flock(table_.lockFd_, LOCK_EX) != 0 && errno == EINTR) {
        }
        table_.RepairLocked();
    }
    ~Hold() { ::flock(table_.lockFd_, LOCK_UN); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    DeviceTable& table_;
    std::lock_guard<std::mutex> lock_;
};

std::optional<std::filesystem::path> DeviceTable::DefaultFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
        const std::filesystem::path folder = std::filesystem::path(runtime) / "kxhid";
        if (PrepareFolder(folder)) return folder;
    }
    const std::filesystem::path folder = "/tmp/kxhid-" + std::to_string(::geteuid());
    if (PrepareFolder(folder)) return folder;
    return std::nullopt;
}

bool DeviceTable::PrepareFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), kPrivateFolder) != 0 && errno != EEXIST) return false;
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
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
    if (::fstat(tableFd, &info) == 0 && (static_cast<std::size_t>(info.st_size) >= kTableBytes ||
                                         ::ftruncate(tableFd, kTableBytes) == 0)) {
        void* view = ::mmap(nullptr, kTableBytes, PROT_READ | PROT_WRITE, MAP_SHARED, tableFd, 0);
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

DeviceTable::Claim DeviceTable::EntryLocked(std::size_t index) const {
    const std::uint8_t* entry = view_ + kEntriesAt + kEntryBytes * index;
    const auto* text = reinterpret_cast<const char*>(entry);
    return Claim{std::string(text, ::strnlen(text, kPathBytes)), ReadU32(entry + kPathBytes)};
}

void DeviceTable::RemoveLocked(std::size_t index) {
    const std::uint32_t count = CountLocked();
    std::uint8_t* entry = view_ + kEntriesAt + kEntryBytes * index;
    std::memmove(entry, entry + kEntryBytes, kEntryBytes * (count - index - 1));
    std::memset(view_ + kEntriesAt + kEntryBytes * (count - 1), 0, kEntryBytes);
    SetCountLocked(count - 1);
}

void DeviceTable::RepairLocked() {
    std::uint32_t count = CountLocked();
    bool broken = count > kMaxEntries;
    for (std::size_t i = 0; !broken && i < count; ++i) {
        const auto* path = reinterpret_cast<const char*>(view_ + kEntriesAt + kEntryBytes * i);
        broken = ::strnlen(path, kPathBytes) == kPathBytes;
    }
    if (broken) {
        trace_.Call("table: damaged (count " + std::to_string(count) + "), cleared");
        std::memset(view_, 0, kTableBytes);
        return;
    }
    for (std::size_t i = count; i-- > 0;) {
        const Claim claim = EntryLocked(i);
        if (ProcessAlive(claim.processId)) continue;
        trace_.Call("table: claim of '" + claim.path + "' by ended process " +
                    std::to_string(claim.processId) + " dropped");
        RemoveLocked(i);
    }
}

std::vector<DeviceTable::Claim> DeviceTable::List() {
    std::vector<Claim> claims;
    if (!IsUsable()) return claims;
    Hold hold(*this);
    for (std::size_t i = 0; i < CountLocked(); ++i) claims.push_back(EntryLocked(i));
    return claims;
}

bool DeviceTable::ClaimIfFree(const std::string& path, std::uint32_t processId) {
    if (!IsUsable() || path.size() >= kPathBytes || path.find('\0') != std::string::npos)
        return false;
    Hold hold(*this);
    const std::uint32_t count = CountLocked();
    for (std::size_t i = 0; i < count; ++i)
        if (EntryLocked(i).path == path) return false;
    if (count >= kMaxEntries) {
        trace_.Call("table: full, '" + path + "' not claimed");
        return false;
    }
    std::uint8_t* entry = view_ + kEntriesAt + kEntryBytes * count;
    std::memset(entry, 0, kEntryBytes);
    std::memcpy(entry, path.data(), path.size());
    WriteU32(entry + kPathBytes, processId);
    SetCountLocked(count + 1);
    return true;
}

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

bool DeviceTable::IsFree(const std::string& path) {
    const std::vector<Claim> claims = List();
    return std::none_of(claims.begin(), claims.end(),
                        [&](const Claim& claim) { return claim.path == path; });
}

}  // namespace kxhid
