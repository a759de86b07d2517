#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "remote/command_record.h"

namespace remote {

// The server's end of the request channel: the Unix socket "server-<pid>.sock" in the runtime
// folder. A client connects, sends one 12-byte request {5266, code, slot} (three little-endian
// u32) and waits for the 4-byte answer 0, sent once the command was performed on the slot's
// record. Clients of another user are closed at once (SO_PEERCRED), and so is a request for a
// slot other than ours. The bytes of a request are gathered as they come, never waited for, so
// a client that stops mid-request cannot hold the program; answers are written without
// SIGPIPE, so a client killed meanwhile cannot end it. A request that completes while a
// command runs (its waits pump events) is queued and performed after it. A command is performed
// on a copy of the slot's record, which goes back only while its client still waits: a client
// killed meanwhile gives its turn up, and the next one may already have written its own request
// into the slot. A request whose client is gone before it runs is not performed. GUI thread.
class CommandServer {
public:
    // Performs the command of the code on its record, answering in the record in place.
    using Perform = std::function<void(std::uint16_t code, RecordView record)>;
    // Asks the event loop to watch fd for reading (true) or to stop (false).
    using Watch = std::function<void(int fd, bool watch)>;

    // Removes a stale socket of this process id first. When the path is too long or the
    // socket cannot be made, IsListening() is false and Problem() says why.
    // slotBytes: the slot's bytes in the status map, which outlive the server.
    CommandServer(const std::filesystem::path& folder, int slot, std::uint8_t* slotBytes,
                  Perform perform);
    ~CommandServer();
    CommandServer(const CommandServer&) = delete;
    CommandServer& operator=(const CommandServer&) = delete;

    bool IsListening() const { return listenFd_ >= 0; }
    const std::string& Problem() const { return problem_; }
    const std::filesystem::path& SocketPath() const { return path_; }

    // Called at once for the listening socket, later for each connection.
    void SetWatch(Watch watch);
    // fd (one SetWatch named) is readable.
    void OnReadable(int fd);
    // For a program without an event loop: waits up to timeoutMs for the watched descriptors
    // and handles what is readable.
    void PollOnce(int timeoutMs);

private:
    void Accept();
    // Closes the connection that has waited longest for its request; false when none waits.
    bool DropOldestWaiting();
    void Close(int fd);
    void Run(int fd);
    // Whether the client of fd still waits for its answer: a client killed meanwhile has
    // closed its end.
    static bool ClientWaits(int fd);

    std::filesystem::path path_;
    int slot_;
    std::uint8_t* slotBytes_;
    Perform perform_;
    Watch watch_;
    int listenFd_ = -1;
    std::string problem_;
    std::map<int, std::vector<std::uint8_t>> pending_;  // connection -> request bytes so far
    std::map<int, std::uint64_t> arrival_;              // connection -> when it was accepted
    std::uint64_t arrivals_ = 0;
    std::deque<int> queued_;  // connections with a whole request, waiting for the running one
    bool running_ = false;
};

}  // namespace remote
