#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "remote/command_record.h"

namespace platform {
class IClock;
}

namespace remote {

class StatusMap;

// The client's end of the remote-control channel: attached to the status map, it talks to the
// main program serving the current slot. A slot has a server only while that program holds
// "slot-<n>.lock" (its id in the slot alone is not believed: a program that died leaves it).
// An exchange holds "slot-<n>.client.lock", so that clients of one slot take turns with its
// record, copies the record in, sends the request and waits for the answer, and copies the
// record out. One thread at a time (the library serialises its callers).
class ClientChannel {
public:
    // Attaches; IsAttached() false (and Problem()) when the map cannot be had. The current slot
    // is the first of 1..8 with a server, else 8.
    ClientChannel(const std::filesystem::path& folder, platform::IClock& clock);
    ~ClientChannel();
    ClientChannel(const ClientChannel&) = delete;
    ClientChannel& operator=(const ClientChannel&) = delete;

    bool IsAttached() const;
    const std::string& Problem() const;
    StatusMap& Map() { return *map_; }

    // 1..24 addresses a slot; any other number leaves the current slot and returns false.
    bool SelectSlot(int slot);
    int CurrentSlot() const { return slot_; }
    bool HasServer() const;
    // The slot's device status (0, 1, 2), or -1 without a server.
    int GetStatus() const;
    // The 8 name bytes and a NUL into name (9 bytes), 0; without a server "" and -1.
    int ReadName(char* name) const;
    // The record's result word after the server performed code on it, or -1 (record kept)
    // without a server or when the server went away before it answered.
    int Exchange(std::uint16_t code, RecordBytes& record);

private:
    std::unique_ptr<StatusMap> map_;
    std::filesystem::path folder_;
    int slot_ = 8;
};

}  // namespace remote
