/*
 * Keeps messages and questions in one list in the order they arrive, while scripted answers wait
 * in a separate first-in, first-out queue that only questions consume.
 */
#include "platform/message_sink.h"

namespace platform {

IMessageSink::~IMessageSink() = default;

RecordingMessageSink::RecordingMessageSink(bool defaultAnswer) : defaultAnswer_(defaultAnswer) {}

void RecordingMessageSink::ShowMessage(MessageKind kind, std::string_view text) {
    messages_.push_back(Message{kind, std::string(text)});
}

bool RecordingMessageSink::AskYesNo(std::string_view text) {
    messages_.push_back(Message{MessageKind::Confirmation, std::string(text)});
    // The question is already recorded but its answer is not chosen yet, so the callback can find
    // it in Messages() and, if the queue is empty, still queue the answer this question gets.
    if (WhileAsked) WhileAsked();
    if (answers_.empty()) return defaultAnswer_;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void RecordingMessageSink::QueueAnswer(bool yes) { answers_.push_back(yes); }

void RecordingMessageSink::SetDefaultAnswer(bool yes) { defaultAnswer_ = yes; }

std::size_t RecordingMessageSink::PendingAnswers() const { return answers_.size(); }

const std::vector<Message>& RecordingMessageSink::Messages() const { return messages_; }

void RecordingMessageSink::Clear() { messages_.clear(); }

NullMessageSink::NullMessageSink(bool answer) : answer_(answer) {}

void NullMessageSink::ShowMessage(MessageKind, std::string_view) {}

bool NullMessageSink::AskYesNo(std::string_view) { return answer_; }

}  // namespace platform
