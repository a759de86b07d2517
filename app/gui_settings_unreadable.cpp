/*
 * Judges from its bytes whether a text file is whole, and keeps a copy of a file beside it. The
 * two are independent: KeepUnreadableCopy reads the file afresh and copies whatever it holds,
 * without asking TextFileDamage.
 */
#include "app/gui_settings_unreadable.h"

#include "platform/atomic_file_writer.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"

namespace {

// Copies beside one file; past that the folder is left alone.
constexpr int kMaxCopies = 100;

}  // namespace

std::optional<std::string> TextFileDamage(std::string_view bytes, bool mayBeEmpty) {
    if (bytes.empty()) {
        if (mayBeEmpty) return std::nullopt;
        return "the file is empty";
    }
    if (bytes.find('\0') != std::string_view::npos) return "the file holds binary bytes, not text";
    // bytes is not empty here, so back() is valid; a lone CR passes as a line end too.
    if (bytes.back() != '\n' && bytes.back() != '\r')
        return "the file ends in the middle of a line (it was cut off)";
    return std::nullopt;
}

std::string UnreadableCopyName(const std::filesystem::path& file) {
    return file.filename().string() + ".unreadable";
}

std::filesystem::path KeepUnreadableCopy(const std::filesystem::path& file) {
    const std::string bytes = platform::ReadFileBytes(file);
    const std::filesystem::path first = file.parent_path() / UnreadableCopyName(file);
    for (int n = 1; n <= kMaxCopies; ++n) {
        std::filesystem::path copy = first;
        // The first try has no number, the second ends in ".2" and the last in ".100"; a name
        // already taken leads on to the next.
        if (n > 1) copy += "." + platform::IntToStr(n);
        if (platform::WriteFileIfAbsent(copy, bytes)) return copy;
    }
    throw platform::FileError("write", first,
                              "there are " + platform::IntToStr(kMaxCopies) +
                                  " such copies already; move them out of the folder");
}
