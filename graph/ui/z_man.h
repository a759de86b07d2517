#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "graph/draw_target.h"
#include "graph/graph_settings_file.h"
#include "graph/win2d.h"
#include "graph/z_data.h"
#include "graph/z_dev.h"
#include "graph/z_pars.h"
#include "graph/z_strans_cursor.h"

class ImageDrawWindow;
class QImage;
class QMenu;
class QPrinter;
class TZtGraph;

namespace platform {
class IMessageSink;
}

// Buttons held and keys down at a mouse event, and whether it is the second press of a double
// click.
struct MouseShift {
    bool Left = false;
    bool Right = false;
    bool Middle = false;
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    bool Double = false;
};

// What the graph control takes from the option dialogs and the 3-D window, which live above
// it: each is filled once at program start, and an empty one is skipped (the 3-D style then
// draws in the 2-D window). Program-wide; tests reset it with `= {}`.
struct GraphHooks {
    // The plot window of graph style 1.
    std::function<std::unique_ptr<win2d>(PlotGraph& graph)> Make3DWindow;
    // The graph options dialog, modal, bound to the graph and its settings.
    std::function<void(TZtGraph& graph)> ShowOptions;
    // The reduced graph options dialog.
    std::function<void(TZtGraph& graph)> ShowClientOptions;
    // The data appearance dialog for an outlook (the graph's own or a container's).
    std::function<void(TZtGraph& graph, Tdataoutlook& outlook)> ShowOutlookOptions;
    // The axis dialog for axis 1 x, 2 y, 3 z.
    std::function<void(TZtGraph& graph, std::int32_t axis)> ShowAxisOptions;
};

// The graph control: shows the curves of one data container in the plot window that its
// settings ask for, zooms, picks and drags points with the mouse, prints itself, copies itself
// to the clipboard (SVG and PNG) and saves and loads its settings. The last picture is kept
// in an image: the paint event only shows it, and the rubber band and drag marker are drawn
// over it inverted, so drawing one twice takes it away. The container is not owned; the
// window that places the graph sets it. GUI thread only.
class TZtGraph : public QWidget, public IDataClient {
    Q_OBJECT

public:
    explicit TZtGraph(QWidget* owner = nullptr);
    ~TZtGraph() override;

    static GraphHooks& Hooks();

    TZtAattributes& Graphattributes() { return attributes_; }
    TZtContainer* DataContainer() const { return link_.GetContainer(); }
    // Leaves the old container, joins the new one (or none) and repaints.
    void SetDataContainer(TZtContainer* container);
    win2d& PlotWindow() { return *window_; }
    TZDdevice& Device() { return device_; }
    Tzointtransform& PointCursor() { return cursor_; }
    // The Graphstyle1 value the plot window was made for.
    std::int32_t WindowStyle() const { return windowStyle_; }

    // Switches set by the windows that place the graph.
    bool DualPanes = false;  // style 3 as two stacked panes
    bool HoverPick = false;  // mouse moves show the readout of the point under the mouse
    bool SegmentLines = false;
    bool ThinLongLines = false;
    bool CVFlag = false;  // kept for the callers that set it; draws nothing

    // Stored with the settings (besides position, size and hint).
    std::int32_t Tag = 0;
    std::int32_t CursorKind = 0;
    std::int32_t HelpContext = 0;
    std::int32_t Align = 0;  // 0 none

    // Events; an empty one is skipped.
    std::function<void(long double x, long double y)> OnMousePosition;
    std::function<void(std::int32_t line, std::int32_t row)> OnPointHover;
    // Whether the graph draws a curve of its container, asked for every curve before every
    // drawing; a curve it refuses is neither drawn, nor scaled to, nor picked. None: the hide
    // flags alone decide.
    std::function<bool(TZtLine& curve)> ShowsCurve;
    // Whether the graph draws a mark tagged z (a curve whose first point has z as third value,
    // or a label with that Z) of a container chained below its data (overlays, peak markers),
    // asked for every mark before every drawing, after ShowsCurve; a mark it refuses is neither
    // drawn, nor scaled to, nor picked. None: all are drawn.
    std::function<bool(const TZtContainer& container, long double z)> ShowsMark;
    std::function<void()> ondblclick;
    std::function<void(Qt::MouseButton button, const MouseShift& shift, int x, int y)> onmousedown;

    // Seams for the dialogs and the system; the defaults use Qt's dialogs and the
    // application state.
    // The settings file to write (forSaving) or read; none when the user cancels.
    std::function<std::optional<std::filesystem::path>(bool forSaving)> AskSettingsFile;
    // Lets the user set up the printer; false when cancelled.
    std::function<bool(QPrinter& printer)> AskPrinter;
    std::function<bool()> ApplicationActive;
    // The container registered under a name, for a settings file that names one; none
    // leaves the container as it is.
    std::function<TZtContainer*(std::string_view name)> RegisteredContainer;
    // Where messages go; none: message boxes.
    platform::IMessageSink* Messages = nullptr;

    // Makes the plot window match the settings; run before every drawing.
    void SelectWindow();
    // Draws the picture at once and shows it; nothing while a zoom is dragged.
    void Refresh();
    void Autoscale();
    void SetPointEditMode(bool on);
    bool PointEditMode() const { return pointEditMode_; }
    // Deletes the picked point and tells the container's other graphs; refused on a curve
    // that is still recording.
    void DeleteSelectedPoint();
    void SetPointLabels(std::uint16_t choice);
    void SetZFromLineNumber(bool on);
    // The direction of the X and of the Y values, and their swap: the Y values drawn across,
    // the X values upwards, each with its own axis settings, title and direction. They belong
    // to the graph: a plot window made anew for another style, a redraw and new points keep
    // them. The 3-D style turns by its own angles and draws unswapped. They show from the next
    // drawing on.
    void SetXInverted(bool on);
    void SetYInverted(bool on);
    void SetXYSwapped(bool on);
    // 0 both Y axes, 1 left only, 2 right only.
    void SetZoomAxes(std::int32_t mode);
    void ZoomToPoints(long double x1, long double y1, long double x2, long double y2);
    bool IsPointInView(std::int32_t line, std::int32_t row);
    bool IsXInRange(long double x);

    // The picture as SVG (600 x 400) and a PNG of it.
    void CopyToClipboard();
    QByteArray PictureSvg();
    // Asks for a printer and prints; to a file, a PDF.
    void Print();
    // Prints on a printer already set up: an 800 x 600 picture stretched into the page's
    // picture rectangle, document name "Kelvo graph".
    void PrintTo(QPrinter& printer);
    void SaveSettings();
    void LoadSettings();
    // False when nothing was written (the error was told).
    bool SaveSettingsTo(const std::filesystem::path& path);
    // False when the file was not a graph settings file (the reason was told).
    bool LoadSettingsFrom(const std::filesystem::path& path);
    GraphPlacement Placement() const;

    void ShowOptions();
    void ShowClientOptions();
    void ShowOutlookOptions();
    void ShowOutlookOptionsFor(Tdataoutlook& outlook);
    void ShowAxisOptions(std::int32_t axis);

    // The mouse steps, also driven by the Qt events.
    void MouseDown(Qt::MouseButton button, const MouseShift& shift, int x, int y);
    void MouseMove(const MouseShift& shift, int x, int y);
    void MouseUp(Qt::MouseButton button, const MouseShift& shift, int x, int y);
    void TrackHover(int x, int y);
    bool Zooming() const { return zooming_; }
    bool DraggingPoint() const { return draggingPoint_; }

    // The kept picture (what the screen shows); empty before the first drawing.
    QImage Frame() const;

    // IDataClient: the container changed; the next paint draws anew.
    void Repaint() override;

    // The menu a right click opens over the graph; none: no menu. Several graphs may share one
    // menu: before it opens it names this graph as its pop-up component (PopupComponentOf).
    // While the graph has a menu, a right click does not reach OnMousePosition. Not owned; a
    // menu that dies is simply gone from the graph.
    void SetPopupMenu(QMenu* menu);
    QMenu* PopupMenu() const;
    // The graph that opened menu last; none before any did or when that graph is gone.
    static TZtGraph* PopupComponentOf(const QMenu& menu);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Includes or leaves out the curves and labels chained below data as ShowsMark says.
    void SelectMarks(TZtContainer& data);
    // The plot window for a style (and the panes switch).
    std::unique_ptr<win2d> MakeWindow(std::int32_t style);
    // The graph record the window reads, brought up to date with the switches.
    void SyncGraph();
    // The window's columns and axis directions from the settings, the swap and the inversions.
    void ApplyAxes();
    // Draws the picture into the kept image; overLast: over the last one, drawing only what
    // the curves gained when that is all that changed.
    void RenderFrame(bool overLast);
    // Draws the window's picture on a target of the given size.
    void DrawOn(IDrawTarget& target, std::int32_t width, std::int32_t height);
    // An inverted square or band over the kept picture.
    void DrawOverlay(const std::function<void()>& draw);
    platform::IMessageSink& MessageSink();
    void ApplyPlacement(const GraphPlacement& placement);

    TZtAattributes attributes_;
    QPointer<QMenu> popupMenu_;
    TZDdevice device_{attributes_.mcoloretc};
    Tzointtransform cursor_;
    PlotGraph graph_{attributes_, device_, cursor_};
    TZDlink link_{this};
    std::unique_ptr<ImageDrawWindow> frame_;
    std::unique_ptr<platform::IMessageSink> boxes_;
    std::unique_ptr<win2d> window_;
    std::int32_t windowStyle_ = 0;
    DrawPoint zoomStart_;
    DrawPoint zoomEnd_;
    bool zooming_ = false;
    bool pointEditMode_ = false;
    bool draggingPoint_ = false;
    bool panesMade_ = false;
    bool frameValid_ = false;
    std::uint16_t pointLabels_ = 0;
    bool xInverted_ = false;
    bool yInverted_ = false;
    bool xySwapped_ = false;
};
