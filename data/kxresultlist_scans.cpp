// Opening and finishing the scans of a run: index records, operational values, the process
// report.
#include <cstdint>
#include <string>

#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "graph/line_text.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/number_text.h"

namespace {

// Ends each line of the process report, the last one included, before FinishResult escapes the
// whole text.
constexpr char kScanLineEnd[] = "\r\n";
constexpr char kNumberPattern[] = "0.000E+00";
constexpr char kCountPattern[] = "0";
constexpr char kDateTimePattern[] = "yyyy/mm/dd hh:nn:ss";

std::string DateTimeText(double dt) { return platform::FormatDateTime(kDateTimePattern, dt); }

// Parameter `name` of the set, in use or not; none when the set has no such parameter.
Tmethodparameter* FindParameter(Tmethodparameters& set, std::string_view name) {
    // Param counts from 1. Should two parameters share the name, the first one is taken.
    for (std::int32_t i = 1; i <= set.Count(); ++i)
        if (set.Param(i).Working.Name == name) return &set.Param(i);
    return nullptr;
}

// "Report" / "Process data" of a method set, whether or not the technique shows it.
void StoreProcessReport(Tmethodparameters& method, const std::string& report) {
    Tmethodparameter* group = FindParameter(method, "Report");
    // A set without the group, or a group without a child set, is left as it is; callers get no
    // sign that the report was not stored.
    if (group == nullptr || group->ChildSet == nullptr) return;
    Tmethodparameter* data = FindParameter(*group->ChildSet, "Process data");
    if (data != nullptr) data->Working.Text = report;
}

// Writes the parameter's Value in exponent form, so 0.05 reads 5.000E-02.
std::string Number(Tmethodparameters& method, std::string_view name) {
    return platform::FormatFloat(kNumberPattern, method.ParamByName(name).Working.Value);
}

// Takes the number of rows of a table parameter, not its Value, and writes it as a plain whole
// number.
std::string RowCountText(Tmethodparameters& method, std::string_view name) {
    return platform::FormatFloat(kCountPattern, method.ParamByName(name).Working.Rows);
}

}  // namespace

// Picks or inserts the result, gives it its method set, makes it current, then fills the
// operational values and the index record from one clock reading and the channel's facts.
// FinishResult later completes the same result.
void TkxResultlist::StartNewResult(bool continuesRun) {
    // A lone result without content is filled instead of leaving an empty scan in front: one empty
    // result gives k = 1, one with content gives k = 2.
    const bool reuseFirst = Count() == 1 && GetResult(1).Count() == 0;
    const std::int32_t k = reuseFirst ? 1 : Count() + 1;
    if (!reuseFirst) {
        // A continued run copies its method from result k - 1, so it needs an earlier scan in the
        // list.
        InsertResult(k);
        // The method may have been edited since the run began; the scan records what runs.
        if (continuesRun) GetResult(k).MethodSet.Assign(GetResult(k - 1).MethodSet);
    } else if (!continuesRun) {
        // A reused result may hold an older method, so a fresh run overwrites it with
        // CurrentMethod; a continued run leaves the set as it stands.
        GetResult(1).MethodSet.Assign(CurrentMethod);
    }
    // The report of the scan the method was copied from is not this scan's.
    StoreProcessReport(GetResult(k).MethodSet, std::string());
    // Must come before GetCurrentResult below and before FillSummaryTexts, which both reach the
    // new scan only through the current position.
    SetCurrent(k);
    if (resultContainer_ != nullptr) resultContainer_->SelectLine(k);
    ApplyMethodSettings();
    SetVisibleScans(LastOnly);

    TD_result& result = GetCurrentResult();
    // The scan list titles an untitled result, but only a channel shown in the window has a
    // list; the others of a synchronised start need the same title, which names their files.
    if (result.Title.empty()) result.Title = ScanTitle(k);
    // Read once, so that the start time text, the record's StartTime and the identifier all name
    // the same moment.
    const double now = clock_.Now();
    // Without a channel the scan still starts, with an empty serial number and 0 for the
    // configuration and both versions.
    const std::string serial = Channel != nullptr ? Channel->SerialNumber() : std::string();
    const std::uint16_t config = Channel != nullptr ? Channel->HardwareConfig() : 0;
    Toperationalparameters& operational = result.OperationalSet;
    // Keep this ahead of the lookups by name; FinishResult and FillSummaryTexts keep the same
    // order.
    operational.RebuildIndex();
    operational.ParamByName("starttime").Working.Text = DateTimeText(now);
    operational.ParamByName("serialnumber").Working.Text = serial;
    operational.ParamByName("software").Working.IntValue =
        Channel != nullptr ? Channel->SoftwareVersion() : 0;
    operational.ParamByName("firmware").Working.IntValue =
        Channel != nullptr ? Channel->FirmwareVersion() : 0;
    operational.ParamByName("config1").Working.IntValue = config;

    TD_QRobject& record = result.IndexRecord;
    record.ScanNumber = static_cast<std::uint16_t>(Count());
    record.SetText(QRField::HardwareConfig, platform::IntToStr(config));
    record.StartTime = now;
    // Drawn before the identifier is built, because both the suffix for a repeated identifier and
    // the file tag use it.
    record.SequenceNumber = ProgramDataLibraryState().RaiseSequencecount();
    // Date and time digits, then the channel padded to three digits, then the serial number: a
    // start at 14:05:09 on channel 2 has 140509002 in front of the serial.
    std::string identifier = platform::FormatDateTime("yymmddhhnnss", now) +
                             platform::FormatFloat("000", ChannelNumber) + serial;
    // Short cycles start several scans within one second; each needs its own identifier, or
    // the history and the bookmarks would take them for one scan.
    if (identifier == lastIdentifier_)
        identifier += "_" + platform::IntToStr(record.SequenceNumber);
    else
        lastIdentifier_ = identifier;
    // lastIdentifier_ keeps the form without a suffix, so a third start in the same second is
    // caught too: sequence numbers 41, 42 and 43 give the plain identifier, then one ending in _42
    // and one in _43.
    record.SetText(QRField::Identifier, identifier);
    // Only the last four digits of the sequence number lead the tag, so 12345 gives 2345 and 7
    // gives 0007.
    record.SetText(QRField::FileTag,
                   platform::FormatFloat("0000", record.SequenceNumber % 10000) + identifier);
    record.Channel = static_cast<std::uint16_t>(ChannelNumber);
    // FinishResult sets this to 100.
    record.Completion = 0;
    record.SetText(QRField::Serial, serial);
    record.SetText(QRField::Description, result.Title);
    record.ScanCountText = 1;
    CurrentMethod.RebuildIndex();
    record.Group = static_cast<std::uint16_t>(CurrentMethod.ParamByName("Method").Working.Index);
    // Taken by position: the second parameter of the method has to be the technique choice, here
    // and in FillSummaryTexts.
    record.Technique = static_cast<std::uint16_t>(CurrentMethod.Param(2).Working.Index);
    record.Reserved24 = 0;
    record.SetText(QRField::Project, ProgramDataHandlingOptions().ProjectName());
    record.SetText(QRField::Operator, ProgramDataHandlingOptions().Operator());
    record.SaveCount = 0;
    record.ScanCount = 1;
    result.StreamedCsvOf.clear();

    FillSummaryTexts();
    // Comes last, so that the panel finds the record filled. A list without a container leaves the
    // panel alone.
    if (resultContainer_ != nullptr && Host != nullptr) Host->ShowScanInfo();
}

// Works on the current result's record but reads CurrentMethod, not the method set stored in that
// result.
void TkxResultlist::FillSummaryTexts() {
    TD_result& result = GetCurrentResult();
    TD_QRobject& record = result.IndexRecord;
    record.SetText(QRField::Summary5,
                   platform::FormatDateTime("ddhhnnss", record.EndTime - record.StartTime));
    Tmethodparameters& method = CurrentMethod;
    method.RebuildIndex();
    // Fields whose parameter is not settled for a group get the number text of 0.
    const std::string unsettled = platform::FormatFloat(kNumberPattern, 0);
    // The same index that StartNewResult records as Group; it decides which parameters the first
    // four texts hold.
    switch (method.ParamByName("Method").Working.Index) {
        case 0:  // LSV
            record.SetText(QRField::Summary1, Number(method, "scanrate"));
            record.SetText(QRField::Summary2, Number(method, "E step"));
            record.SetText(QRField::Summary3, Number(method, "E Start"));
            record.SetText(QRField::Summary4, Number(method, "E end"));
            break;
        case 1:  // CV
            record.SetText(QRField::Summary1, Number(method, "scanrate"));
            record.SetText(QRField::Summary2, Number(method, "E step"));
            record.SetText(QRField::Summary3, Number(method, "Vertex 1"));
            record.SetText(QRField::Summary4, Number(method, "Vertex 2"));
            break;
        case 2: {  // TR
            record.SetText(QRField::Summary1, Number(method, "Interval"));
            // The technique decides which table has its rows counted. Index 3 has a fixed count of
            // 1, and an index outside 0 to 3 leaves Summary2 untouched.
            switch (method.Param(2).Working.Index) {
                case 0:
                    record.SetText(QRField::Summary2, RowCountText(method, "Levels"));
                    break;
                case 1:
                    record.SetText(QRField::Summary2, RowCountText(method, "I_Levels"));
                    break;
                case 2:
                    record.SetText(QRField::Summary2, RowCountText(method, "Stages"));
                    break;
                case 3:
                    record.SetText(QRField::Summary2, "1");
                    break;
                default:
                    break;
            }
            // Cycles is kept in IntValue, so Number, which reads Value, does not serve here; 5
            // cycles read 5.000E+00.
            record.SetText(QRField::Summary3,
                           platform::FormatFloat(kNumberPattern,
                                                 method.ParamByName("Cycles").Working.IntValue));
            record.SetText(QRField::Summary4, unsettled);
            break;
        }
        case 3:  // EA
            record.SetText(QRField::Summary2, unsettled);
            record.SetText(QRField::Summary3, unsettled);
            record.SetText(QRField::Summary4, unsettled);
            break;
        default:  // EIS, COR and anything else
            record.SetText(QRField::Summary1, unsettled);
            record.SetText(QRField::Summary2, unsettled);
            record.SetText(QRField::Summary3, unsettled);
            record.SetText(QRField::Summary4, unsettled);
            break;
    }
}

// Closes whichever result is current, so it has to run before the next StartNewResult moves on.
void TkxResultlist::FinishResult(std::string_view endCondition) {
    TD_result& result = GetCurrentResult();
    const double now = clock_.Now();
    result.IndexRecord.EndTime = now;
    result.IndexRecord.Completion = 100;
    result.OperationalSet.RebuildIndex();
    result.OperationalSet.ParamByName("endtime").Working.Text = DateTimeText(now);
    RefreshScanList();

    std::string report;
    // The labels passed in are all padded to 14 characters, which lines up the values.
    const auto line = [&report](const char* label, const std::string& value) {
        report += label;
        report += value;
        report += kScanLineEnd;
    };
    line("instrument  : ", Channel != nullptr ? Channel->SerialNumber() : std::string());
    line("channel     : ", platform::IntToStr(ChannelNumber));
    line("software vs : ", platform::IntToStr(Channel != nullptr ? Channel->SoftwareVersion() : 0));
    line("firmware vs : ", platform::IntToStr(Channel != nullptr ? Channel->FirmwareVersion() : 0));
    line("hw config   : ", Channel != nullptr ? Channel->Designation() : std::string());
    // Read back from what StartNewResult stored, not taken from the clock.
    line("start time  : ", result.OperationalSet.ParamByName("starttime").Working.Text);
    line("end time    : ", DateTimeText(now));
    line("endcondition: ", std::string(endCondition));
    for (const std::string& notice : RunNotices) line("note        : ", notice);
    const std::string escaped = EscapeLineBreaks(report);
    // Stored in the scan and in CurrentMethod alike; StartNewResult blanks the copy that a
    // following scan inherits from either.
    StoreProcessReport(result.MethodSet, escaped);
    StoreProcessReport(CurrentMethod, escaped);
}
