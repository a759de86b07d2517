#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace remote {

class RuntimeFile;
class StatusMap;

// The slot a main program serves, claimed for its life. A slot is in service while its
// "slot-<n>.lock" is held: the claim takes the first of slots 1 to 23 whose lock can be taken
// (so the slot of a server that died is free again), under the map mutex, and leaves the
// slot's server word 0: clients see the slot free until Publish(), which the owner calls once
// its request socket listens, so a client that sees a server can send at once. Slot 24 is
// never served. The destructor clears the server word (name and status stay) and drops the
// lock. GUI thread only.
class ServerSlot {
public:
    explicit ServerSlot(StatusMap& map);
    ~ServerSlot();
    ServerSlot(const ServerSlot&) = delete;
    ServerSlot& operator=(const ServerSlot&) = delete;

    // 1..23, or 0 when every slot is served by another program (no remote control then).
    int Number() const { return number_; }
    // The slot's bytes in the map; null when no slot was claimed.
    std::uint8_t* Bytes() const;

    // Writes this process's id as the slot's server word: requests are answered from now on.
    void Publish();
    // Clears the server word: requests are no longer answered.
    void Withdraw();

    // The first 8 characters of serial, then a NUL when it is shorter.
    void SetName(std::string_view serial);
    void SetStatus(std::uint16_t status);

private:
    StatusMap& map_;
    std::unique_ptr<RuntimeFile> lock_;
    int number_ = 0;
};

// "slot-<n>.lock" and "slot-<n>.client.lock" in the runtime folder.
std::filesystem::path SlotLockPath(const std::filesystem::path& folder, int slot);
std::filesystem::path SlotClientLockPath(const std::filesystem::path& folder, int slot);
// "server-<pid>.sock": where the server of that process id listens.
std::filesystem::path ServerSocketPath(const std::filesystem::path& folder, std::uint32_t pid);

}  // namespace remote
