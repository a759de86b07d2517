#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/run_journal_form.h"
#include "data/run_journal_words.h"
#include "platform/descriptor.h"

// The journal of a running measurement: a file beside the run's data files into which the
// points of the polls are appended and handed to the system once a second, at a poll's end,
// so that a killed program loses at most the points of its last second. The program rewrites
// a data file only at its saves; the journal is what stands between two saves. Its bytes and its
// reader are in run_journal_form.h: the points go in as their binary images, packed against
// what each column predicts, or, on a time-based scan, as the instrument's words they were
// converted from, so a run pays for no text and few bytes, and the journal becomes text only
// when it is recovered into a data file.
//
// A journal whose write failed is given up: it then ends with the record that says why, and
// the points measured after the ones before it are not in the journal. Room for that record is
// kept reserved behind the journal's end, so that a full disk still takes it.
//
// The program writing it holds an exclusive lock (flock) on the file for the length of the run,
// and the system drops that lock when the process ends however it ends: a journal that nobody
// holds belongs to a run that never ended.

inline constexpr char kRunJournalExtension[] = ".krj";

// The longest a journal holds the points of ended polls before they go to the system, in
// milliseconds: a killed program loses at most the points of its last second, and a run at the
// fastest poll makes one system call in five polls.
inline constexpr std::uint32_t kRunJournalHoldMs = 1000;

// One run's journal while it is written. Owned by the channel's data manager for the length of
// a run; its calls come from the GUI thread, which also writes: the records of ended polls go
// to the system in one write once a second. That write only copies them into the system's cache
// (the disk is written later, by the system), which costs less than waking a writer thread of
// the journal's own to do it.
class RunJournal {
public:
    // Creates a journal of a new name in folder ("run<channel>_<n>.krj", created exclusively so
    // that no other run or program shares it), locks it and writes the header. Throws
    // platform::FileError.
    RunJournal(const std::filesystem::path& folder, std::int32_t channel, std::string_view header);
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;
    // Writes what was added.
    ~RunJournal();

    const std::filesystem::path& Path() const { return path_; }
    // Kept in memory until the next Flush. Inline: every stored point of a run passes here.
    // The values by reference, so that their images are read where they are stored.
    void AddPoint(const long double& x, const long double& y, const long double& z) {
        if (givenUp_) return;
        if (added_.size() - used_ < journal_points::kPackingRoom) Grow();
        used_ += packer_.Put(x, y, z, added_.data() + used_);
    }
    // AddPoint for `rows` rows of three 10-byte images each, rowBytes apart from first on: the
    // rows as a table holds them, read after they were stored.
    void AddRows(const std::uint8_t* first, std::size_t rows, std::size_t rowBytes) {
        if (givenUp_) return;
        const std::size_t room = rows * journal_points::kMaxRecordBytes + 8;
        while (added_.size() - used_ < room) Grow();
        used_ += packer_.PutRows(first, rows, rowBytes, added_.data() + used_);
    }
    // The scale of the word records from here on (see run_journal_words.h); it goes in when it
    // differs from the last one that went in.
    void SetWordScale(const journal_words::Scale& scale);
    // The points of a time-based scan as the current words and ranges of their records,
    // numbered from first on, under the scale set last (std::logic_error when none was).
    // lastRow: the images of the last one as its table holds them, which the point records
    // after them are packed against.
    void AddWords(std::int32_t first, std::span<const PointRecord> records,
                  const std::uint8_t* lastRow);
    // A corrosion monitor's sweep of `rows` rows of three 10-byte images each, rowBytes apart
    // from first on, as its line holds them; it goes in ahead of the rate point computed from
    // it. A sweep of no rows adds nothing.
    void AddSweep(const std::uint8_t* first, std::size_t rows, std::size_t rowBytes);
    // The run opens its next result, whose image as it started (the header's form) is image.
    void StartResult(std::string_view image);
    // A poll ended at tick now: what was added goes to the system (Flush) when it is the first
    // since the journal began or kRunJournalHoldMs passed since the last write. Throws as Flush
    // when a write failed.
    void PollEnded(std::uint32_t now);
    // Writes what was added since the last Flush. A write that fails gives the journal up: its
    // end is marked after the last point written, the points after it are lost to the journal
    // (they stay in the run), and later calls add and write nothing. The failure is thrown
    // once, as platform::FileError, by the next Flush or WaitWritten. A given-up journal stays
    // held until it is removed or destroyed, so no one recovers it while its run goes on.
    void Flush();
    // Throws as Flush when the last write failed; everything flushed is written.
    void WaitWritten();
    // The run's data file is saved: the journal goes, also when it was given up. Throws
    // platform::FileError.
    void Remove();

private:
    void Grow();
    // A record of its tag alone: a scan's start or a poll's end.
    void AddTag(std::uint8_t tag);
    // Closes the records added since the last Flush as one write: the reader keeps or leaves
    // out the records of a write whole.
    void EndPoll() { AddTag(journal_form::kPollEndTag); }
    // The errno value that kept bytes out of the journal, 0 once they are in.
    int Append(std::span<const std::uint8_t> bytes);
    // Reserves the blocks of bytes more and of the end mark behind the end.
    int KeepRoom(std::size_t bytes);
    // The record that ends a journal given up for error.
    void MarkGivenUp(int error);
    // The first report of a failed write.
    void ThrowOnFailure();

    std::filesystem::path path_;
    platform::Descriptor file_;
    std::uint64_t size_ = 0;      // whole records in the file
    std::uint64_t laid_ = 0;      // zeros are laid behind the records up to here
    std::uint64_t reserved_ = 0;  // the file's room up to here is kept
    bool canReserve_ = true;      // the file system keeps room
    // The records added since the last Flush: the first used_ bytes. Kept with its size, so
    // that a run in its stride allocates nothing.
    std::vector<std::uint8_t> added_;
    std::size_t used_ = 0;
    journal_points::PointPacker packer_;
    // The scale the word records stand on, once one went in.
    std::optional<journal_words::Scale> scale_;
    journal_words::RangeWordsWriter rangeWords_;
    bool givenUp_ = false;
    std::optional<std::uint32_t> writtenAt_;  // the tick of the last write of PollEnded
    std::string failure_;                     // a failed write not yet reported
};

// The journal locked for its recovery, or none while a writer holds it (its run goes on, in
// this program or another one) or another program took it over first. The lock goes with
// the descriptor.
std::unique_ptr<platform::Descriptor> TakeAbandonedJournal(const std::filesystem::path& path);
