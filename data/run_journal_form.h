#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/run_journal_points.h"
#include "platform/extended.h"

// The bytes of a run journal (see run_journal.h) and their reader.
//
// A journal starts with its first line, "KelvoSoft run journal binary 7\r\n", then "header <n>\r\n"
// and n bytes: the data-file image of the run's first result as the run started (method,
// options and index record, no points). Records follow:
// - a point's: its values x, y and z packed as run_journal_points.h says, each kept bit for
//   bit in about a third of its 10-byte x87 image;
// - 'W' or 'V' and the words of points of a time-based scan, and 'C' and the scale that turns
//   them into points, as run_journal_words.h says;
// - 'R', "header <n>\r\n" and n bytes where the run opens its next result: that result's image
//   as it started, in the form of the header's;
// - 'I', the number n of points (4 bytes, little-endian, never 0) and their n whole images of
//   x, y and z (30 bytes a point) where a corrosion monitor ends a sweep, ahead of the rate
//   point computed from it: the sweep of the scan's next rate point;
// - 'E' alone where a poll ends: the records of a poll without it in front of the zeros below
//   are left out, as the program ended while writing them and zeros may stand for their end;
// - 'X' and "<reason>\r\n" where a journal whose write failed was given up: the points
//   measured after the ones before it are not in the journal.
// A zero byte where a record would start ends the records: the writer lays zeros ahead of
// them, which the polls after overwrite.
// Journals of older builds are read too. Those starting "KelvoSoft run journal binary 6\r\n"
// hold the same records without 'I'. Those starting "KelvoSoft run journal binary 5\r\n"
// hold the same records without 'V'. Those starting "KelvoSoft run journal binary 4\r\n"
// hold 'S' alone in place of 'R' and the image. Those starting "KelvoSoft run journal binary 3\r\n"
// hold the same records without 'W' and 'C'. Those starting "KelvoSoft run journal binary 2\r\n"
// hold the same records without 'E' and zeros. Those starting "KelvoSoft run journal binary
// 1\r\n" hold 'P' and the three whole 10-byte images per point in place of the packed records.
// Those starting "KelvoSoft run journal 1\r\n" hold the same header and then lines ending
// CR LF: "x,y,z" per point in the 15-significant-digit form of the parameter files, "scan",
// and "stopped: <reason>".

namespace journal_form {

inline constexpr std::string_view kFirstLine = "KelvoSoft run journal binary 7\r\n";
inline constexpr std::string_view kHeaderWord = "header ";
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::uint8_t kScanTag = 'S';
inline constexpr std::uint8_t kResultTag = 'R';
inline constexpr std::uint8_t kPollEndTag = 'E';
inline constexpr std::uint8_t kStoppedTag = 'X';
inline constexpr std::uint8_t kSweepTag = 'I';
inline constexpr std::size_t kSweepHeadBytes = 5;
inline constexpr std::size_t kSweepPointBytes = 3 * platform::kExtendedBytes;

// The first line and the header line with the image after them.
std::string Start(std::string_view header);

// The record that opens the run's next result, whose image as it started is image.
std::string ResultRecord(std::string_view image);

// The record that gives a journal up for reason.
std::string StoppedRecord(std::string_view reason);

}  // namespace journal_form

// A sweep of a corrosion monitor and the scan (index into RunJournalContents::scans) whose
// next rate point was computed from it.
struct JournalSweep {
    std::size_t scan = 0;
    std::vector<JournalPoint> points;
    bool operator==(const JournalSweep&) const = default;
};

// What a journal holds: the header image and the points of each scan of the run, in order.
struct RunJournalContents {
    std::string header;
    std::vector<std::vector<JournalPoint>> scans;
    // The image of each scan's result as it started, one per scan; empty for the first scan
    // and in journals of older builds: the header's then stands for it.
    std::vector<std::string> scanHeaders;
    // The sweeps of a corrosion monitor in the order of the rate points computed from them.
    std::vector<JournalSweep> sweeps;
    // The last record (line), or the last poll, was incomplete: the writer died inside it, and
    // it was left out.
    bool cutOff = false;
    // Why the writer gave the journal up; empty when it did not. A mark the program's end cut
    // short still gives the journal up, with a reason that says so (and cutOff set).
    std::string stoppedBecause;
};

// Reads a journal of either form. Throws platform::FileError when it cannot be read and
// DataFileError when it is not a journal or a record other than a cut-off last one is not a
// point, a scan or the end mark.
RunJournalContents ReadRunJournal(const std::filesystem::path& path);
