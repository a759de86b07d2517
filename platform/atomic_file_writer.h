#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/descriptor.h"

namespace platform {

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

private:
    // Removes the temporary file and throws the FileError of errno value error.
    [[noreturn]] void Fail(int error);

    std::filesystem::path path_;    // as given, for messages
    std::filesystem::path target_;  // the file replaced
    std::optional<mode_t> oldMode_;
    std::filesystem::path temp_;  // empty once renamed or removed
    Descriptor file_;
    std::uint64_t size_ = 0;
};

// Removes, in folder and every folder below it, the temporary files that writers of processes
// no longer running left behind (a process killed mid-write). A temporary file of a running
// process, which may be this one or another program on the same folder, stays. Folders that
// cannot be read are passed over. Returns the number of files removed.
std::size_t RemoveDeadWritersTemporaries(const std::filesystem::path& folder);

}  // namespace platform
