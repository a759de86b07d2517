// The start of the program after one that was killed in mid-run.

#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "app/ui/gui_form.h"
#include "data/datahandoptions.h"
#include "data/kxresultfiles_datarecord.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultfiles_result.h"
#include "data/run_journal.h"
#include "data/ui/file_panel.h"
#include "platform/message_sink.h"
#include "tests/app/ui/gui_form_fixture.h"

namespace {

namespace fs = std::filesystem;
using gui_form_test::GuiFormTest;

TEST_F(GuiFormTest, TheStartKeepsARunWhoseProgramWasKilledAndListsIt) {
    const fs::path project = ProgramDataHandlingOptions().ProjectFolder();
    fs::create_directories(project);
    {
        // This result holds no points when it becomes the journal's header, so the count of 2 at
        // the end can only come from the two AddPoint calls.
        TD_result started;
        started.IndexRecord.SetDefaults();
        std::string header;
        Tkdatarecord().SaveToStream(header, started);
        RunJournal journal(project, 1, header);
        journal.AddPoint(0.01L, 1.23456789012345E-4L, 1);
        journal.AddPoint(0.02L, 1.23456789012346E-4L, 1);
        // Flush comes before the block ends, so both points are in the file by the time the
        // journal object goes, as they would be after a kill.
        journal.Flush();
    }  // killed: the journal stays

    // The journal has to lie in the project folder before this call, because the recovery runs
    // during the start and its message is checked straight afterwards.
    Make();
    EXPECT_FALSE(fs::exists(project / "run1_1.krj"));
    ASSERT_THAT(messages.Messages(), testing::SizeIs(1));
    const std::string& told = messages.Messages()[0].text;
    EXPECT_THAT(told, testing::StartsWith("A measurement was interrupted"));
    const FilePanel& panel = *form->FileviewPanel();
    ASSERT_TRUE(panel.HistoryShown());
    const std::string path = panel.ShownList().Record(1).Path;
    EXPECT_EQ(fs::path(path).parent_path(), project);
    EXPECT_THAT(told, testing::HasSubstr("'" + path + "'"));
    TD_result kept;
    Tkdatarecord().LoadFromFile(path, kept);
    EXPECT_EQ(kept.Count(), 2);

    // Said once: the next start finds nothing to keep.
    messages.Clear();
    // The first start removed run1_1.krj, so a second message here would mean the same run was
    // recovered twice.
    Restart();
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

}  // namespace
