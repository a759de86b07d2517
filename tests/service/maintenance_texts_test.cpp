/*
 * Checks the label texts of the maintenance window against literal strings, calling each text
 * function directly with no channel or instrument. The designation is built from a set of derived
 * flags in a fixed order: model, then variants and boosters, then options. The remaining labels
 * each turn one or two plain values into a text.
 */
#include "service/maintenance_texts.h"

#include <gmock/gmock.h>

namespace {

TEST(MaintenanceTexts, DesignationJoinsModelVariantsBoostersAndOptions) {
    struct Case {
        const char* expected;
        DerivedFlags flags;
    };
    // Starts from default flags, so a row names just the flags it turns on.
    const auto with = [](auto set) {
        DerivedFlags flags;
        set(flags);
        return flags;
    };
    const Case cases[] = {
        {"Torvane", {}},
        {"Torvane.Pellix.Ostrel20+BiStat+FRA", with([](DerivedFlags& f) {
             f.IsPellix = true;
             // Edition 2 gives Ostrel20; the rows below give Ostrel10 for 1 and Ostrel100 for 3.
             // The booster text follows with no separator, so edition 3 with booster kind 3 reads
             // Ostrel100HV20.
             f.PowerEdition = 2;
             f.HasBiStat = true;
             f.HasFRA = true;
         })},
        {"GemmelS.20V", with([](DerivedFlags& f) {
             f.IsGemmelS = true;
             f.Has20V = true;
         })},
        {"GemmelS", with([](DerivedFlags& f) {
             f.IsGemmelS = true;
             f.IsBrisane = true;
         })},
        {"Dunmere.100mA.IO", with([](DerivedFlags& f) {
             f.IsDunmere = true;
             f.IsPellix = true;  // a Dunmere shows no front-end variant
             f.Is100mAVariant = true;
             f.IsIOVariant = true;
         })},
        {"Mirlo", with([](DerivedFlags& f) {
             f.IsMirlo = true;
             f.IsBrisane = true;
         })},
        {"Brisane.PellixE.Ostrel100HV20", with([](DerivedFlags& f) {
             f.IsBrisane = true;
             // PellixE wins when both Pellix flags are set.
             f.IsPellixE = true;
             f.IsPellix = true;
             f.PowerEdition = 3;
             f.BoosterKind = 3;
         })},
        {"Torvane.20V.Ostrel10HV100+LinScan+Coul+HiSens", with([](DerivedFlags& f) {
             f.Has20V = true;
             f.PowerEdition = 1;
             f.BoosterKind = 1;
             f.HasLinScan = true;
             f.HasCoul = true;
             f.HasHiSens = true;
         })},
        {"TorvaneHC10", with([](DerivedFlags& f) { f.BoosterKind = 2; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(InstrumentDesignation(c.flags), c.expected);
    }
}

TEST(MaintenanceTexts, DeviceStateAndIdentityLabels) {
    EXPECT_EQ(DeviceStateText(true, true), "Firmware running, idle mode");
    EXPECT_EQ(DeviceStateText(true, false), "Firmware running, method mode");
    EXPECT_EQ(DeviceStateText(false, true), "No firmware, upgrade mode");
    EXPECT_EQ(DeviceStateText(false, false), "No firmware, startup mode");
    EXPECT_EQ(PowerModeLabel(4), "Powermode : usb power");
    // 0xFFFB is the 16-bit word with just the bit worth 4 cleared, so the other bits do not make
    // it usb power.
    EXPECT_EQ(PowerModeLabel(0xFFFB), "Powermode : self powered");
    EXPECT_EQ(SerialLabel("A01234"), "SN : A01234");
    EXPECT_EQ(SynchronizationText(true), "Synchronized");
    EXPECT_EQ(SynchronizationText(false), "Not synchronized");
}

}  // namespace
