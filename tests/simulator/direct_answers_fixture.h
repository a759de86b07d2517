#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/tdatacalc.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "instrument/tdevice_conf.h"
#include "instrument/usb_drv1.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "simulator/simulated_instrument.h"
#include "tests/instrument/link_fakes.h"

namespace simulator {

constexpr long double kRs = 100, kRct = 1000, kCdl = 1e-6;
constexpr std::uint8_t kRange1mA = 4;
constexpr std::uint8_t kRange10uA = 6;

// The host side of one link to a simulated instrument with a Randles cell: the channel's
// command objects and conversions, the record calibrated from the instrument as a connect
// leaves it.
class DirectAnswersTest : public testing::Test {
protected:
    DirectAnswersTest() {
        UsbPorts().Reset();
        platform::SimulatedFtdiInfo info;
        info.serialNumber = "KXA04001";
        instrument = std::make_unique<SimulatedInstrument>(d2xx.AddDevice(info));
        model = std::make_unique<RunModel>(*instrument, clock, CellModel::Randles(kRs, kRct, kCdl));
        answers = std::make_unique<DirectAnswers>(*instrument, *model, clock);
        despatch = std::make_unique<Tdespatch>(1, record, PortLibraries{d2xx}, clock, host);
        despatch->SetDataManager(&data);
        std::vector<SlotListEntry> names;
        despatch->Port().EnumerateDevices(names);
        despatch->Port().SetOpen(true);
        conf.SetRecord(record);
        despatch->SetDeviceConf(&conf);
        control.SetDespatcher(despatch.get());
        direct.SetDespatcher(despatch.get());
        EXPECT_TRUE(direct.ReadCalibration());
        calc.SetCalibration(record, conf);
    }
    ~DirectAnswersTest() override {
        despatch.reset();
        answers.reset();
        model.reset();
        UsbPorts().Reset();
    }

    struct Sampled {
        long double amperes;
        long double volts;
        std::uint8_t range;
        std::uint8_t status;
        // The second word read as the second working electrode's current, as on a BiStat
        // connection, with the second range the sample reports.
        long double secondAmperes;
        std::uint16_t secondWord;
        std::uint8_t secondRange;
    };
    // The "sample" query converted as the direct page converts it, and the alarm state.
    Sampled SampleNow() {
        std::uint16_t potential = 0;
        std::uint16_t current = 0;
        std::array<std::uint8_t, 4> ranges{};
        EXPECT_TRUE(direct.Sample(potential, current, ranges));
        return {calc.RawToCurrent(current, ranges[2], ranges[0]),
                calc.RawToPotential(potential, ranges[1]),
                ranges[2],
                direct.ReadAlarmState(),
                calc.RawToWE2Current(potential, ranges[3], ranges[1]),
                potential,
                ranges[3]};
    }

    // Host lines that report a failed exchange.
    std::vector<std::string> Failures() const {
        std::vector<std::string> found;
        for (const std::string& line : host.lines)
            if (line.find("time") != std::string::npos || line.find("error") != std::string::npos ||
                line.find("failed") != std::string::npos)
                found.push_back(line);
        return found;
    }

    platform::VirtualClock clock;
    platform::SimulatedD2xx d2xx{clock};
    std::unique_ptr<SimulatedInstrument> instrument;
    std::unique_ptr<RunModel> model;
    std::unique_ptr<DirectAnswers> answers;
    TEnvoptionfile record;
    Tdevice_conf conf;
    Tdatacalc calc{1};
    RecordingLinkHost host;
    RecordingDataManager data;
    std::unique_ptr<Tdespatch> despatch;
    Tinstrumentcontrol control;
    TQVBdirectcontrol direct{record, clock, host};
};

}  // namespace simulator
