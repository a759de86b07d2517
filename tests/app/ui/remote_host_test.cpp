#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "app/direct_readout.h"
#include "app/ui/gui_form.h"
#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "instrument/qvb_bdirect.h"
#include "platform/atomic_file_writer.h"
#include "remote/command_codes.h"
#include "remote/remote_driver.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/simulator/run_model_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/method_text_edit.h"
#include "tests/support/parameter_tree_text.h"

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

    // The instruments go in the base's tear-down; what answers for them goes first.
    void TearDown() override {
        answers.reset();
        model.reset();
        GuiFormTest::TearDown();
    }

    // One instrument holding a 1 kohm resistor, served, and connected with a click on Connect.
    simulator::SimulatedInstrument& ServeConnected() {
        simulator::SimulatedInstrument& instrument = Attach("KXA90001");
        model = std::make_unique<simulator::RunModel>(instrument, clock,
                                                      simulator::CellModel::Resistor(1000));
        answers = std::make_unique<simulator::DirectAnswers>(instrument, *model, clock);
        MakeServing();
        grid_test::MouseClick(form->ConnectSpeedButton(),
                              form->ConnectSpeedButton()->rect().center());
        return instrument;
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

    // What other programs read in the slot: its status word and its name.
    std::pair<int, std::string> SlotSeen() {
        char name[9] = "unread";
        const int status = driver.GetDeviceStatus();
        EXPECT_EQ(driver.ReadSerial(name), 0);
        return {status, name};
    }

    std::unique_ptr<simulator::RunModel> model;
    std::unique_ptr<simulator::DirectAnswers> answers;
    remote::RemoteDriver driver{temp / "run"};
};

TEST_F(RemoteHostTest, AnUnpluggedInstrumentLeavesTheSlotNotConnectedAndNameless) {
    simulator::SimulatedInstrument& instrument = ServeConnected();
    Ttorvane0& channel = form->GetChannel(0);
    ASSERT_EQ(channel.State(), ChannelState::Idle);
    EXPECT_EQ(SlotSeen(), std::make_pair(1, std::string("A90001")));

    // Unplugged while measuring, the run's end on the host side must not leave "idle" behind.
    run_model_test::Chronoamperometry(channel.GetMethodParameters());
    form->StartAction()->trigger();
    ASSERT_EQ(channel.State(), ChannelState::Measuring);
    QApplication::processEvents();
    EXPECT_EQ(SlotSeen(), std::make_pair(2, std::string("A90001")));

    instrument.Device().Unplug();
    form->WMDeviceChange();
    QApplication::processEvents();
    EXPECT_EQ(channel.State(), ChannelState::NotConnected);
    EXPECT_EQ(SlotSeen(), std::make_pair(0, std::string()));
}

// KX_getcurrenttrace on a cell carrying 0.5 mA: every sample reads the cell's current, and
// KX_getpotentialtrace its potential.
TEST_F(RemoteHostTest, TracesReadTheHeldCell) {
    ServeConnected();
    ASSERT_EQ(form->GetChannel(0).State(), ChannelState::Idle);
    const std::int32_t range = 4;  // 1 mA
    const double volts = 0.5;
    const std::int32_t on = 1;
    ASSERT_EQ(Ask([&](remote::RemoteDriver& d) { return d.SetCurrentRange(&range); }), 0);
    ASSERT_EQ(Ask([&](remote::RemoteDriver& d) { return d.SetPotential(&volts); }), 0);
    ASSERT_EQ(Ask([&](remote::RemoteDriver& d) { return d.SetCellOn(&on); }), 0);
    for (int i = 0; i < 3; ++i) {
        clock.Advance(300);
        form->Channels().ChannelTimer();
    }
    const std::int32_t count = 100;
    const double interval = 0.001;
    for (const auto& [command, expected, tolerance] :
         {std::tuple{remote::Command::GetCurrentTrace, 0.5e-3, 1e-6},
          std::tuple{remote::Command::GetPotentialTrace, 0.5, 1e-3}}) {
        SCOPED_TRACE(static_cast<int>(command));
        std::array<double, 256> values{};
        ASSERT_EQ(Ask([&](remote::RemoteDriver& d) {
                      return d.GetTrace(command, &count, &interval, values.data());
                  }),
                  0);
        for (std::int32_t i = 0; i < count; ++i)
            EXPECT_NEAR(values[static_cast<std::size_t>(i)], expected, tolerance) << "sample " << i;
    }
    EXPECT_TRUE(messages.Messages().empty());
}

// The present current reaches a client in amperes on the range the instrument is on now, also
// before an idle report has told the window of that range: at once after the connect and at
// once after a range change. 0.5 V across 1 kohm carries 0.5 mA.
TEST_F(RemoteHostTest, PresentCurrentsConvertOnTheRangeJustSet) {
    ServeConnected();
    ASSERT_EQ(form->GetChannel(0).State(), ChannelState::Idle);
    const double volts = 0.5;
    const std::int32_t on = 1;
    ASSERT_EQ(Ask([&](remote::RemoteDriver& d) { return d.SetPotential(&volts); }), 0);
    ASSERT_EQ(Ask([&](remote::RemoteDriver& d) { return d.SetCellOn(&on); }), 0);
    struct Step {
        const char* name;
        int settleTicks;     // polls on the range before, each with its idle report
        std::int32_t range;  // set just before the readings
    };
    const Step steps[] = {
        {"at once after the connect", 0, 4},  // 1 mA
        {"at once after 1 mA to 10 mA", 3, 3},
        {"at once after 10 mA to 1 mA", 3, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (int i = 0; i < step.settleTicks; ++i) {
            clock.Advance(300);
            form->Channels().ChannelTimer();
        }
        ASSERT_EQ(Ask([&](remote::RemoteDriver& d) { return d.SetCurrentRange(&step.range); }), 0);
        ASSERT_EQ(answers->Settings().currentRange, step.range);
        // 1 uA: a count of the 10 mA range's converter is 3.3 uA, so half of that.
        double current = 0;
        ASSERT_EQ(Ask([&](remote::RemoteDriver& d) { return d.GetCurrent(&current); }), 0);
        EXPECT_NEAR(current, 0.5e-3, 2e-6);
        const std::int32_t count = 20;
        const double interval = 0.001;
        std::array<double, 256> trace{};
        ASSERT_EQ(Ask([&](remote::RemoteDriver& d) {
                      return d.GetTrace(remote::Command::GetCurrentTrace, &count, &interval,
                                        trace.data());
                  }),
                  0);
        for (std::int32_t i = 0; i < count; ++i)
            EXPECT_NEAR(trace[static_cast<std::size_t>(i)], 0.5e-3, 2e-6) << "sample " << i;
    }
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(RemoteHostTest, AMethodSaveThatFailsLeavesTheOldFileWhole) {
    // Each step of the write fails on the method's path as a read-only folder, a full disk or
    // a failing disk would make it fail.
    class FailingSave : public platform::IWriteFaults {
    public:
        FailingSave(platform::WriteStep step, int error) : step_(step), error_(error) {
            platform::SetWriteFaults(this);
        }
        ~FailingSave() override { platform::SetWriteFaults(nullptr); }
        int FaultAt(platform::WriteStep step, const std::filesystem::path&) override {
            return step == step_ ? error_ : 0;
        }

    private:
        platform::WriteStep step_;
        int error_;
    };
    struct Row {
        platform::WriteStep step;
        int error;
    };
    MakeServing();
    const std::filesystem::path folder = temp / "methods";
    std::filesystem::create_directory(folder);
    const std::filesystem::path path = folder / "kept.kmf";
    const std::string old = "the method saved before\n";
    WriteBytes(path, old);
    for (const Row row :
         {Row{platform::WriteStep::Create, EACCES}, Row{platform::WriteStep::Write, ENOSPC},
          Row{platform::WriteStep::Commit, EIO}}) {
        SCOPED_TRACE(static_cast<int>(row.step));
        FailingSave faults(row.step, row.error);
        EXPECT_EQ(Ask([&](remote::RemoteDriver& d) { return d.SaveMethod(path.c_str()); }), 0);
        EXPECT_EQ(ReadBytes(path), old);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                                std::filesystem::directory_iterator()),
                  1);  // no temporary file left beside it
        EXPECT_THAT(ShownTexts(),
                    testing::Contains(testing::HasSubstr("cannot write '" + path.string() + "'")));
        EXPECT_THAT(messages.Messages(), testing::IsEmpty());
    }
    // The same save without a fault replaces the file.
    EXPECT_EQ(Ask([&](remote::RemoteDriver& d) { return d.SaveMethod(path.c_str()); }), 0);
    EXPECT_NE(ReadBytes(path), old);
}

// A method file the configuration refuses (a hand-edited "Dconfig") left the channel's method
// half-loaded: it could not be saved, and Start ran a method that was neither the file's nor
// the one before.
TEST_F(RemoteHostTest, AMethodLoadThatFailsLeavesTheMethodAsItWas) {
    MakeServing();
    Tmethodparameters& method = form->GetChannel(0).GetMethodParameters();
    Param("Title").Working.Text = "from file";
    std::string text;
    method.SaveToStream(text);
    const std::filesystem::path path = temp / "refused.kmf";
    WriteBytes(path, WithMethodValue(text, "Dconfig", "-1"));
    Param("Title").Working.Text = "shown";
    method.RebuildIndex();
    const std::vector<std::string> every = parameter_tree_text::EveryParameter(method);

    Ask([&](remote::RemoteDriver& d) { return d.ReadMethod(path.c_str()); });
    EXPECT_EQ(parameter_tree_text::ChangesSince(every, method), "");
    EXPECT_NO_THROW(method.SaveToStream(text));
}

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

// A list index the direct page's list does not hold reaches no instrument, and the window says
// which one was refused.
TEST_F(RemoteHostTest, ListIndicesBeyondTheirListsAreNotSent) {
    ServeConnected();
    Ttorvane0& channel = form->GetChannel(0);
    ASSERT_EQ(channel.State(), ChannelState::Idle);
    const auto we2Ranges =
        static_cast<std::int32_t>(form->Direct().Controls().biStatRangeItems.size());
    const auto connections =
        static_cast<std::int32_t>(form->Direct().Controls().connectionItems.size());
    const std::int32_t five = 5;
    const std::int32_t three = 3;
    const struct {
        const char* refused;
        std::function<int(remote::RemoteDriver&)> call;
    } rows[] = {
        {"filter 5 is beyond the list of 5", [&](auto& d) { return d.SetFilter(&five); }},
        {"stability 3 is beyond the list of 3", [&](auto& d) { return d.SetStability(&three); }},
        {"current range", [&](auto& d) { return d.SetWe2CurrentRange(&we2Ranges); }},
        {"connection mode", [&](auto& d) { return d.SetConnectionMode(&connections); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.refused);
        for (QMessageBox* box : form->findChildren<QMessageBox*>()) delete box;
        const auto before = channel.InstrumentControl().Command();
        EXPECT_EQ(Ask(row.call), 0);
        EXPECT_EQ(channel.InstrumentControl().Command(), before);
        EXPECT_THAT(ShownTexts(),
                    testing::ElementsAre(testing::AllOf(testing::HasSubstr(row.refused),
                                                        testing::HasSubstr("nothing was done"))));
    }
}

// "Read module currents" answers the module's own block, converted as the page converts it.
TEST_F(RemoteHostTest, ModuleCurrentsAreTheModulesBlock) {
    simulator::SimulatedInstrument& instrument = ServeConnected();
    Ttorvane0& channel = form->GetChannel(0);
    ASSERT_EQ(channel.State(), ChannelState::Idle);
    std::vector<std::uint8_t> block(192, 0);
    for (std::size_t e = 0; e < 32; ++e) block[2 * e + 1] = static_cast<std::uint8_t>(0x80 + e);
    instrument.SetExtendedBlock(217, block);

    // Read at once after a range change: the block is measured on the new range, which no idle
    // report has told the window yet (the simulated instrument's gain stage is 0).
    const std::uint8_t range100uA = 5;
    const std::int32_t range = range100uA;
    ASSERT_NE(channel.DataManager().LatestRecord().currentRange, range100uA);
    ASSERT_EQ(Ask([&](remote::RemoteDriver& d) { return d.SetCurrentRange(&range); }), 0);

    std::array<double, 32> currents{};
    ASSERT_EQ(Ask([&](auto& d) { return d.ReadElectrodeCurrents(currents.data()); }), 0);
    for (std::size_t e = 0; e < 32; ++e)
        EXPECT_EQ(currents[e], static_cast<double>(channel.DataCalc().RawToCurrent(
                                   static_cast<std::uint16_t>((0x80 + e) << 8), range100uA, 0)))
            << "electrode " << e + 1;
}

// A remote start while a window is open over the main one (it may show a result the run would
// clear) starts nothing and says why.
TEST_F(RemoteHostTest, AStartWhileAWindowIsOpenStartsNothing) {
    ServeConnected();
    ASSERT_EQ(form->GetChannel(0).State(), ChannelState::Idle);
    QDialog open(form.get());
    open.setModal(true);
    open.show();
    EXPECT_EQ(Ask([](remote::RemoteDriver& d) { return d.StartMethod(""); }), 0);
    open.hide();
    EXPECT_EQ(form->GetChannel(0).State(), ChannelState::Idle);
    EXPECT_THAT(ShownTexts(), testing::Contains(testing::HasSubstr("nothing was started")));
}

TEST_F(RemoteHostTest, StartWithoutAConnectedInstrumentStartsNothing) {
    MakeServing();
    EXPECT_EQ(Ask([](remote::RemoteDriver& d) { return d.StartMethod(""); }), 0);
    EXPECT_EQ(form->GetChannel(0).State(), ChannelState::NotConnected);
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
