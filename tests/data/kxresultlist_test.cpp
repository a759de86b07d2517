/*
 * Drives a TkxResultlist through its public calls and checks what it holds, shows, writes and
 * reads back. Most tests build a source list with Fill, save it in a temporary directory, load the
 * file into a second list and compare points, names and summary values. Results, points and
 * columns are numbered from 1, while the items of a scan list box start at 0, so result i belongs
 * to item i - 1. Asking GetResult for a number past the end makes the list grow to it, which the
 * tests use to create results. Failure cases start from a filled list and check that the failed
 * call left its contents alone.
 */
#include "data/kxresultlist.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "data/datahandoptions.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "platform/text_encoding.h"
#include "tests/data/data_test_support.h"
#include "tests/data/kxresultlist_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using data_test::RecordingScanList;
using testing::StrEq;
using testing::ThrowsMessage;

// The lists under test are all built on this fixture's virtual clock, which as a fixture member
// outlives the lists that are local to a test body.
class ResultListTest : public data_test::ProgramStateTest {
protected:
    // Result i of the list gets `points` points (i, 10 i + r, r) and the summary values
    // (i, 2 i, 3 i).
    static void Fill(TkxResultlist& list, std::int32_t results, std::int32_t points) {
        // GetResult creates the results on the way, so Fill also sets the length of an empty list.
        // Fill(list, 5, 2) leaves five results, and the second point of the fifth is (5, 52, 2).
        // Points are appended, so a result that already has some keeps them in front.
        for (std::int32_t i = 1; i <= results; ++i) {
            TD_result& result = list.GetResult(i);
            for (std::int32_t r = 1; r <= points; ++r) result.Append(i, 10 * i + r, r);
            for (std::int32_t c = 1; c <= 3; ++c) result.SummaryValues[c] = c * i;
        }
    }

    platform::VirtualClock clock_;
};

// Reads a little-endian 32-bit number at byte 4 * word, so word 3 covers bytes 12 to 15. There is
// no length check here: the caller must first make sure that the bytes reach that far.
std::int32_t HeaderWord(const std::string& bytes, std::size_t word) {
    return platform::ReadI32Le(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 4 * word);
}

// Parameter 1 of the method holds the group and parameter 2 the technique, both as a choice index.
// ApplyMethodSettings turns the pair into ScanType, and for some pairs, such as group 2 with
// technique 4, it must not touch ScanType.
TEST_F(ResultListTest, ScanTypeFollowsGroupAndTechnique) {
    struct Case {
        std::int32_t group, technique, scanType;
    };
    // 9 marks a combination that must leave the previous value.
    const Case cases[] = {
        {0, 3, 1}, {0, 0, 0}, {1, 3, 1}, {1, 5, 0}, {2, 0, 2}, {2, 1, 3}, {2, 2, 7},
        {2, 3, 7}, {2, 4, 9}, {3, 0, 2}, {3, 1, 0}, {3, 2, 0}, {3, 3, 0}, {3, 4, 4},
        {3, 5, 6}, {3, 6, 0}, {3, 7, 0}, {4, 0, 5}, {4, 6, 5}, {5, 0, 3}, {5, 1, 0},
        {5, 4, 0}, {5, 5, 7}, {5, 6, 0}, {5, 7, 9}, {6, 0, 9},
    };
    TkxResultlist list(1, clock_);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.group << " technique " << c.technique);
        // The list is shared by the cases, so the marker is set anew each time. Without it a pair
        // that leaves ScanType alone would show the value of the case before.
        list.ScanType = 9;
        list.CurrentMethod.Param(1).Working.Index = c.group;
        list.CurrentMethod.Param(2).Working.Index = c.technique;
        list.ApplyMethodSettings();
        EXPECT_EQ(list.ScanType, c.scanType);
    }
}

TEST_F(ResultListTest, SampleIntervalAndDataOptionsComeFromTheMethod) {
    TkxResultlist list(1, clock_);
    Tmethodparameters& method = list.CurrentMethod;
    // The lookups by name below follow a rebuild of the index. The two assertions stop the test
    // here if the method lacks a parameter it relies on.
    method.RebuildIndex();
    ASSERT_TRUE(method.Exists("Eoc interval"));
    ASSERT_TRUE(method.Exists("Data Options"));
    // Both intervals are given different values, so the result tells which of them was taken: 3
    // for the open-circuit one, 0.5 for the other.
    method.ParamByName("Eoc interval").Working.Value = 3;
    method.ParamByName("Interval time").Working.Value = 0.5;
    method.ParamByName("Data Options.Area").Working.Value = 0.25;
    list.ApplyMethodSettings();
    EXPECT_EQ(list.SampleInterval, 3.0L);  // the open-circuit interval comes first
    EXPECT_EQ(list.GetCurrentResult().DataOptions[2], 0.25L);

    // With the open-circuit interval out of use, the setting falls back to "Interval time", still
    // 0.5 from above.
    method.ParamByName("Eoc interval").Working.InUse = false;
    list.ApplyMethodSettings();
    EXPECT_EQ(list.SampleInterval, 0.5L);

    // The flag is switched on before the index is rebuilt, and only then is the parameter nested
    // under "Data reduction" looked up by name.
    method.ParamByName("Data reduction").Working.Flag = true;
    method.RebuildIndex();
    method.ParamByName("Data reduction.average every").Working.IntValue = 4;
    list.ApplyMethodSettings();
    // Averaging every 4 points stretches the interval: 4 * 0.5 = 2. The values are exact in
    // binary, so plain equality is enough.
    EXPECT_EQ(list.SampleInterval, 2.0L);
}

// The first visible result is results - maxVisible + 1, but at least 1 and at most the last
// result. For 40 results and a limit of 32 that is 9; for 5 results and a limit of 0 the formula
// gives 6, which is held at 5 so that one result stays visible. With the least 32-bit value the
// difference 5 - (-2147483648) no longer fits in 32 bits, so this case also guards the arithmetic
// against overflow.
TEST_F(ResultListTest, OnlyTheLastMaxVisCyclesResultsAreShown) {
    struct Case {
        const char* name;
        std::int32_t maxVisible, results;
        bool lastOnly;
        std::int32_t firstShown;  // results from here on are visible
    };
    const Case cases[] = {
        {"forty of thirty-two", 32, 40, false, 9},
        {"fewer than the limit", 32, 5, false, 1},
        {"exactly the limit", 5, 5, false, 1},
        {"last only", 32, 5, true, 5},
        {"one result, last only", 32, 1, true, 1},
        // Settings edited by hand beyond the dialog's limits show the last result alone.
        {"no results shown", 0, 5, false, 5},
        {"the least 32-bit value", std::numeric_limits<std::int32_t>::min(), 5, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is a program-wide option, not a member of the list, so each case sets it
        // before its list is built.
        ProgramDataHandlingOptions().SetMaxVisCycles(c.maxVisible);
        TkxResultlist list(1, clock_);
        RecordingScanList box;
        list.SetScanListBox(&box);
        list.GetResult(c.results);
        list.SetVisibleScans(c.lastOnly);
        ASSERT_EQ(box.ItemCount(), c.results);
        // The Visible flag of a result and the check mark of its item must agree, so both are
        // compared with the same bound.
        for (std::int32_t i = 1; i <= c.results; ++i) {
            EXPECT_EQ(list.GetResult(i).Visible, i >= c.firstShown) << "result " << i;
            EXPECT_EQ(box.IsChecked(i - 1), i >= c.firstShown) << "item " << i - 1;
        }
    }
}

// Marks are matched to results by position. A result without a mark stays visible, as the single
// mark {false} shows: it hides result 1 and leaves 2 and 3.
TEST_F(ResultListTest, ScanMarksShowTheirResultsAndNoneBeyond) {
    struct Case {
        const char* name;
        std::vector<bool> marks;
        std::vector<bool> shown;  // of results 1..3
    };
    const Case cases[] = {
        {"one mark each", {false, true, false}, {false, true, false}},
        {"fewer marks than results", {false}, {false, true, true}},
        {"more marks than results", {true, false, true, false, false}, {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TkxResultlist list(1, clock_);
        list.GetResult(3);
        list.ShowScans(c.marks);
        // Since GetResult grows the list, surplus marks could create results 4 and 5. The count
        // shows that they are dropped instead.
        ASSERT_EQ(list.Count(), 3);
        for (std::int32_t i = 1; i <= 3; ++i)
            EXPECT_EQ(list.GetResult(i).Visible, c.shown[static_cast<std::size_t>(i - 1)])
                << "result " << i;
    }
}

// An item shows the first four characters of the name in brackets, then the title, or "scan" and
// the number where no title is set. A name shorter than four characters, such as "xy", is shown
// whole.
TEST_F(ResultListTest, ScanListsShowNamesTitlesAndNumbers) {
    TkxResultlist list(1, clock_);
    RecordingScanList box;
    list.GetResult(1).Name = "0042abcdefLSV";
    list.GetResult(1).Title = "sample A";
    list.GetResult(2).Name = "xy";
    // The literal is in two pieces because a hex escape runs on as long as hex digits follow, and
    // A123 would be taken into it. The first character takes two bytes, so the four characters
    // shown are five bytes long.
    list.GetResult(3).Name =
        "\xC2\xB5"
        "A123";  // a name is cut by characters, not bytes
    list.SetScanListBox(&box);
    ASSERT_EQ(box.ItemCount(), 3);
    EXPECT_EQ(box.items[0].text, "[0042]sample A");
    EXPECT_EQ(box.items[1].text, "[xy]scan 2");
    EXPECT_EQ(box.items[2].text,
              "[\xC2\xB5"
              "A12]scan 3");
    // The first result is current, which is item 0.
    EXPECT_EQ(box.selections.back(), 0);

    // The channel view comes last because filling it overwrites the titles. The check for "sample
    // A" above would fail after this call. Here the name is shown uncut.
    RecordingScanList channelBox;
    list.SetChannelScanListBox(&channelBox);
    ASSERT_EQ(channelBox.ItemCount(), 3);
    EXPECT_EQ(channelBox.items[0].text, ":[0042abcdefLSV]scan 1");
    // The channel view numbers every scan and takes the titles with it.
    EXPECT_EQ(list.GetResult(1).Title, "scan 1");
}

// Every refill of the scan list highlights the current result, the one the analysis windows
// open on: before, each refill highlighted the first scan whichever was current.
TEST_F(ResultListTest, ARefilledScanListHighlightsTheCurrentResult) {
    TkxResultlist list(1, clock_);
    list.GetResult(3);
    RecordingScanList box;
    list.SetScanListBox(&box);
    // Result 2 is item 1 of the box, a position that differs from the first item, so a refill that
    // falls back to the top is noticed.
    list.SetCurrent(2);
    struct Case {
        const char* refill;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"RefreshScanList", [&] { list.RefreshScanList(); }},
        {"SetVisibleScans", [&] { list.SetVisibleScans(true); }},
        {"InsertResult after the last", [&] { list.InsertResult(4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refill);
        // Cleared before each run so that the comparison below demands exactly one selection from
        // this refill, and not one left by an earlier call.
        box.selections.clear();
        c.run();
        ASSERT_EQ(list.CurrentIndex, 2);
        EXPECT_THAT(box.selections, testing::ElementsAre(1));
    }
    // Four results exist by now. Removing the current one sends the selection back to result 1,
    // item 0.
    list.DeleteResult(2);  // deleting makes the first result current
    EXPECT_EQ(box.selections.back(), 0);
}

TEST_F(ResultListTest, DisplayContainersFollowTheCurrentResult) {
    // Declared outside the block so that they outlive the list. The checks after the block depend
    // on this.
    TZtdata analog, ocp;
    {
        TkxResultlist list(1, clock_);
        list.GetResult(3);
        list.SetAnalogContainer(&analog);
        list.SetOcpContainer(&ocp);
        // Comparing addresses shows that the container reads the result's own line list and not a
        // copy with equal contents.
        EXPECT_EQ(&analog.LineList(), &list.GetResult(1).AnalogLines);
        list.SetCurrent(3);
        EXPECT_EQ(&analog.LineList(), &list.GetResult(3).AnalogLines);
        EXPECT_EQ(&ocp.LineList(), &list.GetResult(3).OcpLines);
        list.DeleteResult(3);  // the containers must not keep the dead result's lists
        EXPECT_EQ(list.CurrentIndex, 1);
        EXPECT_EQ(&ocp.LineList(), &list.GetResult(1).OcpLines);
        // Clearing leaves one fresh result rather than none, so the container has a live list to
        // point at.
        list.Clear();
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(&analog.LineList(), &list.GetResult(1).AnalogLines);
        // A point added through the result shows up in the container without a further call,
        // because both use the same list.
        list.GetResult(1).AnalogLines.GetLine(1)->Append(1, 2, 3);
        EXPECT_EQ(analog.LineCount(), 1);
    }
    // The list is gone; its containers read lists of their own again.
    EXPECT_EQ(analog.LineCount(), 0);
    EXPECT_EQ(ocp.LineCount(), 0);
}

TEST_F(ResultListTest, ServesMoreThanTenThousandResults) {
    // Factories that make empty child sets keep 10,001 results cheap.
    ProgramParameterFramework().Reset();
    ProgramParameterFramework().ParameterSetFactory = [](std::uint8_t) {
        return std::make_unique<Tmethodparameters>();
    };
    ProgramParameterFramework().DynamicListFactory = [](std::uint8_t) {
        return std::make_unique<Tdynamiclistparameters>();
    };
    TkxResultlist list(1, clock_);
    TZtdata container;
    list.SetResultContainer(&container);
    // One call creates all 10,001 results, and the point goes into the last of them.
    list.GetResult(10'001).Append(1, 2, 3);
    EXPECT_EQ(list.Count(), 10'001);
    // In the result container, line k stands for result k.
    EXPECT_EQ(container.GetLine(10'001)->Count(), 1);
    list.SetCurrent(10'001);
    EXPECT_EQ(list.GetCurrentResult().Count(), 1);
    // Locals are destroyed in reverse order, so the container would go before the list. Detaching
    // it ends the link while both still exist.
    list.SetResultContainer(nullptr);
    // Numbers start at 1. Zero is refused with an exception, whereas a number past the end makes
    // the list grow.
    EXPECT_THAT([&] { list.GetResult(0); },
                ThrowsMessage<EztlistError>(StrEq("list index 0 out of bounds")));
}

// SaveDataSet changes the extension .kdf to .kds and returns the path it really wrote, so later
// steps must use the returned path and not the one passed in.
TEST_F(ResultListTest, DataSetHeaderNameAndSummaryRoundTrip) {
    TempDir temp;
    TkxResultlist list(1, clock_);
    Fill(list, 3, 4);
    const std::filesystem::path written = list.SaveDataSet(temp / "run.kdf");
    EXPECT_EQ(written, temp / "run.kds");
    const std::string bytes = platform::ReadFileBytes(written);
    // HeaderWord does not check the length, and words 0 to 3 need 16 bytes.
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(HeaderWord(bytes, 0), 1);
    EXPECT_EQ(HeaderWord(bytes, 1), 0);
    EXPECT_EQ(HeaderWord(bytes, 2), 0);
    // The fourth header word is the number of results. The first three are 1, 0 and 0 here.
    EXPECT_EQ(HeaderWord(bytes, 3), 3);
    // Saving also enters the written path into the index records of the results in memory.
    EXPECT_EQ(list.GetResult(2).IndexRecord.Path, written.string());
    EXPECT_EQ(list.Summary.IndexRecord.ScanCount, 3);

    // Upper case is another extension and is kept.
    EXPECT_EQ(list.SaveDataSet(temp / "RUN.KDF"), temp / "RUN.KDF");

    TkxResultlist loaded(1, clock_);
    loaded.LoadDataSet(written, true);
    ASSERT_EQ(loaded.Count(), 3);
    for (std::int32_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const TD_result& result = loaded.GetResult(i);
        EXPECT_EQ(result.Name, "run.kds_" + std::to_string(i));
        ASSERT_EQ(result.Count(), 4);
        // Get takes the column first and the point second. Column 2 of point 4 is 10 * i + 4, so
        // 24 for result 2.
        EXPECT_EQ(result.Get(2, 4), 10 * i + 4);
        for (std::int32_t c = 1; c <= 3; ++c) EXPECT_EQ(result.SummaryValues[c], c * i);
    }
    EXPECT_EQ(loaded.Summary.IndexRecord.ScanCount, 3);
    EXPECT_EQ(loaded.Summary.IndexRecord.Path, written.string());
}

TEST_F(ResultListTest, AppendedSetTakesTheNextNumbersAndItsOwnSummaryRows) {
    TempDir temp;
    TkxResultlist source(1, clock_);
    Fill(source, 2, 3);
    const auto set = source.SaveDataSet(temp / "pair.kds");

    TkxResultlist list(1, clock_);
    Fill(list, 5, 2);
    // With false as second argument the set is added behind the five results already there; true
    // replaces them.
    list.LoadDataSet(set, false);
    ASSERT_EQ(list.Count(), 7);
    // Loaded names carry the position in the receiving list, so the first result of the set
    // becomes number 6 and not 1.
    EXPECT_EQ(list.GetResult(6).Name, "pair.kds_6");
    EXPECT_EQ(list.GetResult(7).Name, "pair.kds_7");
    // Summary values are taken by the position within the set. Result 6 is the set's first, giving
    // 2 * 1 = 2, and result 7 its second, giving 3 * 2 = 6.
    EXPECT_EQ(list.GetResult(6).SummaryValues[2], 2);
    EXPECT_EQ(list.GetResult(7).SummaryValues[3], 6);
    EXPECT_EQ(list.GetResult(5).Get(2, 2), 52);  // the results before stay
    EXPECT_EQ(list.CurrentIndex, 7);
}

// A valid one-result file is altered in its count or its length. The count must be compared with
// the bytes present before anything in the list is replaced.
TEST_F(ResultListTest, DataSetCountsAreCheckedBeforeReading) {
    TempDir temp;
    TkxResultlist source(1, clock_);
    Fill(source, 1, 3);
    const auto set = source.SaveDataSet(temp / "one.kds");
    std::string bytes = platform::ReadFileBytes(set);

    struct Case {
        const char* name;
        std::int32_t count;
        std::size_t keep;     // bytes of the file kept
        const char* message;  // empty: the set reads as one result
    };
    const std::string path = (temp / "case.kds").string();
    const Case cases[] = {
        {"zero reads as one", 0, bytes.size(), ""},
        {"a count beyond the bytes", 1000, bytes.size(),
         "the header names 1000 results, but only "},
        {"a negative count", -5, bytes.size(), "the header names -5 results, but only "},
        {"a short header", 1, 10, "the data set header is incomplete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string image = bytes.substr(0, c.keep);
        // The count sits in bytes 12 to 15. The image cut to 10 bytes has no such place, so it is
        // written as it is and fails for its short header.
        if (image.size() >= 16)
            platform::WriteI32Le(reinterpret_cast<std::uint8_t*>(image.data()) + 12, c.count);
        platform::WriteFileAtomically(path, image);
        TkxResultlist list(1, clock_);
        // Two results of two points differ from the file's one result of three points, so a
        // partial replacement would show in either count.
        Fill(list, 2, 2);
        if (std::string(c.message).empty()) {
            list.LoadDataSet(path, true);
            EXPECT_EQ(list.Count(), 1);
            EXPECT_EQ(list.GetResult(1).Count(), 3);
            continue;
        }
        // The message is compared from its start only, because the count cases go on with text
        // that the table leaves open.
        EXPECT_THAT([&] { list.LoadDataSet(path, true); },
                    ThrowsMessage<DataFileError>(testing::StartsWith(
                        "cannot read '" + path + "': " + std::string(c.message))));
        EXPECT_EQ(list.Count(), 2);  // nothing replaced
        EXPECT_EQ(list.GetResult(2).Count(), 2);
    }
}

TEST_F(ResultListTest, CheckedResultsFormTheirOwnSet) {
    TempDir temp;
    TkxResultlist list(1, clock_);
    Fill(list, 3, 2);
    list.GetResult(1).IndexRecord.Path = "old";
    RecordingScanList box;
    // The box is not attached to the list. It is passed to the save just for its check marks,
    // where item 1 stands for result 2.
    box.items = {{"a", false}, {"b", true}, {"c", true}};
    list.SaveCheckedAsDataSet(temp / "checked.kds", box);
    EXPECT_EQ(list.GetResult(1).IndexRecord.Path, "old");  // written records stay

    TkxResultlist loaded(1, clock_);
    loaded.LoadDataSet(temp / "checked.kds", true);
    ASSERT_EQ(loaded.Count(), 2);
    // The checked results are renumbered from 1. The old result 2 comes first with x = 2, and the
    // old result 3 second with summary value 1 * 3 = 3.
    EXPECT_EQ(loaded.GetResult(1).Get(1, 1), 2);
    EXPECT_EQ(loaded.GetResult(2).SummaryValues[1], 3);

    // With nothing checked no file is created, not even an empty set.
    box.items = {{"a", false}, {"b", false}, {"c", false}};
    list.SaveCheckedAsDataSet(temp / "none.kds", box);
    EXPECT_FALSE(std::filesystem::exists(temp / "none.kds"));
}

TEST_F(ResultListTest, SetAsOverlayAddsNamedCurves) {
    TempDir temp;
    TkxResultlist source(1, clock_);
    Fill(source, 2, 3);
    const auto set = source.SaveDataSet(temp / "ov.kds");

    TkxResultlist list(1, clock_);
    TZtdata overlays;
    overlays.Clear();
    overlays.GetLine(1);  // one empty curve is replaced
    list.LoadDataSetAsOverlay(set, overlays, nullptr);
    ASSERT_EQ(overlays.LineCount(), 2);
    EXPECT_EQ(overlays.GetLine(1)->Name, "ov.kds_1");
    // Point 3 of the set's second result: 10 * 2 + 3 = 23.
    EXPECT_EQ(overlays.GetLine(2)->Get(2, 3), 23);
    // A second load adds to the curves already there. The names still count within the set, so
    // curve 4 is "ov.kds_2", unlike results appended to a list.
    list.LoadDataSetAsOverlay(set, overlays, nullptr);
    EXPECT_EQ(overlays.LineCount(), 4);
    EXPECT_EQ(overlays.GetLine(4)->Name, "ov.kds_2");

    list.LoadDataSetAsOverlay(temp / "ov.kdf", overlays, nullptr);  // not a set: nothing
    EXPECT_EQ(overlays.LineCount(), 4);
}

TEST_F(ResultListTest, AnUnreadableIndexRecordLoadsAsImported) {
    TempDir temp;
    TkxResultlist source(1, clock_);
    Fill(source, 1, 3);
    source.GetResult(1).IndexRecord.SetText(QRField::Description, "first");
    source.SaveCurrentToFile(temp / "good.kdf");
    // An old file whose record text is damaged: a number field holds letters.
    std::string bytes = platform::ReadFileBytes(temp / "good.kdf");
    // The pattern is eight characters long, so at + 8 is the first character of the field behind
    // it. One character replaces one, which keeps the file's length and the place of all data
    // after it.
    const std::size_t at = bytes.find("QR=QR,1,");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + 8, 1, "x");
    platform::WriteFileAtomically(temp / "old.kdf", bytes);

    // Declared ahead of the list, so the pointer stored in Messages stays valid until the list is
    // gone.
    platform::RecordingMessageSink sink;
    TkxResultlist list(1, clock_);
    list.Messages = &sink;
    list.LoadDataFile(temp / "old.kdf");
    // Damage to the record costs only the record: the points are still read, a fresh record marked
    // "Imported" takes its place, and one message is reported.
    EXPECT_EQ(list.GetResult(1).Count(), 3);
    EXPECT_EQ(list.GetResult(1).IndexRecord.Text(QRField::Project), "Imported");
    EXPECT_EQ(list.GetResult(1).IndexRecord.Path, (temp / "old.kdf").string());
    EXPECT_EQ(sink.Messages().size(), 1u);

    list.LoadDataFile(temp / "good.kdf");
    // An intact record supplies the title from its description and adds no message to the one
    // already recorded.
    EXPECT_EQ(list.GetResult(1).Title, "first");
    EXPECT_EQ(list.GetResult(1).IndexRecord.SaveCount, 1);
    EXPECT_EQ(sink.Messages().size(), 1u);
}

// A data file that does not read changes nothing: "Load data" keeps the results it would have
// replaced, "Add data" leaves no empty result behind.
TEST_F(ResultListTest, AFileThatDoesNotReadLeavesTheListAsItWas) {
    TempDir temp;
    platform::WriteFileAtomically(temp / "bad.kdf", "not a data file");
    TkxResultlist list(1, clock_);
    Fill(list, 2, 4);
    // Result 1 gets a fifth point, so the two results have different lengths and can be told apart
    // in the checks below.
    list.GetResult(1).Append(9, 9, 9);
    for (const bool add : {false, true}) {
        SCOPED_TRACE(add ? "add" : "load");
        if (add)
            EXPECT_ANY_THROW(list.AddDataFile(temp / "bad.kdf"));
        else
            EXPECT_ANY_THROW(list.LoadDataFile(temp / "bad.kdf"));
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.GetResult(1).Count(), 5);
        EXPECT_EQ(list.GetResult(2).Count(), 4);
    }
    TkxResultlist source(1, clock_);
    Fill(source, 1, 5);
    source.SaveCurrentToFile(temp / "good.kdf");
    // Adding puts the new result at the end and makes it current, while the load that follows
    // replaces all three results by one.
    list.AddDataFile(temp / "good.kdf");
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.CurrentIndex, 3);
    EXPECT_EQ(list.GetResult(3).Count(), 5);
    list.LoadDataFile(temp / "good.kdf");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetResult(1).Count(), 5);
    EXPECT_EQ(list.GetResult(1).IndexRecord.Path, (temp / "good.kdf").string());
}

TEST_F(ResultListTest, LoadersFillTheCurrentResultOrTheGivenCurve) {
    TempDir temp;
    TkxResultlist source(1, clock_);
    Fill(source, 1, 3);
    source.SaveCurrentToFile(temp / "scan.kdf");
    std::string stream;
    source.SaveCurrentToStream(stream);
    // The table mixes a heading line, blanks and tabs. The heading is not counted as a point, so
    // two points are read.
    platform::WriteFileAtomically(temp / "table.txt", "x y z\r\n1 2 3\r\n4\t5\t6\r\n");

    TkxResultlist list(1, clock_);
    Fill(list, 3, 1);
    list.LoadFromStream(stream);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetResult(1).Get(2, 3), 13);

    list.ImportText(temp / "table.txt");
    ASSERT_EQ(list.GetCurrentResult().Count(), 2);
    EXPECT_EQ(list.GetCurrentResult().Get(3, 2), 6);

    TZtLine fromData, fromText;
    // The overlay loader fills the given curve and names it after the file without its directory.
    // It accepts a data file as well as a text table.
    list.LoadOverlayFile(temp / "scan.kdf", fromData, nullptr);
    EXPECT_EQ(fromData.Count(), 3);
    EXPECT_EQ(fromData.Name, "scan.kdf");
    list.LoadOverlayFile(temp / "table.txt", fromText, nullptr);
    EXPECT_EQ(fromText.Count(), 2);
    EXPECT_EQ(fromText.Name, "table.txt");
    EXPECT_THAT([&] { list.LoadOverlayFile(temp / "missing.txt", fromText, nullptr); },
                testing::Throws<platform::FileError>());
    // The failed load leaves the curve with the two points it had.
    EXPECT_EQ(fromText.Count(), 2);
}

// An imported text table replaces the results by one result, the current one; a file that
// cannot be read leaves the results as they were. Before, the import left an empty result
// behind the imported one, and a missing file cleared the list.
TEST_F(ResultListTest, ImportReplacesTheResultsByTheOneItReads) {
    TempDir temp;
    platform::WriteFileAtomically(temp / "table.txt", "1 10\r\n2 20\r\n");
    TkxResultlist list(1, clock_);
    Fill(list, 3, 1);
    // The current index is moved off 1 so that a reset by the failed import would be noticed.
    list.SetCurrent(2);

    EXPECT_THAT([&] { list.ImportText(temp / "missing.txt"); },
                testing::Throws<platform::FileError>());
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.CurrentIndex, 2);

    list.ImportText(temp / "table.txt");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.CurrentIndex, 1);
    ASSERT_EQ(list.GetResult(1).Count(), 2);
    EXPECT_EQ(list.GetResult(1).Get(2, 2), 20);
}

// AverageScans takes the first result as reference, leaves out those of another length, writes the
// mean into result 1 and returns the numbers of the results used. Here the means are (2 + 4 + 6) /
// 3 = 4 and (4 + 8 + 12) / 3 = 8; result 3 has 90 points and is skipped.
TEST_F(ResultListTest, CurveArithmeticSkipsResultsOfOtherLengths) {
    TkxResultlist list(1, clock_);
    for (std::int32_t r = 1; r <= 100; ++r) {
        list.GetResult(1).Append(r, 2, 4);
        list.GetResult(2).Append(r, 4, 8);
    }
    for (std::int32_t r = 1; r <= 90; ++r) list.GetResult(3).Append(r, 100, 100);
    for (std::int32_t r = 1; r <= 100; ++r) list.GetResult(4).Append(r, 6, 12);
    EXPECT_THAT(list.AverageScans(), testing::ElementsAre(1, 2, 4));
    EXPECT_EQ(list.GetResult(1).Get(2, 50), 4);
    EXPECT_EQ(list.GetResult(1).Get(3, 100), 8);
    EXPECT_EQ(list.GetResult(3).Get(2, 90), 100);

    TZtLine line;
    // The overlay has 90 points, so it is added to result 3 alone: 100 + 1 = 101. Result 2 with
    // its 100 points keeps 4.
    for (std::int32_t r = 1; r <= 90; ++r) line.Append(r, 1, 2);
    list.AddOverlay(line);
    EXPECT_EQ(list.GetResult(3).Get(2, 1), 101);
    EXPECT_EQ(list.GetResult(2).Get(2, 1), 4);

    // (a + ib) / (c + id) with a + ib = 1 + 2i, c + id = 3 + 4i gives 0.44 + 0.08i.
    TkxResultlist complex(1, clock_);
    // Columns 1 and 2 hold the real and imaginary parts. Multiplying by the conjugate gives (1 +
    // 2i)(3 - 4i) / 25 = (11 + 2i) / 25.
    complex.GetResult(1).Append(1, 2, 0);
    complex.GetResult(1).Append(1, 2, 0);
    TZtLine divisor;
    divisor.Append(3, 4, 0);
    divisor.Append(3, 4, 0);
    EXPECT_EQ(complex.SubtractOverlay(divisor, true), 0);
    // The quotient of small integers; 1e-15 leaves room for the division's rounding only.
    EXPECT_NEAR(static_cast<double>(complex.GetResult(1).Get(1, 2)), 0.44, 1e-15);
    EXPECT_NEAR(static_cast<double>(complex.GetResult(1).Get(2, 2)), 0.08, 1e-15);
}

// A first result too short to average changes nothing and takes no result in.
TEST_F(ResultListTest, AverageScansOfAOnePointScanChangesNothing) {
    TkxResultlist list(1, clock_);
    // If the two points were averaged, result 1 would read 3 and 6, so the unchanged 2 and 4 prove
    // that nothing was written.
    list.GetResult(1).Append(1, 2, 4);
    list.GetResult(2).Append(1, 4, 8);
    EXPECT_THAT(list.AverageScans(), testing::IsEmpty());
    EXPECT_EQ(list.GetResult(1).Get(2, 1), 2);
    EXPECT_EQ(list.GetResult(1).Get(3, 1), 4);
}

// An overlay point of 0 + 0i cannot divide: the result's point there keeps its measured values
// instead of infinities or NaN, and the others are divided.
TEST_F(ResultListTest, ComplexSubtractionKeepsPointsOfAZeroDivisor) {
    TkxResultlist list(1, clock_);
    for (std::int32_t r = 1; r <= 3; ++r) list.GetResult(1).Append(4, 2, 7);
    TZtLine divisor;
    divisor.Append(2, 0, 0);
    divisor.Append(0, 0, 0);
    divisor.Append(0, 2, 0);
    // The return value counts the points left undivided, here the middle one. The third column
    // takes no part in the division and stays 7.
    EXPECT_EQ(list.SubtractOverlay(divisor, true), 1);
    TD_result& result = list.GetResult(1);
    // (4 + 2i) / 2 = 2 + 1i; kept 4 + 2i; (4 + 2i) / 2i = 1 - 2i, all exact in binary.
    const long double expected[3][2] = {{2, 1}, {4, 2}, {1, -2}};
    for (std::int32_t r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(result.Get(1, r), expected[r - 1][0]);
        EXPECT_EQ(result.Get(2, r), expected[r - 1][1]);
        EXPECT_EQ(result.Get(3, r), 7);
    }
}

TEST_F(ResultListTest, ExportAllWritesOneTableAResult) {
    TempDir temp;
    TkxResultlist list(1, clock_);
    Fill(list, 2, 1);
    // The result's number is appended to the given path after an underscore, and no extension is
    // added.
    list.ExportAllAsText(temp / "run");
    EXPECT_TRUE(std::filesystem::exists(temp / "run_1"));
    EXPECT_TRUE(std::filesystem::exists(temp / "run_2"));
    EXPECT_FALSE(std::filesystem::exists(temp / "run_3"));
}

}  // namespace
