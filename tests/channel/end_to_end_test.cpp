// A whole measurement through one channel: connect to the simulated instrument, run a method
// on a simulated cell, and find the closed-form answer in the stored and saved points.

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "instrument/comarraytranslator.h"
#include "instrument/tdevice_conf.h"
#include "instrument/tmethodconfigurator.h"
#include "platform/number_text.h"
#include "simulator/cell_models.h"
#include "simulator/program_instruments_cells.h"
#include "simulator/run_model.h"
#include "tests/channel/channel_test_support.h"
#include "tests/simulator/run_model_test_support.h"

namespace {

using namespace run_model_test;
using simulator::CellModel;
namespace layout = envoption_layout;

struct Point {
    long double x;
    long double y;
    long double z;
};

std::vector<Point> StoredPoints(TkxResultlist& list) {
    std::vector<Point> points;
    for (std::int32_t i = 1; i <= list.Count(); ++i) {
        const TZtLine& line = list.GetResult(i);
        for (std::int32_t row = 1; row <= line.Count(); ++row)
            points.push_back({line.Get(1, row), line.Get(2, row), line.Get(3, row)});
    }
    return points;
}

class EndToEndTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        Build(1);
        model = std::make_unique<simulator::RunModel>(*instruments[0], clock,
                                                      CellModel::Resistor(1000));
    }
    void TearDown() override {
        model.reset();
        ChannelTest::TearDown();
    }

    Ttorvane0& Channel() { return channels->GetChannel(1); }

    // The connect sequence of the main window: presence test, identity with idle sampling
    // off, synchronisation when out of step, the instrument's options, a forced upload.
    // Returns whether the record was in step with the instrument.
    bool ConnectChannel() {
        Ttorvane0& channel = Channel();
        Tkxs_usbport& port = channel.Despatcher().Port();
        std::vector<SlotListEntry> names;
        port.EnumerateDevices(names);
        port.SetSelectedEntry(0);
        port.SetOpen(true);
        EXPECT_TRUE(channel.Despatcher().TestConnection());
        EXPECT_TRUE(channel.DirectControl().SetIdleSampling(false));
        const bool inStep = channel.Despatcher().CheckSynchronized();
        if (!inStep) channel.DirectControl().Synchronize(0);
        EXPECT_TRUE(channel.DirectControl().SetIdleSampling(true));
        channel.Despatcher().UpdateHardwareOptions();
        channel.Translator().ForceUpload();
        channel.SetState(ChannelState::Idle);
        return inStep;
    }

    // Starts the channel's method and polls as the program's timer does until the run ended.
    void Run(std::uint32_t limitMs = 600'000) {
        Ttorvane0& channel = Channel();
        instruments[0]->ClearFrames();
        ASSERT_TRUE(channel.Start());
        ASSERT_EQ(channel.State(), ChannelState::Measuring);
        for (std::uint32_t t = 0; t < limitMs && channel.State() == ChannelState::Measuring;
             t += 100)
            Poll(100);
    }

    std::unique_ptr<simulator::RunModel> model;
};

TEST_F(EndToEndTest, ConnectReadsOptionsAndCalibrationOfAnInstrumentOutOfStep) {
    model->Record().Set(layout::kInstrumentOptionWord, 0x0846);
    model->ServeRecord();
    EXPECT_FALSE(ConnectChannel());  // the record names another serial
    const TEnvoptionfile& record = Channel().Record();
    EXPECT_EQ(record.GetText(layout::kInstrumentSerial), "KXA04001");
    EXPECT_EQ(record.Get(layout::kInstrumentOptionWord), 0x0846);
    EXPECT_TRUE(std::equal(record.CalibrationBlock().begin(), record.CalibrationBlock().end(),
                           model->Record().CalibrationBlock().begin()));
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
}

// Each method on its cell: the instrument ran the channel's array from the plain start frame,
// every stored point is the cell's closed-form answer, the channel is idle again and the
// results saved as a data set read back equal.
TEST_F(EndToEndTest, EachTechniqueGivesTheCellsAnswerAndSavesIt) {
    Ttorvane0& channel = Channel();
    const long double rs = 100, rct = 1000, cdl = 1e-6;
    const std::vector<double> hz = {10000, 1000, 159.155, 100, 10, 1};
    // A new method's frequency list: five rows at the list's default 1000 Hz, one point each.
    const std::vector<double> fiveAtOneKilohertz(5, 1000);
    struct Case {
        std::string name;
        CellModel cell;
        std::function<void(Tmethodparameters&)> method;
        std::int32_t results;
        // Checks the stored points against the closed form.
        std::function<void(const std::vector<Point>&, const Tdevice_conf&, const CellModel&)> check;
    };
    // x as set, the current within one count of the 1 mA range.
    const auto expectCurrents = [](const std::vector<Point>& points, const Tdevice_conf& conf,
                                   const std::vector<long double>& xs,
                                   const std::vector<long double>& currents) {
        ASSERT_EQ(points.size(), currents.size());
        const long double count = conf.CurrentPerCount(kRange1mA);
        for (std::size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i + 1));
            EXPECT_NEAR(static_cast<double>(points[i].x), static_cast<double>(xs[i]), 1e-12);
            EXPECT_NEAR(static_cast<double>(points[i].y), static_cast<double>(currents[i]),
                        static_cast<double>(count));
        }
    };
    const Case cases[] = {
        {"linear sweep", CellModel::Randles(200, 1500, 200e-6), LinearSweep, 1,
         [&](const auto& points, const Tdevice_conf& conf, const CellModel& cell) {
             const std::vector<long double> levels = LinearSweepLevels(conf);
             ASSERT_EQ(levels.size(), 101u);
             expectCurrents(points, conf, LinearSweepXs(conf, levels.size()),
                            StaircaseCurrents(cell, levels, 0.1L));
         }},
        {"cyclic voltammogram", CellModel::Randles(100, 1000, 1e-3), CyclicVoltammogram, 2,
         [&](const auto& points, const Tdevice_conf& conf, const CellModel& cell) {
             std::vector<long double> levels = CycleLevels(conf);
             ASSERT_EQ(levels.size(), 101u);
             levels.insert(levels.end(), levels.begin(), levels.end());
             expectCurrents(points, conf, levels, StaircaseCurrents(cell, levels, 0.1L));
         }},
        {"chronoamperometry", CellModel::SeriesRc(1000, 50e-6), Chronoamperometry, 1,
         [&](const auto& points, const Tdevice_conf& conf, const CellModel& cell) {
             expectCurrents(points, conf, Times(150, 0.01L),
                            StaircaseCurrents(cell, ChronoamperometryLevels(conf), 0.01L));
         }},
        {"impedance", CellModel::Randles(rs, rct, cdl),
         // "Calibration mode" is a service setting: in use only at access level 2.
         [&](Tmethodparameters& m) {
             ImpedanceScan(m, hz);
             channel.Configurator().SetAccessLevel(2, m);
         },
         1,
         [&](const auto& points, const Tdevice_conf&, const CellModel&) {
             ASSERT_EQ(points.size(), hz.size());
             for (std::size_t i = 0; i < points.size(); ++i) {
                 EXPECT_NEAR(static_cast<double>(points[i].z), hz[i], 1e-9);
                 ExpectRandlesImpedance(points[i].z, points[i].x, points[i].y, rs, rct, cdl);
             }
         }},
        {"impedance at one frequency repeated", CellModel::Randles(rs, rct, cdl),
         [&](Tmethodparameters& m) {
             ImpedanceScan(m, fiveAtOneKilohertz);
             channel.Configurator().SetAccessLevel(2, m);
         },
         1,
         [&](const auto& points, const Tdevice_conf&, const CellModel&) {
             ASSERT_EQ(points.size(), fiveAtOneKilohertz.size());
             for (const Point& point : points) {
                 EXPECT_NEAR(static_cast<double>(point.z), 1000, 1e-9);
                 ExpectRandlesImpedance(point.z, point.x, point.y, rs, rct, cdl);
             }
         }},
    };
    ConnectChannel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        channel.ResultList().Clear();
        model->SetCell(c.cell);
        c.method(channel.GetMethodParameters());
        Run();
        EXPECT_EQ(channel.State(), ChannelState::Idle);
        EXPECT_FALSE(model->Running());
        EXPECT_EQ(instruments[0]->LastMethod(), translator_test::EntriesOf(channel.Translator()));
        // The array, then the plain start frame; the idle queries after the run follow.
        const std::vector<simulator::HostFrame>& sent = instruments[0]->Frames();
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[0].lead, 'M');
        EXPECT_EQ(sent[1], (simulator::HostFrame{'R', {0, 0}}));
        ASSERT_EQ(channel.ResultList().Count(), c.results);
        const std::vector<Point> points = StoredPoints(channel.ResultList());
        c.check(points, channel.DeviceConf(), c.cell);

        const std::filesystem::path file = channel.ResultList().SaveDataSet(temp.Path() / "run");
        channel.ResultList().Clear();
        channel.ResultList().LoadDataSet(file, true);
        const std::vector<Point> read = StoredPoints(channel.ResultList());
        ASSERT_EQ(read.size(), points.size());
        // The file keeps six significant digits of every value.
        const auto text = [](const Point& p) {
            return platform::FormatExponent(p.x) + " " + platform::FormatExponent(p.y) + " " +
                   platform::FormatExponent(p.z);
        };
        for (std::size_t i = 0; i < read.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i + 1));
            EXPECT_EQ(text(read[i]), text(points[i]));
        }
    }
}

// As a user did it: the cable pulled mid-run and plugged in again, Connect, the results
// cleared, and a 500-point run started. The run holds its own 500 points and nothing of the
// run before the unplug.
TEST_F(EndToEndTest, ARunAfterAReplugHoldsExactlyItsOwnPoints) {
    Ttorvane0& channel = Channel();
    // One level of 5 s, a point every 10 ms.
    Tmethodparameters& method = channel.GetMethodParameters();
    Chronoamperometry(method);
    translator_test::SetRowCount(method, "Levels", 1);
    translator_test::ParamAt(method, "Levels.time[1]").Working.Value = 5.0;
    ConnectChannel();
    ASSERT_TRUE(channel.Start());
    for (int i = 0; i < 10; ++i) Poll(100);
    ASSERT_EQ(channel.State(), ChannelState::Measuring);

    instruments[0]->Unplug();
    // What the program's device-change handler does under a running channel.
    channel.Despatcher().SetMode(LinkMode::Closed);
    channel.EndRunOnHost(Ttorvane0::kRunEndedText, "removed");
    channel.SetState(ChannelState::NotConnected);
    Poll(500);
    instruments[0]->Replug();
    channel.Despatcher().SetMode(LinkMode::Ready);
    ConnectChannel();
    channel.ResultList().Clear();

    Run();
    EXPECT_EQ(channel.State(), ChannelState::Idle);
    EXPECT_EQ(StoredPoints(channel.ResultList()).size(), 500u);
}

// A corrosion rate monitor on the program's corrosion cell (icorr 10 uA, Tafel slopes 60 and
// 120 mV, Rs 10 ohm, Cdl 50 uF): each sweep's rate point holds the cell's own corrosion rate,
// 3272 x 1e-5 A x 27.9 g/eq / (7.86 g/cm3 x 1 cm2) = 0.11614 mm/year, worked out by hand.
TEST_F(EndToEndTest, ACorrosionMonitorReportsTheCellsCorrosionRate) {
    using translator_test::ParamAt;
    Ttorvane0& channel = Channel();
    model->SetCell(simulator::ProgramCellNamed("corrosion"));
    Tmethodparameters& method = channel.GetMethodParameters();
    translator_test::SetHeader(method, 5, 6, 0);
    translator_test::UseOnly(method, {"Duration", "Repeat interval", "E start", "E end", "E step",
                                      "Scanrate", "Current Range", "Data Options"});
    // Sweeps from 10 mV above the open-circuit potential to 10 mV below, 0.5 mV at 1 mV/s,
    // on 10 uA, for two minutes.
    ParamAt(method, "Duration").Working.IntValue = 2;
    ParamAt(method, "Repeat interval").Working.IntValue = 10;
    ParamAt(method, "E start").Working.Value = 0.01;
    ParamAt(method, "E end").Working.Value = -0.01;
    ParamAt(method, "E step").Working.Value = 0.0005;
    ParamAt(method, "Scanrate").Working.Value = 0.001;
    ParamAt(method, "Current Range").Working.Index = kRange10uA;
    ParamAt(method, "Data Options.Area").Working.Value = 1;
    ParamAt(method, "Data Options.Equivalent Weight").Working.Value = 27.9;
    ParamAt(method, "Data Options.Density").Working.Value = 7.86;
    ParamAt(method, "Data Options.Ba").Working.Value = 0.06;
    ParamAt(method, "Data Options.Bc").Working.Value = 0.12;
    ConnectChannel();
    Run();
    EXPECT_EQ(channel.State(), ChannelState::Idle);
    const std::vector<Point> rates = StoredPoints(channel.ResultList());
    ASSERT_GE(rates.size(), 2u);
    for (const Point& rate : rates) {
        SCOPED_TRACE("at " + std::to_string(static_cast<double>(rate.x)) + " s");
        // Within 2 %: Rs adds 0.6 % to the polarisation resistance, and the slope comes from
        // five rows around the sweep's middle row, near but not at the corrosion potential.
        EXPECT_NEAR(static_cast<double>(rate.z), 0.11614, 0.02 * 0.11614);
    }
}

}  // namespace
