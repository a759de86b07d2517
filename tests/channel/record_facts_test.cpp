#include "channel/record_facts.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "instrument/envoptionfile.h"
#include "tests/instrument/configurator_test_support.h"

namespace {

using namespace configurator_test;

constexpr std::uint16_t kReportsBit13 = 1U << 13;  // on a Brisane: the extended current ranges

// A record as the link leaves it after a connect, with the power edition it read.
TEnvoptionfile Record(const Model& model, std::uint8_t powerEdition = 0) {
    TEnvoptionfile record;
    ApplyModel(record, model);
    record.Flags().PowerEdition = powerEdition;
    return record;
}

TEST(RecordInstrumentFacts, AnswersWithTheBoundRecordsModelAndOptions) {
    constexpr long double kMargin = 1.066667L;  // of the models other than Brisane and Mirlo
    struct Case {
        const char* name;
        TEnvoptionfile record;
        InstrumentFacts facts;
        long double maxPotential;
    };
    const Case cases[] = {
        {"plain Torvane",
         Record({.reported = kReportsHiSens}),
         {.HighSensitivity = true},
         10.0001L * kMargin},
        {"Brisane plus type II with the extended current ranges",
         Record({.letter = 'B', .reported = kReportsBit13, .options = kOptPlus | kOptTypeII}),
         {.Brisane = true,
          .BrisanePlus = true,
          .BrisanePlusTypeII = true,
          .BrisaneExtendedCurrent = true},
         10.0001L},
        {"Brisane of power edition 2",
         Record({.letter = 'B', .reported = 0}, 2),
         {.Brisane = true, .PowerEdition = 2},
         20.0001L},
        {"Mirlo", Record({.reported = kReportsMirlo}), {.Brisane = true, .Mirlo = true}, 4.0001L},
        {"Dunmere with booster, 32 electrodes, extended range and E50 module",
         Record(
             {.reported = kReportsBit8 | kReportsBit9,
              .options = kOptBooster | kOptBoosterTypeII | kOptTessel32 | kOptExtended | kOptE50}),
         {.Dunmere = true,
          .Booster = true,
          .Tessel32 = true,
          .ExtendedRange = true,
          .E50Module = true},
         20.0001L * kMargin / 50},
    };
    RecordInstrumentFacts facts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        facts.Bind(&c.record);
        EXPECT_EQ(facts.Facts(), c.facts);
        EXPECT_DOUBLE_EQ(static_cast<double>(facts.MaxPotential()),
                         static_cast<double>(c.maxPotential));
    }
    facts.Bind(nullptr);
    EXPECT_EQ(facts.Facts(), InstrumentFacts{});
    EXPECT_EQ(facts.MaxPotential(), PlainInstrumentFacts().MaxPotential());
}

// The range full scales are the program's: a type II booster widens them only while its
// record is the current one, whichever record the facts are bound to.
TEST(RecordInstrumentFacts, FullScalesFollowTheCurrentRecord) {
    TEnvoptionfile boosted = Record({.options = kOptBooster | kOptBoosterTypeII});
    TEnvoptionfile plain = Record({});
    RecordInstrumentFacts facts;
    facts.Bind(&boosted);
    InstrumentRecords().SetCurrentInstrumentRecord(&plain);
    EXPECT_EQ(facts.CurrentRangeFullScale(1), 1.0L);
    facts.Bind(&plain);
    InstrumentRecords().SetCurrentInstrumentRecord(&boosted);
    EXPECT_EQ(facts.CurrentRangeFullScale(1), 1.2L);
}

}  // namespace
