#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the settings passes do with a file in the program folder that did not read: how its
// damage shows and the copy of its bytes kept before the program writes the file again.

// Why bytes that one of the program's own text writers made cannot be the whole file: empty
// (unless mayBeEmpty: a list with no entries is written empty), a NUL byte (binary bytes, not
// text) or a last line without its line end (every writer ends each line, so the file was
// cut). Empty when the bytes look whole.
std::optional<std::string> TextFileDamage(std::string_view bytes, bool mayBeEmpty);

// Copies the bytes file holds now to a new file beside it, "<name>.unreadable", or
// "<name>.unreadable.2", ".3" ... when that name is taken, so that an earlier copy is never
// replaced. Returns the copy's path. Throws platform::FileError when the file cannot be read
// or no copy can be made.
std::filesystem::path KeepUnreadableCopy(const std::filesystem::path& file);

// The name of the first copy KeepUnreadableCopy makes of file.
std::string UnreadableCopyName(const std::filesystem::path& file);
