/*
 * Checks the program-wide choice lists behind ProgramChoiceLists() and the ChoiceList class on its
 * own. The fixture tests read and rewrite the shared lists, so TearDown resets them; the plain
 * ChoiceList tests build local lists and need no reset. Text enters a list through SetText, which
 * splits it into items, and leaves through Text. Find answers an unknown list number with null,
 * while List raises a RangeError.
 */
#include "parameters/choice_lists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace {

class ChoiceListsTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has ended the test early, so a rewritten vocabulary cannot leak
    // into the next test.
    void TearDown() override { ProgramChoiceLists().Reset(); }
};

TEST_F(ChoiceListsTest, StartWithTheirVocabulary) {
    struct Case {
        int id;
        int count;
        std::string first;
        std::string last;
    };
    const Case cases[] = {
        {0, 6, "LinearSweep", "Corrosion"},
        {1, 3, "Standard", "True linear sweep"},
        {2, 2, "Standard", "HiSpeed"},
        {3, 14, "10A", "1pA"},
        {4, 11, "10mA", "1pA"},
        {5, 9, "10V", "1mV"},
        {6, 5, "none", "A + B*y + C*x"},
        {7, 6, "automatic", "10Hz"},
        {8, 2, "Standard", "Scanning"},
        {9, 2, "Standard", "Centered"},
        {10, 6, "Cell-4EL", "dummy 4"},
        {11, 4, "automatic", "high stability"},
        {12, 2, "4 Electrodes", "2 Electrodes"},
        {13, 3, "Low power", "Double power"},
        {14, 11, "none", "64 channels"},
        {15, 3, "whole peak", "rear flank"},
        {16, 2, "proportional", "absolute"},
        {17, 1, "plateau", "plateau"},
        {18, 2, "absolute", "differential"},
        {19, 2, "proportional", "absolute"},
        {20, 4, "none", "25 points"},
        {21, 2, "1st derivative", "2nd derivative"},
        {22, 5, "E control", "P control"},
        {23, 8, "Empty", "LoadMethod"},
        {24, 12, "standard", "EXT_I BiStat"},
        {25, 5, "10 p/decade", "160 p/decade"},
    };
    // Ties the table to kChoiceListCount: a list added without a row here fails at once.
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kChoiceListCount));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ChoiceList& list = ProgramChoiceLists().List(c.id);
        // Must be an ASSERT, because Item(c.count - 1) raises when the list is shorter than
        // expected. List 17 has one item, so its first and last are both index 0.
        ASSERT_EQ(list.Count(), c.count);
        EXPECT_EQ(list.Item(0), c.first);
        EXPECT_EQ(list.Item(c.count - 1), c.last);
    }
    EXPECT_EQ(ProgramChoiceLists().List(3).Item(4), "1mA");
    EXPECT_EQ(ProgramChoiceLists().List(5).Item(1), "4V");
}

TEST_F(ChoiceListsTest, NumbersFromTwentySixHaveNoList) {
    EXPECT_EQ(ProgramChoiceLists().Find(26), nullptr);
    EXPECT_EQ(ProgramChoiceLists().Find(255), nullptr);
    // Compares addresses: Find and List must hand out the same object.
    EXPECT_EQ(ProgramChoiceLists().Find(25), &ProgramChoiceLists().List(25));
    EXPECT_THAT([] { ProgramChoiceLists().List(26); },
                testing::ThrowsMessage<platform::RangeError>(
                    testing::StrEq("choice list 26 does not exist")));
}

TEST_F(ChoiceListsTest, ListsWithEqualItemsAreSeparateObjects) {
    // Lists 16 and 19 both start as proportional, absolute. Rewriting 16 must leave 19 alone,
    // which would fail if equal lists shared storage.
    ProgramChoiceLists().List(16).SetText("a\r\nb\r\n");
    EXPECT_EQ(ProgramChoiceLists().List(19).Items(),
              (std::vector<std::string>{"proportional", "absolute"}));
}

TEST(ChoiceList, SplitsTextAtLineEnds) {
    struct Case {
        std::string text;
        std::vector<std::string> items;
    };
    // CR LF counts as one line end, and so does a lone CR or LF. A final line end closes the last
    // item without opening another, so "\r\n" holds one empty item and "" holds none.
    const Case cases[] = {
        {"Standard\r\nHiSpeed\r\nFastScan\r\n", {"Standard", "HiSpeed", "FastScan"}},
        {"Standard\r\nHiSpeed", {"Standard", "HiSpeed"}},
        {"a\nb\rc\r\n", {"a", "b", "c"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"", {}},
        {"\r\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        ChoiceList list;
        list.SetText(c.text);
        EXPECT_EQ(list.Items(), c.items);
    }
}

TEST(ChoiceList, TextEndsEveryItemWithCrLf) {
    ChoiceList list({"10V", "4V"});
    EXPECT_EQ(list.Text(), "10V\r\n4V\r\n");
    EXPECT_EQ(ChoiceList().Text(), "");
}

TEST(ChoiceList, IndexOfIgnoresCase) {
    ChoiceList list({"Standard", "HiSpeed", "hispeed"});
    // Items 1 and 2 both match when case is ignored; the lowest index wins. Whole items are
    // compared, so the prefix "Standar" finds nothing.
    EXPECT_EQ(list.IndexOf("HISPEED"), 1);
    EXPECT_EQ(list.IndexOf("standard"), 0);
    EXPECT_EQ(list.IndexOf("Standar"), -1);
    EXPECT_EQ(list.IndexOf(""), -1);
}

TEST(ChoiceList, ItemOutsideTheListRaises) {
    ChoiceList list({"a"});
    EXPECT_THAT([&] { list.Item(1); }, testing::ThrowsMessage<platform::RangeError>(
                                           testing::StrEq("choice item 1 out of bounds")));
    EXPECT_THAT([&] { list.Item(-1); }, testing::ThrowsMessage<platform::RangeError>(
                                            testing::StrEq("choice item -1 out of bounds")));
}

TEST_F(ChoiceListsTest, ResetRestoresItemsInPlace) {
    // Choice parameters keep a pointer to their list in Working.List, so Reset has to refill the
    // existing object instead of replacing it.
    ChoiceList* techniques = &ProgramChoiceLists().List(1);
    techniques->SetText("Impedance\r\n");
    ProgramChoiceLists().ReferenceElectrodes.clear();
    ProgramChoiceLists().Reset();
    EXPECT_EQ(&ProgramChoiceLists().List(1), techniques);
    EXPECT_EQ(techniques->Text(), "Standard\r\nAverage current\r\nTrue linear sweep\r\n");
    EXPECT_FALSE(ProgramChoiceLists().ReferenceElectrodes.empty());
}

TEST_F(ChoiceListsTest, ReferenceElectrodesAreNineCrLfLines) {
    // Line order matters: counted from 0, the positions are the electrode numbers in the
    // ReferenceOffset cases, where 3 is Ag/AgCl sat KCl.
    EXPECT_EQ(ProgramChoiceLists().ReferenceElectrodes,
              "NHE\r\nHg/Hg2Cl2 sat KCl\r\nHg/Hg2Cl2 1M KCl\r\nAg/AgCl sat KCl\r\n"
              "Ag/AgCl 1M KCl\r\nAg/AgCl seawater\r\nHg/HgSO4 sat K2SO4\r\n"
              "Hg/HgSO4 0.5M H2SO4\r\nCu/CuSO4 sat CuSO4\r\n");
}

}  // namespace
