/*
 * Turns messages and questions alike into calls of one stored callback, which must not be empty,
 * since calling an empty std::function throws std::bad_function_call.
 */
#include "remote/command_message_sink.h"

#include <string>
#include <utility>

namespace remote {

CommandMessageSink::CommandMessageSink(Show show) : show_(std::move(show)) {}

void CommandMessageSink::ShowMessage(platform::MessageKind kind, std::string_view text) {
    show_(kind, text);
}

bool CommandMessageSink::AskYesNo(std::string_view text) {
    show_(platform::MessageKind::Confirmation,
          std::string(text) + "\n(Answered No: a remote command is running.)");
    return false;
}

}  // namespace remote
