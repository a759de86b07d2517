/*
 * Turns the instrument's measured records into numbered points in physical units and stores them
 * as rows of the result being recorded. A record is copied to raw_, has its ranges limited, may
 * open a new result at a cycle or level change, is numbered, converted and left in pendingPoint_
 * or, for a multi-electrode block, in multiChannelValues_; the store step then adds the row and
 * feeds the journal. The steps share raw_, pointCounter_ and currentLine_, so their order matters:
 * a split resets the counter before the point is numbered. Batches of simple points take a shorter
 * loop that must leave the same state behind. Readings and redraw flags gather in status_ and
 * changes_, and RefreshGraphs shows the readings when a poll ends.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/run_journal.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "instrument/tdevice_conf.h"
#include "instrument/value_text.h"
#include "parameters/g_database.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/number_text.h"

// Throws before adding, since the sum would overflow a signed integer. Callers assign the return
// value, so their counter is unchanged when this throws.
std::int32_t NextPointNumber(std::int32_t counter) {
    if (counter == std::numeric_limits<std::int32_t>::max())
        throw platform::OverflowError(
            "the run has numbered 2,147,483,647 points, the most one run can number (start a "
            "new run to measure on)");
    return counter + 1;
}

namespace {

// Seconds between the points of a FastScan acquisition.
constexpr long double kFastScanInterval = 0.002L;
// Words of a two-value multi-electrode record: the second value of electrode i is word 32 + i.
constexpr std::size_t kSecondValueOffset = 32;
// With 33 electrodes the first value of the last one would sit in word 32, where the second values
// begin.
constexpr std::int32_t kMaxTwoValueChannels = 32;
// Words of the largest multi-electrode block.
constexpr std::size_t kMaxBlockWords = ILinkDataManager::kAcBlockBytes / 2;
// A result's first five points are stored without asking IsRedundantPoint, so they do not move its
// last-kept values either. The count starts again after a split, which resets pointCounter_.
constexpr std::int32_t kAlwaysKeptPoints = 5;
// The charge plot is recomputed with each of the first points only.
constexpr std::int32_t kChargePlotPoints = 4196;
// The analog inputs of the PDA module are offset by half their span.
constexpr long double kPdaOffset = 2.048L;
constexpr double kSecondsPerDay = 86400.0;

// Scan types of the result list.
constexpr std::uint8_t kPotentialSweep = 0;
constexpr std::uint8_t kCurrentSweep = 1;
constexpr std::uint8_t kTimeCurrent = 2;
constexpr std::uint8_t kTimePotential = 3;
constexpr std::uint8_t kStripping = 4;
constexpr std::uint8_t kImpedanceScan = 5;
constexpr std::uint8_t kAnalyticalAc = 6;
constexpr std::uint8_t kMixedTime = 7;

bool TimeBased(std::uint8_t scanType) {
    return scanType == kTimeCurrent || scanType == kTimePotential || scanType == kMixedTime;
}

std::string NumberedName(const char* prefix, std::int32_t n) {
    return prefix + platform::IntToStr(n);
}

}  // namespace

// The clock counts in days, so a difference of 1/48 day comes out as 1800 seconds.
double Tmeasdata_man::SecondsSince(double dateTime) {
    return (clock_.Now() - dateTime) * kSecondsPerDay;
}

void Tmeasdata_man::MainStatusText(std::int32_t panel, const std::string& text) {
    KeepRunText(panel, text);
    changes_.statusTexts[panel] = text;
}

void Tmeasdata_man::LoadConverter() {
    if (raw_.Has(PointRecord::kFixedPoint))
        converter_.LoadFixedPoint(raw_);
    else
        converter_.LoadInteger(raw_);
}

// Counts in 16-bit words, low byte first: word 32 is bytes 64 and 65 of the block. The index is
// not checked here; callers keep it within the block.
std::uint16_t Tmeasdata_man::BlockWord(std::size_t i) const {
    return platform::ReadU16Le(acBlock_.data() + 2 * i);
}

// Without a device configuration there is no gain or scale to apply, and the potential comes back
// as it was given.
long double Tmeasdata_man::ScaledPotential(long double potential) const {
    if (deviceConf_ == nullptr) return potential;
    return deviceConf_->ScaleByGain(static_cast<std::uint8_t>(potentialRange_), potential) /
           deviceConf_->PotentialScale();
}

// Makes the recorded result the list's selected one, needed before FinishResult and SaveStreamed,
// which are not told which result to work on. The list counts from 1 and is searched from its end,
// where the recorded result normally is; if it is not found, the selection stays as it was.
void Tmeasdata_man::SelectCurrentLine() {
    TkxResultlist& list = List();
    if (currentLine_ == nullptr) return;
    for (std::int32_t i = list.Count(); i >= 1; --i) {
        if (&list.GetResult(i) == currentLine_) {
            if (list.CurrentIndex != i) list.SetCurrent(i);
            return;
        }
    }
}

// Ends the current result and opens the next under the given name. The caller is in the middle of
// a record: the point that caused the split is numbered after this returns and becomes point 1 of
// the new result.
void Tmeasdata_man::SplitResult(const std::string& name) {
    TkxResultlist& list = List();
    if (currentLine_ != nullptr) {
        // Into the scan before its file is written, as at the end of a run.
        SelectCurrentLine();
        list.FinishResult(kNormalEnd);
    }
    // A save that fails must not keep the next level's or cycle's points in this result.
    std::string unsaved;
    // currentLine_ still points at the old result here, so the message can name it. The failure is
    // only noted, and the text is held back until the new result is open.
    try {
        FinishCurrentResult();
    } catch (const std::exception& e) {
        splitSaveFailed_ = true;
        unsaved = "The result \"" + (currentLine_ != nullptr ? currentLine_->Name : "") +
                  "\" of channel " + platform::IntToStr(channelIndex_) +
                  " could not be saved: " + e.what() +
                  ". The run goes on into the next result; after it, save the results kept in "
                  "memory with File > Save as.";
    }
    if (currentLine_ != nullptr) currentLine_->Recording = false;
    // Saved in a data file of its own, the result needs its journal no more: a journal
    // holding it would bring it back a second time after a crash. Not once a result of the run
    // could not be saved: the journal is then its only copy on disk.
    const bool savedApart = currentLine_ != nullptr && !splitSaveFailed_ && !multiChannelRecord_ &&
                            !(splitResults_ && ProgramDataHandlingOptions().MultiScanInSet());
    list.StartNewResult(true);
    currentLine_ = &list.GetResult(list.Count());
    currentLine_->Recording = true;
    currentLine_->Name = name;
    // A result saved on its own closes its journal and a fresh one begins for the next result;
    // otherwise the same journal goes on and is told that another result follows.
    if (savedApart && journal_) {
        EndJournal(true);
        BeginJournal();
    } else {
        JournalNextResult();
    }
    ReserveAnnouncedRows();
    SetStatusText(3, name);
    pointCounter_ = 0;
    // Reported last, when the new result is open and the counter reset, so that even the throw
    // leaves the run's state ready for further points. Without a channel to take the report, the
    // caller gets it as an exception.
    if (unsaved.empty()) return;
    if (channel_ == nullptr) throw platform::FileError(unsaved);
    channel_->ReportRunFault(unsaved);
}

// Adds a single record, first correcting what the record itself cannot tell: in a cyclic FastScan
// being read back, the cycle number, and where vertices are found by counting, the direction bit.
// Both corrections are made in raw_, because FollowCycle, SplitAtMarks and ComputeSetValue read
// them there.
void Tmeasdata_man::AddRawPoint(const PointRecord& record) {
    raw_ = record;
    latestHasGains_ = false;
    if (channel_ != nullptr && sweepKind_ == 2 && pointCounter_ > pointsPerCycle_ &&
        channel_->FastScanReadingBack())
        NextCycle();
    if (vertexByCount_) {
        // The counter still holds the number of points before this one: with pointsToFirstVertex_
        // at 100, the bit is flipped in the record of point 101. At the second vertex a sweep that
        // does not start downwards turns one point later.
        const bool turn = pointCounter_ == pointsToFirstVertex_ ||
                          (pointCounter_ == pointsToSecondVertex_ && descendingFirst_) ||
                          (pointCounter_ == pointsToSecondVertex_ + 1 && !descendingFirst_);
        if (turn) raw_.flags ^= PointRecord::kDirection;
    }
    const PointSteps steps = StepsNow();
    ProcessRecord(steps);
    StorePoint(steps);
}

// Processes one record and stores it, with live choosing the store that also notifies the graphs
// at once. While a FastScan is armed the record is not stored or counted, but raw_ still takes it,
// so the latest raw reading stays current.
void Tmeasdata_man::AddRecordPoint(const PointRecord& record, bool live) {
    raw_ = record;
    latestHasGains_ = false;
    if (channel_ != nullptr && channel_->FastScanArmed()) return;
    const PointSteps steps = StepsNow();
    ProcessRecord(steps);
    if (live)
        StorePointAndNotify();
    else
        StorePoint(steps);
}

// Adds the records of one poll. The caller's taken goes up as a record is begun, not when it is
// stored, so after an exception it includes the record that failed and the caller knows where to
// resume.
void Tmeasdata_man::AddRecordPoints(std::span<const PointRecord> records, std::size_t& taken) {
    if (records.empty()) return;
    latestHasGains_ = false;
    if (channel_ != nullptr && channel_->FastScanArmed()) {
        // The armed FastScan board delivers the scan's points itself.
        taken += records.size();
        raw_ = records.back();
        return;
    }
    // Settings and channel state are read once for the whole batch. The calibration hold lives
    // until the return and so covers both paths below.
    const PointSteps steps = StepsNow();
    const Tdatacalc::ConstantsHold calibration(dataCalc_);
    if (TakesPlainPoints(steps, records)) {
        AddPlainPoints(steps, records, taken);
        return;
    }
    // Only the readings of the last point processed are published: each would replace the
    // one before. The points alternate between two places, so that a point that throws
    // leaves the one before it whole.
    std::array<ConvertedPoint, 2> points;
    // An index past the end means that no point has been completed yet, and the handler then has
    // nothing to publish.
    std::size_t last = points.size();
    long double shownX = 0.0L;
    try {
        for (const PointRecord& record : records) {
            ++taken;
            raw_ = record;
            const std::size_t at = taken & 1;
            shownX = ProcessRecordValues(steps, points[at]);
            // Moved only after the conversion has returned. If the next record throws, it was
            // writing to the other place, and last still names a complete point.
            last = at;
            if (onStatus_) onStatus_(raw_.status, raw_.currentRange);
            StorePoint(steps);
        }
    } catch (...) {
        if (last < points.size()) PublishReadings(steps.list.ScanType, shownX, points[last]);
        throw;
    }
    PublishReadings(steps.list.ScanType, shownX, points[last]);
}

// Decides whether a batch may skip the full path. The short loop does no splitting, data
// reduction, analog sampling, Rs/Cs storing or special techniques, so one setting that needs any
// of these rules it out. It also relies on dataCalc_ and currentLine_ being set, which is checked
// here and not again.
bool Tmeasdata_man::TakesPlainPoints(const PointSteps& steps,
                                     std::span<const PointRecord> records) const {
    const std::uint8_t scanType = steps.list.ScanType;
    const bool plainScan =
        scanType == kPotentialSweep || scanType == kCurrentSweep || TimeBased(scanType);
    // recordBoth_ does not matter when sweepKind_ is 1, because PendConvertedPoint ignores it
    // there too.
    const bool plainTechnique = !steps.list.BiStat && analyticalTechnique_ < 1 &&
                                !multiChannelRecord_ && !corrosionMonitor_ &&
                                !(recordBoth_ && sweepKind_ != 1) && !impedanceRun_;
    // Without splits a level's start only names the level; a cyclic sweep follows its cycles.
    const bool unsplit = !levelsSeparate_ && !cyclesSeparate_ && sweepKind_ != 2;
    if (!plainScan || !plainTechnique || !unsplit || dataReduction_ || rsCsPending_ ||
        dataCalc_ == nullptr || currentLine_ == nullptr)
        return false;
    // One record with an analog sample sends the whole batch down the full path.
    return std::none_of(records.begin(), records.end(), [](const PointRecord& record) {
        return record.Has(PointRecord::kAnalogSample);
    });
}

// Inline in the plain path's loop, so that the point's values go from the conversion to the
// row in registers.
[[gnu::always_inline]] inline Tmeasdata_man::ConvertedPoint Tmeasdata_man::PlainPoint(
    const Tdatacalc::PointConversion& convert, long double interval, bool timeBased) {
    // Works from raw_ and pointCounter_, which must both be set for the point. It may be called
    // twice for one point, as finish() does: the cyclic sweep, whose set value moves on with every
    // call of ComputeSetValue, does not come this way.
    ConvertedPoint point;
    point.x = timeBased ? 0.0L : ComputeSetValue(pointCounter_);
    convert(raw_, point.b, point.a);
    if (currentControl_) ToCurrentControl(point.b, point.a);
    point.t = pointCounter_ * interval;
    if (timeBased) point.x = point.t;
    return point;
}

// The short loop for batches that TakesPlainPoints has accepted. It converts and appends without
// going through pendingPoint_, writes the journal in blocks, and brings the shared state up to
// date once, for the last point. The records must not be empty, since the first is read before the
// loop.
void Tmeasdata_man::AddPlainPoints(const PointSteps& steps, std::span<const PointRecord> records,
                                   std::size_t& taken) {
    const std::uint8_t scanType = steps.list.ScanType;
    const bool timeBased = TimeBased(scanType);
    const long double interval = steps.list.SampleInterval;
    // The z of a time-based scan: its result's number, as no split numbers cycles or levels.
    const long double z = resultNumber_;
    const std::int32_t maxPoints = steps.maxScanPoints;
    TD_result& line = *currentLine_;
    // The first row the journal does not hold yet, counting from 1.
    std::int32_t unjournalled = line.Count() + 1;
    // Set before the conversion is fetched, so that a failure there leaves the first record in
    // raw_, limited, as the full path would.
    raw_ = records.front();
    LimitRecord();
    const auto convert = [&] {
        try {
            return dataCalc_->PointConversionFor(steps.fastScanReadingBack);
        } catch (...) {
            // The first record is taken and counted before its conversion fails.
            ++taken;
            pointCounter_ = NextPointNumber(pointCounter_);
            throw;
        }
    }();
    // A time-based scan's current taken straight from its word goes into the journal as the
    // word: three bytes, against about twelve for the point's values.
    const bool wordsJournalled =
        journal_ && timeBased && !currentControl_ && !convert.FastScan() &&
        std::none_of(records.begin(), records.end(), [](const PointRecord& record) {
            return record.Has(PointRecord::kFixedPoint);
        });
    // The journal must know the scale before it receives words, because a word alone does not give
    // the point's values.
    if (wordsJournalled) SetJournalScale(convert, interval, z);
    // A time-based scan's rows keep no potential: only the last point's is shown, which
    // finish() converts whole.
    const bool currentOnly = timeBased && !currentControl_;
    // The records stored and not journalled: [unjournalledRecord, stored). Record i is point
    // firstNumber + i.
    std::size_t unjournalledRecord = 0;
    std::size_t stored = 0;
    // Kept in 64 bits: with the counter at its maximum, adding 1 would overflow 32 bits before
    // NextPointNumber could refuse the point.
    const std::int64_t firstNumber = std::int64_t{pointCounter_} + 1;
    // Writes what has been stored since the last call, as words or as rows. Calling it again with
    // nothing new stored adds no words, as the range of records is then empty.
    const auto journal = [&] {
        if (wordsJournalled)
            // Each record journalled was numbered, so its number fits.
            JournalWords(static_cast<std::int32_t>(firstNumber +
                                                   static_cast<std::int64_t>(unjournalledRecord)),
                         records.subspan(unjournalledRecord, stored - unjournalledRecord));
        else
            JournalRows(unjournalled);
        unjournalledRecord = stored;
    };
    // Finishes the last point handled, as ProcessRecord and StorePoint leave it.
    const auto finish = [&] {
        // The journal comes first, so that the rows already appended reach it before anything else
        // here can fail.
        journal();
        const ConvertedPoint point = PlainPoint(convert, interval, timeBased);
        if (timeBased)
            pendingPoint_ = {point.t, point.b, z};
        else
            pendingPoint_ = {point.x, point.b, point.a};
        // The records of this path carry no analog sample. Clearing the flag keeps RefreshGraphs
        // and StoreRows from acting on one left by an earlier point.
        analogSamplePresent_ = false;
        changes_.channelStatusLineDue = true;
        PublishReadings(scanType, point.x, point);
    };
    try {
        for (const PointRecord& record : records) {
            ++taken;
            raw_ = record;
            LimitRecord();
            // With neither levels nor cycles kept apart, this can only count and name the level.
            // It opens no new result, so the reference line stays good for the whole loop.
            if (raw_.Has(PointRecord::kLevelStart)) SplitAtMarks();
            pointCounter_ = NextPointNumber(pointCounter_);
            if (onStatus_) onStatus_(raw_.status, raw_.currentRange);
            // The trim moves the rows, so what is not journalled must be written first, while the
            // row numbers still hold. With maxPoints at 1000, finding 1001 rows removes 500 and
            // leaves 501, and the next row to journal is 502.
            if (!fastScanRun_ && line.Count() > maxPoints) {
                journal();
                // Journalled already, should the trim throw.
                unjournalled = line.Count() + 1;
                TrimCurrentLine(maxPoints / 2);
                unjournalled = line.Count() + 1;
            }
            // Spares the conversion of a potential that the row would not keep.
            if (currentOnly) {
                line.Append(pointCounter_ * interval, convert.Current(raw_), z);
            } else {
                const ConvertedPoint point = PlainPoint(convert, interval, timeBased);
                if (timeBased)
                    line.Append(point.t, point.b, z);
                else
                    line.Append(point.x, point.b, point.a);
            }
            // Counted after the row is appended, so a record whose append throws is not written to
            // the journal as a word.
            ++stored;
            if (chargeIntegration_ && pointCounter_ < kChargePlotPoints)
                changes_.chargePlotDue = true;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Journals the rows from the given one to the last, counting from 1: from 502 with 505 rows in the
// table, four rows go out. Needs currentLine_ to be set.
void Tmeasdata_man::JournalRows(std::int32_t from) {
    const std::int32_t count = currentLine_->Count();
    if (!journal_ || count < from) return;
    // Read through the table's const face: a row handed out for writing counts as rewritten,
    // and the graphs would then scan the whole curve again.
    const TD_result& line = *currentLine_;
    journal_->AddRows(line.RowPointer(from), static_cast<std::size_t>(count - from + 1),
                      static_cast<std::size_t>(line.RowSize()));
}

// Hands over the records' words together with the number of the first point. The table's last row
// goes with them, so this has to run while that row still belongs to the last of these records,
// before further rows are added.
void Tmeasdata_man::JournalWords(std::int32_t first, std::span<const PointRecord> records) {
    if (records.empty()) return;
    // The records' ranges as they came: the journal's reader limits them as LimitRecord does.
    const TD_result& line = *currentLine_;
    journal_->AddWords(first, records, line.RowPointer(line.Count()));
}

// Sends the journal a new scale only when the constants, the interval or z differ from those last
// sent, so that batches under unchanged settings do not repeat it. The key is stored after the
// scale is accepted: if that throws, the next batch tries again.
void Tmeasdata_man::SetJournalScale(const Tdatacalc::PointConversion& convert, long double interval,
                                    long double z) {
    const std::pair<const void*, std::uint64_t> constants = convert.ConstantsKey();
    if (journalScaleKey_ && journalScaleKey_->constants == constants &&
        journalScaleKey_->interval == interval && journalScaleKey_->z == z)
        return;
    journal_->SetWordScale(convert.WordScale(interval, z));
    journalScaleKey_ = WordScaleKey{constants, interval, z};
}

// Takes a snapshot of what the steps of a point depend on, so that it is not asked for again in
// each of them. The list is held by reference, while the FastScan state and the point limit are
// copies from this moment.
Tmeasdata_man::PointSteps Tmeasdata_man::StepsNow() const {
    PointSteps steps{List()};
    if (channel_ != nullptr) {
        steps.fastScanArmed = channel_->FastScanArmed();
        steps.fastScanReadingBack = channel_->FastScanReadingBack();
    }
    steps.maxScanPoints = ProgramDataHandlingOptions().MaxScanPoints();
    return steps;
}

// Kind 1 marks a block with two values per electrode; any other kind is taken as one value.
void Tmeasdata_man::AddAcRecord(const PointRecord& record, std::uint8_t kind, bool live) {
    raw_ = record;
    latestHasGains_ = false;
    AddMultiChannelRecord(kind == 1, live);
}

// Processes a multi-electrode block, which must already be in acBlock_; the record supplies the
// range, the flags and the number of the cycle. The flags set here make SetPendingPoint convert
// the block instead of keeping a single point.
void Tmeasdata_man::AddMultiChannelRecord(bool twoValues, bool final) {
    // Refused before the flags change and before a point is numbered, so a refused block leaves no
    // gap in the numbering.
    if (twoValues && channelCount_ > kMaxTwoValueChannels) {
        SetStatusText(5, "record of " + platform::IntToStr(channelCount_) +
                             " electrodes with two values refused (at most 32)");
        return;
    }
    twoValueRecord_ = twoValues;
    multiChannelRecord_ = true;
    const PointSteps steps = StepsNow();
    ProcessRecord(steps);
    if (final)
        StorePointAndNotify();
    else
        StorePoint(steps);
}

void Tmeasdata_man::NextCycle() { NewCycle(static_cast<std::uint16_t>(raw_.CycleNumber() + 1)); }

// Does not split the result itself. It writes the number into raw_, and FollowCycle, run later for
// the same record, sees it and opens the new result.
void Tmeasdata_man::NewCycle(std::uint16_t cycle) {
    if (cycle < 2) {
        if (currentLine_ != nullptr) currentLine_->Name = NumberedName("cycle ", cycle);
    } else {
        if (resultList_ != nullptr && resultList_->ResultContainer() != nullptr)
            resultList_->ResultContainer()->Notify(TZtContainer::kNotifyChanged);
        changes_.graphsDue = true;
        if (channel_ != nullptr) channel_->MarkChanged();
    }
    raw_.SetCycleNumber(cycle);
}

void Tmeasdata_man::ProcessRecord(const PointSteps& steps) {
    ConvertedPoint point;
    const long double shownX = ProcessRecordValues(steps, point);
    PublishReadings(steps.list.ScanType, shownX, point);
    if (onStatus_) onStatus_(raw_.status, raw_.currentRange);
}

// Runs a record through limits, splits, numbering and conversion, and returns the x to be shown,
// which can differ from the stored one. Storing and publishing are left to the caller, so that a
// batch can publish just its last point.
long double Tmeasdata_man::ProcessRecordValues(const PointSteps& steps, ConvertedPoint& point) {
    const TkxResultlist& list = steps.list;
    LimitRecord();
    FollowCycle();
    SplitAtMarks();

    // Numbered after the splits, which set the counter to 0: the record that opens a result thus
    // becomes its point 1.
    pointCounter_ = NextPointNumber(pointCounter_);
    const std::uint8_t scanType = list.ScanType;
    point = ConvertedPoint{};
    // The scan time follows from the number, not from a clock: while a FastScan is armed and not
    // yet read back, point 50 lies at 50 * 0.002 = 0.1 s.
    point.t =
        pointCounter_ * (steps.fastScanArmed && !steps.fastScanReadingBack ? kFastScanInterval
                                                                           : list.SampleInterval);
    // Called once per point, because in a cyclic sweep it advances the running set value.
    point.x = TimeBased(scanType) ? point.t : ComputeSetValue(pointCounter_);
    ConvertRecord(steps, point);
    // Must come before the analog sample, which takes its x from pendingPoint_.
    const long double shownX = PendConvertedPoint(steps, point);
    TakeAnalogSample();

    changes_.channelStatusLineDue = true;
    return shownX;
}

// Caps the ranges at the highest known ones before they are used for conversion. It runs before
// numbering, so the counter test covers the first two points: a direction mark on them would
// otherwise start a new cycle in SplitAtMarks. Running it twice on a record changes nothing more.
void Tmeasdata_man::LimitRecord() {
    if (raw_.currentRange > I_config::kHighestRange) raw_.currentRange = I_config::kHighestRange;
    if (raw_.secondRange > I_config::kHighestBiStatRange)
        raw_.secondRange = I_config::kHighestBiStatRange;
    if (sweepKind_ == 3 && pointCounter_ < 2) raw_.Set(PointRecord::kDirection, false);
}

// Starts a cycle when a record carries the next number. With cycleNumber_ at 2, a record of cycle
// 2 returns early, and the first record of cycle 3 opens the result "cycle 3". At the start of a
// result, with the counter at 0, whatever number the record carries is accepted.
void Tmeasdata_man::FollowCycle() {
    if (sweepKind_ != 2) return;
    const std::int32_t n = raw_.CycleNumber();
    if (n != cycleNumber_ + 1 && pointCounter_ != 0) return;
    if (n > 1) {
        // Cycle 1 goes into the result that is already open, so that result is renamed and not
        // split.
        SplitResult(NumberedName("cycle ", n));
    } else if (currentLine_ != nullptr) {
        currentLine_->Name = NumberedName("cycle ", n);
        SetStatusText(3, currentLine_->Name);
    }
    // The first point of a cycle gets the direction the sweep starts in, and counter and set value
    // go back to the start. SplitResult has reset the counter already, but not on the way taken by
    // cycle 1.
    raw_.Set(PointRecord::kDirection, descendingFirst_);
    cycleNumber_ = n;
    pointCounter_ = 0;
    runningSetValue_ = sweepStart_;
}

// Separate levels take precedence over separate cycles. With neither, a level start in sweep kind
// 3 just raises the number shown, and its points stay in the same result.
void Tmeasdata_man::SplitAtMarks() {
    if (levelsSeparate_) {
        if (raw_.Has(PointRecord::kLevelStart)) {
            ++levelNumber_;
            SplitResult(NumberedName("level ", levelNumber_));
        }
    } else if (cyclesSeparate_) {
        if (raw_.Has(PointRecord::kDirection)) {
            ++cycleNumber_;
            SplitResult(NumberedName("cycle ", cycleNumber_));
        }
    } else if (raw_.Has(PointRecord::kLevelStart) && sweepKind_ == 3) {
        ++levelNumber_;
        SetStatusText(3, NumberedName("level ", levelNumber_));
    }
}

// Fills b and a according to the kind of measurement; without a calculator both keep the values
// they came with. The order of the tests counts: a bipotentiostat pair is converted as such
// whatever the technique.
void Tmeasdata_man::ConvertRecord(const PointSteps& steps, ConvertedPoint& point) {
    if (dataCalc_ == nullptr) return;
    long double& b = point.b;
    long double& a = point.a;
    const TkxResultlist& list = steps.list;
    if (list.BiStat) {
        dataCalc_->ConvertBiStatPair(raw_.firstWord, raw_.secondWord, raw_.currentRange,
                                     raw_.secondRange, b, a);
    } else if (analyticalTechnique_ < 1) {
        dataCalc_->ConvertPoint(raw_, steps.fastScanReadingBack, b, a);
    } else if (analyticalTechnique_ == 4) {
        const long double potential = dataCalc_->RawToPotentialDirect(raw_.secondWord);
        b = deviceConf_ != nullptr
                ? deviceConf_->ScaleByGain(static_cast<std::uint8_t>(potentialRange_), potential)
                : potential;
        a = raw_.firstWord * strippingFactor_;
    } else if (raw_.Has(PointRecord::kFixedPoint)) {
        // Plain doubles take the two results, which are then widened to the point's long doubles.
        double combined = 0;
        double first = 0;
        dataCalc_->ConvertPulseLevel(
            pulseDefinition_ != nullptr ? *pulseDefinition_ : noPulseDefinition_, raw_.currentRange,
            raw_.PulseSamples(), combined, first);
        b = combined;
        a = first;
    } else {
        LoadConverter();
        dataCalc_->ConvertActiveDual(converter_, analyticalTechnique_, b, a);
    }
    // A bipotentiostat pair is left as converted, since its a is not a potential to be exchanged
    // with the current.
    if (!list.BiStat && currentControl_) ToCurrentControl(b, a);
}

// Exchanges the two readings, so that b, the value plotted, becomes the scaled potential and a the
// current. The current is saved first because b is overwritten before a.
void Tmeasdata_man::ToCurrentControl(long double& b, long double& a) const {
    const long double current = b;
    b = ScaledPotential(a);
    a = current;
}

// Arranges the converted values as the row's x, y and z for the scan type, and returns the x to
// show. The special modes at the end set the point again, so with both active recordBoth_ wins
// over the corrosion monitor.
long double Tmeasdata_man::PendConvertedPoint(const PointSteps& steps,
                                              const ConvertedPoint& point) {
    const long double& x = point.x;
    const long double& t = point.t;
    const long double& b = point.b;
    const long double& a = point.a;
    const std::uint8_t scanType = steps.list.ScanType;
    if (steps.list.BiStat) {
        SetPendingPoint(TimeBased(scanType) ? t : x, b, a);
        return x;
    }
    switch (scanType) {
        case kPotentialSweep:
        case kCurrentSweep:
            SetPendingPoint(x, b, a);
            break;
        case kTimeCurrent:
        case kTimePotential:
        case kMixedTime: {
            // The z of a time-based row tells curves apart: the cycle number when cycles are
            // separate, else the level number when levels are, else the result's number.
            const std::int32_t k =
                cyclesSeparate_ ? cycleNumber_ : (levelsSeparate_ ? levelNumber_ : resultNumber_);
            SetPendingPoint(t, b, k);
            break;
        }
        case kStripping:
            SetPendingPoint(b, a, resultNumber_);
            break;
        // These scans pend nothing here, so pendingPoint_ keeps what it held unless a mode below
        // sets it.
        case kImpedanceScan:
        case kAnalyticalAc:
            break;
        default:
            SetPendingPoint(x, b, a);
            break;
    }
    long double shownX = x;
    if (corrosionMonitor_) {
        SetPendingPoint(a, b, SecondsSince(lastAutosaveTime_));
        shownX = b;
    }
    if (recordBoth_ && sweepKind_ != 1) SetPendingPoint(t, b, ScaledPotential(a));
    return shownX;
}

void Tmeasdata_man::TakeAnalogSample() {
    analogSamplePresent_ = raw_.Has(PointRecord::kAnalogSample);
    if (!analogSamplePresent_ || dataCalc_ == nullptr) return;
    // The low six bits give a selector from 0 to 63, from which StoreRows works out the pair of
    // lines.
    analogSelector_ = raw_.analogSelector & 0x3F;
    analogX_ = pendingPoint_[0];
    analogInput1_ = dataCalc_->AnalogIn1ToVolts(raw_.thirdWord);
    analogInput2_ = dataCalc_->AnalogIn2ToVolts(raw_.fourthWord);
    // With this module an input of 3.000 V is stored as 0.952 V, and one of 2.048 V as zero.
    if (pdaModule_) {
        analogInput1_ -= kPdaOffset;
        analogInput2_ -= kPdaOffset;
    }
}

// Notes the point's readings for the next FlushStatusTexts, replacing those of the point before,
// and passes potential and current on to the device configuration. In a time-based scan x is the
// time, so only the measured quantity is passed on.
void Tmeasdata_man::PublishReadings(std::uint8_t scanType, long double shownX,
                                    const ConvertedPoint& point) {
    // The scan time is read once per poll, at its first point: the points of a poll arrive
    // together, and the panel shows tenths of a second.
    if (!status_.pending) status_.scanTime = SecondsSince(startTime_);
    status_.pending = true;
    status_.scanType = scanType;
    status_.x = shownX;
    status_.a = point.a;
    status_.b = point.b;
    status_.t = point.t;
    const long double& b = point.b;
    if (deviceConf_ != nullptr) {
        switch (scanType) {
            case kPotentialSweep:
                deviceConf_->SetLatestPotential(shownX);
                deviceConf_->SetLatestCurrent(b);
                break;
            case kCurrentSweep:
                deviceConf_->SetLatestPotential(b);
                deviceConf_->SetLatestCurrent(shownX);
                break;
            case kTimeCurrent:
            case kMixedTime:
                deviceConf_->SetLatestCurrent(b);
                break;
            case kTimePotential:
                deviceConf_->SetLatestPotential(b);
                break;
            default:
                break;
        }
    }
}

// Turns the latest noted readings into panel texts, and does nothing if no point has come since
// the last call. However many points a poll brought, the texts are built once.
void Tmeasdata_man::FlushStatusTexts() {
    if (!status_.pending) return;
    status_.pending = false;
    // Kept for a channel in the background too: its figures show when it is selected.
    SetStatusText(4, "scantime " + platform::FormatFloat("0.#", status_.scanTime) + " s");
    SetStatusText(2, platform::IntToStr(pointCounter_) + " pnts");
    // The readouts of panels 0 and 1 are not kept: only the channel shown needs them.
    if (channel_ == nullptr || !channel_->IsCurrentChannel()) return;
    const std::string time = "t = " + platform::FormatFloat("0.#", status_.t) + " s";
    switch (status_.scanType) {
        case kPotentialSweep:
            SetStatusText(0, I_config::PotentialReadout(status_.x));
            SetStatusText(1, I_config::CurrentReadout(status_.b));
            break;
        case kCurrentSweep:
            SetStatusText(0, I_config::CurrentReadout(status_.x));
            SetStatusText(1, I_config::PotentialReadout(status_.b));
            break;
        case kTimeCurrent:
        case kMixedTime:
            SetStatusText(0, time);
            SetStatusText(1, I_config::CurrentReadout(status_.b));
            break;
        case kTimePotential:
            SetStatusText(0, time);
            SetStatusText(1, I_config::PotentialReadout(status_.b));
            break;
        case kStripping:
            SetStatusText(0, I_config::PotentialReadout(status_.b));
            SetStatusText(1, "dt/dE = " + platform::FormatFloat("0.#", status_.a) + " s/V");
            break;
        default:
            break;
    }
}

// Gives the set value of point n. Sweep kinds other than 1 and 2 give 0, to which the open circuit
// potential may still be added.
long double Tmeasdata_man::ComputeSetValue(std::int32_t n) {
    long double value = 0.0L;
    if (sweepKind_ == 1) {
        const bool armed =
            channel_ != nullptr && channel_->FastScanArmed() && !channel_->FastScanReadingBack();
        const long double interval = resultList_ != nullptr ? resultList_->SampleInterval : 0.0L;
        // A linear sweep is worked out from the number alone: start -0.5 and step 0.001 put point
        // 101 at -0.4. FastScan points lie closer in time, so the step shrinks in proportion:
        // 0.005 per 0.1 s becomes 0.0001 per 0.002 s. The test for zero avoids a division by it.
        if (armed && interval != 0.0L)
            value = sweepStart_ + (n - 1) * sweepStep_ * kFastScanInterval / interval;
        else
            value = sweepStart_ + (n - 1) * sweepStep_;
    } else if (sweepKind_ == 2) {
        // The cyclic sweep goes one step from the last value, up or down by the record's direction
        // bit, so the calls must follow the order of the points.
        if (n == 1)
            runningSetValue_ = sweepStart_;
        else if (raw_.Has(PointRecord::kDirection))
            runningSetValue_ += sweepStep_;
        else
            runningSetValue_ -= sweepStep_;
        value = runningSetValue_;
    }
    // Added to the returned value alone. Were it added to runningSetValue_, it would build up with
    // every point.
    if (potentialRelativeToOcp_) value += openCircuitPotential_;
    return value;
}

// For a multi-electrode record only x is used: y and z stem from the single pair of words in the
// record, while the electrodes' values are converted from the block.
void Tmeasdata_man::SetPendingPoint(long double x, long double y, long double z) {
    if (!multiChannelRecord_) {
        pendingPoint_ = {x, y, z};
        return;
    }
    multiChannelX_ = x;
    ConvertMultiChannelBlock();
}

// Converts the block afresh from its bytes, so a second call for the same point, as
// PendConvertedPoint can make, does not apply the differences below twice.
void Tmeasdata_man::ConvertMultiChannelBlock() {
    if (dataCalc_ == nullptr) return;
    const auto count = static_cast<std::size_t>(
        std::clamp<std::int32_t>(channelCount_, 0, static_cast<std::int32_t>(kMaxBlockWords)));
    std::array<std::uint16_t, kMaxBlockWords> words{};
    for (std::size_t i = 0; i < count; ++i) words[i] = BlockWord(i);
    // raw_ word 0 ends as the last electrode's word, as if each had come in its own record.
    if (count > 0) raw_.firstWord = words[count - 1];
    dataCalc_->ConvertCurrentWords(std::span(words.data(), count), raw_.currentRange,
                                   std::span(multiChannelValues_.data(), count));
    // From here on, words is reused for the second values, which lie at word 32 onwards whatever
    // the number of electrodes.
    if (!twoValueRecord_) return;
    const std::size_t pairs = std::min(count, kSecondValueOffset);
    for (std::size_t i = 0; i < pairs; ++i) words[i] = BlockWord(kSecondValueOffset + i);
    dataCalc_->ConvertCurrentWords(
        std::span(words.data(), pairs), raw_.currentRange,
        std::span(multiChannelValues_.data() + kSecondValueOffset, pairs));
    for (std::size_t i = 0; i < pairs; ++i) {
        long double& first = multiChannelValues_[i];
        long double& second = multiChannelValues_[kSecondValueOffset + i];
        // With a first value of 2 and a second of 5, technique 1 leaves 3 as the first value,
        // technique 2 leaves -3, and technique 6 exchanges them. The two differences keep the
        // second value as measured.
        switch (analyticalTechnique_) {
            case 1:
                first = second - first;
                break;
            case 2:
                first = first - second;
                break;
            case 6:
                std::swap(first, second);
                break;
            default:
                break;
        }
    }
}

bool Tmeasdata_man::IsRedundantPoint() { return IsRedundantPoint(List().ScanType); }

// Tells whether data reduction may drop the point. The answer has a side effect: a point found
// worth keeping becomes the one later points are compared with, so ask once per point. Points kept
// for their marks, or with reduction off, leave the last-kept values alone.
bool Tmeasdata_man::IsRedundantPoint(std::uint8_t scanType) {
    if (raw_.Has(PointRecord::kLevelStart | PointRecord::kDirection) || !dataReduction_)
        return false;
    const long double x = pendingPoint_[0];
    const long double y = pendingPoint_[1];
    const long double z = pendingPoint_[2];
    bool keep = false;
    switch (scanType) {
        case kPotentialSweep:  // y is the current
            // Measured against the last point kept, not the one before, so that a slow drift is
            // not lost: with a threshold of 1 and steps of 0.4 after a kept point, 0.4 and 0.8 are
            // dropped and 1.2 is kept.
            keep = std::fabs(y - lastKept1_) >= currentThreshold_;
            if (keep) {
                lastKept1_ = y;
                lastKept2_ = x;
            }
            break;
        case kCurrentSweep:  // y is the potential
            keep = std::fabs(y - lastKept2_) >= potentialThreshold_;
            if (keep) {
                lastKept1_ = x;
                lastKept2_ = y;
            }
            break;
        case kTimeCurrent:
            // The second condition limits the gap in time: a steady current still yields a point
            // once more than intervalThreshold_ has passed. The lastKept fields change their
            // meaning with the scan type; here they hold z, the current and the time.
            keep = std::fabs(y - lastKept2_) >= currentThreshold_ ||
                   x - lastKept3_ > intervalThreshold_;
            if (keep) {
                lastKept1_ = z;
                lastKept2_ = y;
                lastKept3_ = x;
            }
            break;
        case kTimePotential:
            keep = std::fabs(y - lastKept1_) >= potentialThreshold_ ||
                   x - lastKept3_ > intervalThreshold_;
            if (keep) {
                lastKept1_ = y;
                lastKept2_ = z;
                lastKept3_ = x;
            }
            break;
        case kMixedTime:
            // With recordBoth_ set, z is the potential and a change in it also keeps the point.
            // Otherwise z is a result, cycle or level number.
            keep = std::fabs(y - lastKept2_) >= currentThreshold_ ||
                   x - lastKept3_ > intervalThreshold_ ||
                   std::fabs(z - lastKept1_) > potentialThreshold_;
            if (keep) {
                lastKept1_ = z;
                lastKept2_ = y;
                lastKept3_ = x;
            }
            break;
        default:
            break;
    }
    return !keep;
}

// Stores the processed point unless it is redundant. A dropped point keeps its number, so times
// and set values of later points are not affected. The trim comes before the append, which means
// the table can briefly hold one row more than the limit.
void Tmeasdata_man::StorePoint(const PointSteps& steps) {
    if (pointCounter_ > kAlwaysKeptPoints && IsRedundantPoint(steps.list.ScanType)) return;
    const std::int32_t maxPoints = steps.maxScanPoints;
    if (!fastScanRun_ && currentLine_ != nullptr && currentLine_->Count() > maxPoints)
        TrimCurrentLine(maxPoints / 2);
    StoreRows(steps.list, false);
}

// The store for points that are to show at once. Unlike StorePoint it does not trim the result,
// and it can add the time of the point to the method's timing list.
void Tmeasdata_man::StorePointAndNotify() {
    TkxResultlist& list = List();
    if (pointCounter_ > kAlwaysKeptPoints && IsRedundantPoint(list.ScanType)) return;
    StoreRows(list, true);
    if (timingRecord_ && currentLine_ != nullptr) {
        ++impedancePointCount_;
        Toperationalparameters& operational = currentLine_->OperationalSet;
        operational.RebuildIndex();
        Tmethodparameter& timing = operational.ParamByName("timing");
        // The count alone would name rows that do not exist: the list grows its rows with it.
        if (auto* rows = dynamic_cast<Tdynamiclistparameters*>(timing.ChildSet.get()))
            rows->SetCount(impedancePointCount_);
        timing.Working.Rows = impedancePointCount_;
        // Indexed again because the row added by SetCount must be found by its name in the next
        // statement, for example "timing.time[3]".
        operational.RebuildIndex();
        operational.ParamByName("timing.time[" + platform::IntToStr(impedancePointCount_) + "]")
            .Working.Value = SecondsSince(startTime_);
    }
    if (record_ != nullptr && record_->GetAutoChargeCalc()) changes_.chargePlotBuildDue = true;
}

// Writes the pending point to wherever the kind of measurement keeps it, followed by waveform,
// analog and Rs/Cs data that belong to it. With live set the graphs are notified here; otherwise
// that is left to RefreshGraphs.
void Tmeasdata_man::StoreRows(TkxResultlist& list, bool live) {
    TZtContainer* container = list.ResultContainer();
    if (!multiChannelRecord_) {
        if (corrosionMonitor_) {
            list.GetResult(list.Count())
                .AnalogLines.GetLine(corrosionLineIndex_)
                ->Append(pendingPoint_[0], pendingPoint_[1], pendingPoint_[2]);
            // One entry per row appended above, so that overload bits and points stay in step.
            sweepOverloads_.push_back(raw_.status & kSweepOverloadBits);
        } else if (currentLine_ != nullptr) {
            // The row is appended before it is journalled, so a failed append leaves no point in
            // the journal that the result lacks.
            currentLine_->Append(pendingPoint_[0], pendingPoint_[1], pendingPoint_[2]);
            if (journal_) journal_->AddPoint(pendingPoint_[0], pendingPoint_[1], pendingPoint_[2]);
        }
    } else if (container != nullptr) {
        const auto n = static_cast<std::uint16_t>(channelCount_);
        if (twoValueRecord_ && !live) {
            // Closes the gap between the two groups: with 8 electrodes the values at 0 to 7 and 32
            // to 39 end up at 0 to 15.
            for (std::size_t i = 0; i < n; ++i) {
                pairedValues_[i] = multiChannelValues_[i];
                pairedValues_[n + i] = multiChannelValues_[kSecondValueOffset + i];
            }
            container->AddPointsYZ(multiChannelX_, n, pairedValues_);
        } else {
            container->AddPoints(multiChannelX_, n, multiChannelValues_);
        }
        JournalElectrodes(list, n);
    }

    if (impedanceRun_) {
        // Waveform lines count from 1. A live point uses the number of points stored in the
        // current line, the others use the running point number.
        const std::int32_t line = live ? CurrentLinePointCount() : pointCounter_;
        if (line >= 1) list.GetResult(list.Count()).OscLines.GetLine(line)->Assign(waveformLine_);
    }
    if (live) {
        if (container != nullptr) container->Notify(TZtContainer::kNotifyChanged);
        if (TZtContainer* tiles = list.TileContainer()) tiles->Notify(TZtContainer::kNotifyChanged);
        changes_.graphsDue = true;
        if (channel_ != nullptr) channel_->MarkChanged();
    }
    if (analogSamplePresent_) {
        if (TZtContainer* analog = list.AnalogContainer()) {
            const std::int32_t n = 2 * analogSelector_ + 1;
            analog->GetLine(n)->WriteAtCursor(analogX_, analogInput1_, n);
            analog->GetLine(n + 1)->WriteAtCursor(analogX_, analogInput2_, n + 1);
            if (live) analog->Notify(TZtContainer::kNotifyChanged);
        }
    }
    if (rsCsPending_) {
        if (TZtContainer* rsCs = list.RsCsContainer()) {
            rsCs->GetLine(1)->WriteAtCursor(pendingPoint_[0], rs_, cs_);
            if (live) rsCs->Notify(TZtContainer::kNotifyChanged);
        }
        // Cleared even when there is no container, so that the values are not written again with a
        // later point.
        rsCsPending_ = false;
    }
    if (chargeIntegration_ && pointCounter_ < kChargePlotPoints) {
        changes_.chargePlotDue = true;
        if (live)
            if (TZtContainer* extra = list.ExtraContainer())
                extra->Notify(TZtContainer::kNotifyChanged);
    }
}

// Saves the current result as a stream, then deletes its n oldest rows. The save comes first, so
// if it throws the rows are still in memory. With n at 0 a result that has rows is saved and
// nothing is deleted.
void Tmeasdata_man::TrimCurrentLine(std::int32_t n) {
    if (currentLine_ == nullptr || currentLine_->Count() <= n) return;
    SelectCurrentLine();
    List().SaveStreamed(n == 0);
    ++trimCount_;
    if (n > 0) currentLine_->DeleteFirst(n);
}

// Counts a point without storing it. The gap keeps time-based points in place: at an interval of
// 0.1 s, with point 20 dropped, the next is still number 21 at 2.1 s.
void Tmeasdata_man::DropBadPoint(const PointRecord& record) {
    raw_ = record;
    latestHasGains_ = false;
    pointCounter_ = NextPointNumber(pointCounter_);
}

// Handles readings taken before the scan itself. Kind 1 follows the open circuit potential, and
// kinds 2 and 3 add to the pretreatment curve; any other kind just passes its status on. None of
// them touches pointCounter_.
void Tmeasdata_man::OcpRecord(const OpenCircuitReading& reading) {
    TkxResultlist& list = List();
    const std::uint8_t kind = reading.kind;
    const long double current = reading.currentA;
    const long double potential = reading.potentialV;
    Tmethodparameters& method = list.CurrentMethod;
    if (kind == 1) {
        ++ocpRecordCounts_[0];
        if (ocpRecordCounts_[0] == 1) {
            MainStatusText(0, "");
            MainStatusText(1, "");
        }
        method.RebuildIndex();
        long double interval = 1.0L;
        if (method.Exists("Apply wrt OCP.Monitor interval"))
            interval = method.ParamByName("Apply wrt OCP.Monitor interval").Working.IntValue;
        else if (method.Exists("vs Eoc.Monitor interval"))
            interval = method.ParamByName("vs Eoc.Monitor interval").Working.IntValue;
        // With a "Duration" parameter the time comes from the clock. Otherwise it is counted: the
        // third record at an interval of 2 lies at 6, and the interval is 1 if the method names
        // none.
        const long double t =
            method.Exists("Duration") ? SecondsSince(startTime_) : ocpRecordCounts_[0] * interval;
        list.GetResult(list.Count()).OcpLines.GetLine(1)->Append(t, potential, current);
        // Overwritten by each reading of this kind, so ComputeSetValue adds the last one when set
        // values are relative to it.
        openCircuitPotential_ = static_cast<double>(potential);
        MainStatusText(4, "OCP = " + platform::FormatFloat("0.0000", potential) + " V");
        changes_.extraPlot = 2;
        if (TZtContainer* ocp = list.OcpContainer()) ocp->Notify(TZtContainer::kNotifyChanged);
        const std::int32_t group = method.ParamByName("Method").Working.Index;
        const bool followsOcp =
            (group == 0 && !method.ParamByName("Apply wrt OCP.Vtx/End wrt OCP").Working.Flag) ||
            (group == 5 && !method.ParamByName("vs Eoc.Vtx/End wrt OCP").Working.Flag);
        // A start that follows the open circuit potential can fall on either side of a fixed end
        // potential, so the step's sign is set anew with each reading: an end of 0.2 V and a
        // reading of 0.35 V give a negative step. Taking the magnitude first lets a later reading
        // turn it back.
        if (followsOcp) {
            const long double end = method.ParamByName("E end").Working.Value;
            sweepStep_ =
                end <= openCircuitPotential_ ? -std::fabs(sweepStep_) : std::fabs(sweepStep_);
        }
    } else if (kind == 2 || kind == 3) {
        ++ocpRecordCounts_[1];
        if (TZtContainer* pretreatment = list.PretreatmentContainer()) {
            TZtLine& line = *pretreatment->GetLine(1);
            // The controlled quantity goes last, so y is the measured one: the potential under
            // current control, the current otherwise.
            if (currentControl_)
                line.Append(ocpRecordCounts_[1], potential, current);
            else
                line.Append(ocpRecordCounts_[1], current, potential);
        }
        changes_.extraPlot = 3;
        if (TZtContainer* pretreatment = list.PretreatmentContainer())
            pretreatment->Notify(TZtContainer::kNotifyChanged);
    }
    if (onStatus_) onStatus_(reading.status, reading.currentRange);
}

// The count runs in 32nds: 8 shows as 25 %.
void Tmeasdata_man::ProgressRecord(std::uint8_t n) {
    MainStatusText(5, "progress = " + platform::FormatFloat("0.#", n * 100.0L / 32) + " %");
}

// Starts a new potential level in a result of its own, named after the potential. Unlike
// SplitResult, it does not call FinishCurrentResult for the level that ends, and it leaves
// pointCounter_ running on.
void Tmeasdata_man::PotentialRecord(std::uint16_t raw) {
    TkxResultlist& list = List();
    const long double potential = deviceConf_ != nullptr ? deviceConf_->DacToPotential(raw) : 0.0L;
    runningSetValue_ = potential;
    // The first level takes the run's result while it is still empty, so that a run after
    // others leaves no empty result in the list.
    const bool opened = currentLine_ == nullptr || currentLine_->Count() > 0;
    if (opened) {
        // The ending level is finished while currentLine_ still points at it and it is the
        // selected one; StartNewResult then adds the next at the end of the list.
        if (currentLine_ != nullptr) {
            // The level that ends here keeps its own end time and report, as a cycle split does.
            SelectCurrentLine();
            list.FinishResult(kNormalEnd);
            currentLine_->Recording = false;
        }
        list.StartNewResult(true);
        currentLine_ = &list.GetResult(list.Count());
    }
    currentLine_->Recording = true;
    currentLine_->SummaryValues[1] = potential;
    currentLine_->Name = "E = " + platform::FormatFloat("0.000", potential);
    if (opened) JournalNextResult();
    SetStatusText(2, currentLine_->Name);
}

// Closes a poll. The journal is dealt with before any display work, so trouble with the graphs
// cannot hold it up, and the texts are flushed even when there is no result list.
void Tmeasdata_man::RefreshGraphs(std::uint32_t) {
    // A crash loses at most the points of the last second of polls.
    JournalPollEnded();
    FlushStatusTexts();
    if (resultList_ == nullptr) return;
    resultList_->NotifyContainers();
    // The analog flag describes the last point processed, while the corrosion monitor keeps its
    // points in the analog lines and so needs the notice whenever it runs.
    if (analogSamplePresent_ || corrosionMonitor_)
        if (TZtContainer* analog = resultList_->AnalogContainer())
            analog->Notify(TZtContainer::kNotifyChanged);
    if (rsCsPending_)
        if (TZtContainer* rsCs = resultList_->RsCsContainer())
            rsCs->Notify(TZtContainer::kNotifyChanged);
    if (record_ != nullptr && record_->GetAutoChargeCalc() && chargeIntegration_)
        changes_.peripheralGraphDue = true;
}
