/*
 * Both calls test Unattended() anew, so a flag set between two messages already diverts the second
 * one to standard error.
 */
#include "app/unattended_message_sink.h"

#include <cstdio>
#include <string>

namespace {

void WriteLine(std::string_view text) {
    std::string line = "KelvoSoft: ";
    line.append(text).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void UnattendedMessageSink::ShowMessage(platform::MessageKind kind, std::string_view text) {
    if (!Unattended()) return attended_.ShowMessage(kind, text);
    WriteLine(text);
}

bool UnattendedMessageSink::AskYesNo(std::string_view text) {
    if (!Unattended()) return attended_.AskYesNo(text);
    // No is returned without waiting, so the caller carries on at once.
    WriteLine(std::string(text) + " (answered No: the program was asked to end)");
    return false;
}
