#include "data/run_journal.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data/kxresultfiles_datarecord.h"
#include "data/kxresultfiles_result.h"
#include "data/run_journal_words.h"
#include "data/run_recovery.h"
#include "data/stream_csv.h"
#include "platform/atomic_file_writer.h"
#include "platform/byte_order.h"
#include "platform/extended.h"
#include "platform/message_sink.h"
#include "platform/text_encoding.h"
#include "tests/data/data_test_support.h"
#include "tests/data/kxresultlist_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using data_test::ProgramStateTest;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StrEq;
using testing::ThrowsMessage;

// Values whose 15 significant digits the data file's 6-digit fields would lose.
const JournalPoint kFirst{1.23456789012345L, -9.87654321098765E-7L, 3};
const JournalPoint kSecond{1234567.89012345L, 0.000123456789012345L, -42.5L};
const JournalPoint kThird{2.5L, 1E-300L, 0};

TEST(RunJournal, GivesBackTheHeaderAndTheFlushedPointsOfEachScan) {
    TempDir temp;
    // A data-file image holds binary sizes, NUL bytes and line ends of its own.
    const std::string header("\x01\x00\r\nQR=1,2\r\n\x7f", 12);
    RunJournal journal(temp.Path(), 3, header);
    EXPECT_EQ(journal.Path(), temp / "run3_1.krj");
    journal.AddPoint(kFirst[0], kFirst[1], kFirst[2]);
    journal.Flush();
    journal.AddPoint(kSecond[0], kSecond[1], kSecond[2]);
    // Not handed over yet: a crash now loses only this poll's point.
    journal.WaitWritten();
    RunJournalContents read = ReadRunJournal(journal.Path());
    EXPECT_EQ(read.header, header);
    EXPECT_THAT(read.scans, ElementsAre(ElementsAre(kFirst)));

    // The next result comes with its own image.
    journal.StartResult(std::string("\x02\r\nQR=3\r\n", 8));
    journal.AddPoint(kThird[0], kThird[1], kThird[2]);
    journal.Flush();
    journal.WaitWritten();
    read = ReadRunJournal(journal.Path());
    EXPECT_THAT(read.scans, ElementsAre(ElementsAre(kFirst, kSecond), ElementsAre(kThird)));
    EXPECT_THAT(read.scanHeaders, ElementsAre("", std::string("\x02\r\nQR=3\r\n", 8)));
    EXPECT_FALSE(read.cutOff);

    journal.Remove();
    EXPECT_FALSE(fs::exists(temp / "run3_1.krj"));
}

TEST(RunJournal, LeavesOutALastLineCutOffByTheCrash) {
    TempDir temp;
    const fs::path path = temp / "run1_1.krj";
    platform::WriteFileAtomically(
        path, "KelvoSoft run journal 1\r\nheader 2\r\nHH1,2,3\r\nscan\r\n4,5,6\r\n7,8.2");
    const RunJournalContents read = ReadRunJournal(path);
    EXPECT_EQ(read.header, "HH");
    EXPECT_THAT(read.scans, ElementsAre(ElementsAre(JournalPoint{1, 2, 3}),
                                        ElementsAre(JournalPoint{4, 5, 6})));
    EXPECT_TRUE(read.cutOff);
}

// The points go in as their x87 images: every value a run can store comes back bit for bit,
// those the text form could not write (NaN, infinities, negative zero, denormals) included.
TEST(RunJournal, KeepsEveryPointBitForBit) {
    using Limits = std::numeric_limits<long double>;
    const long double values[] = {
        0.0L,
        -0.0L,
        1.0L / 3,
        Limits::max(),
        Limits::lowest(),
        Limits::min(),
        -Limits::min(),
        Limits::denorm_min(),
        -Limits::denorm_min(),
        Limits::infinity(),
        -Limits::infinity(),
        Limits::quiet_NaN(),
        -Limits::quiet_NaN(),
        1.23456789012345678E-4L,
        4294967296.0000000001L,
    };
    TempDir temp;
    RunJournal journal(temp.Path(), 1, "H");
    for (const long double v : values) journal.AddPoint(v, -v, 1);
    journal.Flush();
    journal.WaitWritten();
    const RunJournalContents read = ReadRunJournal(journal.Path());
    ASSERT_THAT(read.scans, SizeIs(1));
    ASSERT_THAT(read.scans[0], SizeIs(std::size(values)));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(testing::PrintToString(values[i]));
        const long double expected[] = {values[i], -values[i], 1};
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(std::memcmp(&read.scans[0][i][k], &expected[k], platform::kExtendedBytes), 0)
                << "value " << k;
    }
}

// Writes each case's bytes as a journal and hands its path to check.
template <typename Case, typename Check>
void ForEachJournal(std::span<const Case> cases, Check check) {
    TempDir temp;
    const fs::path path = temp / "run1_1.krj";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        platform::WriteFileAtomically(path, c.bytes);
        check(path, c);
    }
}

// A journal's bytes by hand and what reading them gives; the header is "H\r\n".
struct JournalReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::vector<JournalPoint>> scans;
    bool cutOff;
    const char* stoppedBecause;
    std::vector<JournalSweep> sweeps = {};
};

void ExpectReadsEach(std::span<const JournalReadCase> cases) {
    ForEachJournal(cases, [](const fs::path& path, const JournalReadCase& c) {
        SCOPED_TRACE(c.name);
        const RunJournalContents read = ReadRunJournal(path);
        EXPECT_EQ(read.header, "H\r\n");
        EXPECT_EQ(read.scans, c.scans);
        EXPECT_EQ(read.cutOff, c.cutOff);
        EXPECT_EQ(read.stoppedBecause, c.stoppedBecause);
        EXPECT_EQ(read.sweeps, c.sweeps);
    });
}

// A journal's bytes by hand that reading refuses, and why.
struct RefusedCase {
    std::string bytes;
    const char* why;
};

void ExpectRefusesEach(std::span<const RefusedCase> cases) {
    ForEachJournal(cases, [](const fs::path& path, const RefusedCase& c) {
        EXPECT_THAT(
            [&] { ReadRunJournal(path); },
            ThrowsMessage<DataFileError>(StrEq("cannot read '" + path.string() + "': " + c.why)));
    });
}

// A binary journal by hand: its first line, the header, and records of 1, -2 and 0.5 as x87
// images, a new scan, and the mark of a journal given up.
TEST(RunJournal, ReadsTheRecordsOfABinaryJournal) {
    const std::string one("\0\0\0\0\0\0\0\x80\xff\x3f", 10);
    const std::string minusTwo("\0\0\0\0\0\0\0\x80\x00\xc0", 10);
    const std::string half("\0\0\0\0\0\0\0\x80\xfe\x3f", 10);
    const std::string start = "KelvoSoft run journal binary 1\r\nheader 3\r\nH\r\n";
    const std::string point = "P" + one + minusTwo + half;
    const std::string ended = start + point + "S" + point + point + "XNo space left on device\r\n";
    const JournalPoint p{1, -2, 0.5};
    const JournalReadCase cases[] = {
        {"given up", ended, {{p}, {p, p}}, false, "No space left on device"},
        {"no points", start, {{}}, false, ""},
        {"cut inside a point", start + point + point.substr(0, 30), {{p}}, true, ""},
        {"cut after a tag", start + point + "S" + "P", {{p}, {}}, true, ""},
        {"cut inside the mark",
         start + point + "XNo space",
         {{p}},
         true,
         "its reason was cut off after 'No space'"},
    };
    ExpectReadsEach(cases);
}

// A packed journal by hand: the points (4, 0, 1), (5, 0, 1) and (6, 0, 1), the first two
// scans apart; 4 and 1 go whole, 5 as the residual 20.. of its mantissa from 4's (zigzagged
// 40..), 6 as the step from 4 to 5 predicts it.
TEST(RunJournal, ReadsTheRecordsOfAPackedJournal) {
    const std::string four("\x89\x90\0\0\0\0\0\0\0\x80\x01\x40\0\0\0\0\0\0\0\x80\xff\x3f", 22);
    const std::string five("\x88\x00\0\0\0\0\0\0\0\x40", 10);
    const std::string six("\x80\x00", 2);
    const std::string start = "KelvoSoft run journal binary 2\r\nheader 3\r\nH\r\n";
    const std::string ended = start + four + "S" + five + six + "XNo space left on device\r\n";
    const JournalPoint p4{4, 0, 1};
    const JournalPoint p5{5, 0, 1};
    const JournalPoint p6{6, 0, 1};
    const JournalReadCase cases[] = {
        {"given up", ended, {{p4}, {p5, p6}}, false, "No space left on device"},
        {"no points", start, {{}}, false, ""},
        {"cut inside a point", start + four + "S" + five.substr(0, 9), {{p4}, {}}, true, ""},
        {"cut inside the control bytes",
         start + four + five + six.substr(0, 1),
         {{p4, p5}},
         true,
         ""},
    };
    ExpectReadsEach(cases);
}

// A journal in polls by hand: the points of the packed journal above, each poll closed by
// 'E', and the zeros its writer lays ahead of the records. A poll without its 'E' in front of
// the zeros was cut by the writer's end, and they can pass for the rest of its last record.
TEST(RunJournal, ReadsTheRecordsOfAJournalInPolls) {
    const std::string four("\x89\x90\0\0\0\0\0\0\0\x80\x01\x40\0\0\0\0\0\0\0\x80\xff\x3f", 22);
    const std::string five("\x88\x00\0\0\0\0\0\0\0\x40", 10);
    const std::string six("\x80\x00", 2);
    const std::string zeros(40, '\0');
    const std::string start = "KelvoSoft run journal binary 3\r\nheader 3\r\nH\r\n";
    const JournalPoint p4{4, 0, 1};
    const JournalPoint p5{5, 0, 1};
    const JournalPoint p6{6, 0, 1};
    const JournalReadCase cases[] = {
        {"given up",
         start + four + "E" + "S" + five + six + "E" + "XNo space left on device\r\n",
         {{p4}, {p5, p6}},
         false,
         "No space left on device"},
        {"room laid ahead",
         start + four + "E" + five + six + "E" + zeros,
         {{p4, p5, p6}},
         false,
         ""},
        {"no points", start + zeros, {{}}, false, ""},
        {"a poll cut at the file's end",
         start + four + "E" + five + six.substr(0, 1),
         {{p4, p5}},
         true,
         ""},
        {"a poll cut before the zeros",
         start + four + "E" + "S" + five.substr(0, 4) + zeros,
         {{p4}},
         true,
         ""},
        {"a poll without its end", start + four + "E" + five + six, {{p4, p5, p6}}, false, ""},
        {"a poll without its end before the zeros",
         start + four + "E" + five + six + zeros,
         {{p4}},
         true,
         ""},
    };
    ExpectReadsEach(cases);
}

// What the journal writes for the point (4, 0, 1) of the case above, and that the zeros laid
// ahead of the records go when the run's journal does.
TEST(RunJournal, WritesItsPollsAndTrimsTheRoomLaidAheadAtItsEnd) {
    TempDir temp;
    const std::string written =
        "KelvoSoft run journal binary 7\r\nheader 1\r\nH" +
        std::string("\x89\x90\0\0\0\0\0\0\0\x80\x01\x40\0\0\0\0\0\0\0\x80\xff\x3f", 22) + "E";
    fs::path path;
    {
        RunJournal journal(temp.Path(), 1, "H");
        path = journal.Path();
        journal.AddPoint(4, 0, 1);
        journal.Flush();
        journal.WaitWritten();
        const std::string bytes = platform::ReadFileBytes(path);
        ASSERT_GT(bytes.size(), written.size());
        EXPECT_EQ(bytes.substr(0, written.size()), written);
        EXPECT_EQ(bytes.find_first_not_of('\0', written.size()), std::string::npos);
    }
    EXPECT_EQ(platform::ReadFileBytes(path), written);
}

// The record of a corrosion monitor's sweep of points by hand.
std::string SweepRecord(const std::vector<JournalPoint>& points) {
    std::string record = "I" + std::string(4, '\0');
    platform::WriteU32Le(reinterpret_cast<std::uint8_t*>(record.data() + 1),
                         static_cast<std::uint32_t>(points.size()));
    for (const JournalPoint& point : points)
        for (const long double value : point) {
            std::uint8_t image[platform::kExtendedBytes];
            platform::WriteExtended(value, image);
            record.append(reinterpret_cast<const char*>(image), sizeof image);
        }
    return record;
}

// The sweeps of a corrosion monitor, each ahead of its rate point, with the packed points of
// the journal in polls above; a sweep goes with its poll. The journals of the form before hold
// no sweeps.
TEST(RunJournal, ReadsTheSweepsOfACorrosionMonitor) {
    const std::string four("\x89\x90\0\0\0\0\0\0\0\x80\x01\x40\0\0\0\0\0\0\0\x80\xff\x3f", 22);
    const std::string five("\x88\x00\0\0\0\0\0\0\0\x40", 10);
    const std::string zeros(40, '\0');
    const std::string start = "KelvoSoft run journal binary 7\r\nheader 3\r\nH\r\n";
    const std::string formSix = "KelvoSoft run journal binary 6\r\nheader 3\r\nH\r\n";
    const JournalPoint p4{4, 0, 1};
    const JournalPoint p5{5, 0, 1};
    const std::vector<JournalPoint> first{kFirst, kSecond};
    const std::vector<JournalPoint> second{kThird};
    const std::string sweeps = start + SweepRecord(first) + four + "E";
    const JournalReadCase cases[] = {
        {"a sweep ahead of each rate point",
         sweeps + "S" + SweepRecord(second) + five + "E",
         {{p4}, {p5}},
         false,
         "",
         {{0, first}, {1, second}}},
        {"a poll without its end before the zeros",
         sweeps + SweepRecord(second) + five + zeros,
         {{p4}},
         true,
         "",
         {{0, first}}},
        {"a sweep cut behind the tag before the zeros",
         sweeps + "I" + zeros,
         {{p4}},
         false,
         "",
         {{0, first}}},
        {"a sweep cut at the file's end",
         sweeps + SweepRecord(second).substr(0, 20),
         {{p4}},
         true,
         "",
         {{0, first}}},
        {"the form before", formSix + four + "E", {{p4}}, false, ""},
    };
    ExpectReadsEach(cases);
    const RefusedCase broken[] = {
        {formSix + SweepRecord(first), "record 1 after the header is not a point"},
    };
    ExpectRefusesEach(broken);
}

// A scale whose currents are exact: word w in range r gives (w - 32768) / 2^(15 + r).
journal_words::Scale ExactScale(long double z) {
    journal_words::Scale scale;
    scale.interval = 0.5L;
    scale.z = z;
    scale.adcOffset = 32768;
    scale.adcGain = 1.0L / 32768;
    for (std::size_t r = 0; r < journal_words::kRanges; ++r) {
        scale.fullScale[r] = 1;
        scale.rangeGain[r] = std::ldexp(1.0L, static_cast<int>(r));
    }
    return scale;
}

// The point of number n and word w in range r under ExactScale(z); ranges above 13 are 13.
JournalPoint ExactPoint(std::int32_t n, int w, int r, long double z) {
    return {n * 0.5L, std::ldexp((w - 32768.0L) / 32768, -std::min(r, 13)), z};
}

// The images of a point as a table's row holds them.
std::array<std::uint8_t, 3 * platform::kExtendedBytes> RowOf(const JournalPoint& point) {
    std::array<std::uint8_t, 3 * platform::kExtendedBytes> row{};
    for (std::size_t k = 0; k < 3; ++k)
        platform::WriteExtended(point[k], &row[k * platform::kExtendedBytes]);
    return row;
}

// A time-based scan's points kept as their words: more than one record holds, ranges beyond
// the highest, the scale written again only when it changes, and a point after the words
// packed against the last of them.
TEST(RunJournal, KeepsATimeBasedScanAsItsWords) {
    std::vector<PointRecord> words(300);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i].firstWord = static_cast<std::uint16_t>(i * 211);
        words[i].currentRange = static_cast<std::uint8_t>(i % 16);
        words[i].secondWord = 0xffff;
    }
    const auto pointsOf = [](std::int32_t first, std::span<const PointRecord> some, long double z) {
        std::vector<JournalPoint> points;
        for (const PointRecord& record : some)
            points.push_back(ExactPoint(first++, record.firstWord, record.currentRange, z));
        return points;
    };
    const std::vector<JournalPoint> first = pointsOf(7, words, 3);
    const std::vector<JournalPoint> second = pointsOf(308, std::span(words).first(10), 3);
    const std::vector<JournalPoint> third = pointsOf(318, std::span(words).last(10), 4);
    const JournalPoint after{153.5L, first.back()[1] * 1.0000001L, 3};

    TempDir temp;
    fs::path path;
    {
        RunJournal journal(temp.Path(), 1, "H");
        path = journal.Path();
        journal.AddPoint(1, 2, 3);
        EXPECT_THROW(journal.AddWords(7, words, RowOf(first.back()).data()), std::logic_error);
        journal.SetWordScale(ExactScale(3));
        journal.AddWords(7, words, RowOf(first.back()).data());
        journal.AddPoint(after[0], after[1], after[2]);
        journal.Flush();
        journal.SetWordScale(ExactScale(3));
        journal.AddWords(308, std::span(words).first(10), RowOf(second.back()).data());
        journal.SetWordScale(ExactScale(4));
        journal.AddWords(318, std::span(words).last(10), RowOf(third.back()).data());
    }

    std::vector<JournalPoint> expected{{1, 2, 3}};
    expected.insert(expected.end(), first.begin(), first.end());
    expected.push_back(after);
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), third.begin(), third.end());
    const RunJournalContents read = ReadRunJournal(path);
    ASSERT_THAT(read.scans, SizeIs(1));
    EXPECT_EQ(read.scans[0], expected);
    // Three bytes a word and two scales: the points' values would take four times that.
    EXPECT_LT(fs::file_size(path), journal_form::Start("H").size() +
                                       2 * journal_words::kScaleRecordBytes + 4 * 320 +
                                       3 * journal_points::kMaxRecordBytes);
}

// Word records by hand: a scale, then three words from number 2 (range 0, 13 and 20).
TEST(RunJournal, ReadsTheWordRecordsOfAJournal) {
    const std::string start = "KelvoSoft run journal binary 4\r\nheader 3\r\nH\r\n";
    std::string scale(journal_words::kScaleRecordBytes, '\0');
    journal_words::PutScale(ExactScale(1), reinterpret_cast<std::uint8_t*>(scale.data()));
    const std::string words("W\x03\x02\0\0\0\x00\x80\x00\x00\xc0\x0d\xff\xff\x14", 15);
    const std::vector<JournalPoint> points{
        ExactPoint(2, 0x8000, 0, 1), ExactPoint(3, 0xc000, 13, 1), ExactPoint(4, 0xffff, 13, 1)};
    const JournalReadCase cases[] = {
        {"words", start + scale + words + "E", {points}, false, ""},
        {"a scale cut at the end", start + scale.substr(0, 40), {{}}, true, ""},
        {"words cut at the end", start + scale + words.substr(0, 10), {{}}, true, ""},
        // A write cut right behind a record's tag leaves the zeros laid ahead as its count.
        {"a poll cut behind the tag before the zeros",
         start + scale + words + "E" + "W" + std::string(40, '\0'),
         {points},
         false,
         ""},
        {"a result's image",
         start + scale + words + "E" + "Rheader 2\r\nab" + words + "E",
         {points, points},
         false,
         ""},
        {"a result's image cut before the zeros",
         start + scale + words + "E" + "Rheader 2\r" + std::string(40, '\0'),
         {points},
         true,
         ""},
        {"a poll without its end cut behind the tag before the zeros",
         start + scale + words + "W" + std::string(40, '\0'),
         {{}},
         true,
         ""},
    };
    ExpectReadsEach(cases);

    const RefusedCase broken[] = {
        {start + words, "record 1 after the header is not a point"},
        {start + scale + "W\x02\xff\xff\xff\x7f" + std::string(6, '\0'),
         "record 2 after the header is not a point"},
    };
    ExpectRefusesEach(broken);
}

// Words of one range by hand: three from number 2 in range 13, then three more in range 20
// (read as 13).
TEST(RunJournal, ReadsTheWordRecordsOfOneRange) {
    const std::string start = "KelvoSoft run journal binary 6\r\nheader 3\r\nH\r\n";
    std::string scale(journal_words::kScaleRecordBytes, '\0');
    journal_words::PutScale(ExactScale(1), reinterpret_cast<std::uint8_t*>(scale.data()));
    const std::string words("V\x03\x02\0\0\0\x0d\x00\x80\x00\xc0\xff\xff", 13);
    const std::string more("V\x03\x05\0\0\0\x14\x00\x80\x00\xc0\xff\xff", 13);
    std::vector<JournalPoint> points;
    for (const int range : {13, 20})
        for (const int word : {0x8000, 0xc000, 0xffff})
            points.push_back(
                ExactPoint(static_cast<std::int32_t>(points.size()) + 2, word, range, 1));
    const std::vector<JournalPoint> firstThree(points.begin(), points.begin() + 3);
    const JournalReadCase cases[] = {
        {"words", start + scale + words + more + "E", {points}, false, ""},
        {"words cut at the end",
         start + scale + words + "E" + more.substr(0, 9),
         {firstThree},
         true,
         ""},
        {"a poll cut behind the tag before the zeros",
         start + scale + words + "E" + "V" + std::string(40, '\0'),
         {firstThree},
         false,
         ""},
    };
    ExpectReadsEach(cases);

    const RefusedCase broken[] = {
        {start + scale + "V\x02\xff\xff\xff\x7f\x01" + std::string(4, '\0'),
         "record 2 after the header is not a point"},
    };
    ExpectRefusesEach(broken);
}

// The parser hands a time-based scan over in blocks of 32: blocks of one range that follow
// each other join one record of two bytes a word, up to 255 words; a gap in the numbers, a
// range of its own, a block of mixed ranges or a write starts another.
TEST(RunJournal, JoinsTheBlocksOfOneRangeIntoRecordsOfTwoBytesAWord) {
    std::vector<PointRecord> records(700);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].firstWord = static_cast<std::uint16_t>(i * 97);
        records[i].currentRange = i < 600 ? 3 : i < 632 ? 4 : static_cast<std::uint8_t>(i % 2);
    }
    TempDir temp;
    fs::path path;
    std::vector<JournalPoint> expected;
    {
        RunJournal journal(temp.Path(), 1, "H");
        path = journal.Path();
        journal.SetWordScale(ExactScale(2));
        const auto add = [&](std::int32_t first, std::size_t from, std::size_t count) {
            const std::span<const PointRecord> block = std::span(records).subspan(from, count);
            for (std::size_t i = 0; i < count; ++i)
                expected.push_back(ExactPoint(first + static_cast<std::int32_t>(i),
                                              block[i].firstWord, block[i].currentRange, 2));
            journal.AddWords(first, block, RowOf(expected.back()).data());
        };
        for (std::size_t at = 0; at < 600; at += 32)
            add(static_cast<std::int32_t>(at) + 1, at, std::min<std::size_t>(32, 600 - at));
        add(701, 600, 32);  // a gap, and range 4
        add(733, 632, 32);  // mixed ranges
        journal.Flush();
        add(765, 664, 36);  // range 0 and 1 again: mixed
        add(801, 0, 32);    // range 3 after a write
    }
    const RunJournalContents read = ReadRunJournal(path);
    ASSERT_THAT(read.scans, SizeIs(1));
    EXPECT_EQ(read.scans[0], expected);
    const std::size_t oneRange = journal_words::kRangeWordsHeadBytes;
    const std::size_t mixed = journal_words::kWordsHeadBytes;
    EXPECT_EQ(fs::file_size(path), journal_form::Start("H").size() +
                                       journal_words::kScaleRecordBytes + 3 * oneRange + 2 * 600 +
                                       oneRange + 2 * 32 + mixed + 3 * 32 + 1 + mixed + 3 * 36 +
                                       oneRange + 2 * 32 + 1);
}

// Polls end 200 ms apart: the first poll's points go to the system at once, the next ones'
// when a second has passed since, also across the tick counter's wrap.
TEST(RunJournal, WritesThePointsOfEndedPollsOnceASecond) {
    TempDir temp;
    RunJournal journal(temp.Path(), 1, "H");
    const auto written = [&] { return ReadRunJournal(journal.Path()).scans[0].size(); };
    std::uint32_t tick = 0xfffffc00;
    std::vector<std::size_t> writtenAfterEachPoll;
    for (int poll = 0; poll < 7; ++poll) {
        journal.AddPoint(poll, 0, 0);
        journal.PollEnded(tick);
        tick += 200;
        writtenAfterEachPoll.push_back(written());
    }
    EXPECT_THAT(writtenAfterEachPoll, ElementsAre(1, 1, 1, 1, 1, 6, 6));
    // A later poll without points of its own writes those held once their second is up.
    journal.PollEnded(tick + 800);
    EXPECT_EQ(written(), 7u);
}

TEST(RunJournal, RefusesABrokenRecordOfAJournalInPolls) {
    const std::string start = "KelvoSoft run journal binary 3\r\nheader 0\r\n";
    const RefusedCase cases[] = {
        {start + std::string("\x80\x00", 2) + "E" + "P",
         "record 3 after the header is not a point"},
        // A y of ten bytes: no column form.
        {start + "E" + "\x80\x0a\x01\x02", "record 2 after the header is not a point"},
    };
    ExpectRefusesEach(cases);
}

TEST(RunJournal, RefusesWhatIsNotAJournal) {
    const RefusedCase cases[] = {
        {"", "not a run journal"},
        {"KelvoSoft run journal 2\r\n", "not a run journal"},
        {"KelvoSoft run journal 1\r\nheader 9\r\nshort", "the header of the run is cut short"},
        {"KelvoSoft run journal 1\r\nheader x\r\n", "the header of the run is cut short"},
        {"KelvoSoft run journal 1\r\nhead", "the header of the run is cut short"},
        {"KelvoSoft run journal 1\r\nheader 0\r\n1,2,3\r\n1,2\r\n1,2,3\r\n",
         "line 2 after the header is not a point"},
        {"KelvoSoft run journal 1\r\nheader 0\r\n1,2,3,4\r\n\r\n",
         "line 1 after the header is not a point"},
        {"KelvoSoft run journal 1\r\nheader 0\r\n1;2;3\r\n\r\n",
         "line 1 after the header is not a point"},
        {"KelvoSoft run journal binary 1\r\nheader 4\r\nabc", "the header of the run is cut short"},
        {"KelvoSoft run journal binary 1\r\nheader 0\r\nSS1,2,3\r\n",
         "record 3 after the header is not a point"},
        {"KelvoSoft run journal binary 2\r\nheader 4\r\nabc", "the header of the run is cut short"},
        {"KelvoSoft run journal binary 2\r\nheader 0\r\nSP",
         "record 2 after the header is not a point"},
        // A y of ten bytes: no column form.
        {"KelvoSoft run journal binary 2\r\nheader 0\r\n\x80\x0a\x01\x02",
         "record 1 after the header is not a point"},
    };
    ExpectRefusesEach(cases);
}

TEST(RunJournal, EachRunClaimsANameOfItsOwnAndHoldsItWhileItRuns) {
    TempDir temp;
    auto first = std::make_unique<RunJournal>(temp.Path(), 1, "a");
    const RunJournal second(temp.Path(), 1, "b");
    EXPECT_EQ(second.Path(), temp / "run1_2.krj");
    EXPECT_EQ(ReadRunJournal(first->Path()).header, "a");
    // A running run's journal is no one's to recover.
    EXPECT_EQ(TakeAbandonedJournal(first->Path()), nullptr);
    const fs::path path = first->Path();
    first.reset();
    EXPECT_NE(TakeAbandonedJournal(path), nullptr);
    EXPECT_EQ(TakeAbandonedJournal(temp / "run1_9.krj"), nullptr);
    EXPECT_THAT([&] { RunJournal(temp / "missing", 1, ""); },
                ThrowsMessage<platform::FileError>(
                    StrEq("cannot create '" + (temp / "missing" / "run1_1.krj").string() +
                          "': No such file or directory")));
}

// Every append to a journal fails with a full disk's reason while it is installed.
class FullDiskForJournals : public platform::IWriteFaults {
public:
    FullDiskForJournals() { platform::SetWriteFaults(this); }
    ~FullDiskForJournals() override { platform::SetWriteFaults(nullptr); }
    int FaultAt(platform::WriteStep step, const fs::path&) override {
        return step == platform::WriteStep::Append ? ENOSPC : 0;
    }
};

// Before, the writer went on after a failed write, so the journal had a gap (or a cut line
// followed by more points) and no sign of how it ended; and the journal was let go, so a
// second program could recover it while its run went on.
TEST(RunJournal, AFailedWriteMarksTheEndAndNothingIsWrittenAfterIt) {
    TempDir temp;
    RunJournal journal(temp.Path(), 1, "H");
    journal.AddPoint(kFirst[0], kFirst[1], kFirst[2]);
    journal.Flush();
    journal.WaitWritten();
    {
        const FullDiskForJournals full;
        journal.AddPoint(kSecond[0], kSecond[1], kSecond[2]);
        journal.Flush();
        EXPECT_THAT(
            [&] { journal.WaitWritten(); },
            ThrowsMessage<platform::FileError>(
                StrEq("cannot write '" + journal.Path().string() + "': No space left on device")));
    }
    // The disk has room again, but a journal with a gap would pass the gap off as the run.
    journal.StartResult("R");
    journal.AddPoint(kThird[0], kThird[1], kThird[2]);
    EXPECT_NO_THROW(journal.Flush());
    EXPECT_NO_THROW(journal.WaitWritten());
    const RunJournalContents read = ReadRunJournal(journal.Path());
    EXPECT_THAT(read.scans, ElementsAre(ElementsAre(kFirst)));
    EXPECT_EQ(read.stoppedBecause, "No space left on device");
    EXPECT_FALSE(read.cutOff);
    EXPECT_EQ(TakeAbandonedJournal(journal.Path()), nullptr);

    // The run's data file was saved after all: the journal goes.
    journal.Remove();
    EXPECT_FALSE(fs::exists(journal.Path()));
}

// Before, a mark cut inside its one small write read as the end of a run whose program
// merely died: the points measured after the last one journalled went missing unannounced.
TEST(RunJournal, AGiveUpMarkCutShortStillGivesTheJournalUp) {
    TempDir temp;
    const fs::path path = temp / "run1_1.krj";
    {
        RunJournal journal(temp.Path(), 1, "H");
        journal.AddPoint(kFirst[0], kFirst[1], kFirst[2]);
        journal.Flush();
        const FullDiskForJournals full;
        journal.AddPoint(kSecond[0], kSecond[1], kSecond[2]);
        journal.Flush();
    }
    std::string whole = platform::ReadFileBytes(path);

    const std::string mark = "XNo space left on device\r\n";
    ASSERT_TRUE(whole.ends_with(mark));
    whole.resize(whole.size() - mark.size());
    struct Case {
        std::string written;
        std::string reason;
    };
    const Case cases[] = {
        {"X", "its reason was not written"},
        {"XNo spa", "its reason was cut off after 'No spa'"},
        {"XNo space left on device\r", "its reason was cut off after 'No space left on device'"},
        // Text journals of older builds.
        {"st", "its reason was not written"},
        {"stopped: No", "its reason was cut off after 'No'"},
        {"sc", ""},  // a scan line cut short, no mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const bool text = c.written.starts_with('s');
        platform::WriteFileAtomically(
            path, text ? "KelvoSoft run journal 1\r\nheader 1\r\nH1,2,3\r\n" + c.written
                       : whole + c.written);
        const RunJournalContents read = ReadRunJournal(path);
        EXPECT_THAT(read.scans, SizeIs(1));
        EXPECT_THAT(read.scans[0], SizeIs(1));
        EXPECT_EQ(read.stoppedBecause, c.reason);
        EXPECT_TRUE(read.cutOff);
    }
}

// A program starting while another starts a run takes every journal nobody holds for one an
// ended program left. It must never find a new journal before its run has locked it: the run
// would go on without its journal, and the starting program would fail on the empty file at
// every start after.
TEST(RunJournal, IsNeverSeenBeforeItsRunHoldsIt) {
    TempDir temp;
    std::atomic<bool> stop = false;
    std::atomic<int> taken = 0;
    std::thread starting([&] {
        while (!stop)
            if (TakeAbandonedJournal(temp / "run1_1.krj") != nullptr) ++taken;
    });
    int withoutJournal = 0;
    for (int run = 0; run < 2000; ++run) {
        try {
            RunJournal journal(temp.Path(), 1, "H");
            journal.Remove();
        } catch (const platform::FileError&) {
            ++withoutJournal;
            std::error_code ignored;
            fs::remove(temp / "run1_1.krj", ignored);
        }
    }
    stop = true;
    starting.join();
    EXPECT_EQ(withoutJournal, 0);
    EXPECT_EQ(taken, 0);
    // No name of the making is left behind.
    EXPECT_TRUE(fs::is_empty(temp.Path()));
}

class RunRecoveryTest : public ProgramStateTest {
protected:
    // The image of a result as a run starts it: its index record and method, no points.
    static std::string StartedResult(const std::string& description = "soak") {
        TD_result result;
        result.IndexRecord.SetDefaults();
        result.IndexRecord.SetText(QRField::Description, description);
        std::string image;
        Tkdatarecord().SaveToStream(image, result);
        return image;
    }

    TempDir temp;
    fs::path project = temp / "primary" / "Project_1";
    data_test::RecordingHost history;
    platform::RecordingMessageSink messages;
};

TEST_F(RunRecoveryTest, AnAbandonedJournalBecomesDataFilesWithEveryPointAtFullResolution) {
    fs::create_directories(project);
    {
        RunJournal journal(project, 2, StartedResult());
        journal.AddPoint(kFirst[0], kFirst[1], kFirst[2]);
        journal.AddPoint(kSecond[0], kSecond[1], kSecond[2]);
        journal.StartResult(StartedResult("second soak"));
        journal.AddPoint(kThird[0], kThird[1], kThird[2]);
        journal.Flush();
    }  // the program dies: the journal stays

    const RecoveredRuns runs = RecoverInterruptedRuns(temp.Path(), &history, messages);
    ASSERT_THAT(runs.dataFiles, SizeIs(2));
    EXPECT_THAT(runs.failures, IsEmpty());
    EXPECT_FALSE(fs::exists(project / "run2_1.krj"));
    EXPECT_EQ(history.history,
              (std::vector<std::string>{runs.dataFiles[0].string(), runs.dataFiles[1].string()}));
    const std::vector<std::vector<JournalPoint>> scans{{kFirst, kSecond}, {kThird}};
    // Each scan under its own result's index record.
    const std::string descriptions[] = {",soak,", ",second soak,"};
    for (std::size_t k = 0; k < scans.size(); ++k) {
        SCOPED_TRACE(runs.dataFiles[k].string());
        EXPECT_EQ(runs.dataFiles[k].parent_path(), project);
        EXPECT_EQ(runs.dataFiles[k].extension(), ".kdf");
        TD_result loaded;
        Tkdatarecord().LoadFromFile(runs.dataFiles[k], loaded);
        EXPECT_EQ(loaded.Count(), static_cast<std::int32_t>(scans[k].size()));
        loaded.OptionSet.RebuildIndex();
        EXPECT_THAT(loaded.OptionSet.ParamByName("QR").Working.Text,
                    testing::HasSubstr(descriptions[k]));
        ReadStreamedCsv(runs.dataFiles[k], loaded);
        std::vector<JournalPoint> copied;
        for (std::int32_t r = 1; r <= loaded.Count(); ++r)
            copied.push_back({loaded.Get(1, r), loaded.Get(2, r), loaded.Get(3, r)});
        EXPECT_EQ(copied, scans[k]);
    }
    ASSERT_THAT(messages.Messages(), SizeIs(1));
    EXPECT_EQ(messages.Messages()[0].text,
              "A measurement was interrupted when the program ended without saving it. Its "
              "points up to the interruption were kept in:\n'" +
                  runs.dataFiles[0].string() + "'\n'" + runs.dataFiles[1].string() + "'");
}

// The program died while the writer was inside a point: the points before it are kept, the
// cut one is left out.
TEST_F(RunRecoveryTest, AJournalCutInsideAPointKeepsThePointsBeforeIt) {
    fs::create_directories(project);
    fs::path path;
    {
        RunJournal journal(project, 1, StartedResult());
        journal.AddPoint(kFirst[0], kFirst[1], kFirst[2]);
        journal.AddPoint(kSecond[0], kSecond[1], kSecond[2]);
        journal.Flush();
        journal.WaitWritten();
        path = journal.Path();
    }
    fs::resize_file(path, fs::file_size(path) - 7);

    const RecoveredRuns runs = RecoverInterruptedRuns(temp.Path(), &history, messages);
    ASSERT_THAT(runs.dataFiles, SizeIs(1));
    EXPECT_THAT(runs.failures, IsEmpty());
    EXPECT_FALSE(fs::exists(path));
    TD_result loaded;
    Tkdatarecord().LoadFromFile(runs.dataFiles[0], loaded);
    ReadStreamedCsv(runs.dataFiles[0], loaded);
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ((JournalPoint{loaded.Get(1, 1), loaded.Get(2, 1), loaded.Get(3, 1)}), kFirst);
}

// Journals of older builds were text: one left by a killed program still becomes data files.
TEST_F(RunRecoveryTest, AnOldTextJournalIsStillRecovered) {
    const fs::path tempfiles = temp / "tempfiles";
    fs::create_directories(tempfiles);
    const std::string header = StartedResult();
    platform::WriteFileAtomically(tempfiles / "run2_1.krj",
                                  "KelvoSoft run journal 1\r\nheader " +
                                      std::to_string(header.size()) + "\r\n" + header +
                                      "1.23456789012345,-9.87654321098765E-7,3\r\nscan\r\n"
                                      "2.5,1E-300,0\r\n7,8.2");

    const RecoveredRuns runs = RecoverInterruptedRuns(temp.Path(), &history, messages);
    ASSERT_THAT(runs.dataFiles, SizeIs(2));
    EXPECT_THAT(runs.failures, IsEmpty());
    EXPECT_FALSE(fs::exists(tempfiles / "run2_1.krj"));
    const JournalPoint expected[] = {kFirst, kThird};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(runs.dataFiles[k].string());
        TD_result loaded;
        Tkdatarecord().LoadFromFile(runs.dataFiles[k], loaded);
        ReadStreamedCsv(runs.dataFiles[k], loaded);
        ASSERT_EQ(loaded.Count(), 1);
        EXPECT_EQ((JournalPoint{loaded.Get(1, 1), loaded.Get(2, 1), loaded.Get(3, 1)}),
                  expected[k]);
    }
}

// Before, such a journal was recovered as the run of a program that ended without saving,
// although the program went on; nothing said that points after it were missing.
TEST_F(RunRecoveryTest, AJournalGivenUpMidRunSaysWhereItStoppedAndWhy) {
    fs::create_directories(project);
    {
        RunJournal journal(project, 1, StartedResult());
        journal.AddPoint(kFirst[0], kFirst[1], kFirst[2]);
        journal.AddPoint(kSecond[0], kSecond[1], kSecond[2]);
        journal.Flush();
        journal.WaitWritten();
        const FullDiskForJournals full;
        journal.AddPoint(kThird[0], kThird[1], kThird[2]);
        journal.Flush();
        EXPECT_THROW(journal.WaitWritten(), platform::FileError);
    }  // the run was never saved

    const RecoveredRuns runs = RecoverInterruptedRuns(temp.Path(), &history, messages);
    ASSERT_THAT(runs.dataFiles, SizeIs(1));
    EXPECT_THAT(runs.failures, IsEmpty());
    TD_result loaded;
    Tkdatarecord().LoadFromFile(runs.dataFiles[0], loaded);
    EXPECT_EQ(loaded.Count(), 2);
    EXPECT_THAT(messages.Messages(),
                ElementsAre(platform::Message{
                    platform::MessageKind::Information,
                    "A measurement's journal stopped being written after point 2 because a "
                    "write failed (No space left on device), so the points measured after it "
                    "are missing. The points up to there were kept in:\n'" +
                        runs.dataFiles[0].string() + "'"}));
}

// A scan its run saved before it was killed (an autosave) comes back in that save, not a
// second time beside it; the journal's points go over the save unless the save holds more.
TEST_F(RunRecoveryTest, AScanSavedBeforeTheKillComesBackInItsSave) {
    struct Case {
        const char* name;
        bool numberTaken;  // another run's file has the scan's first name
        int savedPoints;
        int keptPoints;
    };
    const Case cases[] = {
        {"saved under its first name", false, 1, 2},
        {"saved under the next number", true, 1, 2},
        {"saved in its last second, after the journal", false, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(project);
        fs::create_directories(project);
        {
            RunJournal journal(project, 1, StartedResult());
            journal.AddPoint(kFirst[0], kFirst[1], kFirst[2]);
            journal.AddPoint(kSecond[0], kSecond[1], kSecond[2]);
            journal.Flush();
        }
        const auto saveAt = [&](std::int32_t number, double startTime, int points) {
            TD_result result;
            result.IndexRecord.SetDefaults();
            result.IndexRecord.SetText(QRField::Description, "soak");
            result.IndexRecord.StartTime = startTime;
            for (int k = 0; k < points; ++k) result.Append(kThird[0], kThird[1], kThird[2]);
            const fs::path path = project / result.IndexRecord.FileNameFor(number);
            Tkdatarecord().SaveToFile(path, result);
            return path;
        };
        TD_QRobject started;
        started.SetDefaults();
        const fs::path other = c.numberTaken ? saveAt(0, started.StartTime + 1, 4) : fs::path();
        const fs::path saved = saveAt(c.numberTaken ? 1 : 0, started.StartTime, c.savedPoints);

        history.history.clear();
        const RecoveredRuns runs = RecoverInterruptedRuns(temp.Path(), &history, messages);
        EXPECT_THAT(runs.dataFiles, ElementsAre(saved));
        EXPECT_THAT(history.history, ElementsAre(saved.string()));
        std::vector<fs::path> dataFiles;
        for (const fs::directory_entry& entry : fs::directory_iterator(project))
            if (entry.path().extension() == ".kdf") dataFiles.push_back(entry.path());
        EXPECT_EQ(dataFiles.size(), c.numberTaken ? 2u : 1u);
        TD_result kept;
        Tkdatarecord().LoadFromFile(saved, kept);
        EXPECT_EQ(kept.Count(), c.keptPoints);
        if (c.numberTaken) {
            TD_result untouched;
            Tkdatarecord().LoadFromFile(other, untouched);
            EXPECT_EQ(untouched.Count(), 4);
        }
    }
}

// A journal whose second scan cannot be written (a full disk) leaves no data file: the first
// scan's would otherwise come a second time from the journal kept for the next start.
TEST_F(RunRecoveryTest, AJournalIsMadeIntoDataFilesWholeOrNotAtAll) {
    fs::create_directories(project);
    {
        RunJournal journal(project, 2, StartedResult());
        journal.AddPoint(kFirst[0], kFirst[1], kFirst[2]);
        journal.StartResult(StartedResult());
        journal.AddPoint(kSecond[0], kSecond[1], kSecond[2]);
        journal.Flush();
    }
    struct SecondDataFileRefused : platform::IWriteFaults {
        int FaultAt(platform::WriteStep step, const fs::path& path) override {
            if (step != platform::WriteStep::Write || path.extension() != ".kdf") return 0;
            return ++dataFiles == 2 ? ENOSPC : 0;
        }
        int dataFiles = 0;
    } fullDisk;
    const auto filesOf = [this](const char* extension) {
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(project))
            if (entry.path().extension() == extension) files.push_back(entry.path());
        return files;
    };

    platform::SetWriteFaults(&fullDisk);
    const RecoveredRuns refused = RecoverInterruptedRuns(temp.Path(), &history, messages);
    platform::SetWriteFaults(nullptr);
    EXPECT_THAT(refused.dataFiles, IsEmpty());
    EXPECT_THAT(refused.failures, SizeIs(1));
    EXPECT_THAT(filesOf(".kdf"), IsEmpty());
    EXPECT_THAT(filesOf(".csv"), IsEmpty());
    EXPECT_THAT(filesOf(".krj"), SizeIs(1));
    EXPECT_THAT(history.history, IsEmpty());

    const RecoveredRuns runs = RecoverInterruptedRuns(temp.Path(), &history, messages);
    EXPECT_THAT(runs.dataFiles, SizeIs(2));
    EXPECT_THAT(filesOf(".kdf"), SizeIs(2));
    EXPECT_THAT(filesOf(".krj"), IsEmpty());
    EXPECT_THAT(history.history, SizeIs(2));
}

TEST_F(RunRecoveryTest, LeavesRunningAndUnreadableJournalsAndSaysNothingWhenNoneIsLeft) {
    fs::create_directories(project);
    const RecoveredRuns none = RecoverInterruptedRuns(temp.Path(), &history, messages);
    EXPECT_THAT(none.dataFiles, IsEmpty());
    EXPECT_THAT(messages.Messages(), IsEmpty());

    const RunJournal running(project, 1, StartedResult());
    const fs::path damaged = temp / "tempfiles" / "run1_1.krj";
    fs::create_directories(damaged.parent_path());
    platform::WriteFileAtomically(damaged, "KelvoSoft run journal 1\r\nheader 0\r\n1,x,3\r\n");
    // Deeper than a project folder: not the program's.
    fs::create_directories(project / "a" / "b");
    platform::WriteFileAtomically(project / "a" / "b" / "run1_1.krj", "");

    const RecoveredRuns runs = RecoverInterruptedRuns(temp.Path(), &history, messages);
    EXPECT_THAT(runs.dataFiles, IsEmpty());
    const std::string failure =
        "cannot read '" + damaged.string() + "': line 1 after the header is not a point";
    EXPECT_THAT(runs.failures, ElementsAre(failure));
    EXPECT_TRUE(fs::exists(running.Path()));
    EXPECT_TRUE(fs::exists(damaged));
    EXPECT_THAT(history.history, IsEmpty());
    EXPECT_THAT(messages.Messages(),
                ElementsAre(platform::Message{
                    platform::MessageKind::Warning,
                    "The journal of an interrupted measurement could not be made into a data "
                    "file; it was left as it is:\n" +
                        failure}));
}

}  // namespace
