#include "instrument/reply_parser.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "instrument/crc16.h"
#include "instrument/point_record.h"
#include "platform/errors.h"
#include "tests/instrument/link_fakes.h"

namespace {

using testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;
using Calls = std::vector<std::string>;

// A 'y' or 'z' record: lead, checksum, ten data bytes; good false spoils the checksum.
Bytes Checked(std::uint8_t lead, const Bytes& ten, bool good = true) {
    std::uint16_t crc = 0;
    Crc16Array(ten, ten.size(), crc);
    Bytes record{lead, static_cast<std::uint8_t>((crc & 0xFF) ^ (good ? 0 : 0x5A))};
    record.insert(record.end(), ten.begin(), ten.end());
    return record;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

// Record 7: seven words (N, W2, T1, T2, T3, W6, W7), a raw record, N pairs.
Bytes Record7(std::uint16_t n, std::uint16_t t1, std::uint16_t t2, std::uint16_t t3) {
    Bytes r{'D',
            7,
            static_cast<std::uint8_t>(n),
            static_cast<std::uint8_t>(n >> 8),
            0,
            0,
            static_cast<std::uint8_t>(t1),
            static_cast<std::uint8_t>(t1 >> 8),
            static_cast<std::uint8_t>(t2),
            static_cast<std::uint8_t>(t2 >> 8),
            static_cast<std::uint8_t>(t3),
            static_cast<std::uint8_t>(t3 >> 8),
            0,
            0,
            0,
            0};
    Bytes raw = Zeros(16);
    raw[4] = 20;  // range indices above 14 are limited
    raw[5] = 3;
    r.insert(r.end(), raw.begin(), raw.end());
    for (std::uint16_t i = 0; i < n; ++i) {
        const Bytes pair{static_cast<std::uint8_t>(i), 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
        r.insert(r.end(), pair.begin(), pair.end());
    }
    return r;
}

class Parser : public LinkTest {
protected:
    Parser() {
        despatch->StartScan(0, 0);
        host.lines.clear();
    }
    // Streams bytes from the instrument and runs one poll.
    void Poll(const Bytes& bytes) {
        bridge->Send(bytes);
        Settle();
        despatch->Poll();
    }
};

TEST_F(Parser, EachRecordReachesTheDataManager) {
    const Bytes tenG{1, 2, 0, 0, 0, 0, 0, 0, 0, 0x0B};
    struct Case {
        const char* name;
        Bytes stream;
        Calls calls;
        bool harmonics = false;
    };
    const Case cases[] = {
        {"G clears the marker", {'G', 1, 0, 2, 0, 0x03}, {"raw 1 2", "refresh 6"}},
        {"D1", {'D', 1, 3, 0, 4, 0}, {"raw 3 4", "refresh 6"}},
        {"D10", Join({{'D', 10}, tenG}), {"record store w=513 f=10", "refresh 12"}},
        {"D16 marks", Join({{'D', 16}, tenG, Zeros(6)}), {"record store w=513 f=11", "refresh 18"}},
        {"D17 fixed point",
         Join({{'D', 17}, tenG, Zeros(6)}),
         {"record store w=513 f=11", "refresh 18"}},
        {"D201 both", Join({{'D', 201}, Zeros(16)}), {"record store w=0 f=3", "refresh 18"}},
        {"D18 flags from the secondary record",
         Join({{'D', 18}, Zeros(15), {0x04}}),
         {"record store w=0 f=5", "refresh 18"}},
        {"D9", Join({{'D', 9}, Zeros(16)}), {"ocp", "refresh 18"}},
        {"D11", Join({{'D', 11}, Zeros(10)}), {"booster"}},
        {"D21", {'D', 21, 8}, {"progress 8"}},
        {"D22", {'D', 22, 1, 2}, {"potential 513"}},
        {"D254", {'D', 254}, {"waveend"}},
        {"D31 without pairs", {'D', 31, 0, 0, 3, 0}, {"cycle 3"}},
        {"D31 with pairs",
         {'D', 31, 2, 0, 4, 0, 1, 0, 2, 0, 3, 0, 4, 0},
         {"cycle 4", "raw 1 2", "raw 3 4"}},
        {"D91",
         Join({{'D', 91}, Zeros(40)}),
         {"raw 0 0", "raw 0 0", "raw 0 0", "raw 0 0", "raw 0 0", "raw 0 0", "raw 0 0", "raw 0 0",
          "raw 0 0", "raw 0 0", "refresh 42"}},
        {"D128", Join({{'D', 128}, Zeros(80)}), {"ac 0 store", "refresh 82"}},
        {"D129", Join({{'D', 129}, Zeros(144)}), {"ac 1 store"}},
        {"D131 then D1",
         Join({{'D', 131}, Zeros(208), {'D', 1, 1, 0, 1, 0}}),
         {"ac 0 store", "raw 1 1", "refresh 6"}},
        {"unknown sub-code consumes one byte",
         {'D', 50, 'D', 1, 5, 0, 6, 0},
         {"raw 5 6", "refresh 6"}},
        {"s and a are silent", {'s', 'a'}, {}},
        {"record 7 at 100 Hz", Record7(10, 8, 0, 1000), {"imp 1"}, true},
        {"record 7 at 50 Hz",
         Record7(20, 8, 0, 1000),
         {"imp 9", "imp 7", "imp 5", "imp 3", "imp 1"},
         true},
        {"record 7 at 50 Hz without harmonics", Record7(20, 8, 0, 1000), {"imp 1"}},
        {"record 7 with N = 0", Record7(0, 8, 0, 1000), {"imp 1"}, true},
        {"record 7 with 40 pairs",
         Join({Record7(40, 8, 0, 1000), {'D', 1, 7, 0, 7, 0}}),
         {"imp 1", "raw 7 7", "refresh 6"}},
        {"y bad, z good: all of z",
         Join({Checked('y', tenG, false), Checked('z', {3, 4, 0, 0, 0, 0, 0, 0, 0, 9})}),
         {"record store w=1027 f=8", "refresh 24"}},
        {"y good, z good: four bytes of z",
         Join({Checked('y', tenG), Checked('z', {3, 4, 9, 9, 9, 9, 9, 9, 9, 9})}),
         {"record store w=1027 f=10", "refresh 24"}},
        {"y good, z bad: dropped and counted",
         Join({Checked('y', tenG), Checked('z', Zeros(10), false)}),
         {"bad", "refresh 24"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.calls.clear();
        data.harmonics = c.harmonics;
        // The record start behind lets a held point go; being a byte that waits, it makes
        // every refresh a store.
        Poll(Join({c.stream, {'s'}}));
        EXPECT_EQ(data.calls, c.calls);
        EXPECT_EQ(bridge->PendingOutput(), 0u);
    }
    EXPECT_EQ(despatch->Parser().ShortRecords(), 0u);
    EXPECT_TRUE(host.lines.empty());
}

// Each kind of point record reaches the data manager decoded, on top of the latest record
// where it carries only part of it. The latest record before each stream is a 'D' 16 record
// of distinct bytes.
TEST_F(Parser, PointRecordsArriveDecodedOnTheLatestRecord) {
    using Image = std::array<std::uint8_t, 16>;
    const Bytes distinct{0x01, 0x82, 0x03, 0x84, 5,    6,    7,    8,
                         0x89, 0xCA, 0x4B, 0x0C, 0x0D, 0x8E, 0x0F, 0x90};
    const Bytes unflagged{0x01, 0x82, 0x03, 0x84, 5,    6,    7,    8,
                          0x89, 0x00, 0x4B, 0x0C, 0x0D, 0x8E, 0x0F, 0x90};
    const Bytes ten{0x11, 0x22, 0x33, 0x44, 1, 2, 3, 4, 0x20, 0x41};
    struct Case {
        const char* name;
        Bytes stream;
        Image expected;
    };
    const Case cases[] = {
        {"D16 marks an analog sample",
         {},
         {0x01, 0x82, 0x03, 0x84, 5, 6, 7, 8, 0x89, 0xCB, 0x4B, 0x0C, 0x0D, 0x8E, 0x0F, 0x90}},
        {"D17 marks fixed point only",
         Join({{'D', 17}, unflagged}),
         {0x01, 0x82, 0x03, 0x84, 5, 6, 7, 8, 0x89, 0x02, 0x4B, 0x0C, 0x0D, 0x8E, 0x0F, 0x90}},
        {"D201 marks both", Join({{'D', 201}, Zeros(16)}), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03}},
        {"D10 takes ten bytes and clears the marker",
         Join({{'D', 10}, ten}),
         {0x11, 0x22, 0x33, 0x44, 1, 2, 3, 4, 0x20, 0x40, 0x4B, 0x0C, 0x0D, 0x8E, 0x0F, 0x90}},
        {"D11 takes ten bytes as they come",
         Join({{'D', 11}, ten}),
         {0x11, 0x22, 0x33, 0x44, 1, 2, 3, 4, 0x20, 0x41, 0x4B, 0x0C, 0x0D, 0x8E, 0x0F, 0x90}},
        {"G takes the values and its flags without the marker",
         {'G', 0x11, 0x22, 0x33, 0x44, 0x81},
         {0x11, 0x22, 0x33, 0x44, 5, 6, 7, 8, 0x89, 0x80, 0x4B, 0x0C, 0x0D, 0x8E, 0x0F, 0x90}},
        {"D1 takes the values and clears the marker",
         {'D', 1, 0x11, 0x22, 0x33, 0x44},
         {0x11, 0x22, 0x33, 0x44, 5, 6, 7, 8, 0x89, 0xCA, 0x4B, 0x0C, 0x0D, 0x8E, 0x0F, 0x90}},
        {"D18 takes its kind byte as the flags",
         Join({{'D', 18}, Zeros(15), {0x04}}),
         {0x01, 0x82, 0x03, 0x84, 5, 6, 7, 8, 0x89, 0x05, 0x4B, 0x0C, 0x0D, 0x8E, 0x0F, 0x90}},
        {"D128 marks an analog sample",
         Join({{'D', 128}, unflagged, Zeros(64)}),
         {0x01, 0x82, 0x03, 0x84, 5, 6, 7, 8, 0x89, 0x01, 0x4B, 0x0C, 0x0D, 0x8E, 0x0F, 0x90}},
        {"record 7 limits its gains", Record7(1, 8, 0, 1000), {0, 0, 0, 0, 14, 3}},
        {"z completes a verified y with its first four bytes",
         Join({Checked('y', ten), Checked('z', {0x55, 0x66, 0x77, 0x88, 9, 9, 9, 9, 9, 9})}),
         {0x55, 0x66, 0x77, 0x88, 1, 2, 3, 4, 0x20, 0x40, 0x4B, 0x0C, 0x0D, 0x8E, 0x0F, 0x90}},
        {"a bad z marks the point's current and range",
         Join({Checked('y', ten), Checked('z', {0x55, 0x66, 0x77, 0x88, 9, 9, 9, 9, 9, 9}, false)}),
         {0x00, 0x70, 0x77, 0x88, 1, 2, 9, 4, 0x20, 0x40, 0x4B, 0x0C, 0x0D, 0x8E, 0x0F, 0x90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Poll(Join({{'D', 16}, distinct, c.stream, {'s'}}));
        EXPECT_EQ(data.LatestRecord(), DecodePointRecord(c.expected));
    }
    EXPECT_EQ(despatch->Parser().ShortRecords(), 0u);
}

TEST_F(Parser, BadChecksumMarksTheRawRecord) {
    Poll(Join({Checked('y', Zeros(10)), Checked('z', {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, false)}));
    EXPECT_THAT(data.calls, ElementsAre("bad", "refresh 24"));
    EXPECT_EQ(data.LatestRecord().firstWord, 0x7000);
    EXPECT_EQ(data.LatestRecord().currentRange, 9);
}

TEST_F(Parser, Record7FillsItsArea) {
    Poll(Record7(40, 8, 0, 1000));
    const Record7Area& area = data.Record7();
    EXPECT_EQ(area.pairCount, 32);
    EXPECT_NEAR(static_cast<double>(area.periodS), 0.001, 1e-15);  // 8 * 125 ns * 1000 / 1
    EXPECT_EQ(area.pairs[31][0], 31);
    EXPECT_EQ(area.pairs[31][1], -1);
    EXPECT_EQ(data.LatestRecord().currentGain, 14);
    EXPECT_EQ(data.LatestRecord().secondGain, 3);

    data.calls.clear();
    data.recordingKind = 4;
    Poll(Record7(1, 8, 0, 1000));
    EXPECT_THAT(data.calls, ElementsAre("imp 1", "record live w=0 f=0"));
}

TEST_F(Parser, PlainPointsStopOnceCheckedPointsArriveUntilTheScanEnds) {
    const Bytes d10 = Join({{'D', 10}, {1, 0}, Zeros(8)});
    Poll(Join({d10, Checked('z', Zeros(10)), d10, {'s'}}));
    EXPECT_THAT(data.calls,
                ElementsAre("record store w=1 f=0", "record store w=0 f=0", "refresh 36"));
    data.calls.clear();
    // After the end of the scan the plain points are no scan's; the next scan takes them.
    Poll(Join({{'D', 0}, d10}));
    EXPECT_THAT(data.calls, ElementsAre("ended", "state 1"));
    EXPECT_EQ(despatch->Parser().StrayRecords(), 1u);
    data.calls.clear();
    despatch->StartScan(0, 0);
    Poll(Join({d10, {'s'}}));
    EXPECT_THAT(data.calls, ElementsAre("record store w=1 f=0", "refresh 12"));
}

// A plain copy held behind a checked point when the link leaves the scan mode (a pulled cable
// closes it) is still ignored, not stored as a second point.
TEST_F(Parser, APlainCopyHeldAtAModeChangeIsIgnoredAfterACheckedPoint) {
    const Bytes d10 = Join({{'D', 10}, {1, 0}, Zeros(8)});
    for (const LinkMode mode : {LinkMode::Ready, LinkMode::Closed}) {
        SCOPED_TRACE(static_cast<int>(mode));
        despatch->SetMode(LinkMode::Ready);
        despatch->StartScan(0, 0);
        data.calls.clear();
        Poll(Join({Checked('z', Zeros(10)), d10}));
        despatch->SetMode(mode);
        EXPECT_THAT(data.calls, ElementsAre("record store w=0 f=0", "refresh 12"));
    }
}

TEST_F(Parser, ScanEndReturnsTheLinkBeforeTheRunIsFinished) {
    LinkMode modeAtEnd = LinkMode::Scan;
    data.state = ChannelState::Measuring;
    data.OnEnded = [&] { modeAtEnd = despatch->Mode(); };
    Poll({'D', 0});
    EXPECT_EQ(modeAtEnd, LinkMode::Ready);
    EXPECT_THAT(data.calls, ElementsAre("ended", "state 1"));
    EXPECT_THAT(host.lines,
                ElementsAre("main Scan completed", "status1 Scan completed", "paused 0"));
}

// One record the data manager cannot convert must neither stop the poll nor the records
// after it; the user hears of it once per scan, the service log of every one.
TEST_F(Parser, ARecordTheManagerCannotConvertIsDroppedAndTheScanGoesOn) {
    data.OnRecordPoint = [this] {
        if (data.LatestRecord().firstWord == 2) throw platform::RangeError();
    };
    const auto d16 = [](std::uint8_t word) { return Join({{'D', 16, word}, Zeros(15)}); };
    // A dropped record counts no point bytes.
    Poll(Join({d16(1), d16(2), d16(3), {'s'}}));
    Poll(Join({d16(2), d16(4), {'s'}}));
    EXPECT_THAT(
        data.calls,
        ElementsAre("record store w=1 f=1", "record store w=2 f=1", "record store w=3 f=1",
                    "refresh 36", "record store w=2 f=1", "record store w=4 f=1", "refresh 18"));
    EXPECT_EQ(despatch->UnconvertibleRecords(), 2u);
    EXPECT_THAT(host.With("dialog"),
                ElementsAre("dialog A record from the instrument on channel 1 could not be "
                            "converted (Range check error) and was dropped; the measurement "
                            "goes on. The service log counts every dropped record."));
    EXPECT_THAT(host.With("service"),
                ElementsAre("service record dropped: Range check error (1 so far)",
                            "service record dropped: Range check error (2 so far)"));
}

// A scan streams short point records back to back, which the parser reads ahead in blocks:
// each point is stored once and in order wherever the transfers, the blocks and the polls cut
// the stream, one cut short is read again from the record start inside it, and one that the
// data manager cannot take is the only one lost.
TEST_F(Parser, StreamedShortPointsAreStoredOnceInOrder) {
    data.OnRecordPoint = [this] {
        if (data.LatestRecord().firstWord == 7) throw platform::RangeError();
    };
    const auto d10 = [](std::uint8_t word) { return Join({{'D', 10, word}, Zeros(9)}); };
    Bytes first;
    for (std::uint8_t n = 1; n <= 40; ++n) first = Join({first, d10(n)});
    first = Join({first, {'D', 10, 99}, d10(41), d10(42)});
    Poll(first);
    Poll(Join({d10(43), {'D', 1, 5, 0, 6, 0}, {'s'}}));
    Calls expected;
    for (int n = 1; n <= 43; ++n) expected.push_back("record store w=" + std::to_string(n));
    std::vector<std::uint32_t> refreshes;
    for (std::string& call : data.calls) {
        if (call.rfind("refresh ", 0) == 0)
            refreshes.push_back(static_cast<std::uint32_t>(std::stoul(call.substr(8))));
        if (call.rfind("record store ", 0) == 0) call.resize(call.find(" f="));
    }
    std::erase_if(data.calls,
                  [](const std::string& call) { return call.rfind("refresh", 0) == 0; });
    expected.push_back("raw 5 6");
    EXPECT_EQ(data.calls, expected);
    // The first poll stores 1 to 41, 7 uncounted; 42, held at its end, and 43 go with the next.
    EXPECT_THAT(refreshes, ElementsAre(40u * 12, 2u * 12 + 6));
    EXPECT_EQ(despatch->UnconvertibleRecords(), 1u);
    EXPECT_EQ(despatch->Parser().ShortRecords(), 1u);
    EXPECT_THAT(host.With("service"),
                ElementsAre("service record dropped: Range check error (1 so far)",
                            "service record D 10 cut short; read again from its byte 3"));
}

TEST_F(Parser, AutoSaveTicksWhileMeasuring) {
    data.state = ChannelState::Measuring;
    Poll({'D', 1, 1, 0, 1, 0, 's'});
    EXPECT_THAT(data.calls, ElementsAre("raw 1 1", "autosave", "refresh 6"));
}

TEST_F(Parser, FaultsInTheStream) {
    Poll({'E', 7, 'H', 'D', 1, 1, 0, 1, 0, 's'});
    EXPECT_THAT(host.lines, ElementsAre("error 7", "service errchar: 48 H"));
    EXPECT_THAT(data.calls, ElementsAre("raw 1 1", "refresh 6"));

    // A record cut short is dropped whole after the read time-out; the next one is whole.
    data.calls.clear();
    Poll({'D', 16, 1, 2, 3});
    EXPECT_TRUE(data.calls.empty());
    EXPECT_EQ(despatch->Parser().ShortRecords(), 1u);
    Poll({'D', 1, 2, 0, 2, 0, 's'});
    EXPECT_THAT(data.calls, ElementsAre("raw 2 2", "refresh 6"));

    // An unplugged instrument leaves nothing to parse.
    data.calls.clear();
    bridge->Send(Bytes{'D', 1, 3, 0, 3, 0});
    instrument->Unplug();
    Settle();
    despatch->Poll();
    EXPECT_TRUE(data.calls.empty());
}

// Nothing marks the end of a point without a checksum: one cut short takes the next record's
// first bytes as its own. So a point is stored only once a record start follows it, and held
// bytes that hide a record start are read again from there.
TEST_F(Parser, APointWaitsForTheNextRecordStart) {
    const auto d16 = [](std::uint8_t word) { return Join({{'D', 16, word}, Zeros(15)}); };
    struct Case {
        const char* name;
        std::vector<Bytes> polls;
        Calls calls;
        std::uint32_t cutShort;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"stored once the next poll starts a record",
         {d16(1), {'s'}},
         {"record store w=1 f=1", "refresh 18"},
         0,
         {}},
        {"a D 16 cut short, the next point right behind",
         {Join({{'D', 16, 1, 0, 0, 0}, d16(2), d16(3), {'s'}})},
         {"record store w=2 f=1", "record store w=3 f=1", "refresh 36"},
         1,
         {"service record D 16 cut short; read again from its byte 6"}},
        {"a G cut short, a D 1 right behind",
         {{'G', 1, 0, 'D', 1, 2, 0, 2, 0, 's'}},
         {"raw 2 2", "refresh 6"},
         1,
         {"service record G cut short; read again from its byte 3"}},
        {"a whole point before stray bytes",
         {Join({d16(1), {0xA5}, d16(2), {'s'}})},
         {"record store w=1 f=1", "record store w=2 f=1", "refresh 36"},
         0,
         {"service errchar: A5 \xA5"}},
        {"a whole point before an unknown sub-code",
         {Join({d16(1), {'D', 50}, d16(2), {'s'}})},
         {"record store w=1 f=1", "record store w=2 f=1", "refresh 36"},
         0,
         {}},
        // Its words may hold any byte, a record's lead ('z') and a known sub-code among them.
        {"a whole point holding record leads before an unknown sub-code",
         {Join({{'D', 16, 1, 0, 'z', 'D', 1}, Zeros(11), {'D', 50}, d16(2), {'s'}})},
         {"record store w=1 f=1", "record store w=2 f=1", "refresh 36"},
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.calls.clear();
        host.lines.clear();
        const std::uint32_t cutBefore = despatch->Parser().ShortRecords();
        for (const Bytes& bytes : c.polls) Poll(bytes);
        EXPECT_EQ(data.calls, c.calls);
        EXPECT_EQ(despatch->Parser().ShortRecords() - cutBefore, c.cutShort);
        EXPECT_EQ(host.lines, c.lines);
        EXPECT_FALSE(despatch->Parser().HoldsPoint());
    }
}

// The link leaving the scan mode, or a scan the host ends, stores the point still held; with
// nothing behind it, an AC point refreshes the graphs at once.
TEST_F(Parser, AHeldPointIsStoredWhenTheScanCloses) {
    const Bytes d1{'D', 1, 7, 0, 7, 0};
    Poll(d1);
    EXPECT_THAT(data.calls, ElementsAre());
    despatch->SetMode(LinkMode::Ready);
    EXPECT_THAT(data.calls, ElementsAre("raw 7 7"));

    data.calls.clear();
    despatch->StartScan(0, 0);
    Poll(Join({{'D', 128}, Zeros(80)}));
    despatch->EndScanOnHost();
    EXPECT_THAT(data.calls, ElementsAre("ac 0 live", "ended", "state 1"));
    EXPECT_EQ(despatch->Parser().StrayRecords(), 0u);
}

// A poll may end right after the start of the next record was read ahead. When the port
// closes then (the cable pulled), those bytes must not open the next session's stream: read
// first, they would swallow the answer to the connect's presence test.
TEST_F(Parser, BytesReadAheadGoWithAClosedPort) {
    // Five points: the first transfer of 62 bytes is there at once, and the poll waits for the
    // rest inside the fourth point; releasing that point reaches the poll's limit.
    Bytes points;
    for (std::uint8_t n = 1; n <= 5; ++n) points = Join({points, {'D', 16, n}, Zeros(15)});
    bridge->Send(points);
    despatch->Poll();
    ASSERT_GT(despatch->Parser().BytesReadAhead(), 0u);

    despatch->SetMode(LinkMode::Closed);
    despatch->SetMode(LinkMode::Ready);
    ASSERT_TRUE(despatch->IsPortOpen());
    EXPECT_TRUE(despatch->TestConnection());
}

TEST_F(Parser, OnePollStopsAfterItsTimeLimit) {
    // Each point takes the data manager 100 ms: a poll ends after 1400 ms and leaves the rest
    // for the next one.
    Bytes stream;
    for (int i = 0; i < 20; ++i) stream.insert(stream.end(), {'D', 1, 1, 0, 1, 0});
    stream.push_back('s');
    bridge->Send(stream);
    Settle();
    struct SlowData : RecordingDataManager {
        explicit SlowData(platform::IClock& c) : clock(c) {}
        void AddRawPoint(const PointRecord& record) override {
            clock.Sleep(100);
            RecordingDataManager::AddRawPoint(record);
        }
        platform::IClock& clock;
    } slow(clock);
    despatch->SetDataManager(&slow);
    despatch->Poll();
    EXPECT_EQ(slow.calls.size(), 15u);  // 14 points, then the refresh
    EXPECT_EQ(slow.calls.back(), "refresh 84");
    slow.calls.clear();
    despatch->Poll();
    EXPECT_EQ(slow.calls.size(), 7u);
    EXPECT_EQ(slow.calls.back(), "refresh 36");
}

TEST_F(Parser, SilentModeLeavesTheBytesInThePort) {
    despatch->SetMode(LinkMode::Silent);
    Poll({'D', 1, 1, 0, 1, 0});
    EXPECT_TRUE(data.calls.empty());
    EXPECT_EQ(despatch->Port().BytesAvailable(), 6u);
}

TEST_F(Parser, ScriptedScanStreamsInVirtualTime) {
    despatch->SetMode(LinkMode::Ready);
    instrument->SetScanScript({{10, {'D', 1, 1, 0, 1, 0}},
                               {50, {'D', 21, 16}},
                               {400, {'D', 1, 2, 0, 2, 0}},
                               {500, {'D', 0}}});
    despatch->StartScan(0, 0);
    Settle(100);
    despatch->Poll();
    EXPECT_THAT(data.calls, ElementsAre("raw 1 1", "progress 16", "refresh 6"));
    EXPECT_EQ(despatch->Mode(), LinkMode::Scan);
    data.calls.clear();
    Settle(500);
    despatch->Poll();
    EXPECT_THAT(data.calls, ElementsAre("raw 2 2", "ended", "state 1", "refresh 6"));
    EXPECT_EQ(despatch->Mode(), LinkMode::Ready);
}

TEST_F(Parser, AcknowledgementWaitHandlesOnlyItsRecords) {
    struct Case {
        const char* name;
        Bytes stream;
        Calls calls;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // A wait comes only between scans: their records are late ones of a scan that is over.
        {"D10 outside a scan",
         Join({{'D', 10}, Zeros(10)}),
         {},
         {"service record D 10 outside a scan dropped (1 so far)"}},
        {"D1 outside a scan",
         {'D', 1, 1, 0, 1, 0},
         {},
         {"service record D 1 outside a scan dropped (2 so far)"}},
        {"D0 outside a scan ends nothing",
         {'D', 0},
         {},
         {"service record D 0 outside a scan dropped (3 so far)"}},
        {"the idle reading is taken", Join({{'D', 11}, Zeros(10)}), {"booster"}, {}},
        {"D17 is consumed", Join({{'D', 17}, Zeros(16)}), {}, {}},
        {"c with its status", {'c', 0}, {}, {"message c"}},
        {"G with its body", {'G', 1, 0, 1, 0, 0}, {}, {"message G"}},
        {"z with its body", Checked('z', Zeros(10)), {}, {"message z"}},
        {"unknown lead", {'H'}, {}, {"message H"}},
        {"upload error", {'u', 4}, {}, {"message uploading error 4"}},
    };
    despatch->SetMode(LinkMode::Ready);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.calls.clear();
        host.lines.clear();
        bridge->Send(c.stream);
        Settle();
        while (bridge->PendingOutput() > 0) despatch->ParseOneReply();
        EXPECT_EQ(data.calls, c.calls);
        EXPECT_EQ(host.lines, c.lines);
    }
}

}  // namespace
