#include "platform/text_encoding.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/atomic_file_writer.h"
#include "platform/descriptor.h"
#include "platform/file_reader.h"

namespace platform {

namespace {

// Code points of 0x80..0x9F. The five codes Windows-1252 leaves undefined keep their
// Latin-1 (C1 control) meaning so that decoding never loses a byte.
constexpr char32_t kHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one strict UTF-8 sequence at bytes[pos]. Returns its length, or 0 when the
// bytes there are not well-formed UTF-8.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t pos, char32_t& cp) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = at(pos);
    std::size_t length;
    char32_t min;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    if (pos + length > bytes.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t b = at(pos + i);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (b >= 0x80 && b <= 0x9F)
            AppendUtf8(out, kHighTable[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(utf8, pos, cp);
        if (length == 0) {
            out += '?';
            ++pos;
            continue;
        }
        pos += length;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        for (std::uint8_t i = 0; i < 32; ++i) {
            if (kHighTable[i] == cp) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(bytes, pos, cp);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string_view WithoutByteOrderMarks(std::string_view bytes) {
    // Every leading mark goes: one left behind would be read as text at the start of the
    // first line (a section or path nobody finds) and written back as such.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    while (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
    return bytes;
}

std::string DecodeFileText(std::string_view bytes) {
    bytes = WithoutByteOrderMarks(bytes);
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

std::string ReadTextFile(const std::filesystem::path& path) {
    return DecodeFileText(ReadFileBytes(path));
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    FileReader file(path);
    // Room for all of a regular file is made at once: growing the text as it comes would copy
    // a large file several times over. The bytes pass through a small buffer that stays in the
    // cache, so the text's memory is written once; reading straight into a text filled with
    // zeros first writes it twice. Pipes and the files of /proc state no size (or 0), and any
    // file can change while it is read, so the text still grows when more comes.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(file.StatedSize()));
    char buffer[65536];
    while (const std::size_t n = file.Read(buffer)) bytes.append(buffer, n);
    return bytes;
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    WriteFileAtomically(path, std::span<const std::string_view>(&bytes, 1));
}

void WriteFileAtomically(const std::filesystem::path& path,
                         std::span<const std::string_view> parts) {
    AtomicFileWriter file(path);
    for (const std::string_view bytes : parts) file.Write(bytes);
    file.Commit();
}

void AppendToFile(const std::filesystem::path& path, std::string_view bytes, bool mayCreate) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | (mayCreate ? O_CREAT : 0), 0666);
    if (fd < 0) throw FileError("write", path, ErrorReason(errno));
    Descriptor file(fd);
    // A write that fails part way (a full disk) is taken back to the file's old end: a reader
    // would take the cut line for a point, and the caller appends the same bytes again later.
    const off_t oldEnd = ::lseek(file.Get(), 0, SEEK_END);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            if (done > 0 && oldEnd >= 0) (void)::ftruncate(file.Get(), oldEnd);
            throw FileError("write", path, ErrorReason(error));
        }
        done += static_cast<std::size_t>(n);
    }
    if (file.Close() != 0) throw FileError("write", path, ErrorReason(errno));
}

}  // namespace platform
