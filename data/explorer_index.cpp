#include "data/explorer_index.h"

#include <algorithm>
#include <array>
#include <exception>
#include <fstream>
#include <set>
#include <system_error>

#include "data/kxresultfiles_classify.h"
#include "data/kxresultfiles_reflist.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace {

namespace fs = std::filesystem;

std::string LastName(const fs::path& folder) {
    fs::path normal = folder.lexically_normal();
    if (normal.has_relative_path() && normal.filename().empty()) normal = normal.parent_path();
    return normal.filename().string();
}

// The first of "files.idx.damaged", "files.idx.damaged2", ... that does not exist, so an
// index set aside earlier is never overwritten.
fs::path FreeDamagedName(const fs::path& folder) {
    fs::path candidate = folder / kDamagedIndexFileName;
    std::error_code error;
    for (std::int32_t n = 2; fs::exists(fs::symlink_status(candidate, error)); ++n)
        candidate = folder / (std::string(kDamagedIndexFileName) + platform::IntToStr(n));
    return candidate;
}

// The scan count a file's kind gives: 1 for a data file, 0 for a method file, the result count
// in a data set's header (1 for 0); -1 when it cannot be told, or when the header's count does
// not fit an index record (a damaged set would otherwise keep the whole index from being
// written).
std::int32_t ScanCountOfFile(const std::string& path) {
    const std::string extension = fs::path(path).extension().string();
    if (extension == ".kdf") return 1;
    if (extension == ".kmf") return 0;
    if (extension != ".kds") return -1;
    std::array<char, 16> header{};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(header.data(), header.size())) return -1;
    const std::int32_t results =
        platform::ReadI32Le(reinterpret_cast<const std::uint8_t*>(header.data()) + 12);
    if (results == 0) return 1;
    return results > 0 && results <= kMaxIndexedScanCount ? results : -1;
}

}  // namespace

std::string IndexingCaption(const fs::path& folder) {
    return "Exploring project " + LastName(folder) + " : indexing, please wait";
}

std::string IndexedCaption(const fs::path& folder, std::int32_t count) {
    return "Exploring project " + LastName(folder) + " : " + platform::IntToStr(count) + " files";
}

std::vector<std::string> IndexFolder(TD_QRlist& files, const fs::path& folder) {
    std::vector<std::string> problems;
    const fs::path index = folder / kFolderIndexFileName;
    bool mayWrite = true;
    std::error_code error;
    files.Clear();
    if (fs::exists(index, error)) {
        try {
            files.LoadFromFile(index, true, true);
        } catch (const std::exception& e) {
            files.Clear();
            const fs::path damaged = FreeDamagedName(folder);
            fs::rename(index, damaged, error);
            if (error) {
                mayWrite = false;
                problems.push_back(
                    std::string(e.what()) + "; " +
                    platform::FileErrorText("rename", index, platform::ErrorReason(error)) +
                    ", so it is left as it is and the folder is listed from its "
                    "files");
            } else {
                problems.push_back(std::string(e.what()) + "; it was renamed to '" +
                                   damaged.filename().string() +
                                   "' and the folder is indexed from its files");
            }
        }
    }
    files.PendingCount = 0;
    // An index written by an earlier version can list a file twice; the rewrite below heals it.
    std::set<std::string> listed;
    files.RemoveRepeatedPaths(listed);

    const std::int32_t known = files.Count();
    for (auto* scan : {ScanFolderDataFiles, ScanFolderDataSets, ScanFolderMethodFiles}) {
        std::vector<std::string> unread = scan(files, folder);
        problems.insert(problems.end(), unread.begin(), unread.end());
    }
    // The row colours and the "N" column come from the scan count in a record's text, which an
    // index flushed from the history can hold stale (a data set as one scan, an imported data
    // file as a method file): the file's kind decides, and the text is brought in line so that
    // the index written back is right.
    for (std::int32_t i = 1; i <= files.Count(); ++i) {
        TD_QRobject& record = files.Record(i);
        const std::int32_t counted = ScanCountOfFile(record.Path);
        // A count the file cannot give keeps the record's, within what an index record holds:
        // a new record's count came from the same damaged header.
        const std::int32_t scans =
            counted >= 0 ? counted : std::clamp(record.ScanCount, 0, kMaxIndexedScanCount);
        if (scans == record.ScanCount && scans == record.ScanCountText && i <= known) continue;
        record.ScanCount = scans;
        record.ScanCountText =
            static_cast<std::uint16_t>(std::clamp(scans, 0, kMaxIndexedScanCount));
        record.GetQRText();
    }

    if (files.Count() >= 1 && mayWrite) {
        try {
            files.SaveIndexFile(index);
        } catch (const std::exception& e) {
            problems.emplace_back(e.what());
        }
    }
    return problems;
}
