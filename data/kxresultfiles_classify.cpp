/*
 * Builds index records for data files, data sets and method files by reading the files themselves.
 * ScanFolder lists a folder, skips paths already known and hands each new record to a classifier:
 * ClassifyFile for data files and sets, MethodFileRecord for methods. ClassifyFile takes the
 * record stored in the file's "QR" text, or falls back on ImportedRecord, which derives one and
 * puts it into the result's option set. FillFileRecord lays down the fields both derived kinds
 * share, so it must run before those that differ are set. Failures on single files are gathered as
 * messages and do not stop the others.
 */
#include "data/kxresultfiles_classify.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <system_error>
#include <unordered_set>

#include "data/file_date.h"
#include "data/kxresultfiles_datarecord.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultfiles_result.h"
#include "parameters/g_parametersets.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace {

namespace fs = std::filesystem;

// The choice index of parameter i, held within 16 bits: -1 becomes 0 and 70000 becomes 65535
// rather than wrapping.
std::uint16_t ChoiceWord(Tmethodparameters& set, std::int32_t i) {
    return static_cast<std::uint16_t>(std::clamp(set.Param(i).Working.Index, 0, 0xFFFF));
}

// What ImportedRecord and MethodFileRecord share.
void FillFileRecord(TD_QRobject& record, const fs::path& fileName, Tmethodparameters& method,
                    const std::string& identifier) {
    // Defaults come first, since they would otherwise wipe the fields set below.
    record.SetDefaults();
    record.Path = fileName.string();
    record.ScanNumber = 0;
    // A file whose date cannot be read gets 0, the day the count starts.
    record.StartTime = record.EndTime = FileModificationDate(fileName).value_or(0);
    record.SetText(QRField::Identifier, identifier);
    record.SetText(QRField::FileTag, fileName.filename().string());
    record.SequenceNumber = 0;
    record.Channel = 0;
    record.Completion = 100;
    record.ScanCountText = 0;
    // The index is brought up to date before the title is looked up by name.
    method.RebuildIndex();
    record.SetText(QRField::Description, method.ParamByName("Title").Working.Text);
    record.Group = ChoiceWord(method, 1);
    record.Technique = ChoiceWord(method, 2);
    record.Reserved24 = 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::string> ScanFolder(TD_QRlist& list, const fs::path& folder,
                                    const std::string& extension,
                                    const std::function<void(TD_QRobject&)>& classify) {
    std::vector<fs::path> found;
    std::error_code error;
    // A listing error ends the loop without a message; files found before it are still handled.
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        // The extension must match exactly: "*.kdf" also finds "x.kdfa" and "X.KDF" elsewhere.
        if (it->path().extension().string() == extension && it->is_regular_file(error))
            found.push_back(it->path());
    }
    // Directory order is unspecified, so sorting makes the order of new records repeatable.
    std::sort(found.begin(), found.end());
    // One look-up table instead of a walk through the list per file: a folder of ten thousand
    // files would otherwise compare paths a hundred million times.
    std::unordered_set<std::string> listed;
    listed.reserve(static_cast<std::size_t>(list.Count()));
    for (std::int32_t i = 1; i <= list.Count(); ++i) listed.insert(list.Record(i).Path);
    std::vector<std::string> problems;
    for (const fs::path& path : found) {
        // Compares path text, not files: data/a.kdf and ./data/a.kdf count as two, so the folder
        // must be spelled as in the list.
        if (listed.count(path.string()) != 0) continue;
        // Filled outside the list, so a file that throws leaves no half-made entry behind.
        TD_QRobject record;
        record.Path = path.string();
        try {
            classify(record);
        } catch (const std::exception& e) {
            problems.emplace_back(e.what());
            continue;
        }
        list.SetCount(list.Count() + 1);
        list.Record(list.Count()) = std::move(record);
    }
    return problems;
}

}  // namespace

void ImportedRecord(TD_result& result, const fs::path& fileName) {
    TD_QRobject& record = result.IndexRecord;
    FillFileRecord(record, fileName, result.MethodSet, "9999" + fileName.string());
    result.OperationalSet.RebuildIndex();
    record.SetText(
        QRField::HardwareConfig,
        platform::IntToStr(result.OperationalSet.ParamByName("config1").Working.IntValue));
    record.SetText(QRField::Serial, result.OperationalSet.ParamByName("serialnumber").Working.Text);
    record.SetText(QRField::Project, "Imported");
    record.SetText(QRField::Operator, "Unknown");
    result.OptionSet.RebuildIndex();
    // Done last, because the text is made from the fields set above.
    result.OptionSet.ParamByName("QR").Working.Text = record.GetQRText();
}

void ClassifyFile(TD_QRobject& record) {
    const fs::path path = record.Path;
    TD_result scratch;
    Tkdatarecord reader;
    // The first three segments hold the options with "QR" and the operational and method sets that
    // ImportedRecord needs.
    reader.LoadMethodOnly(path, scratch);
    const std::string qr = scratch.OptionSet.ParamByName("QR").Working.Text;
    if (qr.empty()) {
        ImportedRecord(scratch, path);
        // The whole record is replaced, so the caller's path is kept aside and put back.
        const std::string keptPath = record.Path;
        record = scratch.IndexRecord;
        record.Path = keptPath;
    } else {
        record.ParseQRText(qr);
    }
    if (EndsWith(record.Path, "kdf")) {
        record.ScanCount = 1;
    } else {
        // Bytes 12 to 15 of the header hold the count: 0 is read as 1, and a negative one ends up
        // as 0.
        const std::int32_t results = platform::ReadI32Le(reader.HeaderIn.data() + 12);
        // A damaged count must not keep the lists that name the set from being written: it is
        // kept within what a record holds.
        record.ScanCount = std::clamp(results == 0 ? 1 : results, 0, kMaxIndexedScanCount);
    }
}

void MethodFileRecord(TD_QRobject& record) {
    const fs::path path = record.Path;
    Tmainmethodparameters method;
    method.LoadFromFile(path);
    // The path alone is the identifier here, without the 9999 that imported files get.
    FillFileRecord(record, path, method, path.string());
    record.ScanCount = 0;
    record.SetText(QRField::HardwareConfig, "");
    record.SetText(QRField::Serial, "");
    record.SetText(QRField::Project, "Method");
    record.SetText(QRField::Operator, "");
}

std::vector<std::string> ClassifyHistoryFiles(TD_QRlist& list) {
    std::vector<std::string> problems;
    for (std::int32_t i = 1; i <= list.Count(); ++i) {
        TD_QRobject& item = list.Record(i);
        const std::string extension = fs::path(item.Path).extension().string();
        if (extension == ".kdf") {
            item.ScanCount = 1;
        } else if (extension == ".kmf") {
            item.ScanCount = 0;
        } else if (extension == ".kds") {
            // A fresh record takes the result, so when reading fails the item keeps its old
            // values.
            TD_QRobject classified;
            classified.Path = item.Path;
            try {
                ClassifyFile(classified);
            } catch (const std::exception& e) {
                problems.emplace_back(e.what());
                continue;
            }
            item = std::move(classified);
        }
    }
    return problems;
}

std::vector<std::string> ScanFolderDataFiles(TD_QRlist& list, const fs::path& folder) {
    return ScanFolder(list, folder, ".kdf", [](TD_QRobject& record) {
        ClassifyFile(record);
        record.ScanCount = 1;
    });
}

std::vector<std::string> ScanFolderDataSets(TD_QRlist& list, const fs::path& folder) {
    return ScanFolder(list, folder, ".kds", ClassifyFile);
}

std::vector<std::string> ScanFolderMethodFiles(TD_QRlist& list, const fs::path& folder) {
    return ScanFolder(list, folder, ".kmf", MethodFileRecord);
}
