#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>
#include <optional>
#include <string>

#include "graph/ui/z_man.h"

namespace graph_menu_test {

// Right-clicks graph through its window, as the user does: the press goes to the window
// system, which sends the graph its mouse press and then its context-menu event. A graph on a
// page behind others is brought to the front first. Expects menu open and naming the graph as
// the one it acts on; closes it again.
inline void ExpectRightClickOpensMenu(TZtGraph& graph, QMenu& menu) {
    QWidget& window = *graph.window();
    for (QWidget* w = &graph; w != &window; w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            stack->setCurrentWidget(w);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    ASSERT_TRUE(graph.isVisible());
    ASSERT_FALSE(graph.rect().isEmpty());
    EXPECT_EQ(graph.PopupMenu(), &menu);
    const QPoint at = graph.mapTo(&window, graph.rect().center());
    ASSERT_EQ(window.childAt(at), &graph);
    QTest::mousePress(window.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(TZtGraph::PopupComponentOf(menu), &graph);
    menu.close();
    QTest::mouseRelease(window.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

// Right-clicks graph through its window at pixel (the graph's own; its centre when none) and
// clicks the item of that object name in the menu it opens, as the user does.
inline void ChooseFromGraphMenu(TZtGraph& graph, const QString& itemName,
                                std::optional<QPoint> pixel = std::nullopt) {
    QWidget& window = *graph.window();
    ASSERT_TRUE(graph.isVisible());
    ASSERT_NE(graph.PopupMenu(), nullptr);
    QMenu& menu = *graph.PopupMenu();
    const QPoint at = graph.mapTo(&window, pixel.value_or(graph.rect().center()));
    QTest::mousePress(window.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    ASSERT_TRUE(menu.isVisible());
    QAction* item = nullptr;
    for (QAction* action : menu.actions())
        if (action->objectName() == itemName) item = action;
    if (item != nullptr)
        QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier,
                          menu.actionGeometry(item).center());
    menu.close();
    QTest::mouseRelease(window.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QApplication::processEvents();
    EXPECT_NE(item, nullptr) << itemName.toStdString();
}

// The same for every graph of window.
inline void ExpectEveryGraphOpensMenu(QWidget& window, QMenu& menu) {
    const QList<TZtGraph*> graphs = window.findChildren<TZtGraph*>();
    ASSERT_FALSE(graphs.isEmpty());
    for (qsizetype k = 0; k < graphs.size(); ++k) {
        SCOPED_TRACE("graph " + std::to_string(k + 1) + " " +
                     graphs[k]->objectName().toStdString());
        ExpectRightClickOpensMenu(*graphs[k], menu);
    }
}

}  // namespace graph_menu_test
