#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/tdatacalc.h"
#include "instrument/protocol_codes.h"
#include "instrument/qvb_direct.h"
#include "service/service_values.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "tests/channel/channel_test_support.h"

namespace loads_test {

// One frame the host sent, with the virtual time it arrived.
struct TimedFrame {
    std::uint32_t ms = 0;
    char lead = 0;
    std::vector<std::uint8_t> body;
};

// Channel 1 connected to a simulated instrument that answers the direct control with its
// internal loads and test fixtures (the cell behind them a 1 kOhm resistor), its calibration
// read into the channel's record. Every frame is logged with its time; OnQueryHook may replace
// a query's answer before the simulator's.
class LoadsChannelTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        Build(1);
        ProgramChannels().CurrentChannel = 1;
        simulator::SimulatedInstrument& instrument = *instruments.front();
        model = std::make_unique<simulator::RunModel>(instrument, clock,
                                                      simulator::CellModel::Resistor(1e3L));
        answers = std::make_unique<simulator::DirectAnswers>(instrument, *model, clock);
        auto frameHandler = instrument.OnFrame;
        instrument.OnFrame = [this, frameHandler](const simulator::HostFrame& frame) {
            log.push_back({clock.TickCount(), static_cast<char>(frame.lead), frame.body});
            return frameHandler ? frameHandler(frame) : std::nullopt;
        };
        auto queryHandler = instrument.OnQuery;
        instrument.OnQuery = [this, queryHandler](std::uint8_t code,
                                                  std::span<const std::uint8_t> parameters,
                                                  std::span<std::uint8_t, 8> result) {
            if (OnQueryHook) {
                if (auto status = OnQueryHook(code, parameters, result)) return *status;
            }
            return queryHandler ? queryHandler(code, parameters, result) : std::uint8_t{0};
        };
        Connect(1);
        ASSERT_TRUE(Channel().DirectControl().ReadCalibration());
        log.clear();
    }
    void TearDown() override {
        if (!instruments.empty()) {
            instruments.front()->OnFrame = nullptr;
            instruments.front()->OnQuery = nullptr;
        }
        answers.reset();
        channels.reset();
        model.reset();
        ChannelTest::TearDown();
        ProgramServiceValues().Reset();
    }

    Ttorvane0& Channel() { return channels->GetChannel(1); }

    // The bodies of the logged frames with lead and first byte (code).
    std::vector<TimedFrame> Frames(char lead, int code = -1) const {
        std::vector<TimedFrame> found;
        for (const TimedFrame& f : log)
            if (f.lead == lead && (code < 0 || (!f.body.empty() && f.body[0] == code)))
                found.push_back(f);
        return found;
    }

    // The raw word that the channel's conversion reads as amperes in range at gain stage 0,
    // for scripting readings.
    std::uint16_t CurrentWord(std::uint8_t range, long double amperes) {
        const Tdatacalc& calc = Channel().DataCalc();
        return Invert([&](std::uint16_t w) { return calc.RawToCurrent(w, range, 0); }, amperes);
    }
    std::uint16_t WE2Word(std::uint8_t range, long double amperes) {
        const Tdatacalc& calc = Channel().DataCalc();
        return Invert([&](std::uint16_t w) { return calc.RawToWE2Current(w, range, 0); }, amperes);
    }

    template <typename F>
    static std::uint16_t Invert(F f, long double target) {
        const long double a = f(0);
        const long double b = (f(65535) - a) / 65535;
        const long double w = std::round((target - a) / b);
        return static_cast<std::uint16_t>(std::clamp(w, 0.0L, 65535.0L));
    }

    std::function<std::optional<std::uint8_t>(std::uint8_t code,
                                              std::span<const std::uint8_t> parameters,
                                              std::span<std::uint8_t, 8> result)>
        OnQueryHook;
    std::unique_ptr<simulator::RunModel> model;
    std::unique_ptr<simulator::DirectAnswers> answers;
    std::vector<TimedFrame> log;
};

// Writes a 16-bit word into a query's answer bytes (little-endian).
inline void PutWord(std::span<std::uint8_t, 8> result, std::size_t index, std::uint16_t word) {
    result[2 * index] = static_cast<std::uint8_t>(word & 0xFF);
    result[2 * index + 1] = static_cast<std::uint8_t>(word >> 8);
}

}  // namespace loads_test
