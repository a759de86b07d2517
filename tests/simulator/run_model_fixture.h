#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "instrument/comdespatcher.h"
#include "instrument/link_host.h"
#include "instrument/qvb_direct.h"
#include "instrument/usb_drv1.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "simulator/cell_models.h"
#include "simulator/run_model.h"
#include "simulator/simulated_instrument.h"
#include "tests/data/tmeasdata_man_test_support.h"
#include "tests/instrument/translator_test_support.h"
#include "tests/support/temp_dir.h"

namespace simulator {

// One stored point: x, the current and the third column.
struct Point {
    long double x;
    long double current;
};

// The road of a measurement without the channel object: a method set translated by the
// channel's translator, uploaded and started through the despatcher on a simulated instrument
// running the cell, and the records parsed into a data manager wired as a channel wires it. The
// host record takes its calibration from the instrument, as a connect does.
class RunModelTest : public testing::Test, public translator_test::MethodUnderTest {
protected:
    RunModelTest() {
        UsbPorts().Reset();
        EXPECT_TRUE(ProgramDataHandlingOptions().Load(temp.Path()).empty());
        ProgramDataHandlingOptions().SetProjectName("tempfiles");
        platform::SimulatedFtdiInfo info;
        info.serialNumber = "KXA04001";
        bridge = &d2xx.AddDevice(info);
        instrument = std::make_unique<SimulatedInstrument>(*bridge);
        model = std::make_unique<RunModel>(*instrument, clock, CellModel::Resistor(1000));
        despatch = std::make_unique<Tdespatch>(1, record_, PortLibraries{d2xx}, clock, host);
        std::vector<SlotListEntry> names;
        despatch->Port().EnumerateDevices(names);
        despatch->Port().SetOpen(true);
        despatch->SetDeviceConf(&conf_);

        list = std::make_unique<TkxResultlist>(0, clock);
        list->SetResultContainer(&results);
        calc.SetCalibration(record_, conf_);
        manager = std::make_unique<Tmeasdata_man>(0, clock);
        manager->Wire({.resultList = *list,
                       .record = record_,
                       .deviceConf = conf_,
                       .dataCalc = &calc,
                       .channel = &channel});
        despatch->SetDataManager(manager.get());
        despatch->SetChannel(&channel);
    }
    ~RunModelTest() override {
        despatch.reset();
        manager.reset();
        list->SetResultContainer(nullptr);
        list.reset();
        model.reset();
        UsbPorts().Reset();
        ProgramDataHandlingOptions().Reset();
        ProgramDataLibraryState().Reset();
    }

    // What a connect does for the conversions: the instrument's calibration into the record.
    bool ReadCalibration() {
        TQVBdirectcontrol direct(record_, clock, host);
        direct.SetDespatcher(despatch.get());
        return direct.ReadCalibration();
    }

    // The start of a run: the set goes into the result list, the data manager prepares, the
    // translated array is uploaded and the scan started; then the host polls every 20 ms
    // until the scan ended.
    void Run(std::uint32_t limitMs = 600'000) {
        Start();
        PollFor(limitMs);
    }
    void Start() {
        Translate();
        // The list's copy of the set uses what the channel's set uses.
        list->CurrentMethod.Assign(*method_);
        for (std::int32_t i = 1; i <= method_->Count(); ++i)
            list->CurrentMethod.Param(i).Working.InUse = method_->Param(i).Working.InUse;
        // The copy reads choices back through the program's choice lists, which only a
        // configurator fills for the method's group: the technique keeps the set's index.
        list->CurrentMethod.Param(2).Working.Index = method_->Param(2).Working.Index;
        list->CurrentMethod.RebuildIndex();
        manager->StartMeasurement();
        ASSERT_TRUE(despatch->UploadMethod(translator_.Data()));
        channel.state = ChannelState::Measuring;
        despatch->StartScan(0, 0);
    }
    void PollFor(std::uint32_t limitMs) {
        for (std::uint32_t t = 0; t < limitMs && despatch->Mode() == LinkMode::Scan; t += 20) {
            clock.Advance(20);
            despatch->Poll();
        }
    }

    // Every stored point of the run, across its results.
    std::vector<Point> Stored() const {
        std::vector<Point> points;
        for (std::int32_t i = 1; i <= list->Count(); ++i) {
            const TZtLine& line = list->GetResult(i);
            for (std::int32_t row = 1; row <= line.Count(); ++row)
                points.push_back({line.Get(1, row), line.Get(2, row)});
        }
        return points;
    }

    // Each stored point: x as expected (to rounding) and the current within one count of the
    // current ADC on range r.
    void ExpectPoints(const std::vector<long double>& xs, const std::vector<long double>& currents,
                      std::uint8_t r) {
        const std::vector<Point> points = Stored();
        ASSERT_EQ(points.size(), currents.size());
        const long double count = conf_.CurrentPerCount(r);
        for (std::size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i + 1));
            EXPECT_NEAR(static_cast<double>(points[i].x), static_cast<double>(xs[i]), 1e-12);
            EXPECT_NEAR(static_cast<double>(points[i].current), static_cast<double>(currents[i]),
                        static_cast<double>(count));
        }
    }

    TempDir temp;
    platform::VirtualClock clock{0, 45000.5};
    platform::SimulatedD2xx d2xx{clock};
    platform::SimulatedFtdiDevice* bridge = nullptr;
    std::unique_ptr<SimulatedInstrument> instrument;
    std::unique_ptr<RunModel> model;
    NullLinkHost host;
    std::unique_ptr<Tdespatch> despatch;
    TZtdata results;
    std::unique_ptr<TkxResultlist> list;
    Tdatacalc calc{1};
    data_test::FakeMeasurementChannel channel;
    std::unique_ptr<Tmeasdata_man> manager;
};

}  // namespace simulator
