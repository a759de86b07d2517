#include "data/scan_info.h"

#include <filesystem>
#include <optional>

#include "data/file_panel_rules.h"
#include "data/kxresultfiles.h"
#include "data/kxresultfiles_classify.h"
#include "data/kxresultlist.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace fs = std::filesystem;

namespace {

bool NamesDataSet(const TD_QRobject& record) { return fs::path(record.Path).extension() == ".kds"; }

std::string NotRewritten(const std::string& path, std::string_view reason) {
    return "The description was changed in the file history and the bookmarks only: '" + path +
           "' was not rewritten, " + std::string(reason);
}

// Empty when the list holds exactly the results of the data set at path; else why not.
std::optional<std::string> WhySetStaysAsItIs(TkxResultlist& results, const std::string& path) {
    TD_QRobject probe;
    probe.Path = path;
    try {
        ClassifyFile(probe);
    } catch (const std::runtime_error& e) {
        // A damaged or vanished set: writing the list over it could lose scans the list
        // never held.
        return NotRewritten(path, std::string("since it cannot be read (") + e.what() + ").");
    }
    bool allFromSet = results.Count() == probe.ScanCount;
    for (std::int32_t i = 1; allFromSet && i <= results.Count(); ++i)
        allFromSet = results.GetResult(i).IndexRecord.Path == path;
    if (allFromSet) return std::nullopt;
    return NotRewritten(path, "since the scans shown are no longer exactly the " +
                                  platform::IntToStr(probe.ScanCount) +
                                  " of that data set. Save them as a new data set to keep "
                                  "the description with them.");
}

// Writes the file of the result's record again: the list's data set, or the result itself as
// a data file (which need not be the current result); empty when written, else why not.
std::optional<std::string> RewriteFile(TkxResultlist& results, TD_result& result) {
    const TD_QRobject& record = result.IndexRecord;
    const std::string path = record.Path;
    if (NamesDataSet(record)) {
        if (auto why = WhySetStaysAsItIs(results, path)) return why;
    }
    try {
        if (NamesDataSet(record))
            results.SaveDataSet(path);
        else
            results.DataRecord.SaveToFile(path, result);
    } catch (const platform::FileError& e) {
        return NotRewritten(path, std::string("since it cannot be written (") + e.what() + ").");
    }
    return std::nullopt;
}

}  // namespace

TD_result& ScanInfoResult(TkxResultlist& results) {
    TD_result& current = results.GetCurrentResult();
    const TD_QRobject& record = current.IndexRecord;
    if (NamesDataSet(record) && record.ScanCount >= 1) return results.GetResult(1);
    return current;
}

ScanInfo ReadScanInfo(TkxResultlist& results) {
    const TD_QRobject& record = ScanInfoResult(results).IndexRecord;
    return {"[" + record.GetFieldText(101) + "]", record.Text(QRField::Description),
            record.Bookmarked};
}

ScanInfoApplied ApplyScanInfo(TkxResultlist& results, TD_QRlist& history, TD_QRlist& bookmarks,
                              std::string_view description, bool bookmarked) {
    TD_result& result = ScanInfoResult(results);
    TD_QRobject& record = result.IndexRecord;
    ScanInfoApplied applied;
    applied.descriptionChanged = result.Title != description;
    applied.bookmarkChanged = record.Bookmarked != bookmarked;

    record.Bookmarked = bookmarked;
    result.Title = description;

    if (applied.bookmarkChanged) {
        if (bookmarked)
            bookmarks.UpdateRecord(record);
        else
            bookmarks.RemoveRecord(record);
    }
    if (applied.descriptionChanged) {
        record.SetText(QRField::Description, description);
        if (!record.Path.empty() && record.ScanCount >= 1) {
            if (auto why = RewriteFile(results, result)) applied.fileLeftAlone = *why;
        }
        history.UpdateRecord(record);
        if (record.Bookmarked) bookmarks.UpdateRecord(record);
        results.RefreshScanList();
    }
    // After the description too: a record new to the history gets its flag as well.
    if (applied.bookmarkChanged || applied.descriptionChanged)
        MarkBookmarkedFiles(history, bookmarks);
    return applied;
}
