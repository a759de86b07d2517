/*
 * Runs stored measurement methods on the active channel, fits the curves they produce and puts the
 * fitted values and the scans into the production test window. A shared helper class runs the
 * methods through a batch object; the procedures take the method numbers from fixed calls, from
 * the group's parameter set or from a table built for the model. The fits work on the channel's
 * current result, so a fit has to come after its own run and before the next one. The calibration
 * procedure also changes the record's calibration block, which it saves first and restores unless
 * it reaches its end.
 */
#include <array>
#include <string>
#include <vector>

#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "instrument/envoptionfile.h"
#include "instrument/protocol_codes.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "numerics/k_analysis.h"
#include "parameters/g_database.h"
#include "platform/real48.h"
#include "service/procedure_steps.h"
#include "service/production_procedures.h"
#include "service/service_host.h"
#include "service/tbatchprocess.h"
#include "service/test_window_port.h"

namespace {

using itest_sequence::kKeepLoad;
using itest_sequence::kReleaseLoads;

// Fitted constants in the calibration block (Real48).
constexpr std::size_t kLogdacXGain = 168;
// These are byte offsets into the block, as BlockReal expects them, not indexes of constants.
constexpr std::size_t kLogdacYGain = 332;
constexpr std::size_t kFeedbackCapacitance = 790;
constexpr std::size_t kElectrometerCapacitance = 828;
constexpr std::size_t kMultiplierCapacitance = 822;
constexpr std::size_t kParallelCapacitance = 796;

// Hardware type without the further AC gain stages, and the option bits of the stages.
constexpr std::uint16_t kSingleStageHardware = 5;
constexpr std::uint16_t kStages88Option = 2;
constexpr std::uint16_t kStages81Option = 4;
constexpr std::uint16_t kFastStageOption = 8;

// Adds stored methods to the common procedure steps. Batch runs go through the main window of the
// same run, while values, scans and abort checks go through the base class and the test window.
class StoredMethodProcedure : public ProcedureSteps {
public:
    StoredMethodProcedure(ProductionRun& run, std::int32_t group)
        : ProcedureSteps(run, group), batch_(run.host) {}

    void Keep(const std::string& name) { run_.window.StoreScan(name); }
    // Runs the stored method; false when the build does not carry it.
    bool Run(std::int32_t id) { return batch_.RunStoredMethod(id); }
    // Decodes the constant from the block at the moment of the call, so it gives the fitted value
    // only when called after the fit that writes it. The offset must leave room for the six bytes
    // of a Real48.
    long double BlockReal(std::size_t offset) const {
        return platform::DecodeReal48(run_.channel.Record().CalibrationBlock().data() + offset);
    }
    // Looks the current result up anew at each call, so the same expression gives a different
    // curve after another run.
    const TZtLine& Result() { return run_.channel.ResultList().GetCurrentResult(); }

    // The method's title (and range), the main window's views refreshed, and one run of it.
    void RunRetitled(const std::string& title, const std::string& range = {}) {
        run_.channel.ResultList().Clear();
        run_.host.ReloadAllPeaks();
        Tmethodparameters& method = run_.channel.GetMethodParameters();
        method.RebuildIndex();
        // An empty range leaves the method's own current range in place, as for Noise_E; the
        // Noise_10mA to Noise_1nA runs pass one.
        if (!range.empty()) method.ParamByName("Current Range").SetValueText(range);
        method.ParamByName("Title").Working.Text = title;
        method.Changed();
        method.RebuildIndex();
        run_.host.FillTechniqueTree();
        run_.host.RefreshParameterGrid();
        batch_.RunCurrentMethod();
    }

    // Work until its end or an abort check; the closing step runs in either case.
    template <typename Work>
    void Steps(Work work) {
        WithClosing(work, [this] { run_.window.RefreshValueColumn(); });
    }

    Tbatchprocess batch_;
};

// Calibrates the gain stages the hardware reports. Stage 0 is run for any type, and type 5 stops
// there. Otherwise the option bits decide: options 10 (2 + 8) run methods 121, 122 and 125, and
// options 14 (2 + 4 + 8) run 121 to 125. Bit 4 is looked at only when bit 2 is set, so options 4
// alone add nothing to stage 0.
void RunAcGainStages(StoredMethodProcedure& p) {
    Ttorvane0& channel = p.run_.channel;
    std::array<std::uint16_t, 4> words{};
    (void)channel.DirectControl().ReadHardwareInfo(words);
    const std::uint16_t type = words[1];
    const std::uint16_t options = words[2];
    const auto stage = [&](std::int32_t id, std::uint8_t s, const char* scan) {
        // Without a run the current result does not belong to this stage, so neither the fit nor
        // the scan may follow.
        if (!p.Run(id)) return;
        p.KeepRecord();
        long double f1 = 0, f2 = 0, f3 = 0, f4 = 0;
        // The fit is called here for what it leaves in the record; its four outputs are dropped.
        // After method 103 the same outputs are what gets stored as test values.
        channel.DataCalc().FitStageCalibration(s, p.Result(), f1, f2, f3, f4);
        p.Keep(scan);
    };
    stage(121, 0, "HF gain11");
    if (type == kSingleStageHardware) return;
    if ((options & kStages88Option) != 0) {
        stage(122, 1, "HF gain88");
        if ((options & kStages81Option) != 0) {
            stage(123, 2, "HF gain81");
            stage(124, 3, "HF gain18");
        }
    }
    if ((options & kFastStageOption) != 0) stage(125, 4, "HF Fast");
}

}  // namespace

void RunAcCalibrationTest(ProductionRun& run) {
    StoredMethodProcedure p(run, 8);
    TEnvoptionfile& record = run.channel.Record();
    // The fits write into the record step by step; a run that does not reach the read-back
    // puts the block back as it was, or a later synchronisation would send half-fitted
    // constants to the instrument.
    const std::vector<std::uint8_t> saved(record.CalibrationBlock().begin(),
                                          record.CalibrationBlock().end());
    // Copies byte by byte over the existing block, whose size is taken to be the same as when it
    // was saved.
    const auto restore = [&] {
        std::copy(saved.begin(), saved.end(), record.CalibrationBlock().begin());
    };
    // Needed beside the catch block: an abort can end the steps without an exception coming out of
    // them, and then only this flag tells that the end was not reached.
    bool readBack = false;
    try {
        p.Steps([&] {
            // One calibration item: run the method, fit it into the block, read the constant back
            // from its offset and store it. For "Cf" that is method 104, fit 8 and the Real48 at
            // offset 790, with the value and the scan under the same name.
            const auto fitted = [&](std::int32_t id, std::int16_t fit, const char* item,
                                    std::size_t offset) {
                const bool ran = p.Run(id);
                // Checked before the fit, so that a run cut short by Abort is not fitted into the
                // block.
                p.AbortCheck();
                if (!ran) return;
                p.KeepRecord();
                p.batch_.CalibrationFit(fit);
                p.StoreValue(item, p.BlockReal(offset));
                p.Keep(item);
            };
            fitted(101, 0, "logdacX BW", kLogdacXGain);
            fitted(102, 1, "logdacY BW", kLogdacYGain);
            RunAcGainStages(p);
            const bool ran = p.Run(103);
            p.AbortCheck();
            if (ran) {
                p.KeepRecord();
                long double f1 = 0, f2 = 0, f3 = 0, f4 = 0;
                // Stage 0 is fitted on the result of method 103, and this time the outputs are
                // reported. The two Z errors are multiplied by 100, so 0.012 is stored as 1.2; the
                // phase values are stored as they come.
                run.channel.DataCalc().FitStageCalibration(0, p.Result(), f1, f2, f3, f4);
                p.StoreValue("Z error", 100 * f1);
                p.StoreValue("phase error", f2);
                p.StoreValue("Z corr_err", 100 * f3);
                p.StoreValue("phase corr_err", f4);
                p.Keep("Z error");
            }
            fitted(104, 8, "Cf", kFeedbackCapacitance);
            fitted(105, 9, "Celmeter", kElectrometerCapacitance);
            fitted(106, 10, "C10multiplier", kMultiplierCapacitance);
            p.KeepRecord();
            (void)p.batch_.CalibrateACRanges();
            p.Code(9, 0);
            fitted(107, 12, "Cp", kParallelCapacitance);
            p.KeepRecord();
            run.channel.DirectControl().Synchronize(synchronize_mode::kCalibrationRead);
            // Set after the read-back call has returned, so an exception from that call still
            // restores the saved block.
            readBack = true;
        });
    } catch (...) {
        restore();
        // Passes the error on, so the caller still learns of it after the block is back.
        throw;
    }
    if (!readBack) restore();
}

// Driven by the group's parameter set instead of fixed calls: an item's HelpId is the number of
// the stored method, its Id selects the model to fit, and its Name labels both the value and the
// scan. A change to those fields therefore changes what is measured.
void RunAcTest(ProductionRun& run) {
    StoredMethodProcedure p(run, 10);
    p.Steps([&] {
        // Items count from 1 up to and including Count(); the first two are not run here.
        for (std::int32_t i = 3; i <= p.set_.Count(); ++i) {
            if (run.window.Aborted()) break;
            Tmethodparameter& item = p.set_.Param(i);
            const bool ran = p.Run(item.Working.HelpId);
            // Abort is tested again after the run, because it may have come during the
            // measurement, and an interrupted scan must not be fitted or stored.
            if (run.window.Aborted()) break;
            if (!ran) continue;
            const double corner =
                p.batch_.FixedModelFit(static_cast<std::int16_t>(item.Working.Id));
            p.StoreValue(item.Working.Name, corner);
            p.Keep(item.Working.Name);
        }
    });
}

// Builds the list of steps for the model first and then works through it in one loop. Dunmere gets
// 15 steps, Brisane or Mirlo 18 with the three extra CF steps, and the other models 16 with method
// 202.
void RunTraceTest(ProductionRun& run) {
    StoredMethodProcedure p(run, 11);
    const TestModel& m = run.model;
    // A null name means that the column is not evaluated. A row needs at least one name, because
    // the scan is stored under x or, without it, under y.
    struct Step {
        std::int32_t method;
        bool rise;
        const char* x;  // column 2, or column 3 when y is none and column3 is set
        const char* y;  // column 3
        bool column3Only;
    };
    std::vector<Step> steps = {{201, true, nullptr, "pulse CA HiSpeed", true}};
    if (!m.Brisane && !m.Mirlo && !m.Dunmere)
        steps.push_back({202, true, nullptr, "pulse CA HiSpeed2", true});
    steps.push_back({203, true, nullptr, "pulse CA Standard", true});
    steps.push_back({204, true, nullptr, "pulse CA HiStability", true});
    const char* const filters[][2] = {{"pulse LPF X 1MHz", "pulse LPF Y 1MHz"},
                                      {"pulse LPF X 100kHz", "pulse LPF Y 100kHz"},
                                      {"pulse LPF X 10kHz", "pulse LPF Y 10kHz"},
                                      {"pulse LPF X 1kHz", "pulse LPF Y 1kHz"},
                                      {"pulse LPF X 10Hz", "pulse LPF Y 10Hz"}};
    // The method numbers follow the order of the names: k = 0 gives 205 for 1 MHz and k = 4 gives
    // 209 for 10 Hz. Reordering the names would label the results wrongly.
    for (std::int32_t k = 0; k < 5; ++k)
        steps.push_back({205 + k, true, filters[k][0], filters[k][1], false});
    const char* const pdacs[] = {"pulse pDAC 0", "pulse pDAC 1", "pulse pDAC 2", "pulse pDAC 3"};
    for (std::int32_t k = 0; k < 4; ++k) steps.push_back({210 + k, true, nullptr, pdacs[k], true});
    steps.push_back({214, true, "pulse CF 0", nullptr, false});
    if (m.Brisane || m.Mirlo) {
        const char* const cfs[] = {"pulse CF 1", "pulse CF 2", "pulse CF 3"};
        for (std::int32_t k = 0; k < 3; ++k)
            steps.push_back({215 + k, true, cfs[k], nullptr, false});
    }
    // These two steps are evaluated by their decay instead of their rise.
    steps.push_back({218, false, "pulse Decoupler X 100Hz", "pulse Decoupler Y 100Hz", false});
    steps.push_back({219, false, "pulse Decoupler X 5Hz", "pulse Decoupler Y 5Hz", false});

    p.Steps([&] {
        for (const Step& step : steps) {
            const bool hiSpeed2 = step.method == 202;
            if (hiSpeed2) p.Code(kKeepLoad, 0);
            const bool ran = p.Run(step.method);
            // Released before the abort check, so stopping there does not leave the load kept.
            if (hiSpeed2) p.Code(kReleaseLoads, 0);
            p.AbortCheck();
            if (!ran) continue;
            const auto constant = [&](std::int32_t column) {
                return step.rise ? p.batch_.RiseTimeConstant(column)
                                 : p.batch_.DecayTimeConstant(column);
            };
            if (step.x != nullptr) p.StoreValue(step.x, constant(2));
            if (step.y != nullptr) p.StoreValue(step.y, constant(3));
            // A step with two values still keeps one scan: method 205 stores both LPF values, but
            // its scan goes under "pulse LPF X 1MHz".
            p.Keep(step.x != nullptr ? step.x : step.y);
        }
    });
}

void RunScanTest(ProductionRun& run) {
    StoredMethodProcedure p(run, 12);
    const TestModel& m = run.model;
    p.Steps([&] {
        run.channel.InstrumentControl().SetCellConfig(Tinstrumentcontrol::kCellOff);
        p.Code(200, 0);
        // Stores 1.0 as a sign that the method ran; the curve itself is not judged here, only kept
        // for viewing.
        const auto scan = [&](std::int32_t id, const char* item) {
            const bool ran = p.Run(id);
            p.AbortCheck();
            if (!ran) return;
            p.StoreValue(item, 1.0L);
            p.Keep(item);
        };
        scan(401, "TestCV");
        p.Code(6, 0);
        scan(402, "Test fastchrono");
        if (!m.Brisane && !m.Mirlo && !m.Dunmere) {
            p.Code(kKeepLoad, 0);
            scan(403, "Test fastchrono hipower");
            scan(404, "Current clamp");
            p.Code(kReleaseLoads, 0);
        }
        scan(405, "IRcomp");
        p.Code(3, 4);
        scan(406, "Bipot scanning");
        p.Code(kReleaseLoads, 0);

        if (p.batch_.LoadStoredMethod(421)) {
            p.RunRetitled("Noise_E");
            // Noise is the mean absolute deviation of a result column: column 3 here, column 2 in
            // the current ranges below.
            p.StoreValue("Noise_E", MeanAbsoluteDeviation(3, p.Result()));
            p.Keep("Noise_E");
            run.window.RefreshValueColumn();
        }
        p.AbortCheck();
        if (p.batch_.LoadStoredMethod(422)) {
            const char* const ranges[] = {"10mA", "1mA",   "100uA", "10uA",
                                          "1uA",  "100nA", "10nA",  "1nA"};
            // The method is loaded once, and each pass changes its range and title. The load code
            // runs along with the range: k = 0 is code 2 for 10mA, k = 7 is code 9 for 1nA.
            for (int k = 0; k < 8; ++k) {
                const std::string name = std::string("Noise_") + ranges[k];
                p.Code(2 + k, 0);
                p.RunRetitled(name, ranges[k]);
                p.Code(kReleaseLoads, 0);
                p.StoreValue(name, MeanAbsoluteDeviation(2, p.Result()));
                p.Keep(name);
                run.window.RefreshValueColumn();
                p.AbortCheck();
            }
        }
    });
}
