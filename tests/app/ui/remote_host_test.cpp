#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTabWidget>
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/ui/gui_form.h"
#include "data/kxresultlist.h"
#include "remote/remote_driver.h"
#include "tests/app/ui/gui_form_fixture.h"

namespace {

// The window serving a slot in a private runtime folder, asked by a client in another thread
// while the test pumps the window's events, as the program's event loop would.
class RemoteHostTest : public gui_form_test::GuiFormTest {
protected:
    void MakeServing() {
        GuiFormServices services{clock, PortLibraries{d2xx}, temp.Path(), {}, &messages, &monitor};
        services.shippedFolder = temp / "bin";
        services.remoteFolder = temp / "run";
        form = std::make_unique<TGUIForm>(services);
        ASSERT_EQ(form->StatusMapProblem(), "");
        ASSERT_EQ(driver.Open(), 0);
    }

    int Ask(const std::function<int(remote::RemoteDriver&)>& call) {
        std::atomic<bool> done = false;
        int result = -2;
        std::thread client([&] {
            result = call(driver);
            done = true;
        });
        while (!done) QApplication::processEvents();
        client.join();
        return result;
    }

    std::vector<std::string> ShownTexts() const {
        std::vector<std::string> texts;
        for (const QMessageBox* box : form->findChildren<QMessageBox*>())
            texts.push_back(box->text().toStdString());
        return texts;
    }

    remote::RemoteDriver driver{temp / "run"};
};

TEST_F(RemoteHostTest, AValueBeyondItsLimitKeepsTheOldValueAndIsShownModeless) {
    MakeServing();
    Tmethodparameter& start = Param("E start");
    const std::string before = start.GetValueText();
    EXPECT_EQ(Ask([](remote::RemoteDriver& d) { return d.SetMethodParameter("E start", "1000"); }),
              0);
    EXPECT_EQ(start.GetValueText(), before);
    EXPECT_THAT(ShownTexts(),
                testing::ElementsAre(testing::HasSubstr(
                    "The value '1000' of 'E start' was refused, the old value kept")));
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());  // nothing waited on a dialog
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->MethodSheet());

    EXPECT_EQ(Ask([](remote::RemoteDriver& d) { return d.SetMethodParameter("E start", "0.25"); }),
              0);
    EXPECT_EQ(start.GetValueText(), "0.25");
}

TEST_F(RemoteHostTest, StartWithoutAConnectedInstrumentStartsNothing) {
    MakeServing();
    EXPECT_EQ(Ask([](remote::RemoteDriver& d) { return d.StartMethod(""); }), 0);
    EXPECT_EQ(form->GetChannel(0).State(), 0);
    EXPECT_EQ(driver.GetDeviceStatus(), 0);
}

TEST_F(RemoteHostTest, PointsOfAnAbsentResultLeaveTheListAsItIs) {
    MakeServing();
    const std::int32_t before = form->GetChannel(0).ResultList().Count();
    double x = 7, y = 8, z = 9;
    const remote::RecordBytes beforeAnswer = driver.Record();
    const std::int32_t point = 1, line = 5;
    EXPECT_EQ(
        Ask([&](remote::RemoteDriver& d) { return d.GetDataFromLine(&point, &line, &x, &y, &z); }),
        0);
    EXPECT_EQ(form->GetChannel(0).ResultList().Count(), before);
    // Unanswered: the caller gets what the record held before.
    const remote::RecordBytes after = driver.Record();
    EXPECT_TRUE(std::equal(after.begin() + 9, after.begin() + 33, beforeAnswer.begin() + 9));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(z, 0);
}

}  // namespace
