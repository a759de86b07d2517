/*
 * Maps a shared file into memory and counts the StatusMap objects attached to it. Attach prepares
 * the folder, takes the mutex, opens and sizes the file, maps it, trades its lock for a shared one
 * and adds one to the count; the destructor takes one off and unmaps. A failure up to the mapping
 * leaves a message in problem_ and no view, and Slot and AttachCount then give null and 0.
 */
#include "remote/status_map.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/private_folder.h"
#include "remote/runtime_file.h"
#include "remote/status_map_layout.h"

namespace remote {

namespace {

constexpr char kMapName[] = "KELVOSOFTstatus";
constexpr char kMutexName[] = "KELVO REMOTEMUTEX.lock";
// Limits the wait for the mutex and also the wait for the shared lock in Attach.
constexpr std::uint32_t kMutexWaitMs = 1000;

std::string MapProblem(const char* what, const std::filesystem::path& folder,
                       const std::string& reason) {
    return std::string(what) + " in '" + folder.string() + "': " + reason;
}

}  // namespace

StatusMap::StatusMap(const std::filesystem::path& folder, platform::IClock& clock)
    : folder_(folder), clock_(clock) {
    Attach();
}

StatusMap::~StatusMap() {
    if (view_ == nullptr) return;
    // Must come before the unmapping, since the count is written through view_.
    ChangeAttachCount(-1);
    ::munmap(view_, status_map_layout::kMapBytes);
}

std::uint16_t StatusMap::AttachCount() const {
    return view_ == nullptr ? 0
                            : platform::ReadU16Le(view_ + status_map_layout::kAttachCountOffset);
}

std::uint8_t* StatusMap::Slot(int slot) const {
    // Slots are numbered from 1, so 0 gives null.
    if (view_ == nullptr || slot < 1 || slot > status_map_layout::kSlotCount) return nullptr;
    return view_ + status_map_layout::SlotOffset(slot);
}

void StatusMap::Attach() {
    constexpr char kCreate[] = "Can't Create Memory Map";
    if (std::string refused = platform::PreparePrivateFolder(folder_); !refused.empty()) {
        problem_ = MapProblem(kCreate, folder_, refused);
        return;
    }
    // Taken after the folder is prepared, because the mutex is itself a file in that folder.
    Mutex mutex(*this);
    file_ = std::make_unique<RuntimeFile>(folder_ / kMapName);
    if (!file_->IsOpen()) {
        problem_ = MapProblem(kCreate, folder_, platform::ErrorReason(file_->OpenError()));
        return;
    }
    // Nobody else attached: whatever the file holds is left over from processes that are gone.
    const bool alone = file_->TryExclusive();
    // Cutting the file to nothing and growing it again below makes the whole map read as zeros.
    if (alone && ::ftruncate(file_->Descriptor(), 0) != 0) {
        problem_ = MapProblem(kCreate, folder_, platform::ErrorReason(errno));
        return;
    }
    struct stat info {};
    // Only a file that is too short is grown; one that others have mapped keeps its contents.
    if (::fstat(file_->Descriptor(), &info) != 0 ||
        (static_cast<std::size_t>(info.st_size) < status_map_layout::kMapBytes &&
         ::ftruncate(file_->Descriptor(), status_map_layout::kMapBytes) != 0)) {
        problem_ = MapProblem(kCreate, folder_, platform::ErrorReason(errno));
        return;
    }
    void* view = ::mmap(nullptr, status_map_layout::kMapBytes, PROT_READ | PROT_WRITE, MAP_SHARED,
                        file_->Descriptor(), 0);
    if (view == MAP_FAILED) {
        problem_ = MapProblem("Can't View Memory Map", folder_, platform::ErrorReason(errno));
        return;
    }
    view_ = static_cast<std::uint8_t*>(view);
    // Converting the lock is not atomic, but every attach runs under the mutex, so no other
    // attach can see the map unlocked in between.
    platform::WaitUntil(clock_, kMutexWaitMs, [this] { return file_->TryShared(); });
    // ChangeAttachCount would create a second Mutex, which this one shuts out even within the same
    // process, so it would wait its full time and change nothing.
    ChangeAttachCountHeld(mutex, +1);
}

void StatusMap::ChangeAttachCount(int delta) {
    Mutex mutex(*this);
    ChangeAttachCountHeld(mutex, delta);
}

void StatusMap::ChangeAttachCountHeld(const Mutex& mutex, int delta) {
    // Without the mutex, another process could change the count between the read and the write, so
    // it is left alone.
    if (!mutex.Held()) return;
    std::uint8_t* at = view_ + status_map_layout::kAttachCountOffset;
    const int count = platform::ReadU16Le(at) + delta;
    // A result out of range is not stored: 0 minus 1 stays 0 and does not wrap to 65535.
    if (count >= 0 && count <= 0xFFFF) platform::WriteU16Le(at, static_cast<std::uint16_t>(count));
}

StatusMap::Mutex::Mutex(StatusMap& map)
    : file_(std::make_unique<RuntimeFile>(map.Folder() / kMutexName)) {
    if (!file_->IsOpen()) return;
    // Stays false when the wait runs out, so code that needs the lock must ask Held().
    held_ =
        platform::WaitUntil(map.Clock(), kMutexWaitMs, [this] { return file_->TryExclusive(); });
}

StatusMap::Mutex::~Mutex() {
    if (held_) file_->Unlock();
}

}  // namespace remote
