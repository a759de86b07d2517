#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kxhid {

// A wide string as the system hands it (UTF-32 on Linux) in UTF-8; code points that are not
// characters become U+FFFD. Null gives an empty text.
std::string WideToUtf8(const wchar_t* text);

// The longest front of text that has at most maxBytes bytes and ends on a character boundary.
std::string_view CutUtf8(std::string_view text, std::size_t maxBytes);

// Copies CutUtf8(text, maxBytes) and a NUL to destination, which holds maxBytes + 1 bytes.
void CopyUtf8(std::string_view text, char* destination, std::size_t maxBytes);

}  // namespace kxhid
