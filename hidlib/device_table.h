#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kxhid {

class TraceLog;

// The claims of all processes of this user that load the library: the file
// "kxhidDeviceTable" shared by mapping, locked with flock on "kxhid_DeviceManager.lock" beside
// it (and a mutex for the threads of this process, which share one lock descriptor).
//
// Layout, little-endian, 8448 bytes: entry count (u32) at 0; entry i at 4 + 264 * i: the device
// path (260 bytes, NUL-terminated) and the claiming process id (u32). Entries are packed from
// 0 in the order of claiming; at most 31 fit (4 + 31 * 264 = 8188). Matching is by path alone.
// The spare bytes after the entries hold a side array: at 8188 + 8 * i the start time of the
// process that made claim i (u64, clock ticks since boot as /proc/<pid>/stat gives it; 0 when
// unknown), packed along with the entries.
//
// Every locked operation first repairs the table: a count above 31 or a path without its NUL
// resets it (logged), and claims of processes that no longer exist are dropped, so a killed
// owner does not hide its device for ever. A process id the system gave again to a new process
// does not keep a claim: a claim whose start time differs from its process's is dropped too.
// Safe from any thread.
class DeviceTable {
public:
    static constexpr std::size_t kTableBytes = 8448;
    static constexpr std::size_t kEntryBytes = 264;
    static constexpr std::size_t kPathBytes = 260;
    static constexpr std::size_t kMaxEntries = 31;
    static constexpr std::size_t kStartTimesAt = 4 + kMaxEntries * kEntryBytes;
    static constexpr std::size_t kStartTimeBytes = 8;
    static_assert(kStartTimesAt + kMaxEntries * kStartTimeBytes <= kTableBytes);

    struct Claim {
        std::string path;
        std::uint32_t processId = 0;

        bool operator==(const Claim&) const = default;
    };

    // The folder for the table, "kxhid-<euid>" under the runtime root
    // (platform/private_folder.h), created 0700. None when it is a symlink, not ours or open
    // to others.
    static std::optional<std::filesystem::path> DefaultFolder();
    // Makes folder (0700) when missing; true when it is a real folder of ours closed to others.
    static bool PrepareFolder(const std::filesystem::path& folder);

    // Opens or creates the table in folder (which PrepareFolder accepted); a new table is all
    // zeros, an existing one is kept. IsUsable tells whether that worked.
    DeviceTable(const std::filesystem::path& folder, TraceLog& trace);
    ~DeviceTable();
    DeviceTable(const DeviceTable&) = delete;
    DeviceTable& operator=(const DeviceTable&) = delete;

    bool IsUsable() const { return view_ != nullptr && lockFd_ >= 0; }

    std::vector<Claim> List();
    // Under one hold of the lock: adds the claim, with the start time of process processId,
    // when no entry has the path. False when the path is claimed, too long, the table is full
    // or unusable.
    bool ClaimIfFree(const std::string& path, std::uint32_t processId);
    // Removes the first entry with the path and packs the rest down.
    void Remove(const std::string& path);
    bool IsFree(const std::string& path);

private:
    class Hold;
    // Under the lock: repairs the table and drops the claims of dead processes.
    void RepairLocked();
    std::uint32_t CountLocked() const;
    Claim EntryLocked(std::size_t index) const;
    void SetCountLocked(std::uint32_t count);
    void RemoveLocked(std::size_t index);
    std::uint64_t StartTimeLocked(std::size_t index) const;

    TraceLog& trace_;
    std::mutex mutex_;  // orders this process's threads; flock orders the processes
    int lockFd_ = -1;
    std::uint8_t* view_ = nullptr;  // kTableBytes, shared
};

}  // namespace kxhid
