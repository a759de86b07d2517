#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "data/kxresultfiles_index.h"
#include "graph/z_lists.h"

inline constexpr char kFolderIndexFileName[] = "files.idx";

// The largest scan count an index record holds (its field 12 is a 16-bit word).
inline constexpr std::int32_t kMaxIndexedScanCount = 65535;

// An ordered list of index records, each tied to a file: the file history, the bookmarks and
// the index "files.idx" of each data folder. Item 1 is the top (the newest record). Owns its
// records (see Tztbaseobjectlist); views from Record stay valid until the list frees them.
//
// Lists can be longer than GetItem serves (10,000 items): use Record, which serves every
// counted item, and Count. Every operation here works on lists of any length.
//
// Files are UTF-8 text with CR LF line ends; a history or bookmark file holds per record its
// path line and its text-form line, an index file the same after a first line "1".
// GUI thread only.
class TD_QRlist : public Tztbaseobjectlist<TD_QRobject> {
public:
    // The version line of the index file read last.
    std::string FileVersion;
    // Records added at the top since the last flush into the project's index file.
    std::int32_t PendingCount = 0;

    // Item i, 1..Count. Throws platform::RangeError outside.
    TD_QRobject& Record(std::int32_t i) const;

    // Inserts a copy of record at the top (through its text form, with Path and ScanCount),
    // then removes the older items with the same identifier.
    void AddRecord(TD_QRobject& record);
    // Inserts at the top an item holding only record's QRText, Path and ScanCount.
    void InsertCopy(const TD_QRobject& record);
    // InsertCopy of other's items 1, 2, ... in turn, so they end up reversed at the top.
    void AddList(const TD_QRlist& other);
    // This list becomes AddRecord of other's items 1, 2, ...; PendingCount 0.
    void AssignFrom(const TD_QRlist& other);
    // Removes every item after item 1 with item 1's identifier (exact comparison).
    void RemoveDuplicatesOfFirst();
    // Removes every item with record's identifier.
    void RemoveRecord(const TD_QRobject& record);
    // Every item with record's identifier takes its fields (TD_QRobject::Assign); AddRecord
    // when none has it.
    void UpdateRecord(TD_QRobject& record);
    // Number of the last item whose Path equals path exactly; -1 when none.
    std::int32_t IndexOfPath(std::string_view path) const;
    // Appends below the items the records of other whose path is neither in this list nor in
    // known: when other is the same file read again before writing it, and known the paths
    // this list was read with, the records another program on the folder added meanwhile.
    // Returns how many were appended.
    std::int32_t AppendRecordsAddedElsewhere(const TD_QRlist& other,
                                             const std::set<std::string>& known);
    // Removes the items whose file does not exist; returns how many.
    std::int32_t RemoveMissingFiles();
    // Parses every item's QRText; ScanCount := its field 12. Throws as ParseQRText.
    void ParseAll();

    // Reads a history, bookmark or index file: records go from item 1 (clearFirst) or after
    // the last item. Before the first record, a line shorter than 3 characters is the version.
    // A path line that names no existing file is skipped (its text line is then tried as a
    // path). With parse, the text is parsed and ScanCount := field 12; without, it is only
    // kept in QRText. PendingCount := 0. Throws platform::FileError when the file cannot be
    // read, and when a text line does not parse (naming the file and the line; the records
    // before it stay).
    void LoadFromFile(const std::filesystem::path& path, bool clearFirst, bool parse);
    // Writes items 1..min(Count, maximum) in history form; field 12 of each := its ScanCount
    // (platform::RangeError above 65535). Through a temporary file; throws platform::FileError.
    void SaveHistoryFile(const std::filesystem::path& path, std::int32_t maximum);
    // Writes every item in index form: its kept QRText, or a fresh one when it has none.
    void SaveIndexFile(const std::filesystem::path& path);
    // Moves the pending records (the top PendingCount items) into projectFolder/files.idx, the
    // oldest of them ending on top, above the entries it held; creates the folder when it is
    // missing. Each file stays listed once: of the records of one path the newest pending one
    // is kept, and the index's own records of that path go. Takes the folder's index lock, so
    // that records other programs on the folder write meanwhile are kept. Nothing when no
    // record is pending. Throws platform::FileError.
    void FlushToIndex(const std::filesystem::path& projectFolder);
    // Removes every item whose path is in listed or on an item above it (paths compared after
    // normalising "//" and "."), keeping the order of the rest; adds the kept paths to listed.
    // Returns how many were removed.
    std::int32_t RemoveRepeatedPaths(std::set<std::string>& listed);

protected:
    std::unique_ptr<TD_QRobject> NewItem() override;

private:
    // Opens item 1 and returns it.
    TD_QRobject& InsertTop();
};
