#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/ui/gui_form.h"
#include "app/ui/start_problem_box.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// The box a start that failed shows: its text until the user closes it, or until SIGTERM
// (which closes the modal box that is up) lets the program end.
TEST(StartProblemBox, ShowsTheReasonUntilClosedByTheUserOrByTermination) {
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> close;
    };
    const Case cases[] = {
        {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
        {"termination", [](QMessageBox&) { CloseActiveModal(); }},
    };
    const std::string reason = "cannot create '/srv/kelvo': not a directory";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown;
        std::string title;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text().toStdString();
            title = box->windowTitle().toStdString();
            c.close(*box);
        });
        ShowStartProblem(reason);
        EXPECT_EQ(shown, reason);
        EXPECT_EQ(title, "KelvoSoft");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

using StartNotesTest = gui_form_test::GuiFormTest;

// A runtime folder that is not this user's own stops nothing: the window runs without what
// the folder serves and tells so once, naming the folder, with no box to answer.
TEST_F(StartNotesTest, RefusedRuntimeFoldersLeaveTheWindowRunningAndSaySoOnce) {
    std::filesystem::create_directory(temp / "elsewhere");
    const std::filesystem::path remote = temp / "kelvosoft-run";
    std::filesystem::create_directory_symlink(temp / "elsewhere", remote);
    const std::filesystem::path table = temp / "kxhid-run";
    std::ofstream(table) << "not a folder";

    GuiFormServices services{clock, PortLibraries{d2xx}, temp.Path(), {}, &messages, &monitor};
    services.shippedFolder = temp / "bin";
    services.remoteFolder = remote;
    services.hidTableFolder = table;
    form = std::make_unique<TGUIForm>(services);

    const std::vector<std::string> notes = {
        "No remote control: '" + remote.string() +
            "' is not a folder (a link or a file); remove it and start again",
        "No HID instruments: '" + table.string() +
            "' is not a folder (a link or a file); remove it and start again",
    };
    EXPECT_EQ(form->StatusMapProblem(), "");
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
    EXPECT_EQ(form->StartNotes(), notes);
    const auto* shown = form->statusBar()->findChild<QLabel*>("StartNotes");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text().toStdString(), notes[0] + "\n" + notes[1]);
    EXPECT_FALSE(std::filesystem::exists(temp / "elsewhere" / "KELVOSOFTstatus"));
}

}  // namespace
