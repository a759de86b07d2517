#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace platform {

// Windows-1252 bytes to UTF-8. The five codes 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become the C1 controls of the same number, so no byte is lost.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252; characters 1252 cannot hold, and malformed sequences, become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The bytes after every leading UTF-8 byte-order mark. Our writers never write a mark.
std::string_view WithoutByteOrderMarks(std::string_view bytes);

// A file's text as UTF-8: every leading UTF-8 byte-order mark is dropped, then the rest is
// taken as UTF-8 when valid, otherwise read as Windows-1252. Our writers never write a mark.
std::string DecodeFileText(std::string_view bytes);

// Whole file through DecodeFileText. Throws FileError naming the path and the reason.
std::string ReadTextFile(const std::filesystem::path& path);
// The file's bytes as they are, for formats that decide themselves where their text ends.
// Throws FileError naming the path and the reason.
std::string ReadFileBytes(const std::filesystem::path& path);

// Writes bytes to a temporary file in the same folder, flushes it to disk and renames it
// over path, so a failure or a crash leaves the old file as it was (AtomicFileWriter in one
// go). Throws FileError naming the path and the reason.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);
// The same for a file given in parts, written one after the other: a large file built in
// pieces need not be joined in memory first.
void WriteFileAtomically(const std::filesystem::path& path,
                         std::span<const std::string_view> parts);

// Appends bytes at the end of the file, for files that grow for hours (a run's CSV copy) and
// must not be rewritten whole at every step. A missing file is created when mayCreate is on;
// otherwise it is an error (a copy moved away must not start over quietly). Throws FileError
// naming the path and the reason; a write that fails part way is cut off again, so the file
// keeps its old end.
void AppendToFile(const std::filesystem::path& path, std::string_view bytes, bool mayCreate = true);

}  // namespace platform
