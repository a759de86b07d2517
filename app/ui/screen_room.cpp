/*
 * Places top-level windows by an outer rectangle, the window's size plus kWindowDecoration.
 * MoveToScreenCorner lets KeepInsideScreen finish, which shrinks and shifts a window too large for
 * the corner.
 */
#include "app/ui/screen_room.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

void KeepInsideScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // An available area of 1920x1040 leaves at most 1904x1000 for the window. The minimum size is
    // applied last, so it wins.
    const QSize fits =
        window.size().boundedTo(area.size() - kWindowDecoration).expandedTo(window.minimumSize());
    if (fits != window.size()) window.resize(fits);
    // The window's position is its frame's corner; the frame is assumed as wide as above.
    QRect outer(window.pos(), window.size() + kWindowDecoration);
    if (outer.right() > area.right()) outer.moveRight(area.right());
    if (outer.bottom() > area.bottom()) outer.moveBottom(area.bottom());
    // Left and top are corrected last: an oversized window keeps its title bar reachable.
    if (outer.left() < area.left()) outer.moveLeft(area.left());
    if (outer.top() < area.top()) outer.moveTop(area.top());
    if (outer.topLeft() != window.pos()) window.move(outer.topLeft());
}

void MoveToScreenCorner(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    QRect outer(QPoint(), window.size() + kWindowDecoration);
    outer.moveBottomRight(screen->availableGeometry().bottomRight());
    window.move(outer.topLeft());
    KeepInsideScreen(window);
}
