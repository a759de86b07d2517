#include "data/run_recovery.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "data/data_library_state.h"
#include "data/kxresultfiles_datarecord.h"
#include "data/kxresultfiles_result.h"
#include "data/kxresultlist_views.h"
#include "data/run_journal.h"
#include "data/stream_csv.h"
#include "platform/descriptor.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"

namespace fs = std::filesystem;

namespace {

// data/<library>/<project>/ and data/tempfiles/.
constexpr int kFolderDepth = 2;

std::vector<fs::path> FindJournals(const fs::path& dataFolder) {
    std::vector<fs::path> journals;
    std::error_code error;
    fs::recursive_directory_iterator it(dataFolder, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it.depth() >= kFolderDepth) it.disable_recursion_pending();
        if (it->path().extension() == kRunJournalExtension && it->is_regular_file(error))
            journals.push_back(it->path());
    }
    return journals;
}

// A result of the run as it started, from its image in the journal, with its index record
// taken from the image's "QR" text.
void ReadStartedResult(const std::string& image, const fs::path& journal, TD_result& result) {
    Tkdatarecord record;
    record.LoadFromStream(image, result);
    result.OptionSet.RebuildIndex();
    try {
        result.IndexRecord.ParseQRText(result.OptionSet.ParamByName("QR").Working.Text);
    } catch (const std::exception& e) {
        throw DataFileError(platform::FileErrorText("read", journal, e.what()));
    }
}

// A corrosion monitor's sweeps of scan s as the lines of its rate points, one each in their
// order, as its run held them; a journal without sweeps leaves the lines of the image.
void PutSweeps(const RunJournalContents& contents, std::size_t s, TD_result& result) {
    std::int32_t line = 0;
    for (const JournalSweep& sweep : contents.sweeps) {
        if (sweep.scan != s) continue;
        if (line == 0) result.AnalogLines.SetCount(0);
        TZtLine& kept = *result.AnalogLines.GetLine(++line);
        for (const JournalPoint& p : sweep.points) kept.Append(p[0], p[1], p[2]);
    }
}

// Whether the data file at path is a save of the scan that started, as its run saved it
// under its name before it was killed (an autosave, or the first save of a long scan).
bool IsSaveOf(const fs::path& path, const TD_QRobject& started, std::int32_t& points) {
    try {
        TD_result saved;
        Tkdatarecord().LoadFromFile(path, saved);
        saved.OptionSet.RebuildIndex();
        TD_QRobject record;
        record.ParseQRText(saved.OptionSet.ParamByName("QR").Working.Text);
        points = saved.Count();
        return record.Text(QRField::Identifier) == started.Text(QRField::Identifier) &&
               record.StartTime == started.StartTime && record.Channel == started.Channel &&
               record.ScanNumber == started.ScanNumber;
    } catch (const std::exception&) {
        return false;
    }
}

// The data file its run saved the scan that started as before it was killed, or none. The run
// claimed the first free name from the scan's sequence number on, so the names from there on
// up to the first free one are all it can be. A file this start wrote is not one: the scans of
// an older build's journal all have the run's first index record. Its sequence number goes
// to started.
template <typename Written>
std::optional<fs::path> SavedCopy(const fs::path& folder, TD_QRobject& started,
                                  std::int32_t& points, Written written) {
    const std::string first = started.FileNameFor(started.SequenceNumber);
    std::int32_t sequence = started.SequenceNumber;
    std::string name = first;
    do {
        const fs::path path = folder / name;
        std::error_code error;
        if (!fs::is_regular_file(path, error)) return std::nullopt;
        if (!written(path) && IsSaveOf(path, started, points)) {
            started.SequenceNumber = sequence;
            return path;
        }
        sequence = NextSequencecount(sequence);
        name = started.FileNameFor(sequence);
    } while (name != first);  // every number in front of the name is taken
    return std::nullopt;
}

// What one journal gave back.
struct RecoveredJournal {
    std::vector<fs::path> dataFiles;
    std::string stoppedBecause;  // see RunJournalContents
    std::size_t points = 0;
};

// Removes the data files made and their CSV copies; what cannot be removed stays.
void RemoveMade(const std::vector<fs::path>& made) {
    for (const fs::path& path : made) {
        std::error_code ignored;
        fs::remove(path, ignored);
        fs::path copy = path;
        fs::remove(copy.replace_extension(".csv"), ignored);
    }
}

// One data file per scan of the journal, each under a name claimed in the folder, so that no
// file another program saved meanwhile is replaced; a scan its run saved already is written
// over that save instead, which it holds whole, so that the run is not kept twice (a save that
// holds more points, made in the last second before the kill, stays as it is). All or
// nothing: when a scan cannot be written, the files made before it go again and the journal
// stays, so that the next start does not make them twice. The files go to written, then the
// journal goes.
RecoveredJournal RecoverJournal(const fs::path& journal, IResultListHost* history,
                                std::vector<fs::path>& written) {
    const RunJournalContents contents = ReadRunJournal(journal);
    const fs::path folder = journal.parent_path();
    RecoveredJournal recovered;
    recovered.stoppedBecause = contents.stoppedBecause;
    std::vector<TD_QRobject> records;
    // The files claimed here; a save written over stays should a later scan fail.
    std::vector<fs::path> made;
    try {
        for (std::size_t s = 0; s < contents.scans.size(); ++s) {
            const std::vector<JournalPoint>& scan = contents.scans[s];
            if (scan.empty()) continue;
            // A scan without an image of its own opened the run, or a result of an older build's
            // journal: the run's first result stands for it.
            const std::string& image =
                contents.scanHeaders[s].empty() ? contents.header : contents.scanHeaders[s];
            TD_result result;
            ReadStartedResult(image, journal, result);
            result.SetCount(0);
            for (const JournalPoint& p : scan) result.Append(p[0], p[1], p[2]);
            PutSweeps(contents, s, result);
            TD_QRobject& index = result.IndexRecord;
            std::int32_t savedPoints = 0;
            const std::optional<fs::path> saved =
                SavedCopy(folder, index, savedPoints, [&](const fs::path& path) {
                    return std::ranges::count(written, path) +
                               std::ranges::count(recovered.dataFiles, path) >
                           0;
                });
            if (saved && savedPoints >= static_cast<std::int32_t>(scan.size())) {
                recovered.dataFiles.push_back(*saved);
                recovered.points += scan.size();
                index.Path = saved->string();
                index.ScanCount = 1;
                records.push_back(index);
                continue;
            }
            const fs::path path = saved ? *saved : folder / index.ClaimFileName(folder);
            if (!saved) made.push_back(path);
            recovered.dataFiles.push_back(path);
            index.Path = path.string();
            index.ScanCount = 1;
            index.SaveCount = 1;
            Tkdatarecord record;
            record.SaveToFile(path, result);
            // The data file rounds its values to 6 digits; the copy beside it keeps 15
            // significant digits, so the recovered time stamps stay distinct.
            StartStreamedCsv(path, result);
            AppendStreamedCsv(path, result);
            recovered.points += scan.size();
            records.push_back(index);
        }
    } catch (...) {
        RemoveMade(made);
        throw;
    }
    std::error_code error;
    fs::remove(journal, error);
    if (error) {
        RemoveMade(made);
        throw platform::FileError("remove", journal, platform::ErrorReason(error));
    }
    written.insert(written.end(), recovered.dataFiles.begin(), recovered.dataFiles.end());
    if (history != nullptr)
        for (TD_QRobject& index : records) history->AddToHistory(index);
    return recovered;
}

void AppendFiles(std::string& text, const std::vector<fs::path>& files) {
    for (const fs::path& file : files) text += "\n'" + file.string() + "'";
}

void AppendParagraph(std::string& text, const std::string& paragraph) {
    if (!text.empty()) text += "\n\n";
    text += paragraph;
}

std::string Report(const std::vector<RecoveredJournal>& journals,
                   const std::vector<std::string>& failures) {
    std::string text;
    std::vector<fs::path> interrupted;
    for (const RecoveredJournal& journal : journals)
        if (journal.stoppedBecause.empty())
            interrupted.insert(interrupted.end(), journal.dataFiles.begin(),
                               journal.dataFiles.end());
    if (!interrupted.empty()) {
        text =
            "A measurement was interrupted when the program ended without saving it. Its "
            "points up to the interruption were kept in:";
        AppendFiles(text, interrupted);
    }
    for (const RecoveredJournal& journal : journals) {
        if (journal.stoppedBecause.empty() || journal.dataFiles.empty()) continue;
        std::string paragraph =
            "A measurement's journal stopped being written after point " +
            platform::IntToStr(static_cast<std::int64_t>(journal.points)) +
            " because a write failed (" + journal.stoppedBecause +
            "), so the points measured after it are missing. The points up to there were "
            "kept in:";
        AppendFiles(paragraph, journal.dataFiles);
        AppendParagraph(text, paragraph);
    }
    if (!failures.empty()) {
        std::string paragraph =
            "The journal of an interrupted measurement could not be made into a data file; "
            "it was left as it is:";
        for (const std::string& failure : failures) paragraph += "\n" + failure;
        AppendParagraph(text, paragraph);
    }
    return text;
}

}  // namespace

RecoveredRuns RecoverInterruptedRuns(const fs::path& dataFolder, IResultListHost* history,
                                     platform::IMessageSink& messages) {
    RecoveredRuns runs;
    std::vector<RecoveredJournal> journals;
    for (const fs::path& journal : FindJournals(dataFolder)) {
        const std::unique_ptr<platform::Descriptor> held = TakeAbandonedJournal(journal);
        if (!held) continue;
        try {
            journals.push_back(RecoverJournal(journal, history, runs.dataFiles));
        } catch (const std::exception& e) {
            runs.failures.push_back(e.what());
        }
    }
    if (!runs.dataFiles.empty() || !runs.failures.empty())
        messages.ShowMessage(runs.failures.empty() ? platform::MessageKind::Information
                                                   : platform::MessageKind::Warning,
                             Report(journals, runs.failures));
    return runs;
}
