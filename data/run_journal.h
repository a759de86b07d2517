#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/descriptor.h"

// The journal of a running measurement: a file beside the run's data files into which the
// points of each poll are appended and handed to the system at the end of the poll, so that a
// killed program loses at most the points of the poll it was in. The program rewrites a data
// file only at its saves; the journal is what stands between two saves.
//
// Form (lines end with CR LF): "KelvoSoft run journal 1"; "header <n>"; n bytes: the data-file
// image of the run's first result as the run started (method, options and index record, no
// points); then one line "x,y,z" per point in the 15-significant-digit form of the parameter
// files, and the line "scan" where the run opens its next result.
//
// The writer holds an exclusive lock (flock) on the file for the length of the run, and the
// system drops that lock when the process ends however it ends: a journal that nobody holds
// belongs to a run that never ended.

inline constexpr char kRunJournalExtension[] = ".krj";

// One run's journal while it is written. Owned by the channel's data manager for the length of
// a run. GUI thread only.
class RunJournal {
public:
    // Creates a journal of a new name in folder ("run<channel>_<n>.krj", created exclusively so
    // that no other run or program shares it), locks it and writes the header. Throws
    // platform::FileError.
    RunJournal(const std::filesystem::path& folder, std::int32_t channel, std::string_view header);
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;
    ~RunJournal();

    const std::filesystem::path& Path() const { return path_; }
    // Kept in memory until the next Flush.
    void AddPoint(long double x, long double y, long double z);
    void StartScan();
    // Writes what was added since the last flush. Throws platform::FileError; the lines then
    // stay for the next flush.
    void Flush();
    // The run's data file is saved: the journal goes. Throws platform::FileError.
    void Remove();

private:
    std::filesystem::path path_;
    platform::Descriptor file_;
    std::string pending_;
};

using JournalPoint = std::array<long double, 3>;

// What a journal holds: the header image and the points of each scan of the run, in order.
struct RunJournalContents {
    std::string header;
    std::vector<std::vector<JournalPoint>> scans;
    // The last line had no line end: the writer died inside it, and it was left out.
    bool cutOff = false;
};

// Reads a journal. Throws platform::FileError when it cannot be read and DataFileError when it
// is not a journal or a line other than a cut-off last one is not a point.
RunJournalContents ReadRunJournal(const std::filesystem::path& path);

// The journal locked for its recovery, or none while a writer holds it (its run goes on, in
// this program or another one) or another program took it over first. The lock goes with
// the descriptor.
std::unique_ptr<platform::Descriptor> TakeAbandonedJournal(const std::filesystem::path& path);
