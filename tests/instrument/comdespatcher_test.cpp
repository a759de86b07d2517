/*
 * Drives a despatcher against a simulated bridge and instrument and checks the bytes that leave,
 * the way replies are read and what the host is told. A test first sets how the instrument behaves
 * (silent, a wrong status, a scripted answer), then makes one call and looks at the return value,
 * the link mode and the recorded lines. The recorders of the bridge, the host and the data sink
 * add up over a test, so a test with several phases clears them in between. Records sent unasked
 * need Settle and then Poll before their effect shows. Waits are measured on the fixture's clock,
 * with lower and upper bounds that tell a time-out from an early return.
 */
#include "instrument/comdespatcher.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "instrument/tdevice_conf.h"
#include "platform/errors.h"
#include "tests/instrument/link_fakes.h"

namespace {

using testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

// Adds nothing to LinkTest; the despatcher, bridge, instrument, clock, host, data sink and record
// that the tests use all come from that base.
class Despatch : public LinkTest {};

// Compares the whole output of one call per row, so a missing, extra or swapped byte fails the
// row.
TEST_F(Despatch, EveryFrameLeavesWithItsExactBytes) {
    struct Case {
        const char* name;
        std::function<void(Tdespatch&)> send;
        Bytes bytes;
    };
    // The rows fall into three shapes: a lead letter with fixed bytes, a lead letter with a
    // counted payload, and single bytes without a letter (1, 2 and 4).
    const Case cases[] = {
        {"B",
         [](Tdespatch& d) {
             d.SendCommandNoAck(std::array<std::uint8_t, 5>{19, 1, 2, 3, 4});
         },
         {'B', 19, 1, 2, 3, 4}},
        {"C",
         [](Tdespatch& d) {
             d.SendCommand(std::array<std::uint8_t, 5>{64, 5, 0, 0, 0});
         },
         {'C', 64, 5, 0, 0, 0}},
        {"Q",
         [](Tdespatch& d) {
             // A query needs a named array because SendQuery writes the answer back into it; the
             // commands above can pass temporaries.
             std::array<std::uint8_t, 9> q{126, 12, 0, 0, 0, 0, 0, 0, 9};
             d.SendQuery(q);
         },
         {'Q', 126, 12, 0, 0, 0, 0, 0, 0, 9}},
        {"M",
         [](Tdespatch& d) {
             // The payload length goes out as two bytes, low byte first: three bytes give 3, 0.
             // Block 4 in the row after this sends no payload, so its length is 0, 0.
             d.UploadMethod(Bytes{7, 8, 9});
         },
         {'M', 3, 0, 7, 8, 9}},
        {"P other", [](Tdespatch& d) { d.SendParameterBlock(4); }, {'P', 4, 0, 0}},
        {"R", [](Tdespatch& d) { d.StartScan(1, 2); }, {'R', 1, 2}},
        {"R now", [](Tdespatch& d) { d.StartScanNow(); }, {'R', 0, 0}},
        {"A", [](Tdespatch& d) { d.TestConnection(); }, {'A'}},
        {"reverse", [](Tdespatch& d) { d.SendReverseScan(); }, {1}},
        {"pause", [](Tdespatch& d) { d.SendPauseToggle(); }, {2}},
        {"skip", [](Tdespatch& d) { d.SendSkipStage(); }, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scan rows leave the link in scan mode, where a later frame would be refused, so each
        // row starts from Ready. Clearing comes after the mode change to keep anything that change
        // writes out of the comparison.
        despatch->SetMode(LinkMode::Ready);
        bridge->ClearReceived();
        c.send(*despatch);
        EXPECT_EQ(bridge->Received(), c.bytes);
    }
}

TEST_F(Despatch, ParameterBlocksCarryTheirRecordBytes) {
    // Marking the first and the last byte of the 1480 makes a shifted or shortened copy show in
    // the comparison below.
    record.CalibrationBlock()[0] = 0xA5;
    record.CalibrationBlock()[1479] = 0x5A;
    EXPECT_TRUE(despatch->SendParameterBlock(3));
    const Bytes& sent = bridge->Received();
    // Must be an ASSERT: the next line reads four bytes from the start, which would run past the
    // end of a shorter buffer.
    ASSERT_EQ(sent.size(), 4u + 1480u);
    // The length is low byte first: 0xC8 is 200 and 0x05 counts 5 * 256 = 1280, together 1480.
    EXPECT_THAT(Bytes(sent.begin(), sent.begin() + 4), ElementsAre('P', 3, 0xC8, 0x05));
    EXPECT_EQ(instrument->ParameterBlocks().at(3),
              Bytes(record.CalibrationBlock().begin(), record.CalibrationBlock().end()));
    EXPECT_EQ(despatch->SendParameterBlock(1), true);
    EXPECT_EQ(instrument->ParameterBlocks().at(1).size(), 96u);
    EXPECT_TRUE(despatch->SendParameterBlock(2));
    EXPECT_EQ(instrument->ParameterBlocks().at(2).size(), 80u);
}

TEST_F(Despatch, CommandResultFollowsTheAcknowledgementAndItsStatus) {
    // The first byte is the command code, which comes back in the host message as "cmd 10".
    const std::array<std::uint8_t, 5> command{10, 0, 0, 0, 0};
    EXPECT_TRUE(despatch->SendCommand(command));
    EXPECT_TRUE(host.With("message").empty());

    // A refusal ends the wait at once.
    instrument->SetWrongStatus(5);
    std::uint32_t start = clock.TickCount();
    EXPECT_FALSE(despatch->SendCommand(command));
    // A refusal and a silent instrument give the same message text, so the elapsed time and
    // LastStatus are what tell them apart here.
    EXPECT_LT(platform::TicksSince(start, clock.TickCount()), 900u);
    EXPECT_EQ(despatch->LastStatus(), 5);
    EXPECT_THAT(host.With("message"), ElementsAre("message time out with cmd 10"));

    // The status goes back to 0 so that silence is the sole cause of the next failure.
    instrument->SetWrongStatus(0);
    instrument->SetSilent(true);
    // Clearing here limits the checks below, the "paused" pair included, to the silent command.
    host.lines.clear();
    start = clock.TickCount();
    EXPECT_FALSE(despatch->SendCommand(command));
    EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 900u);
    EXPECT_THAT(host.With("message"), ElementsAre("message time out with cmd 10"));
    EXPECT_EQ(despatch->Mode(), LinkMode::Ready);
    // The pause has to be lifted after a time-out too, not just after an answer.
    EXPECT_THAT(host.With("paused"), ElementsAre("paused 1", "paused 0"));
}

// The record is consumed and thrown away: nothing reaches the data sink, and nothing stays in the
// bridge for a later poll to find.
TEST_F(Despatch, CommandWaitDropsRecordsBeforeItsAcknowledgement) {
    instrument->SendBeforeNextAnswer({'D', 1, 1, 0, 2, 0});
    EXPECT_TRUE(despatch->SendCommand(std::array<std::uint8_t, 5>{10}));
    EXPECT_TRUE(data.calls.empty());
    EXPECT_EQ(bridge->PendingOutput(), 0u);
}

// Command 143 is acknowledged, yet the link stays in the exchange, so each frame after it has to
// wait and is then refused.
TEST_F(Despatch, RebootLeavesTheLinkBusy) {
    EXPECT_TRUE(despatch->SendCommand(std::array<std::uint8_t, 5>{143}));
    EXPECT_EQ(despatch->Mode(), LinkMode::Exchange);
    bridge->ClearReceived();
    // Five calls follow, and each waits 500 ms for the link before it gives up, hence the lower
    // bound of 2500 ms in total.
    const std::uint32_t start = clock.TickCount();
    EXPECT_FALSE(despatch->SendCommand(std::array<std::uint8_t, 5>{10}));
    EXPECT_FALSE(despatch->UploadMethod(Bytes{1}));
    EXPECT_FALSE(despatch->SendParameterBlock(1));
    despatch->StartScan(0, 0);
    std::array<std::uint8_t, 9> query{2};
    EXPECT_FALSE(despatch->SendQuery(query));
    EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 5 * 500u);
    EXPECT_TRUE(bridge->Received().empty());
    // Of the five refused calls the query is the one that leaves a line on status1.
    EXPECT_THAT(host.With("status1"), ElementsAre("status1 Qry unavailable"));
}

TEST_F(Despatch, FrameWaitsForAnExchangeThatEndsWithinHalfASecond) {
    // An ASSERT, because the rest of the test means nothing unless the link is left in the
    // exchange.
    ASSERT_TRUE(despatch->SendCommand(std::array<std::uint8_t, 5>{143}));
    // A connect started from the event pump returns the link to ready after 200 ms.
    const std::uint32_t start = clock.TickCount();
    bool connected = false;
    // SendCommand does not return while it waits, so the change of mode has to come from an actor
    // that runs as the clock advances.
    const std::size_t actor = clock.AddActor([&] {
        // The flag makes this a single event. Without it the actor would go on forcing Ready, also
        // in the middle of the exchange that the command itself opens.
        if (connected || platform::TicksSince(start, clock.TickCount()) < 200) return;
        connected = true;
        despatch->SetMode(LinkMode::Ready);
    });
    EXPECT_TRUE(despatch->SendCommand(std::array<std::uint8_t, 5>{10}));
    EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 200u);
    // Staying under 500 ms shows that the frame left once the link was ready and not after the
    // full wait.
    EXPECT_LT(platform::TicksSince(start, clock.TickCount()), 500u);
    // The actor holds references to locals of this test and must be gone before they are.
    clock.RemoveActor(actor);
}

// A command without acknowledgement has no reply whose absence would show the refusal, so both a
// status line and a message naming code 19 are expected.
TEST_F(Despatch, UnacknowledgedCommandRefusedWhenBusyIsReported) {
    despatch->SetMode(LinkMode::Scan);
    bridge->ClearReceived();
    EXPECT_FALSE(despatch->SendCommandNoAck(std::array<std::uint8_t, 5>{19, 3}));
    EXPECT_TRUE(bridge->Received().empty());
    EXPECT_THAT(host.With("status1"), ElementsAre("status1 Cmd unavailable"));
    EXPECT_THAT(host.With("message"), ElementsAre("message busy, cmd 19 not sent"));
}

TEST_F(Despatch, QueryCopiesTheAnswerOrZeroesTheCallersBytes) {
    // The answer carries the query code in its first byte and the first parameter in its last,
    // which shows where each end of the eight bytes lands. Code 66 is the one that fails, with
    // status 4.
    instrument->OnQuery = [](std::uint8_t code, std::span<const std::uint8_t> parameters,
                             std::span<std::uint8_t, 8> result) -> std::uint8_t {
        result[0] = code;
        result[7] = parameters[0];
        return code == 66 ? 4 : 0;
    };
    std::array<std::uint8_t, 9> query{3, 42, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(despatch->SendQuery(query));
    // Byte 0 takes the status and bytes 1 to 8 the result, so result[0] = 3 lands at index 1 and
    // result[7] = 42 at index 8.
    EXPECT_THAT(query, ElementsAre(0, 3, 0, 0, 0, 0, 0, 0, 42));
    EXPECT_THAT(host.With("status1"), ElementsAre("status1 processing Q1", "status1 Qry executed"));

    host.lines.clear();
    // Every byte is non-zero beforehand, so the zeroes expected after the failure can only come
    // from the call.
    query = {66, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(despatch->SendQuery(query));
    EXPECT_THAT(query, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_THAT(host.With("status1"), ElementsAre("status1 processing Q1", "status1 Qry error"));
    EXPECT_THAT(host.With("message"), ElementsAre("message time out with query 66"));
    // The despatcher's own reply buffer is separate from the caller's array: its last byte reads
    // 0xFF while the caller's is zeroed.
    EXPECT_EQ(despatch->Replies().queryBuffer[8], 0xFF);

    host.lines.clear();
    instrument->SetSilent(true);
    const std::uint32_t start = clock.TickCount();
    query = {3, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(despatch->SendQuery(query));
    // The two bounds put the query time-out at 1500 ms with less than 100 ms of overrun. The
    // caller's bytes are zeroed as after an error, but the status line says timeout.
    EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 1500u);
    EXPECT_LT(platform::TicksSince(start, clock.TickCount()), 1600u);
    EXPECT_THAT(query, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_THAT(host.With("status1"), ElementsAre("status1 processing Q1", "status1 Qry timeout"));
}

TEST_F(Despatch, ExtendedQueryReadsItsBlock) {
    // A length of 300 needs both length bytes (44, 1), which a block under 256 bytes would not
    // test.
    Bytes block(300);
    // The cast keeps the value modulo 256: i = 37 gives 259, stored as 3. As 7 is odd, the pattern
    // repeats only after 256 bytes, so a lost stretch shows.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    instrument->SetExtendedBlock(212, block);
    std::array<std::uint8_t, 9> query{212};
    // Old content shows that the call replaces the buffer and does not append to it.
    Bytes received{1, 2, 3};
    EXPECT_TRUE(despatch->SendExtendedQuery(query, received));
    EXPECT_EQ(received, block);
    EXPECT_THAT(host.With("status4"), ElementsAre("status4 ", "status4 300 bytes transfering"));
    EXPECT_EQ(host.With("status1").back(), "status1 data received");

    // A block of length 0 is a success with an empty result, not an error; received still holds
    // the 300 bytes from before, so emptying it is tested as well.
    instrument->SetExtendedBlock(210, {});
    const std::uint32_t start = clock.TickCount();
    query = {210};
    EXPECT_TRUE(despatch->SendExtendedQuery(query, received));
    EXPECT_TRUE(received.empty());
    // 100 ms after the acknowledgement, 40 ms before the length and 100 ms after it.
    EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 240u);
}

TEST_F(Despatch, ExtendedQueryFailures) {
    std::array<std::uint8_t, 9> query{211};
    // These are the same three bytes that the short answer below delivers, so the check for an
    // empty buffer rules out both leftovers and a partial block.
    Bytes received{1, 2, 3};
    // The length but no block: the bytes that came are not passed off as the block.
    instrument->OnFrame = [](const simulator::HostFrame&) {
        // An acknowledgement, then a length of 10 (low byte first), then three of the ten bytes.
        return std::optional<Bytes>(Bytes{'a', 10, 0, 1, 2, 3});
    };
    EXPECT_FALSE(despatch->SendExtendedQuery(query, received));
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(host.With("status1").back(), "status1 rec. error ");

    instrument->OnFrame = [](const simulator::HostFrame&) {
        // The acknowledgement alone, with no length after it, fails at an earlier step and reports
        // on status4 instead.
        return std::optional<Bytes>(Bytes{'a'});
    };
    EXPECT_FALSE(despatch->SendExtendedQuery(query, received));
    EXPECT_EQ(host.With("status4").back(), "status4 err getting Q spec");

    // Removing the scripted answer leaves the outcome to the silence set on the next line.
    instrument->OnFrame = nullptr;
    instrument->SetSilent(true);
    host.lines.clear();
    const std::uint32_t start = clock.TickCount();
    EXPECT_FALSE(despatch->SendExtendedQuery(query, received));
    // The acknowledgement of an extended query is waited for much longer than that of a plain one:
    // 18 s against 1.5 s.
    EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 18000u);
    EXPECT_THAT(host.With("message"),
                ElementsAre("message time out error", "message time out with ext.query 211"));
    EXPECT_EQ(despatch->Mode(), LinkMode::Ready);
}

// A refusal stops the status lines at "Cmd failed", so "Method uploaded" stands for an accepted
// method and not just for a frame that was sent.
TEST_F(Despatch, UploadIsAcceptedOnlyWithStatusZero) {
    EXPECT_TRUE(despatch->UploadMethod(Bytes{1, 2, 3}));
    EXPECT_THAT(host.With("status1"),
                ElementsAre("status1 Uploading method", "status1 processing Cmd",
                            "status1 Cmd executed", "status1 Method uploaded"));
    host.lines.clear();
    instrument->SetWrongStatus(3);
    EXPECT_FALSE(despatch->UploadMethod(Bytes{1, 2, 3}));
    EXPECT_THAT(host.With("status1"), ElementsAre("status1 Uploading method",
                                                  "status1 processing Cmd", "status1 Cmd failed"));
    EXPECT_THAT(host.With("message"), ElementsAre("message refused with status 3"));
    // The wrong status of 3 is still set, so a parameter block is refused by the same rule.
    EXPECT_FALSE(despatch->SendParameterBlock(2));
}

// A point of a scan that is over (one the instrument still sent after an unplug, say) must
// not reach a result of the next run; the instrument's error code still does.
TEST_F(Despatch, AnAcknowledgementWaitDropsScanRecordsAndReportsErrors) {
    // The record has 16 bytes after its type, and the error code follows it directly. The wait
    // must step over exactly those bytes to find 'E', 7 and then the acknowledgement.
    instrument->SendBeforeNextAnswer(
        {'D', 16, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'E', 7});
    EXPECT_TRUE(despatch->UploadMethod(Bytes{1}));
    EXPECT_TRUE(data.calls.empty());
    // A dropped record is still counted, so the loss can be seen afterwards.
    EXPECT_EQ(despatch->Parser().StrayRecords(), 1u);
    EXPECT_THAT(host.With("error"), ElementsAre("error 7"));
}

// A record that throws while an exchange waits must not leave the link in the exchange, which
// would pause the polls of every channel for good.
TEST_F(Despatch, ARecordThatThrowsInAnAcknowledgementWaitLeavesTheLinkReady) {
    // The exception leaves the data sink in the middle of the acknowledgement wait, the point at
    // which the link is in the exchange.
    data.OnBooster = [] { throw platform::RangeError(); };
    instrument->SendBeforeNextAnswer({'D', 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The upload still succeeds: the bad record is given up and counted, and the acknowledgement
    // behind it is read as usual.
    EXPECT_TRUE(despatch->UploadMethod(Bytes{1}));
    EXPECT_EQ(despatch->Mode(), LinkMode::Ready);
    EXPECT_EQ(host.With("paused").back(), "paused 0");
    EXPECT_EQ(despatch->UnconvertibleRecords(), 1u);
}

// Records of an earlier scan (one that ran on through an unplug, say) may still wait in the
// receive buffer when a scan starts: they are dropped and counted. The new scan's first
// records, a whole transfer due the moment the instrument takes the start, all count.
TEST_F(Despatch, AScanTakesOnlyTheRecordsThatCameAfterItsStart) {
    // Both ways of starting a scan must obey the rule, so each row holds a start call and the
    // service line expected from it.
    struct Case {
        const char* name;
        std::function<void(Tdespatch&)> start;
        std::string line;
    };
    const Case cases[] = {
        {"start", [](Tdespatch& d) { d.StartScan(0, 0); },
         "service 14 byte(s) that came before the scan start dropped (14 so far)"},
        {"synchronised start", [](Tdespatch& d) { d.StartScanNow(); },
         "service 14 byte(s) that came before the scan start dropped (28 so far)"},
    };
    // Two points of 6 bytes and an end record of 2 make the 14 bytes of the service line. The end
    // record matters most: taken as part of the new scan, it would end that scan at once.
    const Bytes earlierScan{'D', 1, 90, 0, 90, 0, 'D', 1, 91, 0, 91, 0, 'D', 0};
    std::vector<simulator::SimulatedInstrument::TimedRecord> script;
    std::vector<std::string> calls;
    for (std::uint8_t n = 1; n <= 11; ++n) {
        // Both values are sent low byte first, so n, 0, n, 0 is expected as "raw n n". A delay of
        // 0 makes all eleven records, 66 bytes, due together at the start.
        script.push_back({0, {'D', 1, n, 0, n, 0}});
        calls.push_back("raw " + std::to_string(n) + " " + std::to_string(n));
    }
    script.push_back({100, {'D', 0}});
    calls.insert(calls.end(), {"ended", "state 1", "refresh 66"});
    instrument->SetScanScript(script);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.calls.clear();
        host.lines.clear();
        bridge->Send(earlierScan);
        // Lets the old bytes arrive before the start; arriving later, they would count as records
        // of the new scan.
        Settle();
        c.start(*despatch);
        // 200 ms runs past the end record scripted at 100 ms, so a single poll sees the complete
        // scan.
        Settle(200);
        despatch->Poll();
        EXPECT_EQ(data.calls, calls);
        EXPECT_THAT(host.With("service"), ElementsAre(c.line));
    }
    // The counter runs on over both starts: 14 + 14.
    EXPECT_EQ(despatch->StaleBytes(), 28u);
}

TEST_F(Despatch, TestFrameAndItsTimeOut) {
    EXPECT_TRUE(despatch->TestConnection());
    instrument->SetSilent(true);
    const std::uint32_t start = clock.TickCount();
    EXPECT_FALSE(despatch->TestConnection());
    EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 1100u);
}

TEST_F(Despatch, ModeChangesFollowTheLinkRules) {
    despatch->StartScan(0, 0);
    EXPECT_EQ(despatch->Mode(), LinkMode::Scan);
    EXPECT_FALSE(instrument->AbortActive());
    EXPECT_THAT(host.With("status1"), ElementsAre("status1 Running scan"));
    despatch->SetMode(LinkMode::Text);
    host.lines.clear();
    // In text mode incoming bytes go to the host one at a time and are not parsed as records.
    bridge->Send(Bytes{'o', 'k'});
    Settle();
    despatch->Poll();
    EXPECT_THAT(host.With("text"), ElementsAre("text o", "text k"));

    despatch->SetMode(LinkMode::Closed);
    EXPECT_FALSE(despatch->IsPortOpen());
    // The port cannot be opened again: one dialog, the mode stays.
    instrument->Unplug();
    host.lines.clear();
    despatch->SetMode(LinkMode::Exchange);
    EXPECT_EQ(despatch->Mode(), LinkMode::Closed);
    // Compares every host line, not just the dialogs, so the failed change of mode must report
    // nothing else.
    EXPECT_THAT(host.lines,
                ElementsAre("dialog Error, no connection: check USB cable, or turn on device"));
}

TEST_F(Despatch, NoFrameIsWrittenWhenTheLinkCannotEnterTheExchange) {
    // Going through Closed and back to Ready opens the port anew, so the test starts from a port
    // that the despatcher itself opened.
    despatch->SetMode(LinkMode::Closed);
    despatch->SetMode(LinkMode::Ready);
    ASSERT_EQ(despatch->Mode(), LinkMode::Ready);
    // Closed behind the despatcher's back, and the bridge gone: the exchange cannot start.
    despatch->Port().SetOpen(false);
    instrument->Unplug();
    bridge->ClearReceived();
    EXPECT_FALSE(despatch->SendCommand(std::array<std::uint8_t, 5>{10}));
    // The failed attempt must leave the mode as it was and must not leave the link stuck in an
    // exchange.
    EXPECT_EQ(despatch->Mode(), LinkMode::Ready);
    EXPECT_TRUE(bridge->Received().empty());
}

TEST_F(Despatch, SetPotentialNowWaitsForTheHandshakeAndSendsHighByteFirst) {
    Tdevice_conf conf;
    conf.SetRecord(record);
    despatch->SetDeviceConf(&conf);
    // The expected bytes come from the same conversion that the despatcher is given, so the test
    // fixes the framing and not the scaling.
    const std::uint16_t code = conf.PotentialToDac(0.5L);
    const std::uint32_t start = clock.TickCount();
    despatch->SetPotentialNow(0.5L);
    // A handshake that never came would take 2000 ms to time out, so less than that means the
    // toggle was seen.
    EXPECT_LT(platform::TicksSince(start, clock.TickCount()), 2000u);
    EXPECT_EQ(bridge->Received(),
              (Bytes{0x81, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)}));
    // The code goes high byte first, unlike the frame lengths: 0x1234 would leave as 0x81, 0x12,
    // 0x34.
    EXPECT_EQ(instrument->Frames().back(),
              (simulator::HostFrame{
                  0x81, {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)}}));
    bridge->ClearReceived();
    // The value is converted before anything is written, so one out of range throws and sends no
    // partial frame.
    EXPECT_THROW(despatch->SetPotentialNow(1e6L), platform::RangeError);
    EXPECT_TRUE(bridge->Received().empty());
}

TEST_F(Despatch, HandshakeToggleWaitTimesOutWhenTheLineStays) {
    const std::uint32_t start = clock.TickCount();
    // The argument is the level seen beforehand, and the wait ends when the line differs from it.
    // Nothing toggles here, so the full 2 s pass.
    EXPECT_FALSE(despatch->WaitHandshakeToggle(despatch->GetHandshakeLine()));
    EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 2000u);
}

TEST_F(Despatch, WaitForCtsWaitsAtMostFiveSeconds) {
    EXPECT_TRUE(despatch->WaitForCts());
    instrument->SetReady(false);
    std::uint32_t start = clock.TickCount();
    EXPECT_FALSE(despatch->WaitForCts());
    EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 5000u);
    const std::size_t actor = clock.AddActor([&] {
        if (platform::TicksSince(start, clock.TickCount()) >= 300) instrument->SetReady(true);
    });
    // The actor holds start by reference, so this assignment also restarts its 300 ms. With the
    // old value, already 5 s back, it would make the line ready at once.
    start = clock.TickCount();
    EXPECT_TRUE(despatch->WaitForCts());
    EXPECT_LT(platform::TicksSince(start, clock.TickCount()), 400u);
    clock.RemoveActor(actor);
}

TEST_F(Despatch, BootShellLinesAreTypedInConsoleMode) {
    despatch->SetFirmwareRunning(true);
    despatch->RestorePreviousFirmware();
    // The order of the last two lines matters: the file is deleted first and the backup is then
    // copied to its name.
    EXPECT_THAT(instrument->ConsoleLines(), ElementsAre("", "firmware", "", "del firmware.exe",
                                                        "copy firmware.bak firmware.exe"));
    // Typing in console mode must not leave the port's flow control changed for the frames that
    // follow.
    EXPECT_EQ(bridge->Settings().flowControl, platform::kFtFlowRtsCts);
    bridge->ClearReceived();
    despatch->SetFirmwareRunning(false);
    EXPECT_EQ(bridge->Received(), (Bytes{'C', 255, 0, 0, 0, 0}));
}

TEST_F(Despatch, AbortLineStopsTheScanAndAFastScanAcquisition) {
    despatch->SetFastScan(true);
    despatch->StartScan(0, 0);
    // The board is armed as part of the start, before any record of the scan is handled.
    EXPECT_THAT(data.calls, ElementsAre("fs arm"));
    despatch->SetAbortLine(true);
    EXPECT_TRUE(instrument->AbortActive());
    Settle();
    despatch->Poll();
    // The board is stopped and its data delivered before the scan is reported as ended, so an
    // aborted run still keeps what was sampled.
    EXPECT_THAT(data.calls, ElementsAre("fs arm", "fs abort", "fs deliver", "ended", "state 1"));
    EXPECT_EQ(despatch->Mode(), LinkMode::Ready);
}

TEST_F(Despatch, FastScanBoardThatIsNotOpenStopsUploadAndStart) {
    despatch->SetFastScan(true);
    data.boardOpen = false;
    EXPECT_FALSE(despatch->UploadMethod(Bytes{1}));
    despatch->StartScan(0, 0);
    // The board is checked before the first byte is written, for the upload and the start alike.
    EXPECT_TRUE(bridge->Received().empty());
    EXPECT_EQ(despatch->Mode(), LinkMode::Ready);
    EXPECT_THAT(host.With("dialog"), ElementsAre("dialog Fastscan device not responding"));
}

TEST_F(Despatch, AFastScanWaveformBeyondTheBoardsLimitsStopsTheUploadWithADialog) {
    despatch->SetFastScan(true);
    // The exception's text becomes the dialog's text unchanged, and it must be caught before the
    // method frame is begun.
    data.OnPrepare = [] { throw platform::RangeError("the waveform has 70000 points"); };
    EXPECT_FALSE(despatch->UploadMethod(Bytes{1}));
    EXPECT_TRUE(bridge->Received().empty());
    EXPECT_EQ(despatch->Mode(), LinkMode::Ready);
    EXPECT_THAT(host.With("dialog"), ElementsAre("dialog the waveform has 70000 points"));
}

// The board samples the whole scan; what the instrument sent meanwhile gives way to it.
TEST_F(Despatch, AFastScanRunEndsWithTheBoardsReadBackInPlaceOfTheScansPoints) {
    despatch->SetFastScan(true);
    despatch->StartScan(0, 0);
    data.readBack = {{1, 2}, {65535, 0}};
    // Drops the "fs arm" of the start so that the list below holds just the end of the run.
    data.calls.clear();
    bridge->Send(Bytes{'D', 0});
    Settle();
    despatch->Poll();
    EXPECT_THAT(data.calls,
                ElementsAre("fs deliver", "raw 1 2", "raw 65535 0", "ended", "state 1"));
    // One clearing by the time of delivery and still one at the end: the line is cleared before
    // the board's points are added, never after, which would erase them.
    EXPECT_EQ(data.clearedAtDelivery, 1);
    EXPECT_EQ(data.linesCleared, 1);
}

TEST_F(Despatch, IdentityExchangeComparesTheRecordAndReadsTheOptions) {
    record.SetText(envoption_layout::kIdentitySerial, "KXA04001");
    record.SetText(envoption_layout::kStoredSerial, "KXA04001");
    record.UpdateChecksum();
    std::array<std::uint8_t, 20> identity{};
    // Starting from the bytes the record itself would send makes the comparison succeed; the
    // option word set next differs without breaking it, so it is not part of the comparison.
    std::copy_n(record.IdentitySent().begin(), 20, identity.begin());
    identity[18] = 0x34;  // option word 0x1234, as the instrument reports it
    identity[19] = 0x12;
    instrument->SetIdentity(identity);
    instrument->OnQuery = [](std::uint8_t code, std::span<const std::uint8_t> parameters,
                             std::span<std::uint8_t, 8> result) -> std::uint8_t {
        // Parameter 12 answers 0x01, parameter 13 answers 0x02 and any other 0x07, so each value
        // can be traced to its query.
        if (code == 126) result[0] = parameters[0] == 12 ? 0x01 : parameters[0] == 13 ? 0x02 : 0x07;
        return 0;
    };
    EXPECT_TRUE(despatch->CheckSynchronized());
    EXPECT_EQ(instrument->Frames().front().lead, 'J');
    // Parameter 13 fills the high byte and parameter 12 the low one. The 0x1234 of the identity
    // does not remain in the record.
    EXPECT_EQ(record.Get(envoption_layout::kInstrumentOptionWord), 0x0201);
    EXPECT_EQ(record.ConfigByte15(), 0x07);

    // A checksum the instrument does not hold: out of step.
    identity[8] ^= 0xFF;
    instrument->SetIdentity(identity);
    EXPECT_FALSE(despatch->CheckSynchronized());
}

TEST_F(Despatch, FailedOptionQueriesKeepThePreviousOptionWord) {
    record.Set(envoption_layout::kInstrumentOptionWord, 0x0401);
    record.SetConfigByte15(3);
    // The flags must match the option word before they are copied for comparison, or a later
    // derivation alone would change them.
    record.DeriveFlags();
    const DerivedFlags before = record.Flags();
    instrument->OnQuery = [](std::uint8_t, std::span<const std::uint8_t> parameters,
                             std::span<std::uint8_t, 8>) -> std::uint8_t {
        // One query fails and the others succeed, so a half-read option word is what must not be
        // stored.
        return parameters[0] == 13 ? 1 : 0;
    };
    despatch->UpdateHardwareOptions();
    EXPECT_EQ(record.Get(envoption_layout::kInstrumentOptionWord), 0x0401);
    EXPECT_EQ(record.ConfigByte15(), 3);
    EXPECT_EQ(record.Flags(), before);
}

}  // namespace
