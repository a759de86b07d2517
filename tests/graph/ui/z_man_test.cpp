#include "graph/ui/z_man.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrinter>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graph/win2d_variants.h"
#include "platform/message_sink.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::HasSubstr;

void Send(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// One shown 800 x 600 graph of a curve (r, r) for r = 1..10, drawn once.
class Graph : public testing::Test {
protected:
    Graph() {
        TZtGraph::Hooks() = {};
        data.LineList().Clear();
        TZtLine* line = data.GetLine(1);
        for (int r = 1; r <= 10; ++r) line->Append(r, r, 0);
        graph.resize(800, 600);
        graph.Messages = &messages;
        graph.ApplicationActive = [this] { return active; };
        graph.SetDataContainer(&data);
        graph.show();
        graph.Refresh();
    }
    ~Graph() override { TZtGraph::Hooks() = {}; }

    QPoint PixelOf(long double x, long double y) {
        return {graph.PlotWindow().PixOfX(x), graph.PlotWindow().PixOfY(y)};
    }
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Send(graph, QEvent::MouseButtonPress, at, button, button);
    }
    void Move(QPoint at, Qt::MouseButtons held = Qt::LeftButton) {
        Send(graph, QEvent::MouseMove, at, Qt::NoButton, held);
    }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Send(graph, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    const Taxisparameters& X() { return graph.Graphattributes().maxisoutlook.Xaxis; }
    const Taxisparameters& Y() { return graph.Graphattributes().maxisoutlook.Yaxis; }

    bool active = true;
    TZtdata data;
    platform::RecordingMessageSink messages;
    TZtGraph graph;
};

TEST_F(Graph, DoubleRightAndOutsidePressesStartNoZoom) {
    const QPoint inside = PixelOf(5, 5);
    Send(graph, QEvent::MouseButtonDblClick, inside, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(graph.Zooming());
    Press(inside, Qt::RightButton);
    EXPECT_FALSE(graph.Zooming());
    Release(inside, Qt::RightButton);
    Press({5, 5});
    EXPECT_FALSE(graph.Zooming());
    Release({5, 5});
    EXPECT_TRUE(X().autoscale);
}

TEST_F(Graph, ClickWithoutMoveIsNoZoomButRedraws) {
    const QImage before = graph.Frame();
    Press(PixelOf(5, 5));
    EXPECT_TRUE(graph.Zooming());
    graph.Graphattributes().mlegends.TitleLabel = "redrawn";
    Release(PixelOf(5, 5));
    EXPECT_FALSE(graph.Zooming());
    EXPECT_TRUE(X().autoscale);
    EXPECT_NE(graph.Frame(), before);  // the new title is drawn
}

TEST_F(Graph, ReleaseZoomsToTheLastMovedPosition) {
    win2d& w = graph.PlotWindow();
    const QPoint start = PixelOf(2, 8), moved = PixelOf(6, 3);
    const auto valueX = [&w](int px) { return (px - w.DataOriginX) / w.DataScaleX; };
    const long double x1 = valueX(start.x()), x2 = valueX(moved.x());
    Press(start);
    Move(PixelOf(9, 1));
    Move(moved);
    Release(PixelOf(9, 1));
    ASSERT_FALSE(X().autoscale);
    EXPECT_EQ(X().min, x1);
    EXPECT_EQ(X().max, x2);
}

TEST_F(Graph, RubberBandIsDrawnOverTheKeptPictureAndTakenAwayAgain) {
    const QImage clean = graph.Frame();
    Press(PixelOf(2, 8));
    Move(PixelOf(6, 3));
    const QImage banded = graph.Frame();
    EXPECT_NE(banded, clean);
    // A paint while zooming shows the picture with its band; Refresh draws nothing.
    graph.repaint();
    graph.Refresh();
    EXPECT_EQ(graph.Frame(), banded);
    // The band moves: the old one is inverted back, the new one drawn.
    Move(PixelOf(7, 2));
    Move(PixelOf(6, 3));
    EXPECT_EQ(graph.Frame(), banded);
    Release(PixelOf(6, 3));
}

TEST_F(Graph, MousePositionIsToldInsideTheRangesBeforeTheZoomStarts) {
    std::vector<std::pair<long double, long double>> told;
    bool zoomingWhenTold = true;
    graph.OnMousePosition = [&](long double x, long double y) {
        told.emplace_back(x, y);
        zoomingWhenTold = graph.Zooming();
    };
    Press(PixelOf(5, 5));
    Release(PixelOf(5, 5));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NEAR(static_cast<double>(told[0].first), 5, 0.05);
    EXPECT_FALSE(zoomingWhenTold);
    win2d& w = graph.PlotWindow();
    const QPoint beyond(w.PixOfX(w.XAxis.Maximum) + 1, w.PixOfY(5));  // past the range's end
    Press(beyond);
    Release(beyond);
    Press({5, 5});
    Release({5, 5});
    EXPECT_EQ(told.size(), 1u);
}

// The inversions are the graph's: the plot window made for another style draws them too.
TEST_F(Graph, InversionsOutlastANewPlotWindow) {
    graph.SetXInverted(true);
    graph.SetYInverted(true);
    Tlegend& legend = graph.Graphattributes().mlegends;
    for (const std::int32_t style : {3, 2, 0}) {
        SCOPED_TRACE(style);
        legend.Graphstyle1 = style;
        graph.Refresh();
        EXPECT_GT(PixelOf(3, 5).x(), PixelOf(8, 5).x());
        EXPECT_GT(PixelOf(5, 8).y(), PixelOf(5, 3).y());
    }
    graph.SetXInverted(false);
    graph.Refresh();
    EXPECT_LT(PixelOf(3, 5).x(), PixelOf(8, 5).x());
    EXPECT_GT(PixelOf(5, 8).y(), PixelOf(5, 3).y());
}

// Swapped, the y values run across and the x values upwards, each with its own settings and
// inversion, also in a plot window made anew: a zoom fixes the range of the values it spans,
// and a click tells x and y.
TEST_F(Graph, SwappedAxesDrawZoomAndTellTheValuesWhereTheyAre) {
    TZtLine& line = *data.GetLine(1);
    line.Clear();
    for (int r = 1; r <= 10; ++r) line.Append(r, 10 * r, 0);
    graph.SetXYSwapped(true);
    graph.SetXInverted(true);
    graph.Graphattributes().mlegends.Graphstyle1 = 2;
    graph.Refresh();
    graph.Graphattributes().mlegends.Graphstyle1 = 0;
    graph.Refresh();
    win2d& w = graph.PlotWindow();
    EXPECT_EQ(w.XColumn, 2);
    EXPECT_EQ(w.YColumn, 1);
    // Across: y values left to right; upwards: x values, inverted (larger further down).
    EXPECT_LT(w.PixOfX(20), w.PixOfX(60));
    EXPECT_GT(w.PixOfY(8), w.PixOfY(3));

    std::vector<std::pair<long double, long double>> told;
    graph.OnMousePosition = [&](long double x, long double y) { told.emplace_back(x, y); };
    Press({w.PixOfX(50), w.PixOfY(5)});
    Release({w.PixOfX(50), w.PixOfY(5)});
    ASSERT_EQ(told.size(), 1u);
    // A pixel spans about a hundredth of the x and a tenth of the y values.
    EXPECT_NEAR(static_cast<double>(told[0].first), 5, 0.05);
    EXPECT_NEAR(static_cast<double>(told[0].second), 50, 0.5);

    Press({w.PixOfX(20), w.PixOfY(8)});
    Move({w.PixOfX(60), w.PixOfY(3)});
    Release({w.PixOfX(60), w.PixOfY(3)});
    ASSERT_FALSE(X().autoscale);
    ASSERT_FALSE(Y().autoscale);
    EXPECT_NEAR(static_cast<double>(Y().min), 20, 0.5);
    EXPECT_NEAR(static_cast<double>(Y().max), 60, 0.5);
    EXPECT_NEAR(static_cast<double>(X().min), 3, 0.05);
    EXPECT_NEAR(static_cast<double>(X().max), 8, 0.05);
    graph.Refresh();
    EXPECT_NEAR(static_cast<double>(w.XAxis.Minimum), 20, 0.5);
    EXPECT_NEAR(static_cast<double>(w.YAxis.Maximum), 8, 0.05);
    EXPECT_TRUE(messages.Messages().empty());
}

// A window that places markers by clicks would otherwise get one from the right click that
// opens the graph's menu.
TEST_F(Graph, RightClickForTheMenuIsNoMousePosition) {
    int told = 0;
    graph.OnMousePosition = [&](long double, long double) { ++told; };
    Press(PixelOf(5, 5), Qt::RightButton);
    Release(PixelOf(5, 5), Qt::RightButton);
    EXPECT_EQ(told, 1);  // no menu: every button tells the position
    QMenu menu;
    graph.SetPopupMenu(&menu);
    Press(PixelOf(5, 5), Qt::RightButton);
    Release(PixelOf(5, 5), Qt::RightButton);
    EXPECT_EQ(told, 1);
    Press(PixelOf(5, 5));
    Release(PixelOf(5, 5));
    EXPECT_EQ(told, 2);
}

TEST_F(Graph, PointEditPicksDragsVerticallyAndMissesQuietly) {
    graph.SetPointEditMode(true);
    Press(PixelOf(5.5L, 2));  // nothing within reach
    EXPECT_FALSE(graph.Zooming());
    EXPECT_FALSE(graph.DraggingPoint());
    EXPECT_FALSE(graph.PlotWindow().ShowPickedPoint);
    Release(PixelOf(5.5L, 2));

    const QPoint at = PixelOf(4, 4);
    Press(at);
    ASSERT_TRUE(graph.DraggingPoint());
    EXPECT_TRUE(graph.PlotWindow().ShowPickedPoint);
    EXPECT_EQ(graph.PlotWindow().PickedRow, 4);
    Move({at.x() + 30, at.y() - 50});
    const win2d& w = graph.PlotWindow();
    const long double expected = (at.y() - 50 - w.DataOriginY) / w.DataScaleY;
    Release({at.x() + 30, at.y() - 50});
    EXPECT_EQ(data.GetLine(1)->Get(1, 4), 4);
    EXPECT_EQ(data.GetLine(1)->Get(2, 4), expected);

    // A move without the left button ends the drag and changes nothing.
    const QPoint again = PixelOf(6, 6);
    Press(again);
    ASSERT_TRUE(graph.DraggingPoint());
    Move({again.x(), again.y() - 40}, Qt::NoButton);
    EXPECT_FALSE(graph.DraggingPoint());
    Release({again.x(), again.y() - 40});
    EXPECT_EQ(data.GetLine(1)->Get(2, 6), 6);
}

TEST_F(Graph, HoverShowsTheReadoutOnlyForTheActiveApplication) {
    graph.HoverPick = true;
    std::vector<std::pair<int, int>> hovered;
    graph.OnPointHover = [&](std::int32_t line, std::int32_t row) {
        hovered.emplace_back(line, row);
    };
    active = false;
    Move(PixelOf(3, 3), Qt::NoButton);
    EXPECT_TRUE(hovered.empty());
    EXPECT_FALSE(graph.PlotWindow().ShowPickedLabel);
    active = true;
    Move(PixelOf(3, 3), Qt::NoButton);
    ASSERT_EQ(hovered.size(), 1u);
    EXPECT_EQ(hovered[0], std::make_pair(1, 3));
    EXPECT_TRUE(graph.PlotWindow().ShowPickedLabel);
    const QImage withReadout = graph.Frame();
    Move(PixelOf(5.5L, 2), Qt::NoButton);  // off every point: the readout goes
    EXPECT_FALSE(graph.PlotWindow().ShowPickedLabel);
    EXPECT_NE(graph.Frame(), withReadout);
    EXPECT_EQ(hovered.size(), 1u);
}

TEST_F(Graph, StyleAndPanesChooseThePlotWindow) {
    Tlegend& legend = graph.Graphattributes().mlegends;
    legend.Graphstyle1 = 3;
    graph.Refresh();
    EXPECT_NE(dynamic_cast<win2dxyxz*>(&graph.PlotWindow()), nullptr);
    EXPECT_EQ(dynamic_cast<win2ddual*>(&graph.PlotWindow()), nullptr);
    graph.DualPanes = true;
    graph.Refresh();
    EXPECT_NE(dynamic_cast<win2ddual*>(&graph.PlotWindow()), nullptr);
    legend.Graphstyle1 = 2;
    graph.Refresh();
    EXPECT_NE(dynamic_cast<win2dspace*>(&graph.PlotWindow()), nullptr);
    legend.Graphstyle1 = 7;  // unknown: the plain 2-D window
    graph.Refresh();
    EXPECT_EQ(typeid(graph.PlotWindow()), typeid(win2d));
    EXPECT_EQ(graph.WindowStyle(), 7);

    // Style 1 takes its window from the hook; without one it draws in 2-D.
    legend.Graphstyle1 = 1;
    graph.Refresh();
    EXPECT_EQ(typeid(graph.PlotWindow()), typeid(win2d));
    int made = 0;
    TZtGraph::Hooks().Make3DWindow = [&made](PlotGraph& g) -> std::unique_ptr<win2d> {
        ++made;
        return std::make_unique<win2dspace>(g);  // stands in for the 3-D window
    };
    legend.Graphstyle1 = 0;
    graph.Refresh();
    legend.Graphstyle1 = 1;
    graph.Refresh();
    EXPECT_EQ(made, 1);
    EXPECT_NE(dynamic_cast<win2dspace*>(&graph.PlotWindow()), nullptr);
}

TEST_F(Graph, ThreeDStyleNeitherReportsPositionsNorDragsPoints) {
    TZtGraph::Hooks().Make3DWindow = [](PlotGraph& g) { return std::make_unique<win2d>(g); };
    graph.Graphattributes().mlegends.Graphstyle1 = 1;
    graph.Refresh();
    bool told = false;
    graph.OnMousePosition = [&](long double, long double) { told = true; };
    graph.SetPointEditMode(true);
    Press(PixelOf(4, 4));
    EXPECT_FALSE(told);
    EXPECT_EQ(graph.PlotWindow().PickedRow, 4);
    EXPECT_FALSE(graph.DraggingPoint());
    Release(PixelOf(4, 4));
}

TEST_F(Graph, HiddenFlagsReachEveryCurveUpToSixtyFour) {
    for (int i = 2; i <= 70; ++i) data.GetLine(i)->Append(1, i, 0);
    auto& hidden = graph.Graphattributes().mhiddenlines;
    hidden[3] = true;
    hidden[40] = true;
    hidden[64] = true;
    graph.Refresh();
    EXPECT_FALSE(data.GetLine(3)->Included);
    EXPECT_FALSE(data.GetLine(40)->Included);
    EXPECT_FALSE(data.GetLine(64)->Included);
    EXPECT_TRUE(data.GetLine(39)->Included);
    EXPECT_TRUE(data.GetLine(65)->Included);
}

// A graph's curve filter refuses curves on top of its hide flags, past the 64 curves the
// flags reach too, and a curve it accepts again is drawn again; a refused curve is not
// scaled to either.
TEST_F(Graph, ShowsCurveRefusesCurvesBesideTheHideFlags) {
    for (int i = 2; i <= 70; ++i) data.GetLine(i)->Append(i, i < 70 ? 1000.0L * i : 1e6L, 0);
    graph.Graphattributes().mhiddenlines[2] = true;
    bool refuse = true;
    graph.ShowsCurve = [&](TZtLine& curve) {
        return !refuse || (&curve != data.GetLine(3) && &curve != data.GetLine(70));
    };
    graph.Autoscale();
    const auto included = [&] {
        std::vector<int> shown;
        for (int i : {1, 2, 3, 64, 65, 70}) shown.push_back(data.GetLine(i)->Included ? i : 0);
        return shown;
    };
    EXPECT_EQ(included(), (std::vector<int>{1, 0, 0, 64, 65, 0}));
    EXPECT_LT(graph.PlotWindow().YAxis.Maximum, 1e5);  // not up to curve 70's 1e6
    refuse = false;
    graph.Refresh();
    EXPECT_EQ(included(), (std::vector<int>{1, 0, 3, 64, 65, 70}));
    graph.ShowsCurve = nullptr;
}

// A graph's mark filter leaves out the curves and labels below its data by the z they are
// tagged with, and only in the containers it names: the refused marker is neither drawn nor
// scaled to (its x of -5 would widen the axis), its label is not drawn, and the overlay
// above the markers is drawn whatever its z. Without the filter every mark is drawn again.
TEST_F(Graph, ShowsMarkLeavesOutTheMarksItRefuses) {
    TZtdata overlays;
    TZtdata marks;
    data.SetSlaveContainer(&overlays);
    overlays.SetSlaveContainer(&marks);
    overlays.GetLine(1)->Append(2, 3, 2);
    for (int z : {1, 2}) {
        TZtLine& marker = *marks.GetLine(z);
        marker.Append(z == 1 ? 4 : -5, 4, z);
        marker.Append(z == 1 ? 6 : -4, 6, z);
        marks.AddLabel(0, "peak " + std::to_string(z), z == 1 ? 5 : -4.5L, 5, z);
    }
    graph.ShowsMark = [&](const TZtContainer& container, long double z) {
        return &container != &marks || z == 1;
    };
    graph.Autoscale();
    EXPECT_TRUE(overlays.GetLine(1)->Included);
    EXPECT_TRUE(marks.GetLine(1)->Included);
    EXPECT_FALSE(marks.GetLine(2)->Included);
    EXPECT_TRUE(marks.LabelList().GetLabel(1)->Shown);
    EXPECT_FALSE(marks.LabelList().GetLabel(2)->Shown);
    EXPECT_GE(graph.PlotWindow().XAxis.Minimum, 0);

    graph.ShowsMark = nullptr;
    graph.Autoscale();
    EXPECT_TRUE(marks.GetLine(2)->Included);
    EXPECT_TRUE(marks.LabelList().GetLabel(2)->Shown);
    EXPECT_LE(graph.PlotWindow().XAxis.Minimum, -5);
    overlays.SetSlaveContainer(nullptr);
    data.SetSlaveContainer(nullptr);
}

TEST_F(Graph, DeleteTellsTheOtherGraphsOfTheContainer) {
    TZtGraph other;
    other.resize(400, 300);
    other.Messages = &messages;
    other.SetDataContainer(&data);
    other.show();
    other.Refresh();
    const QImage before = other.Frame();
    graph.SetPointEditMode(true);
    Press(PixelOf(10, 10));
    Release(PixelOf(10, 10));
    graph.DeleteSelectedPoint();
    EXPECT_EQ(data.GetLine(1)->Count(), 9);
    EXPECT_EQ(graph.PlotWindow().PickedRow, 0);
    other.grab();  // the paint the notification asked for
    EXPECT_NE(other.Frame(), before);
}

// "Delete Point" removes only a point a click in point-edit mode marked: a click far from
// every point marks none and takes an earlier mark away, and the point the mouse passed over
// in the zoom mode is no mark either.
TEST_F(Graph, DeleteRemovesOnlyAPointAClickMarked) {
    graph.SetPointEditMode(true);
    Press(PixelOf(9, 9));
    Release(PixelOf(9, 9));
    ASSERT_EQ(graph.PlotWindow().PickedRow, 9);
    Press(PixelOf(2, 9), Qt::RightButton);
    Release(PixelOf(2, 9), Qt::RightButton);
    graph.DeleteSelectedPoint();
    EXPECT_EQ(data.GetLine(1)->Count(), 10);

    graph.SetPointEditMode(false);
    Move(PixelOf(5, 5), Qt::NoButton);
    graph.SetPointEditMode(true);
    graph.DeleteSelectedPoint();
    EXPECT_EQ(data.GetLine(1)->Count(), 10);
}

TEST_F(Graph, DeleteAndDragLeaveARecordingCurveAlone) {
    graph.SetPointEditMode(true);
    const QPoint at = PixelOf(4, 4);
    Press(at);
    data.GetLine(1)->Recording = true;
    Move({at.x(), at.y() - 40});
    Release({at.x(), at.y() - 40});
    EXPECT_EQ(data.GetLine(1)->Get(2, 4), 4);
    Press(at);
    Release(at);
    graph.DeleteSelectedPoint();
    EXPECT_EQ(data.GetLine(1)->Count(), 10);
}

TEST_F(Graph, ClipboardHoldsSvgAndPng) {
    graph.CopyToClipboard();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    const QByteArray svg = mime->data("image/svg+xml");
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("width=\"600"));
    QImage png;
    ASSERT_TRUE(png.loadFromData(mime->data("image/png"), "PNG"));
    EXPECT_EQ(png.size(), QSize(600, 400));
    // Not blank: the axes and the curve are drawn.
    EXPECT_NE(png.pixel(90, 340), png.pixel(5, 5));
}

TEST_F(Graph, PrintsToAPdfFile) {
    TempDir dir;
    const std::filesystem::path pdf = dir / "graph.pdf";
    graph.AskPrinter = [&pdf](QPrinter& printer) {
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    };
    graph.Print();
    const std::string bytes = ReadBytes(pdf);
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_THAT(bytes, HasSubstr(std::string("K\0e\0l\0v\0o\0 \0g\0r\0a\0p\0h", 21)));
    // A cancelled dialog prints nothing.
    std::filesystem::remove(pdf);
    graph.AskPrinter = [](QPrinter&) { return false; };
    graph.Print();
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(Graph, SettingsMoveToAnotherGraphWithItsRegisteredContainer) {
    TempDir dir;
    graph.Graphattributes().mlegends.TitleLabel = "Cyclic scan";
    graph.Graphattributes().mlegends.Graphstyle1 = 2;
    graph.Graphattributes().mcoloretc.SetBGcolor(0x224466);
    graph.Graphattributes().maxisoutlook.Xaxis.autoscale = false;
    graph.move(12, 34);
    data.Name = "resultdata";
    graph.AskSettingsFile = [&dir](bool) { return std::optional(dir / "looks.kgs"); };
    graph.SaveSettings();

    TZtGraph other;
    other.Messages = &messages;
    TZtdata registered;
    registered.Name = "resultdata";
    other.RegisteredContainer = [&](std::string_view name) {
        return name == "resultdata" ? &registered : nullptr;
    };
    other.AskSettingsFile = [&dir](bool) { return std::optional(dir / "looks.kgs"); };
    other.LoadSettings();
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(other.Graphattributes().mlegends.TitleLabel, "Cyclic scan");
    EXPECT_EQ(other.Graphattributes().mlegends.Graphstyle1, 2);
    EXPECT_EQ(other.Graphattributes().mcoloretc.BGcolor(), 0x224466u);
    EXPECT_TRUE(other.Graphattributes().maxisoutlook.Xaxis.autoscale);
    EXPECT_EQ(other.geometry(), QRect(12, 34, 800, 600));
    EXPECT_EQ(other.DataContainer(), &registered);
    EXPECT_NE(dynamic_cast<win2dspace*>(&other.PlotWindow()), nullptr);  // redrawn
}

TEST_F(Graph, ForeignSettingsFileChangesNothingAndIsTold) {
    TempDir dir;
    WriteBytes(dir / "other.ini", "[Window]\r\nLeft=5\r\n");
    graph.AskSettingsFile = [&dir](bool) { return std::optional(dir / "other.ini"); };
    const QRect geometry = graph.geometry();
    graph.LoadSettings();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_THAT(messages.Messages()[0].text, HasSubstr("other.ini"));
    EXPECT_EQ(graph.geometry(), geometry);
    // A cancelled dialog only redraws.
    graph.AskSettingsFile = [](bool) { return std::optional<std::filesystem::path>(); };
    graph.LoadSettings();
    EXPECT_EQ(messages.Messages().size(), 1u);
}

TEST_F(Graph, DialogCallsGoThroughTheHooks) {
    std::vector<std::string> calls;
    TZtGraph::Hooks().ShowOptions = [&](TZtGraph&) { calls.push_back("options"); };
    TZtGraph::Hooks().ShowOutlookOptions = [&](TZtGraph& g, Tdataoutlook& o) {
        calls.push_back(&o == &g.Graphattributes().mdataoutlook ? "own outlook" : "other");
    };
    TZtGraph::Hooks().ShowAxisOptions = [&](TZtGraph&, std::int32_t axis) {
        calls.push_back("axis " + std::to_string(axis));
    };
    graph.ShowOptions();
    graph.ShowClientOptions();  // no hook: nothing
    graph.ShowOutlookOptions();
    graph.ShowAxisOptions(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"options", "own outlook", "axis 2"}));
}

TEST_F(Graph, InViewAndXRangeTests) {
    EXPECT_TRUE(graph.IsPointInView(1, 5));
    graph.ZoomToPoints(4, 8, 8, 2);
    graph.Refresh();
    EXPECT_FALSE(graph.IsPointInView(1, 2));
    EXPECT_TRUE(graph.IsPointInView(1, 5));
    EXPECT_TRUE(graph.IsXInRange(6));
    EXPECT_FALSE(graph.IsXInRange(graph.PlotWindow().XAxis.FirstValue));
    EXPECT_FALSE(graph.IsXInRange(9));
}

// A live curve drawn over the kept picture poll by poll must give the pixels of the same curve
// drawn at once by a graph of its own. Fixed axes, so that the picture stays between polls; a
// noisy curve, so that its pixel columns fold; row counts that end inside the summary's blocks.
class GrowingGraph : public testing::Test {
protected:
    GrowingGraph() {
        TZtGraph::Hooks() = {};
        data.LineList().Clear();
        for (TZtGraph* g : {&live, &whole}) {
            Taxisoutlook& axes = g->Graphattributes().maxisoutlook;
            axes.Xaxis.autoscale = false;
            axes.Xaxis.min = 0;
            axes.Xaxis.max = 60'000;
            axes.Yaxis.autoscale = false;
            axes.Yaxis.min = -1.5L;
            axes.Yaxis.max = 1.5L;
            g->resize(400, 290);
            g->SetDataContainer(&data);
            g->show();
        }
    }
    ~GrowingGraph() override { TZtGraph::Hooks() = {}; }

    // Rows up to `rows` of a slow wave with noise of a few pixels, beyond the Y range at times.
    void GrowTo(std::int32_t rows) {
        TZtLine& line = *data.GetLine(1);
        for (std::int32_t r = line.Count() + 1; r <= rows; ++r) {
            noise_ = noise_ * 6364136223846793005ULL + 1442695040888963407ULL;
            const long double jitter = static_cast<long double>(noise_ >> 40) / (1 << 24) - 0.5L;
            line.Append(r, std::sin(r / 3000.0L) * 1.6L + 0.05L * jitter, 0);
        }
    }
    // The live graph paints as after a poll: its container changed, nothing else.
    void Poll() {
        data.Notify(TZtContainer::kNotifyChanged);
        QApplication::processEvents();
    }
    void ExpectTheWholePicture() {
        whole.Refresh();
        const QImage drawnAtOnce = whole.Frame();
        ASSERT_FALSE(drawnAtOnce.isNull());
        EXPECT_TRUE(live.Frame() == drawnAtOnce);
    }

    TZtdata data;
    TZtGraph live;
    TZtGraph whole;

private:
    std::uint64_t noise_ = 1;
};

TEST_F(GrowingGraph, CurveGrownPollByPollShowsThePixelsOfOneDrawnAtOnce) {
    for (const bool thinned : {false, true}) {
        SCOPED_TRACE(thinned ? "thinned" : "every row");
        data.LineList().Clear();
        live.ThinLongLines = whole.ThinLongLines = thinned;
        GrowTo(8'000);
        live.Refresh();
        for (const std::int32_t rows : {8'203, 8'405, 9'999, 10'001, 12'345, 15'000}) {
            SCOPED_TRACE(rows);
            GrowTo(rows);
            Poll();
            ExpectTheWholePicture();
        }
    }
}

TEST_F(GrowingGraph, ChangesBesidesNewRowsRedrawTheWholePicture) {
    GrowTo(8'000);
    live.Refresh();
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the Y range", [&] { live.Graphattributes().maxisoutlook.Yaxis.max = 2; }},
        {"the title", [&] { live.Graphattributes().mlegends.TitleLabel = "Ch 2"; }},
        {"the line colour", [&] { live.Graphattributes().mdataoutlook.linecolor = 0x0000FF; }},
        {"an early row", [&] { data.GetLine(1)->Put(2, 10, 0.0L); }},
        {"a second curve", [&] { data.GetLine(2)->Append(1, 1, 0); }},
    };
    std::int32_t rows = 8'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        whole.Graphattributes().maxisoutlook.Yaxis.max =
            live.Graphattributes().maxisoutlook.Yaxis.max;
        whole.Graphattributes().mlegends.TitleLabel = live.Graphattributes().mlegends.TitleLabel;
        whole.Graphattributes().mdataoutlook.linecolor =
            live.Graphattributes().mdataoutlook.linecolor;
        rows += 301;
        GrowTo(rows);
        Poll();
        ExpectTheWholePicture();
    }
}

}  // namespace
