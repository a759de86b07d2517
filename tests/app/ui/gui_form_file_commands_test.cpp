// The file commands as the user meets them: the dialogs of the File menu, the data sets of all
// channels, the text export, the scan list's "Delete" and the history's moves.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTabWidget>
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/data_sheet.h"
#include "app/data_sheet_grid.h"
#include "app/gui_settings.h"
#include "app/ui/data_sheet_page.h"
#include "app/ui/gui_form.h"
#include "app/ui/scan_list_widget.h"
#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "data/datahandoptions.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultlist.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/data/explorer_test_support.h"
#include "tests/graph/column_test_support.h"
#include "tests/simulator/run_model_test_support.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using graph_test::Column;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class GuiFormFileCommandsTest : public gui_form_test::GuiFormTest {
protected:
    void Make(std::vector<std::string> files = {}) {
        GuiFormTest::Make(std::move(files));
        form->show();
        QApplication::processEvents();
        project = ProgramDataHandlingOptions().ProjectFolder();
        fs::create_directories(project);
    }

    void TearDown() override {
        // The answers hold the instrument, which the fixture's tear-down deletes.
        answers_.reset();
        model_.reset();
        GuiFormTest::TearDown();
    }

    // The window made and connected to a simulated instrument on a 1 kohm resistor.
    void ConnectToResistor() {
        simulator::SimulatedInstrument& instrument = Attach("KXA90001");
        model_ = std::make_unique<simulator::RunModel>(instrument, clock,
                                                       simulator::CellModel::Resistor(1000));
        answers_ = std::make_unique<simulator::DirectAnswers>(instrument, *model_, clock);
        Make();
        grid_test::MouseClick(form->ConnectSpeedButton(),
                              form->ConnectSpeedButton()->rect().center());
        ASSERT_EQ(form->GetChannel(0).State(), ChannelState::Idle);
    }

    bool Choose(const QString& item) { return gui_form_test::ChooseMenuItem(*form, "&File", item); }

    // The next file dialog is answered by answer; the dialogs shown are counted.
    void Answer(std::function<void(QFileDialog&)> answer) {
        form->RunModal = [this, answer](QDialog& dialog) {
            ++shown;
            answer(dynamic_cast<QFileDialog&>(dialog));
        };
    }
    // The dialog chooses path as its button does, without asking before a replace.
    static void Pick(QFileDialog& dialog, const fs::path& path) {
        dialog.selectFile(QString::fromStdString(path.string()));
        static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    }
    static QString ProposedName(QFileDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
        return edit == nullptr ? QString("?") : edit->text();
    }

    TkxResultlist& Results(std::int32_t channel) { return form->GetChannel(channel).ResultList(); }
    void FillResults(std::int32_t channel, std::int32_t count) {
        TkxResultlist& results = Results(channel);
        results.Clear();
        for (std::int32_t i = 1; i <= count; ++i) {
            results.GetResult(i).Append(1, i, 0);
            results.GetResult(i).Append(2, 2 * i, 0);
        }
        results.RefreshScanList();
    }

    fs::path project;
    int shown = 0;
    std::unique_ptr<simulator::RunModel> model_;
    std::unique_ptr<simulator::DirectAnswers> answers_;
};

// Every File menu entry opens its own dialog, in the project's folder at first; cancelling it
// changes nothing.
TEST_F(GuiFormFileCommandsTest, FileMenuEntriesOpenTheirDialogs) {
    Make();
    struct Case {
        const char* item;
        const char* name;
        const char* title;
        QStringList filters;
        const char* suffix;
        QFileDialog::AcceptMode mode;
    };
    const QStringList data = {"Torvane Data File (*.kdf)"};
    const QStringList method = {"Torvane Method File (*.kmf)"};
    const QStringList all = {"All Files (*)"};
    const Case cases[] = {
        {"Load data", "OpenDataDialog", "Load measurement data", data, "kdf",
         QFileDialog::AcceptOpen},
        {"Add data", "OpenDataDialog", "Load measurement data", data, "kdf",
         QFileDialog::AcceptOpen},
        {"Save data", "SavedataDialog", "Save measurement data", data, "kdf",
         QFileDialog::AcceptSave},
        {"Load dataset",
         "OpenDataSetDialog",
         "Load measurement set data",
         {"Torvane Data File (*.kds)"},
         "kds",
         QFileDialog::AcceptOpen},
        {"Save dataset",
         "SavedatasetDialog",
         "Save measurement set data",
         {"Torvane Dataset File (*.kds)"},
         "kds",
         QFileDialog::AcceptSave},
        {"Save  Visible DataSet",
         "SavedatasetDialog",
         "Save measurement set data",
         {"Torvane Dataset File (*.kds)"},
         "kds",
         QFileDialog::AcceptSave},
        {"Load method", "OpenMethodDialog", "Load method information", method, "kmf",
         QFileDialog::AcceptOpen},
        {"Save method", "SavemethodDialog", "Save method information", method, "kmf",
         QFileDialog::AcceptSave},
        {"Export data as ASCII", "exportDialog", "", all, "", QFileDialog::AcceptSave},
        {"Export DataSet asAscii", "exportDialog", "", all, "", QFileDialog::AcceptSave},
        {"Import data as ASCII", "importDialog", "", all, "", QFileDialog::AcceptOpen},
        {"Import CSV", "importDialog", "", all, "", QFileDialog::AcceptOpen},
    };
    FillResults(1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        QString name, title, suffix, folder;
        QStringList filters;
        QFileDialog::AcceptMode mode{};
        shown = 0;
        Answer([&](QFileDialog& dialog) {
            name = dialog.objectName();
            title = dialog.windowTitle();
            filters = dialog.nameFilters();
            suffix = dialog.defaultSuffix();
            mode = dialog.acceptMode();
            folder = dialog.directory().absolutePath();
            dialog.reject();
        });
        ASSERT_TRUE(Choose(c.item));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(name, c.name);
        // Without a title of its own the dialog shows the platform's.
        if (*c.title != '\0') {
            EXPECT_EQ(title, c.title);
        }
        EXPECT_EQ(filters, c.filters);
        EXPECT_EQ(suffix, c.suffix);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(folder.toStdString(), project.string());
        EXPECT_EQ(Results(1).Count(), 2);
    }
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// The first "Save method" proposes no name; after cv1.kmf was saved in m, the next opens in m
// and proposes "default".
TEST_F(GuiFormFileCommandsTest, SaveMethodProposesDefaultInTheLastFolder) {
    Make();
    const fs::path folder = temp / "m";
    fs::create_directories(folder);
    std::vector<QString> proposed;
    std::vector<std::string> folders;
    Answer([&](QFileDialog& dialog) {
        proposed.push_back(ProposedName(dialog));
        folders.push_back(dialog.directory().absolutePath().toStdString());
        if (proposed.size() == 1)
            Pick(dialog, folder / "cv1.kmf");
        else
            dialog.reject();
    });
    ASSERT_TRUE(Choose("Save method"));
    ASSERT_TRUE(Choose("Save method"));
    EXPECT_THAT(proposed, ElementsAre("", "default"));
    EXPECT_THAT(folders, ElementsAre(project.string(), folder.string()));
    EXPECT_TRUE(fs::exists(folder / "cv1.kmf"));
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// "Save all channels" writes one set per channel; "Load all channels" brings them back from
// the highest channel down, growing the channel count to the highest file, and ends with
// channel 1 active. A name of no family loads nothing and clears nothing.
TEST_F(GuiFormFileCommandsTest, AllChannelsRoundTrip) {
    Make();
    FillResults(1, 2);
    FillResults(2, 3);
    const fs::path folder = temp / "sets";
    fs::create_directories(folder);
    Answer([&](QFileDialog& dialog) { Pick(dialog, folder / "run.kds"); });
    form->FileAction("SaveAllChannels")->trigger();
    ASSERT_TRUE(fs::exists(folder / "run_ch1.kds"));
    ASSERT_TRUE(fs::exists(folder / "run_ch2.kds"));
    fs::copy_file(folder / "run_ch2.kds", folder / "run_ch12.kds");
    WriteBytes(folder / "run_ch.kds", "");

    Answer([&](QFileDialog& dialog) { Pick(dialog, folder / "run_ch.kds"); });
    form->FileAction("LoadAllChannels")->trigger();
    EXPECT_EQ(form->Channels().Count(), 2);
    EXPECT_EQ(Results(1).Count(), 2);
    EXPECT_EQ(Results(2).Count(), 3);

    FillResults(1, 5);
    Answer([&](QFileDialog& dialog) { Pick(dialog, folder / "run_ch12.kds"); });
    form->FileAction("LoadAllChannels")->trigger();
    EXPECT_EQ(form->Channels().Count(), 16);
    EXPECT_EQ(form->Channels().ActiveIndex(), 1);
    EXPECT_EQ(Results(1).Count(), 2);
    EXPECT_EQ(Results(2).Count(), 3);
    EXPECT_EQ(Results(12).Count(), 3);
    EXPECT_EQ(Results(5).GetResult(1).Count(), 0);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// A sweep is exported with its time column; an impedance result without one.
// The header names every column the export writes, each over its column, and the program's
// own import reads the file back into the columns it came from (behind a sweep's time). A
// technique whose columns are not named gets no header rather than a wrong one.
TEST_F(GuiFormFileCommandsTest, ExportWritesATimeColumnForSweepsOnly) {
    Make();
    struct Case {
        std::uint16_t group;
        std::uint16_t technique;
        bool timeColumn;
        std::string header;
    };
    const Case cases[] = {
        {1, 0, true, "time/s      E/V          I/A          Emeas/V\r\n"},
        {0, 3, true, "time/s      I/A          E/V          Imeas/A\r\n"},
        {4, 0, false, "Z'/ohm       Z''/ohm      f/Hz\r\n"},
        {2, 0, false, ""},
    };
    for (const Case& c : cases) {
        const std::string name = "g" + std::to_string(c.group) + "t" + std::to_string(c.technique);
        SCOPED_TRACE(name);
        const fs::path data = temp / (name + ".kdf");
        data_test::SaveExplorerScan(data, "g", c.group, c.technique, 3);
        form->OpenDataFile(data);
        // The saved sweep starts where its method does, so its rows can be timed.
        Tmethodparameters& loaded = Results(1).GetCurrentResult().MethodSet;
        loaded.RebuildIndex();
        for (const char* start : {"E start", "I start"})
            if (loaded.Exists(start)) loaded.ParamByName(start).Working.Value = 1;
        const fs::path text = temp / (name + ".txt");
        Answer([&](QFileDialog& dialog) { Pick(dialog, text); });
        ASSERT_TRUE(Choose("Export data as ASCII"));
        const std::string written = ReadBytes(text);
        EXPECT_EQ(written.find("time/s") != std::string::npos, c.timeColumn);
        EXPECT_EQ(written.substr(0, c.header.size()), c.header);
        // Four numbers a row with the time, three without; never a header over fewer.
        const std::string firstRow =
            written.substr(c.header.size(), written.find('\r', c.header.size()) - c.header.size());
        EXPECT_EQ(std::count(firstRow.begin(), firstRow.end(), 'E'), c.timeColumn ? 4 : 3)
            << firstRow;

        Answer([&](QFileDialog& dialog) { Pick(dialog, text); });
        ASSERT_TRUE(Choose("Import data as ASCII"));
        TD_result& imported = Results(1).GetCurrentResult();
        ASSERT_EQ(imported.Count(), 3);
        // The saved scan holds (r, 2r, 0).
        EXPECT_EQ(imported.Get(1, 2), 2);
        EXPECT_EQ(imported.Get(2, 2), 4);
        EXPECT_EQ(imported.Get(3, 2), 0);
    }
    EXPECT_THAT(messages.Messages(), IsEmpty());
}
// "Import data as ASCII" replaces the scans by the one it read: the scan list holds that scan
// alone, highlighted and current. Before, the list showed it and an empty scan, both "scan 1".
TEST_F(GuiFormFileCommandsTest, ImportShowsTheImportedScanAlone) {
    Make();
    FillResults(0, 2);
    ScanListWidget& list = *form->ScanCheckListBox();
    ASSERT_EQ(list.count(), 2);
    const fs::path text = temp / "table.txt";
    platform::WriteFileAtomically(text, "1 10\r\n2 20\r\n3 30\r\n");

    Answer([&](QFileDialog& dialog) { Pick(dialog, text); });
    ASSERT_TRUE(Choose("Import data as ASCII"));
    QApplication::processEvents();
    TkxResultlist& results = Results(0);
    ASSERT_EQ(results.Count(), 1);
    EXPECT_EQ(results.CurrentIndex, 1);
    EXPECT_EQ(Column(results.GetCurrentResult(), 2), (std::vector<long double>{10, 20, 30}));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.currentRow(), 0);
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_EQ(list.row(list.selectedItems().front()), 0);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// The time column gives the times the points of a run were taken at. A typed E step of 2.5 mV
// is 7.5 of the simulated converter's 1/3 mV counts and runs as 8, 2.6667 mV, so at 0.1 V/s the
// points lie 26.667 ms apart; the typed step would put them 25 ms apart.
TEST_F(GuiFormFileCommandsTest, ExportTimesTheStepARunTook) {
    ASSERT_NO_FATAL_FAILURE(ConnectToResistor());
    Tmethodparameters& method = form->GetChannel(0).GetMethodParameters();
    run_model_test::LinearSweep(method);
    Param("E end").Working.Value = -0.45;
    Param("E step").Working.Value = 0.0025;
    ASSERT_NO_FATAL_FAILURE(RunToEnd());
    ASSERT_GE(Results(1).GetCurrentResult().Count(), 11);

    const fs::path text = temp / "sweep.txt";
    Answer([&](QFileDialog& dialog) { Pick(dialog, text); });
    ASSERT_TRUE(Choose("Export data as ASCII"));
    const std::string written = ReadBytes(text);
    const std::size_t header = written.find("time/s");
    ASSERT_NE(header, std::string::npos) << written;
    std::vector<std::string> times;  // the first field of each row
    for (std::size_t row = written.find('\n', header) + 1; row < written.size();
         row = written.find('\n', row) + 1)
        times.push_back(written.substr(row, written.find(' ', row) - row));
    ASSERT_GE(times.size(), 11u);
    EXPECT_EQ(times[0], "0.00000E+00");
    EXPECT_EQ(times[1], "2.66667E-02");
    EXPECT_EQ(times[10], "2.66667E-01");
}

// Each row of a sweep's export carries the time its point was taken, from the scan's first
// point, also where rows are missing between them (thinned or reduced; (row - 1) x step put
// them apart by the first two rows' step).
// Two scans of 0 -> 0.3 -> -0.2 -> 0 V in 10 mV steps at 0.1 V/s, each its own result: 0.1 s a
// step, the vertices at 3 s and 8 s, the scan's end at 10 s.
TEST_F(GuiFormFileCommandsTest, ExportTimesEachRowWhenItsPointWasTaken) {
    ASSERT_NO_FATAL_FAILURE(ConnectToResistor());
    run_model_test::CyclicVoltammogram(form->GetChannel(0).GetMethodParameters());
    ASSERT_NO_FATAL_FAILURE(RunToEnd());
    ASSERT_EQ(Results(1).Count(), 2);
    // The times of the rows at a set value in mV, the first field of each, in file order (both
    // vertices lie on every fifth point).
    const auto timesAt = [&](const fs::path& file, const std::vector<int>& millivolts) {
        const std::string written = ReadBytes(file);
        std::vector<std::string> times;
        for (const int mv : millivolts) {
            const std::string value = " " + platform::FormatExponent(mv / 1000.0L) + " ";
            std::string found;
            for (std::size_t at = written.find(value); at != std::string::npos;
                 at = written.find(value, at + 1)) {
                const std::size_t row = written.rfind('\n', at) + 1;
                found += (found.empty() ? "" : " ") + written.substr(row, at - row);
            }
            times.push_back(found);
        }
        return times;
    };
    // Scan 2 as a data reduction leaves it: its first five points, then every fifth.
    TD_result& scan2 = Results(1).GetResult(2);
    ASSERT_EQ(scan2.Count(), 101);
    std::vector<std::array<long double, 3>> kept;
    for (std::int32_t r = 1; r <= scan2.Count(); ++r)
        if (r <= 5 || (r - 1) % 5 == 0)
            kept.push_back({scan2.Get(1, r), scan2.Get(2, r), scan2.Get(3, r)});
    scan2.SetCount(0);
    for (const auto& row : kept) scan2.Append(row[0], row[1], row[2]);

    Answer([&](QFileDialog& dialog) { Pick(dialog, temp / "cv"); });
    ASSERT_TRUE(Choose("Export DataSet asAscii"));
    EXPECT_THAT(timesAt(temp / "cv_1", {290, 300, 250, -200, -150}),
                ElementsAre("2.90000E+00 3.10000E+00", "3.00000E+00", "2.50000E+00 3.50000E+00",
                            "8.00000E+00", "7.50000E+00 8.50000E+00"));
    EXPECT_THAT(timesAt(temp / "cv_2", {50, 300, 250, -200, -150}),
                ElementsAre("5.00000E-01 5.50000E+00", "3.00000E+00", "2.50000E+00 3.50000E+00",
                            "8.00000E+00", "7.50000E+00 8.50000E+00"));
    EXPECT_THAT(ReadBytes(temp / "cv_2"), HasSubstr("time/s"));

    // Without the rows at -0.2 V and the next at -0.15 V the export cannot tell where scan 2
    // turned between -0.15 V and -0.1 V: no times at all.
    const std::int32_t vertexRow = 21;  // point 81
    ASSERT_EQ(platform::FormatExponent(scan2.Get(1, vertexRow)), "-2.00000E-01");
    kept.erase(kept.begin() + (vertexRow - 1), kept.begin() + (vertexRow + 1));
    scan2.SetCount(0);
    for (const auto& row : kept) scan2.Append(row[0], row[1], row[2]);
    Answer([&](QFileDialog& dialog) { Pick(dialog, temp / "turn"); });
    ASSERT_TRUE(Choose("Export DataSet asAscii"));
    const std::string untimed = ReadBytes(temp / "turn_2");
    EXPECT_THAT(untimed, HasSubstr("no time column: the points where the sweep turned are not "
                                   "stored\r\nE/V          I/A          Emeas/V\r\n"
                                   "0.00000E+00  "));
    EXPECT_THAT(ReadBytes(temp / "turn_1"), HasSubstr("time/s"));
}

// Before, the data page kept the columns of the file shown before a load and read the loaded
// one's values through them, on screen and into an export: times as potentials in mV.
TEST_F(GuiFormFileCommandsTest, ADataFileLoadedWhileTheDataPageShowsListsItsOwnColumns) {
    Make();
    const fs::path sweep = temp / "sweep.kdf";
    const fs::path transient = temp / "transient.kdf";
    data_test::SaveExplorerScan(sweep, "sweep", 1, 0, 3);
    data_test::SaveExplorerScan(transient, "transient", 4, 0, 5);
    form->OpenDataFile(sweep);
    form->PageControl1()->setCurrentWidget(form->DataSheet());
    QApplication::processEvents();
    const auto shown = [&] {
        std::vector<std::string> cells;
        const auto& grid = form->DataSheet()->Sheet().Grid();
        for (std::int32_t row = 0; row < 7; ++row)
            for (std::int32_t column = 0; column < 4; ++column)
                cells.push_back(grid.CellText(column, row));
        return cells;
    };
    const std::vector<std::string> before = shown();
    Answer([&](QFileDialog& dialog) { Pick(dialog, transient); });
    ASSERT_TRUE(Choose("Load data"));
    const std::vector<std::string> loaded = shown();
    EXPECT_NE(loaded, before);
    form->DataSheet()->datarefreshToolButtonClick();
    EXPECT_EQ(loaded, shown());
    // The explorer's and the history's way in.
    form->OpenDataFile(sweep);
    EXPECT_EQ(shown(), before);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// A corrupt data file names itself in the error; the results shown before stay.
TEST_F(GuiFormFileCommandsTest, CorruptDataFileKeepsTheResults) {
    Make();
    FillResults(1, 2);
    const fs::path bad = temp / "bad.kdf";
    WriteBytes(bad, "not a data file");
    Answer([&](QFileDialog& dialog) { Pick(dialog, bad); });
    ASSERT_TRUE(Choose("Load data"));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages().front().kind, platform::MessageKind::Error);
    EXPECT_THAT(messages.Messages().front().text, HasSubstr("bad.kdf"));
    EXPECT_EQ(ReadBytes(bad), "not a data file");
    EXPECT_EQ(form->HistoryList().Count(), 0);
    EXPECT_EQ(Results(1).Count(), 2);
}

// A run that starts while "Load data" waits for its file (a remote client can start one) keeps
// its results: nothing is loaded, and the window says why.
TEST_F(GuiFormFileCommandsTest, ARunStartedWhileTheFileDialogWaitsKeepsItsResults) {
    Make();
    FillResults(1, 2);
    const fs::path data = temp / "other.kdf";
    data_test::SaveExplorerScan(data, "o", 1, 0, 3);
    Ttorvane0& channel = form->GetChannel(0);
    Answer([&](QFileDialog& dialog) {
        channel.SetState(ChannelState::Measuring);
        Pick(dialog, data);
    });
    ASSERT_TRUE(Choose("Load data"));
    channel.SetState(ChannelState::NotConnected);
    EXPECT_EQ(Results(1).Count(), 2);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_THAT(messages.Messages().front().text, HasSubstr("nothing was loaded"));
}

// "kelvosoft run.kdf" typed in the file's folder: the history keeps the file's whole path, which
// the next start can find from any folder.
TEST_F(GuiFormFileCommandsTest, AFileNamedRelativeToTheShellsFolderEntersTheHistoryWhole) {
    fs::create_directories(temp / "work");
    data_test::SaveExplorerScan(temp / "work" / "run.kdf", "r", 1, 0, 3);
    struct InFolder {
        explicit InFolder(const fs::path& folder) : before(fs::current_path()) {
            fs::current_path(folder);
        }
        ~InFolder() { fs::current_path(before); }
        fs::path before;
    } shell(temp / "work");
    Make({"run.kdf"});
    ASSERT_EQ(form->HistoryList().Count(), 1);
    EXPECT_EQ(fs::path(form->HistoryList().Record(1).Path), temp / "work" / "run.kdf");
}

// "Delete" removes the selected scan and does nothing without a selection.
TEST_F(GuiFormFileCommandsTest, DeleteActsOnTheSelectedScanOnly) {
    Make();
    FillResults(1, 3);
    ScanListWidget& scans = *form->ScanCheckListBox();
    scans.clearSelection();
    scans.setCurrentRow(-1);
    form->FileAction("DeleteScan")->trigger();
    EXPECT_EQ(Results(1).Count(), 3);
    scans.setCurrentRow(1);
    form->FileAction("DeleteScan")->trigger();
    EXPECT_EQ(Results(1).Count(), 2);
    EXPECT_EQ(Results(1).GetResult(2).Get(2, 1), 3);
}

// "Move to active project" never replaces a file of the same name there: the error says so,
// both files and the history record stay as they were.
TEST_F(GuiFormFileCommandsTest, RefusedMoveKeepsFilesAndRecord) {
    Make();
    const fs::path elsewhere = temp / "elsewhere";
    fs::create_directories(elsewhere);
    data_test::SaveExplorerScan(elsewhere / "a.kdf", "scan-a", 0, 0, 3);
    WriteBytes(project / "a.kdf", "theirs");
    const std::string ours = ReadBytes(elsewhere / "a.kdf");
    form->OpenDataFile(elsewhere / "a.kdf");
    ASSERT_EQ(form->HistoryList().Record(1).Path, (elsewhere / "a.kdf").string());

    form->FileAction("HistMoveFiles")->trigger();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_THAT(messages.Messages().front().text, HasSubstr("unable to move file"));
    EXPECT_EQ(ReadBytes(project / "a.kdf"), "theirs");
    EXPECT_EQ(ReadBytes(elsewhere / "a.kdf"), ours);
    EXPECT_EQ(form->HistoryList().Record(1).Path, (elsewhere / "a.kdf").string());
}

// The file a run still writes is neither moved nor deleted: the run would go on at the old
// place with only its later points.
TEST_F(GuiFormFileCommandsTest, TheFileOfARunningRunIsNotMovedOrDeleted) {
    Make();
    data_test::SaveExplorerScan(project / "a.kdf", "scan-a", 0, 0, 3);
    form->OpenDataFile(project / "a.kdf");
    TD_result& running = form->ActiveResultList()->GetCurrentResult();
    ASSERT_EQ(running.IndexRecord.Path, (project / "a.kdf").string());
    running.Recording = true;
    form->GetChannel(0).SetState(ChannelState::Measuring);
    messages.SetDefaultAnswer(true);
    for (const char* action : {"HistMoveFiles", "HistFilesToTemp", "HistDeletePermanent"}) {
        SCOPED_TRACE(action);
        messages.Clear();
        form->FileAction(action)->trigger();
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_THAT(messages.Messages().front().text, HasSubstr("is the file of the run"));
        EXPECT_TRUE(fs::exists(project / "a.kdf"));
        EXPECT_EQ(form->HistoryList().Record(1).Path, (project / "a.kdf").string());
    }
    running.Recording = false;
    form->GetChannel(0).SetState(ChannelState::NotConnected);
}

// A history file whose folder is out of reach (a share gone away; here a link loop) is taken
// for a file that is not there: the history commands skip it instead of failing.
TEST_F(GuiFormFileCommandsTest, HistoryCommandsSkipAFileOutOfReach) {
    Make();
    const fs::path share = temp / "share";
    fs::create_directories(share);
    data_test::SaveExplorerScan(share / "a.kdf", "scan-a", 0, 0, 3);
    form->OpenDataFile(share / "a.kdf");
    ASSERT_EQ(form->HistoryList().Record(1).Path, (share / "a.kdf").string());
    fs::remove_all(share);
    fs::create_directory_symlink(share, share);
    for (const char* action : {"HistLoadScans", "HistAddScans", "HistMoveFiles", "HistFilesToTemp",
                               "HistDeletePermanent"}) {
        SCOPED_TRACE(action);
        EXPECT_NO_THROW(form->FileAction(action)->trigger());
    }
    EXPECT_EQ(form->HistoryList().Record(1).Path, (share / "a.kdf").string());
}

// "Delete permanently" asks first. A run that ends while the question is open hands its data
// set to the history, which replaces the row of the set's first scan: the command deletes the
// file it asked about all the same.
TEST_F(GuiFormFileCommandsTest, DeletePermanentlyOutlivesTheRowReplacedWhileItAsks) {
    Make();
    data_test::SaveExplorerScan(project / "a.kdf", "scan-a", 0, 0, 3);
    form->OpenDataFile(project / "a.kdf");
    ASSERT_EQ(form->HistoryList().Record(1).Path, (project / "a.kdf").string());
    TkxResultlist& results = form->GetChannel(1).ResultList();
    messages.SetDefaultAnswer(true);
    messages.WhileAsked = [&] { results.SaveSet(); };
    form->FileAction("HistDeletePermanent")->trigger();
    messages.WhileAsked = nullptr;
    EXPECT_FALSE(fs::exists(project / "a.kdf"));
    for (std::int32_t i = 1; i <= form->HistoryList().Count(); ++i)
        EXPECT_NE(form->HistoryList().Record(i).Text(QRField::Identifier), "scan-a");
}

// A file saved in the project is in the history file at once, and a data set's number in the
// settings file, so that a program killed afterwards loses neither.
TEST_F(GuiFormFileCommandsTest, ProjectSavesReachTheHistoryAndCounterAtOnce) {
    Make();
    FillResults(1, 2);
    for (std::int32_t i = 1; i <= 2; ++i)
        Results(1).GetResult(i).IndexRecord.SetText(QRField::Identifier,
                                                    "scan-" + std::to_string(i));
    Results(1).SetCurrent(2);
    ASSERT_TRUE(Choose("SavedatafileProject"));
    // The set's save then stamps its own path on the scans.
    const std::string scanPath = Results(1).GetCurrentResult().IndexRecord.Path;
    ASSERT_TRUE(Choose("Save dataset in project"));
    EXPECT_THAT(messages.Messages(), IsEmpty());

    TD_QRlist written;
    written.LoadFromFile(temp / "kelvosoft.hst", true, true);
    std::vector<std::string> paths;
    for (std::int32_t i = 1; i <= written.Count(); ++i) paths.push_back(written.Record(i).Path);
    const TD_QRobject& set = Results(1).Summary.IndexRecord;
    EXPECT_THAT(paths, ElementsAre(set.Path, scanPath));
    EXPECT_EQ(ReadSequencecount(platform::IniFile(temp / "kelvosoft.ini")), set.SequenceNumber);
}

}  // namespace
