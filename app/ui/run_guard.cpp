/*
 * Answers from channel 0's state alone and opens nothing itself: the caller must open its window
 * only on true, which every state but Measuring gives.
 */
#include "app/ui/run_guard.h"

#include <string>

#include "app/ui/main_window_parts.h"
#include "channel/torvane0.h"
#include "platform/message_sink.h"

bool OpensAfterTheRun(const WindowContext& window, std::string_view name) {
    if (window.channel(0).State() != ChannelState::Measuring) return true;
    window.messages.ShowMessage(platform::MessageKind::Information,
                                "\"" + std::string(name) + "\" opens when the run has ended");
    return false;
}
