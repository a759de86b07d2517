#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/run_journal.h"
#include "data/tmeasdata_man.h"
#include "instrument/envoptionfile.h"
#include "numerics/k_arithm.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr std::int64_t kMsPerMinute = 60000;
constexpr std::int32_t kMinIntervalRows = 6;

// Words of the shut-off cause bits, with and without a booster; empty: never reported.
constexpr const char* kBoosterCauses[7] = {" Emax ", " Emin ", " Osc ", " Ebut ", " Temp ", "", ""};
constexpr const char* kPlainCauses[7] = {"", "", " Iovl ", "", " An1ovl ", " Eovl ", " Temp "};

// Caption of the main window for booster kinds 1..3.
constexpr const char* kBoosterCaptions[4] = {"", "Kelvo HV100", "Kelvo HC10", "Kelvo HV20"};

std::string CauseWords(std::uint8_t cause, const char* const (&words)[7]) {
    std::string text;
    for (int bit = 0; bit < 7; ++bit)
        if ((cause & (1U << bit)) != 0) text += words[bit];
    return text;
}

// Ascending numbers with runs shortened: "2, 4-6".
std::string NumbersText(const std::vector<std::int32_t>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t end = i;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1) ++end;
        if (!text.empty()) text += ", ";
        text += platform::IntToStr(numbers[i]);
        if (end > i) text += "-" + platform::IntToStr(numbers[end]);
        i = end + 1;
    }
    return text;
}

// "rate points 2, 4-6 overloaded ( Iovl ): ...", the overload bits of the status byte named
// with the words of the shut-off report.
std::string OverloadedRatePoints(const std::vector<std::int32_t>& points, std::uint8_t overloads) {
    const bool one = points.size() == 1;
    return (one ? "rate point " : "rate points ") + NumbersText(points) + " overloaded (" +
           CauseWords(overloads, kPlainCauses) + "): " + (one ? "its" : "their") +
           " Rp and rate are not valid";
}

}  // namespace

void Tmeasdata_man::FinishCurrentResult() {
    if (currentLine_ == nullptr) return;
    currentLine_->IndexRecord.EndTime = clock_.Now();
    currentLine_->IndexRecord.Completion = 100;
    if (multiChannelRecord_) return;
    TkxResultlist& list = List();
    const DataHandlingOptions& options = ProgramDataHandlingOptions();
    if (!(splitResults_ && options.MultiScanInSet())) {
        SelectCurrentLine();
        list.SaveCurrent(true, false);
    }
    if (splitResults_) {
        // The oldest go first; never the current line, which is the last result. Saved one
        // file each, a result whose save failed stays: memory is then its only copy.
        const bool keepUnsaved = splitSaveFailed_ && !options.MultiScanInSet();
        std::int32_t oldest = 1;
        while (list.Count() > options.MaxMemCycles() && oldest < list.Count()) {
            const TD_result& result = list.GetResult(oldest);
            if (keepUnsaved && result.IndexRecord.SaveCount == 0 && result.Count() > 0)
                ++oldest;
            else
                list.DeleteResult(oldest);
        }
    }
}

std::string Tmeasdata_man::ShutoffText() {
    if (channel_ == nullptr || record_ == nullptr) return {};
    if (record_->HasBooster()) {
        const std::uint8_t cause = channel_->ReadShutoffCause();
        return cause != 0 ? "Auto shutoff activated by: " + CauseWords(cause, kBoosterCauses)
                          : std::string();
    }
    if (channel_->FastScanBoardOpen()) return {};
    const std::uint16_t enabled = record_->Get(envoption_layout::kAutoDisconnect);
    std::uint8_t cause = channel_->ReadShutoffCause() & 0x7F;
    cause &= static_cast<std::uint8_t>(~0x0B);
    for (const int bit : {2, 4, 5})
        if ((enabled & (1U << bit)) == 0) cause &= static_cast<std::uint8_t>(~(1U << bit));
    if (std::as_const(*record_).Flags().IsBrisane) cause &= static_cast<std::uint8_t>(~0x40);
    return cause != 0 ? "Auto shutoff activated by: " + CauseWords(cause, kPlainCauses)
                      : std::string();
}

std::string Tmeasdata_man::OverloadedRatePointsText() const {
    if (overloadedRatePoints_.empty()) return {};
    return OverloadedRatePoints(overloadedRatePoints_, ratePointOverloads_);
}

void Tmeasdata_man::MeasurementEnded() {
    TkxResultlist& list = List();
    list.NotifyContainers();
    changes_.graphsDue = true;
    if (channel_ != nullptr) channel_->MarkChanged();

    // The end time and the report with its end condition go into the result before the saves
    // below write it.
    std::string endText = kNormalEnd;
    const std::string shutoff = ShutoffText();
    if (!shutoff.empty()) endText = shutoff;
    const std::string overloaded = OverloadedRatePointsText();
    if (!overloaded.empty()) endText += "; " + overloaded;
    if (!shutoff.empty() || !overloaded.empty()) MainStatusText(5, endText);
    SelectCurrentLine();
    list.FinishResult(endText);

    // Every point on disk before the saves, which may fail or be killed.
    FlushJournal(true);
    bool saved = false;
    try {
        FinishCurrentResult();
        // The last scan's points come back from its CSV copy into its own data file first:
        // the set's save names the set as every result's file, and the streamed save would
        // then write one scan over the set.
        if (trimCount_ > 0) TrimCurrentLine(0);
        if ((splitResults_ && ProgramDataHandlingOptions().MultiScanInSet()) || multiChannelRecord_)
            list.SaveSet();
        saved = true;
    } catch (const std::exception& e) {
        // A full disk or a folder gone must not keep the run going: the run ends as usual and
        // its points stay in memory for a save elsewhere.
        if (channel_ != nullptr)
            channel_->ReportRunFault("The result of channel " + platform::IntToStr(channelIndex_) +
                                     " could not be saved: " + e.what() +
                                     ". Its points are kept; save them with File > Save as.");
    }
    // A result that could not be saved at its split has the journal as its copy on disk.
    EndJournal(saved && !splitSaveFailed_);
    if (currentLine_ != nullptr) currentLine_->Recording = false;
    FlushStatusTexts();
    SetStatusText(0, "");
    SetStatusText(1, "");
    changes_.runEnded = true;
}

void Tmeasdata_man::AutoSaveTick() {
    const std::int32_t interval = ProgramDataHandlingOptions().Savetiming();
    if (interval == 0 || resultList_ == nullptr) return;
    const double now = clock_.Now();
    // Whole milliseconds first: the day fractions of two date-times do not subtract exactly,
    // and a save must not wait a pass because 10 minutes came out as 9.99999 minutes.
    const std::int64_t elapsedMs = platform::Round((now - lastAutosaveTime_) * kMsPerDay);
    if (elapsedMs / kMsPerMinute < interval) return;
    SelectCurrentLine();
    resultList_->SaveCurrent(false, true);
    lastAutosaveTime_ = now;
}

void Tmeasdata_man::BoosterTypeRecord(const PointRecord& record) {
    raw_ = record;
    latestHasGains_ = true;
    if (record_ == nullptr) return;
    const std::uint8_t kind = raw_.flags;
    DerivedFlags& flags = record_->Flags();
    if (kind != flags.BoosterKind) {
        flags.BoosterKind = kind;
        changes_.boosterChanged = true;
        if (kind >= 1 && kind <= 3) changes_.caption = kBoosterCaptions[kind];
    }
    changes_.directReadingsDue = true;
    changes_.channelStatusLineDue = true;
}

void Tmeasdata_man::WaveformEndRecord() {
    TkxResultlist& list = List();
    Tztlinelist& intervals = list.GetResult(list.Count()).AnalogLines;
    if (corrosionLineIndex_ < 1 || corrosionLineIndex_ > intervals.Count()) return;
    TZtLine& line = *intervals.GetLine(corrosionLineIndex_);
    if (line.Count() < kMinIntervalRows) return;
    for (std::int32_t i = 1; i <= intervals.Count(); ++i)
        intervals.GetLine(i)->Visible = i == intervals.Count();
    const long double slope = SlopeAtPoint(line, line.Count() / 2);
    // A sweep that ran into a limit has no slope of the cell: at the current limit every
    // point reads the same current, and the rate would read as no corrosion at all.
    std::uint8_t overloads = 0;
    const RowSpan rows = SlopeAtPointRows(line.Count(), line.Count() / 2);
    for (std::int32_t row = std::max(rows.first, 1); row <= rows.last; ++row)
        if (static_cast<std::size_t>(row) <= sweepOverloads_.size())
            overloads |= sweepOverloads_[static_cast<std::size_t>(row - 1)];
    sweepOverloads_.clear();
    if (currentLine_ != nullptr) {
        currentLine_->Append(SecondsSince(startTime_), 1 / slope, corrosionFactor_ * slope);
        if (overloads != 0) {
            const std::int32_t point = currentLine_->Count();
            overloadedRatePoints_.push_back(point);
            ratePointOverloads_ |= overloads;
            MainStatusText(5, OverloadedRatePoints({point}, overloads));
        }
        if (journal_) {
            // The sweep first: a recovery gives each rate point back with its sweep.
            journal_->AddSweep(std::as_const(line).RowPointer(1),
                               static_cast<std::size_t>(line.Count()),
                               static_cast<std::size_t>(line.RowSize()));
            const std::int32_t row = currentLine_->Count();
            journal_->AddPoint(currentLine_->Get(1, row), currentLine_->Get(2, row),
                               currentLine_->Get(3, row));
        }
    }
    ++corrosionLineIndex_;
}
