#pragma once

#include <string_view>
#include <vector>

#include "platform/message_sink.h"

namespace platform {

// Holds back the messages of a stretch of work that can fail at many places, such as the
// files written as the program closes, and shows them as one, so that the user reads one box
// instead of one box after another. Questions go on to the target at once: their answer
// cannot wait.
class GatheringMessageSink : public IMessageSink {
public:
    // target outlives the sink.
    explicit GatheringMessageSink(IMessageSink& target);

    void ShowMessage(MessageKind kind, std::string_view text) override;
    bool AskYesNo(std::string_view text) override;

    // Shows what was held, if anything, to the target as one message of the gravest kind held
    // (Error before Warning before Information): lead, then each text on a line of its own.
    // Nothing is held afterwards.
    void ShowGathered(std::string_view lead);

private:
    IMessageSink& target_;
    std::vector<Message> held_;
};

}  // namespace platform
