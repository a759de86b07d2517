#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "data/run_journal_form.h"
#include "platform/descriptor.h"

// The journal of a running measurement: a file beside the run's data files into which the
// points of each poll are appended and handed to the system at the end of the poll, so that a
// killed program loses at most the points of the poll it was in. The program rewrites a data
// file only at its saves; the journal is what stands between two saves. Its bytes and its
// reader are in run_journal_form.h: the points go in as their binary images, packed against
// what each column predicts, so a run pays for no text and few bytes, and the journal becomes
// text only when it is recovered into a data file.
//
// A journal whose write failed is given up: it then ends with the record that says why, and
// the points measured after the ones before it are not in the journal. Room for that record is
// kept reserved behind the journal's end, so that a full disk still takes it.
//
// The writer holds an exclusive lock (flock) on the file for the length of the run, and the
// system drops that lock when the process ends however it ends: a journal that nobody holds
// belongs to a run that never ended.

inline constexpr char kRunJournalExtension[] = ".krj";

// One run's journal while it is written. Owned by the channel's data manager for the length of
// a run; its calls come from the GUI thread. A writer thread of its own writes each poll's
// records, so that the poll only hands them over: the poll that follows waits until the points
// before it are written, so a crash loses the last poll's points at most.
class RunJournal {
public:
    // Creates a journal of a new name in folder ("run<channel>_<n>.krj", created exclusively so
    // that no other run or program shares it), locks it, writes the header and starts the
    // writer. Throws platform::FileError.
    RunJournal(const std::filesystem::path& folder, std::int32_t channel, std::string_view header);
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;
    // Writes what was added and stops the writer.
    ~RunJournal();

    const std::filesystem::path& Path() const { return path_; }
    // Kept in memory until the next Flush. Inline: every stored point of a run passes here.
    // The values by reference, so that their images are read where they are stored.
    void AddPoint(const long double& x, const long double& y, const long double& z) {
        if (givenUp_) return;
        if (added_.bytes.size() - added_.used < journal_points::kPackingRoom) added_.Grow();
        added_.used += packer_.Put(x, y, z, added_.bytes.data() + added_.used);
    }
    void StartScan();
    // Waits until the points of the previous flush are written, then hands over what was added
    // since. Throws platform::FileError, once, when a write failed: the journal is then given
    // up, its end marked after the last point written; the points after it are lost to the
    // journal (they stay in the run), and later calls add and write nothing. A given-up
    // journal stays held until it is removed or destroyed, so no one recovers it while its run
    // goes on.
    void Flush();
    // Waits until every point handed over is written. Throws as Flush.
    void WaitWritten();
    // The run's data file is saved: the journal goes, also when it was given up. Throws
    // platform::FileError.
    void Remove();

private:
    // The records of some polls: the first `used` bytes. The buffers go round between the
    // poll, the hand-over and the writer and keep their size, so a run in its stride allocates
    // nothing.
    struct Records {
        std::vector<std::uint8_t> bytes;
        std::size_t used = 0;
        void Grow();
        std::span<const std::uint8_t> Used() const { return {bytes.data(), used}; }
    };
    void WriteHanded();
    // Writer thread: the errno value that kept bytes out of the journal, 0 once they are in.
    int Append(std::span<const std::uint8_t> bytes);
    // Writer thread: reserves the blocks of bytes more and of the end mark behind the end.
    int KeepRoom(std::size_t bytes);
    // Writer thread: the record that ends a journal given up for error.
    void MarkGivenUp(int error);
    // Under mutex_: waits until the writer holds nothing.
    void WaitIdle(std::unique_lock<std::mutex>& lock);
    // Under mutex_: the first report of a failed write gives the journal up.
    void ThrowOnFailure();

    std::filesystem::path path_;
    platform::Descriptor file_;           // written by the writer once it runs
    std::uint64_t size_ = 0;              // whole records in the file; the writer's once it runs
    std::uint64_t reserved_ = 0;          // the file's room up to here is kept; the writer's
    bool canReserve_ = true;              // the file system keeps room; the writer's once it runs
    Records added_;                       // GUI thread only
    journal_points::PointPacker packer_;  // GUI thread only
    bool givenUp_ = false;                // GUI thread only
    std::mutex mutex_;                    // guards handed_, writing_, stopping_ and failure_
    std::condition_variable changed_;
    Records handed_;  // its used bytes are the writer's to write
    bool writing_ = false;
    bool stopping_ = false;
    std::string failure_;
    std::thread writer_;
};

// The journal locked for its recovery, or none while a writer holds it (its run goes on, in
// this program or another one) or another program took it over first. The lock goes with
// the descriptor.
std::unique_ptr<platform::Descriptor> TakeAbandonedJournal(const std::filesystem::path& path);
