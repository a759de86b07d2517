/*
 * Checks the file in which processes record the devices they have claimed, so that one process
 * does not open what another holds. Tables opened on the same folder share one file, and the tests
 * look at it both through DeviceTable and as raw bytes, which some of them overwrite to imitate
 * damage or stale owners. OtherProcess supplies a second real process whose claims can be made,
 * dropped or orphaned step by step. Tests that call KX_Open see the same claims through the
 * library's device list.
 */
#include "hidlib/device_table.h"

#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "hidlib/trace_log.h"
#include "tests/hidlib/kxhid_test_support.h"

namespace {

using Claim = kxhid::DeviceTable::Claim;

std::uint32_t Pid() { return static_cast<std::uint32_t>(::getpid()); }

// Reads the raw file past DeviceTable, because List can itself clear or pack the table.
std::vector<char> FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Builds a little-endian number, so 02 00 00 00 reads as 2. The inner cast matters where char is
// signed: 0x80 would otherwise spread ones over the higher bytes. The caller must keep at + size
// within the file's length.
std::uint64_t UintAt(const std::vector<char>& bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

std::uint32_t U32At(const std::vector<char>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(UintAt(bytes, at, 4));
}

std::uint64_t U64At(const std::vector<char>& bytes, std::size_t at) { return UintAt(bytes, at, 8); }

// A forked copy of this test process that runs its steps one at a time when told, so that a
// claim can be made, dropped or orphaned by another process. Fork only while this process
// runs no worker thread. The copy ends without cleaning up (as a killed program would).
class OtherProcess {
public:
    // After the fork the steps run on the copy's own memory: a handle stored by reference in one
    // step is there for the next, but never appears in this process. The answer to a step is all
    // that comes back.
    explicit OtherProcess(std::vector<std::function<bool()>> steps) {
        // toChild carries the commands and toParent the answers; element 0 of a pipe is its
        // reading end.
        int toChild[2];
        int toParent[2];
        if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            // The copy has closed its own writing end of toChild above. While that stayed open,
            // the read below would never see EOF and the copy would not end.
            char command = 0;
            std::size_t next = 0;
            while (::read(toChild[0], &command, 1) == 1 && command == 's') {
                // Steps run in the order given, one per command; a command beyond the last step is
                // answered 'n'.
                const char answer = next < steps.size() && steps[next++]() ? 'y' : 'n';
                if (::write(toParent[1], &answer, 1) != 1) break;
            }
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        commands_ = toChild[1];
        answers_ = toParent[0];
    }

    ~OtherProcess() {
        if (commands_ >= 0) ::close(commands_);  // the copy reads EOF and ends
        if (answers_ >= 0) ::close(answers_);
        // Must come after closing commands_, since the copy sits in read until then and waitpid
        // would wait for it forever.
        Reap();
    }

    // Runs the next step over there; true when it succeeded.
    bool Step() {
        // Blocks until the step is done, so whatever it wrote to the table is there when this
        // returns. A copy that ended without answering gives EOF and so false.
        const char command = 's';
        char answer = 0;
        return ::write(commands_, &command, 1) == 1 && ::read(answers_, &answer, 1) == 1 &&
               answer == 'y';
    }

    void Kill() {
        ::kill(pid_, SIGKILL);
        // A killed process keeps its id until it is waited for. Reaping it here makes sure the id
        // no longer names a process when the table looks for the owner.
        Reap();
    }

private:
    void Reap() {
        // Lets the destructor run after Kill: pid_ is -1 by then, and waitpid(-1) would wait for
        // any child of this process.
        if (pid_ <= 0) return;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
};

class ClaimTable : public KxhidTest {
protected:
    kxhid::TraceLog trace{std::nullopt, clock};
};

// The file starts with a 4-byte count, followed by 31 entries of 264 bytes: 260 for the path with
// its NUL and 4 for the process id. That ends at 4 + 31 * 264 = 8188, where the owners' start
// times follow, 8 bytes for each entry in the same order. Processes share these offsets, so
// changing one changes the format for all of them.
TEST_F(ClaimTable, ClaimsAreStoredInTheFixedLayout) {
    kxhid::DeviceTable table(tableFolder.Path(), trace);
    ASSERT_TRUE(table.IsUsable());
    ASSERT_TRUE(table.ClaimIfFree("/dev/hidraw3", Pid()));
    ASSERT_TRUE(table.ClaimIfFree("/dev/hidraw7", Pid()));
    EXPECT_FALSE(table.ClaimIfFree("/dev/hidraw3", Pid()));
    EXPECT_FALSE(table.ClaimIfFree(std::string(260, 'p'), Pid()));  // no room for the NUL
    const std::vector<char> bytes = FileBytes(tableFolder / "kxhidDeviceTable");
    ASSERT_EQ(bytes.size(), 8448u);
    EXPECT_EQ(U32At(bytes, 0), 2u);
    EXPECT_STREQ(&bytes[4], "/dev/hidraw3");
    EXPECT_EQ(U32At(bytes, 4 + 260), Pid());
    EXPECT_STREQ(&bytes[268], "/dev/hidraw7");
    EXPECT_EQ(U32At(bytes, 268 + 260), Pid());
    // The start times of the claiming processes (one process here) in the spare bytes.
    EXPECT_NE(U64At(bytes, 8188), 0u);
    EXPECT_EQ(U64At(bytes, 8196), U64At(bytes, 8188));
    // Two start times end at 8188 + 16 = 8204; the remaining 244 of the 8448 bytes stay zero.
    EXPECT_EQ(std::vector<char>(bytes.begin() + 8204, bytes.end()), std::vector<char>(244, 0));
    struct stat info {};
    ASSERT_EQ(::stat((tableFolder / "kxhidDeviceTable").c_str(), &info), 0);
    // The mask strips the file type bits from st_mode and leaves the permissions: read and write
    // for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ClaimTable, ASecondOpenerKeepsTheClaimsItFinds) {
    kxhid::DeviceTable first(tableFolder.Path(), trace);
    ASSERT_TRUE(first.ClaimIfFree("/dev/hidraw1", Pid()));
    kxhid::DeviceTable second(tableFolder.Path(), trace);
    // Opening an existing table must not reset it, and both objects work on the same file: the
    // removal through second is seen by first.
    EXPECT_EQ(second.List(), (std::vector<Claim>{{"/dev/hidraw1", Pid()}}));
    EXPECT_FALSE(second.IsFree("/dev/hidraw1"));
    second.Remove("/dev/hidraw1");
    EXPECT_TRUE(first.IsFree("/dev/hidraw1"));
}

TEST_F(ClaimTable, ADamagedTableIsClearedBeforeUse) {
    struct Case {
        const char* what;
        std::function<void(std::fstream&)> damage;
    };
    // The first damage writes 0x28 = 40 into the count, more than the 31 entries there are. The
    // second fills all 260 bytes of the first path, so reading it as a string would run on into
    // the process id.
    const Case cases[] = {
        {"count above 31", [](std::fstream& f) { f.seekp(0), f.write("\x28\x00\x00\x00", 4); }},
        {"path without its NUL",
         [](std::fstream& f) {
             f.seekp(4);
             const std::string path(260, 'x');
             f.write(path.data(), 260);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kxhid::DeviceTable table(tableFolder.Path(), trace);
        // Also shows that the cleared table is usable: the second round claims the path that was
        // in the table when the first round damaged it.
        ASSERT_TRUE(table.ClaimIfFree("/dev/hidraw1", Pid()));
        {
            // Opening for both input and output keeps the existing content, where output alone
            // would truncate it. The block closes the stream, so the damage is in the file before
            // List reads it.
            std::fstream file(tableFolder / "kxhidDeviceTable",
                              std::ios::in | std::ios::out | std::ios::binary);
            c.damage(file);
        }
        EXPECT_EQ(table.List(), std::vector<Claim>{});
        EXPECT_EQ(FileBytes(tableFolder / "kxhidDeviceTable"), std::vector<char>(8448, 0));
    }
}

TEST_F(ClaimTable, OnlyAPrivateFolderOfOursHoldsTheTable) {
    const std::filesystem::path made = tableFolder / "made";
    EXPECT_TRUE(kxhid::DeviceTable::PrepareFolder(made));
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const std::filesystem::path open = tableFolder / "open";
    std::filesystem::create_directory(open);
    // Set explicitly, because the mode from create_directory depends on the umask, and the refusal
    // is to come from the access given to others.
    std::filesystem::permissions(open, std::filesystem::perms(0755));
    EXPECT_FALSE(kxhid::DeviceTable::PrepareFolder(open));

    const std::filesystem::path link = tableFolder / "link";
    std::filesystem::create_directory_symlink(made, link);
    // The link points to the folder accepted above, so it is refused for being a link and not for
    // its target.
    EXPECT_FALSE(kxhid::DeviceTable::PrepareFolder(link));
}

TEST_F(ClaimTable, AClaimInAnotherProcessHidesTheDeviceUntilItCloses) {
    AddInstrument();
    KX_HANDLE handle = nullptr;
    OtherProcess other(
        {[&] { return KX_Open(0, &handle) == KX_OK; }, [&] { return KX_Close(handle) == KX_OK; }});
    ASSERT_TRUE(other.Step());
    EXPECT_EQ(FreeCount(), 0u);
    KX_HANDLE mine = nullptr;
    // The claimed device has left the list, so index 0 is already past its end.
    EXPECT_EQ(KX_Open(0, &mine), KX_INVALID_ARGS);
    ASSERT_TRUE(other.Step());
    EXPECT_EQ(FreeCount(), 1u);
    Open();
}

TEST_F(ClaimTable, ClosingTheMiddleOfThreeClaimsPacksTheOthers) {
    AddInstrument("KXH00001");
    AddInstrument("KXH00002");
    AddInstrument("KXH00003");
    std::array<KX_HANDLE, 3> handles{};
    std::uint32_t otherPid = 0;
    OtherProcess other({[&] {
        // Index 0 every time: a device just opened drops out of the free list, and the next one
        // moves up to 0.
        for (KX_HANDLE& handle : handles)
            if (KX_Open(0, &handle) != KX_OK) return false;
        return KX_Close(handles[1]) == KX_OK;
    }});
    ASSERT_TRUE(other.Step());
    kxhid::DeviceTable table(tableFolder.Path(), trace);
    const std::vector<Claim> claims = table.List();
    ASSERT_EQ(claims.size(), 2u);
    // The copy does not report its id, so it is taken from the table and then required in both
    // entries.
    otherPid = claims[0].processId;
    EXPECT_NE(otherPid, Pid());
    EXPECT_EQ(claims, (std::vector<Claim>{{"/dev/hidraw0", otherPid}, {"/dev/hidraw2", otherPid}}));
    EXPECT_EQ(FreeCount(), 1u);
}

TEST_F(ClaimTable, AClaimOfAProcessIdGivenAgainIsDropped) {
    kxhid::DeviceTable table(tableFolder.Path(), trace);
    ASSERT_TRUE(table.ClaimIfFree("/dev/hidraw1", Pid()));
    ASSERT_TRUE(table.ClaimIfFree("/dev/hidraw2", Pid()));
    const std::vector<char> before = FileBytes(tableFolder / "kxhidDeviceTable");
    {
        // The first claim was made by an earlier process that had this process's id.
        std::fstream file(tableFolder / "kxhidDeviceTable",
                          std::ios::in | std::ios::out | std::ios::binary);
        // 8188 is the start time of the first entry. Its path and process id stay valid, so the
        // differing start time alone marks the claim as another process's.
        file.seekp(8188);
        const char earlier[8] = {1, 0, 0, 0, 0, 0, 0, 0};
        file.write(earlier, 8);
    }
    EXPECT_EQ(table.List(), (std::vector<Claim>{{"/dev/hidraw2", Pid()}}));
    const std::vector<char> after = FileBytes(tableFolder / "kxhidDeviceTable");
    // Packing has to move the start times along with the entries: the second one is now in the
    // first place, and the place it left is zeroed. Left behind, it would make the remaining claim
    // look stale.
    EXPECT_EQ(U64At(after, 8188), U64At(before, 8196));
    EXPECT_EQ(U64At(after, 8196), 0u);
}

// A process id beyond pid_t's range names no process (kill would ask about a process group, or
// about every process for 0xFFFFFFFF): its claim is dropped like a dead owner's.
TEST_F(ClaimTable, AClaimOfAnImpossibleProcessIdIsDropped) {
    // The second value is the smallest one beyond a signed 32-bit id; as a pid_t both turn
    // negative.
    for (const std::uint32_t id : {0xFFFFFFFFu, 0x80000000u}) {
        SCOPED_TRACE(id);
        kxhid::DeviceTable table(tableFolder.Path(), trace);
        ASSERT_TRUE(table.ClaimIfFree("/dev/hidraw1", Pid()));
        {
            std::fstream file(tableFolder / "kxhidDeviceTable",
                              std::ios::in | std::ios::out | std::ios::binary);
            // Overwrites the process id of the first entry, at 4 + 260 = 264, lowest byte first.
            file.seekp(4 + 260);
            const char bytes[4] = {static_cast<char>(id), static_cast<char>(id >> 8),
                                   static_cast<char>(id >> 16), static_cast<char>(id >> 24)};
            file.write(bytes, 4);
            file.seekp(8188);
            const char noStart[8] = {};
            file.write(noStart, 8);
        }
        EXPECT_EQ(table.List(), std::vector<Claim>{});
    }
}

// Not a folder of the test: the library's own, which the program's processes share.
TEST_F(ClaimTable, ProcessesWithAndWithoutARuntimeFolderShareOneTable) {
    // This table lies in a real folder, not a temporary one, so the process id keeps the path
    // apart from those of test runs going on at the same time.
    const std::string path = "/kelvo-test/" + std::to_string(Pid());
    const std::filesystem::path runtime = tableFolder / "runtime";
    std::filesystem::create_directory(runtime);
    OtherProcess other(
        {[&] {
             ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
             const auto folder = kxhid::DeviceTable::DefaultFolder();
             return folder && kxhid::DeviceTable(*folder, trace)
                                  .ClaimIfFree(path, static_cast<std::uint32_t>(::getpid()));
         },
         [&] {
             // Runs in the same copy as the first step, so XDG_RUNTIME_DIR is still set there when
             // the folder is looked up again.
             kxhid::DeviceTable(*kxhid::DeviceTable::DefaultFolder(), trace).Remove(path);
             return true;
         }});
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    // Copied into a string because the pointer from getenv need not survive the unsetenv below.
    const std::optional<std::string> saved =
        given ? std::optional<std::string>(given) : std::nullopt;
    ::unsetenv("XDG_RUNTIME_DIR");
    const auto folder = kxhid::DeviceTable::DefaultFolder();
    // Restored before the assertions, since a failing ASSERT leaves the test at once and would
    // leave the variable unset for the tests after it.
    if (saved) ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, "/tmp/kxhid-" + std::to_string(::geteuid()));
    ASSERT_TRUE(other.Step());
    kxhid::DeviceTable table(*folder, trace);
    EXPECT_FALSE(table.IsFree(path));
    EXPECT_FALSE(table.ClaimIfFree(path, Pid()));
    ASSERT_TRUE(other.Step());
    EXPECT_TRUE(table.IsFree(path));
    // The copy ran with the variable set and still put nothing there: both processes use the
    // folder named after the user id.
    EXPECT_TRUE(std::filesystem::is_empty(runtime));
}

TEST_F(ClaimTable, TheClaimOfAKilledOwnerIsDropped) {
    AddInstrument();
    KX_HANDLE handle = nullptr;
    OtherProcess other({[&] { return KX_Open(0, &handle) == KX_OK; }});
    ASSERT_TRUE(other.Step());
    // The copy is still alive here, which shows that it is the owner's death, and no other
    // condition, that frees the device.
    EXPECT_EQ(FreeCount(), 0u);
    other.Kill();
    EXPECT_EQ(FreeCount(), 1u);
    Open();
}

}  // namespace
