/*
 * Runs the status map, the slot claim, the request socket and the client channel against one
 * another in real processes. The server side lives either in a forked ServerProcess or in the test
 * process itself, and in the second case the test has to keep calling PollOnce while its forked
 * clients wait for their answers. Processes meet through the shared folder, which leads them to
 * the map and the socket. A server claims a slot, opens its CommandServer and then publishes; a
 * client channel picks its slot when it is built, so tests that rely on that pick publish first.
 * Forked children leave through _exit, so they run neither destructors nor further tests.
 */
#include "remote/status_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/byte_order.h"
#include "platform/clock.h"
#include "remote/client_channel.h"
#include "remote/command_record.h"
#include "remote/command_server.h"
#include "remote/runtime_folder.h"
#include "remote/server_slot.h"
#include "remote/status_map_layout.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

namespace layout = status_map_layout;

// Gives a test its own map folder below a temporary one, so neither a real server nor another test
// can hold its slots. The folder is not created here: the first StatusMap makes it. Its
// initializer uses temp, so temp has to stay declared before it.
class RemoteMap : public ::testing::Test {
protected:
    TempDir temp;
    std::filesystem::path folder = temp / "run";
    platform::SteadyClock clock;

    // Reads the raw little-endian word at kServerOffset, which holds the process id of a published
    // server and 0 for a claimed slot before publishing. The slot's lock, not this word, decides
    // whether the slot is free.
    std::uint32_t ServerWord(const remote::StatusMap& map, int slot) const {
        return platform::ReadU32Le(map.Slot(slot) + layout::kServerOffset);
    }
};

TEST_F(RemoteMap, AttachingMakesA60000ByteMapAndCountsEveryProcess) {
    // Held by pointer so that the reset further down can detach this map while second is still
    // attached.
    auto map = std::make_unique<remote::StatusMap>(folder, clock);
    ASSERT_TRUE(map->IsAttached()) << map->Problem();
    EXPECT_EQ(std::filesystem::file_size(folder / "KELVOSOFTstatus"), 60000u);
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
    EXPECT_EQ(map->AttachCount(), 1);
    {
        // The copy attaches its own StatusMap before it reports its slot, so the count is already
        // 2 when this constructor returns.
        ServerProcess other(folder, [](std::uint16_t, remote::RecordView) {});
        ASSERT_EQ(other.Slot(), 1);
        EXPECT_EQ(map->AttachCount(), 2);
        other.Kill();  // gone without detaching: the count stays, the slot does not
        EXPECT_EQ(map->AttachCount(), 2);
    }
    remote::StatusMap second(folder, clock);
    // Three although two are alive: map, second, and the killed copy, which had no chance to take
    // its share off.
    EXPECT_EQ(second.AttachCount(), 3);
    map.reset();
    EXPECT_EQ(second.AttachCount(), 2);
}

TEST_F(RemoteMap, TheFirstAttachAfterEveryoneLeftStartsFromZeros) {
    {
        // Both objects end with this block, so nobody is attached when the file is changed below
        // and the next attach really is a first one.
        remote::StatusMap map(folder, clock);
        remote::ServerSlot slot(map);
        slot.SetName("A90001");
    }
    {
        // Opening for both reading and writing keeps the contents; out alone would cut the file to
        // length zero.
        std::fstream file(folder / "KELVOSOFTstatus",
                          std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(layout::kAttachCountOffset);
        file.put(7);  // a count left by a program that was killed
    }
    remote::StatusMap map(folder, clock);
    // Counting on from the forged 7 would give 8, so 1 shows that the old count was dropped before
    // this attach was added.
    EXPECT_EQ(map.AttachCount(), 1);
    // The earlier slot wrote 'A' to this byte, so the slot's data has to be zero as well as the
    // count.
    EXPECT_EQ(map.Slot(1)[layout::kNameOffset], 0);
}

TEST_F(RemoteMap, ARefusedFolderIsNamedAndNothingIsAttached) {
    std::filesystem::create_directory(folder);
    // This call replaces the whole mode, so the folder ends as 0750 whatever the umask. Read and
    // search rights for the group are enough to have it refused.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec);
    // The link leads to the same open folder, yet its expected message differs: the link itself is
    // judged, not what lies behind it.
    const std::filesystem::path link = temp / "link";
    std::filesystem::create_directory_symlink(folder, link);
    struct Case {
        std::filesystem::path folder;
        std::string problem;
    };
    const Case cases[] = {
        {folder, "Can't Create Memory Map in '" + folder.string() + "': '" + folder.string() +
                     "' is open to other users; make it private (chmod 700)"},
        {link, "Can't Create Memory Map in '" + link.string() + "': '" + link.string() +
                   "' is not a folder (a link or a file); remove it and start again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        remote::StatusMap map(c.folder, clock);
        // A refusal does not throw. The object exists, unattached, with its reason in Problem and
        // a null Slot even for a valid number, so callers have to ask IsAttached before they use a
        // slot pointer.
        EXPECT_FALSE(map.IsAttached());
        EXPECT_EQ(map.Problem(), c.problem);
        EXPECT_EQ(map.Slot(1), nullptr);
    }
}

TEST_F(RemoteMap, TheRuntimeFolderIsOnePerUserWhateverTheEnvironment) {
    // The name is built from the effective user id. It has to come out the same with
    // XDG_RUNTIME_DIR set and unset, or a server and a client started from different environments
    // would use different maps.
    const std::string expected = "/tmp/kelvosoft-" + std::to_string(::geteuid());
    ::setenv("XDG_RUNTIME_DIR", temp.Path().c_str(), 1);
    EXPECT_EQ(remote::DefaultRuntimeFolder(), expected);
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(remote::DefaultRuntimeFolder(), expected);
}

TEST_F(RemoteMap, ServersTakeTheFirstFreeSlotUpTo23AndNever24) {
    // Stays attached through the whole test, so a later attach is not a first one and does not
    // zero the slots in between.
    remote::StatusMap map(folder, clock);
    {
        // A later copy inherits the control pipe of the earlier ones. Locals are destroyed in
        // reverse order, which ends the later copies first; otherwise an earlier copy would not
        // see the end of its pipe and Reap would wait for ever.
        ServerProcess first(folder, [](std::uint16_t, remote::RecordView) {});
        ServerProcess second(folder, [](std::uint16_t, remote::RecordView) {});
        EXPECT_EQ(first.Slot(), 1);
        EXPECT_EQ(second.Slot(), 2);
        EXPECT_EQ(ServerWord(map, 2), static_cast<std::uint32_t>(second.Pid()));
        // Kill also waits for the process, so its lock is gone before third looks for a slot.
        first.Kill();
        ServerProcess third(folder, [](std::uint16_t, remote::RecordView) {});
        EXPECT_EQ(third.Slot(), 1);  // a killed server's slot is free again
    }
    std::vector<std::unique_ptr<remote::ServerSlot>> taken;
    // The servers of the block above have ended, so these claims start again at 1 and fill 1 to
    // 22, which leaves 23 for last.
    for (int slot = 1; slot <= 22; ++slot)
        taken.push_back(std::make_unique<remote::ServerSlot>(map));
    // Claims made by the same process exclude one another too: if a slot were handed out twice,
    // the 22nd claim would end below 22.
    EXPECT_EQ(taken.back()->Number(), 22);
    ServerProcess last(folder, [](std::uint16_t, remote::RecordView) {});
    EXPECT_EQ(last.Slot(), 23);
    // With 1 to 23 held, the claim fails with number 0; the copy reports that and idles until its
    // control pipe closes.
    ServerProcess none(folder, [](std::uint16_t, remote::RecordView) {});
    EXPECT_EQ(none.Slot(), 0);
    EXPECT_EQ(ServerWord(map, 24), 0u);
}

TEST_F(RemoteMap, ClaimAndReleaseWriteTheSlotFields) {
    remote::StatusMap map(folder, clock);
    std::uint8_t* bytes = map.Slot(1);
    // Fills every field ahead of the record with a non-zero byte, so that a zero read below must
    // have been written by the claim. The server word becomes 0xABABABAB and looks like an
    // occupant.
    std::memset(bytes, 0xAB, layout::kRecordOffset);
    // A slot whose server word is left but whose lock is free is free.
    remote::ServerSlot slot(map);
    ASSERT_EQ(slot.Number(), 1);
    EXPECT_EQ(bytes[layout::kNameOffset], 0);
    EXPECT_EQ(platform::ReadU32Le(bytes + layout::kServerOffset), 0u);  // until published
    EXPECT_EQ(platform::ReadU16Le(bytes + layout::kCodeOffset), 0);
    EXPECT_EQ(platform::ReadU16Le(bytes + layout::kStatusOffset), 0);
    EXPECT_EQ(platform::ReadU32Le(bytes + layout::kReservedOffset), 0u);

    struct Case {
        const char* serial;
        std::array<std::uint8_t, 8> name;
    };
    // The cases build on one another's bytes and have to keep their order. The 0xAB in the first
    // is left from the fill; the empty serial in the last puts a NUL over the 'A' and leaves
    // "9000123" of the second behind it.
    const Case cases[] = {
        {"A90001", {'A', '9', '0', '0', '0', '1', 0, 0xAB}},        // a NUL after; the rest stays
        {"A9000123456", {'A', '9', '0', '0', '0', '1', '2', '3'}},  // 8 bytes, no NUL
        {"", {0, '9', '0', '0', '0', '1', '2', '3'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        slot.SetName(c.serial);
        EXPECT_EQ(0, std::memcmp(bytes, c.name.data(), c.name.size()));
    }
    slot.SetStatus(2);
    EXPECT_EQ(platform::ReadU16Le(bytes + layout::kStatusOffset), 2);
    slot.Publish();
    EXPECT_EQ(platform::ReadU32Le(bytes + layout::kServerOffset),
              static_cast<std::uint32_t>(::getpid()));
    slot.Withdraw();
    EXPECT_EQ(platform::ReadU32Le(bytes + layout::kServerOffset), 0u);
}

// Adds a zeroed record in the test's own memory and a view on the same bytes: what is set through
// view is what Exchange sends, and its answer is read back through view. The view takes the
// record's address, so record has to be declared first.
class RemoteExchange : public RemoteMap {
protected:
    remote::RecordBytes record{};
    remote::RecordView view{record.data()};
};

TEST_F(RemoteExchange, WithoutAServerEveryCallAnswersMinusOne) {
    {
        ServerProcess gone(folder, [](std::uint16_t, remote::RecordView) {});
        ASSERT_EQ(gone.Slot(), 1);
        gone.Kill();  // its id stays in the slot
    }
    remote::ClientChannel client(folder, clock);
    ASSERT_TRUE(client.IsAttached());
    EXPECT_EQ(client.CurrentSlot(), 8);  // no slot of 1..8 has a server
    // Slot 1 has had a server and slot 8 has not; both have to answer alike. Selecting a slot
    // succeeds without a server, because it does not ask for one.
    for (int slot : {1, 8}) {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(client.SelectSlot(slot));
        // Eight name bytes and a NUL, since a name may fill its field without one. The filler
        // shows that ReadName empties the buffer even when it fails.
        char name[9] = "xxxxxxxx";
        EXPECT_EQ(client.GetStatus(), -1);
        EXPECT_EQ(client.ReadName(name), -1);
        EXPECT_EQ(name[0], 0);
        view.Set(remote::record::kValue, 1.5);
        EXPECT_EQ(client.Exchange(203, record), -1);
        // A failed exchange leaves the caller's record as it was. The value 1.5 is exact in
        // binary, so comparing for equality is sound.
        EXPECT_EQ(view.Get(remote::record::kValue), 1.5);
    }
    EXPECT_FALSE(client.SelectSlot(25));
    EXPECT_FALSE(client.SelectSlot(0));
    // A refused number keeps the earlier choice, here 8 from the last pass of the loop.
    EXPECT_EQ(client.CurrentSlot(), 8);
}

TEST_F(RemoteExchange, AClaimedSlotShowsItsServerOnlyOncePublished) {
    // Claimed while the program still starts: its requests could not be answered yet.
    remote::StatusMap map(folder, clock);
    remote::ServerSlot slot(map);
    ASSERT_EQ(slot.Number(), 1);
    remote::ClientChannel client(folder, clock);
    // Needed because the channel was built while no slot showed a server, so it did not settle on
    // slot 1 by itself.
    ASSERT_TRUE(client.SelectSlot(1));
    EXPECT_FALSE(client.HasServer());
    EXPECT_EQ(client.GetStatus(), -1);
    slot.Publish();
    EXPECT_TRUE(client.HasServer());
    // The status is 0 because the claim cleared it. The channel built before Publish sees the
    // change, so it looks at the map again on each of these calls.
    EXPECT_EQ(client.GetStatus(), 0);
    slot.Withdraw();
    EXPECT_EQ(client.GetStatus(), -1);
}

TEST_F(RemoteExchange, TheServerAnswersInTheRecordAndTheClientReadsItBack) {
    // Runs in the forked copy, where changes to this test's variables would be lost; the record is
    // the way back.
    ServerProcess server(folder, [](std::uint16_t code, remote::RecordView record) {
        record.Set(remote::record::kResult, code == 501 ? 1 : 0);
        record.Set(remote::record::kValue, record.Get(remote::record::kValue) * 2);
        record.SetText(remote::record::kValueText, "done");
    });
    ASSERT_EQ(server.Slot(), 1);
    remote::ClientChannel client(folder, clock);
    EXPECT_EQ(client.CurrentSlot(), 1);
    EXPECT_EQ(client.GetStatus(), 0);
    char name[9] = "xxxxxxxx";
    // The server set no name, and an empty name with result 0 is how that differs from the -1 of a
    // missing server.
    EXPECT_EQ(client.ReadName(name), 0);
    EXPECT_STREQ(name, "");
    view.Set(remote::record::kValue, 0.25);
    EXPECT_EQ(client.Exchange(203, record), 0);
    EXPECT_EQ(view.Get(remote::record::kValue), 0.5);
    EXPECT_EQ(view.Text(remote::record::kValueText), "done");
    // Exchange returns what the server stored as kResult: 1 for code 501, 0 for the 203 above.
    EXPECT_EQ(client.Exchange(501, record), 1);
}

TEST_F(RemoteExchange, AServerThatDiesMidCommandLeavesTheClientWithMinusOne) {
    // Ends the server inside its command, so the client's connection closes without an answer.
    ServerProcess server(folder, [](std::uint16_t, remote::RecordView) { ::_exit(3); });
    ASSERT_EQ(server.Slot(), 1);
    remote::ClientChannel client(folder, clock);
    EXPECT_EQ(client.Exchange(207, record), -1);
    server.Kill();                      // reaps it: its descriptors are closed by then
    EXPECT_EQ(client.GetStatus(), -1);  // its lock went with it
}

// Sends one request for slot as it comes (then stops writing, when halfClose), and reports
// whether an answer came.
bool RequestAnswered(const std::filesystem::path& socket, std::uint32_t slot,
                     bool halfClose = false) {
    // Talks to the socket directly instead of through ClientChannel, so that a request can name a
    // slot the server does not serve or end with a half-closed connection. The map is not
    // consulted, so the slot need not be published.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // The caller cannot tell this from a refused request, so a test of refusal has to make
        // sure that the socket can be reached.
        return false;
    }
    // Three little-endian words: a fixed 5266, the command code and the slot. 5266 is 0x1492, so
    // the request starts with the bytes 0x92 0x14 0 0.
    std::array<std::uint8_t, 12> request{};
    platform::WriteU32Le(request.data(), 5266);
    platform::WriteU32Le(request.data() + 4, 106);
    platform::WriteU32Le(request.data() + 8, slot);
    std::uint8_t answer[4];
    // MSG_NOSIGNAL turns a connection already closed by the server into a failed send; SIGPIPE
    // would kill the child and hide its exit code.
    const bool sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == 12 &&
                      (!halfClose || ::shutdown(fd, SHUT_WR) == 0);
    // Blocks until four bytes or the end of the connection have come, so a refusing server has to
    // close it; with neither, this child and the parent polling for it would go on for ever.
    const bool answered = sent && ::recv(fd, answer, sizeof answer, MSG_WAITALL) == 4;
    ::close(fd);
    return answered;
}

// A client in a child process asks for command 106 while this one serves; whether the
// exchange answered 0.
bool AskedFromAnotherProcess(remote::CommandServer& server, const std::filesystem::path& folder,
                             platform::IClock& clock) {
    // Built before the fork, so the child inherits a channel that has already picked its slot. The
    // server's slot has to be published by then, or the exchange answers -1.
    remote::ClientChannel client(folder, clock);
    const pid_t asker = ::fork();
    if (asker == 0) {
        remote::RecordBytes bytes{};
        ::_exit(client.Exchange(106, bytes) == 0 ? 0 : 1);
    }
    // This process is both the parent and the server, so it may not block in waitpid: the child
    // would wait for an answer that nobody gives.
    int status = -1;
    while (::waitpid(asker, &status, WNOHANG) == 0) server.PollOnce(5);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(RemoteExchange, OnlyRequestsOfThisUserForThisSlotArePerformed) {
    remote::StatusMap map(folder, clock);
    remote::ServerSlot slot(map);
    // Counts in this process, because the server runs here; the children hold mere copies of it.
    int performed = 0;
    remote::CommandServer server(folder, slot.Number(), slot.Bytes(),
                                 [&](std::uint16_t, remote::RecordView) { ++performed; });
    ASSERT_TRUE(server.IsListening()) << server.Problem();
    struct Case {
        const char* what;
        uid_t uid;  // the client's effective user
        std::uint32_t slot;
        bool halfClose;  // stops writing after its request
        bool answered;
    };
    const bool root = ::geteuid() == 0;
    // A client that stops writing after its request still waits for its answer.
    std::vector<Case> cases = {{"ours", ::geteuid(), 1, false, true},
                               {"ours, then no more writing", ::geteuid(), 1, true, true},
                               {"another slot", ::geteuid(), 2, false, false}};
    if (root) cases.push_back({"another user", 65534, 1, false, false});
    // Another user must reach the socket to be refused by the server itself.
    ::chmod(temp.Path().c_str(), 0711);
    ::chmod(folder.c_str(), 0711);
    ::chmod(server.SocketPath().c_str(), 0777);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = performed;
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Changes the user of the child alone. Exit code 2 keeps a failed switch apart from a
            // refusal, which is 1, so it fails the test.
            if (c.uid != ::geteuid() && ::seteuid(c.uid) != 0) ::_exit(2);
            ::_exit(RequestAnswered(server.SocketPath(), c.slot, c.halfClose) ? 0 : 1);
        }
        int status = -1;
        while (::waitpid(pid, &status, WNOHANG) == 0) server.PollOnce(5);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.answered ? 0 : 1);
        // A request could be run and still get no answer, so the count is checked beside the exit
        // code.
        EXPECT_EQ(performed - before, c.answered ? 1 : 0);
    }
    // Reached after the other cases have been checked, so what is skipped is the one case that
    // needs root.
    if (!root) GTEST_SKIP() << "a client of another user needs root to be made";
}

TEST_F(RemoteExchange, AClientThatStopsMidRequestOrDiesHoldsNothing) {
    remote::StatusMap map(folder, clock);
    remote::ServerSlot slot(map);
    int performed = 0;
    remote::CommandServer server(folder, slot.Number(), slot.Bytes(),
                                 [&](std::uint16_t, remote::RecordView) { ++performed; });
    slot.Publish();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, server.SocketPath().c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(1);
        // The word 5266 and the first byte of code 106, so the request breaks off inside its
        // second word.
        const std::uint8_t part[5] = {0x92, 0x14, 0, 0, 106};
        (void)::send(fd, part, sizeof part, MSG_NOSIGNAL);
        ::pause();  // killed with five bytes of twelve sent
    }
    server.PollOnce(100);  // accepts
    server.PollOnce(100);  // takes the five bytes and returns
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    server.PollOnce(100);  // sees the end
    EXPECT_EQ(performed, 0);
    // The five bytes have to go with their connection: joined to the next client's twelve, they
    // would garble its request.
    EXPECT_TRUE(AskedFromAnotherProcess(server, folder, clock));
    EXPECT_EQ(performed, 1);
}

// Connections that never send their request cannot pile up: past sixteen, the oldest goes,
// and a client with a request is still served.
TEST_F(RemoteExchange, IdleConnectionsArePutOutOldestFirst) {
    remote::StatusMap map(folder, clock);
    remote::ServerSlot slot(map);
    int performed = 0;
    remote::CommandServer server(folder, slot.Number(), slot.Bytes(),
                                 [&](std::uint16_t, remote::RecordView) { ++performed; });
    slot.Publish();
    std::vector<int> idle;
    // Sixteen may stay, so the 17th connection puts out the 1st and the 20th the 4th. Polling
    // after each connect lets the server accept them in this order.
    for (int i = 0; i < 20; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, server.SocketPath().c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        idle.push_back(fd);
        server.PollOnce(50);
    }
    // The first four were closed by the server: their reads see the end at once.
    for (std::size_t i = 0; i < idle.size(); ++i) {
        std::uint8_t byte = 0;
        // Without waiting, 0 means that the server closed the connection, while an open one with
        // nothing to read gives -1.
        const ssize_t got = ::recv(idle[i], &byte, 1, MSG_DONTWAIT);
        EXPECT_EQ(got == 0, i < 4) << "connection " << i;
    }
    EXPECT_TRUE(AskedFromAnotherProcess(server, folder, clock));
    EXPECT_EQ(performed, 1);
    for (const int fd : idle) ::close(fd);
}

TEST_F(RemoteExchange, ARequestArrivingDuringACommandWaitsForIt) {
    remote::StatusMap map(folder, clock);
    remote::ServerSlot slot(map);
    int depth = 0;
    int deepest = 0;
    int performed = 0;
    // Declared empty first, because the command below polls the very server it belongs to.
    std::unique_ptr<remote::CommandServer> server;
    server = std::make_unique<remote::CommandServer>(folder, slot.Number(), slot.Bytes(),
                                                     [&](std::uint16_t, remote::RecordView) {
                                                         // depth counts the commands running at the same time
                                                         // and deepest keeps its peak; a request run from
                                                         // inside the nested polling would make it 2.
                                                         deepest = std::max(deepest, ++depth);
                                                         // The command's wait pumps events, as an
                                                         // instrument exchange does.
                                                         if (performed == 0)
                                                             for (int i = 0; i < 40; ++i)
                                                                 server->PollOnce(5);
                                                         // Raised after the nested polling, so the first
                                                         // command alone polls and the second returns at
                                                         // once.
                                                         ++performed;
                                                         --depth;
                                                     });
    slot.Publish();
    remote::ClientChannel client(folder, clock);
    std::vector<pid_t> askers;
    // Both clients start before the server polls for the first time, so one can ask while the
    // other's command runs.
    for (int i = 0; i < 2; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            remote::RecordBytes bytes{};
            ::_exit(client.Exchange(106, bytes) == 0 ? 0 : 1);
        }
        askers.push_back(pid);
    }
    for (pid_t pid : askers) {
        int status = -1;
        while (::waitpid(pid, &status, WNOHANG) == 0) server->PollOnce(5);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(performed, 2);
    EXPECT_EQ(deepest, 1);
}

// A client killed while its command runs gives its turn up at once, and the next client writes
// its request into the slot while the command still runs. The dead client's answer must not
// overwrite that request.
TEST_F(RemoteExchange, AClientKilledInMidCommandLeavesTheNextRequestWhole) {
    remote::StatusMap map(folder, clock);
    remote::ServerSlot slot(map);
    const std::string path = "/home/lab/results/2026-12-17/electrode_A/run_0001.kdf";
    std::unique_ptr<remote::CommandServer> server;
    std::unique_ptr<remote::ClientChannel> client;
    // Stays -1 until the test forks, and next until the command does; the loop near the end uses
    // that to tell when the command has run.
    pid_t dying = -1;
    pid_t next = -1;
    std::string saved;
    server = std::make_unique<remote::CommandServer>(
        folder, slot.Number(), slot.Bytes(), [&](std::uint16_t code, remote::RecordView record) {
            // Code 107 is the second client's request and just notes the path it carried. The
            // first client's 106 goes on to kill that client and start the second from inside its
            // own command.
            if (code == 107) {
                saved = record.Text(remote::record::kPath);
                return;
            }
            ::kill(dying, SIGKILL);
            ::waitpid(dying, nullptr, 0);
            next = ::fork();
            if (next == 0) {
                remote::RecordBytes bytes{};
                remote::RecordView(bytes.data()).SetText(remote::record::kPath, path);
                ::_exit(client->Exchange(107, bytes) == 0 ? 0 : 1);
            }
            // The command's wait pumps events until the next request has come.
            while (platform::ReadU16Le(slot.Bytes() + status_map_layout::kCodeOffset) != 107)
                server->PollOnce(5);
            // The code in the slot shows that the next request is written; these extra rounds give
            // it the chance to reach the server, which has to hold it back while this command
            // runs.
            for (int i = 0; i < 10; ++i) server->PollOnce(5);
            // The dead client's late answer, written while the next request lies in the slot. If
            // it reached the path there, saved would no longer equal path.
            for (std::size_t i = 0; i < 256; ++i) record.SetArrayAt(i, 1.5e-4);
        });
    // Has to come before the channel is built, which picks its slot from the published ones.
    slot.Publish();
    client = std::make_unique<remote::ClientChannel>(folder, clock);
    // The command runs inside PollOnce, so dying is set before it is used. A kill with -1 would
    // signal every process this user may signal.
    dying = ::fork();
    if (dying == 0) {
        remote::RecordBytes bytes{};
        (void)client->Exchange(106, bytes);
        ::_exit(0);
    }
    while (next < 0) server->PollOnce(5);
    int status = -1;
    while (::waitpid(next, &status, WNOHANG) == 0) server->PollOnce(5);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(saved, path);
}

}  // namespace
