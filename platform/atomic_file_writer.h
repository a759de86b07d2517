#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/descriptor.h"

namespace platform {

// The steps where writing a file can fail.
enum class WriteStep {
    Create,  // a new file in the folder: the temporary file, a claimed name
    Write,   // bytes into it
    Commit,  // flushing it to disk and putting it in place
    Append,  // bytes added at the end of a file that is written in place, such as a run's journal
};

// Faults the writers of this unit meet before each step, on top of what the system does.
// None by default; tests install one to fail a save the way a full disk, a removed folder or
// a read-only folder does, which the system does not do for a user that permissions do not
// stop.
class IWriteFaults {
public:
    virtual ~IWriteFaults();
    // The errno value step on path fails with; 0 lets it go on.
    virtual int FaultAt(WriteStep step, const std::filesystem::path& path) = 0;
};

// Installs faults for every writer from now on (null: none) and returns the ones before. Not
// owned; it must stay until it is replaced. A run's journal asks from its writer thread, so
// FaultAt may be called on any thread.
IWriteFaults* SetWriteFaults(IWriteFaults* faults);
// The errno value the installed faults give step on path; 0 when none is installed or it lets
// the step go on. For writers outside this unit; any thread.
int WriteFaultAt(WriteStep step, const std::filesystem::path& path);

// Writes a file in pieces as they are made and puts it in place only at Commit(): the bytes go
// to a temporary file in the same folder, which Commit flushes to disk and renames over the
// path (over a symbolic link's target, not the link), so a failure or a crash leaves the old
// file as it was, with its permissions taken over by the new one. A failed call, and a writer
// destroyed without a commit, remove the temporary file. Every failure throws FileError
// "cannot write '<path>': <reason>". One thread at a time.
class AtomicFileWriter {
public:
    // Creates the temporary file. Throws FileError when path names a folder or its folder
    // cannot take a new file.
    explicit AtomicFileWriter(const std::filesystem::path& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Appends bytes at the end of the file.
    void Write(std::string_view bytes);
    // Overwrites bytes already written, from offset (bytes from the file's start) on: for a
    // field known only after what follows it, such as the size of what comes next. The bytes
    // must lie inside what was written.
    void WriteAt(std::uint64_t offset, std::string_view bytes);
    // Bytes written so far.
    std::uint64_t Size() const { return size_; }
    // Flushes the file to disk and renames it over the path; nothing may be written after.
    void Commit();
    // Flushes the file to disk and gives it the path only when no file has that name, in one
    // step that no other writer can come between (a name claimed this way is never replaced,
    // even by another program on the same folder). False when the name is taken: the
    // temporary file is removed and the writer may not be used again. Nothing may be written
    // after.
    [[nodiscard]] bool CommitIfAbsent();

private:
    // Flushes and closes the temporary file.
    void Flush();
    // Best effort: makes the new name itself durable.
    void SyncFolder();

    // Removes the temporary file and throws the FileError of errno value error.
    [[noreturn]] void Fail(int error);

    std::filesystem::path path_;    // as given, for messages
    std::filesystem::path target_;  // the file replaced
    std::optional<mode_t> oldMode_;
    std::filesystem::path temp_;  // empty once renamed or removed
    Descriptor file_;
    std::uint64_t size_ = 0;
};

// Writes bytes as a new file under path through CommitIfAbsent: false, with nothing written,
// when a file of that name exists. Throws FileError naming the path and the reason.
[[nodiscard]] bool WriteFileIfAbsent(const std::filesystem::path& path, std::string_view bytes);

// Claims path for a file of this process: creates it empty only when no file has that name
// (exclusive create), so that two programs on one folder can never pick the same name. The
// claimed file is then written in place through an AtomicFileWriter. False when the name is
// taken. Throws FileError naming the path and the reason for any other failure.
[[nodiscard]] bool ClaimNewFile(const std::filesystem::path& path);

// Removes, in folder and every folder below it, the temporary files that writers of processes
// no longer running left behind (a process killed mid-write). A temporary file of a running
// process, which may be this one or another program on the same folder, stays. Folders that
// cannot be read are passed over. Returns the number of files removed.
std::size_t RemoveDeadWritersTemporaries(const std::filesystem::path& folder);

}  // namespace platform
