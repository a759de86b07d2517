#pragma once

#include <functional>
#include <string_view>

#include "platform/message_sink.h"

namespace remote {

// The messages of a main program while it performs a remote command: shown without waiting
// (show is the host's modeless display), and every question answered No after it was shown,
// so that the client's request returns without anyone at the screen.
class CommandMessageSink : public platform::IMessageSink {
public:
    using Show = std::function<void(platform::MessageKind, std::string_view)>;
    explicit CommandMessageSink(Show show);

    void ShowMessage(platform::MessageKind kind, std::string_view text) override;
    bool AskYesNo(std::string_view text) override;

private:
    Show show_;
};

}  // namespace remote
