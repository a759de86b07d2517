// The result page's lists, its graph menu and the data page, driven as the user does.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/ui/ir_correction_form.h"
#include "app/overlay_list.h"
#include "app/tool_windows.h"
#include "app/ui/data_sheet_page.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/overlay_page.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/scan_edit_form.h"
#include "app/ui/scan_list_widget.h"
#include "channel/torvane0.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "graph/draw_target.h"
#include "graph/ui/graph_hooks.h"
#include "graph/ui/z_man.h"
#include "graph/win2d.h"
#include "graph/z_data.h"
#include "graph/z_pars.h"
#include "graph/z_strans_cursor.h"
#include "instrument/comarraytranslator.h"
#include "parameters/g_database.h"
#include "parameters/ui/tkedit.h"
#include "platform/number_text.h"
#include "tests/app/ui/graph_menu_test_support.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/parameters/ui/grid_test_support.h"
#include "tests/simulator/run_model_test_support.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

// Technique words of the technique tree: group × 256 + technique.
constexpr std::uint16_t kChronoAmperometry = 2 * 256 + 0;

std::vector<long double> ColumnOf(TZtLine& line, std::int32_t column) {
    std::vector<long double> values;
    for (std::int32_t i = 1; i <= line.Count(); ++i) values.push_back(line.Get(column, i));
    return values;
}

// True when the graph's picture shows the curve where its mapping puts the curve's points: every
// inner point's pixel, with `across` and `up` the columns drawn horizontally and vertically, in
// the colour the list draws the curve's item in (curve 1 is black, as the axes: its place is
// what tells it).
bool CurveDrawn(TZtGraph& graph, std::int32_t line, std::int32_t across = 1, std::int32_t up = 2) {
    graph.repaint();
    const TZtAattributes& shown = graph.Graphattributes();
    const std::uint32_t bgr = ListItemColor(shown.mdataoutlook, shown.mcoloretc, line - 1);
    const QRgb colour = qRgb(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                             static_cast<int>((bgr >> 16) & 0xFF));
    const QImage picture = graph.Frame();
    const win2d& window = graph.PlotWindow();
    const TZtLine& curve = *graph.DataContainer()->GetLine(line);
    if (curve.Count() < 3) ADD_FAILURE() << "curve " << line << " has too few points";
    for (std::int32_t row = 2; row < curve.Count(); ++row) {
        const QPoint at(window.PixOfX(curve.Get(across, row)), window.PixOfY(curve.Get(up, row)));
        if (!picture.rect().contains(at) || picture.pixel(at) != colour) return false;
    }
    return true;
}

class ResultPageTest : public gui_form_test::GuiFormTest {
protected:
    void Make() { MakeOnResultPage(); }

    // Two results of different techniques in the active channel, listed.
    TkxResultlist& TwoScans() {
        TkxResultlist& results = form->GetChannel(0).ResultList();
        for (std::int32_t k = 1; k <= 2; ++k) {
            TD_result& result = results.GetResult(k);
            result.MethodSet.Assign(results.CurrentMethod);
            result.MethodSet.RebuildIndex();
            result.Append(0.1L * k, 1e-3L * k, 0);
            result.Append(0.2L * k, 2e-3L * k, 0);
        }
        results.GetResult(2).MethodSet.Param(1).Working.Index = 2;  // "Transients"
        results.GetResult(2).MethodSet.RebuildIndex();
        results.SetCurrent(1);
        results.RefreshScanList();
        QApplication::processEvents();
        return results;
    }

    void ClickScan(int item, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ScanListWidget& list = *form->ScanCheckListBox();
        grid_test::MouseClick(list.viewport(), list.visualItemRect(list.item(item)).center(),
                              modifiers);
        QApplication::processEvents();
    }

    // Records which graph each options, appearance and axis dialog was asked for; the
    // dialogs stay closed.
    std::vector<std::string>& RecordDialogs() {
        GraphHooks& hooks = TZtGraph::Hooks();
        savedHooks_ = hooks;
        hooks.ShowClientOptions = [this](TZtGraph& g) {
            dialogs_.push_back(g.objectName().toStdString() + " options");
        };
        hooks.ShowOutlookOptions = [this](TZtGraph& g, Tdataoutlook&) {
            dialogs_.push_back(g.objectName().toStdString() + " appearance");
        };
        hooks.ShowAxisOptions = [this](TZtGraph& g, std::int32_t axis) {
            dialogs_.push_back(g.objectName().toStdString() + " axis " + std::to_string(axis));
        };
        return dialogs_;
    }
    void TearDown() override {
        if (savedHooks_) TZtGraph::Hooks() = *savedHooks_;
        GuiFormTest::TearDown();
    }

    void ClickButton(QAbstractButton* button) {
        ASSERT_TRUE(button->isVisible()) << button->text().toStdString();
        gui_form_test::Click(button);
        QApplication::processEvents();
    }
    void ShowSidePage(QWidget* page) {
        QTabWidget& pages = *form->ResultBars()->PageControl5();
        const int index = pages.indexOf(page);
        ASSERT_TRUE(pages.isTabVisible(index));
        gui_form_test::Click(pages.tabBar(), pages.tabBar()->tabRect(index).center());
        QApplication::processEvents();
        ASSERT_EQ(pages.currentWidget(), page);
    }

    // Chronoamperometry with two analog input channels whose curves the first result holds:
    // channel 1 rising from 0 V to 1 V, channel 2 from 2 V to 3 V. "Ain" shows them on the
    // extra graphs, and the "Chan" page lists them. `options` may set the method's analog
    // input options first.
    void ShowTwoAnalogChannels(const std::function<void(Tmethodparameters&)>& options = {}) {
        form->Method().TechniqueChosen(kChronoAmperometry);
        Param("Dconfig").Working.IntValue = 2 << 14;  // the access level with analog inputs
        Param("Analog inputs").Working.Index = 1;     // two channels
        for (int i = 0; i < 3; ++i) form->GetChannel(0).GetMethodParameters().RebuildIndex();
        if (options) options(form->GetChannel(0).GetMethodParameters());
        form->PrepareResultGraph();
        TkxResultlist& results = form->GetChannel(0).ResultList();
        TD_result& result = results.GetResult(1);
        result.MethodSet.Assign(results.CurrentMethod);
        result.MethodSet.RebuildIndex();
        for (std::int32_t t = 0; t <= 10; ++t) {
            result.Append(t, 1e-3L, 0);
            result.AnalogLines.GetLine(1)->Append(t, 0.1L * t, 0);
            result.AnalogLines.GetLine(2)->Append(t, 2 + 0.1L * t, 0);
        }
        results.SetCurrent(1);
        results.RefreshScanList();
        ClickButton(form->ResultBars()->ExtraPlotButton(1));
        ShowSidePage(form->ResultBars()->ChanSheet());
    }

    // Clicks the check box of the list's item, as the user ticks or clears it.
    static void ClickCheckBox(QListWidget& list, int item) {
        QStyleOptionViewItem option;
        option.initFrom(&list);
        option.rect = list.visualItemRect(list.item(item));
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
        grid_test::MouseClick(list.viewport(), box.center());
        QApplication::processEvents();
    }

    // Opens the graph's pop-up menu as a right click does and chooses the item.
    static void ChooseFromMenu(TZtGraph& graph, const char* item) {
        QContextMenuEvent open(QContextMenuEvent::Mouse, graph.rect().center(),
                               graph.mapToGlobal(graph.rect().center()));
        QApplication::sendEvent(&graph, &open);
        auto* menu = qobject_cast<GraphOptionMenu*>(graph.PopupMenu());
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->isVisible());
        menu->Item(item)->trigger();
        menu->close();
    }

private:
    std::optional<GraphHooks> savedHooks_;
    std::vector<std::string> dialogs_;
};

TEST_F(ResultPageTest, AScanClickChoosesTheResultAndCtrlTakesItsMethodButNotWhileMeasuring) {
    Make();
    TkxResultlist& results = TwoScans();
    Ttorvane0& channel = form->GetChannel(0);
    channel.SetState(ChannelState::Measuring);
    ClickScan(1);
    EXPECT_EQ(results.CurrentIndex, 1);
    // Nor does the highlight move: it stays on the scan the windows would open on.
    EXPECT_EQ(form->ScanCheckListBox()->currentRow(), 0);
    grid_test::KeyClick(form->ScanCheckListBox(), Qt::Key_Down);
    EXPECT_EQ(results.CurrentIndex, 1);
    EXPECT_EQ(form->ScanCheckListBox()->currentRow(), 0);

    channel.SetState(ChannelState::NotConnected);
    ClickScan(1);
    EXPECT_EQ(results.CurrentIndex, 2);
    EXPECT_EQ(MethodGroup(), 0);
    ClickScan(1, Qt::ControlModifier);
    EXPECT_EQ(MethodGroup(), 2);
}

TEST_F(ResultPageTest, ARightClickBelowTheScansOpensNoDialog) {
    Make();
    TwoScans();
    int shown = 0;
    form->RunModal = [&](QDialog& dialog) {
        ++shown;
        EXPECT_NE(dynamic_cast<TScaneditForm*>(&dialog), nullptr);
    };
    ScanListWidget& list = *form->ScanCheckListBox();
    grid_test::MouseClick(list.viewport(), QPoint(5, list.viewport()->height() - 3), Qt::NoModifier,
                          Qt::RightButton);
    EXPECT_EQ(shown, 0);
    grid_test::MouseClick(list.viewport(), list.visualItemRect(list.item(0)).center(),
                          Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(shown, 1);
    // A run deletes old results when it keeps only the last ones: none is shown meanwhile.
    form->GetChannel(0).SetState(ChannelState::Measuring);
    grid_test::MouseClick(list.viewport(), list.visualItemRect(list.item(0)).center(),
                          Qt::NoModifier, Qt::RightButton);
    form->GetChannel(0).SetState(ChannelState::NotConnected);
    EXPECT_EQ(shown, 1);
}

// "All extradata" shows copies of the lines: while a run measures into them it is not taken.
TEST_F(ResultPageTest, AllExtraDataWaitsForTheEndOfTheRun) {
    Make();
    TwoScans();
    form->GetChannel(0).SetState(ChannelState::Measuring);
    auto* all = form->findChild<QAbstractButton*>("allextraButton");
    ASSERT_NE(all, nullptr);
    all->click();
    form->GetChannel(0).SetState(ChannelState::NotConnected);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "All extra data is shown when the run has ended");
}

// A file dialog reads and watches its folder from the moment it is made: the window made and
// resting holds none, or every file a run writes would make it read the folder again.
TEST_F(ResultPageTest, NoFileDialogExistsBeforeItsFirstUse) {
    Make();
    EXPECT_THAT(form->findChildren<QFileDialog*>(), testing::IsEmpty());
}

TEST_F(ResultPageTest, OverlaysLoadIntoOneListAndACancelledSetLeavesTheFirstFilter) {
    Make();
    WriteBytes(temp / "overlay.txt", "1 2 3\r\n4 5 6\r\n");
    OverlayPage& page = *form->OverlaySheet();
    QFileDialog& dialog = *page.OpenoverlayDialog();
    form->RunModal = [&](QDialog& shown) {
        ASSERT_EQ(&shown, &dialog);
        dialog.selectFile(QString::fromStdString((temp / "overlay.txt").string()));
        shown.accept();
    };
    grid_test::MouseClick(page.findChild<QPushButton*>("overlayLoad"),
                          page.findChild<QPushButton*>("overlayLoad")->rect().center());
    EXPECT_EQ(page.OverlayCheckListBox()->count(), 1);
    EXPECT_EQ(page.OverlayCheckListBox()->item(0)->text(), "overlay.txt");

    QString filterWhileOpen;
    form->RunModal = [&](QDialog& shown) {
        filterWhileOpen = dialog.selectedNameFilter();
        shown.reject();
    };
    grid_test::MouseClick(page.findChild<QPushButton*>("overlayLoadSet"),
                          page.findChild<QPushButton*>("overlayLoadSet")->rect().center());
    EXPECT_EQ(filterWhileOpen, "Torvane Data Set (*.kds)");
    EXPECT_EQ(dialog.selectedNameFilter(), "Torvane Data File (*.kdf)");
    EXPECT_EQ(page.OverlayCheckListBox()->count(), 1);
}

// The overlay dialog opens where the other data dialogs do, never in the working folder, and
// the folder of a file it loads is where the next data dialog opens.
TEST_F(ResultPageTest, OverlayDialogOpensInTheDataFolder) {
    Make();
    const fs::path project = ProgramDataHandlingOptions().ProjectFolder();
    const fs::path elsewhere = temp / "elsewhere";
    fs::create_directories(project);
    fs::create_directories(elsewhere);
    WriteBytes(elsewhere / "overlay.txt", "1 2 3\r\n4 5 6\r\n");
    std::vector<fs::path> startedIn;
    form->RunModal = [&](QDialog& shown) {
        auto& files = dynamic_cast<QFileDialog&>(shown);
        startedIn.push_back(files.directory().absolutePath().toStdString());
        if (startedIn.size() == 1) {
            files.selectFile(QString::fromStdString((elsewhere / "overlay.txt").string()));
            shown.accept();
        } else {
            shown.reject();
        }
    };
    QPushButton* load = form->OverlaySheet()->findChild<QPushButton*>("overlayLoad");
    grid_test::MouseClick(load, load->rect().center());
    form->FileAction("LoadData")->trigger();
    EXPECT_EQ(startedIn, (std::vector<fs::path>{project, elsewhere}));
    EXPECT_EQ(form->OverlaySheet()->OverlayCheckListBox()->count(), 1);
}

TEST_F(ResultPageTest, EachGraphsMenuReachesItsOptionAxisAndAppearanceDialogs) {
    Make();
    GraphHooks& hooks = TZtGraph::Hooks();
    const GraphHooks saved = hooks;
    std::vector<std::string> opened;
    hooks.ShowClientOptions = [&](TZtGraph& g) {
        opened.push_back(g.objectName().toStdString() + " options");
    };
    hooks.ShowOutlookOptions = [&](TZtGraph& g, Tdataoutlook&) {
        opened.push_back(g.objectName().toStdString() + " appearance");
    };
    hooks.ShowAxisOptions = [&](TZtGraph& g, std::int32_t axis) {
        opened.push_back(g.objectName().toStdString() + " axis " + std::to_string(axis));
    };
    TZtGraph* escan = form->findChild<TZtGraph*>("escanGraph");
    ASSERT_NE(escan, nullptr);
    for (TZtGraph* graph :
         {form->ResultGraph(), form->PeripheralGraph(1), form->PeripheralGraph(2), escan})
        for (const char* item : {"Graphoptions1", "Dataappearance1", "ScaleYaxis1"})
            ChooseFromMenu(*graph, item);
    hooks = saved;
    EXPECT_EQ(opened, (std::vector<std::string>{
                          "resultGraph options", "resultGraph appearance", "resultGraph axis 2",
                          "peripheralGraph1 options", "peripheralGraph1 appearance",
                          "peripheralGraph1 axis 2", "peripheralGraph2 options",
                          "peripheralGraph2 appearance", "peripheralGraph2 axis 2",
                          "escanGraph options", "escanGraph appearance", "escanGraph axis 2"}));
}

TEST_F(ResultPageTest, PrintGraphWritesAPdf) {
    Make();
    TwoScans();
    const fs::path pdf = temp / "graph.pdf";
    form->ResultGraph()->AskPrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    };
    ChooseFromMenu(*form->ResultGraph(), "Printgraph1");
    EXPECT_EQ(ReadBytes(pdf).substr(0, 5), "%PDF-");
}

TEST_F(ResultPageTest, DataPageListsTheScanAndShowCodesListsTheCommandArray) {
    Make();
    TwoScans();
    DataSheetPage& page = *form->DataSheet();
    form->PageControl1()->setCurrentWidget(&page);
    QApplication::processEvents();
    EXPECT_EQ(page.Sheet().Grid().CellText(1, 0), "I /mA");
    EXPECT_EQ(page.Sheet().Grid().CellText(1, 1), "1.000");

    Param("Dconfig").Working.IntValue = 2 << 14;
    form->GetChannel(0).Translator().Translate(form->GetChannel(0).GetMethodParameters());
    page.CodeButton()->show();
    grid_test::MouseClick(page.CodeButton(), page.CodeButton()->rect().center());
    EXPECT_EQ(page.Sheet().Grid().CellText(0, 0), "index");
    EXPECT_EQ(page.Sheet().Grid().CellText(3, 0), "Value");
    EXPECT_EQ(page.Sheet().Grid().CellText(0, 1), "1");
    EXPECT_EQ(page.DataGrid()->model()->data(page.DataGrid()->model()->index(0, 0)).toString(),
              "index");
}

// "2D " chooses the twin-axis style only for the views that need it; "3D" after "3Di" takes
// z from the points again in all three graphs.
TEST_F(ResultPageTest, GraphStyleButtonsSetTheStyleOfTheGraphs) {
    Make();
    TwoScans();
    ResultSheetBars& bars = *form->ResultBars();
    TZtGraph* graphs[] = {form->ResultGraph(), form->PeripheralGraph(1), form->PeripheralGraph(2)};
    auto style = [](TZtGraph* graph) { return graph->Graphattributes().mlegends.Graphstyle1; };

    grid_test::MouseClick(bars.StyleButton(2), bars.StyleButton(2)->rect().center());
    for (TZtGraph* graph : graphs) {
        EXPECT_EQ(style(graph), 1);
        EXPECT_TRUE(graph->PointCursor().ZFromLine);
    }
    grid_test::MouseClick(bars.StyleButton(1), bars.StyleButton(1)->rect().center());
    for (TZtGraph* graph : graphs) {
        EXPECT_EQ(style(graph), 1);
        EXPECT_FALSE(graph->PointCursor().ZFromLine);
    }
    grid_test::MouseClick(bars.StyleButton(0), bars.StyleButton(0)->rect().center());
    for (TZtGraph* graph : graphs) EXPECT_EQ(style(graph), 0);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// "Cor" gives the result graph the "Delete Point" menu, which removes the picked point; "Zm"
// brings the graph options back.
TEST_F(ResultPageTest, DeletePointRemovesThePickedPoint) {
    Make();
    TkxResultlist& results = TwoScans();
    form->UpdateActions();
    TZtGraph& graph = *form->ResultGraph();
    graph.Refresh();
    form->Result().SetcorrectAction()->trigger();
    EXPECT_TRUE(graph.PointEditMode());
    ASSERT_EQ(graph.PopupMenu(), form->Result().DeletepointPopupMenu());
    // The sweep's second point: the graph of a sweep does not draw the transient of result 2.
    const QPoint at(graph.PlotWindow().PixOfX(0.2L), graph.PlotWindow().PixOfY(2e-3L));
    grid_test::MouseClick(&graph, at);
    form->Result().DeletepointPopupMenu()->actions().front()->trigger();
    EXPECT_EQ(results.GetResult(1).Count(), 1);
    EXPECT_EQ(results.GetResult(2).Count(), 2);

    form->Result().SetzoomAction()->trigger();
    EXPECT_FALSE(graph.PointEditMode());
    EXPECT_EQ(graph.PopupMenu(), form->GraphOptionpopup());
}

// The pixel where the graph draws point row of curve line, through its axes' transforms.
QPoint PixelOfPoint(TZtGraph& graph, std::int32_t line, std::int32_t row) {
    graph.Refresh();
    Tzointtransform& cursor = graph.PointCursor();
    // The drawing leaves the cursor on the last container of the chain.
    cursor.AttachContainer(graph.DataContainer());
    cursor.SelectLine(line);
    cursor.SelectRow(row);
    DrawPoint pixel;
    graph.PlotWindow().PointToPixel(cursor, pixel);
    return {pixel.x, pixel.y};
}

// The first x of each curve of the list.
std::vector<long double> FirstXOfEachCurve(Tztlinelist& curves) {
    std::vector<long double> values;
    for (std::int32_t i = 1; i <= curves.Count(); ++i)
        values.push_back(curves.GetLine(i)->Get(1, 1));
    return values;
}

// "Delete Point" takes what was recorded for the point alone with it: the sweep a corrosion
// monitor's rate point came from, an impedance point's waveform. Each later point keeps its
// own, in the window and in the saved file: the rate point hovered after the delete shows its
// own sweep. Before, the point went and its curve stayed, so every later point came with its
// neighbour's.
TEST_F(ResultPageTest, DeletePointTakesThePointsOwnCurveWithIt) {
    struct Case {
        QString group;
        QString technique;
        Tztlinelist TD_result::*curves;
        long double x[3];  // of points 1..3
        long double y[3];
        long double z[3];
    };
    const Case cases[] = {
        {"Corrosion",
         "Corrosion Rate Monitor",
         &TD_result::AnalogLines,
         {60, 120, 180},
         {1500, 2000, 2500},
         {0.1L, 0.2L, 0.3L}},
        {"Impedance",
         "Constant E",
         &TD_result::OscLines,
         {100, 200, 300},
         {-20, -40, -60},
         {1000, 100, 10}},
    };
    MakeOnResultPage();
    TkxResultlist& results = form->GetChannel(0).ResultList();
    TZtGraph& graph = *form->ResultGraph();
    auto* cor = form->findChild<QToolButton*>("ToolButtonCorrect");
    auto* zoom = form->findChild<QToolButton*>("ToolButtonzoom");
    ASSERT_NE(cor, nullptr);
    ASSERT_NE(zoom, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group.toStdString());
        ChooseTechnique(c.group, c.technique);
        form->PageControl1()->setCurrentWidget(form->ResultSheet());
        results.Clear();
        TD_result& result = results.GetResult(1);
        result.MethodSet.Assign(results.CurrentMethod);
        // Point k's own curve is told by its one row (k, k, k).
        for (int k = 1; k <= 3; ++k) {
            result.Append(c.x[k - 1], c.y[k - 1], c.z[k - 1]);
            (result.*c.curves).GetLine(k)->Append(k, k, k);
        }
        results.NotifyContainers();
        form->PrepareResultGraph();
        QApplication::processEvents();

        grid_test::MouseClick(cor, cor->rect().center());
        ASSERT_TRUE(graph.PointEditMode());
        graph_menu_test::ChooseFromGraphMenu(graph, "DE1", PixelOfPoint(graph, 1, 2));
        EXPECT_EQ(ColumnOf(result, 1), (std::vector<long double>{c.x[0], c.x[2]}));
        EXPECT_EQ(FirstXOfEachCurve(result.*c.curves), (std::vector<long double>{1, 3}));

        if (c.curves == &TD_result::AnalogLines) {
            // Hovering is for the zoom mode.
            grid_test::MouseClick(zoom, zoom->rect().center());
            const QPoint at = PixelOfPoint(graph, 1, 2);
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(graph.mapToGlobal(at)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&graph, &move);
            std::vector<long double> shown;
            for (std::int32_t i = 1; i <= result.AnalogLines.Count(); ++i)
                if (result.AnalogLines.GetLine(i)->Visible)
                    shown.push_back(result.AnalogLines.GetLine(i)->Get(1, 1));
            EXPECT_EQ(shown, std::vector<long double>{3});
        }

        const fs::path file = results.SaveDataSet(temp / "after delete");
        results.Clear();
        results.LoadDataSet(file, true);
        EXPECT_EQ(FirstXOfEachCurve(results.GetResult(1).*c.curves),
                  (std::vector<long double>{1, 3}));
        grid_test::MouseClick(zoom, zoom->rect().center());
    }
    EXPECT_TRUE(messages.Messages().empty());
}

// A corrosion monitor keeps its sweeps where analog inputs go; "Ain" shows them as what they
// are: current against potential, with the units the axes' prefixes scale.
TEST_F(ResultPageTest, AinOfACorrosionMonitorNamesItsSweeps) {
    MakeOnResultPage();
    ChooseTechnique("Corrosion", "Corrosion Rate Monitor");
    form->PageControl1()->setCurrentWidget(form->ResultSheet());
    TkxResultlist& results = form->GetChannel(0).ResultList();
    TD_result& result = results.GetResult(1);
    result.MethodSet.Assign(results.CurrentMethod);
    result.Append(60, 2500, 0.1L);
    // One sweep of 40 mV about -0.9 V through 2 uA at its middle.
    for (int k = 0; k <= 8; ++k)
        result.AnalogLines.GetLine(1)->Append(-0.92L + 0.005L * k, (k - 4) * 1e-6L, 0);
    results.NotifyContainers();
    form->PrepareResultGraph();
    QApplication::processEvents();
    ClickButton(form->ResultBars()->ExtraPlotButton(1));  // "Ain"

    for (TZtGraph* graph : {form->PeripheralGraph(1), form->PeripheralGraph(2)}) {
        SCOPED_TRACE(graph->objectName().toStdString());
        ASSERT_TRUE(graph->isVisible());
        graph->repaint();
        const TZtAattributes& shown = graph->Graphattributes();
        EXPECT_EQ(shown.mlegends.TitleLabel, "Sweeps");
        EXPECT_EQ(shown.mlegends.XaxisLabel, "Potential ");
        EXPECT_EQ(shown.mlegends.YaxisLabel, "Current ");
        // -0.92 .. -0.88 V and -4 .. 4 uA.
        EXPECT_EQ(graph->PlotWindow().XAxis.LabelSuffix, " V");
        EXPECT_THAT(graph->PlotWindow().YAxis.LabelSuffix, testing::AnyOf("\u00B5A", "uA"));
    }
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// With every scan hidden the result graph has no data to show: its axes open on the default
// range of a graph without data, as before the first run, and name its units. Before, they kept
// the empty start range (1e10 .. -1e10) and read "GV" and "GA".
TEST_F(ResultPageTest, AGraphWithEveryScanHiddenShowsTheRangeOfAGraphWithoutData) {
    Make();
    TwoScans();
    form->PrepareResultGraph();
    QApplication::processEvents();
    ClickButton(form->ResultBars()->HideAllButton());
    TZtGraph& graph = *form->ResultGraph();
    graph.repaint();
    const win2d& shown = graph.PlotWindow();
    for (const axis* each : {&shown.XAxis, &shown.YAxis}) {
        EXPECT_LT(each->Minimum, each->Maximum);
        EXPECT_LE(each->Maximum, 1.0L);
        EXPECT_GT(each->TickCount, 0);
    }
    EXPECT_EQ(shown.XAxis.LabelSuffix, "mV");
    EXPECT_EQ(shown.YAxis.LabelSuffix, "mA");
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// "Smooth all data" is in the edit menu, disabled for an impedance result and while measuring.
TEST_F(ResultPageTest, SmoothAllDataFollowsItsRule) {
    Make();
    TkxResultlist& results = TwoScans();
    form->UpdateActions();
    EXPECT_TRUE(form->Result().SmoothdataAction()->isEnabled());
    results.GetCurrentResult().MethodSet.Param(1).Working.Index = 4;  // "Impedance"
    form->UpdateActions();
    EXPECT_FALSE(form->Result().SmoothdataAction()->isEnabled());
    EXPECT_TRUE(
        form->Result().EditPopupMenu()->actions().contains(form->Result().SmoothdataAction()));
}

// "CV plots" stays disabled until its window is installed; then it opens that window.
TEST_F(ResultPageTest, CvPlotsWaitsForItsWindow) {
    Make();
    TkxResultlist& results = TwoScans();
    results.CurrentMethod.Param(1).Working.Index = 1;  // "CyclicVoltammetry"
    results.CurrentMethod.RebuildIndex();
    form->PrepareResultGraph();
    form->UpdateActions();
    QAction* cvPlots = form->ResultBars()->CVplots1();
    form->ToolWindows().SetOpener(ToolWindow::CvPlots, nullptr);
    form->UpdateActions();
    EXPECT_FALSE(cvPlots->isEnabled());
    int opened = 0;
    form->ToolWindows().SetOpener(ToolWindow::CvPlots, [&] { ++opened; });
    form->UpdateActions();
    ASSERT_TRUE(cvPlots->isEnabled());
    cvPlots->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(form->Result().CvPlotTimeSteps().size(), 2u);
}

// The charge plot's bar shows with "Q" and each of its buttons draws its plot of the current
// result (or one point per result) into the first extra graph, labelled for it; " X " hides it.
TEST_F(ResultPageTest, ChargePlotBarDrawsTheChosenPlot) {
    Make();
    form->Method().TechniqueChosen(kChronoAmperometry);
    form->PrepareResultGraph();
    TkxResultlist& results = form->GetChannel(0).ResultList();
    results.CurrentMethod.ParamByName("Data Options.NominalCharge").Working.Value = 10;
    // Result 1: 3 C anodic and -6 C cathodic, 6 J and -6 J; result 2: 4 C and -1 C at 1 V.
    const std::vector<std::array<long double, 3>> points[] = {
        {{0, 1, 2}, {1, 2, 2}, {3, -3, 1}},
        {{0, 4, 1}, {1, -1, 1}},
    };
    for (std::int32_t k = 1; k <= 2; ++k) {
        TD_result& result = results.GetResult(k);
        result.MethodSet.Assign(results.CurrentMethod);
        result.MethodSet.RebuildIndex();
        for (const auto& p : points[k - 1]) result.Append(p[0], p[1], p[2]);
    }
    results.SetCurrent(1);
    results.RefreshScanList();
    ResultSheetBars& bars = *form->ResultBars();
    EXPECT_FALSE(bars.ControlBarExtraplot()->isVisible());

    ClickButton(bars.ExtraPlotButton(4));  // "Q"
    ASSERT_TRUE(bars.ControlBarExtraplot()->isVisible());
    TZtdata& charge = form->Containers().ChargeData;
    // Only the current result's curve: not one charge curve per result.
    ASSERT_EQ(charge.LineCount(), 1);
    EXPECT_EQ(ColumnOf(*charge.GetLine(1), 2), (std::vector<long double>{1, 3, -3}));

    struct Case {
        ExtraPlotChoice button;
        const char* caption;
        std::vector<long double> x;
        std::vector<long double> y;
        const char* xLabel;
        const char* yLabel;
        const char* yUnit;
    };
    const Case cases[] = {
        {ExtraPlotChoice::CapacityOverTime,
         "C%/t",
         {0, 1, 3},
         {10, 30, -30},
         "time",
         "Capacity /%",
         ""},
        {ExtraPlotChoice::PowerOverTime, "P/t", {0, 1, 3}, {2, 4, -3}, "time", "Power", "W"},
        {ExtraPlotChoice::EnergyOverTime, "U/t", {0, 1, 3}, {2, 6, 0}, "time", "Energy", "J"},
        {ExtraPlotChoice::CoulombicEfficiency,
         "Q%/cls",
         {1, 2},
         {200, 25},
         "cycles",
         "Coulombic eff. /%",
         ""},
        {ExtraPlotChoice::EnergyEfficiency,
         "U%/cls",
         {1, 2},
         {100, 25},
         "cycles",
         "Energy eff. /%",
         ""},
        {ExtraPlotChoice::CapacityPerCycle,
         "C%/cls",
         {1, 2},
         {30, 40},
         "cycles",
         "Capacity /%",
         ""},
        {ExtraPlotChoice::AnodicEnergyPerCycle, "Uc/cls", {1, 2}, {6, 4}, "cycles", "Energy", "J"},
        {ExtraPlotChoice::ChargeOverTime, "Q/t", {0, 1, 3}, {1, 3, -3}, "time", "Charge", "C"},
    };
    const TZtAattributes& shown = form->PeripheralGraph(1)->Graphattributes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        QToolButton* button = bars.ChargePlotButton(c.button);
        EXPECT_EQ(button->text(), c.caption);
        ClickButton(button);
        ASSERT_EQ(charge.LineCount(), 1);
        EXPECT_EQ(ColumnOf(*charge.GetLine(1), 1), c.x);
        // Sums of a few products of small whole numbers: exact.
        EXPECT_EQ(ColumnOf(*charge.GetLine(1), 2), c.y);
        EXPECT_EQ(shown.mlegends.XaxisLabel, c.xLabel);
        EXPECT_EQ(shown.mlegends.YaxisLabel, c.yLabel);
        EXPECT_EQ(shown.maxisoutlook.Yaxis.UnitText, c.yUnit);
    }

    // A new set-up (as Start and Load make) keeps the labels of what is shown.
    ClickButton(bars.ChargePlotButton(ExtraPlotChoice::EnergyEfficiency));
    form->PrepareResultGraph();
    EXPECT_EQ(shown.mlegends.YaxisLabel, "Energy eff. /%");

    ClickButton(bars.ExtraPlotButton(0));  // " X "
    EXPECT_FALSE(bars.ControlBarExtraplot()->isVisible());
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// While points arrive the charge plot follows what the extra graphs show: hidden, only the bar's
// plot of the current scan is kept; shown, the charge curve of every result, not the current
// scan's alone.
TEST_F(ResultPageTest, UpdateChargePlotFollowsWhatTheExtraGraphsShow) {
    Make();
    form->Method().TechniqueChosen(kChronoAmperometry);
    form->PrepareResultGraph();
    TkxResultlist& results = form->GetChannel(0).ResultList();
    const std::int32_t counts[] = {3, 2};
    for (std::int32_t k = 1; k <= 2; ++k) {
        TD_result& result = results.GetResult(k);
        result.MethodSet.Assign(results.CurrentMethod);
        result.MethodSet.RebuildIndex();
        for (std::int32_t i = 0; i < counts[k - 1]; ++i) result.Append(i, 1 + i, 1);
    }
    results.SetCurrent(1);
    results.RefreshScanList();
    TZtdata& charge = form->Containers().ChargeData;

    form->Result().UpdateChargePlot();
    ASSERT_FALSE(form->Result().ChargePlotShown());
    ASSERT_EQ(charge.LineCount(), 1);
    // The running charge of 1, 2 and 3 A over steps of 1 s.
    EXPECT_EQ(ColumnOf(*charge.GetLine(1), 2), (std::vector<long double>{1, 3, 6}));

    ClickButton(form->ResultBars()->ExtraPlotButton(4));  // "Q"
    ASSERT_TRUE(form->Result().ChargePlotShown());
    form->Result().UpdateChargePlot();
    ASSERT_EQ(charge.LineCount(), 2);
    EXPECT_EQ(charge.GetLine(1)->Count(), 3);
    EXPECT_EQ(charge.GetLine(2)->Count(), 2);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// Every button of the result page's bars shows at the window's least width on a laptop screen:
// none is hidden behind a tool bar's extension arrow.
TEST_F(ResultPageTest, ChargePlotAndScaleButtonsShowOnALaptopScreen) {
    Make();
    form->resize(1366, 700);
    form->Method().TechniqueChosen(kChronoAmperometry);
    form->PrepareResultGraph();
    ResultSheetBars& bars = *form->ResultBars();
    ClickButton(bars.ExtraPlotButton(4));
    QApplication::processEvents();
    for (QToolBar* bar : {bars.ToolBarextraplot(), bars.StyleToolBar()})
        for (QAction* action : bar->actions()) {
            QWidget* button = bar->widgetForAction(action);
            if (button == nullptr || !action->isVisible()) continue;
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_TRUE(button->isVisible());
        }
}

// The "Scale" menu acts on the result graph: "Invert X axis" and "Invert Y axis" mirror its
// axes (and no other graph's), "Autoscale" rescales it and both extra graphs, the axis items
// open its axis dialogs. The graphs' shared menu has no item that would act on the result graph
// when opened on another graph.
TEST_F(ResultPageTest, ScaleMenuActsOnTheResultGraph) {
    Make();
    TwoScans();
    std::vector<std::string>& dialogs = RecordDialogs();
    ResultSheetBars& bars = *form->ResultBars();
    QToolButton& scale = *bars.ScaleButton();
    ASSERT_TRUE(scale.isVisible());
    TZtGraph& graph = *form->ResultGraph();
    TZtGraph* escan = form->findChild<TZtGraph*>("escanGraph");
    ASSERT_NE(escan, nullptr);
    struct Case {
        const char* item;
        bool x;
        bool y;
    };
    const Case cases[] = {{"InvertXaxis1", true, false},
                          {"InvertYaxis1", true, true},
                          {"InvertXaxis1", false, true},
                          {"InvertYaxis1", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(gui_form_test::ChooseFromButtonMenu(scale, scale.rect().center(), c.item));
        EXPECT_EQ(bars.InvertXaxis1()->isChecked(), c.x);
        EXPECT_EQ(bars.InvertYaxis1()->isChecked(), c.y);
        EXPECT_EQ(graph.PlotWindow().XAxis.Reversed, c.x);
        EXPECT_EQ(graph.PlotWindow().YAxis.Reversed, c.y);
        EXPECT_FALSE(escan->PlotWindow().XAxis.Reversed);
        EXPECT_FALSE(form->PeripheralGraph(1)->PlotWindow().XAxis.Reversed);
    }
    ASSERT_TRUE(gui_form_test::ChooseFromButtonMenu(scale, scale.rect().center(), "SwapXYaxis1"));
    EXPECT_TRUE(bars.SwapXYaxis1()->isChecked());

    for (TZtGraph* shown : {&graph, form->PeripheralGraph(1), form->PeripheralGraph(2)})
        shown->Graphattributes().maxisoutlook.Yaxis.autoscale = false;
    ASSERT_TRUE(gui_form_test::ChooseFromButtonMenu(scale, scale.rect().center(), "Autoscale2"));
    for (TZtGraph* shown : {&graph, form->PeripheralGraph(1), form->PeripheralGraph(2)})
        EXPECT_TRUE(shown->Graphattributes().maxisoutlook.Yaxis.autoscale);
    ASSERT_TRUE(gui_form_test::ChooseFromButtonMenu(scale, scale.rect().center(), "ScaleZaxis2"));
    EXPECT_EQ(dialogs, std::vector<std::string>{"resultGraph axis 3"});

    for (QAction* item : form->GraphOptionpopup()->actions()) {
        SCOPED_TRACE(item->text().toStdString());
        EXPECT_FALSE(item->text().contains("Invert"));
    }
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// The "Chan" page lists the analog channels of the current result. Its ticks show and hide each
// channel's curve on the first extra graph, "Hide all" and "Show all" every curve; "Option" and
// "Data appear" open the first extra graph's dialogs and "Copy" puts that graph's picture on
// the clipboard.
TEST_F(ResultPageTest, ChanPageShowsAndHidesTheAnalogCurves) {
    Make();
    ShowTwoAnalogChannels();
    ResultSheetBars& bars = *form->ResultBars();
    QListWidget& channels = *bars.ChannelListBox();
    ASSERT_EQ(channels.count(), 2);
    EXPECT_EQ(channels.item(0)->text(), "channel 1");
    EXPECT_EQ(channels.item(1)->text(), "channel 2");
    TZtGraph& extra = *form->PeripheralGraph(1);
    ASSERT_TRUE(extra.isVisible());
    TZtdata& analog = form->Containers().peripheraldata;
    ASSERT_EQ(extra.DataContainer(), &analog);
    ASSERT_EQ(analog.LineCount(), 2);
    ASSERT_TRUE(CurveDrawn(extra, 1));
    ASSERT_TRUE(CurveDrawn(extra, 2));

    const auto checked = [&channels](int item) {
        return channels.item(item)->checkState() == Qt::Checked;
    };
    struct Case {
        const char* click;  // "1", "2": the channel's check box; else a button's text
        bool first;
        bool second;
    };
    const Case cases[] = {
        {"1", false, true},       {"Show all", true, true}, {"Hide all", false, false},
        {"2", false, true},       {"1", true, true},        {"Hide all", false, false},
        {"Show all", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        if (std::string(c.click) == "1" || std::string(c.click) == "2")
            ClickCheckBox(channels, c.click[0] - '1');
        else
            ClickButton(std::string(c.click) == "Hide all" ? bars.HideChannelsButton()
                                                           : bars.ShowChannelsButton());
        EXPECT_EQ(checked(0), c.first);
        EXPECT_EQ(checked(1), c.second);
        EXPECT_EQ(analog.GetLine(1)->Visible, c.first);
        EXPECT_EQ(analog.GetLine(2)->Visible, c.second);
        EXPECT_EQ(CurveDrawn(extra, 1), c.first);
        EXPECT_EQ(CurveDrawn(extra, 2), c.second);
    }

    std::vector<std::string>& dialogs = RecordDialogs();
    EXPECT_EQ(bars.ChannelOptionButton()->text(), "Option");
    ClickButton(bars.ChannelOptionButton());
    EXPECT_EQ(bars.ChannelAppearanceButton()->text(), "Data appear");
    ClickButton(bars.ChannelAppearanceButton());
    EXPECT_EQ(dialogs, (std::vector<std::string>{"peripheralGraph1 options",
                                                 "peripheralGraph1 appearance"}));

    QApplication::clipboard()->clear();
    EXPECT_EQ(bars.ChannelCopyButton()->text(), "Copy");
    ClickButton(bars.ChannelCopyButton());
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(600, 400));
    // The picture is the extra graph's: its title, not the result graph's.
    const QString svg = QString::fromUtf8(copied->data("image/svg+xml"));
    const std::string extraTitle = extra.Graphattributes().mlegends.TitleLabel;
    ASSERT_FALSE(extraTitle.empty());
    EXPECT_TRUE(svg.contains(QString::fromStdString(extraTitle)));

    // The "Scale" menu inverts the result graph only; the shared graph menu, opened on the
    // extra graph, acts on the extra graph.
    QToolButton& scale = *bars.ScaleButton();
    ASSERT_TRUE(gui_form_test::ChooseFromButtonMenu(scale, scale.rect().center(), "InvertYaxis1"));
    TZtGraph& result = *form->ResultGraph();
    result.repaint();
    EXPECT_GT(result.PlotWindow().PixOfY(1), result.PlotWindow().PixOfY(0));
    graph_menu_test::ChooseFromGraphMenu(extra, "ScaleYaxis1");
    EXPECT_EQ(dialogs.back(), "peripheralGraph1 axis 2");
    extra.repaint();
    EXPECT_LT(extra.PlotWindow().PixOfY(3), extra.PlotWindow().PixOfY(2));
    EXPECT_TRUE(CurveDrawn(extra, 2));
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// The point labels of the "Scan" page's box label every n-th point of the result graph and of
// both extra graphs.
TEST_F(ResultPageTest, PointLabelBoxLabelsTheThreeGraphs) {
    Make();
    TwoScans();
    QComboBox& labels = *form->ResultBars()->LabelComboBox();
    ASSERT_TRUE(labels.isVisible());
    EXPECT_EQ(labels.count(), 9);
    EXPECT_EQ(labels.itemText(8), "label 200th");
    labels.setFocus();
    for (int i = 0; i < 3; ++i) grid_test::KeyClick(&labels, Qt::Key_Down);
    EXPECT_EQ(labels.currentText(), "label 5th");
    for (TZtGraph* graph :
         {form->ResultGraph(), form->PeripheralGraph(1), form->PeripheralGraph(2)})
        EXPECT_EQ(graph->PlotWindow().PointLabels, 3);
}

// The window connected to a simulated instrument on a Randles cell, running chronoamperometry
// (150 points of current over time).
class ResultPageRunTest : public gui_form_test::ConnectedGuiFormTest {
protected:
    void SetUp() override {
        ConnectedGuiFormTest::SetUp();
        MakeConnected(1200, 800);
        run_model_test::Chronoamperometry(form->GetChannel(0).GetMethodParameters());
        form->PageControl1()->setCurrentWidget(form->ResultSheet());
        QApplication::processEvents();
    }

    void Choose(const char* item) {
        QToolButton& scale = *form->ResultBars()->ScaleButton();
        ASSERT_TRUE(gui_form_test::ChooseFromButtonMenu(scale, scale.rect().center(), item));
    }

    void ClickStyle(std::int32_t button) {
        QToolButton* style = form->ResultBars()->StyleButton(button);
        grid_test::MouseClick(style, style->rect().center());
        QApplication::processEvents();
    }

    // The result graph draws curve `line` with its times upwards and its currents across,
    // growing to the left, under swapped axis titles.
    void ExpectSwappedWithCurrentsInverted(std::int32_t line) {
        TZtGraph& graph = *form->ResultGraph();
        EXPECT_TRUE(CurveDrawn(graph, line, 2, 1));
        const win2d& window = graph.PlotWindow();
        const TZtLine& curve = *graph.DataContainer()->GetLine(line);
        EXPECT_LT(window.PixOfY(curve.Get(1, curve.Count())), window.PixOfY(curve.Get(1, 1)));
        EXPECT_LT(window.PixOfX(1e-3L), window.PixOfX(-1e-3L));
        Tlegend& legend = graph.Graphattributes().mlegends;
        std::string across, up;
        legend.GetAxisLabel(window.XColumn, across);
        legend.GetAxisLabel(window.YColumn, up);
        EXPECT_EQ(across, legend.YaxisLabel);
        EXPECT_EQ(up, legend.XaxisLabel);
    }
};

// "Invert Y axis" and "Swap XY axis" of the "Scale" menu belong to the result graph: a new
// run's curve and a plot window made anew ("3D", then "2D ") are drawn swapped and inverted.
TEST_F(ResultPageRunTest, InvertedAndSwappedAxesOutlastRunsAndStyles) {
    Choose("InvertYaxis1");
    Choose("SwapXYaxis1");
    ResultSheetBars& bars = *form->ResultBars();
    EXPECT_TRUE(bars.InvertYaxis1()->isChecked());
    EXPECT_TRUE(bars.SwapXYaxis1()->isChecked());
    RunToEnd();
    ExpectSwappedWithCurrentsInverted(1);
    // KELVO_SCREENSHOT_DIR keeps a picture of the window with the graph swapped and inverted.
    if (const char* folder = std::getenv("KELVO_SCREENSHOT_DIR"))
        form->grab().save(QString::fromUtf8(folder) + "/result_swapped_inverted.png");

    ClickStyle(1);  // "3D"
    ClickStyle(0);  // "2D "
    ExpectSwappedWithCurrentsInverted(1);
    RunToEnd();
    ExpectSwappedWithCurrentsInverted(2);

    // Swapped back, the times run across again, the currents still downwards.
    Choose("SwapXYaxis1");
    TZtGraph& graph = *form->ResultGraph();
    EXPECT_TRUE(CurveDrawn(graph, 2));
    EXPECT_GT(graph.PlotWindow().PixOfY(1e-3L), graph.PlotWindow().PixOfY(-1e-3L));
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// After a linear sweep and a chronoamperometry, an impedance run's plot shows the spectrum
// alone: the sweep and the transient are neither drawn nor scaled to, so the log-frequency
// axis spans the measured decades. Before, both stayed on the plot and widened its axes.
TEST_F(ResultPageRunTest, AnImpedancePlotShowsOnlyTheImpedanceResult) {
    Tmethodparameters& method = form->GetChannel(0).GetMethodParameters();
    const std::function<void(Tmethodparameters&)> runs[] = {
        run_model_test::LinearSweep, run_model_test::Chronoamperometry, [](Tmethodparameters& m) {
            run_model_test::ImpedanceScan(m, {10000, 1000, 100, 10});
        }};
    for (const auto& run : runs) {
        run(method);
        RunToEnd();
        // The window enables its start action again once the end of the run reached it.
        QApplication::processEvents();
    }
    ASSERT_EQ(form->GetChannel(0).ResultList().Count(), 3);
    TZtGraph& graph = *form->ResultGraph();
    graph.repaint();
    const win2d& window = graph.PlotWindow();
    // Frequencies of decades 1 to 4 and a modulus of 100 to 1100 ohm (decades 2 to 3.04), each
    // with at most half a decade of margin.
    EXPECT_GE(window.XAxis.Minimum, 0.5);
    EXPECT_LE(window.XAxis.Maximum, 4.5);
    EXPECT_GE(window.YAxis.Minimum, 1.5);
    EXPECT_LE(window.YAxis.Maximum, 3.5);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// After a two-scan voltammogram the "Data" page lists every column from the scan whose row it
// is in: the extended dataset's charge is the current (second) scan's running sum of I dt (a
// point every 10 mV / 0.1 V/s = 0.1 s; the simulated cell gives both scans the same currents,
// so the data sheet's own test shows the first scan's charge in its place), and once the
// ohmic drop over 500 ohm was subtracted from the second scan, "all" shows its corrected
// potentials beside its currents. Before, "all" showed the first scan's potentials on every
// scan's rows.
TEST_F(ResultPageRunTest, DataPageExportsEachScansOwnColumns) {
    run_model_test::CyclicVoltammogram(form->GetChannel(0).GetMethodParameters());
    RunToEnd();
    QApplication::processEvents();
    TkxResultlist& results = form->GetChannel(0).ResultList();
    ASSERT_EQ(results.Count(), 2);
    ASSERT_EQ(results.CurrentIndex, 2);
    const TD_result& first = results.GetResult(1);
    const TD_result& second = results.GetResult(2);
    const std::int32_t points = second.Count();
    ASSERT_EQ(first.Count(), points);
    std::vector<long double> measured;
    for (std::int32_t r = 1; r <= points; ++r) measured.push_back(second.Get(1, r));

    DataSheetPage& page = *form->DataSheet();
    form->PageControl1()->setCurrentWidget(&page);
    QApplication::processEvents();
    const auto click = [&](const QString& text) {
        for (QAbstractButton* button : page.findChildren<QAbstractButton*>())
            if (button->text() == text)  // on its mark: a short caption leaves the middle blank
                gui_form_test::Click(button, QPoint(6, button->height() / 2));
        QApplication::processEvents();
    };
    const DataSheetGrid& grid = page.Sheet().Grid();
    const auto number = [&](std::int32_t column, std::int32_t row) {
        return platform::StrToFloat(grid.CellText(column, row));
    };
    // "0.0000E+00": five digits, so a relative 1e-4 holds any shown value.
    const auto near = [](long double shown, long double expected) {
        return std::fabs(shown - expected) <= 1e-4L * std::fabs(expected) + 1e-15L;
    };
    click("scientific notation");
    click("extended dataset");
    ASSERT_EQ(grid.CellText(2, 0), "Q /mC");
    long double sum = 0;
    for (std::int32_t r = 1; r <= points; ++r) {
        SCOPED_TRACE(r);
        sum += second.Get(2, r) * 0.1L * 1e3L;
        EXPECT_TRUE(near(number(2, r), sum)) << grid.CellText(2, r) << " " << sum;
    }

    // Scan 2 picked in the scan list, then "Subtract ohmic drop" of the "Edit" button's menu
    // with 500 ohm typed and applied.
    ScanListWidget& list = *form->ScanCheckListBox();
    grid_test::MouseClick(list.viewport(), list.visualItemRect(list.item(1)).center());
    QApplication::processEvents();
    form->RunModal = [](QDialog& dialog) {
        auto* window = dynamic_cast<TIRcorrForm*>(&dialog);
        ASSERT_NE(window, nullptr);
        window->Resistance()->selectAll();
        QTest::keyClicks(window->Resistance(), "500");
        QTest::mouseClick(window->ApplyButton(), Qt::LeftButton);
    };
    form->PageControl1()->setCurrentWidget(form->ResultSheet());
    QApplication::processEvents();
    auto* edit = form->findChild<QToolButton*>("editToolButton");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(gui_form_test::ChooseFromButtonMenu(*edit, edit->rect().center(), "SubtractIR"));
    form->RunModal = nullptr;
    ASSERT_EQ(results.CurrentIndex, 2);

    form->PageControl1()->setCurrentWidget(&page);
    QApplication::processEvents();
    click("all");
    EXPECT_EQ(grid.CellText(0, 0), "E /V");
    EXPECT_EQ(grid.CellText(1, 0), "I /mA");
    EXPECT_EQ(grid.CellText(2, 0), "E /V");
    EXPECT_EQ(grid.CellText(3, 0), "I /mA");
    bool potentialsDiffer = false;
    for (std::int32_t r = 1; r <= points; ++r) {
        SCOPED_TRACE(r);
        const long double corrected =
            measured[static_cast<std::size_t>(r - 1)] - second.Get(2, r) * 500;
        potentialsDiffer = potentialsDiffer || !near(first.Get(1, r), corrected);
        EXPECT_TRUE(near(number(0, r), first.Get(1, r))) << grid.CellText(0, r);
        EXPECT_TRUE(near(number(2, r), corrected)) << grid.CellText(2, r);
        EXPECT_TRUE(near(number(3, r), second.Get(2, r) * 1e3L)) << grid.CellText(3, r);
    }
    EXPECT_TRUE(potentialsDiffer);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// The data sheet lists an analog input as its extra graph draws it: here through the linear
// transform 100 + 10 v of the method's analog options.
TEST_F(ResultPageTest, TheDataSheetListsAnalogInputsAsTheirExtraGraphShowsThem) {
    Make();
    ShowTwoAnalogChannels([](Tmethodparameters& method) {
        method.ParamByName("Data Options.A_Transform").Working.Index = 1;
        method.ParamByName("Data Options.A_A").Working.Value = 100;
        method.ParamByName("Data Options.A_B").Working.Value = 10;
    });

    DataSheetPage& page = *form->DataSheet();
    form->PageControl1()->setCurrentWidget(&page);
    QApplication::processEvents();
    auto* group = page.findChild<QWidget*>("showdataRadioGroup");
    ASSERT_NE(group, nullptr);
    for (QRadioButton* button : group->findChildren<QRadioButton*>())
        if (button->text() == "extended dataset") QTest::mouseClick(button, Qt::LeftButton);
    page.datarefreshToolButtonClick();
    const DataSheetGrid& grid = page.Sheet().Grid();
    EXPECT_EQ(grid.CellText(3, 2), "1.010E+02");  // 100 + 10 x 0.1
    EXPECT_EQ(grid.CellText(4, 2), "1.210E+02");  // 100 + 10 x 2.1
}

}  // namespace
