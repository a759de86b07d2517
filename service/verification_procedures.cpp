/*
 * Drives the channel through fixed tables of settings and stores one reading per item for each
 * verification group. Each test builds a Procedure for its group, connects the cell, takes the
 * gain indices if it converts ADC words, then walks its rows: select the load, set range and
 * value, settle, measure, store. RunVerificationProcedure picks the test by group number. The
 * instrument keeps its state from row to row, so the order of rows and of calls within a row
 * matters.
 */
#include "service/verification_procedures.h"

#include <array>
#include <optional>

#include "channel/torvane0.h"
#include "data/tdatacalc.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "parameters/g_database.h"
#include "platform/clock.h"
#include "service/production_procedures.h"
#include "service/service_values.h"
#include "service/test_frame.h"
#include "service/test_window_port.h"

namespace {

// Cell connections of the full connection list.
constexpr std::uint8_t kOff = 0;
constexpr std::uint8_t kCellEstat4 = 1;
constexpr std::uint8_t kDummy1kEstat = 3;
constexpr std::uint8_t kCellIstat4 = 7;
constexpr std::uint8_t kCellBiStat2 = 11;

constexpr std::uint8_t kStandardStability = 1;
constexpr std::uint8_t kFilter1kHz = 3;
constexpr std::uint8_t kRange1mA = 4;
// Ranges from 100 nA down read an average after a longer wait.
constexpr std::uint8_t kFirstAveragedRange = 8;
constexpr std::uint16_t kAveragedSamples = 20;
// Matches no case of SelectDummyByCode, so a row with this code measures on the load already
// selected.
constexpr std::int32_t kKeepDummy = -1;

// What the tests share for the length of one run: the group set that results go into, the
// channel's control objects and the gain indices. It holds references only, so it must not outlive
// the VerificationRun it was built from.
class Procedure {
public:
    Procedure(VerificationRun& run, std::int32_t group)
        : run_(run),
          set_(TestGroupSet(run.stickSet, group)),
          direct_(run.channel.DirectControl()),
          control_(run.channel.InstrumentControl()),
          calc_(run.channel.DataCalc()) {}

    void Wait(std::uint32_t ms) { run_.clock.Sleep(ms); }
    // The time is looked up at every wait, so a new stabilisation time counts from the next
    // reading on.
    void WaitStabilisation() { Wait(ProgramServiceValues().StabilisationTime); }
    void Store(std::string_view name, long double value) {
        run_.window.SetItemValue(set_, name, static_cast<double>(value));
    }
    bool Applies(std::string_view name) { return ItemApplies(run_.channel, set_, name); }

    // The gain indices of one sample: the low byte of its third word for the current, the high
    // byte for the potential.
    void TakeGainIndices() {
        std::uint16_t potential = 0;
        std::uint16_t current = 0;
        std::array<std::uint8_t, 4> ranges{};
        (void)direct_.Sample(potential, current, ranges);
        // Both indices start at 0 and feed every later conversion, so this has to run before the
        // first measurement. The tests call it once, after setting the starting range, and keep
        // the result for all rows.
        currentGain_ = ranges[0];
        potentialGain_ = ranges[1];
    }

    // Does not wait by itself, unlike the two current measurements; the caller must let the
    // potential settle first.
    long double MeasurePotential() {
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        (void)direct_.ReadAdc(x, y);
        return calc_.RawToPotential(y, potentialGain_);
    }

    // Waits the stabilisation time before reading. Range 7 is then read once, while range 8 waits
    // another 100 ms and averages 20 samples.
    long double MeasureCurrent(std::uint8_t range) {
        WaitStabilisation();
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        if (range >= kFirstAveragedRange) {
            Wait(100);
            (void)direct_.ReadAdcAveraged(kAveragedSamples, x, y);
        } else {
            (void)direct_.ReadAdc(x, y);
        }
        return calc_.RawToCurrent(x, range, currentGain_);
    }

    // The second electrode's current is taken from y, the word that MeasurePotential converts as a
    // potential. The extra 100 ms applies to every range here.
    long double MeasureWE2Current(std::uint8_t range) {
        WaitStabilisation();
        Wait(100);
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        (void)direct_.ReadAdc(x, y);
        return calc_.RawToWE2Current(y, range, currentGain_);
    }

    // The "+" item with the setting of sign +1, then the "-" item with sign -1.
    template <typename Set, typename Measure>
    void PlusMinus(const char* plus, const char* minus, Set set, Measure measure) {
        set(1);
        // The settling time lies inside measure, so set only has to apply the value.
        Store(plus, measure());
        set(-1);
        Store(minus, measure());
    }
    // The cell off at 0 V, the grid written again.
    void EndAtZero() {
        control_.SetPotential(0);
        control_.SetCellConnection(kOff, false);
        run_.window.RefreshValueColumn();
    }

    // Leaves range, potential and current to the caller, which must set them before it measures.
    void Prepare(std::uint8_t connection) {
        control_.SetCellConnection(connection, true);
        control_.SetStability(kStandardStability);
        control_.SetFilter(kFilter1kHz);
    }

    VerificationRun& run_;
    Tmethodparameters& set_;
    TQVBdirectcontrol& direct_;
    Tinstrumentcontrol& control_;
    Tdatacalc& calc_;
    std::uint8_t currentGain_ = 0;
    std::uint8_t potentialGain_ = 0;
};

// One row of the potentiostatic and galvanostatic tables: the dummy, the item whose
// applicability decides the row (none: always), the range, the setting and the two items.
struct RangeRow {
    std::int32_t dummy;
    // When true, the row runs only if its plus item applies; the minus item is not asked
    // separately.
    bool conditional;
    std::uint8_t range;
    // Volts in EstatTest, amperes in IstatTest. Kept positive, because PlusMinus supplies the
    // sign.
    long double setting;
    const char* plus;
    const char* minus;
};

}  // namespace

// Codes and instrument indices run in different orders, so neither can be computed from the other:
// code 3 gives index 1, code 4 gives index 5 and code 20 gives index 4.
void SelectDummyByCode(Ttorvane0& channel, std::int32_t code) {
    std::optional<std::uint8_t> index;
    switch (code) {
        case 2:
            index = 6;
            break;
        case 3:
            index = 1;
            break;
        case 4:
            index = 5;
            break;
        case 5:
            index = 2;
            break;
        case 6:
            index = 7;
            break;
        case 7:
            index = 3;
            break;
        case 20:
            index = 4;
            break;
        default:
            break;
    }
    if (index) (void)channel.DirectControl().SelectInternalDummy(*index);
}

bool ItemApplies(const Ttorvane0& channel, Tmethodparameters& groupSet, std::string_view name) {
    const Tmethodparameter* item = FindTestItem(groupSet, name);
    // HelpId serves as the model-class mask here. The null test must come first, since a name
    // missing from the set simply does not apply.
    return item != nullptr && item->Working.InUse &&
           channel.Record().IsModelClass(static_cast<std::uint32_t>(item->Working.HelpId));
}

void EappliedTest(VerificationRun& run) {
    Procedure p(run, 1);
    p.control_.SetCellConnection(kDummy1kEstat, true);
    p.control_.SetStability(kStandardStability);
    p.control_.SetFilter(kFilter1kHz);
    p.control_.SetPotential(0);
    p.control_.SetCurrentRange(kRange1mA);
    p.TakeGainIndices();
    SelectDummyByCode(run.channel, 3);
    struct Row {
        long double volts;
        // False marks the two 10 V rows, which are read right after their setting and run only
        // when the "+10V" item applies.
        bool waits;
        const char* item;
    };
    static constexpr Row kRows[] = {{0, true, "0V"},     {1, true, "+1V"},  {-1, true, "-1V"},
                                    {4, true, "+4V"},    {-4, true, "-4V"}, {10, false, "+10V"},
                                    {-10, false, "-10V"}};
    // One answer decides both signs. Without 10 V the loop stores five items, 0V to -4V, and skips
    // the last two rows.
    const bool tenVolts = p.Applies("+10V");
    for (const Row& row : kRows) {
        if (!row.waits && !tenVolts) continue;
        p.control_.SetPotential(row.volts);
        if (row.waits) p.WaitStabilisation();
        p.Store(row.item, p.MeasurePotential());
    }
    p.control_.SetPotential(0);
    p.control_.SetCellConnection(kCellEstat4, false);
    run.window.RefreshValueColumn();
}

void EstatTest(VerificationRun& run) {
    Procedure p(run, 2);
    p.Prepare(kDummy1kEstat);
    p.control_.SetPotential(0);
    p.control_.SetCurrentRange(kRange1mA);
    p.TakeGainIndices();
    p.WaitStabilisation();
    // Item names give the range, not the expected current. Code 3 is the 1 kOhm load, so 1 V in
    // the 10 mA row drives about 1 mA. The last three rows share the 10 MOhm load of code 7: 1 V
    // gives 100 nA, 0.1 V gives 10 nA and 0.01 V gives 1 nA.
    static constexpr RangeRow kRows[] = {
        {kKeepDummy, true, 0, 0.5L, "+5A", "-5A"},
        {kKeepDummy, true, 1, 0.1L, "+1A", "-1A"},
        {2, true, 2, 10, "+100mA", "-100mA"},
        {3, false, 3, 1, "+10mA", "-10mA"},
        {3, false, 4, 1, "+1mA", "-1mA"},
        {4, false, 5, 1, "+100uA", "-100uA"},
        {5, false, 6, 1, "+10uA", "-10uA"},
        {6, false, 7, 1, "+1uA", "-1uA"},
        {7, false, 8, 1, "+100nA", "-100nA"},
        {7, false, 9, 0.1L, "+10nA", "-10nA"},
        {kKeepDummy, false, 10, 0.01L, "+1nA", "-1nA"},
    };
    for (const RangeRow& row : kRows) {
        // Comes before the applicability test, so a skipped 100 mA row still switches the load to
        // code 2 until the next row selects code 3.
        SelectDummyByCode(run.channel, row.dummy);
        if (row.conditional && !p.Applies(row.plus)) continue;
        // The 10 mA row applies its potential before it changes the range.
        if (row.range == 3) p.control_.SetPotential(row.setting);
        // In the 10 mA row the potential is already +1 V here, no longer the -10 V on which the
        // 100 mA row ends. In the other rows the previous row's last potential is still applied
        // while the range changes.
        p.control_.SetCurrentRange(row.range);
        p.PlusMinus(
            row.plus, row.minus, [&](int sign) { p.control_.SetPotential(sign * row.setting); },
            [&] { return p.MeasureCurrent(row.range); });
    }
    p.EndAtZero();
}

void IstatTest(VerificationRun& run) {
    Procedure p(run, 3);
    p.Prepare(kCellIstat4);
    p.control_.SetCurrentRange(kRange1mA);
    p.control_.SetCurrent(kRange1mA, 0);
    p.TakeGainIndices();
    p.WaitStabilisation();
    // The currents are chosen per load: 0.001 A through the 1 kOhm of code 3 and 1e-7 A through
    // the 10 MOhm of code 7 both drop about 1 V.
    static constexpr RangeRow kRows[] = {
        {kKeepDummy, true, 0, 5, "+5A", "-5A"},   {kKeepDummy, true, 1, 1, "+1A", "-1A"},
        {2, true, 2, 0.1L, "+100mA", "-100mA"},   {3, false, 3, 0.001L, "+10mA", "-10mA"},
        {3, false, 4, 0.001L, "+1mA", "-1mA"},    {4, false, 5, 1e-4L, "+100uA", "-100uA"},
        {5, false, 6, 1e-5L, "+10uA", "-10uA"},   {6, false, 7, 1e-6L, "+1uA", "-1uA"},
        {7, false, 8, 1e-7L, "+100nA", "-100nA"},
    };
    for (const RangeRow& row : kRows) {
        // Done once, in the 10 mA row; nothing later in this test undoes it, so it holds for the
        // smaller ranges too. The row is unconditional, so the call is reached even when all the
        // high-current rows are skipped.
        if (row.range == 3) (void)p.direct_.SetDummyCell(true);
        SelectDummyByCode(run.channel, row.dummy);
        if (row.conditional && !p.Applies(row.plus)) continue;
        // The 10 mA row sets its first current before it changes the range.
        if (row.range == 3) p.control_.SetCurrent(row.range, row.setting);
        // PlusMinus sets the current after this, so the 10 mA row applies its positive current
        // twice, before and after the range change.
        p.control_.SetCurrentRange(row.range);
        p.PlusMinus(
            row.plus, row.minus,
            [&](int sign) { p.control_.SetCurrent(row.range, sign * row.setting); },
            [&] { return p.MeasureCurrent(row.range); });
    }
    // The reverse order of EndAtZero: the last row leaves -1e-7 A set, and the cell goes off
    // before the potential is written.
    p.control_.SetCellConnection(kOff, false);
    p.control_.SetPotential(0);
    run.window.RefreshValueColumn();
}

void BiStatTest(VerificationRun& run) {
    Procedure p(run, 4);
    p.control_.SetCellConnection(kCellBiStat2, true);
    p.control_.SetBistatMode(1);
    p.control_.SetStability(kStandardStability);
    p.control_.SetFilter(kFilter1kHz);
    p.control_.SetPotential(0);
    p.control_.SetCurrentRange(3);
    p.control_.SetBistatCurrentRange(0);
    p.TakeGainIndices();
    p.WaitStabilisation();
    struct Row {
        // Index into the second electrode's own range list, where 0 is 10 mA; the main electrode's
        // 10 mA range is 3 and stays fixed during the loop. kFirstAveragedRange therefore has no
        // meaning for these numbers.
        std::uint8_t range;
        long double volts;
        const char* plus;
        const char* minus;
    };
    static constexpr Row kRows[] = {
        {0, 1, "+10mA", "-10mA"},    {1, 1, "+1mA", "-1mA"}, {2, 1, "+100uA", "-100uA"},
        {3, 1, "+10uA", "-10uA"},    {4, 1, "+1uA", "-1uA"}, {5, 1, "+100nA", "-100nA"},
        {6, 0.1L, "+10nA", "-10nA"},
    };
    for (const Row& row : kRows) {
        p.control_.SetBistatCurrentRange(row.range);
        p.PlusMinus(
            row.plus, row.minus, [&](int sign) { p.control_.SetPotential(sign * row.volts); },
            [&] { return p.MeasureWE2Current(row.range); });
    }
    p.EndAtZero();
}

void SignalsTest(VerificationRun& run) {
    Procedure p(run, 5);
    p.Prepare(kCellIstat4);
    p.control_.SetCurrentRange(3);
    struct Row {
        long double amperes;
        std::int32_t bit;
        const char* item;
    };
    // Each item ending in 0 is read at a smaller magnitude than its plus and minus partners, for
    // example 0.0039 A against 0.0043 A. "Ere-" reads bit 5, while the other two Ere items read
    // bit 4.
    static constexpr Row kCurrentRows[] = {
        {0.001L, 1, "Ece0"},  {0.0047L, 1, "Ece+"}, {-0.0047L, 1, "Ece-"},
        {0.0039L, 4, "Ere0"}, {0.0043L, 4, "Ere+"}, {-0.0043L, 5, "Ere-"},
    };
    bool first = true;
    for (const Row& row : kCurrentRows) {
        p.control_.SetCurrent(3, row.amperes);
        // The first reading follows its setting at once.
        if (!first) p.Wait(500);
        first = false;
        p.Store(row.item, AlarmBit(run.channel, row.bit));
    }
    p.control_.SetCellConnection(kDummy1kEstat, true);
    p.control_.SetPotential(2.9L);
    p.control_.SetCurrentRange(kRange1mA);
    p.Wait(500);
    p.Store("I0", AlarmBit(run.channel, 0));
    p.control_.SetPotential(3.2L);
    p.control_.SetCurrentRange(kRange1mA);
    p.Wait(500);
    p.Store("I+", AlarmBit(run.channel, 0));
    p.control_.SetPotential(-3.2L);
    p.Wait(500);
    p.Store("I-", AlarmBit(run.channel, 0));
}

void RunVerificationProcedure(VerificationRun& run, std::int32_t group) {
    // The numbers must agree with the group each test hands to Procedure, because that choice
    // decides which set receives the results.
    switch (group) {
        case 1:
            EappliedTest(run);
            break;
        case 2:
            EstatTest(run);
            break;
        case 3:
            IstatTest(run);
            break;
        case 4:
            BiStatTest(run);
            break;
        case 5:
            SignalsTest(run);
            break;
        default:
            break;
    }
}
