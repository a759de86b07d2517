#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/run_journal.h"
#include "data/tmeasdata_man.h"
#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "instrument/tdevice_conf.h"
#include "instrument/value_text.h"
#include "parameters/g_database.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/number_text.h"

namespace {

// Seconds between the points of a FastScan acquisition.
constexpr long double kFastScanInterval = 0.002L;
// Words of a two-value multi-electrode record: the second value of electrode i is word 32 + i.
constexpr std::size_t kSecondValueOffset = 32;
constexpr std::int32_t kMaxTwoValueChannels = 32;
// Words of the largest multi-electrode block.
constexpr std::size_t kMaxBlockWords = ILinkDataManager::kAcBlockBytes / 2;
static_assert(std::tuple_size_v<decltype(Tmeasdata_man::MultiChannelValues)> >= kMaxBlockWords);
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

double Tmeasdata_man::SecondsSince(double dateTime) {
    return (clock_.Now() - dateTime) * kSecondsPerDay;
}

void Tmeasdata_man::MainStatusText(std::int32_t panel, const std::string& text) {
    KeepRunText(panel, text);
    changes_.statusTexts[panel] = text;
}

void Tmeasdata_man::LoadConverter() {
    if (Raw.Has(PointRecord::kFixedPoint))
        Converter.LoadFixedPoint(Raw);
    else
        Converter.LoadInteger(Raw);
}

std::uint16_t Tmeasdata_man::BlockWord(std::size_t i) const {
    return platform::ReadU16Le(acBlock_.data() + 2 * i);
}

long double Tmeasdata_man::ScaledPotential(long double potential) const {
    if (DeviceConf == nullptr) return potential;
    return DeviceConf->ScaleByGain(static_cast<std::uint8_t>(PotentialRange), potential) /
           DeviceConf->PotentialScale();
}

void Tmeasdata_man::SelectCurrentLine() {
    TkxResultlist& list = List();
    if (CurrentLine == nullptr) return;
    for (std::int32_t i = list.Count(); i >= 1; --i) {
        if (&list.GetResult(i) == CurrentLine) {
            if (list.CurrentIndex != i) list.SetCurrent(i);
            return;
        }
    }
}

void Tmeasdata_man::SplitResult(const std::string& name) {
    TkxResultlist& list = List();
    if (CurrentLine != nullptr) {
        // Into the scan before its file is written, as at the end of a run.
        SelectCurrentLine();
        list.FinishResult(kNormalEnd);
    }
    FinishCurrentResult();
    if (CurrentLine != nullptr) CurrentLine->Recording = false;
    list.StartNewResult(true);
    CurrentLine = &list.GetResult(list.Count());
    CurrentLine->Recording = true;
    CurrentLine->Name = name;
    if (journal_) journal_->StartScan();
    ReserveAnnouncedRows();
    SetStatusText(3, name);
    PointCounter = 0;
}

void Tmeasdata_man::AddRawPoint(const PointRecord& record) {
    Raw = record;
    if (Channel != nullptr && SweepKind == 2 && PointCounter > PointsPerCycle &&
        Channel->FastScanReadingBack())
        NextCycle();
    if (VertexByCount) {
        const bool turn = PointCounter == PointsToFirstVertex ||
                          (PointCounter == PointsToSecondVertex && DescendingFirst) ||
                          (PointCounter == PointsToSecondVertex + 1 && !DescendingFirst);
        if (turn) Raw.flags ^= PointRecord::kDirection;
    }
    LoadConverter();
    ProcessRecord();
    StorePoint();
}

void Tmeasdata_man::AddRecordPoint(const PointRecord& record, bool live) {
    Raw = record;
    if (Channel != nullptr && Channel->FastScanArmed()) return;
    LoadConverter();
    ProcessRecord();
    if (live)
        StorePointAndNotify();
    else
        StorePoint();
}

void Tmeasdata_man::AddAcRecord(const PointRecord& record, std::uint8_t kind, bool live) {
    Raw = record;
    AddMultiChannelRecord(kind == 1, live);
}

void Tmeasdata_man::AddMultiChannelRecord(bool twoValues, bool final) {
    if (twoValues && ChannelCount > kMaxTwoValueChannels) {
        SetStatusText(5, "record of " + platform::IntToStr(ChannelCount) +
                             " electrodes with two values refused (at most 32)");
        return;
    }
    TwoValueRecord = twoValues;
    MultiChannelRecord = true;
    LoadConverter();
    ProcessRecord();
    if (final)
        StorePointAndNotify();
    else
        StorePoint();
}

void Tmeasdata_man::NextCycle() { NewCycle(static_cast<std::uint16_t>(Raw.CycleNumber() + 1)); }

void Tmeasdata_man::NewCycle(std::uint16_t cycle) {
    if (cycle < 2) {
        if (CurrentLine != nullptr) CurrentLine->Name = NumberedName("cycle ", cycle);
    } else {
        if (ResultList != nullptr && ResultList->ResultContainer() != nullptr)
            ResultList->ResultContainer()->Notify(TZtContainer::kNotifyChanged);
        changes_.graphsDue = true;
        if (Channel != nullptr) Channel->MarkChanged();
    }
    Raw.SetCycleNumber(cycle);
}

void Tmeasdata_man::ProcessRecord() {
    TkxResultlist& list = List();
    LimitRecord();
    FollowCycle();
    SplitAtMarks();

    ++PointCounter;
    const std::uint8_t scanType = list.ScanType;
    const bool armed = Channel != nullptr && Channel->FastScanArmed();
    const bool readingBack = Channel != nullptr && Channel->FastScanReadingBack();
    const long double t =
        PointCounter * (armed && !readingBack ? kFastScanInterval : list.SampleInterval);
    const long double x =
        TimeBased(scanType) ? t : ComputeSetValue(static_cast<std::uint16_t>(PointCounter));

    long double a = 0.0L;
    long double b = 0.0L;
    ConvertRecord(readingBack, b, a);
    const long double shownX = PendConvertedPoint(scanType, x, t, b, a);
    TakeAnalogSample();

    changes_.channelStatusLineDue = true;

    PublishReadings(scanType, shownX, a, b, t);
}

void Tmeasdata_man::LimitRecord() {
    if (Raw.currentRange > I_config::kHighestRange) Raw.currentRange = I_config::kHighestRange;
    if (Raw.secondRange > I_config::kHighestBiStatRange)
        Raw.secondRange = I_config::kHighestBiStatRange;
    if (SweepKind == 3 && PointCounter < 2) Raw.Set(PointRecord::kDirection, false);
}

void Tmeasdata_man::FollowCycle() {
    if (SweepKind != 2) return;
    const std::int32_t n = Raw.CycleNumber();
    if (n != CycleNumber + 1 && PointCounter != 0) return;
    if (n > 1) {
        SplitResult(NumberedName("cycle ", n));
    } else if (CurrentLine != nullptr) {
        CurrentLine->Name = NumberedName("cycle ", n);
        SetStatusText(3, CurrentLine->Name);
    }
    Raw.Set(PointRecord::kDirection, DescendingFirst);
    CycleNumber = n;
    PointCounter = 0;
    RunningSetValue = SweepStart;
}

void Tmeasdata_man::SplitAtMarks() {
    if (LevelsSeparate) {
        if (Raw.Has(PointRecord::kLevelStart)) {
            ++LevelNumber;
            SplitResult(NumberedName("level ", LevelNumber));
        }
    } else if (CyclesSeparate) {
        if (Raw.Has(PointRecord::kDirection)) {
            ++CycleNumber;
            SplitResult(NumberedName("cycle ", CycleNumber));
        }
    } else if (Raw.Has(PointRecord::kLevelStart) && SweepKind == 3) {
        ++LevelNumber;
        SetStatusText(3, NumberedName("level ", LevelNumber));
    }
}

void Tmeasdata_man::ConvertRecord(bool readingBack, long double& b, long double& a) {
    if (DataCalc == nullptr) return;
    const TkxResultlist& list = List();
    if (list.BiStat) {
        DataCalc->ConvertBiStatPair(Raw.firstWord, Raw.secondWord, Raw.currentRange,
                                    Raw.secondRange, b, a);
    } else if (AnalyticalTechnique < 1) {
        DataCalc->ConvertActive(Converter, readingBack, b, a);
    } else if (AnalyticalTechnique == 4) {
        const long double potential = DataCalc->RawToPotentialDirect(Raw.secondWord);
        b = DeviceConf != nullptr
                ? DeviceConf->ScaleByGain(static_cast<std::uint8_t>(PotentialRange), potential)
                : potential;
        a = Raw.firstWord * StrippingFactor;
    } else if (Raw.Has(PointRecord::kFixedPoint)) {
        double combined = 0;
        double first = 0;
        DataCalc->ConvertPulseLevel(
            PulseDefinition != nullptr ? *PulseDefinition : noPulseDefinition_, Raw.currentRange,
            Raw.PulseSamples(), combined, first);
        b = combined;
        a = first;
    } else {
        DataCalc->ConvertActiveDual(Converter, AnalyticalTechnique, b, a);
    }
    if (!list.BiStat && CurrentControl) {
        const long double current = b;
        b = ScaledPotential(a);
        a = current;
    }
}

long double Tmeasdata_man::PendConvertedPoint(std::uint8_t scanType, long double x, long double t,
                                              long double b, long double a) {
    if (List().BiStat) {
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
            const std::int32_t k =
                CyclesSeparate ? CycleNumber : (LevelsSeparate ? LevelNumber : ResultNumber);
            SetPendingPoint(t, b, k);
            break;
        }
        case kStripping:
            SetPendingPoint(b, a, ResultNumber);
            break;
        case kImpedanceScan:
        case kAnalyticalAc:
            break;
        default:
            SetPendingPoint(x, b, a);
            break;
    }
    long double shownX = x;
    if (CorrosionMonitor) {
        SetPendingPoint(a, b, SecondsSince(LastAutosaveTime));
        shownX = b;
    }
    if (RecordBoth && SweepKind != 1) SetPendingPoint(t, b, ScaledPotential(a));
    return shownX;
}

void Tmeasdata_man::TakeAnalogSample() {
    AnalogSamplePresent = Raw.Has(PointRecord::kAnalogSample);
    if (!AnalogSamplePresent || DataCalc == nullptr) return;
    AnalogSelector = Raw.analogSelector & 0x3F;
    AnalogX = PendingPoint[0];
    AnalogInput1 = DataCalc->AnalogIn1ToVolts(Raw.thirdWord);
    AnalogInput2 = DataCalc->AnalogIn2ToVolts(Raw.fourthWord);
    if (PdaModule) {
        AnalogInput1 -= kPdaOffset;
        AnalogInput2 -= kPdaOffset;
    }
}

void Tmeasdata_man::PublishReadings(std::uint8_t scanType, long double shownX, long double a,
                                    long double b, long double t) {
    status_ = {true, scanType, shownX, a, b, t, SecondsSince(StartTime)};
    if (DeviceConf != nullptr) {
        switch (scanType) {
            case kPotentialSweep:
                DeviceConf->SetLatestPotential(shownX);
                DeviceConf->SetLatestCurrent(b);
                break;
            case kCurrentSweep:
                DeviceConf->SetLatestPotential(b);
                DeviceConf->SetLatestCurrent(shownX);
                break;
            case kTimeCurrent:
            case kMixedTime:
                DeviceConf->SetLatestCurrent(b);
                break;
            case kTimePotential:
                DeviceConf->SetLatestPotential(b);
                break;
            default:
                break;
        }
    }
    if (OnStatus) OnStatus(Raw.status, Raw.currentRange);
}

void Tmeasdata_man::FlushStatusTexts() {
    if (!status_.pending) return;
    status_.pending = false;
    // Kept for a channel in the background too: its figures show when it is selected.
    SetStatusText(4, "scantime " + platform::FormatFloat("0.#", status_.scanTime) + " s");
    SetStatusText(2, platform::IntToStr(PointCounter) + " pnts");
    // The readouts of panels 0 and 1 are not kept: only the channel shown needs them.
    if (Channel == nullptr || !Channel->IsCurrentChannel()) return;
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

long double Tmeasdata_man::ComputeSetValue(std::uint16_t n) {
    long double value = 0.0L;
    if (SweepKind == 1) {
        const bool armed =
            Channel != nullptr && Channel->FastScanArmed() && !Channel->FastScanReadingBack();
        const long double interval = ResultList != nullptr ? ResultList->SampleInterval : 0.0L;
        if (armed && interval != 0.0L)
            value = SweepStart + (n - 1) * SweepStep * kFastScanInterval / interval;
        else
            value = SweepStart + (n - 1) * SweepStep;
    } else if (SweepKind == 2) {
        if (n == 1)
            RunningSetValue = SweepStart;
        else if (Raw.Has(PointRecord::kDirection))
            RunningSetValue += SweepStep;
        else
            RunningSetValue -= SweepStep;
        value = RunningSetValue;
    }
    if (PotentialRelativeToOcp) value += OpenCircuitPotential;
    return value;
}

void Tmeasdata_man::SetPendingPoint(long double x, long double y, long double z) {
    if (!MultiChannelRecord) {
        PendingPoint = {x, y, z};
        return;
    }
    MultiChannelX = x;
    ConvertMultiChannelBlock();
}

void Tmeasdata_man::ConvertMultiChannelBlock() {
    if (DataCalc == nullptr) return;
    const auto count = static_cast<std::size_t>(
        std::clamp<std::int32_t>(ChannelCount, 0, static_cast<std::int32_t>(kMaxBlockWords)));
    std::array<std::uint16_t, kMaxBlockWords> words{};
    for (std::size_t i = 0; i < count; ++i) words[i] = BlockWord(i);
    // Raw word 0 ends as the last electrode's word, as if each had come in its own record.
    if (count > 0) Raw.firstWord = words[count - 1];
    DataCalc->ConvertCurrentWords(std::span(words.data(), count), Raw.currentRange,
                                  std::span(MultiChannelValues.data(), count));
    if (!TwoValueRecord) return;
    const std::size_t pairs = std::min(count, kSecondValueOffset);
    for (std::size_t i = 0; i < pairs; ++i) words[i] = BlockWord(kSecondValueOffset + i);
    DataCalc->ConvertCurrentWords(std::span(words.data(), pairs), Raw.currentRange,
                                  std::span(MultiChannelValues.data() + kSecondValueOffset, pairs));
    for (std::size_t i = 0; i < pairs; ++i) {
        long double& first = MultiChannelValues[i];
        long double& second = MultiChannelValues[kSecondValueOffset + i];
        switch (AnalyticalTechnique) {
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

bool Tmeasdata_man::IsRedundantPoint() {
    if (Raw.Has(PointRecord::kLevelStart | PointRecord::kDirection) || !DataReduction) return false;
    const long double x = PendingPoint[0];
    const long double y = PendingPoint[1];
    const long double z = PendingPoint[2];
    bool keep = false;
    switch (List().ScanType) {
        case kPotentialSweep:  // y is the current
            keep = std::fabs(y - LastKept1) >= CurrentThreshold;
            if (keep) {
                LastKept1 = y;
                LastKept2 = x;
            }
            break;
        case kCurrentSweep:  // y is the potential
            keep = std::fabs(y - LastKept2) >= PotentialThreshold;
            if (keep) {
                LastKept1 = x;
                LastKept2 = y;
            }
            break;
        case kTimeCurrent:
            keep =
                std::fabs(y - LastKept2) >= CurrentThreshold || x - LastKept3 > IntervalThreshold;
            if (keep) {
                LastKept1 = z;
                LastKept2 = y;
                LastKept3 = x;
            }
            break;
        case kTimePotential:
            keep =
                std::fabs(y - LastKept1) >= PotentialThreshold || x - LastKept3 > IntervalThreshold;
            if (keep) {
                LastKept1 = y;
                LastKept2 = z;
                LastKept3 = x;
            }
            break;
        case kMixedTime:
            keep = std::fabs(y - LastKept2) >= CurrentThreshold ||
                   x - LastKept3 > IntervalThreshold ||
                   std::fabs(z - LastKept1) > PotentialThreshold;
            if (keep) {
                LastKept1 = z;
                LastKept2 = y;
                LastKept3 = x;
            }
            break;
        default:
            break;
    }
    return !keep;
}

void Tmeasdata_man::StorePoint() {
    if (PointCounter > kAlwaysKeptPoints && IsRedundantPoint()) return;
    const std::int32_t maxPoints = ProgramDataHandlingOptions().MaxScanPoints();
    if (!FastScanRun && CurrentLine != nullptr && CurrentLine->Count() > maxPoints)
        TrimCurrentLine(maxPoints / 2);
    StoreRows(false);
}

void Tmeasdata_man::StorePointAndNotify() {
    if (PointCounter > kAlwaysKeptPoints && IsRedundantPoint()) return;
    StoreRows(true);
    if (TimingRecord && CurrentLine != nullptr) {
        ++ImpedancePointCount;
        Toperationalparameters& operational = CurrentLine->OperationalSet;
        operational.RebuildIndex();
        Tmethodparameter& timing = operational.ParamByName("timing");
        // The count alone would name rows that do not exist: the list grows its rows with it.
        if (auto* rows = dynamic_cast<Tdynamiclistparameters*>(timing.ChildSet.get()))
            rows->SetCount(ImpedancePointCount);
        timing.Working.Rows = ImpedancePointCount;
        operational.RebuildIndex();
        operational.ParamByName("timing.time[" + platform::IntToStr(ImpedancePointCount) + "]")
            .Working.Value = SecondsSince(StartTime);
    }
    if (Record != nullptr && Record->GetAutoChargeCalc()) changes_.chargePlotBuildDue = true;
}

void Tmeasdata_man::StoreRows(bool live) {
    TkxResultlist& list = List();
    TZtContainer* container = list.ResultContainer();
    if (!MultiChannelRecord) {
        if (CorrosionMonitor)
            list.GetResult(list.Count())
                .AnalogLines.GetLine(CorrosionLineIndex)
                ->Append(PendingPoint[0], PendingPoint[1], PendingPoint[2]);
        else if (CurrentLine != nullptr) {
            CurrentLine->Append(PendingPoint[0], PendingPoint[1], PendingPoint[2]);
            if (journal_) journal_->AddPoint(PendingPoint[0], PendingPoint[1], PendingPoint[2]);
        }
    } else if (container != nullptr) {
        const auto n = static_cast<std::uint16_t>(ChannelCount);
        if (TwoValueRecord && !live) {
            for (std::size_t i = 0; i < n; ++i) {
                pairedValues_[i] = MultiChannelValues[i];
                pairedValues_[n + i] = MultiChannelValues[kSecondValueOffset + i];
            }
            container->AddPointsYZ(MultiChannelX, n, pairedValues_);
        } else {
            container->AddPoints(MultiChannelX, n, MultiChannelValues);
        }
    }

    if (ImpedanceRun) {
        const std::int32_t line = live ? CurrentLinePointCount() : PointCounter;
        if (line >= 1) list.GetResult(list.Count()).OscLines.GetLine(line)->Assign(WaveformLine);
    }
    if (live) {
        if (container != nullptr) container->Notify(TZtContainer::kNotifyChanged);
        if (TZtContainer* tiles = list.TileContainer()) tiles->Notify(TZtContainer::kNotifyChanged);
        changes_.graphsDue = true;
        if (Channel != nullptr) Channel->MarkChanged();
    }
    if (AnalogSamplePresent) {
        if (TZtContainer* analog = list.AnalogContainer()) {
            const std::int32_t n = 2 * AnalogSelector + 1;
            analog->GetLine(n)->WriteAtCursor(AnalogX, AnalogInput1, n);
            analog->GetLine(n + 1)->WriteAtCursor(AnalogX, AnalogInput2, n + 1);
            if (live) analog->Notify(TZtContainer::kNotifyChanged);
        }
    }
    if (RsCsPending) {
        if (TZtContainer* rsCs = list.RsCsContainer()) {
            rsCs->GetLine(1)->WriteAtCursor(PendingPoint[0], Rs, Cs);
            if (live) rsCs->Notify(TZtContainer::kNotifyChanged);
        }
        RsCsPending = false;
    }
    if (ChargeIntegration && PointCounter < kChargePlotPoints) {
        changes_.chargePlotDue = true;
        if (live)
            if (TZtContainer* extra = list.ExtraContainer())
                extra->Notify(TZtContainer::kNotifyChanged);
    }
}

void Tmeasdata_man::TrimCurrentLine(std::int32_t n) {
    if (CurrentLine == nullptr || CurrentLine->Count() <= n) return;
    SelectCurrentLine();
    List().SaveStreamed(n == 0);
    ++TrimCount;
    if (n > 0) CurrentLine->DeleteFirst(n);
}

void Tmeasdata_man::DropBadPoint(const PointRecord& record) {
    Raw = record;
    ++PointCounter;
}

void Tmeasdata_man::OcpRecord(const OpenCircuitReading& reading) {
    TkxResultlist& list = List();
    const std::uint8_t kind = reading.kind;
    const long double current = reading.currentA;
    const long double potential = reading.potentialV;
    Tmethodparameters& method = list.CurrentMethod;
    if (kind == 1) {
        ++OcpRecordCounts[0];
        if (OcpRecordCounts[0] == 1) {
            MainStatusText(0, "");
            MainStatusText(1, "");
        }
        method.RebuildIndex();
        long double interval = 1.0L;
        if (method.Exists("Apply wrt OCP.Monitor interval"))
            interval = method.ParamByName("Apply wrt OCP.Monitor interval").Working.IntValue;
        else if (method.Exists("vs Eoc.Monitor interval"))
            interval = method.ParamByName("vs Eoc.Monitor interval").Working.IntValue;
        const long double t =
            method.Exists("Duration") ? SecondsSince(StartTime) : OcpRecordCounts[0] * interval;
        list.GetResult(list.Count()).OcpLines.GetLine(1)->Append(t, potential, current);
        OpenCircuitPotential = static_cast<double>(potential);
        MainStatusText(4, "OCP = " + platform::FormatFloat("0.0000", potential) + " V");
        changes_.extraPlot = 2;
        if (TZtContainer* ocp = list.OcpContainer()) ocp->Notify(TZtContainer::kNotifyChanged);
        const std::int32_t group = method.ParamByName("Method").Working.Index;
        const bool followsOcp =
            (group == 0 && !method.ParamByName("Apply wrt OCP.Vtx/End wrt OCP").Working.Flag) ||
            (group == 5 && !method.ParamByName("vs Eoc.Vtx/End wrt OCP").Working.Flag);
        if (followsOcp) {
            const long double end = method.ParamByName("E end").Working.Value;
            SweepStep = end <= OpenCircuitPotential ? -std::fabs(SweepStep) : std::fabs(SweepStep);
        }
    } else if (kind == 2 || kind == 3) {
        ++OcpRecordCounts[1];
        if (TZtContainer* pretreatment = list.PretreatmentContainer()) {
            TZtLine& line = *pretreatment->GetLine(1);
            if (CurrentControl)
                line.Append(OcpRecordCounts[1], potential, current);
            else
                line.Append(OcpRecordCounts[1], current, potential);
        }
        changes_.extraPlot = 3;
        if (TZtContainer* pretreatment = list.PretreatmentContainer())
            pretreatment->Notify(TZtContainer::kNotifyChanged);
    }
    if (OnStatus) OnStatus(reading.status, reading.currentRange);
}

void Tmeasdata_man::ProgressRecord(std::uint8_t n) {
    MainStatusText(5, "progress = " + platform::FormatFloat("0.#", n * 100.0L / 32) + " %");
}

void Tmeasdata_man::PotentialRecord(std::uint16_t raw) {
    TkxResultlist& list = List();
    const long double potential = DeviceConf != nullptr ? DeviceConf->DacToPotential(raw) : 0.0L;
    RunningSetValue = potential;
    // The first level takes the run's result while it is still empty, so that a run after
    // others leaves no empty result in the list.
    if (CurrentLine == nullptr || CurrentLine->Count() > 0) {
        if (CurrentLine != nullptr) {
            // The level that ends here keeps its own end time and report, as a cycle split does.
            SelectCurrentLine();
            list.FinishResult(kNormalEnd);
            CurrentLine->Recording = false;
        }
        list.StartNewResult(true);
        CurrentLine = &list.GetResult(list.Count());
        if (journal_) journal_->StartScan();
    }
    CurrentLine->Recording = true;
    CurrentLine->SummaryValues[1] = potential;
    CurrentLine->Name = "E = " + platform::FormatFloat("0.000", potential);
    SetStatusText(2, CurrentLine->Name);
}

void Tmeasdata_man::RefreshGraphs(std::uint32_t) {
    // Once a poll; the next poll waits until these are written, so a crash loses at most the
    // points of one poll.
    FlushJournal();
    FlushStatusTexts();
    if (ResultList == nullptr) return;
    ResultList->NotifyContainers();
    if (AnalogSamplePresent || CorrosionMonitor)
        if (TZtContainer* analog = ResultList->AnalogContainer())
            analog->Notify(TZtContainer::kNotifyChanged);
    if (RsCsPending)
        if (TZtContainer* rsCs = ResultList->RsCsContainer())
            rsCs->Notify(TZtContainer::kNotifyChanged);
    if (Record != nullptr && Record->GetAutoChargeCalc() && ChargeIntegration)
        changes_.peripheralGraphDue = true;
}
