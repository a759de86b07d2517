#pragma once

// The result list of a channel. Parts:
// - kxresultlist.cpp: bindings, access, scan lists, method settings, loading, exports and the
//   curve arithmetic;
// - kxresultlist_dataset.cpp: data sets (".kds") and overlays;
// - kxresultlist_scans.cpp: opening and finishing the scans of a run;
// - kxresultlist_saving.cpp: where and under which name results and sets are saved;
// - kxresultlist_views.h: the interfaces to the windows and the channel above;
// - stream_csv.h: the CSV copy a run streams and its thinning re-import.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/kxresultfiles_datarecord.h"
#include "data/kxresultfiles_result.h"
#include "data/kxresultlist_views.h"
#include "graph/z_data.h"
#include "parameters/g_parametersets.h"

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// "scan " + number: the title of a result (1-based number in its list) that has none of its own.
std::string ScanTitle(std::int32_t number);

// The results (scans) of one channel in measuring or loading order, with the channel's current
// method, the summary result that stands for the list in a data set, the data-file record and
// the display bindings. Created by the channel and living as long as it.
//
// Owns its results (see Tztbaseobjectlist; a result view lives until the list deletes that
// result), DataRecord, CurrentMethod, Summary and the tile container; the other containers,
// the scan lists, the host, the channel facts and the message sink are only referred to and
// must be unbound before they die. Results are 1-based and the list serves any number of them
// (GetResult, not GetItem, which stops at 10,000). Once cleared it always holds result 1.
//
// A data set file: a 16-byte header of four little-endian 32-bit words (1, 0, 0, N), then the
// summary result and results 1..N, each as the six segments of a data file.
// GUI thread only.
class TkxResultlist : public Tztlinelist {
public:
    // clock gives the dates of scans; not owned, outlives the list. The method set factories
    // must be installed.
    TkxResultlist(std::int32_t channelIndex, platform::IClock& clock);
    ~TkxResultlist() override;

    std::int32_t CurrentIndex = 1;  // 1-based
    std::int32_t ChannelNumber = 0;
    Tkdatarecord DataRecord;
    Tmainmethodparameters CurrentMethod;
    std::uint8_t ScanType = 0;  // 0..7, from the method's group and technique
    bool BiStat = false;
    long double SampleInterval = 0;  // seconds between points
    bool LastOnly = false;
    // What the instrument runs otherwise than the method reads (a rounded step), set by the
    // channel at each start: one "note" line each in the report of every scan it finishes.
    std::vector<std::string> RunNotices;
    TD_result Summary;
    // Upward seams, skipped while unset; not owned.
    IResultListHost* Host = nullptr;
    IChannelFacts* Channel = nullptr;
    platform::IMessageSink* Messages = nullptr;

    TZtContainer* ResultContainer() const { return resultContainer_; }
    TZtContainer* TileContainer() const { return tileContainer_.get(); }
    TZtContainer* AnalogContainer() const { return analogContainer_; }
    TZtContainer* OcpContainer() const { return ocpContainer_; }
    TZtContainer* ExtraContainer() const { return extraContainer_; }
    TZtContainer* PretreatmentContainer() const { return pretreatmentContainer_; }
    TZtContainer* RsCsContainer() const { return rsCsContainer_; }

    // Removes every result, clears Summary, makes an empty result 1 current, refills the scan
    // lists and notifies the containers.
    void Clear() override;

    // Binding a container lets it show the list's curves (result container) or the current
    // result's curve lists; none unbinds.
    void SetResultContainer(TZtContainer* container);
    void SetAnalogContainer(TZtContainer* container);
    void SetOcpContainer(TZtContainer* container);
    void SetExtraContainer(TZtContainer* container);
    void SetPretreatmentContainer(TZtContainer* container);
    void SetRsCsContainer(TZtContainer* container);
    void CreateTileContainer();
    void FreeTileContainer();
    void SetScanListBox(IScanListView* box);
    void SetChannelScanListBox(IScanListView* box);
    void NotifyContainers();

    // Result i (1-based), growing the list to i. Throws EztlistError "list index 0 out of
    // bounds" for i < 1.
    TD_result& GetResult(std::int32_t i);
    TD_result& GetCurrentResult() { return GetResult(CurrentIndex); }
    void SetCurrent(std::int32_t i);
    void InsertResult(std::int32_t i);
    void DeleteResult(std::int32_t i);
    // Refills both scan lists; the main window's highlights the current result.
    void RefreshScanList();
    // Results 1..Count-1 are shown when lastOnly is off and they are among the last
    // MaxVisCycles; the last result always is.
    void SetVisibleScans(bool lastOnly);
    // The check marks of a scan list: result k + 1 is shown while shown[k] is set; marks past
    // the last result change nothing, and the scan lists are not refilled.
    void ShowScans(const std::vector<bool>& shown);
    // ScanType, BiStat and SampleInterval from CurrentMethod; the current result's data
    // options from its "Data Options".
    void ApplyMethodSettings();

    // Loading. Errors of the file readers reach the caller, and the list stays as it was.
    void LoadDataFile(const std::filesystem::path& fileName);
    void AddDataFile(const std::filesystem::path& fileName);
    // The current result's index record from its "QR" text, or made from the file when it
    // has none or the text does not parse (then the message sink is told once).
    void SetupIndexRecord(const std::filesystem::path& fileName);
    void LoadDataSet(const std::filesystem::path& fileName, bool replace);
    void LoadFromStream(std::string_view stream);
    void ReadLineFromStream(std::string_view stream, TZtLine& curve);
    // Replaces the results by one result, current and highlighted, read from a text table.
    void ImportText(const std::filesystem::path& fileName);
    void LoadOverlayFile(const std::filesystem::path& fileName, TZtLine& curve,
                         Tmethodparameters* method);
    void LoadDataSetAsOverlay(const std::filesystem::path& fileName, TZtContainer& container,
                              Tmethodparameters* method);
    void LoadMethodFromDataFile(const std::filesystem::path& fileName);

    // Saving and exporting; errors of the writers reach the caller.
    void SaveCurrentToFile(const std::filesystem::path& fileName);
    void SaveCurrentToStream(std::string& stream);
    // A name with the extension exactly ".kdf" is written as ".kds". Returns the name used.
    std::filesystem::path SaveDataSet(const std::filesystem::path& fileName);
    // Only the checked results (item i-1 for result i); nothing when none is checked.
    void SaveCheckedAsDataSet(const std::filesystem::path& fileName, const IScanListView& box);
    void ExportCurrentAsText(const std::filesystem::path& fileName);
    // base + "_" + i for every result i, no extension added.
    void ExportAllAsText(const std::filesystem::path& baseName);

    // Curve arithmetic over the results with as many points as line (or as result 1).
    // SubtractOverlay as a complex division leaves a point as it was where line's point is
    // 0 + 0i, and returns how many points it so left; 0 otherwise.
    std::int32_t SubtractOverlay(const TZtLine& line, bool complex);
    void AddOverlay(const TZtLine& line);
    // Result 1's second and third columns become their mean over result 1 and every result of
    // its point count. Returns the numbers (1-based, ascending, 1 first) of the results in
    // that mean; empty, and nothing changed, when result 1 has fewer than 2 points.
    std::vector<std::int32_t> AverageScans();

    // Scan bookkeeping of a run. A new scan records the method it runs with and no process
    // report yet: the first scan of a run copies CurrentMethod, a scan that continues a run
    // (a cycle or level of it) the method of the run's previous scan.
    void StartNewResult(bool continuesRun = false);
    void FillSummaryTexts();
    void FinishResult(std::string_view endCondition);

    // Saving during and after runs.
    void SaveCurrent(bool rewriteDataFile, bool temporaryCopy);
    void SaveStreamed(bool final);
    void SaveSet();
    void ExternalSaveCurrent();
    void ExternalSaveSet();
    // Library folder + project, or the temporary folder for the project "tempfiles"; created
    // when missing. Throws platform::FileError.
    std::filesystem::path SaveFolder() const;

protected:
    std::unique_ptr<TZtLine> NewItem() override;

private:
    void RefreshChannelScanList();
    void BindDisplayContainers(TD_result& result);
    // The containers that show a result's own lines let go of them, before results die.
    void ReleaseResultContainers();
    // Reads a data file into a new result behind the others. A file that does not read takes
    // that result away again, so the list stays as it was, and throws.
    TD_result& ReadIntoNewResult(const std::filesystem::path& fileName);
    // The data options of CurrentMethod's "Data Options" into result, when it has them.
    void TakeDataOptions(TD_result& result);
    void SetupRecordFromFile(TD_result& result, const std::filesystem::path& fileName);
    // Reads the data set's header and returns its result count (1 for 0), checking that so
    // many results can follow. position ends behind the header.
    std::int32_t ReadDataSetHeader(std::string_view bytes, std::size_t& position,
                                   const std::filesystem::path& fileName);
    void WriteDataSet(const std::filesystem::path& fileName, std::int32_t count,
                      const std::function<bool(std::int32_t result)>& included, bool stampResults);
    void HandToHistory(TD_QRobject& record);
    // First save of a result: a new data-file name in the save folder, the record's path and
    // the file. Returns the path.
    std::filesystem::path SaveUnderNewName(TD_result& result);
    std::filesystem::path ExternalName(std::string_view extension,
                                       const std::filesystem::path& ownName) const;

    platform::IClock& clock_;
    TZtContainer* resultContainer_ = nullptr;
    TZtContainer* analogContainer_ = nullptr;
    TZtContainer* ocpContainer_ = nullptr;
    TZtContainer* extraContainer_ = nullptr;
    TZtContainer* rsCsContainer_ = nullptr;
    TZtContainer* pretreatmentContainer_ = nullptr;
    IScanListView* scanListBox_ = nullptr;
    IScanListView* channelScanListBox_ = nullptr;
    std::unique_ptr<TZtdata> tileContainer_;
    // Identifier of the scan opened last without a suffix.
    std::string lastIdentifier_;
};
