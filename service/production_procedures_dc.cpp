/*
 * Measures the DC side of the active channel: the limits of potential and current with their
 * alarms, and the offset, gain and linearity of the current ranges, also for the second electrode.
 * One helper class sets range, potential and test load, waits, reads the converter and stores the
 * values; longer linearity checks run stored methods through a batch object. A reading stays in
 * the helper until the next one replaces it, so the order is set, wait, read, convert. The
 * procedures pass their work and a closing step to a common wrapper, and the closing step brings
 * the channel back to range 3, 0 V and cell off.
 */
#include <string>

#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "instrument/protocol_codes.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "numerics/k_analysis.h"
#include "parameters/g_database.h"
#include "platform/clock.h"
#include "service/procedure_steps.h"
#include "service/production_procedures.h"
#include "service/service_host.h"
#include "service/tbatchprocess.h"
#include "service/test_window_port.h"

namespace {

using itest_sequence::kKeepLoad;
using itest_sequence::kReleaseLoads;

// Range codes are indexes into kRangeNames, from 0 for 10A to 10 for 1nA.
constexpr std::uint8_t kRange10mA = 3;

// Connection modes.
constexpr std::uint8_t kModeOff = 0;
constexpr std::uint8_t kModeEstat4 = 1;
constexpr std::uint8_t kModeEstat2 = 2;
constexpr std::uint8_t kModeIstat4 = 7;
constexpr std::uint8_t kModeBiStat4 = 10;

// The position is the range code, so the order must not change. The texts also serve as parts of
// the item names and as values for a method's "Current Range".
const char* const kRangeNames[] = {"10A",  "1A",  "100mA", "10mA", "1mA", "100uA",
                                   "10uA", "1uA", "100nA", "10nA", "1nA"};

// Shorthands over the channel's controls plus the last raw reading. Read fills x_ and y_ together,
// and VX and VY convert them without measuring again, so both describe the same moment.
class DcProcedure : public ProcedureSteps {
public:
    using ProcedureSteps::ProcedureSteps;

    // An averaged reading (the link waits the ADC settle time first); zeros when it failed.
    void Read(std::uint16_t count = 2) {
        // The zeros are raw counts and still pass through the correction in VX and VY. They
        // replace the old reading, so a failed read cannot repeat the previous value.
        if (!direct_.ReadAdcAveraged(count, x_, y_)) x_ = y_ = 0;
    }
    long double VX() const { return calc_.CorrectAnalogIn1(0, x_); }
    long double VY() const { return calc_.CorrectAnalogIn2(0, y_); }
    void E(long double volts) { control_.SetPotential(volts); }
    void Range(std::uint8_t r) { control_.SetCurrentRange(r); }
    void Connection(std::uint8_t mode, bool on) { control_.SetCellConnection(mode, on); }
    // Asks the instrument at the time of the call and has nothing to do with the last Read, so it
    // must come while the potential under test is still applied.
    double Alarm(std::int32_t n) { return AlarmBit(run_.channel, n); }

    struct Pair {
        long double a;
        long double b;
    };
    // Reads X on a high range before and after the load is connected. The caller sets the
    // potential beforehand, as it differs by range. The wait grows with the range code: 200, 250
    // and 300 for ranges 0, 1 and 2.
    Pair HighRangePair(std::uint8_t r, int code) {
        Range(r);
        Wait(200 + 50u * r);
        Read();
        const long double a = VX();
        Code(code, 0);
        Wait(200 + 50u * r);
        Read();
        const long double b = VX();
        // Takes the load off before returning, so the next range is again read without it first.
        Code(kReleaseLoads, 0);
        return {a, b};
    }
    // The offset at 0 V and the reading at 1 V on a low range: the working electrode's
    // current on X, or with bistat the second electrode's on Y in its range r - 3.
    Pair LowRangePair(std::uint8_t r, int code, bool bistat = false) {
        // Ranges above 5 (100uA) average 8 readings instead of 2.
        const std::uint16_t n = r > 5 ? 8 : 2;
        // The previous pair leaves 1 V applied, so the potential goes to 0 before the load and the
        // range are changed.
        E(0);
        Code(code, bistat ? code : 0);
        Range(r);
        // The second electrode's ranges are numbered from 0 at 10mA, so r = 3 becomes 0 and r = 9
        // becomes 6. With bistat r must not be below 3, or the unsigned byte would wrap round.
        if (bistat) control_.SetBistatCurrentRange(static_cast<std::uint8_t>(r - 3));
        const auto reading = [&] {
            Wait(200 + 10u * r);
            Read(n);
            return bistat ? VY() : VX();
        };
        const long double a = reading();
        E(1.0L);
        const long double b = reading();
        Code(kReleaseLoads, 0);
        return {a, b};
    }
    // The offset is the first reading and the gain the difference of the two, scaled by
    // gainFactor. In range 0, readings of 0.001 and 0.201 with factor 5 give a gain of 0.2 * 5 =
    // 1.0.
    void StorePair(std::uint8_t r, const Pair& pair, long double gainFactor = 1) {
        const std::string name = kRangeNames[r];
        StoreValue(name + " offset", pair.a);
        Store(name + " gain", (pair.b - pair.a) * gainFactor);
    }

    // High leaves the method's own current range in place, Low sets it from the name, and
    // Galvanostatic sets it too but uses its own title, skips the refresh of the views and stores
    // the slope without inverting it.
    enum class Linearity { High, Low, Galvanostatic };
    // One run of the loaded stored method over the ITEST load of code, judged by the
    // linearity of current against potential.
    void LinearityRun(Tbatchprocess& batch, Linearity kind, int code, const std::string& name) {
        TkxResultlist& results = run_.channel.ResultList();
        results.Clear();
        run_.host.ReloadAllPeaks();
        Code(code, 0);
        Tmethodparameters& method = run_.channel.GetMethodParameters();
        method.RebuildIndex();
        // The name is used as the parameter's text here, so for these kinds it must be a range
        // name such as "100uA".
        if (kind != Linearity::High) method.ParamByName("Current Range").SetValueText(name);
        const std::string title = (kind == Linearity::Galvanostatic ? "CRlinI_" : "CRlin_") + name;
        method.ParamByName("Title").Working.Text = title;
        if (kind != Linearity::Galvanostatic) {
            method.Changed();
            method.RebuildIndex();
            run_.host.FillTechniqueTree();
            run_.host.RefreshParameterGrid();
        }
        batch.RunCurrentMethod();
        // The load is needed for the measurement alone and is off before the result is evaluated.
        Code(kReleaseLoads, 0);
        long double slope = 0;
        long double intercept = 0;
        const long double deviation =
            ScanLinearity(1, 2, results.GetCurrentResult(), slope, intercept);
        // In the potential-controlled kinds the slope is current over potential, so its inverse is
        // stored: a slope of 0.1 gives 10.
        StoreValue(title, kind == Linearity::Galvanostatic ? slope : 1 / slope);
        StoreValue(title + "dev", deviation);
        run_.window.StoreScan(title);
        run_.window.RefreshValueColumn();
        AbortCheck();
    }
    // Loads the stored method; a build without it runs nothing and stores nothing.
    bool Load(Tbatchprocess& batch, std::int32_t id) { return batch.LoadStoredMethod(id); }
    bool Aborted() const { return run_.window.Aborted(); }

    // The cell off at 0 V in range 3, as every procedure of these groups ends.
    void SwitchOff(bool showOff) {
        // Range and potential are set while the cell is still connected; the connection is opened
        // last.
        Range(kRange10mA);
        E(0);
        if (showOff) run_.host.ShowCellConnection(0);
        Connection(kModeOff, false);
    }

    std::uint16_t x_ = 0;
    std::uint16_t y_ = 0;
};

}  // namespace

void RunDcTest(ProductionRun& run) {
    DcProcedure p(run, 9);
    const TestModel& m = run.model;
    const bool lowPower = m.Brisane || m.Mirlo;
    // Scales the Y readings for the model. A reading of 1 V counts as 2.5 V, or as 1 V on Brisane
    // and Mirlo; the Vce values in range 3 carry a further factor of 4, which makes that 10 V or 4
    // V.
    const long double k = lowPower ? 1.0L : 2.5L;
    WithClosing(
        [&] {
            p.control_.SetCellConfig(Tinstrumentcontrol::kCellOff);
            p.Code(kReleaseLoads, 0);
            ItestSwitch(run.channel, 9, true);
            ItestSwitch(run.channel, 3, true);
            ItestSwitch(run.channel, 24, true);
            p.Connection(kModeEstat4, true);
            p.Range(kRange10mA);

            p.E(lowPower ? 4 : 8);
            p.Wait(100);
            p.Read();
            p.Store("Vce max", 4 * k * p.VY());
            // Read with the limit potential still applied; the same bit is stored once more at 0 V
            // as "Vce ovl", which shows whether the alarm goes away again.
            p.Store("Vce max ovl", p.Alarm(1));
            p.E(lowPower ? -4 : -8);
            p.Wait(100);
            p.Read();
            p.Store("Vce min", 4 * k * p.VY());
            p.Store("Vce min ovl", p.Alarm(1));
            p.E(0);
            p.Store("Vce ovl", p.Alarm(1));

            if (!lowPower) {
                p.Range(1);
                p.control_.SetStability(2);
                p.Connection(kModeIstat4, true);
                p.Code(1, 0);
                p.E(1);
                p.Wait(100);
                p.Read();
                p.Store("Vce max hi", k * p.VY());
                p.E(-1);
                p.Wait(100);
                p.Read();
                p.Store("Vce min hi", k * p.VY());
                // The cell is opened before the next block goes back to the other connection mode.
                p.Connection(kModeOff, false);
            }

            p.Connection(kModeEstat4, true);
            p.Code(3, 4);
            p.Range(kRange10mA);
            (void)p.direct_.SetPdac(65535);
            // The DAC has been set directly to 65535 and is later set to 0, the two ends of its
            // 16-bit scale, so this measures the full span rather than a chosen potential.
            p.Wait(100);
            p.Read();
            p.Store("Vappl max", 10 * p.VX());
            p.Store("Vmeas max", k * p.VY());
            (void)p.direct_.SetPdac(0);
            p.Wait(100);
            p.Read();
            p.Store("Vappl min", 10 * p.VX());
            p.Store("Vmeas min", k * p.VY());

            p.E(0);
            p.Connection(kModeEstat2, true);
            p.Code(2, 0);
            p.E(3.99L);
            p.Range(kRange10mA);
            p.Wait(100);
            p.Read();
            // In the 10mA range 1 V of reading stands for 10 mA, so dividing by 100 gives amperes:
            // 4 V is 0.04 A. In range 0 below, 1 V stands for 10 A, hence the factor 10 there.
            p.Store("Imax", p.VX() / 100);
            p.Store("Imax ovl", p.Alarm(0));
            p.E(0);
            p.E(-3.99L);
            p.Wait(100);
            p.Read();
            p.Store("Imin", p.VX() / 100);
            p.Store("Imin ovl", p.Alarm(0));
            p.E(0);
            p.Store("I ovl", p.Alarm(0));

            if (!lowPower && !m.Dunmere) {
                p.Code(4, 0);
                p.Connection(kModeEstat4, true);
                p.Range(0);
                p.Code(kKeepLoad, 0);
                p.E(1);
                p.Wait(200);
                p.Read();
                p.Store("Imax hi", 10 * p.VX());
                p.Store("Imax hi ovl", p.Alarm(3));
                p.E(0);
                // The load is off while the potential goes to -1 V and is connected again
                // afterwards.
                p.Code(kReleaseLoads, 0);
                p.E(-1);
                p.Code(kKeepLoad, 0);
                p.Wait(200);
                p.Read();
                p.Store("Imin hi", 10 * p.VX());
                p.Store("Imin hi ovl", p.Alarm(3));
                p.Code(4, 0);
                if (!m.GemmelS) {
                    // Both alarm levels go to the middle of the 16-bit scale, so that 1 V and -1 V
                    // fall on opposite sides of them. The sign in the item names is not the sign
                    // of the potential: "Emin alarm+" is read at -1 V and "Emin alarm-" at 1 V.
                    p.control_.SetEmaxAlarmLevel(32768);
                    p.control_.SetEminAlarmLevel(32768);
                    p.E(1);
                    p.Range(4);
                    p.Wait(100);
                    p.Store("Emax alarm+", p.Alarm(4));
                    p.Store("Emin alarm-", p.Alarm(5));
                    p.E(-1);
                    p.Wait(100);
                    p.Store("Emax alarm-", p.Alarm(4));
                    p.Store("Emin alarm+", p.Alarm(5));
                    // Opens the levels to the ends of the scale again, so the test levels do not
                    // stay in force.
                    p.control_.SetEmaxAlarmLevel(65535);
                    p.control_.SetEminAlarmLevel(0);
                }
            }
            run.window.RefreshValueColumn();
        },
        [&] { p.SwitchOff(true); });
}

// Ranges 0 to 2 get their offset and gain at a potential chosen for each range, then a linearity
// run each. Dunmere leaves out range 0 in both parts.
void RunCrHighTest(ProductionRun& run) {
    DcProcedure p(run, 5);
    const bool dunmere = run.model.Dunmere;
    Tbatchprocess batch(run.host);
    WithClosing(
        [&] {
            p.control_.SetCellConfig(Tinstrumentcontrol::kCellOff);
            p.Connection(kModeEstat4, true);
            if (!dunmere) p.Range(0);
            p.control_.SetStability(0);
            p.E(0.2L);
            // 0.2 V times the factor 5 refers the gain to 1 V.
            if (!dunmere) p.StorePair(0, p.HighRangePair(0, kKeepLoad), 5);
            p.E(0.1L);
            p.StorePair(1, p.HighRangePair(1, kKeepLoad));
            p.E(1.0L);
            p.StorePair(2, p.HighRangePair(2, 1));
            if (!dunmere && p.Load(batch, 412)) {
                p.LinearityRun(batch, DcProcedure::Linearity::High, kKeepLoad, "10A");
                // Returning leaves the work function only; the closing step still switches the
                // cell off.
                if (p.Aborted()) return;
            }
            if (p.Load(batch, 413)) {
                p.LinearityRun(batch, DcProcedure::Linearity::High, kKeepLoad, "1A");
                if (p.Aborted()) return;
            }
            if (p.Load(batch, 414)) p.LinearityRun(batch, DcProcedure::Linearity::High, 1, "100mA");
        },
        [&] { p.SwitchOff(false); });
}

// Measures offsets and gains first, reads the calibration from the instrument, and then runs the
// linearity methods, ending with a galvanostatic one at 100uA.
void RunCrLowTest(ProductionRun& run) {
    DcProcedure p(run, 6);
    const TestModel& m = run.model;
    Tbatchprocess batch(run.host);
    WithClosing(
        [&] {
            p.Connection(kModeEstat4, true);
            p.control_.SetCellConfig(Tinstrumentcontrol::kCellOff);
            p.control_.SetStability(1);
            p.control_.SetFilter(4);
            p.E(1.0L);
            p.Range(kRange10mA);
            const std::uint8_t lastRange = m.Dunmere ? 8 : 10;
            for (std::uint8_t r = 3; r <= lastRange; ++r) {
                // The load code is one below the range code: range 3 uses code 2 and range 10 code
                // 9. The linearity runs below follow the same rule.
                p.StorePair(r, p.LowRangePair(r, r - 1));
                if (p.Aborted()) return;
            }
            p.Code(kReleaseLoads, 0);
            p.KeepRecord();
            p.direct_.Synchronize(synchronize_mode::kCalibrationRead);

            if (batch.RunStoredMethod(m.Brisane || m.Mirlo ? 408 : 407)) {
                Tmethodparameters& method = run.channel.GetMethodParameters();
                method.RebuildIndex();
                method.ParamByName("Title").Working.Text = "Intern_Xrc";
                const TZtLine& line = run.channel.ResultList().GetCurrentResult();
                long double slope = 0;
                long double intercept = 0;
                const long double dx = ScanLinearity(1, 2, line, slope, intercept);
                // A Brisane's internal load gives the range constant itself.
                p.StoreValue("Intern_Xrc", m.Brisane && !m.Mirlo ? slope : slope / 0.375L);
                p.StoreValue("Intern_Xnonlin", dx);
                const long double dy = ScanLinearity(1, 3, line, slope, intercept);
                p.StoreValue("Intern_Yrc", slope);
                p.StoreValue("Intern_Ynonlin", dy);
                run.window.StoreScan("Intern_Xrc");
            }
            if (p.Aborted()) return;

            if (p.Load(batch, 409)) {
                // One loaded method serves five ranges, 10mA to 1uA, since each run sets its own
                // range and title. The ranges from 100nA down use another method.
                for (std::uint8_t r = 3; r <= 7; ++r) {
                    p.LinearityRun(batch, DcProcedure::Linearity::Low, r - 1, kRangeNames[r]);
                    if (p.Aborted()) return;
                }
            }
            if (p.Load(batch, 415)) {
                p.LinearityRun(batch, DcProcedure::Linearity::Low, 7, "100nA");
                if (p.Aborted()) return;
                if (!m.Dunmere) {
                    p.LinearityRun(batch, DcProcedure::Linearity::Low, 8, "10nA");
                    if (p.Aborted()) return;
                    Tmethodparameters& method = run.channel.GetMethodParameters();
                    method.RebuildIndex();
                    // Changed in the loaded method just before the 1nA run, so the 100nA and 10nA
                    // runs keep the stored time.
                    method.ParamByName("Equilibration time").Working.IntValue = 4;
                    p.LinearityRun(batch, DcProcedure::Linearity::Low, 9, "1nA");
                    if (p.Aborted()) return;
                }
            }
            if (p.Load(batch, m.Brisane || m.Mirlo ? 411 : 410))
                p.LinearityRun(batch, DcProcedure::Linearity::Galvanostatic, 4, "100uA");
        },
        [&] {
            run.window.RefreshValueColumn();
            // The work can be left at several points, so the loads are released here once more
            // before the cell is switched off.
            p.Code(kReleaseLoads, 0);
            p.SwitchOff(true);
        });
}

// Repeats the offset and gain measurement for the second electrode, read on Y, over ranges 10mA to
// 10nA, and then reads the calibration from the instrument.
void RunCrBistatTest(ProductionRun& run) {
    DcProcedure p(run, 7);
    WithClosing(
        [&] {
            p.Code(kReleaseLoads, 0);
            p.control_.SetCellConfig(130);
            p.Connection(kModeBiStat4, true);
            p.control_.SetBistatMode(1);
            p.control_.SetStability(2);
            p.control_.SetFilter(3);
            p.E(0);
            // The second electrode stays at 0 V throughout; LowRangePair moves only the main
            // potential between 0 and 1 V.
            p.control_.SetBistatPotential(0);
            for (std::uint8_t r = 3; r <= 9; ++r) p.StorePair(r, p.LowRangePair(r, r - 1, true));
            run.window.RefreshValueColumn();
            p.Code(kReleaseLoads, 0);
            p.KeepRecord();
            p.direct_.Synchronize(synchronize_mode::kCalibrationRead);
        },
        [&] {
            // Does the work of SwitchOff itself, because the second electrode's range and
            // potential have to be reset too before the connection is opened.
            p.Range(kRange10mA);
            p.control_.SetBistatCurrentRange(1);
            p.E(0);
            p.control_.SetBistatPotential(0);
            p.Connection(kModeOff, false);
            (void)p.direct_.SetInputMuxY(1);
        });
}
