/*
 * Tests how method texts are read into a parameter set and written back, using a set of six
 * parameters with child sets and a level list. The fixture installs factories for those children,
 * and ChangedSet then builds a set whose values differ from the texts. Read passes bytes to one of
 * three readers, after which the tests compare values, file version, unread lines and the path
 * index. Further tests cover method events, checked reads, saving and the errors raised for
 * unusable files. The factories must be installed before a set with children is built.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "parameters/g_database.h"
#include "parameters/method_text.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "tests/parameters/parameter_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;
using namespace parameter_test;

// ---- a small method set of its own ---------------------------------------------------------

constexpr std::uint8_t kSmallOcpSet = 3;
constexpr std::uint8_t kSmallBipotSet = 2;
// Shares the number 2 with kSmallBipotSet without a clash, because list types go to the list
// factory and set types to the set factory.
constexpr std::uint8_t kSmallLevelList = 2;

// Wide limits, so that every value the texts below hold is taken as it stands.
p_parrecord FloatRow(std::string name, double value) {
    return Float(std::move(name), value, -1E9, 1E9, 0, "", "");
}

// Builds a method set straight from a table of rows. Parameters are numbered from 1, so rows[0]
// becomes Param(1).
class SmallSet : public Tmethodparameters {
public:
    explicit SmallSet(const std::vector<p_parrecord>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            Param(static_cast<std::int32_t>(i + 1)).Init(rows[i]);
    }
};

// List 0 holds the method names (1 = CyclicVoltammetry, 4 = Impedance), list 1 the techniques.
std::vector<p_parrecord> MethodRows() {
    // The tests reach these rows by position: 1 Method, 2 vs Eoc, 3 Title, 4 Levels, 5 Scanrate, 6
    // BiStat. The expected texts and index positions follow the same order, so a row inserted here
    // shifts them all.
    return {
        Choice("Method", 0, 1),     Boolean("vs Eoc", false, kSmallOcpSet),
        Text("Title", "Scan 1"),    ListCount("Levels", 2, kSmallLevelList),
        FloatRow("Scanrate", 0.05), Boolean("BiStat", false, kSmallBipotSet),
    };
}

// Set factory for the fixture: the type number given to a Boolean row picks the child set that
// hangs under it. Other types get null.
std::unique_ptr<Tmethodparameters> MakeSmallSet(std::uint8_t type) {
    if (type == kSmallOcpSet)
        return std::make_unique<SmallSet>(
            std::vector<p_parrecord>{FloatRow("Monitor time", 30), Boolean("Record", false)});
    if (type == kSmallBipotSet)
        return std::make_unique<SmallSet>(std::vector<p_parrecord>{FloatRow("E offset", 0)});
    return nullptr;
}

// List factory for the fixture. The template describes one row, with E as column 1 and time as
// column 2, and the list's cells are made from it, named "E[1]", "time[1]", "E[2]" and so on.
// Another type gives a list with its template left as constructed.
std::unique_ptr<Tdynamiclistparameters> MakeSmallList(std::uint8_t type) {
    auto list = std::make_unique<Tdynamiclistparameters>();
    if (type == kSmallLevelList) {
        list->Template.GetParameter(1).Init(FloatRow("E", 0));
        list->Template.GetParameter(2).Init(FloatRow("time", 0.1));
    }
    return list;
}

// Expects a set built from MethodRows, where parameter 4 is the list. The cast to a reference
// throws std::bad_cast if the child is some other kind of set.
Tdynamiclistparameters& Levels(Tmethodparameters& set) {
    return dynamic_cast<Tdynamiclistparameters&>(*set.Param(4).ChildSet);
}

// The three ways in differ. File is LoadFromFile, which handles a "vs=" line, sets FileVersion and
// can read by name; MethodFile is LoadMethodFile and Stream is LoadFromStream, and these two leave
// FileVersion alone and treat "vs=1" as an ordinary line that matches nothing.
enum class Reader { File, MethodFile, Stream };

class MethodFileTest : public ProgramStateTest {
protected:
    void SetUp() override {
        // These must be set before ChangedSet runs, since it uses the child sets as soon as the
        // set is constructed.
        ProgramParameterFramework().ParameterSetFactory = MakeSmallSet;
        ProgramParameterFramework().DynamicListFactory = MakeSmallList;
        ProgramParameterFramework().MessageSink = &sink_;
    }

    // A set whose values differ from every value the texts below hold, so that each read
    // value shows.
    static std::unique_ptr<SmallSet> ChangedSet() {
        auto set = std::make_unique<SmallSet>(MethodRows());
        set->Param(1).Working.Index = 0;
        set->Param(2).ChildSet->Param(1).Working.Value = 12;
        set->Param(3).Working.Text = "old";
        set->Param(5).Working.Value = 7;
        set->Param(6).Working.Flag = true;
        // Shows whether a reader sets the version: LoadFromFile turns it into 0 when the text has
        // no version line, while the other two readers leave the 9.
        set->FileVersion = 9;
        // No reader counts to -1, so an expected 0 proves that the count was written.
        set->UnreadLines = -1;
        // Gives the set a valid path index before the read, so a test can tell an index that was
        // kept from one that was rebuilt.
        set->RebuildIndex();
        return set;
    }

    // Sends the same bytes through the chosen reader. A stream takes them directly and ignores
    // fileName; the file readers first write them to the test's own folder, where the extension in
    // fileName can change how LoadFromFile reads.
    void Read(Reader reader, Tmethodparameters& set, const std::string& fileName,
              const std::string& bytes) {
        if (reader == Reader::Stream) {
            set.LoadFromStream(bytes);
            return;
        }
        const std::filesystem::path path = dir_ / fileName;
        WriteBytes(path, bytes);
        if (reader == Reader::File)
            set.LoadFromFile(path);
        else
            set.LoadMethodFile(path);
    }

    TempDir dir_;
    platform::RecordingMessageSink sink_;
};

// Every line of the small set, in the writers' order, with values unlike ChangedSet's.
const std::string kWriterOrder =
    "Method=Impedance\r\nvs Eoc=true\r\nvs Eoc.Monitor time=45\r\nvs Eoc.Record=true\r\n"
    "Title=new\r\nLevels=1\r\nLevels.E[1]=0.5\r\nLevels.time[1]=2\r\nScanrate=2\r\n"
    "BiStat=true\r\nBiStat.E offset=0.25\r\n";
// The same lines in another order.
const std::string kShuffled =
    "Scanrate=2\r\nTitle=new\r\nBiStat=true\r\nMethod=Impedance\r\nLevels=1\r\n"
    "Levels.time[1]=2\r\nLevels.E[1]=0.5\r\nvs Eoc=true\r\nvs Eoc.Record=true\r\n"
    "vs Eoc.Monitor time=45\r\nBiStat.E offset=0.25\r\n";

// Two byte-order marks, as an editor that adds one to a file that has one writes them.
const std::string kTwoMarks = "\xEF\xBB\xBF\xEF\xBB\xBF";

// ---- reading rules ---------------------------------------------------------------------------

TEST_F(MethodFileTest, ReadersFollowTheLineRules) {
    struct Case {
        const char* what;
        Reader reader;
        std::string fileName;
        std::string bytes;
        // Expected afterwards.
        std::int32_t method;
        const char* title;
        double monitorTime;
        std::int32_t levelRows;
        double scanrate;
        bool bistat;
        std::int32_t fileVersion;
        std::int32_t unreadLines;
    };
    // Reading by name needs the lower-case extension "kbf" and a version of 0 or none; "KBF",
    // "kmf" or "vs=1" make the same lines be read in sequence. In sequence a line that matches no
    // parameter blocks those after it: with "Colour=red" second, that line and the three behind it
    // give 4 unread. BiStat is special, as it goes to false when its line is not met, while other
    // parameters keep their old values.
    const Case cases[] = {
        {"writer order", Reader::File, "a.kmf", kWriterOrder, 4, "new", 45, 1, 2, true, 0, 0},
        {"vs=1 is skipped", Reader::File, "a.kmf", "vs=1\r\n" + kWriterOrder, 4, "new", 45, 1, 2,
         true, 1, 0},
        {"VS=2 in capitals", Reader::File, "a.kmf", "VS=2\r\n" + kWriterOrder, 4, "new", 45, 1, 2,
         true, 2, 0},
        // A recognised version line is skipped whatever its number.
        {"vs=0 is skipped", Reader::File, "a.kmf", "vs=0\r\n" + kWriterOrder, 4, "new", 45, 1, 2,
         true, 0, 0},
        {"kbf by name", Reader::File, "b.kbf", kShuffled, 4, "new", 45, 1, 2, true, 0, 0},
        {"kbf vs=0 by name", Reader::File, "b.kbf", "vs=0\r\n" + kShuffled, 4, "new", 45, 1, 2,
         true, 0, 0},
        // Sequential: only Scanrate meets its line (line 0); BiStat then meets "Title" and is
        // reset; the other ten lines stay unread.
        {"KBF sequential", Reader::File, "b.KBF", kShuffled, 0, "old", 12, 2, 2, false, 0, 10},
        {"kmf sequential", Reader::File, "b.kmf", kShuffled, 0, "old", 12, 2, 2, false, 0, 10},
        {"kbf vs=1 sequential", Reader::File, "b.kbf", "vs=1\r\n" + kShuffled, 0, "old", 12, 2, 2,
         false, 1, 10},
        {"LF and lone CR", Reader::File, "a.kmf",
         "Method=Impedance\nvs Eoc=true\rvs Eoc.Monitor time=45\r\nvs Eoc.Record=true\n"
         "Title=new\rLevels=1\nLevels.E[1]=0.5\rLevels.time[1]=2\nScanrate=2\rBiStat=true",
         4, "new", 45, 1, 2, true, 0, 0},
        // "Method" is read, then "Colour" stops every later match.
        {"unknown line", Reader::File, "a.kmf",
         "Method=Impedance\r\nColour=red\r\nvs Eoc=true\r\nTitle=new\r\nScanrate=2\r\n", 4, "old",
         12, 2, 7, false, 0, 4},
        {"NUL ends the text", Reader::File, "a.kmf",
         "Method=Impedance\r\nvs Eoc=false\r\nTitle=new\r\n" + std::string(1, '\0') +
             "Levels=1\r\nScanrate=2\r\n",
         4, "new", 12, 2, 7, false, 0, 0},
        {"no BiStat line", Reader::File, "a.kmf",
         "Method=Impedance\r\nvs Eoc=false\r\nTitle=new\r\nLevels=2\r\nScanrate=2\r\n", 4, "new",
         12, 2, 2, false, 0, 0},
        {"AnalysisType line skipped", Reader::File, "a.kmf",
         "AnalysisType=Corrosion\r\n" + kWriterOrder, 4, "new", 45, 1, 2, true, 0, 0},
        {"UTF-8 BOM", Reader::File, "a.kmf", "\xEF\xBB\xBF" + kWriterOrder, 4, "new", 45, 1, 2,
         true, 0, 0},
        {"two marks", Reader::File, "a.kmf", kTwoMarks + kWriterOrder, 4, "new", 45, 1, 2, true, 0,
         0},
        {"two marks by name", Reader::File, "b.kbf", kTwoMarks + kShuffled, 4, "new", 45, 1, 2,
         true, 0, 0},
        {"two marks, method file", Reader::MethodFile, "a.kmf", kTwoMarks + kWriterOrder, 4, "new",
         45, 1, 2, true, 9, 0},
        {"two marks, stream", Reader::Stream, "", kTwoMarks + kWriterOrder, 4, "new", 45, 1, 2,
         true, 9, 0},
        // By name the first line of a path wins, whatever its case; a line without "=" names
        // nothing.
        {"kbf first line of a path", Reader::File, "b.kbf", "SCANRATE=3\r\nTitle\r\n" + kShuffled,
         4, "new", 45, 1, 3, true, 0, 2},
        {"method file", Reader::MethodFile, "a.kmf", kWriterOrder, 4, "new", 45, 1, 2, true, 9, 0},
        // No version handling: "vs=1" matches nothing, so nothing is read but BiStat's reset.
        {"method file vs=1", Reader::MethodFile, "a.kmf", "vs=1\r\n" + kWriterOrder, 0, "old", 12,
         2, 7, false, 9, 12},
        {"stream", Reader::Stream, "", kWriterOrder, 4, "new", 45, 1, 2, true, 9, 0},
        {"stream vs=1", Reader::Stream, "", "vs=1\r\n" + kWriterOrder, 0, "old", 12, 2, 7, false, 9,
         12},
        {"stream AnalysisType", Reader::Stream, "", "AnalysisType=Impedance\r\n" + kWriterOrder, 4,
         "new", 45, 1, 2, true, 9, 0},
        {"stream with blank end lines", Reader::Stream, "", kWriterOrder + "\r\n\r\n", 4, "new", 45,
         1, 2, true, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new set for each case, because a read leaves values and a row count behind that would
        // hide what the next case fails to read.
        std::unique_ptr<SmallSet> set = ChangedSet();
        Read(c.reader, *set, c.fileName, c.bytes);
        EXPECT_EQ(set->Param(1).Working.Index, c.method);
        EXPECT_EQ(set->Param(3).Working.Text, c.title);
        EXPECT_EQ(set->Param(2).ChildSet->Param(1).Working.Value, c.monitorTime);
        EXPECT_EQ(Levels(*set).RowCount(), c.levelRows);
        EXPECT_EQ(set->Param(5).Working.Value, c.scanrate);
        EXPECT_EQ(set->Param(6).Working.Flag, c.bistat);
        EXPECT_EQ(set->FileVersion, c.fileVersion);
        EXPECT_EQ(set->UnreadLines, c.unreadLines);
        // Method, vs Eoc and its two children, Title, Levels and its cells come first.
        EXPECT_EQ(set->IndexOfName("Scanrate"), 7 + 2 * c.levelRows)
            << "the path index is rebuilt at the end";
    }
}

TEST_F(MethodFileTest, ByNameReadingReportsALineBeforeTheCursor) {
    std::unique_ptr<SmallSet> set = ChangedSet();
    // Parameters are looked up in set order, so Method is found first, on the second line, and the
    // cursor moves past Title. Title is then found behind the cursor, which sends one message to
    // the sink but does not stop the value from being taken.
    Read(Reader::File, *set, "b.kbf", "Title=new\r\nMethod=Impedance\r\n");
    EXPECT_EQ(set->Param(3).Working.Text, "new") << "found before the cursor and still read";
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].text, "fout ...");
}

TEST_F(MethodFileTest, ListCountComesBeforeItsCells) {
    std::unique_ptr<SmallSet> set = ChangedSet();
    // The set starts with two rows. "Levels=3" has to resize the list before the cell lines are
    // matched, or there would be no third row for "Levels.E[3]" to go to.
    Read(Reader::File, *set, "a.kmf",
         "Method=Impedance\r\nvs Eoc=false\r\nTitle=t\r\nLevels=3\r\n"
         "Levels.E[1]=0.5\r\nLevels.time[1]=2\r\nLevels.E[2]=-0.5\r\nLevels.time[2]=3\r\n"
         "Levels.E[3]=1\r\nLevels.time[3]=4\r\nScanrate=2\r\n");
    Tdynamiclistparameters& levels = Levels(*set);
    ASSERT_EQ(levels.RowCount(), 3);
    // Items takes the column first and the row second, so this is E in row 2.
    EXPECT_EQ(levels.Items(1, 2).Working.Value, -0.5);
    EXPECT_EQ(levels.Items(1, 3).Working.Value, 1);
    EXPECT_EQ(levels.Items(2, 3).Working.Value, 4);
    EXPECT_EQ(set->Param(5).Working.Value, 2) << "the line after the third row";
    EXPECT_EQ(set->UnreadLines, 0);
}

TEST_F(MethodFileTest, ARowCountTheListCannotHoldKeepsTheRowsAndTheReadGoesOn) {
    // The counts are below zero, one above 5000, and too large for a 32-bit integer. In each case
    // the list stays at its two rows, the line still counts as read, and the missing cell lines do
    // not keep Scanrate from being found.
    for (const char* count : {"-1", "5001", "99999999999"}) {
        SCOPED_TRACE(count);
        std::unique_ptr<SmallSet> set = ChangedSet();
        const std::int32_t rowsBefore = Levels(*set).RowCount();
        Read(Reader::File, *set, "a.kmf",
             std::string("Method=Impedance\r\nvs Eoc=false\r\nTitle=t\r\nLevels=") + count +
                 "\r\nScanrate=2\r\n");
        EXPECT_EQ(Levels(*set).RowCount(), rowsBefore);
        EXPECT_EQ(set->Param(5).Working.Value, 2) << "the line after the bad count is still read";
        EXPECT_EQ(set->UnreadLines, 0);
    }
}

TEST_F(MethodFileTest, WindowsTextIsReadAsUtf8) {
    std::unique_ptr<SmallSet> set = ChangedSet();
    // 0xB5 is the micro sign and 0x80 the euro sign in Windows-1252; neither is valid UTF-8.
    Read(Reader::File, *set, "a.kmf", "Method=Impedance\r\nvs Eoc=false\r\nTitle=\xB5 \x80\r\n");
    EXPECT_EQ(set->Param(3).Working.Text, "\xC2\xB5 \xE2\x82\xAC");
    // The stream reader must convert as well. The shorter title differs from the one just read, so
    // a read that did nothing would show.
    Read(Reader::Stream, *set, "", "Method=Impedance\r\nvs Eoc=false\r\nTitle=\xB5\r\n");
    EXPECT_EQ(set->Param(3).Working.Text, "\xC2\xB5");
}

TEST_F(MethodFileTest, BytesAfterTheNulDoNotDecideTheEncoding) {
    // Binary data behind the NUL that ends the text, as a segment cut from a larger file has.
    const std::string text = "Method=Impedance\r\nvs Eoc=false\r\nTitle=\xC2\xB5-Scan\r\n" +
                             std::string(1, '\0') + "\xFF\xB5\x80";
    // The title's bytes C2 B5 are valid UTF-8, but FF B5 80 behind the NUL is not. If the whole
    // buffer decided the encoding, the text would be taken as Windows-1252 and the one micro sign
    // would become two characters. The rule has to hold for each of the three readers.
    for (Reader reader : {Reader::Stream, Reader::File, Reader::MethodFile}) {
        std::unique_ptr<SmallSet> set = ChangedSet();
        Read(reader, *set, "a.kmf", text);
        EXPECT_EQ(set->Param(3).Working.Text, "\xC2\xB5-Scan");
    }
}

// ---- method events ---------------------------------------------------------------------------

TEST_F(MethodFileTest, MethodEventsRunBetweenMethodAndTechnique) {
    struct Case {
        Reader reader;
        std::vector<std::string> events;
    };
    // The file readers call the set's own handler, LoadMethodFile twice, and the stream reader
    // calls the framework's hook instead. The 4 is the index of Impedance in the method list.
    // Handlers therefore have to bear being run more than once for one read.
    const Case cases[] = {
        {Reader::File, {"set 4"}},
        {Reader::MethodFile, {"set 4", "set 4"}},
        {Reader::Stream, {"hook 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.reader));
        // The handler below replaces the technique list for the whole program, so each case must
        // start again from the standard lists.
        ProgramChoiceLists().Reset();
        SmallSet set({Choice("Method", 0, 1), Choice("Technique", 1, 0)});
        std::vector<std::string> events;
        // Impedance has its own techniques: the event must come before "Technique" is read.
        const auto switchTechniques = [&](const std::string& who, std::uint8_t group) {
            events.push_back(who + " " + std::to_string(group));
            ProgramChoiceLists().List(1).SetText("Potentiostatic\r\nGalvanostatic\r\n");
        };
        set.OnMethodChanged = [&](std::uint8_t g) { switchTechniques("set", g); };
        ProgramParameterFramework().MethodChangedHook = [&](std::uint8_t g) {
            switchTechniques("hook", g);
        };
        Read(c.reader, set, "m.kmf", "Method=Impedance\r\nTechnique=Galvanostatic\r\n");
        EXPECT_EQ(events, c.events);
        // Galvanostatic is item 1, counted from 0, in the list that the handler put in place. The
        // parameter began at 0, so this shows that the name was looked up after the switch.
        EXPECT_EQ(set.Param(2).Working.Index, 1);
    }
}

// The hook needs a first parameter that is both a choice and named "Method". The first set has a
// choice with another name and the second has the right name on a text, so neither may call it.
TEST_F(MethodFileTest, StreamHookOnlyForSetsThatStartWithTheMethodChoice) {
    int calls = 0;
    ProgramParameterFramework().MethodChangedHook = [&](std::uint8_t) { ++calls; };
    // An option or analysis segment may start with some other choice.
    SmallSet options({Choice("Mode", 2, 0), Text("Title", "")});
    options.LoadFromStream("Mode=HiSpeed\r\nTitle=x\r\n");
    EXPECT_EQ(options.Param(1).Working.Index, 1);
    SmallSet named({Text("Method", ""), Text("Title", "")});
    named.LoadFromStream("Method=Impedance\r\n");
    EXPECT_EQ(calls, 0);
}

// A checked read leaves every value its parameter would not take as it stands, and names the
// line and why; an unchecked read keeps today's rules (an unknown item keeps the old choice, a
// count beyond its limits is taken) and counts only lines no parameter looked at.
TEST_F(MethodFileTest, CheckedReadsRefuseWhatTheParameterWouldNotTake) {
    const std::string text =
        "Mode=Teleport\r\nCycles=70000\r\nRepeats=x\r\nTitle=t\r\nFree=-9\r\nStray=1\r\n";
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked);
        // Limits 0..0 are no limits: such integers take whatever a program put in them.
        SmallSet set({Choice("Mode", 2, 1), Integer("Cycles", 8, 1, 65535),
                      Integer("Repeats", 3, 0, 10), Text("Title", ""), Integer("Free", 4, 0, 0)});
        // The file is written again for each pass, and the set is new too, so the checked read
        // does not start from values the unchecked one left.
        WriteBytes(dir_ / "c.kcf", text);
        set.LoadFromFile(dir_ / "c.kcf", checked);
        EXPECT_EQ(set.Param(1).Working.Index, 1);
        // 70000 is above the limit of 65535. The unchecked read stores it all the same, while the
        // checked read keeps the 8 the set was built with.
        EXPECT_EQ(set.Param(2).Working.IntValue, checked ? 8 : 70000);
        EXPECT_EQ(set.Param(3).Working.IntValue, 3);
        EXPECT_EQ(set.Param(4).Working.Text, "t");
        EXPECT_EQ(set.Param(5).Working.IntValue, -9);
        // Indexed by the numeric value of the line's fault, so the order here must match the order
        // of that enumeration.
        const char* faults[] = {"no parameter", "bad value", "unknown item", "out of bounds"};
        std::vector<std::string> unread;
        for (const UnreadLine& line : set.UnreadLineList)
            unread.push_back(platform::IntToStr(line.number) + " " + line.text + ": " +
                             faults[static_cast<int>(line.fault)] + " " + line.limits);
        // Line numbers count from 1. Limits are given only for a value out of bounds; for the
        // other faults that text is empty, which is why those expected strings end in a space.
        if (checked)
            EXPECT_THAT(unread, ElementsAre("1 Mode=Teleport: unknown item ",
                                            "2 Cycles=70000: out of bounds 1..65535",
                                            "3 Repeats=x: bad value ", "6 Stray=1: no parameter "));
        else
            EXPECT_THAT(unread, ElementsAre("6 Stray=1: no parameter "));
        EXPECT_EQ(set.UnreadLines, static_cast<std::int32_t>(unread.size()));
    }
}

// ---- mends -----------------------------------------------------------------------------------

TEST_F(MethodFileTest, EmptyTextChangesNothing) {
    struct Case {
        const char* what;
        Reader reader;
        std::string bytes;
    };
    // A text that is empty, or that ends at once with a NUL, is no error for these two readers.
    // LoadFromFile is left out because it throws for such a file.
    const Case cases[] = {
        {"empty stream", Reader::Stream, ""},
        {"stream ending at once", Reader::Stream, std::string(1, '\0') + "Title=new\r\n"},
        {"empty method file", Reader::MethodFile, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SmallSet> set = ChangedSet();
        int events = 0;
        // One counter serves the two handlers of the set and the framework's hook, so a single
        // check for 0 covers them together.
        set->OnChange = [&](Tmethodparameters&) { ++events; };
        set->OnMethodChanged = [&](std::uint8_t) { ++events; };
        ProgramParameterFramework().MethodChangedHook = [&](std::uint8_t) { ++events; };
        Read(c.reader, *set, "e.kmf", c.bytes);
        EXPECT_EQ(events, 0);
        EXPECT_TRUE(set->Param(6).Working.Flag) << "BiStat is not reset";
        EXPECT_EQ(set->Param(3).Working.Text, "old");
        // BiStat is 12th: Method, vs Eoc and its two children, Title, Levels, four cells for two
        // rows, and Scanrate come before it.
        EXPECT_EQ(set->IndexOfName("BiStat"), 12) << "the path index is kept";
        EXPECT_EQ(set->UnreadLines, 0);
    }
}

TEST_F(MethodFileTest, AnalysisTypeComesFromTheFirstLine) {
    struct Case {
        std::string text;
        const char* type;
    };
    // The type runs up to the first CR, LF or NUL, or to the end of the text. An AnalysisType on
    // the second line does not count and gives an empty result, as does a text without one.
    const Case cases[] = {
        {"AnalysisType=Impedance\r\nFit=true\r\n", "Impedance"},
        {"AnalysisType=Peakanalysis\nFit=true", "Peakanalysis"},
        {"AnalysisType=Corrosion\rFit=true", "Corrosion"},
        {"AnalysisType=SolarCell", "SolarCell"},
        {"AnalysisType=Endpointanalysis" + std::string(1, '\0') + "x", "Endpointanalysis"},
        {"Fit=true\r\nAnalysisType=Impedance\r\n", ""},
        {"Method=Impedance\r\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AnalysisTypeOfText(c.text), c.type);
    }
}

// ---- writing -------------------------------------------------------------------------------

TEST_F(MethodFileTest, SaveToFileWritesUtf8LinesAndLeavesOutFalseBooleanChildren) {
    SmallSet set(MethodRows());
    // This value must not reach the file: "vs Eoc" is false, so its children are left out when
    // saving, whereas BiStat is set to true below and its child is written.
    set.Param(2).ChildSet->Param(1).Working.Value = 45;
    set.Param(3).Working.Text = "\xC2\xB5-Scan";
    set.Param(6).Working.Flag = true;
    const std::filesystem::path path = dir_ / "m.kmf";
    // Longer than the text that will be saved, so leftover '#' bytes would show if saving did not
    // cut the old file off.
    WriteBytes(path, std::string(500, '#'));
    set.SaveToFile(path);
    EXPECT_EQ(ReadBytes(path),
              "Method=CyclicVoltammetry\r\nvs Eoc=false\r\nTitle=\xC2\xB5-Scan\r\nLevels=2\r\n"
              "Levels.E[1]=0\r\nLevels.time[1]=0.1\r\nLevels.E[2]=0\r\nLevels.time[2]=0.1\r\n"
              "Scanrate=0.05\r\nBiStat=true\r\nBiStat.E offset=0\r\n");

    SmallSet read(MethodRows());
    read.Param(2).ChildSet->Param(1).Working.Value = 12;
    // Starts as true so that the false in the file is seen to be read, while the 12 set above must
    // survive because the file has no line for it.
    read.Param(2).Working.Flag = true;
    read.LoadFromFile(path);
    EXPECT_FALSE(read.Param(2).Working.Flag);
    EXPECT_EQ(read.Param(2).ChildSet->Param(1).Working.Value, 12)
        << "children of a false boolean keep their values";
    EXPECT_EQ(read.Param(3).Working.Text, "\xC2\xB5-Scan");
    EXPECT_EQ(read.UnreadLines, 0);
}

TEST_F(MethodFileTest, AFileWithSeveralMarksReadsTheSameAfterSaving) {
    const std::filesystem::path path = dir_ / "marks.kmf";
    WriteBytes(path, kTwoMarks + kWriterOrder);
    // The first pass reads the text with two marks and saves it; the second reads what the first
    // one saved. Both must give the same values and the same bytes, so saving does not change what
    // a later load sees.
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load);
        std::unique_ptr<SmallSet> set = ChangedSet();
        set->LoadFromFile(path);
        EXPECT_EQ(set->UnreadLines, 0);
        EXPECT_EQ(set->Param(1).Working.Index, 4);
        EXPECT_EQ(set->Param(5).Working.Value, 2);
        set->SaveToFile(path);
        EXPECT_EQ(ReadBytes(path), kWriterOrder) << "no mark is written";
    }
}

TEST_F(MethodFileTest, SavedFloatsReadBackExactly) {
    // The first value goes to Scanrate and the other six fill three rows of two cells, row by row.
    // 2.5E20 lands in E[2] and lies beyond the 1E9 limit of FloatRow, so it also shows that an
    // unchecked read does not clamp. The tiny values fail if the text form drops digits or small
    // exponents.
    const double values[] = {1E-6, 123456.789012345, -0.000123456789012345, 2.5E20, 1E-300,
                             0.1,  -7.77E-18};
    for (const Reader reader : {Reader::File, Reader::MethodFile}) {
        SmallSet written(MethodRows());
        written.Param(5).Working.Value = values[0];
        // The row count is held in the list and in the parameter's Rows as well, and setting the
        // list directly calls for setting the other by hand.
        Levels(written).SetCount(3);
        written.Param(4).Working.Rows = 3;
        for (std::int32_t cell = 1; cell <= 6; ++cell)
            Levels(written).Param(cell).Working.Value = values[cell];
        const std::filesystem::path path = dir_ / "floats.kmf";
        written.SaveToFile(path);

        SmallSet read(MethodRows());
        if (reader == Reader::File)
            read.LoadFromFile(path);
        else
            read.LoadMethodFile(path);
        SCOPED_TRACE(static_cast<int>(reader));
        // Compared with EXPECT_EQ rather than EXPECT_DOUBLE_EQ, because the number must come back
        // exactly, not merely close.
        EXPECT_EQ(read.Param(5).Working.Value, values[0]);
        ASSERT_EQ(Levels(read).RowCount(), 3);
        for (std::int32_t cell = 1; cell <= 6; ++cell)
            EXPECT_EQ(Levels(read).Param(cell).Working.Value, values[cell]) << cell;
    }
}

// ---- file errors -----------------------------------------------------------------------------

TEST_F(MethodFileTest, FileErrorsLeaveTheSetUnchanged) {
    const std::string folder = dir_.Path().string();
    WriteBytes(dir_ / "empty.kmf", "");
    WriteBytes(dir_ / "nul.kmf", std::string(1, '\0') + "Title=new\r\n");
    // The last three files each open with a version line whose number cannot be read: trailing
    // letters, nothing at all, and 2147483648, which is one more than a 32-bit signed integer
    // holds.
    WriteBytes(dir_ / "bad.kmf", "vs=1a\r\nTitle=new\r\n");
    WriteBytes(dir_ / "blank.kmf", "Vs=\r\nTitle=new\r\n");
    WriteBytes(dir_ / "huge.kmf", "vs=2147483648\r\nTitle=new\r\n");
    // One set goes through every failing load below, so the checks after them cover the failures
    // together.
    std::unique_ptr<SmallSet> set = ChangedSet();
    const auto load = [&](const char* name) { set->LoadFromFile(dir_ / name); };

    EXPECT_THAT([&] { load("missing.kmf"); },
                ThrowsMessage<platform::FileError>(
                    StrEq("cannot open '" + folder + "/missing.kmf': No such file or directory")));
    EXPECT_THAT([&] { set->LoadMethodFile(dir_ / "missing.kmf"); },
                ThrowsMessage<platform::FileError>(
                    StrEq("cannot open '" + folder + "/missing.kmf': No such file or directory")));
    EXPECT_THAT([&] { load("empty.kmf"); },
                ThrowsMessage<platform::FileError>(
                    StrEq("cannot read '" + folder + "/empty.kmf': the file is empty")));
    // A NUL at the start ends the text before it begins, so this file counts as empty although it
    // has bytes.
    EXPECT_THAT([&] { load("nul.kmf"); },
                ThrowsMessage<platform::FileError>(
                    StrEq("cannot read '" + folder + "/nul.kmf': the file is empty")));
    EXPECT_THAT([&] { load("bad.kmf"); },
                ThrowsMessage<platform::ConvertError>(
                    StrEq("cannot read '" + folder +
                          "/bad.kmf': '1a' is not a valid integer value in the version line")));
    // "Vs=" is recognised as a version line whatever its case, so the missing number is an error
    // and the line is not passed over as unknown.
    EXPECT_THAT([&] { load("blank.kmf"); },
                ThrowsMessage<platform::ConvertError>(
                    StrEq("cannot read '" + folder +
                          "/blank.kmf': '' is not a valid integer value in the version line")));
    EXPECT_THAT([&] { load("huge.kmf"); },
                ThrowsMessage<platform::ConvertError>(StrEq(
                    "cannot read '" + folder +
                    "/huge.kmf': '2147483648' is not a valid integer value in the version line")));

    // A failed load has to stop before it touches the set: "Title=new" follows the bad version
    // line in three of the files, yet the title is still "old" and the version still 9.
    EXPECT_EQ(set->Param(3).Working.Text, "old");
    EXPECT_TRUE(set->Param(6).Working.Flag);
    EXPECT_EQ(set->FileVersion, 9);
    EXPECT_EQ(set->IndexOfName("BiStat"), 12) << "the path index is kept";

    // Saving does not create a missing folder; it throws, and the message names the full path.
    EXPECT_THAT([&] { set->SaveToFile(dir_ / "no folder" / "m.kmf"); },
                ThrowsMessage<platform::FileError>(StrEq(
                    "cannot write '" + folder + "/no folder/m.kmf': No such file or directory")));
}

}  // namespace
