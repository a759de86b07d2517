/*
 * Takes requests from local clients over a Unix socket and performs them one after another on the
 * slot's record. An event loop, or PollOnce, reports readable descriptors to OnReadable, which
 * accepts connections, collects request bytes, or queues a whole request and drains the queue
 * through Run. A connection stays in pending_ from Accept until it is closed; holding all 12 bytes
 * is what tells a queued or running one from one still waiting. arrival_ has the same keys and
 * gives the order in which waiting connections are dropped.
 */
#include "remote/command_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/errors.h"
#include "remote/command_codes.h"
#include "remote/server_slot.h"
#include "remote/status_map_layout.h"

namespace remote {

namespace {

constexpr std::size_t kRequestBytes = 12;
constexpr int kBacklog = 16;
// Connections still waiting for their request; more are more than any set of clients makes.
constexpr std::size_t kMaxWaitingConnections = 16;

}  // namespace

CommandServer::CommandServer(const std::filesystem::path& folder, int slot, std::uint8_t* slotBytes,
                             Perform perform)
    : path_(ServerSocketPath(folder, static_cast<std::uint32_t>(::getpid()))),
      slot_(slot),
      slotBytes_(slotBytes),
      perform_(std::move(perform)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path_.string();
    // sun_path has 108 bytes on Linux and the NUL needs one, so a path of 107 passes and one of
    // 108 ends here.
    if (text.size() >= sizeof(address.sun_path)) {
        problem_ = "the socket path '" + text + "' is longer than 107 bytes";
        return;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    ::unlink(text.c_str());
    // Accept loops until accept4 fails, so the listening socket must be non-blocking or that loop
    // would hang once no client is left.
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listenFd_, kBacklog) != 0) {
        // errno is read before close, which may overwrite it.
        problem_ = platform::FileErrorText("listen on", path_, platform::ErrorReason(errno));
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
    }
}

CommandServer::~CommandServer() {
    for (const auto& [fd, bytes] : pending_) ::close(fd);
    if (listenFd_ < 0) return;
    ::close(listenFd_);
    ::unlink(path_.c_str());
}

void CommandServer::SetWatch(Watch watch) {
    watch_ = std::move(watch);
    if (watch_ && listenFd_ >= 0) watch_(listenFd_, true);
}

void CommandServer::OnReadable(int fd) {
    if (fd == listenFd_) {
        Accept();
        return;
    }
    auto found = pending_.find(fd);
    // A descriptor closed earlier in the same PollOnce round can still be reported; it is no
    // longer in the map and is ignored.
    if (found == pending_.end()) return;
    std::vector<std::uint8_t>& bytes = found->second;
    std::array<std::uint8_t, kRequestBytes> buffer{};
    // Asks for the missing bytes only: after 5 have come, at most 7 more, so a request never grows
    // past 12.
    const ssize_t got = ::recv(fd, buffer.data(), kRequestBytes - bytes.size(), MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got <= 0) {
        Close(fd);
        return;
    }
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
    if (bytes.size() < kRequestBytes) return;
    // The message and slot words are checked here; the code in bytes 4 to 7 is not used, as Run
    // takes it from the slot.
    if (platform::ReadU32Le(bytes.data()) != kRequestMessage ||
        platform::ReadU32Le(bytes.data() + 8) != static_cast<std::uint32_t>(slot_)) {
        Close(fd);
        return;
    }
    // The watch must end once the request is whole: another call for this descriptor would ask
    // recv for 0 bytes, take the 0 as a hang-up and close a connection that is still queued.
    if (watch_) watch_(fd, false);
    queued_.push_back(fd);
    // A nested call, made while a command pumps events, leaves its request to the outer loop, so
    // perform_ never runs inside itself.
    if (running_) return;
    running_ = true;
    // Run erases map entries, so found and bytes must not be used from here on.
    while (!queued_.empty()) {
        const int next = queued_.front();
        queued_.pop_front();
        Run(next);
    }
    running_ = false;
}

void CommandServer::PollOnce(int timeoutMs) {
    std::vector<pollfd> fds;
    if (listenFd_ >= 0) fds.push_back({listenFd_, POLLIN, 0});
    for (const auto& [fd, bytes] : pending_) {
        // A complete request is left out, as its client's hang-up would make every poll return at
        // once.
        if (bytes.size() < kRequestBytes) fds.push_back({fd, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    // fds is a snapshot because OnReadable adds to and erases from pending_. Any event counts, so
    // that recv also gets to see hang-ups and errors.
    for (const pollfd& p : fds) {
        if (p.revents != 0) OnReadable(p.fd);
    }
}

void CommandServer::Accept() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: a connection that sends nothing gives its one to a client
            // that may, or the listening socket would stay readable for ever.
            if ((errno == EMFILE || errno == ENFILE) && DropOldestWaiting()) continue;
            return;
        }
        ucred peer{};
        socklen_t length = sizeof(peer);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        std::size_t waiting = 0;
        // Each comparison adds 1 or 0, so connections with a whole request do not count towards
        // the limit.
        for (const auto& [open, bytes] : pending_) waiting += bytes.size() < kRequestBytes;
        if (waiting >= kMaxWaitingConnections) DropOldestWaiting();
        pending_[fd];
        // Descriptor numbers are reused and say nothing about age; the counter does.
        arrival_[fd] = ++arrivals_;
        if (watch_) watch_(fd, true);
    }
}

bool CommandServer::DropOldestWaiting() {
    int oldest = -1;
    for (const auto& [fd, bytes] : pending_)
        if (bytes.size() < kRequestBytes && (oldest < 0 || arrival_[fd] < arrival_[oldest]))
            oldest = fd;
    if (oldest < 0) return false;
    Close(oldest);
    return true;
}

void CommandServer::Close(int fd) {
    // The watch ends before the close, since the number may be given to the next connection right
    // after it.
    if (watch_) watch_(fd, false);
    pending_.erase(fd);
    arrival_.erase(fd);
    ::close(fd);
}

bool CommandServer::ClientWaits(int fd) {
    // A client that is gone has closed both ways; one that only stopped writing still waits.
    pollfd client{fd, 0, 0};
    // With no events asked for, poll reports only error and hang-up conditions, and 0 means there
    // are none.
    return ::poll(&client, 1, 0) == 0 || (client.revents & (POLLHUP | POLLERR)) == 0;
}

void CommandServer::Run(int fd) {
    if (ClientWaits(fd)) {
        std::array<std::uint8_t, status_map_layout::kRecordBytes> record;
        std::uint8_t* slotRecord = slotBytes_ + status_map_layout::kRecordOffset;
        std::memcpy(record.data(), slotRecord, record.size());
        perform_(platform::ReadU16Le(slotBytes_ + status_map_layout::kCodeOffset),
                 RecordView(record.data()));
        if (ClientWaits(fd)) std::memcpy(slotRecord, record.data(), record.size());
    }
    // The answer is the same four zero bytes whether or not the command was performed; results
    // travel in the record.
    const std::array<std::uint8_t, 4> answer{};
    // The client may be gone; its answer is then lost and nothing else happens.
    (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // No watch_ call is needed as in Close: OnReadable ended the watch before queuing the
    // connection.
    pending_.erase(fd);
    arrival_.erase(fd);
    ::close(fd);
}

}  // namespace remote
