/*
 * Drives a batch through line kinds, property edits, line counts and folder names, and checks what
 * it then shows. The tests address lines and properties by 1-based number and change properties
 * directly through their Working values. The summary text is read after a refresh of all lines, so
 * it reflects those direct edits. The last test ties the line limit to the number of parameters
 * that the reader accepts.
 */
#include "app/batch_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/app/app_test_support.h"

namespace {

class BatchSetTest : public app_test::ChannelFixture {
protected:
    // Searches by name, so a test does not depend on a property's position in the row. An unknown
    // name records a non-fatal failure and returns parameter 1 because a reference has to be
    // returned; the test then runs on, and later mismatches may just follow from that first one.
    Tmethodparameter& Property(std::int32_t line, std::string_view name) {
        Tmethodparameters& properties = batch_.LineProperties(line);
        for (std::int32_t i = 1; i <= properties.Count(); ++i)
            if (properties.Param(i).Working.Name == name) return properties.Param(i);
        ADD_FAILURE() << "no property " << name;
        return properties.Param(1);
    }
    // The names come back in row order, so comparing them with a list checks the order as well as
    // the visibility.
    std::vector<std::string> ShownNames(std::int32_t line) {
        std::vector<std::string> names;
        Tmethodparameters& properties = batch_.LineProperties(line);
        for (std::int32_t i = 1; i <= properties.Count(); ++i)
            if (properties.Param(i).Working.Visible)
                names.push_back(properties.Param(i).Working.Name);
        return names;
    }
    std::string Summary(std::int32_t line) {
        // Tests write to Working behind the batch's back, so the cell is refreshed before its text
        // is read.
        RefreshAllLines(batch_);
        return batch_.SummaryCell(line).Working.Text;
    }

    Tbatchset batch_{"/home/u/KelvoSoft"};
};

TEST_F(BatchSetTest, NewBatchHasFiveEmptyLinesAndItsDefaults) {
    ASSERT_EQ(batch_.LineCount(), 5);
    for (std::int32_t n = 1; n <= 5; ++n) {
        EXPECT_EQ(batch_.LineKind(n), BatchLineKind::Empty);
        EXPECT_EQ(Summary(n), "");
        EXPECT_TRUE(ShownNames(n).empty());
    }
    // The stored folder ends with a separator while the text for the edit field has none.
    EXPECT_EQ(batch_.MethodFolder(), "/home/u/KelvoSoft/BatchFiles/");
    EXPECT_EQ(MethodFolderFieldText(batch_), "/home/u/KelvoSoft/BatchFiles");
    EXPECT_EQ(batch_.Param(3).GetValueText(), "10");
}

TEST_F(BatchSetTest, EachKindShowsItsPropertiesAndSummary) {
    struct Case {
        BatchLineKind kind;
        std::vector<std::string> shown;
        std::string summary;
    };
    const Case cases[] = {
        {BatchLineKind::LoopEnd, {}, ""},
        {BatchLineKind::DefineMethod, {"Methodpars"}, "LinearSweep"},
        {BatchLineKind::ExecuteMethod, {"ClearGraph"}, ""},
        {BatchLineKind::Loop,
         {"LoopCycles", "SetMuxToIndex", "SetTessel32ToIndex"},
         "LoopCycles=8"},
        {BatchLineKind::DirectCommand,
         {"Scheduler", "SetMuxChannel", "SetTessel32Channel", "SetDAC", "SetDigOut",
          "WaitForDigin1", "Wait", "WaitMinutes", "WaitHours"},
         "Wait=5s"},
        {BatchLineKind::EditMethod,
         {"Parameter", "ValueText", "Incremental"},
         "Parameter=Scanrate"},
        {BatchLineKind::LoadMethod, {"Methodfile"}, "Methodfile=default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        batch_.SetLineKind(2, c.kind);
        EXPECT_EQ(Summary(2), c.summary);
        EXPECT_EQ(ShownNames(2), c.shown);
    }
}

// Wait gives a new direct command the summary "Wait=5s", but Scheduler stands earlier in the row
// and wins once its flag is set. For a method line the summary is the chosen method's name: index
// 1 gives CyclicVoltammetry, and clearing the flag of Methodpars empties the text.
TEST_F(BatchSetTest, SummaryFollowsTheFirstSwitchedOnProperty) {
    batch_.SetLineKind(1, BatchLineKind::DirectCommand);
    Property(1, "Scheduler").Working.Flag = true;
    EXPECT_EQ(Summary(1), "Scheduler");

    batch_.SetLineKind(2, BatchLineKind::DefineMethod);
    Property(2, "Methodpars").ChildSet->Param(1).Working.Index = 1;
    EXPECT_EQ(Summary(2), "CyclicVoltammetry");
    Property(2, "Methodpars").Working.Flag = false;
    EXPECT_EQ(Summary(2), "");
}

TEST_F(BatchSetTest, LinesAreAddedUpToTheLimitAndTheLastOneStays) {
    batch_.SetLineKind(1, BatchLineKind::Loop);
    // Inserting at 1 pushes the Loop line down to 2. Parameter 1 carries the line count as text,
    // so five lines become "6".
    batch_.InsertLine(1);
    EXPECT_EQ(batch_.LineKind(1), BatchLineKind::Empty);
    EXPECT_EQ(batch_.LineKind(2), BatchLineKind::Loop);
    EXPECT_EQ(batch_.Param(1).GetValueText(), "6");

    // Starts at 160 lines: the first AddLine reaches 161 and the second throws, leaving the count
    // at 161.
    batch_.Lines().SetCount(kMaxBatchLines - 1);
    batch_.AddLine();
    EXPECT_THAT([&] { batch_.AddLine(); },
                testing::ThrowsMessage<BatchError>(testing::StrEq(
                    "A batch holds at most 161 lines; split it into two batch files")));
    EXPECT_EQ(batch_.LineCount(), kMaxBatchLines);

    batch_.Lines().SetCount(2);
    batch_.DeleteLine(1);
    // The second delete meets a batch of one line and leaves it in place, so the count stays at 1
    // instead of reaching 0.
    batch_.DeleteLine(1);
    EXPECT_EQ(batch_.LineCount(), 1);
    EXPECT_EQ(batch_.Param(1).GetValueText(), "1");
}

TEST_F(BatchSetTest, MethodFolderKeepsOneForwardSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"/data/methods", "/data/methods/"},
        {"/data/methods//", "/data/methods/"},
        {"C:\\batch\\methods\\", "C:/batch/methods/"},
    };
    for (const auto& [typed, stored] : cases) {
        batch_.SetMethodFolder(typed);
        EXPECT_EQ(batch_.MethodFolder(), stored);
    }
}

// Both bounds together fix the limit exactly: 161 rows fit and 162 do not. If a row gains or loses
// parameters and this fails, the limit has to move, and with it the number in the message expected
// above.
TEST_F(BatchSetTest, TheLineLimitIsWhatTheReaderCanBuild) {
    // A line's row with its method must fit the reader's bound that many times, one more not.
    const std::int64_t perLine = batch_.Lines().RowParameterCount();
    EXPECT_LE(kMaxBatchLines * perLine, kMaxListCountParameters);
    EXPECT_GT((kMaxBatchLines + 1) * perLine, kMaxListCountParameters);
}

}  // namespace
