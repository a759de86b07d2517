#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/byte_order.h"
#include "platform/clock.h"
#include "remote/command_record.h"
#include "remote/command_server.h"
#include "remote/server_slot.h"
#include "remote/status_map.h"
#include "remote/status_map_layout.h"

// A main program's server side in a forked copy of this test process: it attaches to the map
// in folder, claims a slot, tells the parent the slot's number and serves requests, each with
// perform(code, record), until the parent goes away or kills it. Fork only while this
// process runs no worker thread. The copy ends without cleaning up, as a killed program would.
class ServerProcess {
public:
    using Perform = std::function<void(std::uint16_t code, remote::RecordView record)>;

    ServerProcess(const std::filesystem::path& folder, Perform perform) {
        int toChild[2];
        int toParent[2];
        if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            Serve(folder, perform, toChild[0], toParent[1]);
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        control_ = toChild[1];
        int slot = 0;
        if (::read(toParent[0], &slot, sizeof slot) == sizeof slot) slot_ = slot;
        ::close(toParent[0]);
    }

    ~ServerProcess() {
        if (control_ >= 0) ::close(control_);  // the copy sees EOF and ends
        Reap();
    }

    // The slot the server claimed; 0 when it found none.
    int Slot() const { return slot_; }
    pid_t Pid() const { return pid_; }

    void Kill() {
        ::kill(pid_, SIGKILL);
        Reap();
    }

private:
    static void Serve(const std::filesystem::path& folder, const Perform& perform, int control,
                      int report) {
        platform::SteadyClock clock;
        remote::StatusMap map(folder, clock);
        remote::ServerSlot slot(map);
        const int number = slot.Number();
        if (number == 0) {
            if (::write(report, &number, sizeof number) != sizeof number) return;
            pollfd wait{control, POLLIN, 0};
            ::poll(&wait, 1, -1);
            return;
        }
        remote::CommandServer server(folder, number, slot.Bytes(), perform);
        slot.Publish();
        // Told only now, so that the parent's first request finds the socket.
        if (::write(report, &number, sizeof number) != sizeof number) return;
        for (;;) {
            server.PollOnce(5);
            pollfd wait{control, POLLIN, 0};
            if (::poll(&wait, 1, 0) > 0) return;
        }
    }

    void Reap() {
        if (pid_ <= 0) return;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int control_ = -1;
    int slot_ = 0;
};
