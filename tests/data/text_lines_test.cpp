#include "data/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

// Every line a reader gives, copied.
template <class Reader>
std::vector<std::string> AllLines(Reader&& reader) {
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(line)) lines.emplace_back(line);
    return lines;
}

// Chunks of every size from one byte to past the file's end put a chunk's end at every place
// of the text: inside a line, between a CR and its LF, right behind a line end, at the end.
TEST(FileLineReader, GivesTheLinesOfTheWholeTextWhereverAChunkEnds) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"CR LF, LF and CR ends", "ab\r\ncd\nef\rgh\r\n", {"ab", "cd", "ef", "gh"}},
        {"a last line without an end", "1,2\r\n3,4", {"1,2", "3,4"}},
        {"empty lines, a CR before a CR LF", "\r\n\r\r\n\n", {"", "", "", ""}},
        {"a CR at the very end", "x\r", {"x"}},
        {"the kinds of end taking turns",
         "a\rb\nc\r\nd\re\n\nf\r\rg",
         {"a", "b", "c", "d", "e", "", "f", "", "g"}},
        {"Windows-1252 bytes as they are", "t\xB5s\r\n\x85\r\n", {"t\xB5s", "\x85"}},
        {"an empty file", "", {}},
    };
    const TempDir temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(AllLines(TextLineReader(c.text)), c.lines);
        WriteBytes(temp / "lines.txt", c.text);
        for (std::size_t chunk = 1; chunk <= c.text.size() + 1; ++chunk) {
            SCOPED_TRACE(chunk);
            EXPECT_EQ(AllLines(FileLineReader(temp / "lines.txt", chunk)), c.lines);
        }
    }
}

}  // namespace
