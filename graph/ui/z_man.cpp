/*
 * Shows a graph as a widget from a kept image and turns mouse input, printing, clipboard copies
 * and settings files into work on one window object, which holds the mapping between values and
 * pixels. A picture starts in SelectWindow, which copies the options into graph_, picks the window
 * class and sets the curve flags; device_ then opens a pass, window_ draws and EndPaint closes it.
 * paintEvent renders again only when frameValid_ is false, while drags invert outlines on the kept
 * frame. Foreign targets use the same window_, so DrawOn invalidates the frame afterwards.
 */
#include "graph/ui/z_man.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <algorithm>
#include <span>
#include <string>

#include "graph/print_layout.h"
#include "graph/ui/graph_hooks.h"
#include "graph/ui/qpainter_target.h"
#include "graph/win2d_variants.h"
#include "platform/errors.h"
#include "platform/message_sink.h"

namespace {

// The menu property naming the graph that opened it; cleared by that graph when it dies.
constexpr char kPopupComponent[] = "PopupComponent";

constexpr std::int32_t kClipboardWidth = 600;
constexpr std::int32_t kClipboardHeight = 400;
// PrintTo draws at this logical size and divides by it when stretching onto the page, so a change
// here alters how large text and lines look in the picture, not the rectangle it fills.
constexpr std::int32_t kPrintWidth = 800;
constexpr std::int32_t kPrintHeight = 600;
constexpr const char* kPrintDocumentName = "Kelvo graph";
constexpr const char* kSettingsClass = "TZtGraph";
constexpr std::int32_t kDragMarker = 3;        // half side of the drag marker square
constexpr std::int32_t kExcludedByCursor = 8;  // curves the cursor's own rule covers

// Message boxes for a graph that was given no message sink.
class MessageBoxSink : public platform::IMessageSink {
public:
    explicit MessageBoxSink(QWidget* parent) : parent_(parent) {}
    void ShowMessage(platform::MessageKind kind, std::string_view text) override {
        // A string_view need not end in a zero byte, so its length is passed along.
        const QString message = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
        switch (kind) {
            case platform::MessageKind::Error:
                QMessageBox::critical(parent_, QString(), message);
                break;
            case platform::MessageKind::Warning:
                QMessageBox::warning(parent_, QString(), message);
                break;
            default:
                QMessageBox::information(parent_, QString(), message);
        }
    }
    bool AskYesNo(std::string_view text) override {
        const QString message = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
        return QMessageBox::question(parent_, QString(), message) == QMessageBox::Yes;
    }

private:
    QWidget* parent_;
};

// buttons() is the state after the event: a release no longer lists the button let go, and a move
// lists those still held, which is how MouseMove notices that a point drag is over.
MouseShift ShiftOf(const QMouseEvent& event, bool isDouble) {
    const Qt::MouseButtons b = event.buttons();
    const Qt::KeyboardModifiers m = event.modifiers();
    return {b.testFlag(Qt::LeftButton),
            b.testFlag(Qt::RightButton),
            b.testFlag(Qt::MiddleButton),
            m.testFlag(Qt::ShiftModifier),
            m.testFlag(Qt::ControlModifier),
            m.testFlag(Qt::AltModifier),
            isDouble};
}

QPoint PixelOf(const QMouseEvent& event) { return event.position().toPoint(); }

}  // namespace

TZtGraph::TZtGraph(QWidget* owner) : QWidget(owner) {
    // Qt no longer clears the background, so paintEvent has to cover the widget itself; the frame
    // is made in the widget's size for that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is down and TrackHover would not see
    // the free mouse.
    setMouseTracking(true);
    resize(400, 290);
    // SelectWindow compares the current style with this one to decide whether window_ must be made
    // anew.
    windowStyle_ = attributes_.mlegends.Graphstyle1;
    // Made at once because setters such as SetPointLabels and SetXInverted use window_ without a
    // null test, even before the first paint.
    window_ = std::make_unique<win2d>(graph_);
    ApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    AskSettingsFile = [](bool forSaving) -> std::optional<std::filesystem::path> {
        const QString name = forSaving ? QFileDialog::getSaveFileName(nullptr)
                                       : QFileDialog::getOpenFileName(nullptr);
        // A cancelled dialog returns an empty name, which becomes "no path".
        if (name.isEmpty()) return std::nullopt;
        return std::filesystem::path(name.toStdString());
    };
    AskPrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        return dialog.exec() == QDialog::Accepted;
    };
}

TZtGraph::~TZtGraph() {
    // A menu can serve several graphs. The entry is cleared only if it names this one, so another
    // graph's entry survives, and no pointer to this graph is left behind.
    if (popupMenu_ != nullptr && PopupComponentOf(*popupMenu_) == this)
        popupMenu_->setProperty(kPopupComponent, QVariant());
}

GraphHooks& TZtGraph::Hooks() {
    // One table for all graphs, built on the first call and returned by reference, so a hook
    // changed here changes for every graph.
    static GraphHooks hooks = StandardGraphHooks();
    return hooks;
}

void TZtGraph::SetDataContainer(TZtContainer* container) {
    // link_ is the leading holder: SyncGraph copies its container over graph_.DataContainer, so
    // setting graph_ alone would be undone.
    link_.SetContainer(container);
    graph_.DataContainer = container;
}

void TZtGraph::Repaint() {
    // Only marks the frame stale. The drawing comes with the next paint event, which may add to
    // the last picture; Refresh draws a full one at once.
    frameValid_ = false;
    update();
}

platform::IMessageSink& TZtGraph::MessageSink() {
    if (Messages != nullptr) return *Messages;
    // Made on first need and kept, as the returned reference and graph_.Messages point to it.
    if (boxes_ == nullptr) boxes_ = std::make_unique<MessageBoxSink>(this);
    return *boxes_;
}

void TZtGraph::SyncGraph() {
    // These options are plain fields that can change without a setter call, so they are copied
    // again before window_ works with them.
    graph_.DataContainer = link_.GetContainer();
    graph_.SegmentLines = SegmentLines;
    graph_.ThinLongLines = ThinLongLines;
    graph_.DualPanes = DualPanes;
    graph_.Messages = &MessageSink();
}

std::unique_ptr<win2d> TZtGraph::MakeWindow(std::int32_t style) {
    switch (style) {
        case 1:
            // The hook may be unset or may return null; either way style 1 falls back to the plain
            // window.
            if (Hooks().Make3DWindow)
                if (std::unique_ptr<win2d> made = Hooks().Make3DWindow(graph_)) return made;
            return std::make_unique<win2d>(graph_);
        case 2:
            return std::make_unique<win2dspace>(graph_);
        case 3:
            if (DualPanes) return std::make_unique<win2ddual>(graph_);
            return std::make_unique<win2dxyxz>(graph_);
        default:
            // Styles outside 0..3 draw as the plain 2-D graph.
            return std::make_unique<win2d>(graph_);
    }
}

void TZtGraph::SelectWindow() {
    SyncGraph();
    TZtContainer* data = graph_.DataContainer;
    if (data != nullptr) attributes_.mcoloretc.Bitmapmode = true;
    const std::int32_t style = attributes_.mlegends.Graphstyle1;
    // A change of DualPanes rebuilds the window in any style, although MakeWindow heeds it only
    // for style 3. What only the old window held, such as the picked point, is lost.
    if (style != windowStyle_ || DualPanes != panesMade_) {
        cursor_.ZFromLine = false;
        window_.reset();
        window_ = MakeWindow(style);
        // Has to be set before ApplyAxes, which reads windowStyle_ to decide whether the axes may
        // be swapped.
        windowStyle_ = style;
    }
    // A newly made window knows neither the label choice nor the axis directions, so both are
    // handed over on each pass.
    window_->PointLabels = pointLabels_;
    ApplyAxes();
    const Taxisoutlook& axes = attributes_.maxisoutlook;
    cursor_.SetAxisTransform(1, axes.Xaxis.transform);
    cursor_.SetAxisTransform(2, axes.Yaxis.transform);
    cursor_.SetAxisTransform(3, axes.Zaxis.transform);
    cursor_.SetTransformParameters(axes.TransOffset, axes.TransSlope, axes.TransXSlope);
    if (data != nullptr) {
        cursor_.AttachContainer(data);
        const auto& hidden = attributes_.mhiddenlines.elements;
        cursor_.SetExcludedLines(std::span<const bool>(hidden.data(), hidden.size()));
        // The cursor's rule covers curves 1..8; the main window's 64 analog channels rely on
        // the flags of the rest as well.
        const std::int32_t last = std::min(data->LineCount(), TZtAattributes::kHiddenLineCount);
        // Curves count from 1. With 5 curves last is 5 and the loop, starting at 9, does nothing;
        // with 12 it sets 9 to 12, if the hide flags reach that far.
        for (std::int32_t i = kExcludedByCursor + 1; i <= last; ++i)
            data->LineList().Items(i)->Included = !attributes_.mhiddenlines[i];
        // ShowsCurve can only narrow the choice among curves up to last: a hidden one stays
        // hidden. Beyond last the old flag is ignored, since it is this loop's own earlier result
        // and a curve once refused would never come back.
        if (ShowsCurve) {
            for (std::int32_t i = 1; i <= data->LineCount(); ++i) {
                TZtLine& curve = *data->LineList().Items(i);
                // Past the hide flags nothing else sets the flag, so it is set here both ways.
                curve.Included = (i > last || curve.Included) && ShowsCurve(curve);
            }
        }
        SelectMarks(*data);
    }
    panesMade_ = DualPanes;
}

// Walks the containers chained below data and ends at a null link or on coming back to data, so a
// chain closed into a ring through data also ends. Without ShowsMark all marks and labels are
// shown.
void TZtGraph::SelectMarks(TZtContainer& data) {
    // Nothing else sets these flags below the data, so they are set here both ways.
    for (TZtContainer* c = data.SlaveContainer(); c != nullptr && c != &data;
         c = c->SlaveContainer()) {
        for (std::int32_t i = 1; i <= c->LineCount(); ++i) {
            TZtLine& mark = *c->LineList().Items(i);
            // The test for an empty line comes before Get, as there is no first row to read; an
            // empty mark counts as shown.
            mark.Included = !ShowsMark || mark.Count() == 0 || ShowsMark(*c, mark.Get(3, 1));
        }
        Tdatalabellist& labels = c->LabelList();
        for (std::int32_t i = 1; i <= labels.Count(); ++i) {
            Tdatalabel& label = *labels.Items(i);
            label.Shown = !ShowsMark || ShowsMark(*c, label.Z);
        }
    }
}

void TZtGraph::RenderFrame(bool overLast) {
    // A widget may be 0 pixels wide or high, but an image of that size is null and cannot be
    // painted on.
    const std::int32_t w = std::max(width(), 1);
    const std::int32_t h = std::max(height(), 1);
    // A frame of the right size is reused, which lets a resumed pass add to the picture already in
    // it.
    if (frame_ == nullptr || frame_->Image().width() != w || frame_->Image().height() != h)
        frame_ = std::make_unique<ImageDrawWindow>(w, h, ImageDrawWindow::Bitmaps::Own);
    SelectWindow();
    // overLast is only a request: when BeginResume refuses, the whole picture is drawn. Either
    // branch leaves a pass open for the one EndPaint below.
    if (overLast && device_.BeginResume(*frame_)) {
        window_->DrawOverLast();
    } else {
        device_.BeginPaint(*frame_);
        window_->Draw();
    }
    device_.EndPaint();
    frameValid_ = true;
}

void TZtGraph::Refresh() {
    // A new picture would wipe the zoom band, and the next move would then invert a band that is
    // no longer there. MouseUp clears zooming_ before it calls this, so the picture catches up
    // when the drag ends.
    if (zooming_) return;
    RenderFrame(false);
    repaint();
}

// A deep copy, so later passes on the frame do not touch the caller's image; a null image before
// the first picture.
QImage TZtGraph::Frame() const { return frame_ != nullptr ? frame_->Image().copy() : QImage(); }

void TZtGraph::paintEvent(QPaintEvent*) {
    // While a zoom is dragged the kept picture with its band is shown as it is.
    // New points draw over the last picture where nothing else changed.
    if (!zooming_ && !frameValid_) RenderFrame(true);
    QPainter painter(this);
    if (frame_ != nullptr) painter.drawImage(0, 0, frame_->Image());
}

// Qt follows a resize with a paint event, and RenderFrame then replaces the frame because its size
// differs.
void TZtGraph::resizeEvent(QResizeEvent*) { frameValid_ = false; }

void TZtGraph::DrawOverlay(const std::function<void()>& draw) {
    if (frame_ == nullptr) return;  // nothing drawn yet to draw over
    device_.BeginOverlay();
    // The band stays inside the data area; the same clip for both drawings keeps the
    // inversion exact.
    window_->ClipToDataRect();
    draw();
    device_.EndPaint();
    // Only shows the frame again. Repaint would mark it stale, and the redraw would lose what was
    // just drawn over it.
    update();
}

void TZtGraph::Autoscale() {
    for (Taxisparameters* a : {&attributes_.maxisoutlook.Xaxis, &attributes_.maxisoutlook.Yaxis,
                               &attributes_.maxisoutlook.Zaxis})
        a->autoscale = true;
    SyncGraph();
    // Without data the axes keep their present range instead of being emptied.
    if (window_->HasData(graph_.DataContainer)) {
        window_->XAxis.Reset();
        window_->YAxis.Reset();
        if (auto* twin = dynamic_cast<win2dxyxz*>(window_.get())) twin->ZAxis.Reset();
    }
    Refresh();
}

void TZtGraph::SetPointEditMode(bool on) {
    pointEditMode_ = on;
    // Dropping the mark also disarms DeleteSelectedPoint, which acts only while ShowPickedPoint is
    // set.
    if (!on) window_->ShowPickedPoint = false;
    Refresh();
}

void TZtGraph::DeleteSelectedPoint() {
    TZtContainer* data = DataContainer();
    const std::int32_t line = window_->PickedLine;
    const std::int32_t row = window_->PickedRow;
    // Only a point marked by a click in point-edit mode; a pick the mouse made in passing is
    // not the user's choice.
    if (data != nullptr && window_->ShowPickedPoint && line > 0 && row > 0 &&
        line <= data->LineCount()) {
        TZtLine& curve = *data->GetLine(line);
        // A live run's rows are followed by its other copies (the CSV copy); they stay.
        if (curve.Recording) return;
        // Checked now rather than at the click, because the data may have shrunk in between. Rows
        // count from 1, so a row equal to Count is the last one.
        if (row <= curve.Count()) {
            curve.DeleteRow(row);
            data->Notify(TZtContainer::kNotifyChanged);
        }
    }
    draggingPoint_ = false;
    window_->PickedLine = 0;
    window_->PickedRow = 0;
    Refresh();
}

void TZtGraph::SetPointLabels(std::uint16_t choice) {
    // Kept here as well as in the window, since SelectWindow may replace the window and passes
    // this value on.
    pointLabels_ = choice;
    window_->PointLabels = choice;
    Refresh();
}

void TZtGraph::SetZFromLineNumber(bool on) { cursor_.ZFromLine = on; }

void TZtGraph::SetXInverted(bool on) {
    // Takes effect in the mapping at once but draws nothing; the caller has to ask for a new
    // picture. The same holds for the two setters below.
    xInverted_ = on;
    ApplyAxes();
}

void TZtGraph::SetYInverted(bool on) {
    yInverted_ = on;
    ApplyAxes();
}

void TZtGraph::SetXYSwapped(bool on) {
    xySwapped_ = on;
    ApplyAxes();
}

void TZtGraph::ApplyAxes() {
    // Goes by the style of the window that exists, not by the attribute, which may already ask for
    // another. Style 1 is never swapped.
    const bool swapped = xySwapped_ && windowStyle_ != 1;
    window_->SetProjection(attributes_.mlegends.projection, swapped);
    // Each direction goes with its values, wherever they are drawn.
    window_->XAxis.Reversed = swapped ? yInverted_ : xInverted_;
    // With the axes swapped and only xInverted_ set, XAxis.Reversed becomes false and
    // YAxis.Reversed true: the x values run along the other direction and take their inversion
    // with them.
    window_->YAxis.Reversed = swapped ? xInverted_ : yInverted_;
}

void TZtGraph::SetZoomAxes(std::int32_t mode) { window_->ShownYAxes = mode; }

// Turns both corners into pixels under the present mapping and then zooms as a mouse drag does.
// Right after DrawOn that mapping is still the foreign picture's. The caller redraws.
void TZtGraph::ZoomToPoints(long double x1, long double y1, long double x2, long double y2) {
    DrawPoint a, b;
    window_->ValuesToPixel(a, x1, y1);
    window_->ValuesToPixel(b, x2, y2);
    window_->ZoomToRect(a, b);
}

// Moves the shared cursor_ to the point and leaves it there, then tests the pixel it maps to.
// Neither line nor row is checked here, so the caller passes existing ones.
bool TZtGraph::IsPointInView(std::int32_t line, std::int32_t row) {
    TZtContainer* data = DataContainer();
    if (data == nullptr) return false;
    cursor_.AttachLines(&data->LineList());
    cursor_.AttachContainer(data);
    cursor_.SelectLine(line);
    cursor_.SelectRow(row);
    DrawPoint pixel;
    window_->PointToPixel(cursor_, pixel);
    return window_->IsInDataRect(pixel);
}

bool TZtGraph::IsXInRange(long double x) {
    // Compares pixel columns, not values, and leaves out both ends: with the first value at column
    // 50 and the last at 350, columns 51 to 349 are in range.
    const std::int32_t column = window_->PixOfX(x);
    return column > window_->PixOfX(window_->XAxis.FirstValue) &&
           column < window_->PixOfX(window_->XAxis.LastValue);
}

void TZtGraph::DrawOn(IDrawTarget& target, std::int32_t width, std::int32_t height) {
    // Runs the same preparation as a screen frame, so hidden curves, transforms and swapped axes
    // look alike on any target. The target must stay usable until EndPaint.
    SelectWindow();
    device_.BeginOnDC(target, width, height);
    window_->Draw();
    device_.EndPaint();
    // The window's mapping is now the picture's; the screen's comes back with the next paint.
    Repaint();
}

QByteArray TZtGraph::PictureSvg() {
    QByteArray svg;
    QBuffer buffer(&svg);
    QSvgGenerator generator;
    // The buffer is not opened here; QSvgGenerator opens its device itself when painting begins.
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(kClipboardWidth, kClipboardHeight));
    generator.setViewBox(QRect(0, 0, kClipboardWidth, kClipboardHeight));
    generator.setTitle(QString::fromUtf8(kPrintDocumentName));
    {
        // The generator writes the document when its painter ends, so the painter has to go out of
        // scope before svg is returned.
        QPainter painter(&generator);
        QPainterTarget target(painter);
        DrawOn(target, kClipboardWidth, kClipboardHeight);
    }
    return svg;
}

void TZtGraph::CopyToClipboard() {
    const QByteArray svg = PictureSvg();
    QImage image(kClipboardWidth, kClipboardHeight, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the SVG need not cover them all.
    image.fill(Qt::white);
    {
        // The bitmap is rendered from the SVG instead of being drawn anew, so all clipboard
        // formats show the same picture.
        QSvgRenderer renderer(svg);
        QPainter painter(&image);
        renderer.render(&painter);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QStringLiteral("image/svg+xml"), svg);
    mime->setData(QStringLiteral("image/png"), png);
    mime->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(mime.release());  // the clipboard owns it
}

void TZtGraph::Print() {
    QPrinter printer(QPrinter::HighResolution);
    // Without the hook, or when it returns false, nothing is printed.
    if (!AskPrinter || !AskPrinter(printer)) return;
    PrintTo(printer);
}

void TZtGraph::PrintTo(QPrinter& printer) {
    printer.setDocName(QString::fromUtf8(kPrintDocumentName));
    const PixelRect r =
        PrintPictureRect(printer.width(), printer.height(), printer.widthMM(), printer.heightMM());
    QPicture picture;
    {
        // The painter must end before the recorded picture is played below.
        QPainter painter(&picture);
        QPainterTarget target(painter);
        DrawOn(target, kPrintWidth, kPrintHeight);
    }
    QPainter page;
    if (!page.begin(&printer)) {
        MessageSink().ShowMessage(platform::MessageKind::Error,
                                  "The graph cannot be printed: the printer did not start.");
        return;
    }
    // Set before the scale, so the offset counts in page pixels and is not stretched with the
    // picture.
    page.translate(r.left, r.top);
    // A picture played on a device of another resolution is scaled by the ratio of the two;
    // the stretch into the rectangle comes on top of that.
    const qreal toPageX = static_cast<qreal>(picture.logicalDpiX()) / printer.logicalDpiX();
    const qreal toPageY = static_cast<qreal>(picture.logicalDpiY()) / printer.logicalDpiY();
    // Example: a picture recorded at 96 dpi, a printer at 1200 dpi and a rectangle 8000 wide give
    // 0.08 * 8000 / 800 = 0.8. Playback enlarges by 1200 / 96 = 12.5, together 10, so the 800
    // units fill the 8000 pixels.
    page.scale(toPageX * (r.right - r.left) / kPrintWidth,
               toPageY * (r.bottom - r.top) / kPrintHeight);
    page.drawPicture(0, 0, picture);
    page.end();
}

GraphPlacement TZtGraph::Placement() const {
    GraphPlacement p;
    p.Left = x();
    p.Top = y();
    p.Width = width();
    p.Height = height();
    p.Cursor = CursorKind;
    p.Hint = toolTip().toStdString();
    p.HelpContext = HelpContext;
    p.Tag = Tag;
    p.Align = Align;
    // The container is recorded by name only; ApplyPlacement needs RegisteredContainer to find it
    // again.
    if (TZtContainer* data = DataContainer()) p.DataContainer = data->Name;
    return p;
}

void TZtGraph::ApplyPlacement(const GraphPlacement& p) {
    setGeometry(p.Left, p.Top, p.Width, p.Height);
    CursorKind = p.Cursor;
    setToolTip(QString::fromStdString(p.Hint));
    HelpContext = p.HelpContext;
    Tag = p.Tag;
    Align = p.Align;
    // Only a container the graph's owner registered is bound by name.
    if (!p.DataContainer.empty() && RegisteredContainer)
        if (TZtContainer* container = RegisteredContainer(p.DataContainer))
            SetDataContainer(container);
}

bool TZtGraph::SaveSettingsTo(const std::filesystem::path& path) {
    try {
        // Only file errors are turned into a message and false; other exceptions reach the caller.
        GraphSettingsFile(kSettingsClass).Write(path, Placement(), attributes_);
    } catch (const platform::FileError& e) {
        MessageSink().ShowMessage(platform::MessageKind::Error, e.what());
        return false;
    }
    return true;
}

bool TZtGraph::LoadSettingsFrom(const std::filesystem::path& path) {
    // Starts from the present placement, so whatever Read leaves alone stays as it is. The
    // placement is applied only on success, while attributes_ is handed to Read directly.
    GraphPlacement placement = Placement();
    if (!GraphSettingsFile(kSettingsClass).Read(path, placement, attributes_, MessageSink()))
        return false;
    ApplyPlacement(placement);
    return true;
}

void TZtGraph::SaveSettings() {
    if (!AskSettingsFile) return;
    if (const std::optional<std::filesystem::path> path = AskSettingsFile(true))
        SaveSettingsTo(*path);
}

void TZtGraph::LoadSettings() {
    if (AskSettingsFile)
        if (const std::optional<std::filesystem::path> path = AskSettingsFile(false))
            LoadSettingsFrom(*path);
    // Runs after a cancelled or failed load too. LoadSettingsFrom itself asks for no new picture.
    Refresh();
}

void TZtGraph::ShowOptions() {
    if (Hooks().ShowOptions) Hooks().ShowOptions(*this);
}

void TZtGraph::ShowClientOptions() {
    if (Hooks().ShowClientOptions) Hooks().ShowClientOptions(*this);
}

void TZtGraph::ShowOutlookOptions() { ShowOutlookOptionsFor(attributes_.mdataoutlook); }

void TZtGraph::ShowOutlookOptionsFor(Tdataoutlook& outlook) {
    if (Hooks().ShowOutlookOptions) Hooks().ShowOutlookOptions(*this, outlook);
}

void TZtGraph::ShowAxisOptions(std::int32_t axis) {
    if (Hooks().ShowAxisOptions) Hooks().ShowAxisOptions(*this, axis);
}

void TZtGraph::MouseDown(Qt::MouseButton button, const MouseShift& shift, int x, int y) {
    SyncGraph();
    win2d& w = *window_;
    // The 3-D window maps no pixel back to values: no readout of the position there.
    const bool flat = windowStyle_ != 1;
    // A right click that opens the graph's menu is for the menu: it places no marker and sets
    // no range in the window that listens to the clicks.
    const bool forMenu = button == Qt::RightButton && popupMenu_ != nullptr;
    if (OnMousePosition && flat && !forMenu) {
        // Inverts pixel = origin + value * scale: with origin 50 and scale 2, x = 250 gives the
        // value 100. Positions on or beyond the axis limits are not reported.
        const long double vx = (x - w.DataOriginX) / w.DataScaleX;
        const long double vy = (y - w.DataOriginY) / w.DataScaleY;
        if (w.XAxis.Minimum < vx && vx < w.XAxis.Maximum && w.YAxis.Minimum < vy &&
            vy < w.YAxis.Maximum) {
            // The listeners take x and y values, wherever they are drawn.
            if (w.AxesSwapped())
                OnMousePosition(vy, vx);
            else
                OnMousePosition(vx, vy);
        }
    }
    const DrawPoint pixel{x, y};
    if (pointEditMode_ && w.IsInDataRect(pixel)) {
        // Cleared first because Refresh below does nothing while zooming_ is set.
        zooming_ = false;
        draggingPoint_ = false;
        if (w.PickPoint(x, y)) {
            // The zoom corners double as the drag marker's position while a point is dragged.
            zoomStart_ = zoomEnd_ = pixel;
            w.ShowPickedPoint = true;
            Refresh();
            // Neither can a point of the 3-D window be dragged.
            draggingPoint_ = flat;
        } else {
            // A click that hits no point picks none: the nearest point, however far, is not
            // the one "Delete Point" may remove, nor may an earlier mark stay.
            const bool wasShown = w.ShowPickedPoint;
            w.PickedLine = 0;
            w.PickedRow = 0;
            w.ShowPickedPoint = false;
            if (wasShown) Refresh();
        }
    } else if (shift.Left && !shift.Double && w.IsInDataRect(pixel)) {
        // Both corners start at the press, so a release without a move passes ZoomToRect an empty
        // rectangle.
        zoomStart_ = zoomEnd_ = pixel;
        zooming_ = true;
    }
    // Comes last, so the listener sees the new pick or drag state. It is called for each press,
    // also one meant for the menu.
    if (onmousedown) onmousedown(button, shift, x, y);
}

void TZtGraph::MouseMove(const MouseShift& shift, int x, int y) {
    if (zooming_) {
        // Drawing inverts pixels, so the call with the old corner removes the band and the call
        // with the new corner sets it. zoomEnd_ has to change exactly between the two.
        DrawOverlay([&] {
            window_->DrawRect(zoomStart_, zoomEnd_);
            zoomEnd_ = {x, y};
            window_->DrawRect(zoomStart_, zoomEnd_);
        });
    }
    if (draggingPoint_) {
        // The button is no longer held, so the drag ends here without moving the point.
        if (!shift.Left) {
            draggingPoint_ = false;
            return;
        }
        DrawOverlay([&] {
            // The marker keeps its column and follows the mouse only vertically, as DragPointTo
            // takes nothing but a y.
            const std::int32_t cx = zoomEnd_.x;
            window_->DrawRect({cx - kDragMarker, zoomEnd_.y - kDragMarker},
                              {cx + kDragMarker, zoomEnd_.y + kDragMarker});
            window_->DrawRect({cx - kDragMarker, y - kDragMarker},
                              {cx + kDragMarker, y + kDragMarker});
            zoomEnd_.y = y;
        });
    } else {
        // Runs during a zoom drag as well, but Refresh then returns without drawing.
        TrackHover(x, y);
    }
}

void TZtGraph::MouseUp(Qt::MouseButton, const MouseShift&, int, int y) {
    if (zooming_) {
        // Must be cleared before Refresh, which otherwise returns at once and leaves the band on
        // screen.
        zooming_ = false;
        window_->ZoomToRect(zoomStart_, zoomEnd_);  // the last moved position
        Refresh();
    } else if (draggingPoint_) {
        // Also reached by a plain click on a point, with the y of the release.
        window_->DragPointTo(y);
        draggingPoint_ = false;
        Refresh();
    }
}

void TZtGraph::TrackHover(int x, int y) {
    if (!HoverPick) return;
    SyncGraph();
    win2d& w = *window_;
    // The tests run from left to right: PickPoint is tried only inside the data area and outside
    // point-edit mode, where it would replace the point the user marked.
    if (!pointEditMode_ && w.IsInDataRect({x, y}) && w.PickPoint(x, y) &&
        (!ApplicationActive || ApplicationActive())) {
        w.ShowPickedLabel = true;
        if (OnPointHover) OnPointHover(w.PickedLine, w.PickedRow);
        Refresh();
    } else if (w.ShowPickedLabel) {
        // Reached only while a label is shown, so moves over empty ground do not redraw the graph
        // each time.
        w.ShowPickedLabel = false;
        Refresh();
    }
}

void TZtGraph::mousePressEvent(QMouseEvent* event) {
    const QPoint p = PixelOf(*event);
    MouseDown(event->button(), ShiftOf(*event, false), p.x(), p.y());
}

void TZtGraph::SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

QMenu* TZtGraph::PopupMenu() const { return popupMenu_; }

TZtGraph* TZtGraph::PopupComponentOf(const QMenu& menu) {
    // Null when no graph opened the menu, when the property was cleared, or when the object is of
    // another class.
    return qobject_cast<TZtGraph*>(menu.property(kPopupComponent).value<QObject*>());
}

void TZtGraph::contextMenuEvent(QContextMenuEvent* event) {
    if (popupMenu_ == nullptr) return;
    // Set before popup, which returns at once: the menu's actions run later and learn from this
    // property which graph they serve.
    popupMenu_->setProperty(kPopupComponent, QVariant::fromValue(static_cast<QObject*>(this)));
    popupMenu_->popup(event->globalPos());
}

void TZtGraph::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = PixelOf(*event);
    // Qt sends this event in place of the second press, so MouseDown is called from here; the
    // double flag keeps it from starting a zoom.
    MouseDown(event->button(), ShiftOf(*event, true), p.x(), p.y());
    if (ondblclick) ondblclick();
}

void TZtGraph::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = PixelOf(*event);
    MouseMove(ShiftOf(*event, false), p.x(), p.y());
}

void TZtGraph::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = PixelOf(*event);
    MouseUp(event->button(), ShiftOf(*event, false), p.x(), p.y());
}
