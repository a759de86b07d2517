/*
 * Turns a selection of file paths into the plain text forms a clipboard can carry.
 * ClipboardFileOrder drops missing files and sets the order; the joining functions keep the order
 * they are given. Both URL lists encode their paths through FileUrl and differ in heading and line
 * ends.
 */
#include "data/file_clipboard.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

std::vector<std::string> ClipboardFileOrder(const std::vector<std::string>& selectedPaths) {
    std::vector<std::string> collected;
    for (const std::string& path : selectedPaths) {
        std::error_code ec;
        // Inserting at the front reverses the selection: a, b, c becomes c, b, a. With ec, a
        // failed check counts as missing instead of throwing.
        if (fs::exists(path, ec)) collected.insert(collected.begin(), path);
    }
    return collected;
}

std::string JoinDropFileList(const std::vector<std::string>& paths) {
    std::string text;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) text += '\0';
        text += paths[i];
    }
    return text;
}

std::string FileUrl(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    const std::string bytes = ec ? path : absolute.string();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : bytes) {
        // Unsigned, since a negative char would give a negative index into kHex; byte 0xC3 becomes
        // %C3 and a space %20.
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            url += ch;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0x0F];
        }
    }
    return url;
}

std::string UriListText(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) text += FileUrl(path) + "\r\n";
    return text;
}

std::string GnomeCopiedFilesText(const std::vector<std::string>& paths) {
    std::string text = "copy";
    for (const std::string& path : paths) text += "\n" + FileUrl(path);
    return text;
}
