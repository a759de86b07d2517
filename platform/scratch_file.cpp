/*
 * Holds bytes in a file with no name, appended by Write and read back by ReadAt at a given offset.
 * The two do not disturb each other: write moves the descriptor's own position, pread leaves it
 * alone. Both loop until the whole span is done, since one call may move fewer bytes, and try
 * again when a signal interrupts.
 */
#include "platform/scratch_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/errors.h"

namespace platform {

namespace {

[[noreturn]] void Fail(std::string_view verb, const std::filesystem::path& folder,
                       std::string_view reason) {
    throw FileError(std::string(verb) + " a scratch file in", folder, reason);
}

int CreateUnnamed(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // File systems without unnamed files: a named one, unlinked at once.
    if (errno != EOPNOTSUPP && errno != EISDIR) Fail("create", folder, ErrorReason(errno));
    std::string name = (folder / ".scratch-XXXXXX").string();
    // mkostemp replaces the XXXXXX inside name, so the unlink below removes the file just made;
    // the open descriptor keeps its bytes reachable.
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named < 0) Fail("create", folder, ErrorReason(errno));
    ::unlink(name.c_str());
    return named;
}

}  // namespace

ScratchFile::ScratchFile(const std::filesystem::path& folder)
    : folder_(folder), file_(CreateUnnamed(folder)) {}

void ScratchFile::Write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(file_.Get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail("write", folder_, ErrorReason(errno));
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void ScratchFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
    while (!bytes.empty()) {
        const ssize_t n =
            ::pread(file_.Get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail("read", folder_, ErrorReason(errno));
        // At the end of the file pread gives 0 each time, so without this test the loop would not
        // end.
        if (n == 0) Fail("read", folder_, "it ends before the bytes asked for");
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
}

}  // namespace platform
