/*
 * Converts wide text to UTF-8 and shortens UTF-8 text to a byte limit without splitting a
 * character. CopyUtf8 relies on CutUtf8 for the limit and adds the closing NUL.
 */
#include "hidlib/utf8_text.h"

#include <algorithm>
#include <cstdint>

namespace kxhid {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// Continuation bytes have the form 10xxxxxx, so the top two bits decide.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The range picks one to four bytes; U+20AC takes three and gives E2 82 AC. Surrogates and values
// past the last code point are replaced first.
void AppendUtf8(std::string& out, char32_t c) {
    if (c > kLastCodePoint || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string WideToUtf8(const wchar_t* text) {
    std::string out;
    if (text == nullptr) return out;
    for (; *text != L'\0'; ++text)
        AppendUtf8(out, static_cast<char32_t>(static_cast<std::uint32_t>(*text)));
    return out;
}

std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // With "a" followed by E2 82 AC and a limit of 3, end moves from 3 to 1 and only "a" stays.
    std::size_t end = maxBytes;
    // Back off to the lead byte of the character the cut would split.
    while (end > 0 && IsContinuation(text[end])) --end;
    return text.substr(0, end);
}

void CopyUtf8(std::string_view text, char* destination, std::size_t maxBytes) {
    const std::string_view cut = CutUtf8(text, maxBytes);
    std::copy(cut.begin(), cut.end(), destination);
    destination[cut.size()] = '\0';
}

}  // namespace kxhid
