#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace test_support {

// Runs child in a forked process, which tells the parent what it has to tell through the pipe
// end it is given and then waits; parent reads that from its own end. The child is then killed
// with SIGKILL, as a crash or kill -9 would end a program. True when parent read what it needed
// and the kill ended the child; status gets the child's end.
inline bool KillAfterItTold(const std::function<void(int toParent)>& child,
                            const std::function<bool(int fromChild)>& parent, int* status) {
    *status = 0;
    int ends[2];
    if (::pipe(ends) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::close(ends[0]);
        child(ends[1]);
        while (true) ::pause();
    }
    ::close(ends[1]);
    const bool told = parent(ends[0]);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, status, 0);
    ::close(ends[0]);
    return told && WIFSIGNALED(*status);
}

}  // namespace test_support
