/*
 * Checks that a batch survives the way to disk and back, and how the reader treats files it cannot
 * take whole. A test edits batch_, writes it with WriteBatchFile and compares the bytes, or reads
 * the file into a fresh set and compares values. The reader answers in two ways: it throws for a
 * file it refuses, or returns a batch with a count of unread lines and a warning. The technique
 * list is one program-wide object shared by the active method and the methods of the batch lines,
 * so every set here needs its hook before it is saved or filled.
 */
#include "app/batch_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "app/batch_set.h"
#include "platform/atomic_file_writer.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "tests/app/app_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class BatchFileTest : public app_test::ChannelFixture {
protected:
    // batch_ is fully built before this body runs, so its hook is in place before a test touches
    // it.
    BatchFileTest() { Hook(batch_); }

    // The batch page's hook: the active channel's configurator moves the technique list.
    void Hook(Tbatchset& batch) {
        // The lambda keeps a pointer to the fixture, so a hooked set must not change its method
        // after the fixture is gone. batch_ meets this by being a member here: it is destroyed
        // before configurator_, which belongs to the base class.
        batch.OnMethodChanged = [this](std::uint8_t group) {
            configurator_->MethodGroupChanged(group);
        };
    }
    std::unique_ptr<Tbatchset> MakeSet() {
        // A root other than that of batch_, so a folder that comes back as batch_ had it must have
        // come from the file and not from the set's own default.
        auto set = std::make_unique<Tbatchset>("/elsewhere");
        Hook(*set);
        return set;
    }
    BatchFileRead Read(const std::filesystem::path& path) {
        // The reader gets a factory and not a finished set; what the factory hands over is already
        // hooked, so group changes during the read reach the configurator.
        return ReadBatchFile(path, [this] { return MakeSet(); });
    }
    // Searches the line's properties by name, counting from 1. A miss records a failure and
    // returns property 1, which keeps the reference valid while the test runs on to its end.
    Tmethodparameter& Property(Tbatchset& batch, std::int32_t line, std::string_view name) {
        Tmethodparameters& properties = batch.LineProperties(line);
        for (std::int32_t i = 1; i <= properties.Count(); ++i)
            if (properties.Param(i).Working.Name == name) return properties.Param(i);
        ADD_FAILURE() << "no property " << name;
        return properties.Param(1);
    }
    // The method set hangs below the "Methodpars" property as its child set. Lines of the Empty
    // kind have one too, so this works before a kind is chosen.
    Tmethodparameters& LineMethod(Tbatchset& batch, std::int32_t line) {
        return *Property(batch, line, "Methodpars").ChildSet;
    }
    // Writes batch_ over the same b.kbf at each call and returns its bytes. The file stays there,
    // so tests that follow this with Read(dir_ / "b.kbf") load what was saved last.
    std::string Saved() {
        WriteBatchFile(batch_, dir_ / "b.kbf");
        return ReadBytes(dir_ / "b.kbf");
    }

    TempDir dir_;
    // The method folder derives from this root: a new batch saves it as
    // "/home/u/KelvoSoft/BatchFiles/".
    Tbatchset batch_{"/home/u/KelvoSoft"};
};

TEST_F(BatchFileTest, NewBatchStartsWithVersionAndLineCountAndEndsEveryLineInCrLf) {
    const std::string text = Saved();
    // The 49 characters are 6 for the version line, 14 for the line count, 26 for the first line's
    // kind, line ends included, and the 3 that begin the next key.
    EXPECT_EQ(text.substr(0, 49), "vs=1\r\nActionlist=5\r\nActionlist.Line[1]=Empty\r\nAct");
    EXPECT_THAT(text, HasSubstr("\r\nActionlist.Properties[1].Methodfile=default\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nActionlist.Properties[1].Methodpars.Method=LinearSweep\r\n"));
    EXPECT_THAT(text,
                HasSubstr("\r\nMethod folder=/home/u/KelvoSoft/BatchFiles/\r\nOCPvalue=10\r\n"));
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        ++lines;
        // An LF as the very first byte has nothing before it; i - 1 would wrap around to the
        // largest size_t.
        ASSERT_GT(i, 0u);
        EXPECT_EQ(text[i - 1], '\r') << "line " << lines;
    }
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r', text.size() - 1), std::string::npos);
}

TEST_F(BatchFileTest, SwitchedOffPropertiesLeaveTheirChildrenOut) {
    batch_.SetLineKind(1, BatchLineKind::DirectCommand);
    std::string text = Saved();
    // The property's own line is written even when it is off; what is left out is the part below
    // it.
    EXPECT_THAT(text, HasSubstr("\r\nActionlist.Properties[1].SetDAC=false\r\n"));
    EXPECT_THAT(text, Not(HasSubstr("Actionlist.Properties[1].SetDAC.DAC 1")));

    // Switching the flag on brings the children into the file at their present values, here still
    // 0, directly after their parent.
    Property(batch_, 1, "SetDAC").Working.Flag = true;
    text = Saved();
    EXPECT_THAT(text, HasSubstr("\r\nActionlist.Properties[1].SetDAC=true\r\n"
                                "Actionlist.Properties[1].SetDAC.DAC 1=0\r\n"
                                "Actionlist.Properties[1].SetDAC.DAC 2=0\r\n"));

    Property(batch_, 1, "Methodpars").Working.Flag = false;
    // Methodpars starts switched on, as the new batch above shows by writing its Method. The final
    // dot in the pattern restricts the match to children, so a "Methodpars=" line of its own may
    // remain.
    EXPECT_THAT(Saved(), Not(HasSubstr("Actionlist.Properties[1].Methodpars.")));
}

TEST_F(BatchFileTest, EachLineMethodKeepsTheTechniqueOfItsOwnGroup) {
    Choose(0, 2);  // the active method: LinearSweep "TrueLinear"
    // List 1 holds the technique names of one group at a time. This copy shows afterwards that
    // saving and loading put the active group's names back.
    const std::vector<std::string> activeTechniques = ProgramChoiceLists().List(1).Items();
    batch_.SetLineKind(1, BatchLineKind::DefineMethod);
    batch_.SetLineKind(2, BatchLineKind::DefineMethod);
    LineMethod(batch_, 1).Param(1).Working.Index = 1;  // CyclicVoltammetry "CurrentAveraging"
    LineMethod(batch_, 1).Param(2).Working.Index = 1;
    LineMethod(batch_, 2).Param(1).Working.Index = 4;  // Impedance "PotentialScan"
    LineMethod(batch_, 2).Param(2).Working.Index = 2;

    const std::string text = Saved();
    EXPECT_THAT(text, HasSubstr("Properties[1].Methodpars.Technique=CurrentAveraging\r\n"));
    EXPECT_THAT(text, HasSubstr("Properties[2].Methodpars.Technique=PotentialScan\r\n"));
    EXPECT_EQ(ProgramChoiceLists().List(1).Items(), activeTechniques);

    const BatchFileRead read = Read(dir_ / "b.kbf");
    // Reading has the same problem in reverse: a technique name is found only while the list holds
    // the names of that line's group, or it would count as unread.
    EXPECT_EQ(read.unreadLines, 0);
    EXPECT_EQ(LineMethod(*read.batch, 1).Param(1).Working.Index, 1);
    EXPECT_EQ(LineMethod(*read.batch, 1).Param(2).Working.Index, 1);
    EXPECT_EQ(LineMethod(*read.batch, 2).Param(1).Working.Index, 4);
    EXPECT_EQ(LineMethod(*read.batch, 2).Param(2).Working.Index, 2);
    EXPECT_EQ(ProgramChoiceLists().List(1).Items(), activeTechniques);

    // "Save method" of the active method afterwards writes its own technique.
    Method().SaveToFile(dir_ / "active.kmf");
    EXPECT_THAT(ReadBytes(dir_ / "active.kmf"), HasSubstr("\r\nTechnique=TrueLinear\r\n"));
}

TEST_F(BatchFileTest, SaveAndLoadKeepEveryValueAndTheMethodFolder) {
    batch_.AddLine();
    batch_.SetLineKind(1, BatchLineKind::Loop);
    Property(batch_, 1, "LoopCycles").Working.IntValue = 12;
    Property(batch_, 1, "SetMuxToIndex").Working.Flag = true;
    batch_.SetLineKind(2, BatchLineKind::DirectCommand);
    Property(batch_, 2, "WaitForDigin1").Working.Flag = true;
    Property(batch_, 2, "WaitForDigin1").ChildSet->Param(2).Working.IntValue = 17;
    Property(batch_, 2, "SetDAC").Working.Flag = true;
    Property(batch_, 2, "SetDAC").ChildSet->Param(2).Working.Value = 1.234;
    batch_.SetLineKind(3, BatchLineKind::EditMethod);
    Property(batch_, 3, "ValueText").Working.Text = "0.25";
    batch_.SetLineKind(6, BatchLineKind::LoadMethod);
    Property(batch_, 6, "Methodfile").Working.Text = "cv3";
    LineMethod(batch_, 4).Param(1).Working.Index = 2;
    batch_.Param(3).Working.Value = -2.5;
    // Given without a closing slash on purpose: MethodFolder() returns the folder with one, and
    // the text for the input field drops it again.
    batch_.SetMethodFolder("/srv/methods");
    RefreshAllLines(batch_);
    const std::string first = Saved();

    const BatchFileRead read = Read(dir_ / "b.kbf");
    EXPECT_EQ(read.unreadLines, 0);
    EXPECT_EQ(read.batch->MethodFolder(), "/srv/methods/");
    EXPECT_EQ(MethodFolderFieldText(*read.batch), "/srv/methods");
    EXPECT_EQ(read.batch->LineCount(), 6);
    EXPECT_EQ(read.batch->SummaryCell(1).Working.Text, "LoopCycles=12");
    // Saving the loaded batch again and comparing bytes covers every value in the file, including
    // those not named above.
    WriteBatchFile(*read.batch, dir_ / "again.kbf");
    EXPECT_EQ(ReadBytes(dir_ / "again.kbf"), first);
}

// A line added after a delete takes the deleted line's cells again; the lists of its method
// must keep their row names, or the file hides every line after it from the reader.
TEST_F(BatchFileTest, ALineAddedAfterADeleteSavesAndLoadsBack) {
    for (std::int32_t n = 1; n <= 5; ++n) {
        batch_.SetLineKind(n, BatchLineKind::LoadMethod);
        // A different name on each line makes a line that is lost, doubled or moved show up in the
        // comparison below.
        Property(batch_, n, "Methodfile").Working.Text = "m" + platform::IntToStr(n);
    }
    // The count goes from 5 to 4, back to 5 and then to 6, and the two additions take up cells
    // that were in use or lie past the old end.
    batch_.DeleteLine(2);
    batch_.InsertLine(2);
    batch_.AddLine();
    // A bare "E=" key is what a list row without its name would look like. Looking for it in the
    // text points at the cause, where the read would show just a number of unread lines.
    EXPECT_THAT(Saved(), Not(HasSubstr(".Methodpars.Levels.E=")));
    const BatchFileRead read = Read(dir_ / "b.kbf");
    EXPECT_EQ(read.unreadLines, 0);
    // The loop below asks both batches for the same line numbers, so differing counts must stop
    // the test here.
    ASSERT_EQ(read.batch->LineCount(), batch_.LineCount());
    for (std::int32_t n = 1; n <= batch_.LineCount(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(read.batch->LineKind(n), batch_.LineKind(n));
        EXPECT_EQ(Property(*read.batch, n, "Methodfile").Working.Text,
                  Property(batch_, n, "Methodfile").Working.Text);
    }
}

TEST_F(BatchFileTest, BackslashFoldersOfOtherFilesBecomeForward) {
    std::string text = Saved();
    const std::string key = "Method folder=/home/u/KelvoSoft/BatchFiles/";
    // Everything else in the file stays as saved. If the key were not found, replace would throw
    // on the npos position and the test would fail here.
    text.replace(text.find(key), key.size(), "Method folder=D:\\kelvo\\batch\\");
    WriteBytes(dir_ / "win.kbf", text);
    // The drive letter is kept and the path is not joined to the reading set's own root.
    EXPECT_EQ(Read(dir_ / "win.kbf").batch->MethodFolder(), "D:/kelvo/batch/");
}

TEST_F(BatchFileTest, TheLargestBatchLoadsWholeAndALongerFileIsRefused) {
    // The number of line records and the row count of parameter 1 are set separately and must
    // agree before the batch is saved.
    batch_.Lines().SetCount(kMaxBatchLines);
    batch_.Param(1).Working.Rows = kMaxBatchLines;
    // Marks the last line, so that a load which stopped early would be seen even with the right
    // line count.
    Property(batch_, kMaxBatchLines, "Methodfile").Working.Text = "last";
    const std::string text = Saved();
    const BatchFileRead read = Read(dir_ / "b.kbf");
    EXPECT_EQ(read.unreadLines, 0);
    ASSERT_EQ(read.batch->LineCount(), kMaxBatchLines);
    EXPECT_EQ(Property(*read.batch, kMaxBatchLines, "Methodfile").Working.Text, "last");

    std::string longer = text;
    // Replaces the 14 characters of the count and adds no line, so the refusal rests on the
    // declared 162 alone.
    longer.replace(longer.find("Actionlist=161"), 14, "Actionlist=162");
    WriteBytes(dir_ / "long.kbf", longer);
    const std::string path = (dir_ / "long.kbf").string();
    EXPECT_THAT([&] { Read(dir_ / "long.kbf"); },
                testing::ThrowsMessage<BatchError>(testing::StrEq(
                    path + " holds 162 lines. A batch holds at most 161 lines; split it into "
                           "two batch files")));
}

TEST_F(BatchFileTest, BadFilesRaiseTheReadersErrors) {
    WriteBytes(dir_ / "empty.kbf", "");
    EXPECT_THROW(Read(dir_ / "empty.kbf"), platform::FileError);
    EXPECT_THROW(Read(dir_ / "missing.kbf"), platform::FileError);
    WriteBytes(dir_ / "version.kbf", "vs=x\r\nActionlist=2\r\n");
    // The version is converted to a number before anything else is of use, so "x" ends the read
    // with the conversion's own exception.
    EXPECT_THROW(Read(dir_ / "version.kbf"), platform::ConvertError);
    WriteBytes(dir_ / "foreign.kbf", "vs=1\r\nActionlist=2\r\nsomething=else\r\n");
    // An unknown key is not fatal: the two lines already declared are returned, and the stray line
    // is counted.
    const BatchFileRead read = Read(dir_ / "foreign.kbf");
    EXPECT_EQ(read.batch->LineCount(), 2);
    EXPECT_GT(read.unreadLines, 0);
}

// A one-line batch in the writers' order; the lines it leaves out keep their values.
std::string OneLoopBatch(const std::string& loopCycles, const std::string& tail = "") {
    return "vs=1\r\nActionlist=1\r\nActionlist.Line[1]=Loop\r\n"
           "Actionlist.Properties[1].LoopCycles=" +
           loopCycles + "\r\n" + tail;
}

TEST_F(BatchFileTest, CountsOutsideTheirLimitsRefuseTheFileNamingEachLineAndLimit) {
    struct Case {
        const char* name;
        std::string text;
        std::string lines;  // what the refusal names
    };
    // The values are quoted as they stand in the file, so 99999999999 appears unshortened although
    // it does not fit 32 bits. The last case has three bad counts and expects all of them in one
    // refusal, in file order, which means the reader goes on after the first.
    const Case cases[] = {
        {"too many cycles", OneLoopBatch("100000"),
         "line 4 Actionlist.Properties[1].LoopCycles=100000 (limits 1..65535);"},
        {"one cycle past the channel numbers", OneLoopBatch("65536"),
         "line 4 Actionlist.Properties[1].LoopCycles=65536 (limits 1..65535);"},
        {"no cycle", OneLoopBatch("0"),
         "line 4 Actionlist.Properties[1].LoopCycles=0 (limits 1..65535);"},
        {"beyond 32 bits", OneLoopBatch("99999999999"),
         "line 4 Actionlist.Properties[1].LoopCycles=99999999999 (limits 1..65535);"},
        {"negative line count", "vs=1\r\nActionlist=-5\r\nActionlist.Line[1]=Loop\r\n",
         "line 2 Actionlist=-5 (limits 0..161);"},
        {"two at once",
         OneLoopBatch("100000",
                      "Actionlist.Properties[1].Wait=70000\r\n"
                      "Actionlist.Properties[1].WaitHours=-1\r\n"),
         "line 4 Actionlist.Properties[1].LoopCycles=100000 (limits 1..65535); line 5 "
         "Actionlist.Properties[1].Wait=70000 (limits 0..65535); line 6 "
         "Actionlist.Properties[1].WaitHours=-1 (limits 0..65535);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir_ / "b.kbf", c.text);
        const std::string path = (dir_ / "b.kbf").string();
        EXPECT_THAT([&] { Read(dir_ / "b.kbf"); },
                    testing::ThrowsMessage<BatchError>(
                        testing::StrEq(path + " holds counts outside their limits: " + c.lines +
                                       " correct the file and load it again")));
    }
    // The limits themselves are counts like any other.
    WriteBytes(dir_ / "b.kbf", OneLoopBatch("65535"));
    // 65535 is the highest count accepted; 65536 is refused above.
    const BatchFileRead read = Read(dir_ / "b.kbf");
    EXPECT_EQ(read.unreadLines, 0);
    EXPECT_EQ(read.warning, "");
    EXPECT_EQ(Property(*read.batch, 1, "LoopCycles").Working.IntValue, 65535);
}

TEST_F(BatchFileTest, LinesTheReaderCannotTakeAreCountedAndNamedInTheWarning) {
    const std::string path = (dir_ / "b.kbf").string();
    // The opening for exactly one unread line; the case with four uses the plural wording instead.
    const std::string one =
        "1 line of " + path + " was not read; check the batch before you run it.";
    const std::string method =
        "Actionlist.Properties[1].Methodpars=true\r\n"
        "Actionlist.Properties[1].Methodpars.Method=LinearSweep\r\n"
        "Actionlist.Properties[1].Methodpars.Technique=";
    struct Case {
        const char* name;
        std::string text;
        std::int32_t unread;
        std::string warning;
    };
    const Case cases[] = {
        {"a kind of line that does not exist",
         "vs=1\r\nActionlist=1\r\nActionlist.Line[1]=Dance\r\n", 1,
         one + "\nline 3 Actionlist.Line[1]=Dance: not one of its setting's choices"},
        {"a technique that does not exist", OneLoopBatch("3", method + "Teleport\r\n"), 1,
         one + "\nline 7 Actionlist.Properties[1].Methodpars.Technique=Teleport: not one of its "
               "setting's choices"},
        {"a count that is no number", OneLoopBatch("many"), 1,
         one + "\nline 4 Actionlist.Properties[1].LoopCycles=many: not a value its setting "
               "takes"},
        {"an unknown line, which hides the ones after it",
         OneLoopBatch("3", "Actionlist.Properties[1].Juggle=3\r\n" + method + "Standard\r\n"), 4,
         "4 lines of " + path +
             " were not read; check the batch before you run it.\nline 5 "
             "Actionlist.Properties[1].Juggle=3: not a setting the batch has at this place\nline "
             "6 Actionlist.Properties[1].Methodpars=true: not a setting the batch has at this "
             "place\nline 7 Actionlist.Properties[1].Methodpars.Method=LinearSweep: not a setting "
             "the batch has at this place\nline 8 "
             "Actionlist.Properties[1].Methodpars.Technique=Standard: not a setting the batch has "
             "at this place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir_ / "b.kbf", c.text);
        const BatchFileRead read = Read(dir_ / "b.kbf");
        EXPECT_EQ(read.unreadLines, c.unread);
        EXPECT_EQ(read.warning, c.warning);
    }
    // What was not read kept its value: the line stays "Empty", the method its first technique.
    WriteBytes(dir_ / "b.kbf",
               "vs=1\r\nActionlist=1\r\nActionlist.Line[1]=Dance\r\n" + method + "Teleport\r\n");
    const BatchFileRead read = Read(dir_ / "b.kbf");
    EXPECT_EQ(read.batch->LineKind(1), BatchLineKind::Empty);
    EXPECT_EQ(LineMethod(*read.batch, 1).Param(2).Working.Index, 0);  // "Standard"
    // The bad kind and the bad technique; the two method lines between them were taken.
    EXPECT_EQ(read.unreadLines, 2);
}

TEST_F(BatchFileTest, TheWarningNamesTenLinesAndCountsTheRest) {
    std::string text = OneLoopBatch("3");
    for (int i = 1; i <= 12; ++i) text += "Stray" + platform::IntToStr(i) + "=1\r\n";
    WriteBytes(dir_ / "b.kbf", text);
    const std::string warning = Read(dir_ / "b.kbf").warning;
    EXPECT_THAT(warning, testing::StartsWith("12 lines of "));
    EXPECT_THAT(warning, HasSubstr("\nline 14 Stray10=1: not a setting the batch has at this place"
                                   "\nand 2 more"));
    EXPECT_THAT(warning, Not(HasSubstr("Stray11")));
}

TEST_F(BatchFileTest, AFileThatCannotBeWrittenKeepsTheOldOne) {
    // A full disk as the batch is put in place.
    struct FullDisk : platform::IWriteFaults {
        // Answers with the error number to fail with at a step, or 0 to let it pass; the steps
        // before Commit therefore succeed.
        int FaultAt(platform::WriteStep step, const std::filesystem::path&) override {
            return step == platform::WriteStep::Commit ? ENOSPC : 0;
        }
    } fullDisk;
    WriteBytes(dir_ / "b.kbf", "old");
    platform::SetWriteFaults(&fullDisk);
    EXPECT_THROW(WriteBatchFile(batch_, dir_ / "b.kbf"), platform::FileError);
    // The fault object is a local and the setting outlives it, so it must be cleared before the
    // test ends. EXPECT_THROW, unlike an ASSERT, lets the test get here even when nothing was
    // thrown.
    platform::SetWriteFaults(nullptr);
    EXPECT_EQ(ReadBytes(dir_ / "b.kbf"), "old");
}

}  // namespace
