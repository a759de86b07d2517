#pragma once

#include <QSize>

class QWidget;

// What a desktop adds around a top-level window: its title bar and frame. A platform that
// draws none (offscreen, an X server without a window manager) reports no frame, so the room
// is kept for it whatever the platform says.
inline constexpr QSize kWindowDecoration{16, 40};

// Shrinks a top-level window to the available area of its screen, its decoration counted
// (never below its minimum size), and moves it in by as little as puts it inside; a window
// already inside stays where it is. Nothing without a screen. GUI thread only.
void KeepInsideScreen(QWidget& window);

// Moves a top-level window, its decoration counted, into the bottom right corner of its
// screen's available area, as a tool window that should not cover the main window's top.
// Nothing without a screen. GUI thread only.
void MoveToScreenCorner(QWidget& window);
