#include "platform/atomic_file_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "platform/errors.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

std::atomic<IWriteFaults*> writeFaults = nullptr;

// The file a symbolic link points at, so that the link stays; path itself otherwise.
fs::path ReplacedFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    fs::path target = fs::weakly_canonical(path, ec);
    return ec ? path : target;
}

// The permissions of the file that will be replaced; none when there is no such file. Throws
// FileError naming path when target is a folder.
std::optional<mode_t> ExistingMode(const fs::path& path, const fs::path& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) return std::nullopt;
    if (S_ISDIR(old.st_mode)) throw FileError("write", path, ErrorReason(EISDIR));
    return old.st_mode & 07777;
}

constexpr std::string_view kTemporaryMark = ".tmp";

// The process id in a temporary file's name "<target>.tmp<pid>_<number>"; none for any other
// name.
std::optional<pid_t> TemporaryOwner(const std::string& name) {
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos) return std::nullopt;
    const std::string_view rest = std::string_view(name).substr(mark + kTemporaryMark.size());
    const std::size_t underscore = rest.find('_');
    if (underscore == 0 || underscore == std::string_view::npos || underscore > 9 ||
        underscore + 1 == rest.size())
        return std::nullopt;
    const auto digits = [](std::string_view text) {
        return text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(rest.substr(0, underscore)) || !digits(rest.substr(underscore + 1)))
        return std::nullopt;
    pid_t pid = 0;
    for (const char c : rest.substr(0, underscore)) pid = pid * 10 + (c - '0');
    return pid;
}

bool ProcessRuns(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

// A new file beside target under a name no other file has; temp := that name. Throws
// FileError naming path when none can be created.
int CreateTemporary(const fs::path& path, const fs::path& target, fs::path& temp) {
    if (const int fault = WriteFaultAt(WriteStep::Create, target))
        throw FileError("write", path, ErrorReason(fault));
    std::random_device random;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target;
        temp += std::string(kTemporaryMark) + std::to_string(::getpid()) + "_" +
                std::to_string(random());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int error = errno;
        temp.clear();
        throw FileError("write", path, ErrorReason(error));
    }
    return fd;
}

}  // namespace

IWriteFaults::~IWriteFaults() = default;

IWriteFaults* SetWriteFaults(IWriteFaults* faults) { return writeFaults.exchange(faults); }

int WriteFaultAt(WriteStep step, const fs::path& path) {
    IWriteFaults* const faults = writeFaults.load();
    return faults == nullptr ? 0 : faults->FaultAt(step, path);
}

AtomicFileWriter::AtomicFileWriter(const fs::path& path)
    : path_(path),
      target_(ReplacedFile(path)),
      oldMode_(ExistingMode(path, target_)),
      file_(CreateTemporary(path, target_, temp_)) {
    if (oldMode_) ::fchmod(file_.Get(), *oldMode_);  // best effort: keep the old permissions
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFileWriter::Write(std::string_view bytes) {
    if (const int fault = WriteFaultAt(WriteStep::Write, target_)) Fail(fault);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file_.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    size_ += bytes.size();
}

void AtomicFileWriter::WriteAt(std::uint64_t offset, std::string_view bytes) {
    assert(offset <= size_ && bytes.size() <= size_ - offset);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(file_.Get(), bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

void AtomicFileWriter::Commit() {
    Flush();
    if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
    temp_.clear();
    SyncFolder();
}

bool AtomicFileWriter::CommitIfAbsent() {
    Flush();
    // link() refuses a name that exists, where rename() would replace it.
    if (::link(temp_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        if (error != EEXIST) Fail(error);
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    ::unlink(temp_.c_str());
    temp_.clear();
    SyncFolder();
    return true;
}

void AtomicFileWriter::Flush() {
    if (const int fault = WriteFaultAt(WriteStep::Commit, target_)) Fail(fault);
    // The data must be on disk before the new name: otherwise a crash soon after can leave
    // the name pointing at an empty or partial file, with the old content gone.
    while (::fsync(file_.Get()) != 0) {
        if (errno != EINTR) Fail(errno);
    }
    if (file_.Close() != 0) Fail(errno);
}

void AtomicFileWriter::SyncFolder() {
    // The file is already complete under its name, so a folder that cannot be synced is no
    // reason to report a failure.
    const Descriptor folder(
        ::open(target_.parent_path().empty() ? "." : target_.parent_path().c_str(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) ::fsync(folder.Get());
}

void AtomicFileWriter::Fail(int error) {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    throw FileError("write", path_, ErrorReason(error));
}

bool WriteFileIfAbsent(const fs::path& path, std::string_view bytes) {
    AtomicFileWriter file(path);
    file.Write(bytes);
    return file.CommitIfAbsent();
}

bool ClaimNewFile(const fs::path& path) {
    if (const int fault = WriteFaultAt(WriteStep::Create, path))
        throw FileError("create", path, ErrorReason(fault));
    const Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.Get() >= 0) return true;
    if (errno == EEXIST) return false;
    throw FileError("create", path, ErrorReason(errno));
}

std::size_t RemoveDeadWritersTemporaries(const fs::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::optional<pid_t> owner = TemporaryOwner(it->path().filename().string());
        if (!owner || ProcessRuns(*owner)) continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) ++removed;
    }
    return removed;
}

}  // namespace platform
