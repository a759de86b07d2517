/*
 * Checks how trimmer values are spread over named fields and numbered list lines, how a device
 * label is chosen from identity bytes, and how sync flags map to the bits of a register byte. One
 * set of distinct numbers goes through the distribution, with and without its flag, and through
 * the list, so a value can be followed from its slot to the texts it ends in. The label and
 * register checks share no data with these and need no order.
 */
#include "service/trimmer_values.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using testing::ElementsAre;

// Each value distinct, so that a field fed from the wrong value shows.
TrimmerReadBack DistinctValues() {
    // The hundreds digit gives the group and the last digit the place in it: 203 is the third
    // value of the second group. A wrong field thus names the slot it was fed from.
    return {{101, 102, 103, 104}, {201, 202, 203, 204}, {301, 302, 303, 304}};
}

// The group is part of the text because field names such as "Emeter" occur in several groups.
std::vector<std::string> Rendered(const std::vector<TrimmerField>& fields) {
    std::vector<std::string> lines;
    for (const TrimmerField& f : fields)
        lines.push_back(f.group + " / " + f.field + " = " + std::to_string(f.value));
    return lines;
}

TEST(TrimmerValues, EveryValueReachesItsFields) {
    // Order is free, but a missing, extra or doubled field fails. 101 must reach five fields,
    // while 201 and 204 reach none.
    EXPECT_THAT(Rendered(DistributeTrimmerValues(DistinctValues(), true)),
                testing::UnorderedElementsAreArray<std::string>({
                    "signals / BiStat  offset = 101",     "Gemmel / CF offset = 101",
                    "qvb4x trimmers / Bipot = 101",       "Ramsk trimmers / CF = 101",
                    "ics50 trimmers / Bipot = 101",       "signals / Ediffamp offset = 102",
                    "Gemmel / Ediffamp offset = 102",     "qvb4x trimmers / Emeter = 102",
                    "Ramsk trimmers / Emeter = 102",      "ics50 trimmers / Emeter = 102",
                    "signals / CFshunt offset = 103",     "Gemmel / CF gain1 offset = 103",
                    "qvb4x trimmers / shunt = 103",       "Ramsk trimmers / gain1 = 103",
                    "Ostrel modules / shunt = 103",       "signals / CF 1x10x offset = 104",
                    "Gemmel / CF Gain10 offset = 104",    "qvb4x trimmers / CF1/10 = 104",
                    "Ramsk trimmers / gain10 = 104",      "ics50 trimmers / CF1/10 = 104",
                    "Dunmere trimmers / Emeter = 202",    "Dunmere trimmers / Shunt = 203",
                    "qvb4x trimmers / pDAC = 301",        "ics50 trimmers / pDAClo = 301",
                    "qvb4x trimmers / pDACgain = 302",    "ics50 trimmers / pDACgain = 302",
                    "qvb4x trimmers / pDAChi = 303",      "ics50 trimmers / pDAChi = 303",
                    "Ostrel modules / Eref_Ostrel = 304",
                }));
}

TEST(TrimmerValues, WithoutTheBit11FlagTheIcs50AndOstrelFieldsStayAsTheyWere) {
    const std::vector<TrimmerField> fields = DistributeTrimmerValues(DistinctValues(), false);
    // Six of the eight are in "ics50 trimmers" and two in "Ostrel modules", which leaves 21.
    EXPECT_EQ(fields.size(), 29u - 8u);  // eight fields need the flag
    for (const TrimmerField& f : fields) {
        SCOPED_TRACE(f.group + " / " + f.field);
        EXPECT_NE(f.group, "ics50 trimmers");
        EXPECT_NE(f.group, "Ostrel modules");
    }
    // The second and third groups are numbered through from 1 to 8, so 301 stands at 5. The first
    // group has no line here.
    EXPECT_THAT(TrimmerListLines(DistinctValues()),
                ElementsAre("1 = 201", "2 = 202", "3 = 203", "4 = 204", "5 = 301", "6 = 302",
                            "7 = 303", "8 = 304"));
}

// The low four bits of the identity are the kind and the bits above them the version: 0x2B is kind
// 11. In these cases kind 15 alone appends model, extra and version, and there the version also
// picks the name.
TEST(TrimmerValues, DeviceTypeFollowsTheBoardAndThePldKind) {
    struct Case {
        bool ics;
        int identity;
        int model;
        int extra;
        const char* label;
    };
    const Case cases[] = {
        {false, 63, 5, 2, "Torvane Dunmere;5;2;3"},  // kind 15, version 3
        {false, 0x1F, 9, 0, "Torvane Ramsk2;9;0;1"},
        {false, 0x0F, 0, 7, "Torvane Torvane;0;7;0"},
        {true, 4, 0, 0, "Brisane "},
        {true, 0x2B, 0, 0, "Brisane 50"},  // kind 11
        {false, 4, 0, 0, "Torvane 20V"},
        {false, 6, 0, 0, "Torvane 20V"},
        {false, 7, 0, 0, "Torvane Pellix"},
        {false, 8, 0, 0, "Torvane Pellix"},
        {false, 9, 0, 0, "Torvane 4.0"},
        {false, 10, 0, 0, "Torvane Pellixi"},
        {false, 11, 0, 0, "Torvane Ramsk"},
        {false, 12, 0, 0, "Torvane 4.1"},
        {false, 14, 0, 0, "Torvane 4.2"},
        {false, 0, 0, 0, "Torvane 10V"},
        {false, 0x35, 0, 0, "Torvane 10V"},  // kind 5
        {false, 13, 0, 0, "Torvane 10V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(
            DeviceTypeLabel(c.ics, static_cast<std::uint8_t>(c.identity),
                            static_cast<std::uint8_t>(c.model), static_cast<std::uint8_t>(c.extra)),
            c.label);
    }
}

TEST(TrimmerValues, SyncRegisterBits) {
    // 9 is bits 0 and 3, 7 is bits 0 to 2: bit 3 is set while the other flags are off and clear
    // when they are all on. Without the first flag the byte is 0, even with the fourth on.
    EXPECT_EQ(SyncControlByte(true, false, false, false), 9);
    EXPECT_EQ(SyncControlByte(true, true, true, true), 7);
    EXPECT_EQ(SyncControlByte(false, false, false, true), 0);
    // Bits 0, 2 and 4 carry the three signals. The second pattern sets bits 1 and 3, which must
    // turn on none of them.
    const SyncSignals read = DecodeSyncSignals(0b10101);
    EXPECT_TRUE(read.adcStartOfConversion);
    EXPECT_TRUE(read.syncInput);
    EXPECT_TRUE(read.master);
    const SyncSignals others = DecodeSyncSignals(0b01010);
    EXPECT_FALSE(others.adcStartOfConversion || others.syncInput || others.master);
}

}  // namespace
