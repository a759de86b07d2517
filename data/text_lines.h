#pragma once

#include <cstddef>
#include <string_view>

// Reads the lines of a text one by one, without their line ends: CR LF, LF and CR all end a
// line, and a last line without an end counts. The text must outlive the reader.
class TextLineReader {
public:
    explicit TextLineReader(std::string_view text) : text_(text) {}

    // False at the end of the text.
    bool Next(std::string_view& line);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};
