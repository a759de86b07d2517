#include "data/run_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

#include "data/kxresultfiles_datarecord.h"
#include "platform/atomic_file_writer.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFirstLine = "KelvoSoft run journal 1\r\n";
constexpr std::string_view kHeaderWord = "header ";
constexpr std::string_view kScanLine = "scan";
constexpr std::string_view kStoppedWord = "stopped: ";
constexpr std::string_view kLineEnd = "\r\n";
constexpr mode_t kJournalMode = 0644;
// More journals of one channel in one folder than any crash history leaves.
constexpr int kMaxNameTries = 100'000;
// Kept reserved behind the journal's end for the line that marks it given up; far more than
// that line takes.
constexpr off_t kEndMarkRoom = 4096;

// Opens a new journal exclusively and locks it; the first free "run<channel>_<n>" name.
int ClaimJournal(const fs::path& folder, std::int32_t channel, fs::path& path) {
    for (int n = 1; n <= kMaxNameTries; ++n) {
        path = folder / ("run" + platform::IntToStr(channel) + "_" + platform::IntToStr(n) +
                         kRunJournalExtension);
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, kJournalMode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) throw platform::FileError("create", path, platform::ErrorReason(errno));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int reason = errno;
            ::close(fd);
            throw platform::FileError("lock", path, platform::ErrorReason(reason));
        }
        return fd;
    }
    throw platform::FileError("create", folder / ("run" + platform::IntToStr(channel) + "_*"),
                              "every name is taken (remove old journals)");
}

// The errno value of a failed write; 0 once every byte is written.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

[[noreturn]] void Broken(const fs::path& path, const std::string& what) {
    throw DataFileError(platform::FileErrorText("read", path, what));
}

// The next line of text from position on, without its line end; false at the end. A last
// line without its line end sets cut.
bool NextLine(std::string_view text, std::size_t& position, std::string_view& line, bool& cut) {
    if (position >= text.size()) return false;
    const std::size_t end = text.find(kLineEnd, position);
    if (end == std::string_view::npos) {
        line = text.substr(position);
        position = text.size();
        cut = true;
        return true;
    }
    line = text.substr(position, end - position);
    position = end + kLineEnd.size();
    return true;
}

bool ParsePoint(std::string_view line, JournalPoint& point) {
    for (std::size_t i = 0; i < point.size(); ++i) {
        const std::size_t comma = line.find(',');
        const bool last = i + 1 == point.size();
        if (last != (comma == std::string_view::npos)) return false;
        if (!platform::TryStrToFloat(line.substr(0, comma), point[i])) return false;
        if (!last) line.remove_prefix(comma + 1);
    }
    return true;
}

}  // namespace

RunJournal::RunJournal(const fs::path& folder, std::int32_t channel, std::string_view header)
    : file_(ClaimJournal(folder, channel, path_)) {
    std::string start(kFirstLine);
    start += kHeaderWord;
    start += platform::IntToStr(static_cast<std::int64_t>(header.size()));
    start += kLineEnd;
    start += header;
    if (const int error = Append(start)) {
        // Without its whole header the journal could never be recovered.
        ::unlink(path_.c_str());
        throw platform::FileError("write", path_, platform::ErrorReason(error));
    }
    writer_ = std::thread([this] { WriteHanded(); });
}

RunJournal::~RunJournal() {
    {
        std::unique_lock lock(mutex_);
        WaitIdle(lock);
        handed_.swap(added_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void RunJournal::AddPoint(long double x, long double y, long double z) {
    if (!givenUp_) added_.push_back({{x, y, z}, false});
}

void RunJournal::StartScan() {
    if (!givenUp_) added_.push_back({{}, true});
}

void RunJournal::WaitIdle(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return handed_.empty() && !writing_; });
}

void RunJournal::ThrowOnFailure() {
    if (givenUp_ || failure_.empty()) return;
    givenUp_ = true;
    added_.clear();
    throw platform::FileError(failure_);
}

void RunJournal::Flush() {
    {
        std::unique_lock lock(mutex_);
        WaitIdle(lock);
        ThrowOnFailure();
        if (added_.empty()) return;
        handed_.swap(added_);
    }
    changed_.notify_all();
}

void RunJournal::WaitWritten() {
    std::unique_lock lock(mutex_);
    WaitIdle(lock);
    ThrowOnFailure();
}

void RunJournal::Remove() {
    {
        // The saved data file holds every point, also those a given-up journal lacks.
        std::unique_lock lock(mutex_);
        WaitIdle(lock);
    }
    std::error_code error;
    fs::remove(path_, error);
    if (error) throw platform::FileError("remove", path_, platform::ErrorReason(error));
}

int RunJournal::KeepRoom(std::size_t bytes) {
    if (!canReserve_) return 0;
    const off_t length = static_cast<off_t>(bytes) + kEndMarkRoom;
    while (::fallocate(file_.Get(), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(size_), length) != 0) {
        if (errno == EINTR) continue;
        if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
        // Without a reservation the end mark gets what room the disk has left.
        canReserve_ = false;
        return 0;
    }
    return 0;
}

int RunJournal::Append(std::string_view text) {
    if (const int fault = platform::WriteFaultAt(platform::WriteStep::Append, path_)) return fault;
    // A disk too full for the lines and the mark behind them refuses them here, before a
    // byte is written, and the mark goes into the room the last write kept.
    if (const int error = KeepRoom(text.size())) return error;
    if (const int error = WriteAll(file_.Get(), text)) return error;
    size_ += text.size();
    return 0;
}

void RunJournal::MarkGivenUp(int error) {
    // A write cut short left part of a line, which the mark must not continue.
    struct stat written {};
    if (::fstat(file_.Get(), &written) == 0 && static_cast<std::uint64_t>(written.st_size) != size_)
        static_cast<void>(::ftruncate(file_.Get(), static_cast<off_t>(size_)));
    std::string mark(kStoppedWord);
    mark += platform::ErrorReason(error);
    mark += kLineEnd;
    // Should not even the kept room take it, the journal reads as one whose program died.
    static_cast<void>(WriteAll(file_.Get(), mark));
}

void RunJournal::WriteHanded() {
    std::vector<Entry> entries;
    std::string text;
    bool givenUp = false;
    while (true) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !handed_.empty() || stopping_; });
            if (handed_.empty()) return;
            entries.swap(handed_);
            writing_ = true;
        }
        int error = 0;
        // After a failed write nothing more goes in: later lines would follow a gap.
        if (!givenUp) {
            text.clear();
            for (const Entry& entry : entries) {
                if (entry.startsScan) {
                    text += kScanLine;
                } else {
                    platform::AppendFloatText(text, entry.point[0]);
                    text += ',';
                    platform::AppendFloatText(text, entry.point[1]);
                    text += ',';
                    platform::AppendFloatText(text, entry.point[2]);
                }
                text += kLineEnd;
            }
            error = Append(text);
            if (error != 0) {
                MarkGivenUp(error);
                givenUp = true;
            }
        }
        entries.clear();
        {
            const std::lock_guard lock(mutex_);
            writing_ = false;
            if (error != 0 && failure_.empty())
                failure_ = platform::FileErrorText("write", path_, platform::ErrorReason(error));
        }
        changed_.notify_all();
    }
}

RunJournalContents ReadRunJournal(const fs::path& path) {
    const std::string bytes = platform::ReadFileBytes(path);
    const std::string_view text = bytes;
    if (!text.starts_with(kFirstLine)) Broken(path, "not a run journal");
    std::size_t position = kFirstLine.size();
    std::string_view line;
    bool cut = false;
    std::int64_t headerBytes = 0;
    if (!NextLine(text, position, line, cut) || cut || !line.starts_with(kHeaderWord) ||
        !platform::TryStrToIntDecimal(line.substr(kHeaderWord.size()), headerBytes) ||
        headerBytes < 0 || static_cast<std::uint64_t>(headerBytes) > text.size() - position)
        Broken(path, "the header of the run is cut short");

    RunJournalContents contents;
    contents.header = text.substr(position, static_cast<std::size_t>(headerBytes));
    position += static_cast<std::size_t>(headerBytes);
    contents.scans.emplace_back();
    std::int64_t lineNumber = 0;
    while (NextLine(text, position, line, cut)) {
        ++lineNumber;
        if (cut) {
            contents.cutOff = true;
            break;
        }
        JournalPoint point{};
        if (line.starts_with(kStoppedWord)) {
            contents.stoppedBecause = line.substr(kStoppedWord.size());
            break;
        }
        if (line == kScanLine)
            contents.scans.emplace_back();
        else if (ParsePoint(line, point))
            contents.scans.back().push_back(point);
        else
            Broken(path,
                   "line " + platform::IntToStr(lineNumber) + " after the header is not a point");
    }
    return contents;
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
