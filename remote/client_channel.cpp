/*
 * Connects a client to one slot of the status map and carries commands to the server behind it.
 * Name, status and command record travel through the map's memory; a Unix socket carries just a
 * 12-byte request and a 4-byte answer. Exchange, GetStatus and ReadName call HasServer first, and
 * its null check is what lets them use the slot pointer unchecked afterwards. Exchange then
 * depends on a fixed order: lock, record, request, answer, record.
 */
#include "remote/client_channel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/byte_order.h"
#include "remote/command_codes.h"
#include "remote/runtime_file.h"
#include "remote/server_slot.h"
#include "remote/status_map.h"
#include "remote/status_map_layout.h"

namespace remote {

namespace layout = status_map_layout;

namespace {

constexpr int kFirstChoiceSlots = 8;

// A connected socket, closed when it goes.
class Connection {
public:
    explicit Connection(const std::filesystem::path& path)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string text = path.string();
        // The path must fit sun_path together with its NUL, so a text exactly as long as the array
        // is refused too; connected_ then stays false and Ask fails without using the socket.
        if (fd_ < 0 || text.size() >= sizeof(address.sun_path)) return;
        std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~Connection() {
        if (fd_ >= 0) ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends request whole, then waits for the 4-byte answer; false when the server is gone.
    bool Ask(std::array<std::uint8_t, 12> request) {
        if (!connected_ || !Transfer(request.data(), request.size(), true)) return false;
        // The answer's content is not looked at: its arrival is the signal that the record can be
        // read.
        std::array<std::uint8_t, 4> answer{};
        return Transfer(answer.data(), answer.size(), false);
    }

private:
    bool Transfer(std::uint8_t* bytes, std::size_t count, bool sending) {
        std::size_t done = 0;
        while (done < count) {
            // A stream socket may move fewer bytes than asked, hence the loop. MSG_NOSIGNAL turns
            // a vanished peer into an error return instead of a SIGPIPE, which by default ends the
            // process.
            const ssize_t n = sending ? ::send(fd_, bytes + done, count - done, MSG_NOSIGNAL)
                                      : ::recv(fd_, bytes + done, count - done, 0);
            if (n < 0 && errno == EINTR) continue;
            // Zero from recv means the peer closed before all the bytes came.
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    int fd_;
    bool connected_ = false;
};

}  // namespace

ClientChannel::ClientChannel(const std::filesystem::path& folder, platform::IClock& clock)
    : map_(std::make_unique<StatusMap>(folder, clock)), folder_(folder) {
    for (int slot = 1; slot <= kFirstChoiceSlots; ++slot) {
        slot_ = slot;
        if (HasServer()) return;
    }
    slot_ = kFirstChoiceSlots;
}

ClientChannel::~ClientChannel() {
    if (std::uint8_t* bytes = map_->Slot(slot_))
        platform::WriteU32Le(bytes + layout::kClientOffset, 0);
}

bool ClientChannel::IsAttached() const { return map_->IsAttached(); }

const std::string& ClientChannel::Problem() const { return map_->Problem(); }

bool ClientChannel::SelectSlot(int slot) {
    if (slot < 1 || slot > layout::kSlotCount) return false;
    slot_ = slot;
    return true;
}

bool ClientChannel::HasServer() const {
    const std::uint8_t* bytes = map_->Slot(slot_);
    if (bytes == nullptr || platform::ReadU32Le(bytes + layout::kServerOffset) == 0) return false;
    RuntimeFile lock(SlotLockPath(folder_, slot_));
    // Taking the lock, even shared, proves that no server holds it.
    if (!lock.IsOpen() || lock.TryShared()) return false;
    return true;
}

int ClientChannel::GetStatus() const {
    if (!HasServer()) return -1;
    return platform::ReadU16Le(map_->Slot(slot_) + layout::kStatusOffset);
}

int ClientChannel::ReadName(char* name) const {
    if (!HasServer()) {
        name[0] = 0;
        return -1;
    }
    std::memcpy(name, map_->Slot(slot_) + layout::kNameOffset, layout::kNameBytes);
    name[layout::kNameBytes] = 0;
    return 0;
}

int ClientChannel::Exchange(std::uint16_t code, RecordBytes& record) {
    if (!HasServer()) return -1;
    RuntimeFile turn(SlotClientLockPath(folder_, slot_));
    if (!turn.LockExclusive()) return -1;
    std::uint8_t* bytes = map_->Slot(slot_);
    const std::uint32_t server = platform::ReadU32Le(bytes + layout::kServerOffset);
    // Record and code must be in the map before the request goes out, because the request itself
    // holds only three little-endian words: for code 105 on slot 3 they are 5266, 105 and 3.
    std::memcpy(bytes + layout::kRecordOffset, record.data(), record.size());
    platform::WriteU16Le(bytes + layout::kCodeOffset, code);
    std::array<std::uint8_t, 12> request{};
    platform::WriteU32Le(request.data(), kRequestMessage);
    platform::WriteU32Le(request.data() + 4, code);
    platform::WriteU32Le(request.data() + 8, static_cast<std::uint32_t>(slot_));
    Connection connection(ServerSocketPath(folder_, server));
    if (!connection.Ask(request)) return -1;
    // Copied out while turn is still held, or the next client could overwrite the record first.
    std::memcpy(record.data(), bytes + layout::kRecordOffset, record.size());
    return RecordView(record.data()).Get(record::kResult);
}

}  // namespace remote
