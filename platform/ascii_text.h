#pragma once

#include <string_view>

namespace platform {

// Case folding for the program's own names (keys, sections, paths, list items): only A-Z and
// a-z are folded, whatever the locale, so a byte of a UTF-8 sequence never matches another.
char LowerAscii(char c);

// Same length and the same letters when A-Z count as a-z.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// True when text begins with start, A-Z counting as a-z.
bool StartsWithIgnoringCase(std::string_view text, std::string_view start);

}  // namespace platform
