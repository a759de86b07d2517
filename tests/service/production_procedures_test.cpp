#include "service/production_procedures.h"

#include <gmock/gmock.h>

#include <memory>
#include <vector>

#include "data/tdatacalc.h"
#include "instrument/envoptionfile.h"
#include "parameters/service_test_sets.h"
#include "platform/real48.h"
#include "tests/service/test_procedures_fixture.h"

namespace {

using service_test::ProcedureTest;
using testing::ElementsAre;
using testing::ElementsAreArray;

class ProductionProcedures : public ProcedureTest {
protected:
    void SetUp() override {
        ProcedureTest::SetUp();
        production = std::make_unique<Ttestparameters>();
    }
    void TearDown() override {
        production.reset();
        ProcedureTest::TearDown();
    }

    ProductionRun Run(TestModel model = {}) {
        return ProductionRun{Channel(), clock, *production, window, model, *host};
    }
    double Value(std::int32_t group, const std::string& name) {
        return FindTestItem(TestGroupSet(*production, group), name)->Working.Value;
    }

    // The calibration block the instrument holds and answers to its read-back: its words and
    // reals at the offsets given, the rest zero.
    void AnswerCalibration(const std::vector<std::pair<std::size_t, std::uint16_t>>& words,
                           const std::vector<std::pair<std::size_t, long double>>& reals) {
        std::vector<std::uint8_t> block(envoption_layout::kCalibrationBlockBytes, 0);
        for (const auto& [offset, word] : words) {
            block[offset] = static_cast<std::uint8_t>(word & 0xFF);
            block[offset + 1] = static_cast<std::uint8_t>(word >> 8);
        }
        for (const auto& [offset, value] : reals) {
            const auto bytes = platform::EncodeReal48(value);
            std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<long>(offset));
        }
        std::copy(block.begin(), block.end(), model->Record().CalibrationBlock().begin());
        model->ServeRecord();
    }

    std::unique_ptr<Ttestparameters> production;
};

// The gains 2 .. 16384 of both stages come from reals 30 + 6(k - 1) and 194 + 6(k - 1) of the
// block read back after routine 12; chosen exactly representable, so they compare exactly.
TEST_F(ProductionProcedures, LogdacReadsTheGainsBackFromTheCalibrationBlock) {
    std::vector<std::pair<std::size_t, long double>> reals;
    for (std::size_t k = 1; k <= 14; ++k) {
        reals.push_back({30 + 6 * (k - 1), 1.0L + static_cast<long double>(k) / 64});
        reals.push_back({194 + 6 * (k - 1), 1.0L - static_cast<long double>(k) / 128});
    }
    AnswerCalibration({}, reals);
    ProductionRun run = Run();
    RunLogdacTest(run);
    EXPECT_THAT(CommandWords(1), ElementsAre(12));  // the internal routine run
    EXPECT_EQ(Value(4, "gain2 X"), 1.0 + 1.0 / 64);
    EXPECT_EQ(Value(4, "gain2 Y"), 1.0 - 1.0 / 128);
    EXPECT_EQ(Value(4, "gain256 X"), 1.0 + 8.0 / 64);
    EXPECT_EQ(Value(4, "gain16384 X"), 1.0 + 14.0 / 64);
    EXPECT_EQ(Value(4, "gain16384 Y"), 1.0 - 14.0 / 128);
    EXPECT_EQ(window.refreshes, 1);
}

// The routines in their order, then what they left in the instrument's calibration block
// (the simulator runs them on its own record) into the items: words and reals at the offsets
// of the table; the trim DACs only on the models that have them.
TEST_F(ProductionProcedures, PgaReadsWhatTheInstrumentsRoutinesFound) {
    struct Field {
        const char* name;
        std::size_t offset;
        bool real;
    };
    const Field fields[] = {
        {"biasdac X", 10, false},     {"biasdac Y", 174, false},  {"ADCoffset X", 12, true},
        {"ADCoffset Y", 176, true},   {"ADCgain X", 18, true},    {"ADCgain Y", 182, true},
        {"shortgain X", 120, true},   {"shortgain Y", 284, true}, {"pDAC offset", 338, false},
        {"acDAC offset", 852, false}, {"acDAC gain", 840, true},  {"BiStat offset", 868, false},
        {"Trimdac[1]", 870, false},   {"Trimdac[5]", 878, false},
    };
    struct Case {
        const char* label;
        TestModel model;
        std::vector<std::uint16_t> routines;
        bool trimdacs;
    };
    TestModel bit9;
    bit9.OptionBit9 = true;
    TestModel gemmelS;
    gemmelS.GemmelS = true;
    const Case cases[] = {
        {"plain", TestModel{}, {1, 11, 2, 19, 22, 18}, false},
        {"option bit 9", bit9, {1, 11, 2, 19, 22, 53, 18}, true},
        {"GemmelS", gemmelS, {1, 11, 2, 19, 22, 18}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        production = std::make_unique<Ttestparameters>();
        instruments[0]->ClearFrames();
        AnswerCalibration({{870, 1001}, {872, 1002}, {874, 1003}, {876, 1004}, {878, 1005}}, {});
        ProductionRun run = Run(c.model);
        RunPgaTest(run);
        EXPECT_THAT(CommandWords(1), ElementsAreArray(c.routines));
        const std::uint8_t* block = model->Record().CalibrationBlock().data();
        for (const Field& f : fields) {
            SCOPED_TRACE(f.name);
            const bool trimdac = std::string(f.name).starts_with("Trimdac");
            const long double held = f.real ? platform::DecodeReal48(block + f.offset)
                                            : platform::ReadU16Le(block + f.offset);
            EXPECT_EQ(Value(1, f.name), trimdac && !c.trimdacs ? 32768 : static_cast<double>(held));
        }
        EXPECT_EQ(Value(1, "Trimdac[5]"), c.trimdacs ? 1005 : 32768);
    }
}

// Each reading is the X word converted at gain stage 0; the values combine them as the
// formulas say: "Meas gain" = -B / 2.5, "Apply gain" = A / B, "DAC fine" the difference of two
// readings, the AC values negated except "AC in".
TEST_F(ProductionProcedures, SignalsCombineTheReadingsByTheirFormulas) {
    const std::uint16_t words[] = {52000, 12000, 30000, 20000, 29000, 21000, 33000, 34000, 35000};
    for (std::uint16_t x : words) AnswerAdc(x, 0);
    Tdatacalc& calc = Channel().DataCalc();
    std::vector<long double> v;
    for (std::uint16_t x : words) v.push_back(calc.CorrectAnalogIn1(0, x));
    ProductionRun run = Run();
    RunSignalsTest(run);
    const auto near = [](long double value) {
        return testing::DoubleNear(static_cast<double>(value), 1e-12);
    };
    EXPECT_THAT(window.Names(),
                ElementsAre("Meas gain", "Apply gain", "AcDAC LO", "AcDAC HI", "DAC fine", "mDAC",
                            "AC DIV 32", "AC DIV 500", "AC DIV gnd", "AC in"));
    EXPECT_THAT(Value(2, "Meas gain"), near(-v[1] / 2.5L));
    EXPECT_THAT(Value(2, "Apply gain"), near(v[0] / v[1]));
    EXPECT_THAT(Value(2, "AcDAC LO"), near(-v[2]));
    EXPECT_THAT(Value(2, "AcDAC HI"), near(-v[3]));
    EXPECT_THAT(Value(2, "DAC fine"), near(-v[4] + v[2]));
    EXPECT_THAT(Value(2, "mDAC"), near(-v[5]));
    EXPECT_THAT(Value(2, "AC DIV 32"), near(-v[6]));
    EXPECT_THAT(Value(2, "AC DIV 500"), near(-v[7]));
    EXPECT_THAT(Value(2, "AC DIV gnd"), near(-v[8]));
    // sDAC 1 goes back to 41819 without the trim-DAC models.
    const auto sdacs = DirectWords(direct_command::kSetSdac);
    ASSERT_FALSE(sdacs.empty());
    EXPECT_EQ(sdacs.back(), std::make_pair(std::uint16_t{1}, std::uint16_t{41819}));
}

// On a GemmelS "AC DIV 500" is not measured, and the peripherals test stores no busy, analog
// output 2, digital input 2, analog input 3 to 8 or alarm items.
TEST_F(ProductionProcedures, GemmelSLeavesOutWhatItDoesNotHave) {
    TestModel gemmelS;
    gemmelS.GemmelS = true;
    ProductionRun run = Run(gemmelS);
    RunSignalsTest(run);
    EXPECT_THAT(window.Names(), testing::Not(testing::Contains("AC DIV 500")));
    window.stored.clear();
    RunPeripheralsTest(run);
    EXPECT_THAT(
        window.Names(),
        ElementsAre("+5V", "Digout 1 LO", "Digout 1 HI", "Digout 2 LO", "Digout 2 HI",
                    "Digout 3 LO", "Digout 3 HI", "AnOut 1 LO", "AnOut 1 HI", "Agnd", "Digin 1 LO",
                    "Digin 1 HI", "An in 1 LO", "An in 1 HI", "An in 2 LO", "An in 2 HI"));
}

// The analog inputs read the volts the instrument's inputs carry; the digital inputs their
// state as 1 or 0.
TEST_F(ProductionProcedures, PeripheralsReadTheInputs) {
    answers->SetAnalogInput(1, 1.5L);
    answers->SetAnalogInput(2, -0.75L);
    answers->SetDigitalInputs(true, false);
    ProductionRun run = Run();
    RunPeripheralsTest(run);
    EXPECT_NEAR(Value(3, "An in 1 LO"), 1.5, 1e-3);
    EXPECT_NEAR(Value(3, "An in 2 HI"), -0.75, 1e-3);
    EXPECT_EQ(Value(3, "Digin 1 LO"), 1);
    EXPECT_EQ(Value(3, "Digin 2 HI"), 0);
    EXPECT_EQ(window.stored.size(), 36u);
}

TEST(ProductionHelpers, AnalogInputMuxCodes) {
    const std::uint8_t expected[] = {0, 8, 12, 9, 13, 10, 14, 11, 15, 0};
    for (std::int32_t n = 0; n <= 9; ++n) EXPECT_EQ(AnalogInputMuxCode(n), expected[n]) << n;
}

}  // namespace

namespace {

// Groups 5, 6, 7 and 9 end with the cell off in range 3 at 0 V, on every model and also when
// Abort stopped them at their first check.
TEST_F(ProductionProcedures, CurrentRangeAndDcTestsEndWithTheCellOff) {
    using Procedure = void (*)(ProductionRun&);
    const struct {
        const char* label;
        Procedure procedure;
    } procedures[] = {{"CR high", RunCrHighTest},
                      {"CR low", RunCrLowTest},
                      {"CR BiStat", RunCrBistatTest},
                      {"DC", RunDcTest}};
    TestModel brisane;
    brisane.Brisane = true;
    for (const auto& p : procedures) {
        for (const bool aborted : {false, true}) {
            for (const TestModel& model : {TestModel{}, brisane}) {
                SCOPED_TRACE(std::string(p.label) + (aborted ? " aborted" : "") +
                             (model.Brisane ? " Brisane" : ""));
                window.aborted = aborted;
                ProductionRun run = Run(model);
                p.procedure(run);
                EXPECT_FALSE(Settings().cellOn);
                EXPECT_EQ(Settings().connection, 0);
                EXPECT_EQ(Settings().currentRange, 3);
                EXPECT_EQ(Settings().dacCode, Channel().DeviceConf().PotentialToDac(0));
            }
        }
    }
}

// An abort after the first pair of the CR low test leaves the other ranges unmeasured.
TEST_F(ProductionProcedures, CrLowStopsAtTheAbortAfterItsFirstPair) {
    window.aborted = true;
    ProductionRun run = Run();
    RunCrLowTest(run);
    EXPECT_THAT(window.Names(), ElementsAre("10mA offset", "10mA gain"));
}

// Abort pressed before the first item ends the signal and peripheral tests after the items
// measured together first; the closing steps still put the DACs and switches back.
TEST_F(ProductionProcedures, SignalsAndPeripheralsStopAtTheAbortAfterTheirFirstItem) {
    using Procedure = void (*)(ProductionRun&);
    const struct {
        const char* label;
        Procedure procedure;
        std::vector<std::string> stored;
    } cases[] = {{"signals", RunSignalsTest, {"Meas gain", "Apply gain"}},
                 {"peripherals", RunPeripheralsTest, {"+5V"}}};
    window.aborted = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        window.stored.clear();
        const int refreshes = window.refreshes;
        ProductionRun run = Run();
        c.procedure(run);
        EXPECT_EQ(window.Names(), c.stored);
        EXPECT_EQ(window.refreshes, refreshes + 1);
    }
    // sDAC 1 back at 41819 after the signals, the analog outputs at 0 after the peripherals.
    const auto sdacs = DirectWords(direct_command::kSetSdac);
    EXPECT_THAT(sdacs, testing::Contains(std::make_pair(std::uint16_t{1}, std::uint16_t{41819})));
    ASSERT_GE(sdacs.size(), 2u);
    EXPECT_THAT(std::vector(sdacs.end() - 2, sdacs.end()),
                ElementsAre(std::make_pair(std::uint16_t{4}, std::uint16_t{0}),
                            std::make_pair(std::uint16_t{5}, std::uint16_t{0})));
}

// The DC values from scripted averaged readings: the compliance voltage 4 k VY (k = 2.5, 1 on
// a Brisane), the applied potential 10 VX, the current limit VX / 100.
TEST_F(ProductionProcedures, DcTestScalesItsReadings) {
    Tdatacalc& calc = Channel().DataCalc();
    const std::uint16_t x = 40000;
    const std::uint16_t y = 45000;
    for (const bool brisane : {false, true}) {
        SCOPED_TRACE(brisane ? "Brisane" : "plain");
        script.clear();
        for (int i = 0; i < 12; ++i)
            Answer(direct_query::kReadAdcAveraged, {0x40, 0x9C, 0xC8, 0xAF});
        TestModel model;
        model.Brisane = brisane;
        ProductionRun run = Run(model);
        RunDcTest(run);
        const long double vx = calc.CorrectAnalogIn1(0, x);
        const long double vy = calc.CorrectAnalogIn2(0, y);
        const long double k = brisane ? 1.0L : 2.5L;
        EXPECT_DOUBLE_EQ(Value(9, "Vce max"), static_cast<double>(4 * k * vy));
        EXPECT_DOUBLE_EQ(Value(9, "Vappl max"), static_cast<double>(10 * vx));
        EXPECT_DOUBLE_EQ(Value(9, "Vmeas min"), static_cast<double>(k * vy));
        EXPECT_DOUBLE_EQ(Value(9, "Imax"), static_cast<double>(vx / 100));
        const std::vector<std::string> names = window.Names();
        EXPECT_EQ(std::count(names.begin(), names.end(), "Imax hi"), brisane ? 0 : 1);
        window.stored.clear();
    }
}

}  // namespace

namespace {

// One averaged reading as the instrument saw it: the ranges set before it and its sample count.
struct Reading {
    int range;
    int we2Range;
    int count;
    bool operator==(const Reading&) const = default;
};

// The range pairs of groups 5, 6 and 7 on scripted readings: each pair reads its base and its
// loaded (or 1 V) condition in its range, and stores offset := a and gain := b - a (five times
// that for 10A), a and b being VX, or VY of the second electrode for BiStat. Low ranges from
// 10uA down average 8 samples, the others 2; each pair selects its ITEST load and releases it.
TEST_F(ProductionProcedures, RangePairsStoreOffsetAndGainFromScriptedReadings) {
    using Procedure = void (*)(ProductionRun&);
    const char* const names[] = {"10A",  "1A",  "100mA", "10mA", "1mA", "100uA",
                                 "10uA", "1uA", "100nA", "10nA", "1nA"};
    const struct {
        const char* label;
        Procedure procedure;
        std::int32_t group;
        std::vector<int> ranges;
        std::vector<int> loads;  // the ITEST code of each pair
        bool secondElectrode;
    } cases[] = {
        {"CR high", RunCrHighTest, 5, {0, 1, 2}, {-1, -1, 1}, false},
        {"CR low", RunCrLowTest, 6, {3, 4, 5, 6, 7, 8, 9, 10}, {2, 3, 4, 5, 6, 7, 8, 9}, false},
        {"CR BiStat", RunCrBistatTest, 7, {3, 4, 5, 6, 7, 8, 9}, {2, 3, 4, 5, 6, 7, 8}, true},
    };
    const Tdatacalc& calc = Channel().DataCalc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        script.clear();
        window.stored.clear();
        instruments[0]->ClearFrames();
        const auto x = [](std::size_t i) { return static_cast<std::uint16_t>(30000 + 1000 * i); };
        const auto y = [](std::size_t i) { return static_cast<std::uint16_t>(20000 + 700 * i); };
        for (std::size_t i = 0; i < 2 * c.ranges.size(); ++i) {
            const std::uint16_t wx = x(i);
            const std::uint16_t wy = y(i);
            Answer(direct_query::kReadAdcAveraged,
                   {static_cast<std::uint8_t>(wx & 0xFF), static_cast<std::uint8_t>(wx >> 8),
                    static_cast<std::uint8_t>(wy & 0xFF), static_cast<std::uint8_t>(wy >> 8)});
        }

        ProductionRun run = Run();
        c.procedure(run);

        std::vector<Reading> readings;
        std::vector<int> loads;
        int range = -1;
        int we2Range = -1;
        for (const simulator::HostFrame& f : instruments[0]->Frames()) {
            if (f.lead == 'B' && f.body[0] == 19) range = f.body[1];
            if (f.lead == 'B' && f.body[0] == 20) we2Range = f.body[1];
            if (f.lead == 'Q' && f.body[0] == direct_query::kReadAdcAveraged)
                readings.push_back({range, c.secondElectrode ? we2Range : -1,
                                    platform::ReadU16Le(&f.body[5])});  // the third word
        }
        for (const auto& [sequence, code] : DirectWords(direct_command::kSendItestCode))
            loads.push_back(sequence - 10);

        std::vector<Reading> expectedReadings;
        std::vector<int> expectedLoads;
        for (std::size_t k = 0; k < c.ranges.size(); ++k) {
            const int r = c.ranges[k];
            const Reading reading{r, c.secondElectrode ? r - 3 : -1, r > 5 ? 8 : 2};
            expectedReadings.insert(expectedReadings.end(), {reading, reading});
            expectedLoads.insert(expectedLoads.end(), {c.loads[k], 255});

            const std::string name = names[r];
            SCOPED_TRACE(name);
            const auto volts = [&](std::size_t i) {
                return c.secondElectrode ? calc.CorrectAnalogIn2(0, y(i))
                                         : calc.CorrectAnalogIn1(0, x(i));
            };
            const long double a = volts(2 * k);
            const long double b = volts(2 * k + 1);
            EXPECT_DOUBLE_EQ(Value(c.group, name + " offset"), static_cast<double>(a));
            EXPECT_DOUBLE_EQ(Value(c.group, name + " gain"),
                             static_cast<double>((b - a) * (r == 0 ? 5 : 1)));
        }
        EXPECT_EQ(readings, expectedReadings);
        if (c.secondElectrode) loads.erase(loads.begin());  // the release it starts with
        loads.resize(std::min(loads.size(), expectedLoads.size()));
        EXPECT_EQ(loads, expectedLoads);
    }
}

}  // namespace
