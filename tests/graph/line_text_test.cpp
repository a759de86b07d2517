/*
 * Checks the text form of curves and curve lists: what is written, what comes back, and how broken
 * text is refused. A curve is a run of items: name, column count, row count, code, three header
 * values, then one item per row; a list puts its own name and curve count in front. The writer
 * ends items with CR LF, while the readers expect the characters 0x1C 0x1E there, so the round
 * trips pass through EscapeLineBreaks in between.
 */
#include "graph/line_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graph/z_data.h"
#include "platform/errors.h"
#include "tests/graph/column_test_support.h"

namespace {

using graph_test::Column;
using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

// Joins items with CR LF behind each, as the writer ends them.
std::string Items(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += item + "\r\n";
    return text;
}

std::string Escaped(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += item + "\x1C\x1E";
    return text;
}

TEST(LineText, WritesTheCurveItems) {
    TZtLine line;
    line.Name = "S";
    line.Code = "ABCD";
    line.HeaderValues = {0, 1, 2};
    line.Append(1.5L, -2, 0);
    // The four-letter code is cut to three, both counts are padded with blanks to ten characters,
    // and the row is a single item with a blank behind its last value.
    EXPECT_EQ(LineToText(line),
              Items({"S", "3         ", "1         ", "ABC", "0.00000E+00", "1.00000E+00",
                     "2.00000E+00", "1.50000E+00  -2.00000E+00 0.00000E+00 "}));

    // Without name, code or rows a curve still gives seven items; the code then comes out as 000.
    TZtLine empty;
    EXPECT_EQ(LineToText(empty), Items({"", "3         ", "0         ", "000", "0.00000E+00",
                                        "0.00000E+00", "0.00000E+00"}));
}

TEST(LineText, CurveRoundTripsToSixDigits) {
    TZtLine line;
    line.Name = "scan 1 (a, b)";
    line.Code = "CV1x";
    // Six significant digits are kept: 123456789 is written as 1.23457E+08 and comes back as
    // 123457000, so the values expected below are rounded ones.
    line.HeaderValues = {-0.00025L, 123456789.0L, 1e-300L};
    line.Append(1.23456789e-8L, -98765.4321L, 50);
    line.Append(0, 9.999996L, -1e20L);
    line.Tag = 4;

    TZtLine back;
    back.Tag = 9;
    TextToLine(EscapeLineBreaks(LineToText(line)), back);
    EXPECT_EQ(back.Name, "scan 1 (a, b)");
    EXPECT_EQ(back.Code, "CV1");
    EXPECT_THAT(back.HeaderValues, ElementsAre(-2.5e-4L, 1.23457e8L, 1e-300L));
    EXPECT_THAT(Column(back, 1), ElementsAre(1.23457e-8L, 0));
    EXPECT_THAT(Column(back, 2), ElementsAre(-98765.4L, 10.0L));
    EXPECT_THAT(Column(back, 3), ElementsAre(50, -1e20L));
    EXPECT_EQ(back.Tag, 9);  // not part of the text

    TZtLine empty;
    empty.Name = "none";
    TZtLine emptyBack;
    // This row must be gone afterwards: reading replaces the rows a curve held.
    emptyBack.Append(1, 2, 3);
    TextToLine(EscapeLineBreaks(LineToText(empty)), emptyBack);
    EXPECT_EQ(emptyBack.Count(), 0);
    EXPECT_EQ(emptyBack.Name, "none");
}

TEST(LineText, NonFiniteValuesSurviveARoundTrip) {
    TZtLine line;
    line.HeaderValues = {std::numeric_limits<long double>::infinity(), 0, 0};
    line.Append(1, std::numeric_limits<long double>::quiet_NaN(),
                -std::numeric_limits<long double>::infinity());

    TZtLine back;
    TextToLine(EscapeLineBreaks(LineToText(line)), back);
    ASSERT_EQ(back.Count(), 1);
    // HeaderValues counts from 1, so index 1 is the infinity given as the first of the three
    // values.
    EXPECT_EQ(back.HeaderValues[1], std::numeric_limits<long double>::infinity());
    EXPECT_EQ(back.Get(1, 1), 1.0L);
    EXPECT_TRUE(std::isnan(back.Get(2, 1)));
    EXPECT_EQ(back.Get(3, 1), -std::numeric_limits<long double>::infinity());
}

TEST(LineText, ListRoundTripsInOrder) {
    Tztlinelist list;
    list.Name = "three";
    for (std::int32_t i = 1; i <= 3; ++i) {
        TZtLine& line = *list.GetLine(i);
        line.Name = "curve " + std::to_string(i);
        // Curve i gets i rows with i in column 2, so swapped curves or rows from a neighbour would
        // show.
        for (std::int32_t r = 1; r <= i; ++r) line.Append(r, i, 0);
    }
    const std::string text = LineListToText(list);
    // Nineteen characters: 5 for the name, 10 for the padded count and 2 for each of the two line
    // ends.
    EXPECT_EQ(text.substr(0, 19), "three\r\n3         \r\n");

    Tztlinelist back;
    back.GetLine(5);  // more curves before: the count follows the text
    TextToLineList(EscapeLineBreaks(text), back);
    EXPECT_EQ(back.Name, "three");
    ASSERT_EQ(back.Count(), 3);
    for (std::int32_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.GetLine(i)->Name, "curve " + std::to_string(i));
        EXPECT_EQ(back.GetLine(i)->Count(), i);
        EXPECT_EQ(back.GetLine(i)->Get(2, 1), i);
    }
}

TEST(LineText, TextToLineAtContinuesBehindTheCurve) {
    TZtLine first, second;
    first.Name = "one";
    first.Append(1, 2, 3);
    second.Name = "two";
    const std::string text = EscapeLineBreaks(LineToText(first) + LineToText(second) + "tail");
    // Goes in as the start of a curve and comes out just behind it, so the next call can go
    // straight on.
    std::size_t position = 0;
    TZtLine a, b;
    TextToLineAt(text, position, a);
    TextToLineAt(text, position, b);
    EXPECT_EQ(a.Name, "one");
    EXPECT_EQ(b.Name, "two");
    EXPECT_EQ(text.substr(position), "tail");
}

TEST(LineText, EscapesOnlyLineBreaks) {
    // The second pair has LF before CR: each character is replaced on its own, not as a pair. The
    // first literal is split because \x1Eb would be read as one hex escape.
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\nb",
         "a\x1C\x1E"
         "b"},
        {"\n\r", "\x1E\x1C"},
        {"no breaks, \xC2\xB5V", "no breaks, \xC2\xB5V"},
        {"", ""},
    };
    for (const auto& [plain, escaped] : cases) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(EscapeLineBreaks(plain), escaped);
        EXPECT_EQ(UnescapeLineBreaks(escaped), plain);
    }
}

TEST(LineText, DamagedCurveTextsRaiseWithoutReadingPastTheEnd) {
    // Its first 40 characters end inside the first header value, which spans characters 33 to 43.
    // Taking 5 off the end removes the last separator pair and 6.0, which leaves a row of two
    // values.
    const std::string whole = Escaped({"S", "3         ", "2         ", "ABC", "0.00000E+00",
                                       "1.00000E+00", "2.00000E+00", "1.0 2.0 3.0", "4.0 5.0 6.0"});
    struct Case {
        const char* name;
        std::string text;
        const char* message;  // empty: only the type is checked
    };
    // 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits; -2147483649 lies one below the
    // smallest 32-bit value. The 4 in the row count messages equals the number of items behind
    // that count: the code and three header values.
    const Case cases[] = {
        {"empty text", "", ""},
        {"name without separator", "S", ""},
        {"FS without RS", "S\x1C", ""},
        {"cut inside the header", whole.substr(0, 40), ""},
        {"cut inside the last row", whole.substr(0, whole.size() - 5), ""},
        {"letters in a row", Escaped({"S", "3", "1", "A", "0", "0", "0", "1.0 abc 3.0"}),
         "'abc' is not a valid floating point value"},
        {"short row", Escaped({"S", "3", "1", "A", "0", "0", "0", "1.0 2.0"}),
         "'' is not a valid floating point value"},
        {"letters as row count", Escaped({"S", "3", "x2", "A"}),
         "'x2' is not a valid integer value"},
        {"row count beyond 32 bits", Escaped({"S", "3", "4294967297", "A", "0", "0", "0"}),
         "'4294967297' is not a valid integer value"},
        {"column count beyond 32 bits", Escaped({"S", "-2147483649", "0", "A", "0", "0", "0"}),
         "'-2147483649' is not a valid integer value"},
        {"negative rows", Escaped({"S", "3", "-1", "A", "0", "0", "0"}),
         "curve text announces -1 rows but holds at most 4"},
        {"more rows than items", Escaped({"S", "3", "999999999", "A", "0", "0", "0"}),
         "curve text announces 999999999 rows but holds at most 4"},
        {"bad header value", Escaped({"S", "3", "0", "A", "0", "one", "0"}),
         "'one' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZtLine line;
        if (*c.message != '\0') {
            EXPECT_THAT([&] { TextToLine(c.text, line); },
                        ThrowsMessage<platform::ConvertError>(StrEq(c.message)));
        } else {
            EXPECT_THROW(TextToLine(c.text, line), platform::ConvertError);
        }
    }

    // Rows read before the bad one stay.
    TZtLine line;
    EXPECT_THROW(TextToLine(Escaped({"S", "3", "2", "A", "0", "0", "0", "1 2 3", "4 x 6"}), line),
                 platform::ConvertError);
    // The failing row is there too: x stopped it at its second value, so column 2 reads 0.
    EXPECT_THAT(Column(line, 2), ElementsAre(2, 0));
}

TEST(LineText, SurplusColumnsDoNotSpillIntoTheNextRow) {
    TZtLine line;
    TextToLine(Escaped({"wide", "5", "2", "A", "0", "0", "0", "1 2 3 4 5", "6 7 8 9 10"}), line);
    ASSERT_EQ(line.Count(), 2);
    // Five values stand in each row and three are kept, so row 2 must start at 6 and not at 4.
    EXPECT_THAT(Column(line, 1), ElementsAre(1, 6));
    EXPECT_THAT(Column(line, 3), ElementsAre(3, 8));

    TZtLine narrow;  // two columns: column 3 keeps what the block holds (zeros)
    TextToLine(Escaped({"narrow", "2", "1", "A", "0", "0", "0", "1 2"}), narrow);
    EXPECT_EQ(narrow.Get(2, 1), 2);
    EXPECT_EQ(narrow.Get(3, 1), 0);
}

TEST(LineText, DamagedListTextsRaise) {
    Tztlinelist list;
    EXPECT_THROW(TextToLineList(Escaped({"L", "2"}), list), platform::ConvertError);
    EXPECT_THROW(TextToLineList(Escaped({"L", "-3"}), list), platform::ConvertError);
    EXPECT_THROW(TextToLineList(Escaped({"L", "1", "S", "3"}), list), platform::ConvertError);
}

}  // namespace
