#pragma once

#include <string_view>

#include "platform/message_sink.h"

// The main window's message sink: the window's own, or while a remote command runs the one
// the command brings (modeless messages, questions answered No). GUI thread only.
class RoutedMessageSink : public platform::IMessageSink {
public:
    // base outlives the sink.
    explicit RoutedMessageSink(platform::IMessageSink& base) : base_(base) {}

    // route (outliving its use here) takes the messages; null gives them back to base.
    void Route(platform::IMessageSink* route) { route_ = route; }
    // Where the messages go while they are not routed.
    platform::IMessageSink& Base() { return base_; }

    void ShowMessage(platform::MessageKind kind, std::string_view text) override;
    bool AskYesNo(std::string_view text) override;

private:
    platform::IMessageSink& Target() { return route_ != nullptr ? *route_ : base_; }

    platform::IMessageSink& base_;
    platform::IMessageSink* route_ = nullptr;
};
