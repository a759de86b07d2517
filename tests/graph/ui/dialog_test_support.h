#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "graph/graph_dialog_host.h"
#include "graph/ui/color_choice.h"

// A graph for dialog tests: counts what the dialogs ask of it.
struct RecordingDialogHost : IGraphDialogHost {
    int refreshes = 0;
    int invalidations = 0;
    int saves = 0;
    int loads = 0;
    void Refresh() override { ++refreshes; }
    void Invalidate() override { ++invalidations; }
    void SaveSettings() override { ++saves; }
    // Runs after a load was counted: what reading a settings file would change.
    std::function<void()> onLoad;
    void LoadSettings() override {
        ++loads;
        if (onLoad) onLoad();
    }
};

// A colour dialog that records the colour it opened on and answers with `answer` (none: the
// user cancels).
struct ScriptedColorDialog {
    std::optional<std::uint32_t> answer;
    std::vector<std::uint32_t> openedOn;
    ColorChooser Chooser() {
        return [this](std::uint32_t current, QWidget*) {
            openedOn.push_back(current);
            return answer;
        };
    }
};

// The control of a form with the object name `name`; a failure when there is none.
template <class W>
W* Find(QWidget& form, const char* name) {
    W* widget = form.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}
