#pragma once

#include <string_view>

#include "platform/message_sink.h"

// Where the main window's messages go once the program was asked to end from outside
// (SIGTERM): nobody is there to close a box, and a box would hold the close until a click. Each
// message is written to standard error as a line "KelvoSoft: " + text; each question is written
// the same way and answered No. GUI thread only.
class UnattendedMessageSink : public platform::IMessageSink {
public:
    void ShowMessage(platform::MessageKind kind, std::string_view text) override;
    bool AskYesNo(std::string_view text) override;
};
