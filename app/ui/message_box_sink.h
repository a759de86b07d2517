#pragma once

#include <string_view>

#include "platform/message_sink.h"

class QWidget;

// The program's message boxes: information, warnings and errors with an OK button, questions
// with Yes and No. The parent (may be null) centres the boxes and outlives the sink. GUI
// thread only.
class MessageBoxSink : public platform::IMessageSink {
public:
    explicit MessageBoxSink(QWidget* parent = nullptr) : parent_(parent) {}

    void ShowMessage(platform::MessageKind kind, std::string_view text) override;
    bool AskYesNo(std::string_view text) override;

private:
    QWidget* parent_;
};
