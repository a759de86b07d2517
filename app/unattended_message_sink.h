#pragma once

#include <string_view>

#include "platform/message_sink.h"

// The main window's messages, passed on to the sink that shows them (boxes over the window)
// until the program is asked to end from outside (SIGTERM). From then on nobody is there to
// close a box, and a box would hold the close or the start until a click: each message is
// written to standard error as a line "KelvoSoft: " + text, and each question the same way and
// answered No. GUI thread only.
class UnattendedMessageSink : public platform::IMessageSink {
public:
    // attended outlives the sink; askedToEnd, when given, is the program entry's flag, set when
    // the signal comes while the window is being made, and outlives the sink too.
    explicit UnattendedMessageSink(platform::IMessageSink& attended,
                                   const bool* askedToEnd = nullptr)
        : attended_(attended), askedToEnd_(askedToEnd) {}

    // The program was asked to end: no message goes to the attended sink any more.
    void Unattend() { unattended_ = true; }
    bool Unattended() const { return unattended_ || (askedToEnd_ != nullptr && *askedToEnd_); }

    void ShowMessage(platform::MessageKind kind, std::string_view text) override;
    bool AskYesNo(std::string_view text) override;

private:
    platform::IMessageSink& attended_;
    const bool* askedToEnd_;
    bool unattended_ = false;
};
