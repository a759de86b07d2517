#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {
class IClock;
}

namespace remote {

class RuntimeFile;

// This process's attachment to the shared status map: the file "KELVOSOFTstatus" in the
// runtime folder, 60000 bytes, mapped shared. Every attached process holds a shared flock on
// it; the process that attaches while nobody else is attached gets it exclusively and zeroes
// the map first. The file is never unlinked. The attach count at offset 6 changes only under
// the map mutex and never below 0. Owned by the server or by the library's channel; one
// thread at a time.
class StatusMap {
public:
    // Attaches. When the folder is refused or the map cannot be opened, sized or mapped,
    // IsAttached() is false and Problem() says so ("Can't Create Memory Map ..." or "Can't
    // View Memory Map ...", naming the folder).
    StatusMap(const std::filesystem::path& folder, platform::IClock& clock);
    ~StatusMap();
    StatusMap(const StatusMap&) = delete;
    StatusMap& operator=(const StatusMap&) = delete;

    bool IsAttached() const { return view_ != nullptr; }
    const std::string& Problem() const { return problem_; }
    const std::filesystem::path& Folder() const { return folder_; }
    platform::IClock& Clock() { return clock_; }

    std::uint16_t AttachCount() const;
    // Slot 1..24 of the map (its first byte); null when not attached or out of range.
    std::uint8_t* Slot(int slot) const;

    // The map mutex: flock on "KELVO REMOTEMUTEX.lock", tried for at most 1000 ms.
    class Mutex {
    public:
        explicit Mutex(StatusMap& map);
        ~Mutex();
        Mutex(const Mutex&) = delete;
        Mutex& operator=(const Mutex&) = delete;
        // False after a time-out or when the lock file is unusable; the caller goes on without.
        bool Held() const { return held_; }

    private:
        std::unique_ptr<RuntimeFile> file_;
        bool held_ = false;
    };

private:
    void Attach();
    void ChangeAttachCount(int delta);
    void ChangeAttachCountHeld(const Mutex& mutex, int delta);

    std::filesystem::path folder_;
    platform::IClock& clock_;
    std::unique_ptr<RuntimeFile> file_;  // holds the shared flock while attached
    std::uint8_t* view_ = nullptr;       // kMapBytes, shared
    std::string problem_;
};

}  // namespace remote
