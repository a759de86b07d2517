/*
 * Cuts UTF-8 text to a number of characters or bytes. Both cuts advance by CharacterLength, so the
 * offset they stop at is a character boundary.
 */
#include "data/text_limits.h"

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Length in bytes of the character that starts at text[at]; a stray continuation byte or a
// sequence cut short counts alone.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    // The bound is tested before the byte, so a sequence cut off by the end of text is never read
    // past it.
    for (std::size_t i = 1; i < length; ++i)
        if (at + i >= text.size() || !IsContinuationByte(text[at + i])) return 1;
    return length;
}

}  // namespace

std::string CutToCharacters(std::string_view text, std::size_t maxCharacters) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < maxCharacters && at < text.size(); ++n)
        at += CharacterLength(text, at);
    return std::string(text.substr(0, at));
}

std::string CutToBytes(std::string_view text, std::size_t maxBytes) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t next = at + CharacterLength(text, at);
        // With "a", then a two-byte character, and maxBytes 2, at is 1 and next is 3, so only "a"
        // is kept.
        if (next > maxBytes) break;
        at = next;
    }
    return std::string(text.substr(0, at));
}
