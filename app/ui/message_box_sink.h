#pragma once

#include <string_view>

#include "platform/message_sink.h"

class QWidget;

// The program's message boxes: information, warnings and errors with an OK button, questions
// with Yes and No. Each box is modal over the window the user works in (the active modal
// window, else the active window); the parent (may be null) stands in when no window is
// active and outlives the sink. GUI thread only.
class MessageBoxSink : public platform::IMessageSink {
public:
    explicit MessageBoxSink(QWidget* parent = nullptr) : parent_(parent) {}

    void ShowMessage(platform::MessageKind kind, std::string_view text) override;
    bool AskYesNo(std::string_view text) override;

private:
    QWidget* parent_;
};
