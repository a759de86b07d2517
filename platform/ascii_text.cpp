/*
 * Compares texts byte by byte after folding; the prefix test is the equality test applied to an
 * equally long cut.
 */
#include "platform/ascii_text.h"

#include <cstddef>

namespace platform {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
    // An empty start matches every text, even an empty one.
    return text.size() >= start.size() && SameTextIgnoringCase(text.substr(0, start.size()), start);
}

}  // namespace platform
