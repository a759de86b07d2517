#include "instrument/tmethodconfigurator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "platform/errors.h"
#include "tests/instrument/configurator_test_support.h"

namespace {

using namespace configurator_test;

// The matcher runs a callable and inspects what it throws, so each call under test is wrapped in a
// lambda. StrEq demands the whole message, not just a part of it.
const auto kRangeError =
    testing::ThrowsMessage<platform::RangeError>(testing::StrEq("Range check error"));

// Positions within ProgramChoiceLists(), also taken by ListText. A number that no longer matches
// the order of the lists would make a test compare the text of a different list.
constexpr int kMethodList = 0;
constexpr int kTechniqueList = 1;
constexpr int kModeList = 2;
constexpr int kCurrentRangeList = 3;
constexpr int kBistatRangeList = 4;
constexpr int kPotentialRangeList = 5;

// Records what the configurator adds and selects, one line per node: two blanks before a
// technique, then caption and technique word in hex.
class RecordingTree : public ITechniqueTree {
public:
    // The selection has to go together with the lines: a node is an index into lines_, so an old
    // one would point at nothing or at an unrelated new line.
    void Clear() override {
        lines_.clear();
        selected_ = kNoNode;
    }
    // The returned node is the index of the line just stored, which lets Selected look it up
    // directly. The depth is not tracked: anything with a parent gets two blanks, which is enough
    // for a tree of groups and techniques.
    Node AddNode(Node parent, std::string_view caption, std::uint16_t word) override {
        static const char kHex[] = "0123456789ABCDEF";
        std::string line = parent == kNoNode ? "" : "  ";
        line += caption;
        line += " ";
        // Takes four bits at a time from the top, so the word always gives four digits. For 0x0103
        // the shifts 12, 8, 4 and 0 pick 0, 1, 0 and 3, which reads "0103".
        for (int shift = 12; shift >= 0; shift -= 4) line += kHex[(word >> shift) & 0xF];
        lines_.push_back(line);
        return static_cast<Node>(lines_.size() - 1);
    }
    void Select(Node node) override { selected_ = node; }

    const std::vector<std::string>& Lines() const { return lines_; }
    // The selected line, or "" when nothing is selected.
    std::string Selected() const {
        // at() throws for a node that was never handed out, so a wrong selection fails the test
        // instead of reading past the lines.
        return selected_ == kNoNode ? "" : lines_.at(static_cast<std::size_t>(selected_));
    }

private:
    std::vector<std::string> lines_;
    Node selected_ = kNoNode;
};

// The level sits in the top two bits and the lower fourteen pass through. Level 2 with 0x4005
// keeps 0x0005, drops the old level 1 and adds 0x8000, giving 0x8005. A level that does not fit
// two bits is stored as 0: both 4 and -1 clear the top bits.
TEST(Dconfig, AccessLevelBitsKeepTheLowerFourteenBits) {
    struct Case {
        std::int32_t level;
        std::uint16_t word;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {2, 0x0003, 0x8003}, {4, 0xC003, 0x0003},  {1, 0xFFFF, 0x7FFF}, {3, 0x0000, 0xC000},
        {0, 0xC001, 0x0001}, {-1, 0x4000, 0x0000}, {2, 0x4005, 0x8005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.word);
        EXPECT_EQ(SetDconfigAccessLevel(c.level, c.word), c.expected);
    }
    EXPECT_EQ(DconfigAccessLevel(0xC000), 3);
    EXPECT_EQ(DconfigAccessLevel(0x8003), 2);
    EXPECT_EQ(DconfigAccessLevel(0x3FFF), 0);
}

// The pairs are group and technique. Besides the techniques named Galvanostatic they include
// ChronoPotentiometry (2,1), Constant I (4,1), CurrentScan (4,3) and Eoc monitor (5,0).
TEST(Catalogue, OnlyTheGalvanostaticTechniquesAreCurrentControlled) {
    const std::vector<std::pair<int, int>> currentControlled = {{0, 3}, {1, 3}, {2, 1},
                                                                {4, 1}, {4, 3}, {5, 0}};
    // The loops run past the catalogue, to group 7 and technique 9, so that numbers without a
    // technique are also shown to answer false rather than to fail.
    for (int g = 0; g <= 7; ++g) {
        for (int t = 0; t <= 9; ++t) {
            SCOPED_TRACE(testing::Message() << g << "," << t);
            const bool expected = std::find(currentControlled.begin(), currentControlled.end(),
                                            std::make_pair(g, t)) != currentControlled.end();
            EXPECT_EQ(Tmethodconfigurator::IsCurrentControlled(static_cast<std::uint8_t>(g),
                                                               static_cast<std::uint8_t>(t)),
                      expected);
        }
    }
}

using MethodConfigurator = ConfiguratorTest;

// Nothing is chosen before these checks, so they see what creation alone leaves behind: both lists
// filled, group 0 and technique 0 current, basic level.
TEST_F(MethodConfigurator, CreationWritesTheGroupsAndTheTechniquesOfTheFirstGroup) {
    EXPECT_EQ(ListText(kMethodList),
              "LinearSweep|CyclicVoltammetry|Transients|ElectroAnalysis|Impedance|Corrosion");
    EXPECT_EQ(ListText(kTechniqueList), "Standard|CurrentAveraging|TrueLinear|Galvanostatic");
    EXPECT_EQ(configurator_->AccessLevel(), 0);
    EXPECT_FALSE(configurator_->FastScan());
    EXPECT_EQ(configurator_->CurrentGroup(), 0);
    EXPECT_EQ(configurator_->CurrentTechnique(), 0);
}

TEST_F(MethodConfigurator, GroupTextsListEveryTechniqueInCatalogueOrder) {
    const std::string expected[] = {
        "Standard\r\nCurrentAveraging\r\nTrueLinear\r\nGalvanostatic\r\n",
        "Standard\r\nCurrentAveraging\r\nTrueLinear\r\nGalvanostatic\r\n",
        "ChronoAmperometry\r\nChronoPotentiometry\r\nMixed Mode\r\nElectrochemical Noise\r\n",
        "Amperometric Detection\r\nDifferential Pulse\r\nSquare Wave\r\nAC Voltammetry\r\n"
        "Potentiometric Stripping\r\nAC Detection\r\nNormal Pulse Voltammetry\r\n"
        "Voltammetric Pulse Builder\r\n",
        "Constant E\r\nConstant I\r\nPotentialScan\r\nCurrentScan\r\n",
        "Eoc monitor\r\nPolarization Resistance\r\nTafel Plot\r\nPotentiodynamic\r\n"
        "Cyclic Polarization\r\nGalvanic Corrosion\r\nCorrosion Rate Monitor\r\n",
    };
    for (int g = 0; g < 6; ++g) {
        SCOPED_TRACE(g);
        // Starting from other text shows that the call replaces the string and does not append to
        // it.
        std::string text = "old";
        configurator_->GetGroupItemsText(g, text);
        EXPECT_EQ(text, expected[g]);
        configurator_->MethodGroupChanged(g);
        // Text() ends each item with CR LF, the last one too, so the same expected string serves
        // for the direct query and for the list that the group change fills.
        EXPECT_EQ(ProgramChoiceLists().List(kTechniqueList).Text(), expected[g]);
    }
    std::string text;
    // Group 6 is the first past the catalogue and -1 stands for no selection. Both must be refused
    // before the shared list is touched, so it still holds the corrosion techniques from the last
    // pass of the loop.
    EXPECT_THAT([&] { configurator_->GetGroupItemsText(6, text); }, kRangeError);
    EXPECT_THAT([&] { configurator_->MethodGroupChanged(-1); }, kRangeError);
    EXPECT_EQ(ProgramChoiceLists().List(kTechniqueList).Text(), expected[5]);
}

TEST_F(MethodConfigurator, ReadingAMethodFileSwitchesTheTechniqueListBeforeTheTechnique) {
    // "Galvanic Corrosion" exists only in the corrosion group, so it is found only when the
    // hook has switched the list after "Method" was read.
    method_->LoadFromStream("Method=Corrosion\r\nTechnique=Galvanic Corrosion\r\n");
    EXPECT_EQ(Param("Method").Working.Index, 5);
    EXPECT_EQ(Param("Technique").Working.Index, 5);
    // No Choose follows the load: reading the two lines has to bring the configurator itself to
    // the new group and technique, not just the parameters.
    EXPECT_EQ(configurator_->CurrentGroup(), 5);
    EXPECT_EQ(configurator_->CurrentTechnique(), 5);
}

TEST_F(MethodConfigurator, TheNewestConfiguratorOwnsTheHookUntilItGoes) {
    // There is a single slot for the hook in the program's framework. Holding a reference to it
    // means the checks below see each registration and removal as it happens.
    auto& hook = ProgramParameterFramework().MethodChangedHook;
    {
        // Creating this object takes the slot from the fixture's configurator. When it goes, the
        // slot is left empty and is not given back to the earlier owner.
        Tmethodconfigurator second(conf_, record_, ProgramParameterFramework(),
                                   ProgramChoiceLists());
        hook(4);
        EXPECT_EQ(ListText(kTechniqueList), "Constant E|Constant I|PotentialScan|CurrentScan");
    }
    EXPECT_FALSE(hook) << "a destroyed configurator must not stay registered";

    // An older configurator going away leaves a newer registration alone.
    auto older = std::make_unique<Tmethodconfigurator>(conf_, record_, ProgramParameterFramework(),
                                                       ProgramChoiceLists());
    Tmethodconfigurator newest(conf_, record_, ProgramParameterFramework(), ProgramChoiceLists());
    // The destructor has to tell its own registration from a later one. Clearing the slot without
    // that test would cut off newest, and group changes would no longer refill the technique list.
    older.reset();
    ASSERT_TRUE(hook);
    hook(2);
    EXPECT_EQ(ListText(kTechniqueList),
              "ChronoAmperometry|ChronoPotentiometry|Mixed Mode|Electrochemical Noise");
}

TEST_F(MethodConfigurator, TreeShowsOnlyWhatTheInstrumentCanRun) {
    UseModel({'A', kReportsBiStat | kReportsHiSens, 0});  // neither FRA nor LinScan
    RecordingTree tree;
    // A node from an earlier fill must be gone afterwards, so filling has to clear the tree before
    // it adds anything.
    tree.AddNode(ITechniqueTree::kNoNode, "left over", 0);
    configurator_->FillTechniqueTree(tree);
    const std::vector<std::string> expected = {
        "LinearSweep 0000",
        "  Standard 0000",
        "  CurrentAveraging 0001",
        "  Galvanostatic 0003",
        "CyclicVoltammetry 0100",
        "  Standard 0100",
        "  CurrentAveraging 0101",
        "  Galvanostatic 0103",
        "Transients 0200",
        "  ChronoAmperometry 0200",
        "  ChronoPotentiometry 0201",
        "  Mixed Mode 0202",
        "  Electrochemical Noise 0203",
        "ElectroAnalysis 0300",
        "  Amperometric Detection 0300",
        "  Differential Pulse 0301",
        "  Square Wave 0302",
        "  AC Voltammetry 0303",
        "  Potentiometric Stripping 0304",
        "  AC Detection 0305",
        "  Normal Pulse Voltammetry 0306",
        "  Voltammetric Pulse Builder 0307",
        "Corrosion 0500",
        "  Eoc monitor 0500",
        "  Polarization Resistance 0501",
        "  Tafel Plot 0502",
        "  Potentiodynamic 0503",
        "  Cyclic Polarization 0504",
        "  Galvanic Corrosion 0505",
        "  Corrosion Rate Monitor 0506",
    };
    // A word is the group in the high byte and the technique in the low byte, so 0x0506 is group
    // 5, technique 6. Leaving a technique out does not renumber the others: without TrueLinear,
    // Galvanostatic keeps 0003, and without Impedance the corrosion group keeps 05.
    EXPECT_EQ(tree.Lines(), expected);

    struct Case {
        int group;
        int technique;
        std::string selected;
    };
    // The order of the cases counts. The third follows one that did select a node, so an empty
    // result shows that choosing a technique missing from the tree clears the old selection
    // instead of leaving it.
    const Case cases[] = {
        {1, 3, "  Galvanostatic 0103"},
        {5, 6, "  Corrosion Rate Monitor 0506"},
        {4, 1, ""},  // no impedance group without FRA
        {0, 2, ""},  // no true linear sweep without LinScan
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        Choose(c.group, c.technique);
        configurator_->SelectTechniqueNode(tree);
        EXPECT_EQ(tree.Selected(), c.selected);
    }
}

TEST_F(MethodConfigurator, TreeWithEveryOptionHoldsTheWholeCatalogue) {
    RecordingTree tree;
    configurator_->FillTechniqueTree(tree);
    // Six group nodes and 4 + 4 + 4 + 8 + 4 + 7 = 31 technique nodes. A technique added to the
    // catalogue changes this sum.
    EXPECT_EQ(tree.Lines().size(), 6u + 31u);
    EXPECT_THAT(tree.Lines(), testing::Contains("Impedance 0400"));
    EXPECT_THAT(tree.Lines(), testing::Contains("  CurrentScan 0403"));
    EXPECT_THAT(tree.Lines(), testing::Contains("  TrueLinear 0102"));
    Choose(4, 2);
    configurator_->SelectTechniqueNode(tree);
    EXPECT_EQ(tree.Selected(), "  PotentialScan 0402");
}

// Each group has technique slots 0 to 8, although the largest group fills just eight of them. An
// unfilled slot means no node and an empty selection, while 9 lies outside the slots and is an
// error.
TEST_F(MethodConfigurator, SelectingOutsideTheTechniqueSlotsIsARangeError) {
    RecordingTree tree;
    configurator_->FillTechniqueTree(tree);
    Choose(3, 8);  // past the group's last technique, but still a slot
    configurator_->SelectTechniqueNode(tree);
    EXPECT_EQ(tree.Selected(), "");
    Choose(0, 9);
    EXPECT_THAT([&] { configurator_->SelectTechniqueNode(tree); }, kRangeError);
}

// Bit 0 stands for current control, bit 1 for HiSpeed and bits 1 and 2 together for FastScan, with
// the level in the top two bits. Group 1, technique 3 in FastScan gives 1 + 2 + 4 = 0x0007. Group
// 2, technique 1 at level 1 gives 0x4000 + 1 = 0x4001.
TEST_F(MethodConfigurator, DconfigFollowsTechniqueModeAndLevel) {
    UseModel({'A', kTorvaneReport, kOptFastScan});
    struct Case {
        const char* name;
        int group;
        int technique;
        int mode;
        int level;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {"potential control, Standard", 1, 0, 0, 0, 0x0000},
        {"HiSpeed", 1, 0, 1, 0, 0x0002},
        {"FastScan", 1, 0, 2, 0, 0x0006},
        {"current control", 1, 3, 0, 0, 0x0001},
        {"current control, HiSpeed", 0, 3, 1, 0, 0x0003},
        {"current control, FastScan", 1, 3, 2, 0, 0x0007},
        {"advanced", 2, 1, 0, 1, 0x4001},
        {"service", 5, 0, 0, 2, 0x8001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(c.group, c.technique, c.mode, c.level);
        // This also wipes the level bits, yet the last two cases still expect a level. It must
        // therefore come from the level the configurator kept from Choose, not from the word being
        // rebuilt.
        Param("Dconfig").Working.IntValue = 0x3FF8;  // every bit the rebuild must clear
        configurator_->UpdateDconfig(*method_);
        EXPECT_EQ(Dconfig(), c.expected);
        EXPECT_EQ(configurator_->FastScan(), c.mode == 2);
    }
}

TEST_F(MethodConfigurator, UpdateDconfigAtServiceLevelGivesExactly8000) {
    Choose(1, 0, 0, 2);
    // The word claims level 3 and has every lower bit set. The result shows level 2, the one
    // chosen, and none of the old bits.
    Param("Dconfig").Working.IntValue = 0xFFFF;
    configurator_->UpdateDconfig(*method_);
    EXPECT_EQ(Dconfig(), 0x8000);
}

TEST_F(MethodConfigurator, UpdateDconfigWithoutModeInUseTakesStandard) {
    Choose(2, 2);  // Mixed Mode has no "Mode"
    ASSERT_FALSE(InUse("Mode"));
    // Index 2 is FastScan and would add 0x0006 if it were read. It is written without a rebuild,
    // so the parameter's in-use flag alone decides that it does not count.
    Param("Mode").Working.Index = 2;
    configurator_->UpdateDconfig(*method_);
    // The 0x8000 is level 2, which Choose applies when no level is given.
    EXPECT_EQ(Dconfig(), 0x8000);
    EXPECT_FALSE(configurator_->FastScan());
}

TEST_F(MethodConfigurator, OutOfRangeSelectionsChangeNothing) {
    // The starting group differs from the groups tried below and its mode is HiSpeed, so a rebuild
    // that stops halfway would show in the technique list or in the flags.
    Choose(2, 0, 1);
    const std::uint16_t word = Dconfig();
    const std::vector<bool> before = InUseFlags();
    const std::string techniques = ListText(kTechniqueList);
    struct Case {
        const char* name;
        int group;
        int technique;
        int dconfig;
    };
    // The limits are those of a byte for the technique and of 16 bits for the word: 256 and 65536
    // are the first values that no longer fit. Cut down to size, both would become 0 and pass for
    // a valid choice.
    const Case cases[] = {
        {"technique above 255", 0, 256, word},
        {"no technique selected", 0, -1, word},
        {"group beyond the catalogue", 6, 0, word},
        {"configuration word above 16 bits", 0, 0, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Param("Method").Working.Index = c.group;
        Param("Technique").Working.Index = c.technique;
        Param("Dconfig").Working.IntValue = c.dconfig;
        EXPECT_THAT([&] { configurator_->ConfigureParameters(*method_); }, kRangeError);
        // Read as the raw integer, because 65536 would not survive a conversion to a 16-bit word.
        EXPECT_EQ(Param("Dconfig").Working.IntValue, c.dconfig);
        EXPECT_EQ(InUseFlags(), before);
        EXPECT_EQ(ListText(kTechniqueList), techniques);
    }
    // UpdateDconfig has to refuse on its own account. The word is put back to a valid value first,
    // so that the technique is the one thing left to object to.
    Param("Method").Working.Index = 1;
    Param("Technique").Working.Index = 300;
    Param("Dconfig").Working.IntValue = word;
    EXPECT_THAT([&] { configurator_->UpdateDconfig(*method_); }, kRangeError);
    EXPECT_EQ(Dconfig(), word);
}

TEST_F(MethodConfigurator, APlainTorvaneInStandardModeOffersStandardAndHiSpeed) {
    UseModel({'A', 0, 0});
    Choose(1, 0);
    EXPECT_EQ(ListText(kModeList), "Standard|HiSpeed");
    // The mask covers the current-control, HiSpeed and FastScan bits and leaves out the level,
    // which Choose sets as well.
    EXPECT_EQ(Dconfig() & 0x7, 0);
    EXPECT_TRUE(InUse("AutoCR"));
    EXPECT_TRUE(InUse("Analog inputs"));
    EXPECT_TRUE(InUse("DynamicVertexes"));
}

TEST_F(MethodConfigurator, HiSpeedTakesAutorangingAnalogInputsAndDynamicVertexesOutOfUse) {
    Choose(1, 0, 1);
    EXPECT_EQ(Dconfig() & 0x7, 0x2);
    EXPECT_FALSE(InUse("AutoCR"));
    EXPECT_FALSE(InUse("Analog inputs"));
    EXPECT_FALSE(InUse("DynamicVertexes"));
    // The fixed vertex stays in use, so HiSpeed limits just the dynamic vertexes and not the
    // turning points of the sweep as a whole.
    EXPECT_TRUE(InUse("Vertex 1"));
}

TEST_F(MethodConfigurator, FastScanTakesTheSlowFrontEndOutOfUse) {
    UseModel({'A', kTorvaneReport, kOptFastScan});
    Choose(1, 0, 2);
    EXPECT_EQ(ListText(kModeList), "Standard|HiSpeed|FastScan");
    for (const char* name :
         {"Filter", "AUX", "Potential range", "IR feedback", "Anout2", "Alpha", "BiStat"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(InUse(name));
    }
    EXPECT_TRUE(configurator_->FastScan());
    configurator_->UpdateDconfig(*method_);
    // Level 2 gives 0x8000 and FastScan adds 0x0002 and 0x0004. The potential is controlled here,
    // so bit 0 stays clear.
    EXPECT_EQ(Dconfig(), 0x8006);
}

TEST_F(MethodConfigurator, GalvanostaticSweepsNeverAutorange) {
    for (int mode = 0; mode <= 2; ++mode) {
        SCOPED_TRACE(mode);
        Choose(1, 3, mode);
        // Bit 0 is tested by itself because the mode moves the other low bits while current
        // control has to hold in all three.
        EXPECT_EQ(Dconfig() & 1, 1);
        EXPECT_FALSE(InUse("AutoCR"));
    }
}

// The autoranging rule is written with "and": only techniques that are neither in group 3 nor
// number 3 of their group get the mode rule, and the rest keep their technique's answer.
TEST_F(MethodConfigurator, AutorangingRuleIsReadAsWritten) {
    struct Case {
        int group;
        int technique;
        int mode;
        bool expected;
    };
    const Case cases[] = {
        {5, 1, 0, true},   // not in the technique's list, but the mode rule puts it in use
        {5, 5, 0, true},   // likewise
        {5, 0, 0, false},  // current-controlled
        {4, 1, 0, false},  // current-controlled
        {0, 0, 1, false},  // HiSpeed
        {0, 1, 1, true},   // current averaging has no "Mode", so it counts as Standard
        {2, 3, 0, true},   // technique 3 keeps its list, which has it
        {4, 3, 0, false},  // technique 3 keeps its list, which lacks it
        {3, 3, 0, false},  // group 3 keeps its list: AC voltammetry lacks it
        {3, 2, 1, true},   // group 3 keeps its list, HiSpeed or not
        {2, 1, 1, false},  // chronopotentiometry follows the mode
        {2, 1, 0, true},  {5, 3, 0, true},  // potentiodynamic follows the mode
        {5, 3, 1, true},  // Mode is not in use there, so the mode counts as Standard
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "," << c.technique << " mode " << c.mode);
        // Neighbouring cases switch between techniques with and without "Mode", so Choose must
        // leave settled flags. Otherwise (0,1) could still be judged by the HiSpeed mode that was
        // in use for (0,0), and come out false.
        Choose(c.group, c.technique, c.mode);
        EXPECT_EQ(InUse("AutoCR"), c.expected);
    }
}

TEST_F(MethodConfigurator, ModeRulesOfTheTransients) {
    struct Case {
        int technique;
        int mode;
        bool cycles;
        bool thresholds;
    };
    const Case cases[] = {
        {0, 0, true, false},  {0, 1, false, false}, {1, 0, true, true},
        {1, 1, false, false}, {3, 0, false, false},  // noise lists neither
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.technique << " mode " << c.mode);
        Choose(2, c.technique, c.mode);
        EXPECT_EQ(InUse("Cycles"), c.cycles);
        EXPECT_EQ(InUse("Cycles separate"), c.cycles);
        // Data reduction goes with the cycles except for noise, technique 3, which has it without
        // having cycles.
        EXPECT_EQ(InUse("Data reduction"), c.cycles || c.technique == 3);
        EXPECT_EQ(InUse("Thresholds"), c.thresholds);
    }
}

TEST_F(MethodConfigurator, BiStatAndCurrentFilterNeedTheirHardware) {
    Choose(1, 0);
    EXPECT_TRUE(InUse("BiStat"));
    EXPECT_FALSE(InUse("CurrentFilter")) << "a Torvane has no current filter";

    // The bit operation promotes to int, and the braces do not allow narrowing back, hence the
    // cast. Two things change at once here: the letter brings the current filter, the cleared bit
    // removes the BiStat.
    UseModel({'B', static_cast<std::uint16_t>(kTorvaneReport & ~kReportsBiStat), 0});
    Choose(1, 0);
    EXPECT_FALSE(InUse("BiStat"));
    EXPECT_TRUE(InUse("CurrentFilter"));
}

TEST_F(MethodConfigurator, AMirloListsRangesTo1nAAndFollowsTheModeForAnalogInputs) {
    UseModel({'A', kTorvaneReport | kReportsMirlo, 0});
    // Asked before any Choose on this model, so the answer comes from the model rule and not from
    // flags a rebuild has set.
    EXPECT_FALSE(configurator_->IsParameterUsed(205, 1, 0));
    Choose(1, 0);
    // Eleven ranges, three fewer than the full list: the 100pA, 10pA and 1pA ranges are missing.
    EXPECT_EQ(ListText(kCurrentRangeList), "10A|1A|100mA|10mA|1mA|100uA|10uA|1uA|100nA|10nA|1nA");
    EXPECT_TRUE(InUse("Analog inputs"));
    Choose(1, 0, 1);
    EXPECT_FALSE(InUse("Analog inputs"));
}

TEST_F(MethodConfigurator, RangeListsFollowTheInstrument) {
    struct Case {
        const char* name;
        Model model;
        int group;
        std::string currents;
        std::string bistat;
        std::string potentials;
    };
    const std::string all = "10A|1A|100mA|10mA|1mA|100uA|10uA|1uA|100nA|10nA|1nA|100pA|10pA|1pA";
    const std::string to100pA = "10A|1A|100mA|10mA|1mA|100uA|10uA|1uA|100nA|10nA|1nA|100pA";
    const std::string to10nA = "10A|1A|100mA|10mA|1mA|100uA|10uA|1uA|100nA|10nA";
    const std::string bistatAll = "10mA|1mA|100uA|10uA|1uA|100nA|10nA|1nA|100pA|10pA|1pA";
    const std::string bistatTo10nA = "10mA|1mA|100uA|10uA|1uA|100nA|10nA";
    // The potential lists are multiples of this one: v20 is twice it, v50 five times and v100 ten
    // times. v8 is v20 without its top range, so it has eight items instead of nine.
    const std::string v10 = "10V|4V|1V|400mV|100mV|40mV|10mV|4mV|1mV";
    const std::string v20 = "20V|8V|2V|800mV|200mV|80mV|20mV|8mV|2mV";
    const std::string v100 = "100V|40V|10V|4V|1V|400mV|100mV|40mV|10mV";
    const std::string v8 = "8V|2V|800mV|200mV|80mV|20mV|8mV|2mV";
    const std::string v50 = "50V|20V|5V|2V|500mV|200mV|50mV|20mV|5mV";
    // The later cases fix which rule wins. The 8 V bit gives way to plus, the extended range needs
    // the PellixE bit, type II cancels plus, and the power edition bit leaves the 10V list in
    // spite of both plus and extended. Impedance shortens the current list alone and leaves the
    // BiStat list as it was.
    const Case cases[] = {
        {"Torvane", {}, 1, all, bistatAll, v10},
        {"Torvane, impedance", {}, 4, to100pA, bistatAll, v10},
        {"without HiSens", {'A', kReportsBiStat, 0}, 1, to10nA, bistatTo10nA, v10},
        {"plus", {'B', kTorvaneReport, kOptPlus}, 1, all, bistatAll, v20},
        {"E doubler", {'A', kTorvaneReport, kOptEdoubler}, 1, all, bistatAll, v100},
        {"8 V", {'B', kTorvaneReport, kOpt8V}, 1, all, bistatAll, v8},
        {"8 V bit with plus", {'B', kTorvaneReport, kOpt8V | kOptPlus}, 1, all, bistatAll, v20},
        {"extended PellixE",
         {'A', kTorvaneReport | kReportsPellixE, kOptExtended},
         1,
         all,
         bistatAll,
         v50},
        {"extended alone", {'A', kTorvaneReport, kOptExtended}, 1, all, bistatAll, v10},
        {"plus type II", {'B', kTorvaneReport, kOptPlus | kOptTypeII}, 1, all, bistatAll, v10},
        {"power edition, extended",
         {'B', kTorvaneReport | kReportsPowerEdition, kOptPlus | kOptExtended},
         1,
         all,
         bistatAll,
         v10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseModel(c.model);
        Choose(c.group, 0);
        EXPECT_EQ(ListText(kCurrentRangeList), c.currents);
        EXPECT_EQ(ListText(kBistatRangeList), c.bistat);
        EXPECT_EQ(ListText(kPotentialRangeList), c.potentials);
    }
}

TEST_F(MethodConfigurator, PowerEditionsAndBoostersOverrideThePotentialRanges) {
    const std::string v10 = "10V|4V|1V|400mV|100mV|40mV|10mV|4mV|1mV";
    const std::string v20 = "20V|8V|2V|800mV|200mV|80mV|20mV|8mV|2mV";
    const std::string v100 = "100V|40V|10V|4V|1V|400mV|100mV|40mV|10mV";
    struct Case {
        const char* name;
        std::uint16_t options;
        std::uint8_t powerEdition;
        std::uint8_t boosterKind;
        std::string potentials;
    };
    // The first row shows edition 2 replacing the 100V list of the E doubler. In the last row
    // edition 3 with extended range would give 100V, but booster 3 yields 20V, so the booster rule
    // has to be applied after the edition rule.
    const Case cases[] = {
        {"edition 2 over the E doubler", kOptEdoubler, 2, 0, v20},
        {"edition 3 with extended range", kOptExtended, 3, 0, v100},
        {"edition 3 without", kOptPlus, 3, 0, v10},
        {"booster 1 with extended range", kOptExtended, 0, 1, v100},
        {"booster 1 without", 0, 0, 1, v10},
        {"booster 3 last", kOptExtended, 3, 3, v20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseModel({'A', kTorvaneReport, c.options});
        // Both fields are written for each case, so none carries over, and before Choose, since
        // the list is built during its rebuild.
        record_.Flags().PowerEdition = c.powerEdition;
        record_.Flags().BoosterKind = c.boosterKind;
        Choose(1, 0);
        EXPECT_EQ(ListText(kPotentialRangeList), c.potentials);
    }
}

TEST_F(MethodConfigurator, TheE50ModuleScalesEveryPotentialRangeBy50) {
    UseModel({'A', kTorvaneReport, kOptE50});
    Choose(1, 0);
    // The module divides the texts: 10V / 50 = 0.2V and 400mV / 50 = 8mV. Each range keeps the
    // unit it had, so 1V becomes 0.02V and not 20mV.
    EXPECT_EQ(ListText(kPotentialRangeList), "0.2V|0.08V|0.02V|8mV|2mV|0.8mV|0.2mV|0.08mV|0.02mV");
}

TEST_F(MethodConfigurator, FastScanIsOfferedOnlyWhereTheBoardCanRunIt) {
    UseModel({'A', kTorvaneReport, kOptFastScan});
    for (int g = 0; g < 6; ++g) {
        // Four is the size of the smallest groups, so each pair is a real technique. The later
        // techniques of groups 3 and 5 are not visited.
        for (int t = 0; t < 4; ++t) {
            SCOPED_TRACE(testing::Message() << g << "," << t);
            Choose(g, t);
            const bool offered = (g == 1 && (t == 0 || t == 3)) || (g == 2 && (t == 0 || t == 1));
            EXPECT_EQ(ListText(kModeList),
                      offered ? "Standard|HiSpeed|FastScan" : "Standard|HiSpeed");
        }
    }
}

TEST_F(MethodConfigurator, ACurrentRangeWithItsOwnListGetsTheSameItems) {
    UseModel({'A', kReportsBiStat, 0});
    // The odd starting item shows that the list is refilled and not added to. Without the HiSens
    // bit the ranges run from 10A to 10nA, which makes the ten items counted below.
    ChoiceList own(std::vector<std::string>{"x"});
    Param("Current Range").Working.List = &own;
    Choose(1, 0);
    EXPECT_EQ(own.Text(), ProgramChoiceLists().List(kCurrentRangeList).Text());
    EXPECT_EQ(own.Count(), 10);
}

// The configurator reads the path index of the previous rebuild. After a switch from a
// technique without "Mode" to one with it, the first rebuild does not see the HiSpeed mode yet;
// the second one settles the flags and a third changes nothing.
TEST_F(MethodConfigurator, ASecondRebuildSettlesTheFlagsAfterATechniqueChange) {
    Choose(2, 2, 1);  // mixed mode, which has no "Mode", so HiSpeed does not count
    ASSERT_FALSE(InUse("Mode"));
    ASSERT_TRUE(InUse("Cycles"));

    // The index is changed directly and rebuilt by hand, because Choose would settle the flags and
    // hide the state in between.
    Param("Technique").Working.Index = 0;  // chronoamperometry
    method_->RebuildIndex();
    EXPECT_TRUE(InUse("Mode"));
    EXPECT_TRUE(InUse("Cycles"));
    EXPECT_EQ(Dconfig() & 0x2, 0);
    const std::vector<bool> first = InUseFlags();

    method_->RebuildIndex();
    EXPECT_FALSE(InUse("Cycles"));
    EXPECT_EQ(Dconfig() & 0x2, 0x2);
    const std::vector<bool> second = InUseFlags();
    // Guards the test itself: if both rebuilds gave the same flags, the stable third one would
    // prove nothing.
    EXPECT_NE(first, second);

    method_->RebuildIndex();
    EXPECT_EQ(InUseFlags(), second);
    EXPECT_EQ(Dconfig() & 0x2, 0x2);
}

TEST_F(MethodConfigurator, MethodLevelHidesParametersAndProgramLevelIsSeparate) {
    struct Case {
        int level;
        bool alpha;  // required level 1
        bool hires;  // required level 2
    };
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Going back to level 0 first means that the change under test is made by SetAccessLevel
        // alone and not left over from the previous case.
        Choose(0, 0, 0, 0);
        configurator_->SetAccessLevel(c.level, *method_);
        // One call has to reach three places: the level bits of the word, the configurator and the
        // program's framework. A parameter then shows when the level is at least the one it
        // requires, so level 3 shows the same as level 2.
        EXPECT_EQ(DconfigAccessLevel(Dconfig()), c.level);
        EXPECT_EQ(configurator_->AccessLevel(), c.level);
        EXPECT_EQ(ProgramParameterFramework().AccessLevel, c.level);
        EXPECT_EQ(InUse("Alpha"), c.alpha);
        EXPECT_EQ(InUse("HIRES"), c.hires);
        EXPECT_TRUE(InUse("E start"));
    }

    // Loading a method saved at the service level shows its service parameters but leaves
    // the program's own level alone.
    ProgramParameterFramework().AccessLevel = 0;
    Choose(0, 0, 0, 2);
    EXPECT_EQ(configurator_->AccessLevel(), 2);
    EXPECT_TRUE(InUse("HIRES"));
    EXPECT_EQ(ProgramParameterFramework().AccessLevel, 0);

    // Values outside 16 bits are refused before anything is stored, so the program level is still
    // 0 afterwards.
    EXPECT_THAT([&] { configurator_->SetAccessLevel(65536, *method_); }, kRangeError);
    EXPECT_THAT([&] { configurator_->SetAccessLevel(-1, *method_); }, kRangeError);
    EXPECT_EQ(ProgramParameterFramework().AccessLevel, 0);
}

// Level 4 fits the 16-bit check but not the two bits of the word. The method therefore falls back
// to level 0, while the framework keeps the 4 as given.
TEST_F(MethodConfigurator, ALevelAboveThreeClearsTheMethodLevel) {
    Choose(0, 0, 0, 2);
    configurator_->SetAccessLevel(4, *method_);
    EXPECT_EQ(Dconfig() & 0xC000, 0);
    EXPECT_EQ(configurator_->AccessLevel(), 0);
    EXPECT_EQ(ProgramParameterFramework().AccessLevel, 4);
}

TEST_F(MethodConfigurator, SetsWithoutTheThreeLeadingParametersAreLeftAlone) {
    Tmethodparameters small;
    // Asking for a parameter creates it, so these two calls make a set that is one short of
    // Method, Technique and Dconfig.
    small.Param(1);
    small.Param(2);
    configurator_->ConfigureParameters(small);
    configurator_->UpdateDconfig(small);
    configurator_->ParametersChanged(small);
    // The count also shows that nobody looked up a third parameter, since that would have made the
    // set grow to 3.
    EXPECT_EQ(small.Count(), 2);
    EXPECT_TRUE(small.Param(1).Working.Name.empty());
}

}  // namespace
