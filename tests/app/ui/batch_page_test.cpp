/*
 * Drives the batch page through the form's own widgets and checks both what those widgets show and
 * what the batch behind them holds. The first fixture opens the page in batch mode and gives modal
 * dialogs ready answers, so lines can be edited and files saved and loaded without a user. The
 * second builds on it: it connects a simulated instrument and polls the channels in the time of
 * the test clock, and a whole batch then runs inside the click on the start button. What must hold
 * during a run is watched by actors added to that clock before the click and removed after it.
 * Make() comes before Show(), and Attach() before Connect(), which calls both.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <initializer_list>

#include "app/batch_file.h"
#include "app/batch_set.h"
#include "app/ui/batch_manager.h"
#include "data/kxresultlist.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/simulator/run_model_test_support.h"
#include "tests/support/file_bytes.h"

namespace {

using grid_test::CellText;
using grid_test::ClickCell;
using grid_test::RowOf;
using grid_test::ShownRow;
using testing::ElementsAre;

// The accessors go through form on every call and keep no copies, so they follow the page when it
// changes. Call them only after Make(). Line numbers passed to the helpers count from 1.
class BatchPageTest : public gui_form_test::GuiFormTest {
protected:
    TBatchmanager& Page() { return *form->BatchManager(); }
    Tmulticolparametergrid& Lines() { return *Page().LinesGrid(); }
    Tmulticolparametergrid& Properties() { return *Page().PropertyGrid(); }

    // The click on the batch mode button brings up the batch tab in place of the method sheet. The
    // events are processed at the end so that the tests read a page that has settled.
    void Show() {
        form->resize(1300, 900);
        form->show();
        BatchMode()->click();
        QApplication::processEvents();
    }
    QToolButton* BatchMode() { return form->findChild<QToolButton*>("BatchprocessButton"); }
    // Picks kind in line's "Line" cell as the user does with the drop-down.
    void ChooseKind(int line, BatchLineKind kind) {
        Lines().setCurrentCell(line - 1, 1);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on with the kind unchanged.
        ASSERT_EQ(Lines().ActiveEditor(), Lines().ChoiceEditor());
        // The enum value serves as the index in the drop-down, so the list must offer the kinds in
        // the order of BatchLineKind.
        const int item = static_cast<int>(kind);
        Lines().ChoiceEditor()->setCurrentIndex(item);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
        // emitted by hand.
        Q_EMIT Lines().ChoiceEditor()->activated(item);
        QApplication::processEvents();
    }
    std::string Summary(int line) { return CellText(Lines(), 2, line); }
    // The file dialogs answer with path (empty: cancelled).
    void AnswerFileDialogs(const std::filesystem::path& path) {
        // The path is captured by value because the answer is used long after this call has
        // returned. It stays in force for later dialogs until RunModal is set again. The cast
        // below is unchecked, so only file dialogs may open while this answer is in place.
        form->RunModal = [path](QDialog& dialog) {
            if (path.empty()) return dialog.reject();
            static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(path.string()));
            // Past the file dialog's own checks, which would ask about existing files.
            dialog.QDialog::accept();
        };
    }
    std::vector<std::string> MessageTexts() {
        std::vector<std::string> texts;
        for (const platform::Message& m : messages.Messages()) texts.push_back(m.text);
        return texts;
    }
    // Searches the line's properties by name, counting from 1. An unknown name is recorded as a
    // failure, and the first property is returned only because a reference has to refer to
    // something; the test goes on with it, so later failures may just follow from this one.
    Tmethodparameter& LineProperty(int line, std::string_view name) {
        Tmethodparameters& properties = Page().Batch().LineProperties(line);
        for (std::int32_t i = 1; i <= properties.Count(); ++i)
            if (properties.Param(i).Working.Name == name) return properties.Param(i);
        ADD_FAILURE() << "no property " << name;
        return properties.Param(1);
    }
    // The method of a line is the child set of its "Methodpars" property, so this is for lines
    // that have one, as the "DefineMethod" lines here do. Changes made through the reference reach
    // the batch itself, not a copy.
    Tmethodparameters& LineMethod(int line) { return *LineProperty(line, "Methodpars").ChildSet; }
};

TEST_F(BatchPageTest, TheEditorShowsEachKindsPropertiesAndSummary) {
    Make();
    Show();
    EXPECT_TRUE(form->PageControl1()->isTabVisible(
        form->PageControl1()->indexOf(form->findChild<QWidget*>("Batchtabsheet1"))));
    EXPECT_FALSE(
        form->PageControl1()->isTabVisible(form->PageControl1()->indexOf(form->MethodSheet())));
    // A new batch starts with five "Empty" lines, and such a line has no summary. Several later
    // tests count on these five.
    ASSERT_EQ(Lines().rowCount(), 5);
    for (int line = 1; line <= 5; ++line) {
        EXPECT_EQ(CellText(Lines(), 1, line), "Empty");
        EXPECT_EQ(Summary(line), "");
    }
    EXPECT_EQ(Page().PropertyBox()->title(), "Set Line[1] properties");

    ChooseKind(1, BatchLineKind::Loop);
    EXPECT_EQ(Summary(1), "LoopCycles=8");
    // ShownRow gives 0 for a property without a visible row. "Wait" belongs to a direct command
    // and must therefore not appear for a loop.
    EXPECT_GT(ShownRow(Properties(), "LoopCycles"), 0);
    EXPECT_GT(ShownRow(Properties(), "SetMuxToIndex"), 0);
    EXPECT_GT(ShownRow(Properties(), "SetTessel32ToIndex"), 0);
    EXPECT_EQ(ShownRow(Properties(), "Wait"), 0);

    ChooseKind(2, BatchLineKind::DirectCommand);
    EXPECT_EQ(Page().PropertyBox()->title(), "Set Line[2] properties");
    EXPECT_EQ(Summary(2), "Wait=5s");
    ClickCell(Properties(), 1, RowOf(Properties(), "Scheduler"));
    // The summary is brought up to date explicitly after the click. It then names "Scheduler"
    // alone, where it read "Wait=5s" before.
    Page().UpdateAllSummaries();
    EXPECT_EQ(Summary(2), "Scheduler");

    ChooseKind(3, BatchLineKind::DefineMethod);
    EXPECT_EQ(Summary(3), "LinearSweep");
    EXPECT_FALSE(Page().FileBar()->isHidden());
    EXPECT_GT(ShownRow(Properties(), "Technique"), 0);

    ChooseKind(4, BatchLineKind::LoadMethod);
    EXPECT_FALSE(Page().FileButton()->isHidden());
    EXPECT_FALSE(Page().FolderPanel()->isHidden());
    // The file lies outside the method folder on purpose: only its bare name is kept, so
    // "/anywhere/else/cv3.kmf" becomes "cv3", without folder or extension.
    AnswerFileDialogs("/anywhere/else/cv3.kmf");
    Page().FileButton()->click();
    EXPECT_EQ(LineProperty(4, "Methodfile").Working.Text, "cv3");
    EXPECT_EQ(Summary(4), "Methodfile=cv3");
}

TEST_F(BatchPageTest, LinesAreAddedInsertedAndDeletedButOneStays) {
    Make();
    Show();
    Page().AddLineButton()->click();
    EXPECT_EQ(Lines().rowCount(), 6);
    ChooseKind(2, BatchLineKind::Loop);
    Page().InsertLineButton()->click();
    EXPECT_EQ(Page().Batch().LineKind(2), BatchLineKind::Loop);
    EXPECT_EQ(Page().Batch().LineKind(3), BatchLineKind::Empty);
    EXPECT_EQ(Lines().rowCount(), 7);
    // Ten clicks meet seven lines: the first six leave one line, and the other four must change
    // nothing.
    for (int i = 0; i < 10; ++i) Page().DeleteLineButton()->click();
    EXPECT_EQ(Page().Batch().LineCount(), 1);
    EXPECT_EQ(Lines().rowCount(), 1);
    EXPECT_EQ(Page().CurrentLine(), 1);

    // The batch is filled to its limit directly, without the page, so that the single click on the
    // add button is the one that goes over it. The count must stay and the user must be told why.
    Page().Batch().Lines().SetCount(kMaxBatchLines);
    Page().AddLineButton()->click();
    EXPECT_EQ(Page().Batch().LineCount(), kMaxBatchLines);
    EXPECT_THAT(MessageTexts(),
                ElementsAre("A batch holds at most 161 lines; split it into two batch files"));
}

TEST_F(BatchPageTest, BatchFilesGoThroughTheFileMenuAndBadOnesChangeNothing) {
    Make();
    Show();
    ChooseKind(1, BatchLineKind::Loop);
    Page().MethodFolderEdit()->setText(QString::fromStdString((temp / "methods").string()));
    AnswerFileDialogs(temp / "good.kbf");
    QAction* save = form->findChild<QAction*>("Savebatch");
    ASSERT_NE(save, nullptr);
    save->trigger();
    const std::string saved = ReadBytes(temp / "good.kbf");
    // The first 20 characters are the 6 of "vs=1" and the 14 of "Actionlist=5", each with its two
    // line end characters. They fix the version line and the line count as the start of the file.
    EXPECT_EQ(saved.substr(0, 20), "vs=1\r\nActionlist=5\r\n");
    EXPECT_EQ(Page().FileNameEdit()->text().toStdString(), (temp / "good.kbf").string());

    // A file of the wrong kind and one too long leave the page's batch and the file alone.
    WriteBytes(temp / "bad.kbf", "vs=one\r\n");
    std::string tooLong = saved;
    // Only the count is changed, 12 being the length of "Actionlist=5". 162 is one more than the
    // 161 lines a batch may hold, so the rest of the file stays as it was saved and the count
    // alone is the reason for the refusal.
    tooLong.replace(tooLong.find("Actionlist=5"), 12, "Actionlist=162");
    WriteBytes(temp / "long.kbf", tooLong);
    // The address is kept to show that a refused file does not even replace the batch object, let
    // alone its contents.
    Tbatchset* before = &Page().Batch();
    for (const char* name : {"bad.kbf", "long.kbf"}) {
        SCOPED_TRACE(name);
        messages.Clear();
        AnswerFileDialogs(temp / name);
        form->findChild<QAction*>("LoadBatch")->trigger();
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_THAT(messages.Messages()[0].text,
                    testing::StartsWith("Cannot load the batch file: "));
        EXPECT_EQ(&Page().Batch(), before);
        EXPECT_EQ(Page().Batch().LineKind(1), BatchLineKind::Loop);
    }
    EXPECT_EQ(ReadBytes(temp / "good.kbf"), saved);

    messages.Clear();
    // The kind and the folder are changed after saving, so the values found after the load can
    // only have come from the file.
    Page().Batch().SetLineKind(1, BatchLineKind::Empty);
    Page().MethodFolderEdit()->clear();
    AnswerFileDialogs(temp / "good.kbf");
    form->findChild<QAction*>("LoadBatch")->trigger();
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(Page().Batch().LineKind(1), BatchLineKind::Loop);
    EXPECT_EQ(Page().MethodFolderEdit()->text().toStdString(), (temp / "methods").string());
    EXPECT_EQ(Summary(1), "LoopCycles=8");
}

// A "DefineMethod" line's "Save" and "Load" write and read its method in a method file; both
// dialogs open in the method folder.
TEST_F(BatchPageTest, ALineMethodGoesToAndFromAMethodFileInTheMethodFolder) {
    Make();
    Show();
    ChooseKind(1, BatchLineKind::DefineMethod);
    const std::filesystem::path folder = temp / "methods";
    std::filesystem::create_directories(folder);
    Page().MethodFolderEdit()->setText(QString::fromStdString(folder.string()));
    const std::filesystem::path answer = folder / "line.kmf";
    std::vector<std::string> openedIn;
    form->RunModal = [&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        // The directory is read before selectFile, because selecting a file by its full path can
        // itself move the dialog to that folder, and the check of where it opened would then prove
        // nothing.
        openedIn.push_back(files.directory().absolutePath().toStdString());
        files.selectFile(QString::fromStdString(answer.string()));
        dialog.QDialog::accept();
    };
    // The parameter is looked up anew on each call, after the index has been rebuilt, so no
    // reference is held across a load. The return type is written out because a lambda would
    // otherwise return a copy, and the assignments below would not reach the method.
    const auto scanrate = [&]() -> double& {
        LineMethod(1).RebuildIndex();
        return LineMethod(1).ParamByName("Scanrate").Working.Value;
    };
    const auto click = [&](const char* name) {
        QPushButton* button = Page().FileBar()->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    };
    scanrate() = 0.25;
    click("BatchSaveButton");
    ASSERT_TRUE(std::filesystem::exists(answer));
    EXPECT_THAT(ReadBytes(answer), testing::HasSubstr("Scanrate=0.25"));
    // The value in memory is made to differ from the saved one, so finding 0.25 after the load
    // shows that the file was read. 0.25 has an exact binary form, so it can be compared without a
    // tolerance.
    scanrate() = 0.5;
    click("batchloadButton");
    EXPECT_EQ(scanrate(), 0.25);
    EXPECT_THAT(openedIn, ElementsAre(folder.string(), folder.string()));
    EXPECT_TRUE(MessageTexts().empty()) << testing::PrintToString(MessageTexts());
}

// The method folder's "..." and the hidden data folder's each choose a folder for their own
// field; only the method folder's pair is shown.
TEST_F(BatchPageTest, EachFolderButtonFillsItsOwnField) {
    Make();
    Show();
    const std::filesystem::path chosen = temp / "chosen";
    std::filesystem::create_directories(chosen);
    std::vector<std::string> titles;
    form->RunModal = [&](QDialog& dialog) {
        titles.push_back(dialog.windowTitle().toStdString());
        static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(chosen.string()));
        dialog.QDialog::accept();
    };
    auto* methodButton = form->findChild<QPushButton*>("methodfolderButton");
    auto* dataButton = form->findChild<QPushButton*>("Button41");
    auto* dataField = form->findChild<QLineEdit*>("datafolderEdit");
    ASSERT_NE(methodButton, nullptr);
    ASSERT_NE(dataButton, nullptr);
    ASSERT_NE(dataField, nullptr);
    EXPECT_FALSE(methodButton->isHidden());
    EXPECT_TRUE(dataButton->isHidden());
    EXPECT_TRUE(dataField->isHidden());

    // The text "before" would show a data folder button that wrote to the wrong field.
    Page().MethodFolderEdit()->setText("before");
    // click() works on a hidden button as long as it is enabled, so the hidden pair can be tried
    // without being shown.
    dataButton->click();
    EXPECT_EQ(dataField->text().toStdString(), chosen.string());
    EXPECT_EQ(Page().MethodFolderEdit()->text().toStdString(), "before");
    methodButton->click();
    EXPECT_EQ(Page().MethodFolderEdit()->text().toStdString(), chosen.string());
    // The titles come in the order of the clicks, which also shows that each click opened exactly
    // one dialog.
    EXPECT_THAT(titles, ElementsAre("Data folder", "Method folder"));
}

TEST_F(BatchPageTest, ATypedValueOutsideItsLimitsIsRefusedWithItsMessage) {
    Make();
    Show();
    ChooseKind(1, BatchLineKind::Loop);
    ClickCell(Properties(), 1, RowOf(Properties(), "LoopCycles"));
    ASSERT_NE(Properties().ActiveEditor(), nullptr);
    // LoopCycles takes 1 to 65535, so 0 is just below the lower limit. The commit fails, the
    // stored value remains the default of 8, and the message names the parameter.
    grid_test::KeyClicks(Properties().ActiveEditor(), "0");
    EXPECT_FALSE(Properties().CommitEdit());
    EXPECT_EQ(LineProperty(1, "LoopCycles").Working.IntValue, 8);
    EXPECT_THAT(MessageTexts(), testing::Contains(testing::HasSubstr("LoopCycles")));
}

TEST_F(BatchPageTest, ValidationErrorsStopTheStart) {
    Make();
    Show();
    ChooseKind(2, BatchLineKind::LoopEnd);
    Page().TestButton()->click();
    EXPECT_THAT(MessageTexts(), ElementsAre("Error. Unmatched LoopEnd in line[2]"));
    messages.Clear();
    // Starting makes the same check as the test button and gives the same message. The empty memo
    // shows that no line was begun, and the enabled start button and visible properties that the
    // page is not left in its running state.
    Page().StartButton()->click();
    EXPECT_THAT(MessageTexts(), ElementsAre("Error. Unmatched LoopEnd in line[2]"));
    EXPECT_TRUE(Page().Memo()->toPlainText().isEmpty());
    EXPECT_TRUE(Page().StartButton()->isEnabled());
    EXPECT_FALSE(Properties().isHidden());
}

// "Test" tells its verdict either way: the five "Empty" lines of a new batch do nothing, and
// passed before. A file is refused for a count outside its limits, and a name it cannot take is
// named, which "Test" then catches when it leaves a loop open.
TEST_F(BatchPageTest, TestAndLoadSayWhatTheyFound) {
    using platform::Message;
    using platform::MessageKind;
    Make();
    Show();
    QTest::mouseClick(Page().TestButton(), Qt::LeftButton);
    EXPECT_THAT(messages.Messages(),
                ElementsAre(Message{MessageKind::Error, "Error. The batch has only Empty lines"}));
    messages.Clear();
    // One line that does something is enough to pass. The message still counts all five lines, the
    // four "Empty" ones included.
    ChooseKind(1, BatchLineKind::ExecuteMethod);
    QTest::mouseClick(Page().TestButton(), Qt::LeftButton);
    EXPECT_THAT(messages.Messages(),
                ElementsAre(Message{MessageKind::Information,
                                    "Test passed: the batch of 5 lines can run."}));
    messages.Clear();
    ChooseKind(2, BatchLineKind::LoopEnd);
    QTest::mouseClick(Page().TestButton(), Qt::LeftButton);
    EXPECT_THAT(messages.Messages(),
                ElementsAre(Message{MessageKind::Error, "Error. Unmatched LoopEnd in line[2]"}));

    const std::string loop = "vs=1\r\nActionlist=2\r\nActionlist.Line[1]=Loop\r\n";
    WriteBytes(temp / "far.kbf", loop + "Actionlist.Properties[1].LoopCycles=100000\r\n");
    WriteBytes(temp / "dance.kbf", loop + "Actionlist.Line[2]=Dance\r\n");
    messages.Clear();
    AnswerFileDialogs(temp / "far.kbf");
    QTest::mouseClick(Page().LoadBatchButton(), Qt::LeftButton);
    EXPECT_THAT(messages.Messages(),
                ElementsAre(Message{MessageKind::Error,
                                    "Cannot load the batch file: " + (temp / "far.kbf").string() +
                                        " holds counts outside their limits: line 4 "
                                        "Actionlist.Properties[1].LoopCycles=100000 (limits "
                                        "1..65535); correct the file and load it again"}));
    EXPECT_EQ(Page().Batch().LineKind(2), BatchLineKind::LoopEnd);

    messages.Clear();
    AnswerFileDialogs(temp / "dance.kbf");
    QTest::mouseClick(Page().LoadBatchButton(), Qt::LeftButton);
    EXPECT_THAT(messages.Messages(),
                ElementsAre(Message{MessageKind::Warning,
                                    "1 line of " + (temp / "dance.kbf").string() +
                                        " was not read; check the batch before you run it.\nline 4 "
                                        "Actionlist.Line[2]=Dance: not one of its setting's "
                                        "choices"}));
    EXPECT_EQ(Page().Batch().LineKind(2), BatchLineKind::Empty);
    messages.Clear();
    QTest::mouseClick(Page().TestButton(), Qt::LeftButton);
    EXPECT_THAT(messages.Messages(),
                ElementsAre(Message{MessageKind::Error, "Error. Unmatched Loop"}));
}

// A method file name typed into the grid with its extension is the file in the method folder,
// not a missing "<name>.kmf.kmf"; a missing one is named by the path that was looked for.
TEST_F(BatchPageTest, TestFindsAMethodFileTypedWithItsExtension) {
    using platform::Message;
    using platform::MessageKind;
    Make();
    Show();
    const std::filesystem::path folder = temp / "methods";
    std::filesystem::create_directories(folder);
    WriteBytes(folder / "m1.kmf", "Method=CyclicVoltammetry\r\n");
    Page().MethodFolderEdit()->setText(QString::fromStdString(folder.string()));
    ChooseKind(1, BatchLineKind::LoadMethod);
    // Enters a name as a user would: the click opens the text editor, selecting all lets the
    // typing replace the old name, and Return commits it. The last check shows that the name is
    // stored as typed, with its extension.
    const auto type = [&](const char* name) {
        ClickCell(Properties(), 1, RowOf(Properties(), "Methodfile"));
        ASSERT_EQ(Properties().ActiveEditor(), Properties().TextEditor());
        Properties().TextEditor()->selectAll();
        grid_test::KeyClicks(Properties().TextEditor(), name);
        QTest::keyClick(Properties().TextEditor(), Qt::Key_Return);
        ASSERT_EQ(LineProperty(1, "Methodfile").Working.Text, name);
    };
    type("m1.kmf");
    QTest::mouseClick(Page().TestButton(), Qt::LeftButton);
    EXPECT_THAT(messages.Messages(),
                ElementsAre(Message{MessageKind::Information,
                                    "Test passed: the batch of 5 lines can run."}));
    messages.Clear();
    // No such file was written, so the message must give the full path, with the extension once
    // and not twice.
    type("m2.kmf");
    QTest::mouseClick(Page().TestButton(), Qt::LeftButton);
    EXPECT_THAT(messages.Messages(),
                ElementsAre(Message{MessageKind::Error, "Error. Method file not found: [" +
                                                            Page().Batch().MethodFolder() +
                                                            "m2.kmf] in line[1]"}));
}

// A batch looping a linear sweep and a galvanostatic step on 1 kohm: each result follows the
// resistor, I = E / R for the sweep and E = I R for the step.
class BatchRunOnInstrument : public BatchPageTest {
protected:
    // Call this after Attach(), so that there is an instrument to connect to. The poll is added
    // only once the channel is idle, and from then on ChannelTimer is called whenever the clock
    // has moved on by 200 ticks or more since the last poll.
    void Connect() {
        Make();
        Show();
        form->ConnectSpeedButton()->click();
        ASSERT_EQ(form->GetChannel(0).State(), ChannelState::Idle);
        // The window's 200 ms poll, in the clock's time.
        poll_ = clock.AddActor([this] {
            if (platform::TicksSince(lastPoll_, clock.TickCount()) < 200) return;
            lastPoll_ = clock.TickCount();
            form->Channels().ChannelTimer();
        });
    }
    // The actor uses this fixture and its form, so it is removed before the base class tears down.
    void TearDown() override {
        clock.RemoveActor(poll_);
        BatchPageTest::TearDown();
    }
    // The batch's lines, of these kinds in this order.
    void SetLines(std::initializer_list<BatchLineKind> kinds) {
        Tbatchset& batch = Page().Batch();
        const auto count = static_cast<std::int32_t>(kinds.size());
        batch.Lines().SetCount(count);
        // The row count is held in two places, in the lines themselves and in the batch's first
        // parameter, and both must agree. Six kinds set both to 6.
        batch.Param(1).Working.Rows = count;
        std::int32_t n = 0;
        for (const BatchLineKind kind : kinds) batch.SetLineKind(++n, kind);
    }

    std::size_t poll_ = 0;
    std::uint32_t lastPoll_ = 0;
};

TEST_F(BatchRunOnInstrument, LoopedSweepAndStepLeaveResultsThatFollowTheCell) {
    simulator::SimulatedInstrument& instrument = Attach("KXA90001");
    simulator::RunModel model(instrument, clock, simulator::CellModel::Resistor(1000));
    simulator::DirectAnswers answers(instrument, model, clock);
    Connect();
    SetLines({BatchLineKind::Loop, BatchLineKind::DefineMethod, BatchLineKind::ExecuteMethod,
              BatchLineKind::DefineMethod, BatchLineKind::ExecuteMethod, BatchLineKind::LoopEnd});
    // Two passes with two "ExecuteMethod" lines each give four results: the sweeps are results 1
    // and 3, the steps 2 and 4.
    LineProperty(1, "LoopCycles").Working.IntValue = 2;
    run_model_test::LinearSweep(LineMethod(2));
    Tmethodparameters& step = LineMethod(4);
    translator_test::SetHeader(step, 2, 1, translator_test::kGalvanostatic);
    translator_test::UseOnly(step, {"I_Levels", "Interval time", "Current Range"});
    // One level of 1e-4 A for 1 s, with a point every 0.01 s, gives 100 points. Across 1000 ohm
    // the potential is 1e-4 * 1000 = 0.1 V, and the current fits the 1 mA range.
    translator_test::ParamAt(step, "Interval time").Working.Value = 0.01;
    translator_test::SetRowCount(step, "I_Levels", 1);
    translator_test::ParamAt(step, "I_Levels.I[1]").Working.Value = 1e-4;
    translator_test::ParamAt(step, "I_Levels.time[1]").Working.Value = 1.0;
    translator_test::ParamAt(step, "Current Range").Working.Index = run_model_test::kRange1mA;
    // The parameters were set directly and not through the grid, so the summaries have to be
    // refreshed by hand.
    Page().UpdateAllSummaries();
    // Shown in the editor, as a user who set the line up saw it: the configurator marks the
    // parameters of the step's technique in use.
    Page().SelectLine(4);
    // The window's idle-time rules run between the lines, while the channel is idle.
    bool batchModeEnabledInRun = false;
    // The rules are applied from within the clock because the test has no other turn while the
    // start click is running. The flag keeps a single moment with the batch mode button enabled,
    // even if it is disabled again later.
    const std::size_t watch = clock.AddActor([&] {
        if (!Page().Running()) return;
        form->UpdateActions();
        batchModeEnabledInRun = batchModeEnabledInRun || BatchMode()->isEnabled();
    });

    // The click returns when the batch is over, so the results can be read right after it.
    Page().StartButton()->click();
    clock.RemoveActor(watch);

    EXPECT_TRUE(MessageTexts().empty()) << testing::PrintToString(MessageTexts());
    EXPECT_FALSE(batchModeEnabledInRun);
    EXPECT_TRUE(BatchMode()->isEnabled());
    TkxResultlist& results = form->GetChannel(0).ResultList();
    ASSERT_EQ(results.Count(), 4);
    for (const std::int32_t sweep : {1, 3}) {
        const TZtLine& line = results.GetResult(sweep);
        ASSERT_EQ(line.Count(), 101) << sweep;
        // Column 1 is the potential and column 2 the current, so a point at 0.5 V should show 0.5
        // mA, give or take 2 µA.
        for (std::int32_t row = 1; row <= line.Count(); ++row)
            EXPECT_NEAR(static_cast<double>(line.Get(2, row)),
                        static_cast<double>(line.Get(1, row) / 1000), 2e-6)  // 2 counts
                << "sweep " << sweep << " point " << row;
    }
    for (const std::int32_t steps : {2, 4}) {
        const TZtLine& line = results.GetResult(steps);
        // One second of points, one every 10 ms as the line's method asks.
        ASSERT_EQ(line.Count(), 100) << steps;
        // For the step, column 1 is the time and column 2 the potential. The first point is at
        // 0.01 s and not at 0, so row 100 falls on 1.00 s. The potential may differ from 0.1 V by
        // 2 mV.
        for (std::int32_t row = 1; row <= line.Count(); ++row) {
            SCOPED_TRACE(testing::Message() << "step " << steps << " point " << row);
            EXPECT_NEAR(static_cast<double>(line.Get(1, row)), row * 0.01, 1e-9);
            EXPECT_NEAR(static_cast<double>(line.Get(2, row)), 0.1, 0.002);
        }
    }
    const QStringList memo = Page().Memo()->toPlainText().split('\n');
    EXPECT_EQ(memo.front(), "Line : 1 Loop : ");
    EXPECT_EQ(memo.back(), "Line : 6 Loop :  [2 of 2]");
    EXPECT_EQ(Lines().markedrow(), -1);
    EXPECT_TRUE(Page().StartButton()->isEnabled());
    EXPECT_FALSE(Page().AbortLineButton()->isEnabled());
    EXPECT_FALSE(Properties().isHidden());
}

// The method file button of a selected "LoadMethod" line is gone while the batch runs: a file
// chosen then would be loaded without the check made at the start.
TEST_F(BatchRunOnInstrument, ALoadMethodLinesFileButtonIsGoneDuringTheRun) {
    simulator::SimulatedInstrument& instrument = Attach("KXA90001");
    simulator::RunModel model(instrument, clock, simulator::CellModel::Resistor(1000));
    simulator::DirectAnswers answers(instrument, model, clock);
    Connect();
    run_model_test::LinearSweep(form->GetChannel(0).GetMethodParameters());
    const std::filesystem::path folder = temp / "methods";
    std::filesystem::create_directories(folder);
    form->GetChannel(0).GetMethodParameters().SaveToFile(folder / "sweep.kmf");
    SetLines({BatchLineKind::ExecuteMethod, BatchLineKind::LoadMethod});
    Page().MethodFolderEdit()->setText(QString::fromStdString(folder.string() + "/"));
    LineProperty(2, "Methodfile").Working.Text = "sweep";
    Page().UpdateAllSummaries();
    Page().SelectLine(2);
    // The button has to be visible before the start, or its absence during the run would say
    // nothing.
    ASSERT_TRUE(!Page().FileButton()->isHidden());
    // Two flags are needed: buttonShown would also stay false if the watch had never met a running
    // batch.
    bool seenDuringRun = false;
    bool buttonShown = false;
    const std::size_t watch = clock.AddActor([&] {
        if (!Page().Running()) return;
        seenDuringRun = true;
        buttonShown = buttonShown || !Page().FileButton()->isHidden();
    });
    Page().StartButton()->click();
    clock.RemoveActor(watch);
    EXPECT_TRUE(MessageTexts().empty()) << testing::PrintToString(MessageTexts());
    EXPECT_TRUE(seenDuringRun);
    EXPECT_FALSE(buttonShown);
    EXPECT_FALSE(Page().FileButton()->isHidden());
}

// Closing the window while a batch measures, the user answering OK, ends the batch too: no line
// starts in the closed window.
TEST_F(BatchRunOnInstrument, ClosingTheWindowEndsTheBatch) {
    simulator::SimulatedInstrument& instrument = Attach("KXA90001");
    simulator::RunModel model(instrument, clock, simulator::CellModel::Resistor(1000));
    simulator::DirectAnswers answers(instrument, model, clock);
    Connect();
    SetLines({BatchLineKind::Loop, BatchLineKind::ExecuteMethod, BatchLineKind::LoopEnd});
    LineProperty(1, "LoopCycles").Working.IntValue = 3;
    run_model_test::LinearSweep(form->GetChannel(0).GetMethodParameters());
    Page().UpdateAllSummaries();
    messages.SetDefaultAnswer(true);  // OK to the close question
    bool closed = false;
    const std::size_t user = clock.AddActor([&] {
        // The window is closed from within the run, once more than 10 points have been measured,
        // so the batch is caught in the middle of a measurement and not between lines.
        if (!closed && form->GetChannel(0).State() == ChannelState::Measuring &&
            form->GetChannel(0).ResultList().GetCurrentResult().Count() > 10)
            closed = form->close();
    });
    Page().StartButton()->click();
    clock.RemoveActor(user);
    ASSERT_TRUE(closed);
    EXPECT_FALSE(Page().Running());
    // The loop asked for three passes. A single result shows that neither the second nor the third
    // was started.
    EXPECT_EQ(form->GetChannel(0).ResultList().Count(), 1);
    EXPECT_NE(form->GetChannel(0).State(), ChannelState::Measuring);
}

// A click on the booster bar's "An1" indicator aborts the batch like "Abort batch": the
// channel's abort line goes up; a dark indicator takes no click.
TEST_F(BatchRunOnInstrument, AClickOnTheLitAn1IndicatorAbortsTheBatch) {
    simulator::SimulatedInstrument& instrument = Attach("KXA90001");
    Connect();
    auto* an1 = form->findChild<QLabel*>("LabelAn1ovl");
    ASSERT_NE(an1, nullptr);
    // The disabled indicator is clicked first, while the abort line is still down. After the click
    // that raises the line, a wrongly accepted one could no longer be told apart.
    an1->setEnabled(false);
    QTest::mouseClick(an1, Qt::LeftButton);
    EXPECT_FALSE(instrument.AbortActive());
    an1->setEnabled(true);
    QTest::mouseClick(an1, Qt::LeftButton);
    EXPECT_TRUE(instrument.AbortActive());
}

TEST_F(BatchRunOnInstrument, APulledCableEndsTheMeasuringLine) {
    simulator::SimulatedInstrument& instrument = Attach("KXA90001");
    simulator::RunModel model(instrument, clock, simulator::CellModel::Resistor(1000));
    simulator::DirectAnswers answers(instrument, model, clock);
    Connect();
    run_model_test::LinearSweep(form->GetChannel(0).GetMethodParameters());
    SetLines({BatchLineKind::ExecuteMethod, BatchLineKind::Empty});
    bool pulled = false;
    std::uint32_t started = 0;
    // The flag pulled limits the unplugging and the abort to a single time, although the actor is
    // called again and again as the clock moves.
    const std::size_t unplug = clock.AddActor([&] {
        if (pulled || form->GetChannel(0).State() != ChannelState::Measuring) return;
        if (started == 0) started = clock.TickCount() | 1;
        if (platform::TicksSince(started, clock.TickCount()) < 3000) return;
        pulled = true;
        instrument.Device().Unplug();
        // The abort is asked for when the cable is already out, so the line has to end without the
        // instrument's help.
        Page().AbortLineButton()->click();
    });
    Page().StartButton()->click();
    clock.RemoveActor(unplug);
    EXPECT_TRUE(pulled);
    EXPECT_TRUE(Page().StartButton()->isEnabled());
    EXPECT_THAT(Page().Memo()->toPlainText().toStdString(), testing::HasSubstr("Line : 2 Loop : "));
}

}  // namespace
