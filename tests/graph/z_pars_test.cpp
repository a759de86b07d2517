/*
 * Checks the settings classes of a graph: colours, legend, axes, data look and the bundle that
 * holds them. The first tests pin default values and small rules directly on the objects. The
 * table tests then read and write the same objects through their Properties() entries, whose
 * names, order, types and initial values have to agree with the classes. Tests build their own
 * objects and share no state.
 */
#include "graph/z_pars.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace {

using testing::ElementsAre;

// Owner is deduced from the span's element type, so the argument must be exactly such a span;
// another container would not convert during deduction.
template <class Owner>
std::vector<std::string> Names(std::span<const PropertyInfo<Owner>> table) {
    std::vector<std::string> names;
    for (const auto& p : table) names.push_back(p.name);
    return names;
}

// Every property's getter answers its declared initial value on a new object, and its declared
// type matches the value it answers; catches a table drifting from the class.
template <class Owner>
void ExpectTableMatchesNewObject(const Owner& fresh) {
    for (const auto& p : Owner::Properties()) {
        SCOPED_TRACE(p.name);
        const PropertyValue value = p.get(fresh);
        // The variant's index is cast straight to PropertyType, so the enumerators must keep the
        // same order as the alternatives of PropertyValue. Adding a type to one means adding it at
        // the same place in the other.
        EXPECT_EQ(static_cast<PropertyType>(value.index()), p.type);
        // An entry may come without an initial value; then its type alone is checked.
        if (p.initial) {
            EXPECT_TRUE(value == *p.initial);
        }
    }
}

TEST(Tcoloretc, NewColoursAndIndexedColours) {
    const Tcoloretc colors;
    EXPECT_EQ(colors.BGcolor(), 0xFFF0F0u);
    EXPECT_EQ(colors.SavedBGcolor(), 0xFFF0F0u);
    EXPECT_EQ(colors.DataBGcolor(), 0xFFFFFFu);
    EXPECT_EQ(colors.Datacolor(), 0x000000u);
    EXPECT_EQ(colors.Textcolor(), 0x000000u);
    EXPECT_EQ(colors.axiscolor(), 0x000000u);
    EXPECT_TRUE(colors.Bitmapmode);
    EXPECT_FALSE(colors.GradientFill);
    EXPECT_FALSE(colors.Torch);
    EXPECT_TRUE(colors.Databgfill);
    EXPECT_FALSE(colors.lolited());

    struct Case {
        std::int32_t i;
        std::uint32_t color;
    };
    // The wrap is not a plain modulo: 17 to 32 fall back by 16, as 17 gives entry 1 and 32 gives
    // entry 16, while 33 gives the background entry 0 and not entry 1.
    const Case cases[] = {
        {0, 0xFFF0F0},                                                  // the background entry
        {1, 0x000000},                                                  // data colour
        {2, 0x008000},                                                  // first curve colour
        {3, 0x0000FF},  {9, 0x808000}, {16, 0xC0C0C0}, {17, 0x000000},  // wraps to entry 1
        {18, 0x008000},                                                 // entry 2
        {32, 0xC0C0C0},                                                 // entry 16
        {33, 0xFFF0F0},                                                 // entry 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(colors.IndexedColor(c.i), c.color);
    }
    // A negative index is refused and does not wrap.
    EXPECT_THROW(colors.IndexedColor(-1), platform::RangeError);
}

TEST(Tcoloretc, LowlightingReturnsToTheLastSetBackground) {
    Tcoloretc colors;
    colors.Setlolited(true);
    // Low-lighting shows a lighter background, 0xFFF8F8 for 0xFFF0F0, without losing the colour
    // that was set.
    EXPECT_EQ(colors.BGcolor(), 0xFFF8F8u);
    colors.Setlolited(false);
    EXPECT_EQ(colors.BGcolor(), 0xFFF0F0u);

    colors.Setlolited(true);
    // Setting a background in this state replaces the remembered colour, so switching off leads to
    // red and not to the initial 0xFFF0F0. Entry 0 of the indexed colours follows.
    colors.SetBGcolor(0x0000FF);  // red while low-lit
    colors.Setlolited(false);
    EXPECT_EQ(colors.BGcolor(), 0x0000FFu);
    EXPECT_EQ(colors.IndexedColor(0), 0x0000FFu);
    EXPECT_FALSE(colors.lolited());
}

TEST(ShadeColor, MovesEachByteTowardsTheEnd) {
    struct Case {
        std::uint8_t step;
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t shade;
    };
    // A byte moves by its distance to the end times step, shifted right by 8. As step is at most
    // 255, a byte that has to move never quite reaches the end colour: 255 gives 0xFE, not 0xFF.
    const Case cases[] = {
        {0, 0x000000, 0xFFFFFF, 0x000000},
        {128, 0x000000, 0xFFFFFF, 0x7F7F7F},        // 255 x 128 >> 8 = 127
        {255, 0x000000, 0xFFFFFF, 0xFEFEFE},        // 255 x 255 >> 8 = 254
        {128, 0xFFFFFF, 0x000000, 0x808080},        // downwards: 255 - 127
        {128, 0x00FF00, 0x0000FF, 0x00807F},        // red up, green down, blue stays
        {200, 0x12345678, 0x00345678, 0x12345678},  // fourth byte is the start's
    };
    for (const Case& c : cases) {
        // The step is an 8-bit type and would be printed as a character without the cast to int.
        SCOPED_TRACE(testing::Message() << int(c.step) << " " << std::hex << c.start);
        EXPECT_EQ(ShadeColor(c.step, c.start, c.end), c.shade);
    }
    Tdataoutlook outlook;
    outlook.Cstartcolor = 0x000000;
    outlook.Cendcolor = 0xFFFFFF;
    // The same shade as the second row above, with the two ends taken from the outlook's own
    // colours.
    EXPECT_EQ(outlook.ContourColor(128), 0x7F7F7Fu);
}

TEST(TickLabel, LabelsOnlyWholeTickValues) {
    struct Case {
        std::int32_t mode;
        long double v;
        const char* text;
    };
    // A value counts as whole when it lies on or slightly above an integer: 3.004 becomes "scan
    // 3", whereas 2.995 gives no label. Mode 0 prints the value itself, mode 2 turns 3 into -2,
    // and mode 3 names 1 "Sample" and numbers the rest one lower, so 4 is "Std.3". The unknown
    // mode 4 gives an empty text.
    const Case cases[] = {
        {1, 3.004L, "scan 3"}, {1, 0.5L, ""},       {1, 2.5L, ""},          {1, 2.995L, ""},
        {1, 0.995L, ""},       {1, 1.0L, "scan 1"}, {3, 1.0L, "Sample"},    {3, 4.0L, "Std.3"},
        {2, 3.0L, "scan -2"},  {0, 2.0L, "2"},      {0, 12.005L, "12.005"}, {4, 5.0L, ""},
        {0, 1e20L, "1E20"},    {1, 1e20L, ""},      {2, 1e20L, ""},         {3, 1e20L, ""},
        {0, -3.0L, ""},  // below 0.99; the 1e20 rows: too large to count, yet drawn quietly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << static_cast<double>(c.v));
        // Starting from a text that is not empty shows that the rows without a label really clear
        // the string.
        std::string text = "old";
        TickLabel(c.mode, text, c.v);
        EXPECT_EQ(text, c.text);
    }
}

TEST(Tlegend, DefaultsAndAxisLabels) {
    const Tlegend legend;
    EXPECT_EQ(legend.TitleLabel, "Title");
    EXPECT_TRUE(legend.AxisGrid);
    // Compared exactly, in long double; a default rounded to double would not match this literal.
    // VAngle is compared with a tolerance because the expected value is itself computed in double.
    EXPECT_EQ(legend.HAngle, -0.7662421106316569L);
    EXPECT_NEAR(static_cast<double>(legend.VAngle), -3.14159265358979 / 6, 1e-15);
    EXPECT_EQ(legend.XaxisSize, 40.0L);
    EXPECT_EQ(legend.Graphstyle1, 0);

    // Axes are numbered from 1 to 3. The numbers on either side, 0 and 4, give an empty text and
    // do not throw.
    const char* expected[] = {"", "X axis", "Y axis", "Z axis", ""};
    for (std::int32_t axis = 0; axis <= 4; ++axis) {
        SCOPED_TRACE(axis);
        std::string text = "old";
        legend.GetAxisLabel(axis, text);
        EXPECT_EQ(text, expected[axis]);
    }
}

TEST(Taxisparameters, NewAxesScaleAutomatically) {
    const Taxisoutlook axes;
    const Taxisparameters* all[] = {&axes.Xaxis, &axes.Yaxis, &axes.Zaxis};
    const char* expressions[] = {"x", "y", "z"};
    const char* captions[] = {"X axis", "Y axis", "Z axis"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(all[i]->autoscale);
        EXPECT_EQ(all[i]->min, 0.0L);
        // The upper limit lies a hair above the lower one, so even the unset range has a span
        // greater than zero.
        EXPECT_EQ(all[i]->max, 1e-15L);
        EXPECT_EQ(all[i]->transform, ttransform::_linear);
        // The default expression is the axis's own variable, which leaves the value as it is.
        EXPECT_EQ(all[i]->userexpression, expressions[i]);
        EXPECT_EQ(all[i]->AxisCaption, captions[i]);
        EXPECT_EQ(all[i]->tickstrnr, 0);
        // The joined text is empty only if both unit strings are.
        EXPECT_EQ(all[i]->UnitText + all[i]->UnitText2, "");
    }
    EXPECT_EQ(axes.TransOffset, 0.0L);
    EXPECT_EQ(axes.TransSlope, 0.0L);
    EXPECT_EQ(axes.TransXSlope, 0.0L);
    // Unlike the label lookup above, the constructor throws for an axis number out of range.
    EXPECT_THROW(Taxisparameters(4), platform::RangeError);

    Taxisoutlook units;
    // Both unit strings are covered, UnitText on two axes and UnitText2 on the third; clearing
    // them must leave the captions alone.
    units.Xaxis.UnitText = "V";
    units.Yaxis.UnitText2 = "A";
    units.Zaxis.UnitText = "Hz";
    units.ClearUnits();
    EXPECT_EQ(units.Xaxis.UnitText + units.Yaxis.UnitText2 + units.Zaxis.UnitText, "");
    EXPECT_EQ(units.Xaxis.AxisCaption, "X axis");
}

TEST(Tdataoutlook, StyleQueries) {
    Tdataoutlook outlook;
    EXPECT_TRUE(outlook.LinesShown());
    EXPECT_FALSE(outlook.SymbolsShown());
    EXPECT_FALSE(outlook.BarsShown());
    // Lines and symbols have different codes for taking their colour by curve index: 6 for the
    // line style, 10 for the symbol style. Line style 0 means no line.
    outlook.linestyle = 6;
    outlook.symbolstyle = 10;
    EXPECT_TRUE(outlook.LinesIndexed());
    EXPECT_TRUE(outlook.SymbolsIndexed());
    outlook.linestyle = 0;
    EXPECT_FALSE(outlook.LinesShown());
}

TEST(PropertyTables, ListStoredPropertiesInStoredOrder) {
    // ElementsAre compares position by position, so moving an entry fails here just as a missing
    // one does.
    EXPECT_THAT(Names(Tdataoutlook::Properties()),
                ElementsAre("Cstartcolor", "Cendcolor", "contourindex", "linecolor", "symbolcolor",
                            "barcolor", "linecolorI", "symbolcolorI", "barcolorI", "linestyle",
                            "symbolstyle", "barstyle", "linesize", "symbolsize", "barsize",
                            "datagrid", "datafill", "bargradientfill", "bezierlines"));
    EXPECT_THAT(Names(Tcoloretc::Properties()),
                ElementsAre("Bitmapmode", "GradientFill", "Torch", "Databgfill", "BGcolor",
                            "Textcolor", "Datacolor", "DataBGcolor", "axiscolor", "lolited"));
    EXPECT_THAT(Names(Tlegend::Properties()),
                ElementsAre("TitleLabel", "XaxisLabel", "YaxisLabel", "ZaxisLabel", "AxisGrid",
                            "Boxed3D", "HAngle", "VAngle", "XaxisSize", "YaxisSize", "ZaxisSize",
                            "Graphstyle1", "projection", "originaxis", "XYequalscale"));

    // Only linestyle is left out at its default; lolited is read-only and never stored.
    for (const auto& p : Tdataoutlook::Properties()) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(p.stored);
        EXPECT_EQ(p.omittedWhenInitial, std::string(p.name) == "linestyle");
    }
    // Found by position, so lolited has to stay the last entry of the table. Its null setter means
    // that code writing through a table must test set before calling it.
    const auto& lolited = Tcoloretc::Properties().back();
    EXPECT_FALSE(lolited.stored);
    EXPECT_EQ(lolited.set, nullptr);
    // None of the entries at this level is stored, whereas in the table of a single axis just the
    // caption and the two unit texts are left out.
    for (const auto& p : Taxisoutlook::Properties()) EXPECT_FALSE(p.stored) << p.name;
    std::vector<std::string> unstored;
    for (const auto& p : Taxisparameters::Properties())
        if (!p.stored) unstored.push_back(p.name);
    EXPECT_THAT(unstored, ElementsAre("AxisCaption", "UnitText", "UnitText2"));
}

TEST(PropertyTables, InitialValuesMatchNewObjects) {
    ExpectTableMatchesNewObject(Tlegend());
    ExpectTableMatchesNewObject(Tcoloretc());
    ExpectTableMatchesNewObject(Tdataoutlook());
    ExpectTableMatchesNewObject(Taxisparameters(2));
    ExpectTableMatchesNewObject(Taxisoutlook());
}

TEST(PropertyTables, SettersGoThroughTheClass) {
    Tcoloretc colors;
    for (const auto& p : Tcoloretc::Properties())
        if (std::string(p.name) == "BGcolor") p.set(colors, PropertyValue(std::uint32_t{0xFF}));
    EXPECT_EQ(colors.SavedBGcolor(), 0xFFu);  // the setter's side effect ran

    Tlegend legend;
    for (const auto& p : Tlegend::Properties())
        if (std::string(p.name) == "Graphstyle1") {
            p.set(legend, PropertyValue(std::int32_t{3}));
            // A value of the wrong type throws and leaves the property as it was: the 3 set just
            // before is still there at the end.
            EXPECT_THROW(p.set(legend, PropertyValue(std::string("3"))), std::bad_variant_access);
        }
    EXPECT_EQ(legend.Graphstyle1, 3);
}

TEST(TZtAattributes, NewBundleHasDefaultParts) {
    const TZtAattributes settings;
    EXPECT_EQ(settings.Owner(), nullptr);
    for (bool hidden : settings.mhiddenlines) EXPECT_FALSE(hidden);
    TZtAattributes hiding;
    // The flags are indexed by curve number, starting at 1. Index 64 is therefore the last valid
    // one, although the size is 64, and both 0 and 65 throw.
    hiding.mhiddenlines[64] = true;  // flags of curves 1..64
    EXPECT_EQ(hiding.mhiddenlines.size(), 64u);
    EXPECT_TRUE(hiding.mhiddenlines[64]);
    // The cast discards the result explicitly, as the access is made just for its exception.
    EXPECT_THROW(static_cast<void>(hiding.mhiddenlines[0]), platform::RangeError);
    EXPECT_THROW(static_cast<void>(hiding.mhiddenlines[65]), platform::RangeError);
    EXPECT_EQ(settings.mlegends.TitleLabel, "Title");
    EXPECT_EQ(settings.mcoloretc.BGcolor(), 0xFFF0F0u);
    EXPECT_EQ(settings.mdataoutlook.linestyle, 1);
    EXPECT_EQ(settings.maxisoutlook.Zaxis.userexpression, "z");
}

}  // namespace
