/*
 * Queues messages in arrival order until ShowGathered joins them into one for the target, while
 * questions pass straight through.
 */
#include "platform/gathering_message_sink.h"

#include <string>

namespace platform {

GatheringMessageSink::GatheringMessageSink(IMessageSink& target) : target_(target) {}

void GatheringMessageSink::ShowMessage(MessageKind kind, std::string_view text) {
    held_.push_back(Message{kind, std::string(text)});
}

bool GatheringMessageSink::AskYesNo(std::string_view text) { return target_.AskYesNo(text); }

void GatheringMessageSink::ShowGathered(std::string_view lead) {
    if (held_.empty()) return;
    // Starts at the mildest kind and is only ever raised.
    MessageKind gravest = MessageKind::Information;
    std::string text(lead);
    for (const Message& message : held_) {
        if (message.kind == MessageKind::Error ||
            (message.kind == MessageKind::Warning && gravest != MessageKind::Error))
            gravest = message.kind;
        text += '\n';
        text += message.text;
    }
    // Emptied before the target is called, so messages arriving during that call are kept for the
    // next round.
    held_.clear();
    target_.ShowMessage(gravest, text);
}

}  // namespace platform
