// Round trips of the remote-control channel: a client asking code 106 (the point count) of a
// server in another thread, against a bare Unix-socket round trip of the same bytes.

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/byte_order.h"
#include "platform/clock.h"
#include "remote/command_record.h"
#include "remote/command_server.h"
#include "remote/remote_driver.h"
#include "remote/server_slot.h"
#include "remote/status_map.h"
#include "remote/status_map_layout.h"

namespace {

// A fresh private folder for the map, removed at the end.
class Folder {
public:
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvo-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

void BM_CountPointsRoundTrip(benchmark::State& state) {
    Folder folder;
    platform::SteadyClock clock;
    remote::StatusMap map(folder.Path(), clock);
    remote::ServerSlot slot(map);
    remote::CommandServer server(folder.Path(), slot.Number(), slot.Bytes(),
                                 [](std::uint16_t, remote::RecordView record) {
                                     record.Set(remote::record::kInteger, 1234);
                                 });
    // As the program does: clients see the slot served only once its socket listens.
    if (!server.IsListening()) {
        state.SkipWithError(server.Problem().c_str());
        return;
    }
    slot.Publish();
    std::atomic<bool> stop = false;
    std::thread serving([&] {
        while (!stop) server.PollOnce(1);
    });
    remote::RemoteDriver driver(folder.Path());
    if (driver.Open() != 0) state.SkipWithError("cannot attach");
    std::int32_t count = 0;
    for (auto _ : state) {
        driver.CountPoints(&count);
        benchmark::DoNotOptimize(count);
    }
    if (count != 1234) state.SkipWithError("wrong answer");
    stop = true;
    serving.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CountPointsRoundTrip)->UseRealTime();

// The same 12 bytes out and 4 back over a new Unix-socket connection per request, with
// nothing else: what any design of this channel pays.
void BM_CountPointsRoundTripReference(benchmark::State& state) {
    Folder folder;
    const std::string path = (folder.Path() / "echo.sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0)
        state.SkipWithError("cannot listen");
    std::thread serving([&] {
        for (;;) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) return;
            std::array<std::uint8_t, 12> request{};
            const bool last = ::recv(fd, request.data(), request.size(), MSG_WAITALL) != 12;
            const std::array<std::uint8_t, 4> answer{};
            (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(fd);
            if (last) return;
        }
    });
    std::array<std::uint8_t, 12> request{};
    platform::WriteU32Le(request.data(), 5266);
    platform::WriteU32Le(request.data() + 4, 106);
    for (auto _ : state) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::array<std::uint8_t, 4> answer{};
        benchmark::DoNotOptimize(::recv(fd, answer.data(), answer.size(), MSG_WAITALL));
        ::close(fd);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);  // ends the echo thread
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(fd);
    serving.join();
    ::close(listener);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CountPointsRoundTripReference)->UseRealTime();

}  // namespace
