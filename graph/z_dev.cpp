/*
 * Runs drawing passes for one graph: a Begin call chooses where drawing goes, resets pens, brush
 * and font, and the primitives then draw on that target until EndPaint. With bitmap mode on, a
 * window pass draws on an off-screen bitmap that EndPaint copies to the window, and that bitmap
 * can later be resumed or drawn over. LineTo may hold back lines that stay in one pixel column, so
 * whatever changes the pen or the position must first draw the pending run. Text goes through font
 * kinds scaled to the window width, and marked-up text is split into runs that each advance the
 * current position.
 */
#include "graph/z_dev.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "graph/z_pars.h"
#include "graph/z_shades.h"
#include "platform/errors.h"
#include "platform/rounding.h"

namespace {

constexpr std::int32_t kFullFontScaleWidth = 401;
constexpr std::int32_t kFullFontScale = 1000;
constexpr std::int32_t kDefaultPixelsPerInch = 96;
constexpr long double kScriptShrink = 0.707L;
constexpr std::int32_t kGradientCenterX = 200;

// Used while CurrentPen is 0, which is the state after ResetState until a pen is selected.
constexpr DrawPen kDefaultPen{0x000000, 0, PenStyle::Solid};
// The position in this table is the style index SetDataPen takes, so the order must not change.
constexpr PenStyle kLineStyles[] = {PenStyle::Null, PenStyle::Solid,   PenStyle::Dot,
                                    PenStyle::Dash, PenStyle::DashDot, PenStyle::DashDotDot};

// The font height is FontScale / divisor: at the full scale of 1000, divisor 60 gives 16 and 45
// gives 22.
struct FontKind {
    TextHAlign h;
    TextVAlign v;
    std::int32_t divisor;
    bool vertical;  // escapement 900
};

// Kinds 1..11; kind 11 turns by TextAngle, and every unlisted kind is kind 6.
constexpr FontKind kFontKinds[] = {
    {TextHAlign::Left, TextVAlign::Bottom, 60, false},     // 0 and others
    {TextHAlign::Centre, TextVAlign::Top, 60, false},      // 1
    {TextHAlign::Right, TextVAlign::Baseline, 60, false},  // 2
    {TextHAlign::Left, TextVAlign::Bottom, 45, false},     // 3
    {TextHAlign::Left, TextVAlign::Top, 50, true},         // 4
    {TextHAlign::Left, TextVAlign::Bottom, 45, false},     // 5
    {TextHAlign::Left, TextVAlign::Bottom, 60, false},     // 6
    {TextHAlign::Right, TextVAlign::Top, 60, false},       // 7
    {TextHAlign::Right, TextVAlign::Baseline, 60, false},  // 8
    {TextHAlign::Left, TextVAlign::Top, 60, false},        // 9
    {TextHAlign::Left, TextVAlign::Baseline, 60, false},   // 10
    {TextHAlign::Left, TextVAlign::Bottom, 60, false},     // 11
};
constexpr std::int32_t kVerticalEscapement = 900;
constexpr std::int32_t kAngledKind = 11;

// Must run before a pen number is turned into an array index, because pen 0 would become -1 and
// wrap to a huge unsigned value.
void CheckPen(std::int32_t pen) {
    if (pen < 1 || pen > TZDdevice::kPenCount) throw platform::RangeError();
}

// The letters of the Symbol font, a..z and A..Z, as the Greek characters they show.
constexpr const char* kGreekLower[26] = {"α", "β", "χ", "δ", "ε", "φ", "γ", "η", "ι",
                                         "ϕ", "κ", "λ", "μ", "ν", "ο", "π", "θ", "ρ",
                                         "σ", "τ", "υ", "ϖ", "ω", "ξ", "ψ", "ζ"};
constexpr const char* kGreekUpper[26] = {"Α", "Β", "Χ", "Δ", "Ε", "Φ", "Γ", "Η", "Ι",
                                         "ϑ", "Κ", "Λ", "Μ", "Ν", "Ο", "Π", "Θ", "Ρ",
                                         "Σ", "Τ", "Υ", "ς", "Ω", "Ξ", "Ψ", "Ζ"};

// Each letter is replaced by a string, not a char, as the Greek characters take several bytes; the
// result can be longer than the input. Digits, spaces and signs pass unchanged, so "ab1" becomes
// "αβ1".
std::string GreekText(std::string_view latin) {
    std::string out;
    for (char c : latin) {
        if (c >= 'a' && c <= 'z')
            out += kGreekLower[c - 'a'];
        else if (c >= 'A' && c <= 'Z')
            out += kGreekUpper[c - 'A'];
        else
            out += c;
    }
    return out;
}

std::int32_t RoundToInt(long double v) { return static_cast<std::int32_t>(platform::Round(v)); }

// Kind 0 and every kind outside 1..11 read as kind 0.
const FontKind& KindOf(std::int32_t kind) {
    return kFontKinds[kind >= 1 && kind <= kAngledKind ? static_cast<std::size_t>(kind) : 0];
}

}  // namespace

TZDbitmap::TZDbitmap(TZDdevice& device) : device_(device) {}

void TZDbitmap::Release() { bitmap_.reset(); }

// The box corners are inclusive: {0, 0, 799, 599} makes an 800 by 600 bitmap. The old bitmap is
// released first, so the two never exist together. After a failure Width and Height already hold
// the new size, but the missing bitmap makes SizeChanged return true and the next pass tries
// again.
bool TZDbitmap::Allocate(IDrawWindow& window, const PixelRect& box) {
    Release();
    Width = box.right - box.left + 1;
    Height = box.bottom - box.top + 1;
    bitmap_ = window.CreateBitmap(Width, Height);
    if (bitmap_ == nullptr) return false;
    ++allocations_;
    bitmap_->Target().FillRect({0, 0, Width, Height}, 0xFFFFFF);
    return true;
}

// Not a mere query: a true result has already dropped the bitmap and taken the new size, so the
// caller must allocate next.
bool TZDbitmap::SizeChanged(std::int32_t width, std::int32_t height) {
    if (width == Width && height == Height && bitmap_ != nullptr) return false;
    Release();
    Width = width;
    Height = height;
    return true;
}

IDrawTarget* TZDbitmap::Prepare(IDrawWindow& window, IDrawTarget& windowTarget) {
    const PixelRect client = window.ClientRect();
    if (SizeChanged(client.right + 1, client.bottom + 1) &&
        !Allocate(window, {0, 0, client.right, client.bottom}))
        return nullptr;
    // Set only once a bitmap exists. It is the target Flush copies to, so each pass needs its own
    // Prepare.
    targetDC_ = &windowTarget;
    return &bitmap_->Target();
}

void TZDbitmap::Flush() {
    if (bitmap_ == nullptr || targetDC_ == nullptr) return;
    bitmap_->CopyTo(*targetDC_, {0, 0});
    // Forgotten after the copy, so that no pointer to a finished pass's target remains and a
    // second Flush does nothing.
    targetDC_ = nullptr;
}

TZDdevice::TZDdevice(const Tcoloretc& colors) : colors_(colors) {}

TZDdevice::~TZDdevice() = default;

const DrawPen& TZDdevice::Pen(std::int32_t i) const {
    CheckPen(i);
    return pens_[static_cast<std::size_t>(i - 1)];
}

IDrawTarget& TZDdevice::Dc() const {
    if (dc_ == nullptr) throw std::logic_error("drawing outside a drawing pass");
    return *dc_;
}

// Colours are read afresh here, so a colour change shows from the next pass on, and pens altered
// during a pass do not outlive it. The line position, LastPoint and the column run are not
// touched, which lets EndPaint and the Begin calls use this without losing a line's trail.
void TZDdevice::ResetState() {
    pens_ = {DrawPen{colors_.Datacolor(), 0, PenStyle::Solid},
             DrawPen{colors_.axiscolor(), 0, PenStyle::Solid},
             DrawPen{colors_.Datacolor(), 0, PenStyle::Dot}, DrawPen{0xE0E0E0, 0, PenStyle::Solid},
             DrawPen{0xFFB0B0, 0, PenStyle::Dot}};
    CurrentPen = 0;
    CurrentFont = 0;
    CurrentBrush = 0;
    brush_ = DrawBrush{};
    font_ = DrawFont{};
    hAlign_ = TextHAlign::Left;
    vAlign_ = TextVAlign::Top;
    textColor_ = colors_.Textcolor();
}

void TZDdevice::BeginPaint(IDrawWindow& window, IDrawTarget* paintContext) {
    // Cleared first and set again only at the end, so a pass that is broken off by an exception
    // does not leave a half-made picture marked as resumable.
    pictureKept_ = false;
    externalDC_ = paintContext;
    SkipDistance = 0;
    window_ = &window;
    IDrawTarget& windowTarget = paintContext != nullptr ? *paintContext : window.Target();
    // The window itself is the fallback: it stays the target when bitmap mode is off or the bitmap
    // could not be made.
    dc_ = &windowTarget;
    BitmapInUse = false;
    if (colors_.Bitmapmode) {
        if (bitmap_ == nullptr) bitmap_ = std::make_unique<TZDbitmap>(*this);
        if (IDrawTarget* memory = bitmap_->Prepare(window, windowTarget)) {
            dc_ = memory;
            BitmapInUse = true;
        }
    } else {
        bitmap_.reset();
    }
    ResetState();
    // The drawing area has to be known before FillBackground, which fills exactly DrawRect.
    TakeWindowRect(window.ClientRect());
    dc_->SetClip({});
    FillBackground();
    OverlayMode = false;
    pictureKept_ = BitmapInUse;
}

void TZDdevice::TakeWindowRect(const PixelRect& client) {
    DrawRect = client;
    const std::int32_t width = DrawRect.right - DrawRect.left;
    // Below the full width the scale shrinks in proportion: a width of 200 gives 500, and 400
    // gives 1000, so there is no jump where the constant takes over at 401.
    FontScale = width >= kFullFontScaleWidth ? kFullFontScale : 5 * width / 2;
}

bool TZDdevice::BeginResume(IDrawWindow& window) {
    if (!pictureKept_ || &window != window_ || !colors_.Bitmapmode || bitmap_ == nullptr)
        return false;
    const PixelRect client = window.ClientRect();
    // The size is compared before Prepare is called, because Prepare would replace a bitmap of the
    // wrong size and the picture in it would be lost. With equal sizes it returns the existing
    // bitmap untouched.
    if (client.right + 1 != bitmap_->Width || client.bottom + 1 != bitmap_->Height) return false;
    IDrawTarget* memory = bitmap_->Prepare(window, window.Target());
    if (memory == nullptr) return false;
    externalDC_ = nullptr;
    SkipDistance = 0;
    dc_ = memory;
    BitmapInUse = true;
    // Pens and font start anew even though the picture stays, so the caller must select them again
    // before going on with a line through ResumeTrail.
    ResetState();
    TakeWindowRect(client);
    dc_->SetClip({});
    OverlayMode = false;
    return true;
}

void TZDdevice::BeginOnDC(IDrawTarget& context, std::int32_t width, std::int32_t height) {
    // The mapping of a pass on another target is not the kept picture's.
    pictureKept_ = false;
    externalDC_ = &context;
    SkipDistance = 0;
    dc_ = &context;
    ResetState();
    // Keeps EndPaint from copying the off-screen bitmap when the pass went to another target.
    BitmapInUse = false;
    DrawRect = {0, 0, width, height};
    dc_->SetClip({});
    FillBackground();
    OverlayMode = false;
}

// Draws into the bitmap when the last pass used one, so that EndPaint copies picture and overlay
// to the window together. The bitmap then no longer holds the plain picture, which is why
// pictureKept_ is cleared. DrawRect, FontScale and SkipDistance keep their values from the pass
// before.
void TZDdevice::BeginOverlay() {
    if (window_ == nullptr) throw std::logic_error("overlay before any paint");
    pictureKept_ = false;
    externalDC_ = nullptr;
    dc_ = &window_->Target();
    if (BitmapInUse && bitmap_ != nullptr) {
        if (IDrawTarget* memory = bitmap_->Prepare(*window_, window_->Target())) dc_ = memory;
    }
    ResetState();
    OverlayMode = true;
}

void TZDdevice::EndPaint() {
    if (dc_ == nullptr) return;
    // Comes first because the pending column run still needs the target and the pen it was
    // gathered with; ResetState would change the pen. The flush has to follow, or the last lines
    // would be missing from the window. A second EndPaint returns early, as dc_ is then null.
    SetColumnFolding(false);
    dc_->SetClip({});
    ResetState();
    if (BitmapInUse && bitmap_ != nullptr) bitmap_->Flush();
    dc_ = nullptr;
    externalDC_ = nullptr;
}

// Asks the target of the running pass, otherwise the window painted last, and falls back to 96
// before any paint. PixelsPerInchY follows the same order.
std::int32_t TZDdevice::PixelsPerInchX() const {
    if (dc_ != nullptr) return dc_->PixelsPerInchX();
    return window_ != nullptr ? window_->Target().PixelsPerInchX() : kDefaultPixelsPerInch;
}

std::int32_t TZDdevice::PixelsPerInchY() const {
    if (dc_ != nullptr) return dc_->PixelsPerInchY();
    return window_ != nullptr ? window_->Target().PixelsPerInchY() : kDefaultPixelsPerInch;
}

void TZDdevice::MoveTo(std::int32_t x, std::int32_t y) {
    // The run must be drawn before the position is replaced, since drawing it sets the position to
    // the run's last point.
    DrawColumnRun();
    position_ = {x, y};
}

void TZDdevice::LineTo(std::int32_t x, std::int32_t y) {
    // The differences are taken in 64 bits so that far-apart coordinates cannot overflow. With
    // SkipDistance 2 and LastPoint (100, 50), a line to (102, 48) is skipped and one to (103, 50)
    // is not. A skipped call leaves the position alone, so the next line starts at the old point
    // and no gap appears.
    if (std::llabs(std::int64_t{x} - LastPoint.x) <= SkipDistance &&
        std::llabs(std::int64_t{y} - LastPoint.y) <= SkipDistance)
        return;
    if (FoldsColumns()) {
        if (!run_.open || x != run_.x) {
            DrawColumnRun();
            // A line to another column, or a line of no length, is drawn as it comes.
            if (x == position_.x && y != position_.y) {
                // The run opens with all four values at the current y, and the block below then
                // adds the new point. From y 10, calls to 15, 5 and 12 leave start 10, low 5, high
                // 15 and last 12. While the run is open, position_ stays at its start.
                run_ = {true, x, position_.y, position_.y, position_.y, position_.y};
            }
        }
        if (run_.open) {
            // The previous last point enters the bounds only now, so low and high never include
            // the newest point; DrawColumnRun relies on this to see whether the line ends beyond
            // all earlier points.
            run_.low = std::min(run_.low, run_.last);
            run_.high = std::max(run_.high, run_.last);
            run_.last = y;
            LastPoint = {x, y};
            return;
        }
    }
    Dc().DrawLine(position_, {x, y}, ActivePen());
    position_ = {x, y};
    LastPoint = {x, y};
}

void TZDdevice::SetColumnFolding(bool on) {
    if (!on) DrawColumnRun();
    columnFolding_ = on;
}

void TZDdevice::ResumeTrail(const LineTrail& trail) {
    // A run still pending here belongs to another line and would be overwritten below. The
    // restored run may itself be open; it is then drawn when its column is left.
    DrawColumnRun();
    position_ = trail.position;
    LastPoint = trail.last;
    run_ = trail.run;
}

bool TZDdevice::FoldsColumns() const {
    return columnFolding_ && ActivePen().style == PenStyle::Solid;
}

void TZDdevice::DrawColumnRun() {
    if (!run_.open) return;
    run_.open = false;
    // Lines up and down one column cover low..high of the gathered points, whatever their
    // order, except for end pixels: a thin line leaves out one of its ends (Qt the lower one,
    // other targets the end point). The lines through start, low and high to last leave out
    // the same pixels as the row-by-row lines under either rule: the last point is left out
    // only when it lies beyond every point before it.
    const ColumnRun& r = run_;
    // The general path, for a last point inside the bounds: start 10, low 5, high 15, last 12 is
    // drawn as 10 to 5, 5 to 15 and 15 to 12.
    std::array<std::int32_t, 4> path{r.start, r.low, r.high, r.last};
    std::size_t points = 4;
    if (r.last > r.high) {
        path = {r.start, r.low, r.last};
        points = 3;
    } else if (r.last < r.low) {
        path = {r.start, r.high, r.last};
        points = 3;
    } else if (r.last == r.high) {
        // Visits high before low, so that the pixel at high is passed through and not merely
        // reached at the end: points 15, 5, 15 from start 10 are drawn as 10 to 15, 15 to 5 and 5
        // to 15.
        path = {r.start, r.high, r.low, r.last};
    }
    const DrawPen& pen = ActivePen();
    // Pieces of no length are left out. A run of a single line from 10 to 15 has the path 10, 10,
    // 15 and so draws one line.
    for (std::size_t i = 1; i < points; ++i)
        if (path[i] != path[i - 1]) Dc().DrawLine({r.x, path[i - 1]}, {r.x, path[i]}, pen);
    position_ = {r.x, r.last};
}

const DrawPen& TZDdevice::ActivePen() const {
    return CurrentPen >= 1 ? pens_[static_cast<std::size_t>(CurrentPen - 1)] : kDefaultPen;
}

// The number is checked before anything changes, and the pending run is drawn while the old pen is
// still current. The two methods below keep the same order.
void TZDdevice::SelectPen(std::int32_t pen) {
    CheckPen(pen);
    DrawColumnRun();
    CurrentPen = pen;
}

void TZDdevice::SetPenColorIndex(std::int32_t pen, std::int32_t index) {
    CheckPen(pen);
    DrawColumnRun();
    pens_[static_cast<std::size_t>(pen - 1)].color = colors_.IndexedColor(index);
}

void TZDdevice::SetDataPen(std::int32_t styleIndex, std::int32_t width, std::uint32_t color) {
    if (styleIndex < 0 || styleIndex > 5) throw platform::RangeError();
    DrawColumnRun();
    pens_[0] = DrawPen{color, width, kLineStyles[styleIndex]};
}

// The colour is taken at this moment and kept in brush_ until the next selection or ResetState. No
// column run has to be drawn first, as lines do not use the brush.
void TZDdevice::SelectBrush(std::int32_t kind) {
    CurrentBrush = kind;
    switch (kind) {
        case 1:
            brush_ = {true, colors_.Datacolor()};
            break;
        case 2:
            brush_ = {true, colors_.BGcolor()};
            break;
        case 3:
            brush_ = {true, 0x000000};
            break;
        case 4:
            brush_ = {true, colors_.DataBGcolor()};
            break;
        default:
            brush_ = {false, 0};
            break;
    }
}

// Works out the font without storing it, which lets MeasureText measure in any kind while the
// current font stays as it is. The height follows FontScale, so kind 3 is 22 high at scale 1000
// and 11 at 500.
DrawFont TZDdevice::FontOfKind(std::int32_t kind) const {
    const FontKind& k = KindOf(kind);
    return {"Arial", FontScale / k.divisor,
            kind == kAngledKind ? TextAngle
            : k.vertical        ? kVerticalEscapement
                                : 0};
}

void TZDdevice::SetFontKind(std::int32_t kind) {
    font_ = FontOfKind(kind);
    hAlign_ = KindOf(kind).h;
    vAlign_ = KindOf(kind).v;
}

TextSize TZDdevice::MeasureText(std::string_view text, std::int32_t kind) const {
    // Returns before Dc() is reached, so empty text gives an empty size even outside a pass.
    if (text.empty()) return {};
    return Dc().MeasureText(text, FontOfKind(kind));
}

void TZDdevice::SetTextStyle(std::int32_t kind) {
    // Choosing the current kind again keeps the font and any alignment set since by
    // SetTextAlignment; only the text colour is refreshed. ResetState sets CurrentFont to 0, so
    // kinds 1 to 11 are rebuilt with the scale of the new pass.
    if (kind != CurrentFont) {
        SetFontKind(kind);
        CurrentFont = kind;
    }
    textColor_ = colors_.Textcolor();
}

void TZDdevice::SetTextAngle(std::int32_t tenthsOfDegree) {
    TextAngle = tenthsOfDegree;
    SetTextStyle(kAngledKind);
}

void TZDdevice::SetTextAlignment(std::int32_t horizontal, std::int32_t vertical) {
    hAlign_ = horizontal == 0   ? TextHAlign::Left
              : horizontal == 1 ? TextHAlign::Centre
                                : TextHAlign::Right;
    vAlign_ = vertical == 0   ? TextVAlign::Bottom
              : vertical == 1 ? TextVAlign::Baseline
                              : TextVAlign::Top;
}

void TZDdevice::WriteRun(std::string_view text) {
    if (text.empty()) return;
    IDrawTarget& dc = Dc();
    dc.DrawText(position_, text, font_, textColor_, hAlign_, vAlign_);
    // The current position follows the text along its direction: forwards for left-aligned
    // text, backwards for right-aligned, and stays for centred text.
    if (hAlign_ == TextHAlign::Centre) return;
    const long double width = dc.MeasureText(text, font_).width;
    // The escapement is in tenths of a degree, so 900 becomes a quarter turn. Pixel rows count
    // downwards, hence the subtraction for y: left-aligned text 50 wide at 900 moves the position
    // up by 50 and leaves x as it was.
    const long double angle = font_.escapement * std::numbers::pi_v<long double> / 1800;
    const long double sign = hAlign_ == TextHAlign::Left ? 1 : -1;
    position_.x += RoundToInt(sign * width * std::cos(angle));
    position_.y -= RoundToInt(sign * width * std::sin(angle));
}

void TZDdevice::DrawText(std::string_view text) {
    if (text.empty()) return;
    const std::size_t firstMark = text.find('@');
    if (firstMark == std::string_view::npos) {
        WriteRun(text);
        return;
    }
    const bool vertical = font_.escapement != 0;
    // The pieces are joined by letting each start where the one before ended, which works only
    // with left alignment. This alignment stays in force after the call.
    hAlign_ = TextHAlign::Left;
    vAlign_ = vertical ? TextVAlign::Top : TextVAlign::Bottom;
    WriteRun(text.substr(0, firstMark));
    std::size_t start = firstMark + 1;
    // Text "x@s2@n+1" gives x, a lowered 2 and a normal +1. When the last segment is done, start
    // is size + 1 and the loop ends; a closing "@" gives one empty segment, which is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('@', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view segment = text.substr(start, end - start);
        start = end + 1;
        // A segment needs its code and at least one character. Every "@" splits the text, so "@@"
        // writes nothing and the sign itself cannot be written.
        if (segment.size() < 2) continue;
        const char code = segment[0];
        const std::string_view rest = segment.substr(1);
        const DrawFont saved = font_;
        if (code == 'S' || code == 's') {
            const std::int32_t h = font_.height;
            std::int32_t dx = 0;
            std::int32_t dy = 0;
            // Raised text moves twice as far as lowered text when horizontal: at height 24, "S"
            // goes up 8 and "s" down 4. For turned text the shift is sideways, with "S" 6 to the
            // left and "s" 12 to the right.
            if (vertical) {
                dx = -RoundToInt(h / 4.0L);
                if (code == 's') dx *= -2;
            } else {
                dy = RoundToInt(h / 6.0L);
                if (code == 'S') dy *= -2;
            }
            font_.height = RoundToInt(h * kScriptShrink);
            position_ = {position_.x + dx, position_.y + dy};
            WriteRun(rest);
            // Only the shift is undone; the advance made by WriteRun stays, so the next segment
            // continues behind the script on the original line.
            position_ = {position_.x - dx, position_.y - dy};
        } else if (code == 'g') {
            WriteRun(GreekText(rest));
        } else {
            WriteRun(rest);
        }
        // Restored after each segment, so that successive scripts do not shrink further and
        // further.
        font_.height = saved.height;
        font_.face = saved.face;
    }
}

void TZDdevice::FillBackground() {
    if (colors_.GradientFill) {
        TZtshade shade;
        shade.Setup(DrawRect, 0, kGradientCenterX, 0);
        shade.Fill(Dc(), DrawRect, colors_.BGcolor());
    } else {
        Dc().FillRect(DrawRect, colors_.BGcolor());
    }
}

// Shapes go straight to the target. A column run still pending would be drawn after them and so on
// top, which is why folding has to be off here.
void TZDdevice::DrawRectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                              std::int32_t bottom) {
    Dc().DrawRectangle({left, top, right, bottom}, ActivePen(), brush_);
}

void TZDdevice::DrawEllipse(std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom) {
    Dc().DrawEllipse({left, top, right, bottom}, ActivePen(), brush_);
}

void TZDdevice::DrawFocusRect(std::int32_t left, std::int32_t top, std::int32_t right,
                              std::int32_t bottom) {
    Dc().DrawFocusRect({left, top, right, bottom});
}

void TZDdevice::DrawPolygon(std::span<const DrawPoint> points) {
    Dc().DrawPolygon(points, ActivePen(), brush_);
}

void TZDdevice::DrawQuad(const std::array<DrawPoint, 4>& points) { DrawPolygon(points); }

// The second edge is the first one moved left by dx and down by dy. From (10, 20) to (50, 20) with
// dx 5 and dy 8 the corners are (10, 20), (5, 28), (45, 28) and (50, 20), in order around the
// outline so that the sides do not cross.
void TZDdevice::DrawSlantedBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                               std::int32_t dx, std::int32_t dy) {
    DrawQuad({DrawPoint{x1, y1}, {x1 - dx, y1 + dy}, {x2 - dx, y2 + dy}, {x2, y2}});
}

// Neither the skip rule nor folding applies here, and the current position and LastPoint stay
// unchanged.
void TZDdevice::DrawPolyline(std::span<const DrawPoint> points) {
    Dc().DrawPolyline(points, ActivePen());
}

void TZDdevice::DrawPolyBezier(std::span<const DrawPoint> points) {
    Dc().DrawPolyBezier(points, ActivePen());
}

// The clip holds until it is set again or EndPaint resets it. An empty list passes the same empty
// polygon that the passes use for that reset.
void TZDdevice::SetClipPolygon(std::span<const std::int32_t> coordinates) {
    std::vector<DrawPoint> polygon;
    for (std::size_t i = 0; i + 1 < coordinates.size(); i += 2)
        polygon.push_back({coordinates[i], coordinates[i + 1]});
    Dc().SetClip(polygon);
}

// The shape gets only the target, so the pens, brush and font selected in this device are not
// handed to it.
void TZDdevice::DrawShape(const Tshape& shape) { shape.Draw(Dc()); }
