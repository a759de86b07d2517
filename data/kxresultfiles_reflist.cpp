#include "data/kxresultfiles_reflist.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "data/text_lines.h"
#include "platform/errors.h"
#include "platform/file_lock.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"

namespace {

namespace fs = std::filesystem;

constexpr char kLineEnd[] = "\r\n";

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    TextLineReader reader(text);
    std::string_view line;
    while (reader.Next(line)) lines.push_back(line);
    return lines;
}

// Lists hold full paths; a relative line would be looked up beside whatever the current
// folder happens to be, so it names no file here.
bool NamesExistingFile(std::string_view line) {
    const fs::path path{std::string(line)};
    std::error_code error;
    return path.is_absolute() && fs::exists(path, error);
}

// The lines are decoded one by one: one line of Windows-1252 (an old program's file, or a path
// of such bytes) must leave the UTF-8 of the others as it stands.
std::string LineText(std::string_view line) { return platform::DecodeFileText(line); }

// The path of the file a line names, when it exists: the line's bytes as they stand (a file
// name is bytes), else its text.
std::optional<std::string> ExistingPath(std::string_view line) {
    if (NamesExistingFile(line)) return std::string(line);
    std::string text = LineText(line);
    if (text != line && NamesExistingFile(text)) return text;
    return std::nullopt;
}

// Paths of one file written in different ways ("a//b.kdf", "a/./b.kdf") compare equal.
std::string PathKey(const std::string& path) { return fs::path(path).lexically_normal().string(); }

// Whether a path can stand as a line of a history or index file. A file name may hold a line
// break; such a path would end its line early and the rest be read as the record's text,
// losing the records after it. It is left out of the files (the file itself is untouched).
bool FitsALine(std::string_view path) {
    return path.find_first_of("\r\n") == std::string_view::npos;
}

std::uint16_t ScanCountField(std::int32_t scanCount) {
    if (scanCount < 0 || scanCount > kMaxIndexedScanCount)
        throw platform::RangeError("scan count " + platform::IntToStr(scanCount) +
                                   " does not fit the index record");
    return static_cast<std::uint16_t>(scanCount);
}

}  // namespace

TD_QRobject& TD_QRlist::Record(std::int32_t i) const {
    if (i < 1 || i > Count()) throw platform::RangeError();
    return *Items(i);
}

TD_QRobject& TD_QRlist::InsertTop() {
    Insert(1);
    TD_QRobject& item = *Items(1);
    item = TD_QRobject();  // a spare comes back as it was left
    return item;
}

void TD_QRlist::AddRecord(TD_QRobject& record) {
    const std::string text = record.GetQRText();
    TD_QRobject copy;
    copy.ParseQRText(text);  // before inserting, so a bad record leaves the list as it was
    TD_QRobject& item = InsertTop();
    item = std::move(copy);
    item.Path = record.Path;
    item.ScanCount = record.ScanCount;
    RemoveDuplicatesOfFirst();
    ++PendingCount;
}

void TD_QRlist::InsertCopy(const TD_QRobject& record) {
    TD_QRobject& item = InsertTop();
    item.QRText = record.QRText;
    item.Path = record.Path;
    item.ScanCount = record.ScanCount;
    ++PendingCount;
}

void TD_QRlist::AddList(const TD_QRlist& other) {
    for (std::int32_t i = 1; i <= other.Count(); ++i) InsertCopy(other.Record(i));
}

void TD_QRlist::AssignFrom(const TD_QRlist& other) {
    Clear();
    for (std::int32_t i = 1; i <= other.Count(); ++i) AddRecord(other.Record(i));
    PendingCount = 0;
}

void TD_QRlist::RemoveDuplicatesOfFirst() {
    if (Count() < 1) return;
    const std::string identifier = Record(1).Text(QRField::Identifier);
    for (std::int32_t i = Count(); i >= 2; --i)
        if (Record(i).Text(QRField::Identifier) == identifier) Delete(i);
}

void TD_QRlist::RemoveRecord(const TD_QRobject& record) {
    const std::string identifier = record.Text(QRField::Identifier);
    for (std::int32_t i = Count(); i >= 1; --i)
        if (Record(i).Text(QRField::Identifier) == identifier) Delete(i);
}

void TD_QRlist::UpdateRecord(TD_QRobject& record) {
    bool found = false;
    for (std::int32_t i = 1; i <= Count(); ++i) {
        if (Record(i).Text(QRField::Identifier) != record.Text(QRField::Identifier)) continue;
        Record(i).Assign(record);
        found = true;
    }
    if (!found) AddRecord(record);
}

std::int32_t TD_QRlist::IndexOfPath(std::string_view path) const {
    for (std::int32_t i = Count(); i >= 1; --i)
        if (Record(i).Path == path) return i;
    return -1;
}

std::int32_t TD_QRlist::AppendRecordsAddedElsewhere(const TD_QRlist& other,
                                                    const std::set<std::string>& known) {
    std::int32_t appended = 0;
    for (std::int32_t i = 1; i <= other.Count(); ++i) {
        const TD_QRobject& record = other.Record(i);
        if (known.count(record.Path) > 0 || IndexOfPath(record.Path) >= 0) continue;
        SetCount(Count() + 1);
        *Items(Count()) = record;
        ++appended;
    }
    return appended;
}

std::int32_t TD_QRlist::RemoveMissingFiles() {
    std::int32_t removed = 0;
    for (std::int32_t i = Count(); i >= 1; --i) {
        if (NamesExistingFile(Record(i).Path)) continue;
        Delete(i);
        ++removed;
    }
    return removed;
}

void TD_QRlist::ParseAll() {
    for (std::int32_t i = 1; i <= Count(); ++i) {
        TD_QRobject& item = Record(i);
        item.ParseQRText(std::string(item.QRText));
        item.ScanCount = item.ScanCountText;
    }
}

void TD_QRlist::LoadFromFile(const fs::path& path, bool clearFirst, bool parse) {
    const std::string bytes = platform::ReadFileBytes(path);
    const std::vector<std::string_view> lines = SplitLines(platform::WithoutByteOrderMarks(bytes));
    if (clearFirst) Clear();
    // Records are collected first and added in one step: growing the list item by item
    // would copy it once per record.
    std::vector<TD_QRobject> records;
    records.reserve(lines.size() / 2 + 1);
    const auto addRecords = [&] {
        const std::int32_t first = Count() + 1;
        SetCount(Count() + static_cast<std::int32_t>(records.size()));
        for (std::size_t k = 0; k < records.size(); ++k)
            *Items(first + static_cast<std::int32_t>(k)) = std::move(records[k]);
    };
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        if (Count() == 0 && records.empty() && line.size() < 3) {
            FileVersion = std::string(line);
            continue;
        }
        std::optional<std::string> existing = ExistingPath(line);
        if (!existing) continue;
        TD_QRobject record;
        record.Path = std::move(*existing);
        if (n + 1 < lines.size()) {
            ++n;
            if (parse) {
                try {
                    record.ParseQRText(LineText(lines[n]));
                } catch (const std::exception& e) {
                    addRecords();
                    throw platform::FileError("cannot read '" + path.string() + "': line " +
                                              platform::IntToStr(static_cast<std::int64_t>(n + 1)) +
                                              ": " + e.what());
                }
                record.ScanCount = record.ScanCountText;
            } else {
                record.QRText = LineText(lines[n]);
            }
        }
        records.push_back(std::move(record));
    }
    addRecords();
    PendingCount = 0;
}

void TD_QRlist::SaveHistoryFile(const fs::path& path, std::int32_t maximum) {
    std::string out;
    for (std::int32_t i = 1; i <= Count() && i <= maximum; ++i) {
        TD_QRobject& item = Record(i);
        if (!FitsALine(item.Path)) continue;
        item.ScanCountText = ScanCountField(item.ScanCount);
        out += item.Path + kLineEnd + item.GetQRText() + kLineEnd;
    }
    platform::WriteFileAtomically(path, out);
}

void TD_QRlist::SaveIndexFile(const fs::path& path) {
    std::string out = std::string("1") + kLineEnd;
    for (std::int32_t i = 1; i <= Count(); ++i) {
        TD_QRobject& item = Record(i);
        if (!FitsALine(item.Path)) continue;
        item.ScanCountText = ScanCountField(item.ScanCount);
        out += item.Path + kLineEnd;
        out += item.QRText.empty() ? item.GetQRText() : item.QRText;
        out += kLineEnd;
    }
    platform::WriteFileAtomically(path, out);
}

void TD_QRlist::FlushToIndex(const fs::path& projectFolder) {
    if (PendingCount < 1) return;
    const fs::path indexPath = projectFolder / kFolderIndexFileName;
    std::error_code error;
    fs::create_directories(projectFolder, error);
    if (error) throw platform::FileError("create", projectFolder, platform::ErrorReason(error));
    // Another program on the folder may flush or index it at the same time: what it wrote
    // between our read and our write would be lost.
    const platform::FileLock lock(projectFolder / (std::string(kFolderIndexFileName) + ".lock"));
    TD_QRlist index;
    if (fs::exists(indexPath, error)) index.LoadFromFile(indexPath, true, false);
    // The result of inserting items 1..PendingCount one by one at the top, built by appending:
    // inserting at the top of an index of many thousand records costs a move of all of them.
    // A file saved again since the last flush is pending twice and may already be in the index
    // (the explorer lists the files it finds): its newest record is kept, once.
    std::set<std::string> listed;
    std::vector<const TD_QRobject*> fresh;
    const std::int32_t pending = std::min(PendingCount, Count());
    for (std::int32_t i = 1; i <= pending; ++i)
        if (listed.insert(PathKey(Record(i).Path)).second) fresh.push_back(&Record(i));
    TD_QRlist merged;
    merged.SetCount(static_cast<std::int32_t>(fresh.size()));
    for (std::size_t k = 0; k < fresh.size(); ++k) {
        const TD_QRobject& record = *fresh[fresh.size() - 1 - k];
        TD_QRobject& item = merged.Record(static_cast<std::int32_t>(k) + 1);
        item.QRText = record.QRText;
        item.Path = record.Path;
        item.ScanCount = record.ScanCount;
    }
    index.RemoveRepeatedPaths(listed);
    const std::int32_t first = merged.Count() + 1;
    merged.SetCount(merged.Count() + index.Count());
    for (std::int32_t i = 1; i <= index.Count(); ++i)
        merged.Record(first + i - 1) = std::move(index.Record(i));
    merged.SaveIndexFile(indexPath);
    PendingCount = 0;
}

std::int32_t TD_QRlist::RemoveRepeatedPaths(std::set<std::string>& listed) {
    std::int32_t kept = 0;
    for (std::int32_t i = 1; i <= Count(); ++i) {
        if (!listed.insert(PathKey(Record(i).Path)).second) continue;
        ++kept;
        if (kept != i) std::swap(*Items(kept), *Items(i));
    }
    const std::int32_t removed = Count() - kept;
    SetCount(kept);
    return removed;
}

std::unique_ptr<TD_QRobject> TD_QRlist::NewItem() { return std::make_unique<TD_QRobject>(); }
