#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "graph/one_based_array.h"
#include "graph/z_strans.h"

class TZtGraph;

// Colours are 32-bit values laid out 0x00BBGGRR (0x0000FF red, 0xFF0000 blue).

// --- property tables ------------------------------------------------------------------------
// Each settings class lists its properties in stored order, so that the graph control's
// settings file can be written and read by name without knowing the classes.

// The alternatives of PropertyValue in this order; PropertyType(value.index()) is its type.
enum class PropertyType { Boolean, Integer, Extended, String, Color, Transform };
using PropertyValue =
    std::variant<bool, std::int32_t, long double, std::string, std::uint32_t, ttransform>;

template <class Owner>
struct PropertyInfo {
    const char* name;
    PropertyType type;
    // Value at creation; empty when it depends on the instance (the axis of an axis setting).
    std::optional<PropertyValue> initial;
    // Published: carried by the graph's settings file. Unstored ones are set by code only.
    bool stored;
    // A stored value equal to `initial` is left out of the file.
    bool omittedWhenInitial;
    PropertyValue (*get)(const Owner&);
    // Null for a read-only property. Throws std::bad_variant_access for a value of another type.
    void (*set)(Owner&, const PropertyValue&);
};

// --- settings classes -----------------------------------------------------------------------

// Texts, grid, 3-D view and window style of one graph. Owned by TZtAattributes.
class Tlegend {
public:
    std::string TitleLabel = "Title";
    std::string XaxisLabel = "X axis";
    std::string YaxisLabel = "Y axis";
    std::string ZaxisLabel = "Z axis";
    bool AxisGrid = true;
    bool Boxed3D = false;
    long double HAngle = -0.7662421106316569L;  // radians
    long double VAngle = -0.5235987755982989L;  // radians, -pi/6
    long double XaxisSize = 40;
    long double YaxisSize = 40;
    long double ZaxisSize = 40;
    std::int32_t Graphstyle1 = 0;
    std::int32_t projection = 0;
    bool originaxis = false;
    bool XYequalscale = false;

    // Axis 1 x, 2 y, 3 z; any other axis gives an empty text.
    void GetAxisLabel(std::int32_t axis, std::string& text) const;

    static std::span<const PropertyInfo<Tlegend>> Properties();
};

// Colours and drawing switches. The named colours are entries of one 21-entry table:
// 0 background, 1 data, 2..17 indexed curve colours, 18 text, 19 data background, 20 axis.
class Tcoloretc {
public:
    static constexpr int kColorCount = 21;

    Tcoloretc();

    bool Bitmapmode = true;  // draw through the off-screen bitmap
    bool GradientFill = false;
    bool Torch = false;
    bool Databgfill = true;  // fill the data area with DataBGcolor

    std::uint32_t BGcolor() const { return colors_[0]; }
    // Also becomes the background that Setlolited(false) returns to.
    void SetBGcolor(std::uint32_t color);
    std::uint32_t Datacolor() const { return colors_[1]; }
    void SetDatacolor(std::uint32_t color) { colors_[1] = color; }
    std::uint32_t Textcolor() const { return colors_[18]; }
    void SetTextcolor(std::uint32_t color) { colors_[18] = color; }
    std::uint32_t DataBGcolor() const { return colors_[19]; }
    void SetDataBGcolor(std::uint32_t color) { colors_[19] = color; }
    std::uint32_t axiscolor() const { return colors_[20]; }
    void Setaxiscolor(std::uint32_t color) { colors_[20] = color; }

    std::uint32_t SavedBGcolor() const { return savedBGcolor_; }
    bool lolited() const { return lolited_; }
    // Low-lighting paints the background 0xFFF8F8; ending it restores SavedBGcolor.
    void Setlolited(bool value);

    // Entry i for i = 0..16; entry (i + 1) mod 17 from 17 on. platform::RangeError for i < 0.
    std::uint32_t IndexedColor(std::int32_t i) const;

    static std::span<const PropertyInfo<Tcoloretc>> Properties();

private:
    std::array<std::uint32_t, kColorCount> colors_;
    std::uint32_t savedBGcolor_;
    bool lolited_ = false;
};

// Appearance of curves: lines, symbols, bars and contour shading. Owned by TZtAattributes, or
// by a data container that has appearance settings of its own.
class Tdataoutlook {
public:
    std::int32_t linestyle = 1;  // 0 none, 1 solid, 2 dotted, 3 dashed, 4 dashdot, 5 dashdotdot,
                                 // 6 indexed
    std::int32_t linesize = 1;   // pen width
    std::uint32_t linecolor = 0x000000;
    bool linecolorI = false;       // lines take their curve's indexed colour
    std::int32_t symbolstyle = 0;  // 0 none, 1 circle, 2 square, 3 triangle, 4 diamond, 5 cross,
                                   // 6..9 the filled forms, 10 indexed
    std::int32_t symbolsize = 2;
    std::uint32_t symbolcolor = 0xFF0000;
    bool symbolcolorI = false;
    std::int32_t barstyle = 0;  // 0 none, 1 bar, 2 cylinder
    std::int32_t barsize = 5;
    std::uint32_t barcolor = 0x0000FF;
    bool barcolorI = true;
    std::uint32_t Cstartcolor = 0xFFFFFF;
    std::uint32_t Cendcolor = 0xFFFFFF;
    std::int32_t contourindex = 3;  // contour reference axis: 1 X, 2 Y, 3 Z
    bool datagrid = false;
    bool datafill = false;  // show data contours
    bool bargradientfill = false;
    bool bezierlines = false;

    // Shading colour for step 0..255 between Cstartcolor and Cendcolor.
    std::uint32_t ContourColor(std::uint8_t step) const;
    bool LinesShown() const { return linestyle != 0; }
    bool SymbolsShown() const { return symbolstyle != 0; }
    bool BarsShown() const { return barstyle != 0; }
    bool LinesIndexed() const { return linestyle == 6; }
    bool SymbolsIndexed() const { return symbolstyle == 10; }

    static std::span<const PropertyInfo<Tdataoutlook>> Properties();
};

// Scaling and transform settings of one axis.
class Taxisparameters {
public:
    // axis 1 X, 2 Y, 3 Z: gives the user expression "x"/"y"/"z" and the caption "X axis" etc.
    explicit Taxisparameters(std::int32_t axis);

    bool autoscale = true;
    long double min = 0;
    long double max = 1e-15L;
    ttransform transform = ttransform::_linear;
    std::string userexpression;
    std::int32_t tickstrnr = 0;  // tick label mode, see TickLabel
    std::string AxisCaption;
    std::string UnitText;
    std::string UnitText2;

    // One unit on both sides of the axis (the left or bottom, and the right or top, text).
    void SetUnit(std::string_view unit) {
        UnitText = unit;
        UnitText2 = unit;
    }

    static std::span<const PropertyInfo<Taxisparameters>> Properties();
};

// Names an axis: its legend label, and one unit on both its sides.
inline void SetTitledAxis(Taxisparameters& axis, std::string& label, std::string_view title,
                          std::string_view unit) {
    label = title;
    axis.SetUnit(unit);
}

// The three axes' settings and the constants of the translation transforms. Set by code only.
class Taxisoutlook {
public:
    Taxisoutlook();

    Taxisparameters Xaxis;
    Taxisparameters Yaxis;
    Taxisparameters Zaxis;
    long double TransOffset = 0;
    long double TransSlope = 0;
    long double TransXSlope = 0;

    // Empties UnitText and UnitText2 of all three axes.
    void ClearUnits();

    static std::span<const PropertyInfo<Taxisoutlook>> Properties();
};

// The settings bundle of one graph: everything it shows apart from the data. Owned by the
// graph control; the plot windows read it, the option dialogs edit it.
class TZtAattributes {
public:
    static constexpr int kHiddenLineCount = 64;

    // owner: the graph control (not owned; may be none).
    explicit TZtAattributes(TZtGraph* owner = nullptr);
    TZtAattributes(const TZtAattributes&) = delete;
    TZtAattributes& operator=(const TZtAattributes&) = delete;

    // The parts that the settings file carries are mcoloretc, mlegends and mdataoutlook (their
    // stored properties); maxisoutlook and mhiddenlines start from their defaults with every
    // graph.
    Tcoloretc mcoloretc;
    Tlegend mlegends;
    Tdataoutlook mdataoutlook;
    Taxisoutlook maxisoutlook;
    TZtGraph* Owner() const { return owner_; }
    // Hidden flags of curves 1..64.
    OneBasedArray<bool, kHiddenLineCount> mhiddenlines{};

private:
    TZtGraph* owner_;
};

// Colour between start and end for step 0..255, each colour byte separately: the start byte
// moves towards the end byte by (|end - start| x step) >> 8; the fourth byte is start's.
std::uint32_t ShadeColor(std::uint8_t step, std::uint32_t start, std::uint32_t end);

// Tick label text for a tick value v (mode = tickstrnr): empty unless v >= 0.99 and v lies less
// than 0.01 above a whole number; then 0 the shortest general float form, 1 "scan n", 2 "scan m"
// with m = (1 - v) rounded, 3 "Sample" for n = 1 else "Std." followed by n - 1; other modes
// empty. Never throws: modes 1..3 leave values too large to count (2^62 and above) empty.
void TickLabel(std::int32_t mode, std::string& text, long double v);
