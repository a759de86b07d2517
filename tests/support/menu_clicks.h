#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QWidget>

namespace menu_clicks {

// A left click at pos with the keys held, as the user gives it.
inline void Click(QWidget* widget, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF local(pos);
    const QPointF global(widget->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        modifiers);
    QApplication::sendEvent(widget, &release);
}

// Clicks the menu bar's menu, then its item; false when either is missing, hidden or disabled.
inline bool ChooseMenuBarItem(QMenuBar& bar, const QString& menuTitle, const QString& itemText) {
    QAction* menuAction = nullptr;
    for (QAction* action : bar.actions())
        if (action->text() == menuTitle) menuAction = action;
    if (menuAction == nullptr || menuAction->menu() == nullptr) return false;
    Click(&bar, bar.actionGeometry(menuAction).center());
    QMenu* menu = menuAction->menu();
    if (!menu->isVisible()) return false;
    QAction* item = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == itemText) item = action;
    if (item == nullptr || !item->isVisible() || !item->isEnabled()) {
        menu->close();
        return false;
    }
    Click(menu, menu->actionGeometry(item).center());
    return true;
}

}  // namespace menu_clicks
