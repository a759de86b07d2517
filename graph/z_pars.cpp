/*
 * Supplies the starting values, property tables and small computations behind a graph's settings.
 * Each Properties() builds a table once, on its first call, and returns a span over it that stays
 * valid for the rest of the program. A generic reader or writer walks such a table and reaches the
 * object through the row's get and set pointers, which carry values as PropertyValue variants.
 * Plain members get their accessors from Field, while the colours held in a private array go
 * through their class's getters and setters. The free functions at the end blend two colours and
 * turn a tick value into its label text.
 */
#include "graph/z_pars.h"

#include <cmath>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

// Too many entries here fail to compile, but too few would silently leave the last ones 0, which
// is black. Insert nothing in the middle: the named colours are found by fixed position.
constexpr std::array<std::uint32_t, Tcoloretc::kColorCount> kDefaultColors = {
    0xFFFFFF,  // 0 background, replaced at creation
    0x000000,  // 1 data
    0x008000, 0x0000FF, 0xFF0000, 0x808080, 0x000000, 0x800000, 0x800080, 0x808000,
    0x000080, 0xC0C0C0, 0x00FF00, 0x008080, 0xFF00FF, 0xFFFF00, 0xC0C0C0, 0x808080,
    0x000000,  // 18 text
    0xC0C0C0,  // 19 data background, replaced at creation
    0x000000,  // 20 axis
};
// Used both by the constructor and as the initial value in the property table, so the two cannot
// drift apart.
constexpr std::uint32_t kBackground = 0xFFF0F0;
constexpr std::uint32_t kLowlitBackground = 0xFFF8F8;
constexpr std::uint32_t kDataBackground = 0xFFFFFF;
// Below 2^62 a tick value and 1 minus it round to a 64-bit integer.
constexpr long double kLargestCountedTick = 0x1p62L;

// Maps a member's C++ type to its tag, which must agree with the variant alternative that Get
// produces. Every std::uint32_t counts as a colour, so a plain unsigned number cannot be told
// apart from one. The last branch takes whatever remains; a type that is no alternative of
// PropertyValue still fails to compile, at the std::get in Set.
template <class T>
constexpr PropertyType TypeOf() {
    if constexpr (std::is_same_v<T, bool>)
        return PropertyType::Boolean;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return PropertyType::Integer;
    else if constexpr (std::is_same_v<T, long double>)
        return PropertyType::Extended;
    else if constexpr (std::is_same_v<T, std::string>)
        return PropertyType::String;
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return PropertyType::Color;
    else
        return PropertyType::Transform;
}

template <auto Member>
struct MemberAccess;

// Splits a pointer to member into its class and value type, so that Field needs the member as its
// only template argument.
template <class Owner, class T, T Owner::*Member>
struct MemberAccess<Member> {
    using OwnerType = Owner;
    using ValueType = T;
    static PropertyValue Get(const Owner& o) { return o.*Member; }
    // When the variant holds another type, std::get throws before the assignment and the member
    // keeps its value. Numbers are not range checked here.
    static void Set(Owner& o, const PropertyValue& v) { o.*Member = std::get<T>(v); }
};

// A property backed by a plain data member.
template <auto Member>
PropertyInfo<typename MemberAccess<Member>::OwnerType> Field(const char* name,
                                                             std::optional<PropertyValue> initial,
                                                             bool stored,
                                                             bool omittedWhenInitial = false) {
    using Access = MemberAccess<Member>;
    // The order follows the fields of PropertyInfo. The initial value repeats the member's default
    // from the class definition; change both together, or a new object will no longer match its
    // table.
    return {name,
            TypeOf<typename Access::ValueType>(),
            std::move(initial),
            stored,
            omittedWhenInitial,
            &Access::Get,
            &Access::Set};
}

// A colour property of Tcoloretc behind its getter and setter.
template <std::uint32_t (Tcoloretc::*Getter)() const, void (Tcoloretc::*Setter)(std::uint32_t)>
PropertyInfo<Tcoloretc> Colour(const char* name, std::uint32_t initial) {
    // Getter and Setter are template arguments, so the lambdas capture nothing and convert to the
    // plain function pointers of the row. Going through the setter matters for BGcolor, where
    // SetBGcolor also updates the saved background.
    return {name,
            PropertyType::Color,
            PropertyValue(initial),
            true,
            false,
            [](const Tcoloretc& o) { return PropertyValue((o.*Getter)()); },
            [](Tcoloretc& o, const PropertyValue& v) { (o.*Setter)(std::get<std::uint32_t>(v)); }};
}

constexpr const char* kAxisExpressions[] = {"x", "y", "z"};
constexpr const char* kAxisCaptions[] = {"X axis", "Y axis", "Z axis"};

// Name of axis 1..3 from a table of three; platform::RangeError for another axis.
const char* AxisName(std::int32_t axis, const char* const (&names)[3]) {
    // Checked before indexing, because the table starts at 0 while axes count from 1.
    if (axis < 1 || axis > 3) throw platform::RangeError();
    return names[axis - 1];
}

// These helpers fix the variant alternative. A bare literal such as 0x0000FF or 40 is an int and
// would be stored as Integer, contradicting a row typed Color or Extended.
PropertyValue Text(const char* s) { return PropertyValue(std::string(s)); }
PropertyValue Int(std::int32_t v) { return PropertyValue(v); }
PropertyValue Ext(long double v) { return PropertyValue(v); }
PropertyValue Rgb(std::uint32_t v) { return PropertyValue(v); }

}  // namespace

void Tlegend::GetAxisLabel(std::int32_t axis, std::string& text) const {
    switch (axis) {
        case 1:
            text = XaxisLabel;
            break;
        case 2:
            text = YaxisLabel;
            break;
        case 3:
            text = ZaxisLabel;
            break;
        default:
            // Empties the caller's string so that no text from an earlier call remains; unlike
            // AxisName, a bad axis does not throw here.
            text.clear();
    }
}

std::span<const PropertyInfo<Tlegend>> Tlegend::Properties() {
    static const PropertyInfo<Tlegend> table[] = {
        Field<&Tlegend::TitleLabel>("TitleLabel", Text("Title"), true),
        Field<&Tlegend::XaxisLabel>("XaxisLabel", Text("X axis"), true),
        Field<&Tlegend::YaxisLabel>("YaxisLabel", Text("Y axis"), true),
        Field<&Tlegend::ZaxisLabel>("ZaxisLabel", Text("Z axis"), true),
        Field<&Tlegend::AxisGrid>("AxisGrid", true, true),
        Field<&Tlegend::Boxed3D>("Boxed3D", false, true),
        Field<&Tlegend::HAngle>("HAngle", Ext(-0.7662421106316569L), true),
        Field<&Tlegend::VAngle>("VAngle", Ext(-0.5235987755982989L), true),
        Field<&Tlegend::XaxisSize>("XaxisSize", Ext(40), true),
        Field<&Tlegend::YaxisSize>("YaxisSize", Ext(40), true),
        Field<&Tlegend::ZaxisSize>("ZaxisSize", Ext(40), true),
        Field<&Tlegend::Graphstyle1>("Graphstyle1", Int(0), true),
        Field<&Tlegend::projection>("projection", Int(0), true),
        Field<&Tlegend::originaxis>("originaxis", false, true),
        Field<&Tlegend::XYequalscale>("XYequalscale", false, true),
    };
    return table;
}

Tcoloretc::Tcoloretc() : colors_(kDefaultColors), savedBGcolor_(kBackground) {
    colors_[0] = kBackground;
    colors_[19] = kDataBackground;
}

// While low-lighting is off, the saved background equals entry 0, so returning early for an equal
// colour loses nothing. A different colour set during low-lighting shows at once and is also what
// ending it restores.
void Tcoloretc::SetBGcolor(std::uint32_t color) {
    if (color == colors_[0]) return;
    colors_[0] = color;
    savedBGcolor_ = color;
}

void Tcoloretc::Setlolited(bool value) {
    if (value == lolited_) return;
    // Writes entry 0 directly, since SetBGcolor would overwrite the saved colour that is needed to
    // end low-lighting.
    colors_[0] = value ? kLowlitBackground : savedBGcolor_;
    lolited_ = value;
}

std::uint32_t Tcoloretc::IndexedColor(std::int32_t i) const {
    if (i < 0) throw platform::RangeError();
    if (i <= 16) return colors_[static_cast<std::size_t>(i)];
    // Wraps round the first 17 entries: 17 gives entry 1 and 32 gives entry 16. The sum is widened
    // to 64 bits because adding 1 to the largest 32-bit index would overflow.
    return colors_[static_cast<std::size_t>((std::int64_t{i} + 1) % 17)];
}

// The lolited row has a null setter, so code that writes through this table must test set before
// calling it.
std::span<const PropertyInfo<Tcoloretc>> Tcoloretc::Properties() {
    static const PropertyInfo<Tcoloretc> table[] = {
        Field<&Tcoloretc::Bitmapmode>("Bitmapmode", true, true),
        Field<&Tcoloretc::GradientFill>("GradientFill", false, true),
        Field<&Tcoloretc::Torch>("Torch", false, true),
        Field<&Tcoloretc::Databgfill>("Databgfill", true, true),
        Colour<&Tcoloretc::BGcolor, &Tcoloretc::SetBGcolor>("BGcolor", kBackground),
        Colour<&Tcoloretc::Textcolor, &Tcoloretc::SetTextcolor>("Textcolor", 0x000000),
        Colour<&Tcoloretc::Datacolor, &Tcoloretc::SetDatacolor>("Datacolor", 0x000000),
        Colour<&Tcoloretc::DataBGcolor, &Tcoloretc::SetDataBGcolor>("DataBGcolor", kDataBackground),
        Colour<&Tcoloretc::axiscolor, &Tcoloretc::Setaxiscolor>("axiscolor", 0x000000),
        {"lolited", PropertyType::Boolean, PropertyValue(false), false, false,
         [](const Tcoloretc& o) { return PropertyValue(o.lolited()); }, nullptr},
    };
    return table;
}

std::uint32_t Tdataoutlook::ContourColor(std::uint8_t step) const {
    return ShadeColor(step, Cstartcolor, Cendcolor);
}

// Of these rows only linestyle is omitted when initial: a settings file without it stands for
// style 1, so a new default would change what such files mean.
std::span<const PropertyInfo<Tdataoutlook>> Tdataoutlook::Properties() {
    static const PropertyInfo<Tdataoutlook> table[] = {
        Field<&Tdataoutlook::Cstartcolor>("Cstartcolor", Rgb(0xFFFFFF), true),
        Field<&Tdataoutlook::Cendcolor>("Cendcolor", Rgb(0xFFFFFF), true),
        Field<&Tdataoutlook::contourindex>("contourindex", Int(3), true),
        Field<&Tdataoutlook::linecolor>("linecolor", Rgb(0x000000), true),
        Field<&Tdataoutlook::symbolcolor>("symbolcolor", Rgb(0xFF0000), true),
        Field<&Tdataoutlook::barcolor>("barcolor", Rgb(0x0000FF), true),
        Field<&Tdataoutlook::linecolorI>("linecolorI", false, true),
        Field<&Tdataoutlook::symbolcolorI>("symbolcolorI", false, true),
        Field<&Tdataoutlook::barcolorI>("barcolorI", true, true),
        Field<&Tdataoutlook::linestyle>("linestyle", Int(1), true, true),
        Field<&Tdataoutlook::symbolstyle>("symbolstyle", Int(0), true),
        Field<&Tdataoutlook::barstyle>("barstyle", Int(0), true),
        Field<&Tdataoutlook::linesize>("linesize", Int(1), true),
        Field<&Tdataoutlook::symbolsize>("symbolsize", Int(2), true),
        Field<&Tdataoutlook::barsize>("barsize", Int(5), true),
        Field<&Tdataoutlook::datagrid>("datagrid", false, true),
        Field<&Tdataoutlook::datafill>("datafill", false, true),
        Field<&Tdataoutlook::bargradientfill>("bargradientfill", false, true),
        Field<&Tdataoutlook::bezierlines>("bezierlines", false, true),
    };
    return table;
}

Taxisparameters::Taxisparameters(std::int32_t axis)
    : userexpression(AxisName(axis, kAxisExpressions)),
      AxisCaption(AxisName(axis, kAxisCaptions)) {}

// The expression and caption depend on the axis number given to the constructor, hence no common
// initial value for them.
std::span<const PropertyInfo<Taxisparameters>> Taxisparameters::Properties() {
    static const PropertyInfo<Taxisparameters> table[] = {
        Field<&Taxisparameters::autoscale>("autoscale", true, true),
        Field<&Taxisparameters::min>("min", Ext(0), true),
        Field<&Taxisparameters::max>("max", Ext(1e-15L), true),
        Field<&Taxisparameters::transform>("transform", PropertyValue(ttransform::_linear), true),
        Field<&Taxisparameters::userexpression>("userexpression", std::nullopt, true),
        Field<&Taxisparameters::tickstrnr>("tickstrnr", Int(0), true),
        Field<&Taxisparameters::AxisCaption>("AxisCaption", std::nullopt, false),
        Field<&Taxisparameters::UnitText>("UnitText", Text(""), false),
        Field<&Taxisparameters::UnitText2>("UnitText2", Text(""), false),
    };
    return table;
}

Taxisoutlook::Taxisoutlook() : Xaxis(1), Yaxis(2), Zaxis(3) {}

void Taxisoutlook::ClearUnits() {
    for (Taxisparameters* axis : {&Xaxis, &Yaxis, &Zaxis}) {
        axis->UnitText.clear();
        axis->UnitText2.clear();
    }
}

// Holds only the translation constants; the settings of the three axes are reached through
// Taxisparameters::Properties on each axis object.
std::span<const PropertyInfo<Taxisoutlook>> Taxisoutlook::Properties() {
    static const PropertyInfo<Taxisoutlook> table[] = {
        Field<&Taxisoutlook::TransOffset>("TransOffset", Ext(0), false),
        Field<&Taxisoutlook::TransSlope>("TransSlope", Ext(0), false),
        Field<&Taxisoutlook::TransXSlope>("TransXSlope", Ext(0), false),
    };
    return table;
}

TZtAattributes::TZtAattributes(TZtGraph* owner) : owner_(owner) {}

std::uint32_t ShadeColor(std::uint8_t step, std::uint32_t start, std::uint32_t end) {
    std::uint32_t result = start & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int from = static_cast<int>((start >> shift) & 0xFF);
        const int to = static_cast<int>((end >> shift) & 0xFF);
        // Taking the absolute difference keeps the shift on a non-negative number and rounds
        // towards the start in both directions. From 0 to 255, step 128 moves 127 and step 255
        // moves 254, so a byte that differs stops one short of the end.
        const int move = (std::abs(to - from) * step) >> 8;
        const int byte = to >= from ? from + move : from - move;
        result |= static_cast<std::uint32_t>(byte) << shift;
    }
    return result;
}

void TickLabel(std::int32_t mode, std::string& text, long double v) {
    text.clear();
    // 3.005 passes and 2.995 does not, its fraction being 0.995. The condition is negated as a
    // whole so that a NaN, which fails every comparison, also leaves the text empty.
    if (!(std::fabs(platform::Frac(v)) < 0.01L && v >= 0.99L)) return;
    if (mode == 0) {
        // Receives v unrounded and returns before the size limit, which only the integer
        // conversions need.
        text = platform::FloatToStr(v);
        return;
    }
    // Labels are drawn, and drawing never raises: a tick value too large for any scan or
    // standard number gets no label rather than a range error.
    if (!(v < kLargestCountedTick)) return;
    const std::int64_t n = platform::Round(v);
    switch (mode) {
        case 1:
            text = "scan " + platform::IntToStr(n);
            break;
        case 2:
            // Counts downwards from the first tick: v = 1 gives "scan 0" and v = 5 gives "scan
            // -4".
            text = "scan " + platform::IntToStr(platform::Round(1 - v));
            break;
        case 3:
            // The tests above leave n at 1 or more, so standards start at 1: n = 4 gives "Std.3".
            text = n == 1 ? "Sample" : "Std." + platform::IntToStr(n - 1);
            break;
        default:
            break;
    }
}
