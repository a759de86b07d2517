/*
 * Runs the real program with a simulated instrument and drives it from other processes through its
 * serving slot. The program is started as a child, its slot is found by its process id, and then
 * drivers in this process, a second program, the C client and a client killed in mid-request use
 * the same map in turn. The order matters: the first readings need an instrument not yet
 * connected, and the final checks need the connection and the result the C client left behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/kxresultlist.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "remote/command_codes.h"
#include "remote/remote_driver.h"
#include "remote/runtime_folder.h"
#include "remote/server_slot.h"
#include "remote/status_map.h"
#include "remote/status_map_layout.h"
#include "tests/support/temp_dir.h"

#if defined(KELVO_PROGRAM_PATH) && defined(KELVO_REMOTE_CLIENT_PATH)

namespace {

namespace layout = status_map_layout;

// Runs path with arguments (and KELVOSOFT_PROGRAM_FOLDER, offscreen) in a child process whose
// standard output goes to output.
pid_t Start(const std::vector<std::string>& command, const std::filesystem::path& programFolder,
            const std::filesystem::path& output, const char* runtimeDir = nullptr) {
    // The parent returns here with the child's id, or with -1 when the fork failed; the rest runs
    // in the child, which never returns to the test.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The variable is removed when no folder is given, so the child does not inherit the desktop's
    // value from the test's own environment.
    if (runtimeDir != nullptr)
        ::setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("KELVOSOFT_PROGRAM_FOLDER", programFolder.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // Failures in the child leave through _exit, which skips the exit handlers and buffered output
    // copied from the test process. 126 means the output file could not be opened, 127 that the
    // program could not be run.
    if (std::freopen(output.c_str(), "w", stdout) == nullptr) ::_exit(126);
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// The exit status of pid, waiting at most timeout; -1 (and the process killed) after it.
int Finish(pid_t pid, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so the loop can watch the time
    // limit between looks.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child ended by a signal gives 128 plus its number, for example 128 + 15 = 143 for SIGTERM,
    // so it cannot pass for a normal exit with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The slot that shows program pid as its server; 0 when none did within a minute.
int SlotOf(pid_t pid) {
    platform::SteadyClock clock;
    const std::filesystem::path folder = remote::DefaultRuntimeFolder();
    for (int i = 0; i < 3000; ++i) {
        // Opened anew in each round, as the program may not have created the map yet; a map that
        // is not attached skips the slots. 3000 rounds of 20 ms make the minute.
        remote::StatusMap map(folder, clock);
        for (int slot = 1; map.IsAttached() && slot <= layout::kServedSlots; ++slot) {
            if (platform::ReadU32Le(map.Slot(slot) + layout::kServerOffset) ==
                static_cast<std::uint32_t>(pid))
                return slot;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// A file that cannot be opened gives an empty text, so it can be used in a failure message without
// a check.
std::string FileText(const std::filesystem::path& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

class RemoteProgram : public ::testing::Test {
protected:
    void SetUp() override { InstallParameterSetFactories(ProgramParameterFramework()); }
    void TearDown() override {
        ProgramParameterFramework().Reset();
        // Runs after a failed assertion too, so the program does not outlive the test. The exit
        // status must be 0, which means the program handles SIGTERM and ends by itself. The check
        // for a positive id also matters because kill with -1 would signal every process it may
        // reach.
        if (program_ > 0) {
            ::kill(program_, SIGTERM);
            EXPECT_EQ(Finish(program_, std::chrono::seconds(60)), 0);
        }
    }

    TempDir temp;
    pid_t program_ = -1;
};

TEST_F(RemoteProgram, ACClientDrivesTheProgramOnARandlesCell) {
    program_ = Start({KELVO_PROGRAM_PATH, "--simulated-instruments=1", "--simulated-cell=randles"},
                     temp.Path(), temp / "program.txt");
    const int slot = SlotOf(program_);
    ASSERT_NE(slot, 0) << FileText(temp / "program.txt");
    {
        // A client that sees its server sends at once; with no instrument connected yet there
        // is no reading, and the caller's values stay.
        remote::RemoteDriver first(remote::DefaultRuntimeFolder());
        const std::int32_t chosen = slot;
        ASSERT_EQ(first.Open(), 0);
        ASSERT_EQ(first.SelectDevice(&chosen), 0);
        double amperes = -42.0;
        double volts = -43.0;
        EXPECT_EQ(first.GetCurrent(&amperes), 0);
        EXPECT_EQ(first.GetPotential(&volts), 0);
        EXPECT_EQ(amperes, -42.0);
        EXPECT_EQ(volts, -43.0);
        EXPECT_EQ(first.GetDeviceStatus(), 0);
    }
    {
        // A program started where the desktop names a runtime folder shares the same map.
        std::filesystem::create_directory(temp / "second");
        std::filesystem::create_directory(temp / "xdg");
        const pid_t second = Start({KELVO_PROGRAM_PATH, "--simulated-instruments=0"},
                                   temp / "second", temp / "second.txt", (temp / "xdg").c_str());
        // Found through this process's default folder although the second program was given
        // another runtime folder; a different slot number shows that both programs share one map.
        const int secondSlot = SlotOf(second);
        EXPECT_NE(secondSlot, 0);
        EXPECT_NE(secondSlot, slot);
        ::kill(second, SIGTERM);
        EXPECT_EQ(Finish(second, std::chrono::seconds(60)), 0);
    }

    const std::filesystem::path method = temp / "remote.kmf";
    const std::filesystem::path data = temp / "remote.kdf";
    const pid_t client =
        Start({KELVO_REMOTE_CLIENT_PATH, std::to_string(slot), method.string(), data.string()},
              temp.Path(), temp / "client.txt");
    EXPECT_EQ(Finish(client, std::chrono::seconds(300)), 0) << FileText(temp / "client.txt");
    const std::string said = FileText(temp / "client.txt");
    EXPECT_THAT(said, testing::HasSubstr("serial A90001\n"));

    // The count the client read is the count of the file it had saved.
    platform::SteadyClock clock;
    // Reads the saved file in this process, independently of the client. The newline in the
    // expected text keeps a count such as 12 from matching the start of 120.
    TkxResultlist saved(1, clock);
    saved.LoadDataFile(data);
    EXPECT_THAT(said, testing::HasSubstr("points " +
                                         std::to_string(saved.GetCurrentResult().Count()) + "\n"));

    // A client killed while the program reads a long trace for it leaves the program serving.
    const pid_t slow = ::fork();
    // This child continues in a copy of the test process without execv, so it has to leave through
    // _exit and must not run the rest of the test.
    if (slow == 0) {
        remote::RemoteDriver driver(remote::DefaultRuntimeFolder());
        const std::int32_t count = 256;
        const std::int32_t chosen = slot;
        const double interval = 0.02;
        std::vector<double> values(256);
        if (driver.Open() != 0 || driver.SelectDevice(&chosen) != 0) ::_exit(1);
        ::_exit(
            driver.GetTrace(remote::Command::GetCurrentTrace, &count, &interval, values.data()) == 0
                ? 0
                : 2);
    }
    // Gives the child time to open, select and send its request. The 256 points at an interval of
    // 0.02 are meant to keep the trace going when the kill comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(slow, SIGKILL);
    ::waitpid(slow, nullptr, 0);
    remote::RemoteDriver next(remote::DefaultRuntimeFolder());
    const std::int32_t chosen = slot;
    ASSERT_EQ(next.Open(), 0);
    ASSERT_EQ(next.SelectDevice(&chosen), 0);
    std::int32_t points = -1;
    // The same count as in the saved file shows that the program still answers and kept its
    // result. Status 1 follows because the C client closed its channel without disconnecting the
    // instrument.
    EXPECT_EQ(next.CountPoints(&points), 0);
    EXPECT_EQ(points, saved.GetCurrentResult().Count());
    EXPECT_EQ(next.GetDeviceStatus(), 1);
}

}  // namespace

#endif
