#pragma once

#include <QString>
#include <QTest>
#include <QWidget>
#include <cstdlib>

// With KELVO_SHOT_DIR set, a window is saved there as it looks, so that a person can view it
// (run under a display server rather than offscreen). Tests check texts, never these images.
inline void SaveShot(QWidget& window, const char* name) {
    if (const char* folder = std::getenv("KELVO_SHOT_DIR")) {
        window.resize(window.sizeHint().expandedTo(QSize(560, 400)));
        window.show();
        QTest::qWait(50);
        window.grab().save(QString(folder) + "/" + name + ".png");
    }
}
