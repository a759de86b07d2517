/*
 * Checks how options travel between their stores (the record, the configuration and the
 * program-wide options) and the view that the dialog edits. Fill reads a view from the stores; a
 * test changes a copy of it, and WriteBack takes both the edited and the filled view, so the
 * filled one must match what the stores hold at that moment. The last tests drive closing and "set
 * default", which do the same and also send commands, caught by a recording instrument.
 */
#include "app/options_mapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "instrument/envoption_layout.h"
#include "platform/errors.h"
#include "tests/app/app_test_support.h"
#include "tests/app/options_fakes.h"

namespace {

namespace layout = envoption_layout;

class OptionsMapperTest : public app_test::ChannelFixture {
protected:
    OptionsView Fill() { return ReadOptionsView(record_, conf_, program_); }
    void WriteBack(const OptionsView& edited, const OptionsView& filled) {
        WriteOptionsView(edited, filled, record_, conf_, program_);
    }
    // Copies the stored bytes into a vector of its own, so a snapshot taken before a close can be
    // compared with the record after it.
    std::vector<std::uint8_t> Bytes() const {
        const auto stored = record_.StoredBytes();
        return {stored.begin(), stored.end()};
    }

    ProgramWideOptions program_;
};

TEST_F(OptionsMapperTest, EachControlWritesOnlyItsOwnBits) {
    struct Case {
        const char* control;
        bool OptionsView::*value;
        layout::WordField word;
        std::uint16_t bits;
    };
    const Case cases[] = {
        {"60 Hz", &OptionsView::hz60, layout::kOptionWord, 0x0001},
        {"Audio off", &OptionsView::audioOff, layout::kOptionWord, 0x0002},
        {"Edoubler/ X100V", &OptionsView::edoubler, layout::kOptionWord, 0x0008},
        {"E extended range", &OptionsView::extendedRange, layout::kOptionWord, 0x0040},
        {"KelvoBoost", &OptionsView::booster, layout::kOptionWord, 0x0080},
        {"MultiTessel32", &OptionsView::tessel32, layout::kOptionWord, 0x0200},
        {"FastScan", &OptionsView::fastScan, layout::kOptionWord, 0x2000},
        {"at compliance limits", &OptionsView::disconnectAtCompliance, layout::kAutoDisconnect,
         0x000B},
        {"at Current OVL", &OptionsView::disconnectAtCurrentOverload, layout::kAutoDisconnect,
         0x0004},
        {"at temperature>", &OptionsView::disconnectAtTemperature, layout::kAutoDisconnect, 0x0040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Bits 2 and 15 of the option word and bit 7 of the disconnect word have no control.
        record_.Set(layout::kOptionWord, std::uint16_t{0x8004});
        record_.Set(layout::kAutoDisconnect, std::uint16_t{0x0080});
        const std::uint16_t before = record_.Get(c.word);
        const OptionsView filled = Fill();
        EXPECT_FALSE(filled.*c.value);
        OptionsView edited = filled;
        edited.*c.value = true;
        WriteBack(edited, filled);
        // The bits without a control must survive the write: "60 Hz" gives 0x8004 | 0x0001 =
        // 0x8005, and the compliance box, which owns three bits, gives 0x0080 | 0x000B = 0x008B.
        EXPECT_EQ(record_.Get(c.word), before | c.bits);

        // Clearing the box starts from a new fill, because the first one still shows it unchecked
        // and would no longer match the record.
        const OptionsView refilled = Fill();
        EXPECT_TRUE(refilled.*c.value);
        edited = refilled;
        edited.*c.value = false;
        WriteBack(edited, refilled);
        EXPECT_EQ(record_.Get(c.word), before);
    }
}

// 0x0002 is just one of the three bits in 0x000B. It is enough to show the box checked, and
// unchecking clears it although the other two were never set.
TEST_F(OptionsMapperTest, ComplianceShowsCheckedWhenAnyOfItsBitsIsSet) {
    record_.Set(layout::kAutoDisconnect, std::uint16_t{0x0002});
    const OptionsView filled = Fill();
    EXPECT_TRUE(filled.disconnectAtCompliance);
    OptionsView edited = filled;
    edited.disconnectAtCompliance = false;
    WriteBack(edited, filled);
    EXPECT_EQ(record_.Get(layout::kAutoDisconnect), 0);
}

// The range is an item index kept in bit 0x0100: set reads as item 1, clear as item 0.
TEST_F(OptionsMapperTest, BoosterRangeAndTypeII) {
    record_.Set(layout::kOptionWord, std::uint16_t{0x0100});
    OptionsView filled = Fill();
    EXPECT_EQ(filled.boosterRange, 1);  // "20A"
    OptionsView edited = filled;
    edited.boosterRange = 0;  // "40A"
    WriteBack(edited, filled);
    EXPECT_EQ(record_.Get(layout::kOptionWord), 0);

    // Type II without "KelvoBoost" is not stored; with it, it is.
    filled = Fill();
    edited = filled;
    edited.boosterType2 = true;
    WriteBack(edited, filled);
    EXPECT_EQ(record_.Get(layout::kOptionWord), 0);
    // The record still holds 0 after the refused write, so the same filled view can serve again.
    // Now both bits are stored: 0x4000 for type II and 0x0080 for the booster make 0x4080.
    edited.booster = true;
    WriteBack(edited, filled);
    EXPECT_EQ(record_.Get(layout::kOptionWord), 0x4080);
}

// The 32-step setting shares its word with other bits: index 5 goes into the low bits of 0xFFF8,
// giving 0xFFFD with the upper bits untouched. The underload is stored as a code, 335 for 5
// percent, and the fill at the end checks that the code reads back as 5.
TEST_F(OptionsMapperTest, NumbersAndTheirCodes) {
    record_.Set(layout::kTessel32Setting, std::uint16_t{0xFFF8});
    OptionsView filled = Fill();
    OptionsView edited = filled;
    edited.underloadPercent = 5;
    edited.tessel32Units = 5;  // item "6"
    edited.maxRepeats = 7;
    edited.acquisitionTime = 0.5L;
    edited.program.acFactor = 2;
    WriteBack(edited, filled);
    EXPECT_EQ(record_.Get(layout::kUnderloadCode), 335);
    EXPECT_EQ(record_.Get(layout::kTessel32Setting), 0xFFFD);
    EXPECT_EQ(record_.Get(layout::kMaxRepeats), 7);
    EXPECT_EQ(record_.Get(layout::kAcquisitionMinTime), 0.5L);
    EXPECT_EQ(program_.acFactor, 2);

    filled = Fill();
    EXPECT_EQ(filled.underloadPercent, 5);
    EXPECT_EQ(filled.tessel32Units, 5);
}

// In the proportion of 335 for 5 percent, 1000 percent would need about 67000, more than the 65535
// a 16-bit word holds. The write must throw and not store a wrapped value.
TEST_F(OptionsMapperTest, AnUnderloadBeyondItsWordIsARangeError) {
    const OptionsView filled = Fill();
    OptionsView edited = filled;
    edited.underloadPercent = 1000;
    EXPECT_THROW(WriteBack(edited, filled), platform::RangeError);
}

}  // namespace

namespace {

using app_test::RecordingOptionsInstrument;

TEST_F(OptionsMapperTest, ClosingSynchronisesAndSetsTheBoosterDefaults) {
    RecordingOptionsInstrument instrument;
    OptionsView filled = Fill();
    CloseOptions(filled, filled, record_, conf_, program_, instrument);
    EXPECT_EQ(instrument.sent, std::vector<std::string>{"synchronize 3"});

    instrument.sent.clear();
    // The first close changed nothing, so the view filled before it is still a valid base for this
    // edit.
    OptionsView edited = filled;
    edited.booster = true;
    CloseOptions(edited, filled, record_, conf_, program_, instrument);
    EXPECT_EQ(instrument.sent, (std::vector<std::string>{"synchronize 3", "booster defaults"}));
    EXPECT_EQ(record_.Get(layout::kOptionWord) & 0x0080, 0x0080);
}

TEST_F(OptionsMapperTest, SetDefaultRefillsFromTheDefaultRecord) {
    RecordingOptionsInstrument instrument;
    record_.Set(layout::kUnderloadCode, std::uint16_t{1});
    const OptionsView view = SetDefaultOptions(record_, conf_, program_, instrument);
    EXPECT_EQ(instrument.sent, std::vector<std::string>{"factory options"});
    // The returned view must equal a new fill, as the dialog goes on with it as its filled state.
    EXPECT_EQ(view, Fill());
    // A close right after keeps the defaults: the default fill is what "changed" compares to.
    const std::vector<std::uint8_t> defaults = Bytes();
    CloseOptions(view, view, record_, conf_, program_, instrument);
    EXPECT_EQ(Bytes(), defaults);
}

}  // namespace
