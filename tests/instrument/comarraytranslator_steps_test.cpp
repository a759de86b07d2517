// Steps, point intervals and sweeps that the instrument would run otherwise than the method
// asks are refused before anything is written, with the least value the instrument takes.
// A plain Torvane (3000 DAC counts per volt and per current full scale, gains 1) with the
// parameters in use that the method configurator puts in use for each technique.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/comarraytranslator.h"
#include "instrument/tmethodconfigurator.h"
#include "platform/errors.h"
#include "tests/instrument/configurator_test_support.h"
#include "tests/instrument/translator_test_support.h"

namespace {

using translator_test::Entries;
using translator_test::Entry;

// The "Mode" choice.
constexpr std::int32_t kStandard = 0;
constexpr std::int32_t kHiSpeedMode = 1;
constexpr std::int32_t kFastScanMode = 2;

class TranslatorSteps : public translator_test::TranslatorTest {
protected:
    TranslatorSteps() { configurator_test::ApplyModel(record_, configurator_test::Model{}); }

    // A new method of technique (group, technique) in the mode, its parameters in use as the
    // channel's configurator puts them.
    void Choose(std::int32_t group, std::int32_t technique, std::int32_t mode) {
        method_ = std::make_unique<Tmainmethodparameters>();
        configurator_.InstallHandlers(*method_);
        translator_test::SetHeader(*method_, group, technique, 0);
        At("Mode").Working.Index = mode;
        // Each rebuild reads the index of the one before.
        for (int i = 0; i < 3; ++i) method_->RebuildIndex();
    }
    // As a start does: the configuration word, the index, the translation.
    void Start() {
        configurator_.UpdateDconfig(*method_);
        method_->RebuildIndex();
        translator_.Translate(*method_);
    }

    Tmethodconfigurator configurator_{conf_, record_, ProgramParameterFramework(),
                                      ProgramChoiceLists()};
};

std::string Refusal(std::string_view parameter, std::string_view why) {
    return "cannot translate \"" + std::string(parameter) +
           "\" into instrument commands: " + std::string(why) +
           "; change the value and start again";
}

const std::string kPotentialStep =
    " is less than the least step this instrument's potential converter makes, 0.333 mV";

TEST_F(TranslatorSteps, StepsBelowTheConverterAndIntervalsOfNoTickAreRefused) {
    struct Case {
        std::string name;
        std::int32_t group;
        std::int32_t technique;
        std::int32_t mode;
        const char* step;  // the parameter that sets the step or the interval
        double stepValue;
        const char* rate;  // the parameter that sets the rate, or none
        double rateValue;
        // The refusal; none: translated, with these step and interval entries in array order.
        std::optional<std::string> refusal;
        Entries accepted = {};
        std::int32_t currentRange = 4;  // 1 mA
        bool linScanCoding = false;
        bool mirlo = false;
    };
    const std::string eStep015 = Refusal("E step", "0.15 mV" + kPotentialStep);
    const std::string eStep0125 = Refusal("E step", "0.125 mV" + kPotentialStep);
    const std::string iStep =
        Refusal("I step",
                "1.000E-04 mA is less than the least step this instrument's current converter "
                "makes in the 1mA range, 3.3333E-04 mA");
    const Case cases[] = {
        // One count is 0.333 mV: the step rounds to none.
        {"cyclic voltammetry at 20 mV/s", 1, 0, kStandard, "E step", 0.00015, "Scanrate", 0.02,
         eStep015},
        {"the grid's own minimum at 100 mV/s", 1, 0, kStandard, "E step", 0.000125, "Scanrate", 0.1,
         eStep0125},
        {"at 500 mV/s the step, not the interval, is named", 1, 0, kStandard, "E step", 0.00015,
         "Scanrate", 0.5, eStep015},
        {"HiSpeed", 1, 0, kHiSpeedMode, "E step", 0.00015, "Scanrate", 0.02, eStep015},
        {"current averaging", 1, 1, kStandard, "E step", 0.00015, "Scanrate", 0.02, eStep015},
        {"linear sweep", 0, 0, kStandard, "E step", 0.00015, "Scanrate", 0.02, eStep015},
        {"differential pulse", 3, 1, kStandard, "E step", 0.00015, "Scanrate", 0.02, eStep015},
        {"square wave", 3, 2, kStandard, "E step", 0.00015, "SQRWV frequency", 80, eStep015},
        {"AC voltammetry", 3, 3, kStandard, "E step", 0.00015, "Scanrate", 0.02, eStep015},
        {"normal pulse", 3, 6, kStandard, "E step", 0.00015, "Scanrate", 0.02, eStep015},
        {"pulse builder", 3, 7, kStandard, "E step", 0.00015, nullptr, 0, eStep015},
        {"impedance potential scan", 4, 2, kStandard, "E step", 0.00015, nullptr, 0, eStep015},
        {"polarization resistance", 5, 1, kStandard, "E step", 0.00015, "Scanrate", 0.02, eStep015},
        {"tafel", 5, 2, kStandard, "E step", 0.00015, "Scanrate", 0.02, eStep015},
        {"potentiodynamic", 5, 3, kStandard, "E step", 0.00015, "Scanrate", 0.02, eStep015},
        {"cyclic polarization", 5, 4, kStandard, "E step", 0.00015, "Scanrate", 0.02, eStep015},
        {"corrosion rate monitor", 5, 6, kStandard, "E step", 0.00015, "Scanrate", 0.02, eStep015},
        {"galvanostatic sweep, 0.3 counts", 0, 3, kStandard, "I step", 1e-7, "Iscanrate", 1e-5,
         iStep},
        {"galvanostatic cyclic", 1, 3, kStandard, "I step", 1e-7, "Iscanrate", 1e-5, iStep},
        {"impedance current scan", 4, 3, kStandard, "I step", 1e-7, nullptr, 0, iStep},
        // A step of half a count or more rounds to one count, and the point interval is worked
        // out from that count: 0.333 mV per 16.67 ms is 20 mV/s.
        {"0.2 mV is one count",
         1,
         0,
         kStandard,
         "E step",
         0.0002,
         "Scanrate",
         0.02,
         std::nullopt,
         {{36, 0, 1}, {31, 0, 1667}, {31, 1, 1}}},
        // 8000 counts per volt: the grid's minimum is one count, 6.25 ms apart at 20 mV/s.
        {"true linear scan codes 8000 counts per volt",
         1,
         2,
         kStandard,
         "E step",
         0.000125,
         "Scanrate",
         0.02,
         std::nullopt,
         {{36, 0, 1}, {31, 0, 625}, {31, 1, 1}},
         4,
         true},
        // 0.6 counts is one count, 333.3 nA per 33.33 ms: 10 uA/s.
        {"0.2 uA is one current count",
         1,
         3,
         kStandard,
         "I step",
         2e-7,
         "Iscanrate",
         1e-5,
         std::nullopt,
         {{36, 0, 1}, {31, 0, 3333}, {31, 1, 1}}},
        // The quantizer of an 8000-count instrument takes no step below two counts, so one
        // count would run at half the rate.
        {"one count where the least is two",
         1,
         3,
         kStandard,
         "I step",
         1.25e-7,
         "Iscanrate",
         1e-5,
         Refusal("I step",
                 "1.250E-04 mA is less than the least step this instrument's current converter "
                 "makes in the 1mA range, 2.500E-04 mA"),
         {},
         4,
         false,
         true},
        {"two counts where the least is two",
         1,
         3,
         kStandard,
         "I step",
         2.5e-7,
         "Iscanrate",
         1e-5,
         std::nullopt,
         {{36, 0, 2}, {31, 0, 2500}, {31, 1, 1}},
         4,
         false,
         true},
        // 0.333 mV at 100 V/s is 3.3 us apart; the clock ticks every 10 us.
        {"a scan rate whose interval rounds to no tick", 1, 0, kStandard, "E step", 1.0 / 3000,
         "Scanrate", 100,
         Refusal("Scanrate",
                 "its point interval, 3.333 us, is shorter than the shortest this instrument "
                 "times in Standard mode, 10 us")},
        {"the same in HiSpeed mode",
         1,
         0,
         kHiSpeedMode,
         "E step",
         1.0 / 3000,
         "Scanrate",
         100,
         std::nullopt,
         {{36, 0, 1}, {31, 0, 27}, {31, 1, 0}}},
        {"an interval time of no tick", 2, 0, kStandard, "Interval time", 4e-6, nullptr, 0,
         Refusal("Interval time",
                 "its point interval, 4 us, is shorter than the shortest this instrument times "
                 "in Standard mode, 10 us")},
        {"the grid's least interval time in HiSpeed mode", 2, 0, kHiSpeedMode, "Interval time",
         5e-8, nullptr, 0,
         Refusal("Interval time",
                 "its point interval, 0.05 us, is shorter than the shortest this instrument "
                 "times in HiSpeed mode, 0.125 us")},
        // Fewer than one point per 2 ms would make the board's points per instrument point 0.
        {"FastScan with 5 ms between points", 1, 0, kFastScanMode, "E step", 0.001, "Scanrate", 0.2,
         Refusal("Mode",
                 "FastScan mode takes a point interval shorter than 4 ms, and the method's is "
                 "5 ms; shorten it or choose another mode")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record_.Flags().HasLinScan = c.linScanCoding;
        record_.Flags().IsMirlo = c.mirlo;
        Choose(c.group, c.technique, c.mode);
        At("Current Range").Working.Index = c.currentRange;
        ASSERT_TRUE(At(c.step).Working.InUse);
        At(c.step).Working.Value = c.stepValue;
        if (c.rate != nullptr) {
            ASSERT_TRUE(At(c.rate).Working.InUse);
            At(c.rate).Working.Value = c.rateValue;
        }
        if (c.refusal) {
            EXPECT_THAT([&] { Start(); },
                        testing::ThrowsMessage<platform::RangeError>(testing::StrEq(*c.refusal)));
            // The method keeps what the user entered.
            EXPECT_EQ(At(c.step).Working.Value, c.stepValue);
        } else {
            Start();
            EXPECT_EQ(Only({31, 36}), c.accepted);
        }
    }
}

TEST_F(TranslatorSteps, MixedModeSweepsMustMoveAStepPerPoint) {
    // Stage 1 sweeps from 0 V; at 0.2 s between points one count (0.333 mV) per point is
    // 1.67 mV/s, and 0.8 mV/s moves 0.16 mV, which rounds to no count.
    struct Case {
        std::string name;
        std::int32_t mode;  // of the stage: 0 potential, 1 current control
        const char* sweep;
        double rate;
        std::optional<std::string> refusal;
        std::uint16_t step = 0;
    };
    const Case cases[] = {
        {"potential sweep too slow", 0, "SweepE", 0.0008,
         Refusal("Stages",
                 "the sweep of stage 1 at 0.8 mV/s moves less than the least step of this "
                 "instrument's potential converter from one point to the next; at a point "
                 "interval of 0.2 s it must sweep at least 1.67 mV/s")},
        {"potential sweep of one count per point", 0, "SweepE", 0.0017, std::nullopt, 1},
        // On the 1 mA range one count is 333.3 nA: 0.5 uA/s moves 0.1 uA per point.
        {"current sweep too slow", 1, "SweepI", 5e-7,
         Refusal("Stages",
                 "the sweep of stage 1 at 0.0005 mA/s moves less than the least step of this "
                 "instrument's current converter from one point to the next; at a point "
                 "interval of 0.2 s it must sweep at least 0.0017 mA/s")},
        {"current sweep of one count per point", 1, "SweepI", 2e-6, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(2, 2, kStandard);
        At("Current Range").Working.Index = 4;
        Set("Interval time", 0.2);
        SetRows("Stages", 1);
        SetChoice("Stages.Mode[1]", c.mode);
        const std::string sweep = std::string("Stages.Properties[1].") + c.sweep;
        SetOn(sweep, true);
        Set(sweep + ".scanrate", c.rate);
        if (c.refusal) {
            EXPECT_THAT([&] { Start(); },
                        testing::ThrowsMessage<platform::RangeError>(testing::StrEq(*c.refusal)));
        } else {
            Start();
            EXPECT_EQ(Only({63}), (Entries{{63, 1, c.step}}));
        }
    }
}

}  // namespace
