#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Cutting UTF-8 text to a field's capacity. Text fields count characters, binary fields count
// bytes; neither ever splits a character. Bytes that are not valid UTF-8 count as one
// character each, so a damaged text is cut, never overrun.

// The first maxCharacters characters of text.
std::string CutToCharacters(std::string_view text, std::size_t maxCharacters);

// The longest start of text that has at most maxBytes bytes and ends on a character boundary.
std::string CutToBytes(std::string_view text, std::size_t maxBytes);
