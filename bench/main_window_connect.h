#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QToolButton>
#include <cstdint>
#include <optional>
#include <string>

#include "app/multi_channel.h"
#include "app/ui/gui_form.h"
#include "app/ui/multi_channel_bar.h"
#include "channel/tchannels.h"

namespace bench_support {

// Connects the window's channels as its user does: one channel by the Connect button; more
// by choosing the count in the control bar's box (Ctrl offers every count) and "Connect all",
// with the channels' starts synchronised. Returns what went wrong, or nothing.
inline std::string ConnectChannels(TGUIForm& form, std::int32_t count) {
    if (count == 1) {
        form.ConnectSpeedButton()->click();
        return {};
    }
    ChannelCountBox& box = *form.ChannelCountComboBox();
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&box, &ctrl);
    const std::optional<std::int32_t> entry = EntryOfChannelCount(count);
    if (!entry) return "no channel count " + std::to_string(count);
    Q_EMIT box.activated(*entry);
    if (form.Channels().Count() != count) return "the window did not take the channel count";
    MultiChannelBar& bar = *form.MultiChannelSelectPanel();
    bar.ConnectAllButton()->click();
    if (!bar.SyncBox()->isChecked()) bar.SyncBox()->click();
    return {};
}

}  // namespace bench_support
