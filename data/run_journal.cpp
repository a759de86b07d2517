#include "data/run_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/atomic_file_writer.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t kJournalMode = 0644;
// More journals of one channel in one folder than any crash history leaves.
constexpr int kMaxNameTries = 100'000;
// Kept reserved behind the journal's end for the record that marks it given up; far more than
// that record takes.
constexpr off_t kEndMarkRoom = 4096;
// Room kept ahead of the records at once, so that the file system is asked for room once in
// many polls rather than in each.
constexpr off_t kRoomAhead = off_t{1} << 20;
// Zeros laid ahead of the records at once. The system's cache takes a write of the fastest
// method's poll (about 12 kB) in pages of one or two blocks; a write this long it takes in
// larger pieces, which the polls then overwrite at far less cost.
constexpr std::uint64_t kLaidAhead = std::uint64_t{1} << 16;

// The first free "run<channel>_<n>" name in folder.
template <typename TakeName>
int FirstFreeName(const fs::path& folder, std::int32_t channel, fs::path& path, TakeName take) {
    for (int n = 1; n <= kMaxNameTries; ++n) {
        path = folder / ("run" + platform::IntToStr(channel) + "_" + platform::IntToStr(n) +
                         kRunJournalExtension);
        const int result = take(path);
        if (result != EEXIST) return result;
    }
    return EEXIST;
}

// Opens a new journal exclusively and locks it, under the first free "run<channel>_<n>" name.
// It is made and locked under a temporary name of this process ("<name>.tmp<pid>_<n>", which a
// later start removes should this process die) and only then linked to its journal name: a
// program starting meanwhile takes every journal nobody holds for an abandoned one, and must
// never find this one before its lock. A file system without links gets the journal created
// under its name and locked at once.
int ClaimJournal(const fs::path& folder, std::int32_t channel, fs::path& path) {
    static std::int64_t made = 0;
    const fs::path temporary =
        folder / ("run" + platform::IntToStr(channel) + kRunJournalExtension + ".tmp" +
                  platform::IntToStr(::getpid()) + "_" + platform::IntToStr(++made));
    path = temporary;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kJournalMode);
    if (fd < 0)
        // Told by the journal's first name: the folder is what refuses it.
        throw platform::FileError(
            "create", folder / ("run" + platform::IntToStr(channel) + "_1" + kRunJournalExtension),
            platform::ErrorReason(errno));
    int error = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (error == 0)
        error = FirstFreeName(folder, channel, path, [&](const fs::path& name) {
            return ::link(temporary.c_str(), name.c_str()) == 0 ? 0 : errno;
        });
    ::unlink(temporary.c_str());
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
        ::close(fd);
        fd = -1;
        error = FirstFreeName(folder, channel, path, [&](const fs::path& name) {
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kJournalMode);
            if (fd < 0) return errno;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
            const int reason = errno;
            ::close(fd);
            fd = -1;
            return reason;
        });
    }
    if (error == 0) return fd;
    if (fd >= 0) ::close(fd);
    if (error == EEXIST)
        throw platform::FileError("create", folder / ("run" + platform::IntToStr(channel) + "_*"),
                                  "every name is taken (remove old journals)");
    throw platform::FileError("create", path, platform::ErrorReason(error));
}

// The errno value of a failed write; 0 once every byte is written at offset on.
int WriteAll(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return 0;
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

RunJournal::RunJournal(const fs::path& folder, std::int32_t channel, std::string_view header)
    : file_(ClaimJournal(folder, channel, path_)) {
    if (const int error = Append(Bytes(journal_form::Start(header)))) {
        // Without its whole header the journal could never be recovered.
        ::unlink(path_.c_str());
        throw platform::FileError("write", path_, platform::ErrorReason(error));
    }
}

RunJournal::~RunJournal() {
    if (givenUp_) return;
    if (used_ != 0) {
        EndPoll();
        static_cast<void>(Append({added_.data(), used_}));
    }
    // The zeros laid ahead go with the run.
    static_cast<void>(::ftruncate(file_.Get(), static_cast<off_t>(size_)));
}

void RunJournal::Grow() {
    // A poll of the fastest method takes about 11 kB.
    added_.resize(std::max<std::size_t>(2 * added_.size(), std::size_t{1} << 16));
}

void RunJournal::AddTag(std::uint8_t tag) {
    if (added_.size() == used_) Grow();
    added_[used_++] = tag;
}

void RunJournal::SetWordScale(const journal_words::Scale& scale) {
    using namespace journal_words;
    if (givenUp_ || (scale_ && SameImages(scale, *scale_))) return;
    while (added_.size() - used_ < kScaleRecordBytes) Grow();
    PutScale(scale, added_.data() + used_);
    used_ += kScaleRecordBytes;
    scale_ = scale;
}

void RunJournal::AddWords(std::int32_t first, std::span<const PointRecord> records,
                          const std::uint8_t* lastRow) {
    using namespace journal_words;
    if (givenUp_ || records.empty()) return;
    if (!scale_) throw std::logic_error("RunJournal: words need their scale first");
    // Room for either form of record.
    const std::size_t heads = records.size() / kMaxWords + 2;
    const std::size_t room = heads * std::max(kWordsHeadBytes, kRangeWordsHeadBytes) +
                             records.size() * kWordBytes + kWordSlack;
    while (added_.size() - used_ < room) Grow();
    if (OneRange(records)) {
        used_ = rangeWords_.Put(first, records, added_.data(), used_);
    } else {
        for (std::size_t at = 0; at < records.size(); at += kMaxWords) {
            const std::size_t count = std::min(kMaxWords, records.size() - at);
            used_ += PutWords(first + static_cast<std::int32_t>(at), records.subspan(at, count),
                              added_.data() + used_);
        }
    }
    packer_.Restart(
        {lastRow, lastRow + platform::kExtendedBytes, lastRow + 2 * platform::kExtendedBytes});
}

void RunJournal::AddSweep(const std::uint8_t* first, std::size_t rows, std::size_t rowBytes) {
    using namespace journal_form;
    if (givenUp_ || rows == 0) return;
    const std::size_t room = kSweepHeadBytes + rows * kSweepPointBytes;
    while (added_.size() - used_ < room) Grow();
    std::uint8_t* at = added_.data() + used_;
    at[0] = kSweepTag;
    platform::WriteU32Le(at + 1, static_cast<std::uint32_t>(rows));
    at += kSweepHeadBytes;
    for (std::size_t r = 0; r < rows; ++r, first += rowBytes, at += kSweepPointBytes)
        std::memcpy(at, first, kSweepPointBytes);
    used_ += room;
}

void RunJournal::StartResult(std::string_view image) {
    if (givenUp_) return;
    const std::string record = journal_form::ResultRecord(image);
    while (added_.size() - used_ < record.size()) Grow();
    std::memcpy(added_.data() + used_, record.data(), record.size());
    used_ += record.size();
}

void RunJournal::ThrowOnFailure() {
    if (failure_.empty()) return;
    const platform::FileError error(failure_);
    failure_.clear();
    throw error;
}

void RunJournal::Flush() {
    ThrowOnFailure();
    if (givenUp_ || used_ == 0) return;
    EndPoll();
    const int error = Append({added_.data(), used_});
    used_ = 0;
    rangeWords_.Close();
    if (error == 0) return;
    // After a failed write nothing more goes in: later records would follow a gap.
    MarkGivenUp(error);
    givenUp_ = true;
    failure_ = platform::FileErrorText("write", path_, platform::ErrorReason(error));
}

void RunJournal::PollEnded(std::uint32_t now) {
    ThrowOnFailure();
    if (used_ == 0 || (writtenAt_ && platform::TicksSince(*writtenAt_, now) < kRunJournalHoldMs))
        return;
    writtenAt_ = now;
    Flush();
}

void RunJournal::WaitWritten() { ThrowOnFailure(); }

void RunJournal::Remove() {
    // The saved data file holds every point, also those a given-up journal lacks.
    std::error_code error;
    fs::remove(path_, error);
    if (error) throw platform::FileError("remove", path_, platform::ErrorReason(error));
}

int RunJournal::KeepRoom(std::size_t bytes) {
    const std::uint64_t needed = size_ + bytes + kEndMarkRoom;
    if (!canReserve_ || needed <= reserved_) return 0;
    // Room ahead when the disk has it, else just the room these bytes need.
    for (const off_t ahead : {kRoomAhead, off_t{0}}) {
        const off_t length = static_cast<off_t>(bytes) + kEndMarkRoom + ahead;
        int error = 0;
        while (::fallocate(file_.Get(), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(size_), length) !=
               0) {
            error = errno;
            if (error != EINTR) break;
            error = 0;
        }
        if (error == 0) {
            reserved_ = size_ + static_cast<std::uint64_t>(length);
            return 0;
        }
        if (error == EOPNOTSUPP || error == ENOSYS) {
            // Without a reservation the end mark gets what room the disk has left.
            canReserve_ = false;
            return 0;
        }
        if (ahead == 0) return error;
    }
    return 0;
}

int RunJournal::Append(std::span<const std::uint8_t> bytes) {
    if (const int fault = platform::WriteFaultAt(platform::WriteStep::Append, path_)) return fault;
    // A disk too full for the records and the mark behind them refuses them here, before a
    // byte is written, and the mark goes into the room the last write kept.
    const std::uint64_t end = size_ + bytes.size();
    const std::uint64_t laid = std::max(laid_, (end + kLaidAhead - 1) / kLaidAhead * kLaidAhead);
    if (const int error = KeepRoom(static_cast<std::size_t>(laid - size_))) return error;
    // The zeros first: a write cut short by the program's end then leaves its poll unended
    // before them, which the reader leaves out.
    if (laid != laid_) {
        static const std::vector<std::uint8_t> zeros(kLaidAhead);
        for (std::uint64_t at = laid_; at < laid; at += kLaidAhead) {
            const auto length = static_cast<std::size_t>(std::min(kLaidAhead, laid - at));
            if (const int error = WriteAll(file_.Get(), {zeros.data(), length}, at)) return error;
        }
        laid_ = laid;
    }
    if (const int error = WriteAll(file_.Get(), bytes, size_)) return error;
    size_ = end;
    return 0;
}

void RunJournal::MarkGivenUp(int error) {
    // A write cut short left part of a record, which the mark must not continue, and the zeros
    // laid ahead would end the records before the mark.
    struct stat written {};
    if (::fstat(file_.Get(), &written) == 0 && static_cast<std::uint64_t>(written.st_size) != size_)
        static_cast<void>(::ftruncate(file_.Get(), static_cast<off_t>(size_)));
    const std::string mark = journal_form::StoppedRecord(platform::ErrorReason(error));
    // Should not even the kept room take it, the journal reads as one whose program died.
    static_cast<void>(WriteAll(file_.Get(), Bytes(mark), size_));
}

std::unique_ptr<platform::Descriptor> TakeAbandonedJournal(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    auto file = std::make_unique<platform::Descriptor>(fd);
    if (::flock(file->Get(), LOCK_EX | LOCK_NB) != 0) return nullptr;
    // Another program may have taken it over and removed it while this one waited to open it.
    struct stat held {};
    struct stat named {};
    if (::fstat(file->Get(), &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
        held.st_ino != named.st_ino || held.st_dev != named.st_dev)
        return nullptr;
    return file;
}
