// Where and under which name the scans and sets of a result list are saved, with the CSV
// copies, the external copies and the file history.
#include <cstdint>
#include <string>
#include <system_error>

#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "data/stream_csv.h"
#include "platform/atomic_file_writer.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"

namespace fs = std::filesystem;

fs::path TkxResultlist::SaveFolder() const {
    const fs::path folder = ProgramDataHandlingOptions().ProjectFolder();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw platform::FileError("create", folder, platform::ErrorReason(error));
    return folder;
}

void TkxResultlist::HandToHistory(TD_QRobject& record) {
    if (Host != nullptr) Host->AddToHistory(record);
}

namespace {

// Writes a new file over the name claimed for it with write; when that fails, the claim goes
// too, so that no empty file is left under the name.
template <typename Write>
void WriteClaimedFile(const fs::path& path, Write write) {
    try {
        write();
    } catch (...) {
        std::error_code error;
        fs::remove(path, error);
        throw;
    }
}

}  // namespace

fs::path TkxResultlist::SaveUnderNewName(TD_result& result) {
    const fs::path folder = SaveFolder();
    const fs::path path = folder / result.IndexRecord.ClaimFileName(folder);
    result.IndexRecord.Path = path.string();
    WriteClaimedFile(path, [&] { DataRecord.SaveToFile(path, result); });
    return path;
}

void TkxResultlist::SaveCurrent(bool rewriteDataFile, bool temporaryCopy) {
    const DataHandlingOptions& options = ProgramDataHandlingOptions();
    TD_result& result = GetCurrentResult();
    TD_QRobject& record = result.IndexRecord;
    // A CSV copy that a run streamed holds points no longer in memory: never replace it.
    const bool csvIsStreamed = !result.StreamedCsvOf.empty() && result.StreamedCsvOf == record.Path;
    if (record.SaveCount >= 1) {
        if (rewriteDataFile) {
            DataRecord.SaveToFile(record.Path, result);
            if (options.ForceCSVsaving() && !csvIsStreamed)
                DataRecord.SaveCsvFile(record.Path, result);
        } else if (temporaryCopy) {
            DataRecord.SaveCsvFile(record.Path + "t", result);
        } else if (!csvIsStreamed) {
            DataRecord.SaveCsvFile(record.Path, result);
        }
    } else {
        const fs::path path = SaveUnderNewName(result);
        if (options.ForceCSVsaving()) DataRecord.SaveCsvFile(path, result);
    }
    HandToHistory(record);
    ++record.SaveCount;
    if (options.ExternSaving()) ExternalSaveCurrent();
}

fs::path TkxResultlist::ExternalName(std::string_view extension, const fs::path& ownName) const {
    const DataHandlingOptions& options = ProgramDataHandlingOptions();
    const fs::path folder = options.ExternalFolder();
    std::error_code error;
    // A relative folder would depend on the current folder of the program.
    if (!folder.is_absolute() || !fs::is_directory(folder, error)) return {};
    if (!options.Forcefilename()) return folder / ownName.filename();
    const std::string stem = options.ExternalFilename();
    fs::path name = folder / (stem + std::string(extension));
    for (std::int32_t n = 1; !platform::ClaimNewFile(name); ++n)
        name = folder / (stem + "_" + platform::IntToStr(n) + std::string(extension));
    return name;
}

void TkxResultlist::ExternalSaveCurrent() {
    TD_result& result = GetCurrentResult();
    const fs::path name = ExternalName(".kdf", result.IndexRecord.Path);
    if (name.empty()) return;
    DataRecord.SaveToFile(name, result);
    if (ProgramDataHandlingOptions().ForceCSVsaving()) DataRecord.SaveCsvFile(name, result);
}

void TkxResultlist::SaveStreamed(bool final) {
    TD_result& result = GetCurrentResult();
    TD_QRobject& record = result.IndexRecord;
    if (record.SaveCount >= 1) {
        if (result.StreamedCsvOf != record.Path) {
            // Saved before (an autosave, or the end of a split run) but never streamed: every
            // point is still in memory, and a copy the save wrote beside the data file would
            // hold them already. The streamed copy starts over from the first point.
            StartStreamedCsv(record.Path, result);
            result.StreamedCsvOf = record.Path;
        }
        AppendStreamedCsv(record.Path, result);
        if (final) {
            if (ReadStreamedCsv(record.Path, result) && Messages != nullptr)
                Messages->ShowMessage(
                    platform::MessageKind::Warning,
                    "The last line of the CSV copy of '" + record.Path +
                        "' was cut off while it was written (is the disk full?); the data file "
                        "is saved without that point.");
            result.CsvRowsWritten = result.Count();
            DataRecord.SaveToFile(record.Path, result);
        }
    } else {
        const fs::path path = SaveUnderNewName(result);
        StartStreamedCsv(path, result);
        result.StreamedCsvOf = record.Path;
        AppendStreamedCsv(path, result);
    }
    HandToHistory(record);
    ++record.SaveCount;
}

void TkxResultlist::SaveSet() {
    const fs::path folder = SaveFolder();
    TD_QRobject& first = GetResult(1).IndexRecord;
    // Each try takes the next sequence number, so an earlier set is never overwritten.
    const fs::path claimed = folder / first.ClaimDataSetFileName(folder);
    Summary.IndexRecord.SetText(QRField::Description, first.Text(QRField::Description));
    fs::path path;
    WriteClaimedFile(claimed, [&] { path = SaveDataSet(claimed); });
    Summary.IndexRecord.Path = path.string();
    HandToHistory(Summary.IndexRecord);
    ++Summary.IndexRecord.SaveCount;
    if (ProgramDataHandlingOptions().ExternSaving()) ExternalSaveSet();
}

void TkxResultlist::ExternalSaveSet() {
    const fs::path name = ExternalName(".kds", Summary.IndexRecord.Path);
    if (name.empty()) return;
    SaveDataSet(name);
}
