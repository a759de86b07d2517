/*
 * Checks how the looks of a graph are saved to a settings file and read into another graph, along
 * with the quoting of texts and the layout of the printed picture. Values equal to their default
 * are left out of the file, so a reader keeps what it had for them. Axis ranges and transforms are
 * not carried over. Reading either refuses a foreign file as a whole or takes the good values and
 * reports the bad ones in a single message.
 */
#include "graph/graph_settings_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graph/print_layout.h"
#include "graph/z_pars.h"
#include "platform/message_sink.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Compares the 10 bytes that hold the value of an 80-bit long double. The remaining bytes of the
// type are padding and may differ between equal values.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// Tests fill from and fromPlace, write them, and read into to and toPlace, which start with the
// defaults. Problems are collected in messages instead of being shown.
class SettingsFile : public testing::Test {
protected:
    // Everything a user can set on the first graph, ranges and transforms included.
    void Customise() {
        Tlegend& l = from.mlegends;
        // Holds a quote, a line break and a backslash, the characters that have to be escaped in
        // the file.
        l.TitleLabel = "Scan \"7\"\nC:\\data";
        l.XaxisLabel = "E / V";
        l.YaxisLabel.clear();
        l.Graphstyle1 = 3;
        l.projection = 2;
        l.HAngle = 0.78539816339744830962L;
        l.VAngle = 0;
        // One third has no finite decimal form, so the value comes back bit for bit only if enough
        // digits are written.
        l.XaxisSize = 100.0L / 3;
        l.AxisGrid = false;
        from.mcoloretc.SetBGcolor(0x123456);
        from.mcoloretc.Setaxiscolor(0xFF0000);
        from.mcoloretc.Torch = true;
        from.mdataoutlook.linestyle = 3;
        from.mdataoutlook.symbolcolor = 0x00FF00;
        // These axis settings differ from the defaults only to show that they are not transferred.
        from.maxisoutlook.Xaxis.autoscale = false;
        from.maxisoutlook.Xaxis.min = -1;
        from.maxisoutlook.Yaxis.transform = ttransform::_log10;
        fromPlace = {10, 20, 640, 480, 0, "hint", 0, 5, 0, "resultdata"};
    }
    // Gives the file contents as a string, without touching the disk.
    std::string Written() { return file.Text(fromPlace, from); }

    TempDir dir;
    GraphSettingsFile file{"TZtGraph"};
    TZtAattributes from;
    TZtAattributes to;
    GraphPlacement fromPlace;
    GraphPlacement toPlace;
    platform::RecordingMessageSink messages;
};

TEST_F(SettingsFile, AnotherGraphTakesLooksAndGeometryButNotRangesOrTransforms) {
    Customise();
    file.Write(dir / "graph.kgs", fromPlace, from);
    // The title and the angle are left out of the file, being empty and 0 there. Giving the target
    // its own values shows that a missing key keeps them and does not reset them.
    to.mlegends.YaxisLabel = "I / A";
    to.mlegends.VAngle = -0.25L;
    ASSERT_TRUE(file.Read(dir / "graph.kgs", toPlace, to, messages));
    EXPECT_TRUE(messages.Messages().empty());

    EXPECT_EQ(to.mlegends.TitleLabel, from.mlegends.TitleLabel);
    EXPECT_EQ(to.mlegends.XaxisLabel, "E / V");
    EXPECT_EQ(to.mlegends.YaxisLabel, "I / A");  // an empty title is not in the file
    EXPECT_EQ(to.mlegends.VAngle, -0.25L);       // nor is an angle of 0
    EXPECT_EQ(to.mlegends.Graphstyle1, 3);
    EXPECT_EQ(to.mlegends.projection, 2);
    EXPECT_TRUE(SameBits(to.mlegends.HAngle, from.mlegends.HAngle));
    EXPECT_TRUE(SameBits(to.mlegends.XaxisSize, from.mlegends.XaxisSize));
    EXPECT_FALSE(to.mlegends.AxisGrid);
    EXPECT_EQ(to.mcoloretc.BGcolor(), 0x123456u);
    EXPECT_EQ(to.mcoloretc.axiscolor(), 0xFF0000u);
    EXPECT_TRUE(to.mcoloretc.Torch);
    EXPECT_EQ(to.mdataoutlook.linestyle, 3);
    EXPECT_EQ(to.mdataoutlook.symbolcolor, 0x00FF00u);
    EXPECT_EQ(toPlace, fromPlace);

    // The range and transform of the target are still the defaults, although the source had
    // others.
    EXPECT_TRUE(to.maxisoutlook.Xaxis.autoscale);
    EXPECT_EQ(to.maxisoutlook.Xaxis.min, 0);
    EXPECT_EQ(to.maxisoutlook.Yaxis.transform, ttransform::_linear);
}

TEST_F(SettingsFile, KeysFollowTheDottedPathsAndLeaveOutDefaults) {
    Customise();
    const std::string text = Written();
    EXPECT_THAT(text, HasSubstr("[TZTGRAPH]\r\n"));
    EXPECT_THAT(text, HasSubstr("Graphattributes.mlegends.Graphstyle1=3\r\n"));
    // Colours are written in decimal: 0x123456 is 1193046.
    EXPECT_THAT(text, HasSubstr("Graphattributes.mcoloretc.BGcolor=1193046\r\n"));
    EXPECT_THAT(text,
                HasSubstr("Graphattributes.mlegends.TitleLabel=\"Scan \\\"7\\\"\\nC:\\\\data\""));
    // 21 significant digits are enough to bring back any 80-bit long double exactly.
    EXPECT_THAT(text, HasSubstr("Graphattributes.mlegends.HAngle=0.785398163397448309628\r\n"));
    EXPECT_THAT(text, HasSubstr("DataContainer=\"resultdata\""));
    EXPECT_THAT(text, Not(HasSubstr("YaxisLabel")));
    EXPECT_THAT(text, Not(HasSubstr("VAngle")));
    EXPECT_THAT(text, Not(HasSubstr("Cursor")));
    EXPECT_THAT(text, Not(HasSubstr("HelpContext")));
    EXPECT_THAT(text, Not(HasSubstr("lolited")));
    EXPECT_THAT(text, Not(HasSubstr("autoscale")));
    // 1 is the default line style, so the key that stood for 3 has to disappear.
    from.mdataoutlook.linestyle = 1;
    EXPECT_THAT(Written(), Not(HasSubstr("linestyle")));
}

// The old file is replaced, not merged. An empty title writes no key, so a merge would leave the
// old title in the file and bring it back at the next reading.
TEST_F(SettingsFile, SavingWritesAFreshFile) {
    WriteBytes(dir / "old.kgs",
               "[TZTGRAPH]\r\nGraphattributes.mlegends.YaxisLabel=\"old\"\r\n[OTHER]\r\na=1\r\n");
    from.mlegends.YaxisLabel.clear();
    file.Write(dir / "old.kgs", fromPlace, from);
    const std::string text = ReadBytes(dir / "old.kgs");
    EXPECT_THAT(text, Not(HasSubstr("old")));
    EXPECT_THAT(text, Not(HasSubstr("OTHER")));
}

// Reads into the customised graph rather than a default one, so that a reset to the defaults would
// count as a change too.
TEST_F(SettingsFile, ForeignAndMissingFilesChangeNothing) {
    Customise();
    const std::string before = file.Text(fromPlace, from);
    struct Case {
        const char* name;
        const char* bytes;  // none: the file is missing
        const char* message;
    };
    for (const Case& c :
         {Case{"missing.kgs", nullptr, "cannot read"},
          Case{"other.ini", "[Settings]\r\nTitleLabel=\"x\"\r\n", "is not a graph settings file"},
          Case{"binary.kgs", "\x01\x02GRAPH\xff\xfe\x00", "is not a graph settings file"},
          Case{"empty.kgs", "", "is not a graph settings file"}}) {
        SCOPED_TRACE(c.name);
        // The length plus one takes in the terminating NUL, so binary.kgs keeps its final zero
        // byte.
        if (c.bytes != nullptr)
            WriteBytes(dir / c.name, std::string(c.bytes, std::strlen(c.bytes) + 1));
        messages.Clear();
        EXPECT_FALSE(file.Read(dir / c.name, fromPlace, from, messages));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_THAT(messages.Messages()[0].text, HasSubstr(c.message));
        // The message has to name the file as well as the reason.
        EXPECT_THAT(messages.Messages()[0].text, HasSubstr(c.name));
        EXPECT_EQ(file.Text(fromPlace, from), before);
    }
}

TEST_F(SettingsFile, BadValuesKeepTheirSettingsAndAreListedOnce) {
    // Each bad value fails for its own reason: 16777216 is one more than the largest colour
    // 0xFFFFFF, 1e99999 is beyond the range of a long double, and the title lacks its quotes. Good
    // lines stand among them to show that reading goes on.
    WriteBytes(dir / "bad.kgs",
               "[TZTGRAPH]\r\n"
               "Width=-5\r\n"
               "Height=300\r\n"
               "Graphattributes.mlegends.Graphstyle1=two\r\n"
               "Graphattributes.mlegends.TitleLabel=unquoted\r\n"
               "Graphattributes.mlegends.XaxisLabel=\"fine\"\r\n"
               "Graphattributes.mlegends.HAngle=1e99999\r\n"
               "Graphattributes.mcoloretc.BGcolor=16777216\r\n"
               "Graphattributes.mcoloretc.Torch=2\r\n"
               "Graphattributes.mdataoutlook.linestyle=9\r\n"
               "Graphattributes.mdataoutlook.barsize=7\r\n"
               "Graphattributes.mlegends.NoSuchKey=1\r\n");
    const std::uint32_t background = to.mcoloretc.BGcolor();
    // Bad values do not make the reading fail; it still returns true and reports them.
    ASSERT_TRUE(file.Read(dir / "bad.kgs", toPlace, to, messages));
    EXPECT_EQ(toPlace.Width, 400);
    EXPECT_EQ(toPlace.Height, 300);
    EXPECT_EQ(to.mlegends.Graphstyle1, 0);
    EXPECT_EQ(to.mlegends.TitleLabel, "Title");
    EXPECT_EQ(to.mlegends.XaxisLabel, "fine");
    EXPECT_EQ(to.mcoloretc.BGcolor(), background);
    EXPECT_FALSE(to.mcoloretc.Torch);
    EXPECT_EQ(to.mdataoutlook.linestyle, 1);
    EXPECT_EQ(to.mdataoutlook.barsize, 7);
    // One message lists all the refused keys, so the user is not shown one box for each.
    ASSERT_EQ(messages.Messages().size(), 1u);
    const std::string& text = messages.Messages()[0].text;
    for (const char* key :
         {"Width", "Graphstyle1", "TitleLabel", "HAngle", "BGcolor", "Torch", "linestyle"})
        EXPECT_THAT(text, HasSubstr(key));
    // An unknown key is passed over without a word, and barsize was valid, so neither belongs in
    // the list.
    EXPECT_THAT(text, Not(HasSubstr("NoSuchKey")));
    EXPECT_THAT(text, Not(HasSubstr("barsize")));
}

TEST(SettingsText, QuotingRoundTripsAndRejectsBrokenQuotes) {
    // The last text holds a backslash followed by the letter n, which must not come back as a line
    // break.
    for (const std::string text : {"", "plain", "a\\b\"c\"\r\nd", "µA \\n"}) {
        // Starts with other text, so the empty string passes only if the result is really written.
        std::string back = "unchanged";
        ASSERT_TRUE(UnquoteSettingsText(QuoteSettingsText(text), back));
        EXPECT_EQ(back, text);
    }
    std::string out;
    // In turn: nothing, a lone quote, no quotes, a bare quote inside, a closing quote that is
    // escaped away, and an escape that is not known.
    for (const char* broken : {"", "\"", "abc", "\"a\"b\"", "\"a\\\"", "\"\\t\""})
        EXPECT_FALSE(UnquoteSettingsText(broken, out)) << broken;
}

TEST(PrintLayout, MarginsAreWholeDotsPerMillimetreAndThePictureIsFourByThree) {
    // A4 at 600 dpi upright: 4960 x 7016 dots, 210 x 297 mm, 23 dots per mm both ways.
    const PixelRect upright = PrintPictureRect(4960, 7016, 210, 297);
    // Dots per millimetre are cut to whole numbers: 4960 / 210 is 23.6 and counts as 23. The
    // margin is 25 mm, so 25 x 23 = 575 dots.
    EXPECT_EQ(upright.left, 575);
    EXPECT_EQ(upright.top, 575);
    EXPECT_EQ(upright.right, 4960 - 575);
    EXPECT_EQ(upright.bottom, 575 + 2858);  // 3810 x 0.75 = 2857.5, rounded to even
    // Lying: the height between the margins, four thirds as wide.
    const PixelRect lying = PrintPictureRect(7016, 4960, 297, 210);
    // On a lying page the height sets the size: 4960 less two margins of 575 leaves 3810. The
    // width of 5080 then fits between the side margins.
    EXPECT_EQ(lying.top, 575);
    EXPECT_EQ(lying.bottom, 4960 - 575);
    EXPECT_EQ(lying.right, 575 + 5080);  // (3810 x 4 / 3 = 5080)
    // Unequal dots per mm keep the picture 4 : 3 in millimetres.
    const PixelRect uneven = PrintPictureRect(2480, 7016, 210, 297);  // 11 and 23 dots per mm
    // 2480 / 210 counts as 11 dots per mm, so the side margin is 25 x 11 = 275 and the picture is
    // 2480 - 550 = 1930 dots wide.
    EXPECT_EQ(uneven.left, 275);
    EXPECT_EQ(uneven.bottom - uneven.top, 3027);  // round(1930 x 0.75 x 23 / 11) = 3026.6...
    // An unknown page size neither divides by zero nor makes an empty rectangle.
    const PixelRect unknown = PrintPictureRect(800, 600, 0, 0);
    // Without a page size the margin is 25 dots, as if there were one dot per millimetre.
    EXPECT_EQ(unknown.left, 25);
    EXPECT_GT(unknown.right, unknown.left);
}

}  // namespace
