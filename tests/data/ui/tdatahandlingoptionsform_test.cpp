/*
 * Drives the data handling options dialog as a user would, finding its controls by object name,
 * and checks what it shows, takes over or refuses. The form works on one options object and one
 * library state that the fixture owns, so a test changes either side and then looks at the other.
 * ShowSettings carries values from the objects into the controls, and the close button carries
 * them back once every entry has passed its check. Snapshots taken before and after show whether
 * anything moved. Modal boxes would block a click, so their helpers are set up before the button
 * is pressed.
 */
#include "data/ui/tdatahandlingoptionsform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "parameters/ui/tkedit.h"
#include "tests/support/modal_dialogs.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// Every setting unlike its initial value, so that each one filled or read shows.
void ChangeEverySetting(DataHandlingOptions& options, DataLibraryState& state) {
    // The letter outside ASCII shows whether text survives the way between the UTF-8 strings of
    // the options and the QString of the controls.
    options.SetOperator("Dr. Ö");
    options.SetLibraryname("lib A");
    options.SetProjectName("Project 7");
    options.SetExternalFolder("/mnt/copies");
    options.SetExternalFilename("copy 3");
    options.SetMaxScanPoints(123456);
    options.SetSavetiming(45);
    options.SetDeletetiming(30);
    options.SetMaxVisCycles(7);
    options.SetMaxMemCycles(2000);
    options.SetForceCSVsaving(true);
    options.SetExternSaving(true);
    options.SetForcefilename(true);
    // The only flag set to false, because its default is true. The apply test clicks each check
    // box once from its default and expects to arrive at exactly these values.
    options.SetMultiScanInSet(false);
    options.SetNeverdelete(true);
    options.SetExporttimestamp(true);
    // The history limit and the unit live in the library state, not in the options, so going back
    // to the defaults takes both options.Load and state.Reset.
    state.SetHistoryMaximum(60);
    state.SetInches(true);
}

// Everything the dialog may change, for comparing a state before and after.
struct Snapshot {
    // The order of the fields matters: Take fills them by position.
    std::string operatorName, library, project, externalFolder, externalFile;
    std::int32_t points, save, remove, visible, stored, history;
    bool csv, extern_, forceName, multi, never, stamp, inches;
    fs::path libraryFolder, tempFolder;
    // Compares member by member. A new setting needs a field here and a value in Take, otherwise a
    // change to it goes unnoticed by the tests that compare snapshots.
    bool operator==(const Snapshot&) const = default;
};

// Copies the values out, so a snapshot stays as it was while the dialog works on the objects.
// Neighbouring strings or flags could trade places here without a compile error, so keep the order
// of the fields.
Snapshot Take(const DataHandlingOptions& o, const DataLibraryState& s) {
    return {o.Operator(),         o.Libraryname(),   o.ProjectName(),    o.ExternalFolder(),
            o.ExternalFilename(), o.MaxScanPoints(), o.Savetiming(),     o.Deletetiming(),
            o.MaxVisCycles(),     o.MaxMemCycles(),  s.HistoryMaximum(), o.ForceCSVsaving(),
            o.ExternSaving(),     o.Forcefilename(), o.MultiScanInSet(), o.Neverdelete(),
            o.Exporttimestamp(),  s.Inches(),        o.LibraryFolder(),  o.TempFolder()};
}

// Each test gets its own folder, options, state and form. The form is built before SetUp loads the
// defaults, which is why the tests call ShowSettings before they rely on the contents of the
// controls.
class DatahandlingDialog : public ::testing::Test {
protected:
    void SetUp() override {
        options_.Load(temp_.Path());  // no settings file: the defaults, under the temp folder
        form_.show();
    }

    // Searches the form and all its descendants by object name and type, so controls on either tab
    // page are found. A miss is reported with the name but does not end the test, and the null
    // pointer is still returned; callers need a name that exists with that type.
    template <class Widget>
    Widget* Control(const char* name) {
        auto* widget = form_.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Tries a combo box first and falls back to a line edit, so tests can name either kind in one
    // table.
    QString Text(const char* name) {
        if (auto* combo = form_.findChild<QComboBox*>(QString::fromLatin1(name)))
            return combo->currentText();
        return Control<QLineEdit>(name)->text();
    }
    void SetText(const char* name, const QString& text) {
        if (auto* combo = form_.findChild<QComboBox*>(QString::fromLatin1(name)))
            combo->setEditText(text);
        else
            Control<QLineEdit>(name)->setText(text);
    }
    bool Checked(const char* name) { return Control<QCheckBox>(name)->isChecked(); }
    // The slots run inside click(); processing the events afterwards delivers what they posted, so
    // the state checked next is settled.
    void Click(const char* name) {
        Control<QAbstractButton>(name)->click();
        QApplication::processEvents();
    }

    // Members are built in this order and destroyed in reverse. The form therefore goes first,
    // while the options and state it was given still exist, and the folder goes last.
    TempDir temp_;
    DataHandlingOptions options_;
    DataLibraryState state_;
    TdatahandlingoptionsForm form_{options_, state_};
};

// Changes the objects behind the form's back and then calls ShowSettings, so a control that is not
// filled still shows its old value and fails under its own name.
TEST_F(DatahandlingDialog, ShowSettingsFillsEveryControl) {
    ChangeEverySetting(options_, state_);
    form_.ShowSettings();

    const std::pair<const char*, const char*> texts[] = {
        {"operatorEdit", "Dr. Ö"},        {"LibraryNameComboBox", "lib A"},
        {"projComboBox", "Project 7"},    {"timedsavingsedit", "45"},
        {"scanlenghtmaxedit", "123456"},  {"maxhistlist", "60"},
        {"MaxVisCyclesedit", "7"},        {"MaxMemCyclesedit", "2000"},
        {"extfolderEdit", "/mnt/copies"}, {"extfilenameEdit", "copy 3"},
        {"tempdeleteedit", "30"},
    };
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Text(name), QString::fromUtf8(text));
    }
    const std::pair<const char*, bool> checks[] = {
        {"alwaysCSVsaveCheckBox", true}, {"multiscaninsetCheckBox", false},
        {"extcopyCheckBox", true},       {"extcopyredefineCheckBox", true},
        {"neverdeleteCheckBox", true},   {"exporttimestampCheckBox", true},
        {"inchesCheckBox", true},
    };
    for (const auto& [name, checked] : checks) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Checked(name), checked);
    }

    EXPECT_EQ(form_.windowTitle(), "Datahandling options");
    auto* pages = Control<QTabWidget>("PageControl1");
    // Asserts rather than expects, since the tab texts below are read by index.
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), "Storing data");
    EXPECT_EQ(pages->tabText(1), "Content");
    // Asks isHidden because isVisible is also false for a control that merely sits on the tab page
    // not in front.
    EXPECT_TRUE(Control<QCheckBox>("chargecalcCheckBox")->isHidden());
}

// Builds the expected snapshot with the setters, goes back to the defaults, then enters the same
// values by hand. Both ways must end in the same state.
TEST_F(DatahandlingDialog, ApplyTakesEveryControlOverAndCloses) {
    // Taken before the library name changes, to show later that the temp folder does not follow
    // the library.
    const fs::path tempFolder = options_.TempFolder();
    ChangeEverySetting(options_, state_);
    const Snapshot expected = Take(options_, state_);
    options_.Load(temp_.Path());  // back to the values shown
    state_.Reset();

    form_.ShowSettings();
    SetText("operatorEdit", "Dr. Ö");
    SetText("LibraryNameComboBox", "lib A");
    SetText("projComboBox", "Project 7");
    SetText("timedsavingsedit", "45");
    SetText("scanlenghtmaxedit", "123456");
    // 60.4 becomes 60 and 2000.5 becomes 2000, not 2001. These are the numbers ChangeEverySetting
    // stored, so the comparison with the expected snapshot covers the rounding too.
    SetText("maxhistlist", "60.4");  // whole numbers are rounded,
    SetText("MaxVisCyclesedit", "7");
    SetText("MaxMemCyclesedit", "2000.5");  // halves to the even neighbour
    SetText("extfolderEdit", "/mnt/copies");
    SetText("extfilenameEdit", "copy 3");
    SetText("tempdeleteedit", "30");
    // A click toggles, so this relies on ShowSettings having put the defaults into the boxes: six
    // go from off to on, and multiscaninsetCheckBox goes from on to off.
    for (const char* name : {"alwaysCSVsaveCheckBox", "multiscaninsetCheckBox", "extcopyCheckBox",
                             "extcopyredefineCheckBox", "neverdeleteCheckBox",
                             "exporttimestampCheckBox", "inchesCheckBox"})
        Control<QAbstractButton>(name)->click();
    Click("closeButton");

    EXPECT_EQ(form_.result(), QDialog::Accepted);
    EXPECT_FALSE(form_.isVisible());
    const Snapshot applied = Take(options_, state_);
    // The library folder is not typed anywhere; it follows from the library name, here "lib A"
    // below data.
    EXPECT_EQ(applied.libraryFolder, temp_ / "data" / "lib A");
    EXPECT_EQ(applied.tempFolder, tempFolder);  // the library changes, the temp folder stays
    EXPECT_EQ(applied, expected);
}

TEST_F(DatahandlingDialog, CancelChangesNothing) {
    // Filling the controls comes before the snapshot, so only the edits and the cancel button lie
    // between the two states compared.
    form_.ShowSettings();
    const Snapshot before = Take(options_, state_);
    SetText("projComboBox", "other");
    SetText("timedsavingsedit", "5");
    Control<QAbstractButton>("inchesCheckBox")->click();
    Click("Button1");

    EXPECT_EQ(form_.result(), QDialog::Rejected);
    EXPECT_TRUE(Take(options_, state_) == before);
}

// Enters one bad value per round beside a good one. Every entry has to be checked before the first
// is stored, or the new operator name would show up in the second snapshot.
TEST_F(DatahandlingDialog, ApplyRefusesABadEntryAndChangesNothing) {
    struct Case {
        const char* control;
        const char* text;
        const char* message;
    };
    // Most numbers lie just outside a limit, such as 0 for 1 to 65535 or 5000001 for 20 to
    // 5000000; "many" is no number at all. The names cover the forbidden "..", a slash and a
    // backslash.
    const Case cases[] = {
        {"timedsavingsedit", "0", "must be a numerical value between 1 and 65535"},
        {"scanlenghtmaxedit", "5000001", "must be a numerical value between 20 and 5000000"},
        {"maxhistlist", "4", "must be a numerical value between 5 and 200"},
        {"MaxVisCyclesedit", "1001", "must be a numerical value between 1 and 1000"},
        {"MaxMemCyclesedit", "many", "must be a numerical value between 2 and 50000"},
        {"tempdeleteedit", "1", "must be a numerical value between 2 and 10000"},
        {"LibraryNameComboBox", "..",
         "library name '..' is not allowed: a name must not contain '/', '\\' or NUL "
         "characters nor be '.' or '..'; choose another name"},
        {"projComboBox", "../elsewhere",
         "project name '../elsewhere' is not allowed: a name must not contain '/', '\\' or "
         "NUL characters nor be '.' or '..'; choose another name"},
        {"extfilenameEdit", "a\\b",
         "external file name 'a\\b' is not allowed: a name must not contain '/', '\\' or NUL "
         "characters nor be '.' or '..'; choose another name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Puts good values back into the controls the last round spoiled, so each round has
        // exactly one bad entry and one message.
        form_.ShowSettings();
        const Snapshot before = Take(options_, state_);
        SetText("operatorEdit", "someone else");  // taken only when everything is
        SetText(c.control, QString::fromUtf8(c.text));
        // Has to exist before the click, because the message box holds up the click until
        // something closes it. It also keeps the text for the check below.
        MessageBoxCloser closer;
        Click("closeButton");
        QApplication::processEvents();

        EXPECT_THAT(closer.texts, ElementsAre(c.message));
        // The form stays open, so the entry can be corrected.
        EXPECT_TRUE(form_.isVisible());
        EXPECT_TRUE(Take(options_, state_) == before);
    }
}

// The lists come from the folders on disk: libraries are the folders below data, projects the
// folders below the library named in the box. The trash folders are left out at both levels.
TEST_F(DatahandlingDialog, DropDownsListTheLibrariesAndTheProjectsOfTheLibraryShown) {
    for (const char* folder : {"data/lib1/projA", "data/lib1/tempfiles", "data/lib1/trash",
                               "data/lib2", "data/trash", "data/tempfiles"})
        fs::create_directories(temp_ / folder);
    form_.ShowSettings();
    auto* library = Control<QComboBox>("LibraryNameComboBox");
    auto* project = Control<QComboBox>("projComboBox");
    // Opens the list before reading it, since the items have to reflect the folders and the
    // library text of that moment.
    auto items = [](QComboBox* box) {
        box->showPopup();
        box->hidePopup();
        std::vector<std::string> names;
        for (int i = 0; i < box->count(); ++i) names.push_back(box->itemText(i).toStdString());
        return names;
    };

    // The temp folder sits beside the libraries and is listed as one.
    EXPECT_THAT(items(library), ElementsAre("lib1", "lib2", "tempfiles"));
    EXPECT_EQ(library->currentText(), "primary");  // opening the list keeps the typed text

    // The library is only typed, not applied, so the project list has to follow the text in the
    // box and not the stored option.
    library->setEditText("lib1");
    EXPECT_THAT(items(project), ElementsAre("projA", "tempfiles"));
    EXPECT_EQ(project->currentText(), "Project_1");

    // Only "missing" has no folder. data/.. and data/lib1/projA both exist, so an empty list for
    // them shows that the name itself is refused before the disk is searched.
    for (const char* name : {"missing", "..", "lib1/projA"}) {
        SCOPED_TRACE(name);
        library->setEditText(name);
        EXPECT_TRUE(items(project).empty());
    }
}

TEST_F(DatahandlingDialog, FolderButtonShowsTheChosenFolder) {
    const fs::path chosen = temp_ / "copies";
    // The folder has to exist to be picked in the file dialog.
    fs::create_directories(chosen);
    form_.ShowSettings();
    SetText("extfolderEdit", QString::fromStdString(temp_.Path().string()));
    QString startFolder;
    // Set up before the click because the file dialog is modal: the answer has to be given from
    // within while Click is still running.
    ModalAnswerer answer([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (files == nullptr) return;
        // Recorded here and checked after the click; the dialog should open at the folder that
        // stands in the edit.
        startFolder = files->directory().absolutePath();
        files->selectFile(QString::fromStdString(chosen.string()));
        static_cast<QDialog*>(files)->accept();  // public as a QDialog
    });
    Click("Button2");

    EXPECT_EQ(startFolder.toStdString(), temp_.Path().string());
    EXPECT_EQ(Text("extfolderEdit").toStdString(), chosen.string());
}

}  // namespace
