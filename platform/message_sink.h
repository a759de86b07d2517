#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class MessageKind { Information, Warning, Error, Confirmation };

// The message boxes that code below the windows must show. Windows implement it with real
// dialogs; tests record what would have been shown and script the answers.
class IMessageSink {
public:
    virtual ~IMessageSink();
    virtual void ShowMessage(MessageKind kind, std::string_view text) = 0;
    // A yes/no question; true means yes.
    virtual bool AskYesNo(std::string_view text) = 0;
};

struct Message {
    MessageKind kind = MessageKind::Information;
    std::string text;
    bool operator==(const Message&) const = default;
};

// Records every message and question in order (a question as MessageKind::Confirmation).
// Questions take the queued answers first, then the default answer.
class RecordingMessageSink : public IMessageSink {
public:
    explicit RecordingMessageSink(bool defaultAnswer = false);

    // Runs while a question is open, before it is answered: what the event loop may do
    // behind a modal box.
    std::function<void()> WhileAsked;

    void ShowMessage(MessageKind kind, std::string_view text) override;
    bool AskYesNo(std::string_view text) override;

    void QueueAnswer(bool yes);
    void SetDefaultAnswer(bool yes);
    // Queued answers that no question has taken yet.
    std::size_t PendingAnswers() const;

    const std::vector<Message>& Messages() const;
    // Forgets the recorded messages; queued answers stay.
    void Clear();

private:
    std::vector<Message> messages_;
    std::deque<bool> answers_;
    bool defaultAnswer_;
};

// Drops every message and answers every question the same way.
class NullMessageSink : public IMessageSink {
public:
    explicit NullMessageSink(bool answer = false);

    void ShowMessage(MessageKind kind, std::string_view text) override;
    bool AskYesNo(std::string_view text) override;

private:
    bool answer_;
};

}  // namespace platform
