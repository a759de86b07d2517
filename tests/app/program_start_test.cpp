#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tests/data/data_test_support.h"
#include "tests/data/explorer_test_support.h"
#include "tests/support/temp_dir.h"

#if defined(KELVO_PROGRAM_PATH)

namespace {

namespace fs = std::filesystem;

// Only a hung program waits this long: every poll returns as soon as the program writes or
// ends. A sanitizer build takes some seconds to start.
constexpr int kGuardMs = 120'000;

// The built program, offscreen, in a child process with its own program folder and runtime
// root; its standard output and error are read as they come.
class ProgramRun {
public:
    ProgramRun(const fs::path& programFolder, const fs::path& runtimeRoot,
               const std::vector<std::string>& arguments = {}) {
        std::vector<char*> argv{const_cast<char*>(KELVO_PROGRAM_PATH)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (::pipe2(out_.data(), O_CLOEXEC) != 0 || ::pipe2(err_.data(), O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out_[1], STDOUT_FILENO);
            ::dup2(err_[1], STDERR_FILENO);
            ::setenv("KELVOSOFT_PROGRAM_FOLDER", programFolder.c_str(), 1);
            ::setenv("KELVOSOFT_RUNTIME_ROOT", runtimeRoot.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            ::unsetenv("KXHID_TRACE_DIR");
            ::execv(KELVO_PROGRAM_PATH, argv.data());
            ::_exit(127);
        }
        ::close(out_[1]);
        ::close(err_[1]);
        out_[1] = err_[1] = -1;
        pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    }

    ~ProgramRun() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {out_[0], err_[0], pidFd_})
            if (fd >= 0) ::close(fd);
    }

    // Reads until standard output holds text; false when the output ended or the guard passed
    // without it.
    bool WaitForOutput(std::string_view text) {
        while (out.find(text) == std::string::npos)
            if (!ReadSome()) return false;
        return true;
    }

    // Sends SIGTERM and returns the exit status once the program ended, the rest of its output
    // read; -1 when it did not end within the guard (it is killed then).
    int Terminate() {
        ::kill(pid_, SIGTERM);
        return Finish();
    }

    // The exit status once the program ended by itself, its output read; -1 when it did not end
    // within the guard (it is killed then).
    int Finish() {
        while (ReadSome()) {
        }
        pollfd end{pidFd_, POLLIN, 0};
        if (::poll(&end, 1, kGuardMs) != 1) return -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string out;
    std::string err;

private:
    // One read from whichever output has something; false at the end of both or after the
    // guard.
    bool ReadSome() {
        std::array<pollfd, 2> fds{{{out_[0], POLLIN, 0}, {err_[0], POLLIN, 0}}};
        if (fds[0].fd < 0 && fds[1].fd < 0) return false;
        if (::poll(fds.data(), fds.size(), kGuardMs) <= 0) return false;
        std::array<std::string*, 2> into{&out, &err};
        std::array<int*, 2> ends{&out_[0], &err_[0]};
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(*ends[i]);
                *ends[i] = -1;
            }
        }
        return true;
    }

    std::array<int, 2> out_{-1, -1};
    std::array<int, 2> err_{-1, -1};
    pid_t pid_ = -1;
    int pidFd_ = -1;
    bool ended_ = false;
};

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A program folder that cannot be made (its parent is a file, which even root cannot get
// past) stops the start: the reason stays shown in a box, and on stderr once, until the box
// is closed; SIGTERM closes it and the program ends with status 2.
TEST(ProgramStart, AProgramFolderThatCannotBeMadeIsShownUntilClosed) {
    TempDir temp;
    std::ofstream(temp / "file") << "x";
    const fs::path folder = temp / "file" / "KelvoSoft";
    ProgramRun program(folder, temp / "run");

    ASSERT_TRUE(program.WaitForOutput("KelvoSoft: not started")) << program.out << program.err;
    EXPECT_EQ(program.Terminate(), 2);
    const std::string reason = "cannot create '" + folder.string() + "': Not a directory";
    EXPECT_EQ(Count(program.err, reason), 1u) << program.err;
    EXPECT_THAT(program.out, testing::Not(testing::HasSubstr("KelvoSoft: running")));
}

// --help and --version print their answer and end the program with status 0, before any
// window (a box for an unknown option stays up until it is closed); an unknown option says
// what the options are.
TEST(ProgramStart, HelpAndVersionAnswerOnStandardOutputAndEnd) {
    TempDir temp;
    struct Case {
        const char* option;
        const char* printed;
    };
    for (const Case& c :
         {Case{"--help", "  --simulated-cell=NAME "}, Case{"--version", "KelvoSoft "}}) {
        SCOPED_TRACE(c.option);
        ProgramRun program(temp / "program", temp / "run", {c.option});
        EXPECT_EQ(program.Finish(), 0) << program.out << program.err;
        EXPECT_THAT(program.out, testing::HasSubstr(c.printed));
        EXPECT_EQ(program.err, "");
    }
    ProgramRun unknown(temp / "program", temp / "run", {"--helpme"});
    ASSERT_TRUE(unknown.WaitForOutput("KelvoSoft: not started")) << unknown.out << unknown.err;
    EXPECT_EQ(unknown.Terminate(), 2);
    EXPECT_THAT(unknown.err, testing::HasSubstr("unknown option '--helpme' (the options are "
                                                "--simulated-instruments=N, "
                                                "--simulated-cell=NAME, --help and --version"));
}

// Runtime folders that are not this user's own (links another user could have put there)
// stop nothing: the program runs without remote control and HID instruments, says so once
// for each, and ends cleanly on SIGTERM. The folder the links point to stays untouched.
TEST(ProgramStart, ForeignRuntimeFoldersLeaveTheProgramRunningAndSaySoOnce) {
    TempDir temp;
    const fs::path root = temp / "run";
    fs::create_directories(temp / "elsewhere");
    fs::create_directory(root);
    const std::string user = "-" + std::to_string(::geteuid());
    const fs::path remote = root / ("kelvosoft" + user);
    const fs::path table = root / ("kxhid" + user);
    fs::create_directory_symlink(temp / "elsewhere", remote);
    fs::create_directory_symlink(temp / "elsewhere", table);
    ProgramRun program(temp / "program", root);

    ASSERT_TRUE(program.WaitForOutput("KelvoSoft: running")) << program.out << program.err;
    EXPECT_EQ(program.Terminate(), 0) << program.err;
    const std::string refused = "' is not a folder (a link or a file); remove it and start again";
    EXPECT_EQ(Count(program.err, "No remote control: '" + remote.string() + refused), 1u)
        << program.err;
    EXPECT_EQ(Count(program.err, "No HID instruments: '" + table.string() + refused), 1u)
        << program.err;
    EXPECT_TRUE(fs::is_empty(temp / "elsewhere"));
}

// A file manager hands a data file over by its name's bytes; one named in Latin-1 (from an old
// stick or archive) was looked for under its name read as UTF-8, which names no file.
using ProgramStartWithFile = data_test::ProgramStateTest;

TEST_F(ProgramStartWithFile, ADataFileNamedInLatin1OpensFromTheCommandLine) {
    TempDir temp;
    const fs::path file = temp / "caf\xE9.kdf";
    data_test::SaveExplorerScan(file, "latin-1 name");
    ProgramRun program(temp / "program", temp / "run", {file.string()});

    ASSERT_TRUE(program.WaitForOutput("KelvoSoft: running")) << program.out << program.err;
    EXPECT_EQ(program.Terminate(), 0) << program.err;
    EXPECT_THAT(program.err, testing::Not(testing::HasSubstr("cannot open")));
    std::ifstream history(temp / "program" / "kelvosoft.hst", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(history)),
                              std::istreambuf_iterator<char>());
    EXPECT_THAT(written, testing::HasSubstr(file.string() + "\r\n"));
}

}  // namespace

#endif
