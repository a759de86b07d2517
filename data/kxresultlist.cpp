/*
 * Manages the scans of one channel as a list of results and keeps the display containers and scan
 * list boxes in step with it. A loaded file is read into a result, that result is made current,
 * its method is copied to CurrentMethod, and the scan type, sample interval and data options are
 * then derived from there. The auxiliary containers borrow curve lists that live inside a result,
 * so they are released before results are deleted and bound again afterwards. Asking for a result
 * beyond the end creates it, which is how the list regains its first scan after being emptied.
 */
#include "data/kxresultlist.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/datahandoptions.h"
#include "data/kxresultfiles_classify.h"
#include "data/text_limits.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"

namespace fs = std::filesystem;

namespace {

// ScanType by group and technique; -1 leaves it unchanged.
std::int32_t ScanTypeOf(std::int32_t group, std::int32_t technique) {
    // The numbers follow the order of the technique name tables: group 2 with technique 1 ("TR
    // CP") gives 3, and group 5 with technique 5 ("COR Galv") gives 7. Group 4 gives 5 whatever
    // the technique is; elsewhere a technique without a case gives -1.
    switch (group) {
        case 0:  // LSV
        case 1:  // CV
            // Technique 3 is the "Galv" entry in both groups.
            return technique == 3 ? 1 : 0;
        case 2:  // TR
            switch (technique) {
                case 0:
                    return 2;
                case 1:
                    return 3;
                case 2:
                case 3:
                    return 7;
                default:
                    return -1;
            }
        case 3:  // EA
            switch (technique) {
                case 0:
                    return 2;
                case 1:
                case 2:
                case 3:
                case 6:
                case 7:
                    return 0;
                case 4:
                    return 4;
                case 5:
                    return 6;
                default:
                    return -1;
            }
        case 4:  // EIS
            return 5;
        case 5:  // COR
            switch (technique) {
                case 0:
                    return 3;
                case 1:
                case 2:
                case 3:
                case 4:
                case 6:
                    return 0;
                case 5:
                    return 7;
                default:
                    return -1;
            }
        default:
            return -1;
    }
}

// The interval value times "average every" while data reduction is on.
long double ReducedInterval(Tmethodparameters& method, std::string_view interval) {
    // An interval of 0.1 with "average every" 10 gives 1.0, the spacing of the points left after
    // averaging. With the flag off or the parameter absent, the interval comes back unchanged.
    long double value = method.ParamByName(interval).Working.Value;
    if (method.Exists("Data reduction") && method.ParamByName("Data reduction").Working.Flag)
        value *= method.ParamByName("Data reduction.average every").Working.IntValue;
    return value;
}

// An old or damaged index record must not keep the data from loading: the file is then
// treated as imported, and the user is told once.
void ReportUnreadableRecord(platform::IMessageSink* sink, const fs::path& fileName,
                            const std::string& reason) {
    // Without a sink the message is dropped and loading goes on just the same.
    if (sink == nullptr) return;
    sink->ShowMessage(platform::MessageKind::Warning,
                      "the index record of '" + fileName.string() + "' cannot be read (" + reason +
                          "); the file is loaded as an imported file");
}

// Ignores a missing container, so callers need not test for one. The notification follows the
// sharing, so whoever handles it already sees the new list.
void ShareOrUnshare(TZtContainer* container, Tztlinelist* list) {
    if (container == nullptr) return;
    container->ShareLineList(list);
    container->Notify(TZtContainer::kNotifyChanged);
}

}  // namespace

std::string ScanTitle(std::int32_t number) { return "scan " + platform::IntToStr(number); }

TkxResultlist::TkxResultlist(std::int32_t channelIndex, platform::IClock& clock)
    : ChannelNumber(channelIndex), Summary(this), clock_(clock) {
    // Leaves the new list with one empty result as the current one.
    Clear();
}

TkxResultlist::~TkxResultlist() {
    // Every bound container gets its own list back, whether or not a result container is
    // bound, so none is left reading the curves of a dead list.
    for (TZtContainer* c : {resultContainer_, analogContainer_, ocpContainer_, extraContainer_,
                            rsCsContainer_, pretreatmentContainer_})
        if (c != nullptr) c->ShareLineList(nullptr);
    if (tileContainer_) tileContainer_->ShareLineList(nullptr);
    // The base version is named on purpose: this class's own Clear would make a fresh result 1 and
    // refresh the list boxes. It runs after the containers have let go, as it deletes the curves
    // they were showing.
    Tztbaseobjectlist<TZtLine>::Clear();
}

// Makes the items the list grows by. They are always TD_result objects, which the cast in
// GetResult relies on, and they start with the channel's current method.
std::unique_ptr<TZtLine> TkxResultlist::NewItem() {
    auto result = std::make_unique<TD_result>(this);
    result->MethodSet.Assign(CurrentMethod);
    return result;
}

// Covers the containers that show a curve list inside a result. The result and tile containers
// share this list itself, which outlives its results, and are left alone. The pointers are kept,
// so the containers can be bound again later.
void TkxResultlist::ReleaseResultContainers() {
    for (TZtContainer* c :
         {analogContainer_, ocpContainer_, extraContainer_, rsCsContainer_, pretreatmentContainer_})
        if (c != nullptr) c->ShareLineList(nullptr);
}

void TkxResultlist::Clear() {
    // Must come before the results are deleted, as the containers may be showing lists inside
    // them.
    ReleaseResultContainers();
    Tztbaseobjectlist<TZtLine>::Clear();
    Summary.Clear();
    Summary.SetCount(0);
    // Creates result 1 again, so the list is never left empty here.
    SetCurrent(1);
    RefreshScanList();
    NotifyContainers();
}

// A different container bound before gets its own list back; null just detaches. CurrentIndex is
// set directly, so unlike SetCurrent this does not call the host or rebind the auxiliary
// containers.
void TkxResultlist::SetResultContainer(TZtContainer* container) {
    if (resultContainer_ != nullptr && resultContainer_ != container)
        resultContainer_->ShareLineList(nullptr);
    resultContainer_ = container;
    if (container != nullptr) container->ShareLineList(this);
    CurrentIndex = 1;
    RefreshScanList();
}

// Starts the container on result 1, which is created if missing; SetCurrent later moves it to the
// chosen result. Binding the same container again does nothing, so it keeps the list it shows. The
// four setters below work the same way.
void TkxResultlist::SetAnalogContainer(TZtContainer* container) {
    if (container == analogContainer_) return;
    analogContainer_ = container;
    ShareOrUnshare(container, &GetResult(1).AnalogLines);
}

void TkxResultlist::SetOcpContainer(TZtContainer* container) {
    if (container == ocpContainer_) return;
    ocpContainer_ = container;
    ShareOrUnshare(container, &GetResult(1).OcpLines);
}

void TkxResultlist::SetExtraContainer(TZtContainer* container) {
    if (container == extraContainer_) return;
    extraContainer_ = container;
    ShareOrUnshare(container, &GetResult(1).ExtraLines);
}

void TkxResultlist::SetPretreatmentContainer(TZtContainer* container) {
    if (container == pretreatmentContainer_) return;
    pretreatmentContainer_ = container;
    ShareOrUnshare(container, &GetResult(1).PretreatmentLines);
}

void TkxResultlist::SetRsCsContainer(TZtContainer* container) {
    if (container == rsCsContainer_) return;
    rsCsContainer_ = container;
    ShareOrUnshare(container, &GetResult(1).RsCsLines);
}

// Calling it again keeps the existing container. It shares the list of results itself, so it needs
// no rebinding when the current scan changes.
void TkxResultlist::CreateTileContainer() {
    if (tileContainer_) return;
    tileContainer_ = std::make_unique<TZtdata>();
    tileContainer_->ShareLineList(this);
}

void TkxResultlist::FreeTileContainer() {
    // The container drops the shared list before it is destroyed.
    if (tileContainer_) tileContainer_->ShareLineList(nullptr);
    tileContainer_.reset();
}

void TkxResultlist::SetScanListBox(IScanListView* box) {
    scanListBox_ = box;
    RefreshScanList();
}

void TkxResultlist::SetChannelScanListBox(IScanListView* box) {
    channelScanListBox_ = box;
    RefreshScanList();
}

// Tells the containers that show the whole list; those showing a list inside a result are notified
// when they are bound.
void TkxResultlist::NotifyContainers() {
    if (resultContainer_ != nullptr) resultContainer_->Notify(TZtContainer::kNotifyChanged);
    if (tileContainer_) tileContainer_->Notify(TZtContainer::kNotifyChanged);
}

// Grows the list when i lies beyond the end, so GetResult(Count() + 1) appends a new result. Loops
// that must not add scans have to stop at Count().
TD_result& TkxResultlist::GetResult(std::int32_t i) {
    if (i < 1) GetItem(i);  // throws "list index 0 out of bounds"
    EnsureCount(i);
    return static_cast<TD_result&>(*Items(i));
}

// Creates result i when it does not exist yet. CurrentIndex is set before the host is called, so
// the host already finds the new scan as the current one.
void TkxResultlist::SetCurrent(std::int32_t i) {
    TD_result& result = GetResult(i);
    CurrentIndex = i;
    // List box rows count from 0, results from 1.
    for (IScanListView* box : {scanListBox_, channelScanListBox_})
        if (box != nullptr) box->SelectItem(i - 1);
    if (resultContainer_ != nullptr && Host != nullptr) Host->ShowScanInfo();
    // The analog container decides for all five: without it the other auxiliary containers are not
    // moved here, and DeleteResult does that itself.
    if (analogContainer_ != nullptr) BindDisplayContainers(result);
}

void TkxResultlist::BindDisplayContainers(TD_result& result) {
    ShareOrUnshare(analogContainer_, &result.AnalogLines);
    ShareOrUnshare(ocpContainer_, &result.OcpLines);
    ShareOrUnshare(extraContainer_, &result.ExtraLines);
    ShareOrUnshare(pretreatmentContainer_, &result.PretreatmentLines);
    ShareOrUnshare(rsCsContainer_, &result.RsCsLines);
}

void TkxResultlist::InsertResult(std::int32_t i) {
    Insert(i);
    // Makes sure that result i exists even if the list is still shorter than i.
    EnsureCount(i);
    RefreshScanList();
}

void TkxResultlist::DeleteResult(std::int32_t i) {
    // The deleted result may own the lists on display, so they are released first.
    ReleaseResultContainers();
    Delete(i);
    // Deleting the last remaining result makes an empty one here, so there is always a scan 1 to
    // bind to.
    SetCurrent(1);
    if (analogContainer_ == nullptr) {
        // SetCurrent rebinds them only through the analog container
        TD_result& first = GetResult(1);
        ShareOrUnshare(ocpContainer_, &first.OcpLines);
        ShareOrUnshare(extraContainer_, &first.ExtraLines);
        ShareOrUnshare(pretreatmentContainer_, &first.PretreatmentLines);
        ShareOrUnshare(rsCsContainer_, &first.RsCsLines);
    }
    RefreshScanList();
}

void TkxResultlist::RefreshChannelScanList() {
    if (channelScanListBox_ == nullptr) return;
    channelScanListBox_->ClearItems();
    for (std::int32_t i = 1; i <= Count(); ++i) {
        TD_result& result = GetResult(i);
        channelScanListBox_->AddItem(":[" + result.Name + "]" + ScanTitle(i), result.Visible);
        // Titles are renumbered by position, so after a deletion the former scan 3 becomes "scan
        // 2". This replaces any title the result had.
        result.Title = ScanTitle(i);
    }
}

void TkxResultlist::RefreshScanList() {
    // Runs first because it may rewrite the titles that the loop below shows.
    RefreshChannelScanList();
    if (scanListBox_ == nullptr) return;
    scanListBox_->ClearItems();
    for (std::int32_t i = 1; i <= Count(); ++i) {
        TD_result& result = GetResult(i);
        // The default is stored in the result, not just shown: a third result named "ab" without a
        // title is listed as "[ab]scan 3" and keeps "scan 3" as its title.
        if (result.Title.empty()) result.Title = ScanTitle(i);
        scanListBox_->AddItem("[" + CutToCharacters(result.Name, 4) + "]" + result.Title,
                              result.Visible);
    }
    // The highlight shows the result that the analysis windows and the data commands work on;
    // after a run that is the last scan, not the first.
    const bool listed = CurrentIndex >= 1 && CurrentIndex <= Count();
    // Falls back to the first row when CurrentIndex points outside the list, as it can after
    // results were removed.
    scanListBox_->SelectItem(listed ? CurrentIndex - 1 : 0);
}

void TkxResultlist::SetVisibleScans(bool lastOnly) {
    LastOnly = lastOnly;
    // Wide: the setting is taken from the file as it stands, down to the least 32-bit value.
    const std::int64_t maxVisible = ProgramDataHandlingOptions().MaxVisCycles();
    // With 10 scans and a limit of 3 this is 7, so scans 8 to 10 are shown. A limit above the
    // count gives 0 and hides none.
    const std::int64_t hiddenUpTo = std::max<std::int64_t>(Count() - maxVisible, 0);
    for (std::int32_t i = 1; i < Count(); ++i) GetResult(i).Visible = !LastOnly && i > hiddenUpTo;
    // The last scan is shown whatever the limit, even at zero or below.
    if (Count() >= 1) GetResult(Count()).Visible = true;
    RefreshScanList();
}

void TkxResultlist::ShowScans(const std::vector<bool>& shown) {
    // Surplus marks are dropped, since GetResult would otherwise create scans for them; results
    // without a mark keep their visibility. The list boxes are not refreshed here.
    const std::int32_t marks = std::min(static_cast<std::int32_t>(shown.size()), Count());
    for (std::int32_t k = 0; k < marks; ++k)
        GetResult(k + 1).Visible = shown[static_cast<std::size_t>(k)];
}

// Derives ScanType, BiStat and SampleInterval from CurrentMethod and hands the data options to the
// current result. CurrentMethod and CurrentIndex must therefore be set before the call, as the
// load methods do.
void TkxResultlist::ApplyMethodSettings() {
    Tmethodparameters& method = CurrentMethod;
    method.RebuildIndex();
    const std::int32_t group = method.ParamByName("Method").Working.Index;
    const std::int32_t scanType = ScanTypeOf(group, method.Param(2).Working.Index);
    // The sign is tested before the cast, which would turn -1 into 255.
    if (scanType >= 0) ScanType = static_cast<std::uint8_t>(scanType);
    BiStat = method.Exists("BiStat") && method.ParamByName("BiStat").Working.Flag;
    // The first source found wins: "Eoc interval", then "Interval time", then, for groups 0 and 1,
    // step divided by rate. If none applies, SampleInterval keeps its earlier value.
    if (method.Exists("Eoc interval")) {
        SampleInterval = ReducedInterval(method, "Eoc interval");
    } else if (method.Exists("Interval time")) {
        SampleInterval = ReducedInterval(method, "Interval time");
    } else if (group == 0 || group == 1) {
        // An "E step" of 0.001 with a "Scanrate" of 0.1 gives 0.01 between points. Data reduction
        // is not applied to this quotient.
        if (method.Exists("Scanrate"))
            SampleInterval = static_cast<long double>(method.ParamByName("E step").Working.Value) /
                             method.ParamByName("Scanrate").Working.Value;
        // Comes second, so it wins if a method has both rates.
        if (method.Exists("Iscanrate"))
            SampleInterval = static_cast<long double>(method.ParamByName("I step").Working.Value) /
                             method.ParamByName("Iscanrate").Working.Value;
    }
    TakeDataOptions(GetCurrentResult());
}

void TkxResultlist::TakeDataOptions(TD_result& result) {
    Tmethodparameters& method = CurrentMethod;
    method.RebuildIndex();
    // A method without this group leaves the options the result already has.
    if (!method.Exists("Data Options")) return;
    result.SetDataOption(1, method.ParamByName("Data Options.E_correction").Working.Value);
    result.SetDataOption(2, method.ParamByName("Data Options.Area").Working.Value);
    result.SetDataOption(3, method.ParamByName("Data Options.Cap0").Working.Value);
}

// Reads into a result added behind the existing ones, so the scans already there are not touched
// while the file is read.
TD_result& TkxResultlist::ReadIntoNewResult(const fs::path& fileName) {
    const std::int32_t before = Count();
    TD_result& result = GetResult(before + 1);
    try {
        DataRecord.LoadFromFile(fileName, result, Messages);
    } catch (...) {
        // Takes the half-read result away again and passes the error on, so a failed load leaves
        // the list at its former length. The result was not yet made current, so no auxiliary
        // container had been bound to it.
        Delete(before + 1);
        throw;
    }
    return result;
}

// Replaces the list with the one scan of the file. If reading throws, nothing below runs and the
// earlier scans remain.
void TkxResultlist::LoadDataFile(const fs::path& fileName) {
    ReadIntoNewResult(fileName);
    // The file read: it alone is the list now.
    MoveLastTo(1);
    // SetCount(1) deletes the earlier results, whose lists the containers may still show.
    ReleaseResultContainers();
    SetCount(1);
    SetCapacity(1);
    Summary.Clear();
    Summary.SetCount(0);
    SetCurrent(1);
    if (resultContainer_ != nullptr) resultContainer_->SelectLine(1);
    TD_result& result = GetCurrentResult();
    // Has to precede ApplyMethodSettings, which works from CurrentMethod and not from the result's
    // own set.
    CurrentMethod.Assign(result.MethodSet);
    SetupIndexRecord(fileName);
    ApplyMethodSettings();
    // Selected a second time so that the host shows the scan information with the index record and
    // settings now filled in.
    SetCurrent(1);
    NotifyContainers();
    RefreshScanList();
}

// Keeps the existing scans and makes the added one current. CurrentMethod is replaced by the
// method of the added file, so the channel settings follow the newest scan.
void TkxResultlist::AddDataFile(const fs::path& fileName) {
    ReadIntoNewResult(fileName);
    SetCurrent(Count());
    if (resultContainer_ != nullptr) resultContainer_->SelectLine(resultContainer_->LineCount());
    TD_result& result = GetCurrentResult();
    CurrentMethod.Assign(result.MethodSet);
    SetupIndexRecord(fileName);
    ApplyMethodSettings();
    NotifyContainers();
    RefreshScanList();
}

void TkxResultlist::SetupIndexRecord(const fs::path& fileName) {
    SetupRecordFromFile(GetCurrentResult(), fileName);
}

// Takes the index record from the text stored under "QR". Empty text leads to an imported record
// without a message; text that cannot be parsed leads to one with a warning.
void TkxResultlist::SetupRecordFromFile(TD_result& result, const fs::path& fileName) {
    result.OptionSet.RebuildIndex();
    const std::string text = result.OptionSet.ParamByName("QR").Working.Text;
    bool parsed = false;
    if (!text.empty()) {
        try {
            result.IndexRecord.ParseQRText(text);
            parsed = true;
        } catch (const platform::ConvertError& e) {
            ReportUnreadableRecord(Messages, fileName, e.what());
        } catch (const platform::RangeError& e) {
            ReportUnreadableRecord(Messages, fileName, e.what());
        }
    }
    // Also covers a parse that stopped partway with one of the two errors caught above.
    if (!parsed) ImportedRecord(result, fileName);
    TD_QRobject& record = result.IndexRecord;
    // Set after either route, so the record names the file just read, whatever path its stored
    // text held.
    record.Path = fileName.string();
    record.ScanCount = 1;
    result.Title = record.Text(QRField::Description);
    record.SaveCount = 1;
}

// Unlike LoadDataFile, this empties the list before reading, so the earlier scans are gone even if
// the read throws. There is no file name, hence no index record is set up.
void TkxResultlist::LoadFromStream(std::string_view stream) {
    Clear();
    SetCurrent(1);
    if (resultContainer_ != nullptr) resultContainer_->SelectLine(1);
    TD_result& result = GetCurrentResult();
    DataRecord.LoadFromStream(stream, result);
    CurrentMethod.Assign(result.MethodSet);
    ApplyMethodSettings();
    NotifyContainers();
    RefreshScanList();
}

void TkxResultlist::ReadLineFromStream(std::string_view stream, TZtLine& curve) {
    DataRecord.ReadLineFromStream(stream, curve);
}

void TkxResultlist::ImportText(const fs::path& fileName) {
    // Read first, so that a file that cannot be read leaves the results as they were.
    TD_result imported(this);
    DataRecord.ImportTextFile(fileName, imported);
    // Clear leaves one empty result; it takes the imported points and is the only scan. A
    // result inserted before it would leave that empty one behind as a second "scan 1".
    Clear();
    SetCurrent(1);
    if (resultContainer_ != nullptr) resultContainer_->SelectLine(1);
    TD_result& result = GetCurrentResult();
    // Just the three columns are carried over. CurrentMethod stays as it was, and its data options
    // are given to the result below.
    for (std::int32_t row = 1; row <= imported.Count(); ++row)
        result.Append(imported.Get(1, row), imported.Get(2, row), imported.Get(3, row));
    ApplyMethodSettings();
    NotifyContainers();
    RefreshScanList();
}

// The curve is filled without touching the results of the list. For a file other than ".kdf",
// method is left as it was.
void TkxResultlist::LoadOverlayFile(const fs::path& fileName, TZtLine& curve,
                                    Tmethodparameters* method) {
    if (fileName.extension() == ".kdf") {
        DataRecord.ReadLineFromFile(fileName, curve, method);
        return;
    }
    // The text import fills a TD_result, so a temporary one receives the points and is then copied
    // into the plain curve.
    TD_result scratch(this);
    DataRecord.ImportTextFile(fileName, scratch);
    curve.Assign(scratch);
    // Set after Assign, so the curve ends up with the file's name whatever the copy brought along.
    curve.Name = fileName.filename().string();
    for (std::int32_t i = 1; i <= 3; ++i) curve.SetDataOption(i, scratch.DataOptions[i]);
}

// Changes CurrentMethod alone. ScanType, SampleInterval and the data options follow when
// ApplyMethodSettings is called.
void TkxResultlist::LoadMethodFromDataFile(const fs::path& fileName) {
    DataRecord.LoadMethodFromFile(fileName, CurrentMethod);
}

void TkxResultlist::SaveCurrentToFile(const fs::path& fileName) {
    DataRecord.SaveToFile(fileName, GetCurrentResult());
}

void TkxResultlist::SaveCurrentToStream(std::string& stream) {
    DataRecord.SaveToStream(stream, GetCurrentResult());
}

void TkxResultlist::ExportCurrentAsText(const fs::path& fileName) {
    DataRecord.ExportTextTable(fileName, GetCurrentResult());
}

void TkxResultlist::ExportAllAsText(const fs::path& baseName) {
    // The suffix is the scan's position: base name "run" with three scans gives "run_1", "run_2"
    // and "run_3".
    for (std::int32_t i = 1; i <= Count(); ++i)
        DataRecord.ExportTextTable(baseName.string() + "_" + platform::IntToStr(i), GetResult(i));
}

// Points are paired by row, not by their x values, and scans with another point count are skipped.
// The return value counts the points left unchanged for a zero divisor, summed over the scans. The
// line should be a curve from outside this list, as a result of the list would be changed on its
// own turn and then applied to the later scans.
std::int32_t TkxResultlist::SubtractOverlay(const TZtLine& line, bool complex) {
    std::int32_t keptPoints = 0;
    if (line.Count() < 2 || Count() < 1 || GetResult(1).Count() < 2) return keptPoints;
    for (std::int32_t i = 1; i <= Count(); ++i) {
        TD_result& result = GetResult(i);
        if (result.Count() != line.Count()) continue;
        for (std::int32_t r = 1; r <= line.Count(); ++r) {
            if (!complex) {
                // Column 1 stays as it is; columns 2 and 3 are reduced.
                result.Put(2, r, result.Get(2, r) - line.Get(2, r));
                result.Put(3, r, result.Get(3, r) - line.Get(3, r));
                continue;
            }
            // Complex mode divides instead of subtracting: columns 1 and 2 are the real and
            // imaginary parts of (a + bi) / (c + di). For 4 + 2i by 1 + 1i the norm is 2 and the
            // result 3 - 1i. The values are copied first because the first Put overwrites a, which
            // the second still needs. Column 3 is not changed.
            const long double a = result.Get(1, r), b = result.Get(2, r);
            const long double c = line.Get(1, r), d = line.Get(2, r);
            const long double norm = c * c + d * d;
            // A quotient by 0 + 0i would store infinities or NaN in place of measured values.
            if (norm == 0) {
                ++keptPoints;
                continue;
            }
            result.Put(1, r, (a * c + b * d) / norm);
            result.Put(2, r, (b * c - a * d) / norm);
        }
    }
    return keptPoints;
}

// Undoes the plain mode of SubtractOverlay, apart from rounding, under the same conditions on row
// pairing and point counts.
void TkxResultlist::AddOverlay(const TZtLine& line) {
    if (line.Count() < 2 || Count() < 1 || GetResult(1).Count() < 2) return;
    for (std::int32_t i = 1; i <= Count(); ++i) {
        TD_result& result = GetResult(i);
        if (result.Count() != line.Count()) continue;
        for (std::int32_t r = 1; r <= line.Count(); ++r) {
            result.Put(2, r, result.Get(2, r) + line.Get(2, r));
            result.Put(3, r, result.Get(3, r) + line.Get(3, r));
        }
    }
}

// Writes the average into result 1 and leaves the other scans as they are, so a second call would
// average the averaged scan again. Returns the 1-based numbers of the scans used; the list is
// empty, and nothing is changed, when result 1 has fewer than two points.
std::vector<std::int32_t> TkxResultlist::AverageScans() {
    std::vector<std::int32_t> averaged;
    if (Count() < 1 || GetResult(1).Count() < 2) return averaged;
    TD_result& first = GetResult(1);
    averaged.push_back(1);
    for (std::int32_t i = 2; i <= Count(); ++i) {
        TD_result& result = GetResult(i);
        // With four scans of which the third has another length, the scans used are 1, 2 and 4 and
        // the divisor is 3.
        if (result.Count() != first.Count()) continue;
        averaged.push_back(i);
        for (std::int32_t r = 1; r <= first.Count(); ++r) {
            first.Put(2, r, first.Get(2, r) + result.Get(2, r));
            first.Put(3, r, first.Get(3, r) + result.Get(3, r));
        }
    }
    // At least 1, since result 1 is always counted; a single scan is divided by 1 and keeps its
    // values.
    const auto used = static_cast<long double>(averaged.size());
    // Result 1 holds the sums by now: values of 1, 2 and 6 stand as 9 and become 3. Column 1 keeps
    // the values of the first scan.
    for (std::int32_t r = 1; r <= first.Count(); ++r) {
        first.Put(2, r, first.Get(2, r) / used);
        first.Put(3, r, first.Get(3, r) / used);
    }
    return averaged;
}
