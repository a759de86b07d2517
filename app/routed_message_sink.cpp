/*
 * Forwards each message and question to the sink in force at that call.
 */
#include "app/routed_message_sink.h"

void RoutedMessageSink::ShowMessage(platform::MessageKind kind, std::string_view text) {
    Target().ShowMessage(kind, text);
}

bool RoutedMessageSink::AskYesNo(std::string_view text) { return Target().AskYesNo(text); }
