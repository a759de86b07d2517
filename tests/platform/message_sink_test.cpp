/*
 * Checks two message sinks that need no user. The recording sink keeps messages and questions in
 * one list and answers from a queue, then with its default; the null sink drops messages and
 * answers with a fixed value.
 */
#include "platform/message_sink.h"

#include <gmock/gmock.h>

namespace platform {
namespace {

TEST(RecordingMessageSink, RecordsInOrderAndAnswersFromTheQueueThenTheDefault) {
    RecordingMessageSink sink(true);
    // The opposite of the default true, so the first answer shows that the queue is asked first.
    sink.QueueAnswer(false);
    sink.ShowMessage(MessageKind::Warning, "Cmd failed");
    EXPECT_FALSE(
        sink.AskYesNo("Closing application will terminate measurement. Data will be lost."));
    EXPECT_TRUE(sink.AskYesNo("again?"));  // queue empty: the default answer
    // Applies to later questions at once, as the queue is already empty.
    sink.SetDefaultAnswer(false);
    EXPECT_FALSE(sink.AskYesNo("third"));
    sink.ShowMessage(MessageKind::Error, "");

    // Questions are recorded as Confirmation among the messages, in the order of the calls, and an
    // empty text is recorded too.
    EXPECT_THAT(sink.Messages(),
                testing::ElementsAre(
                    Message{MessageKind::Warning, "Cmd failed"},
                    Message{MessageKind::Confirmation,
                            "Closing application will terminate measurement. Data will be lost."},
                    Message{MessageKind::Confirmation, "again?"},
                    Message{MessageKind::Confirmation, "third"}, Message{MessageKind::Error, ""}));
}

TEST(RecordingMessageSink, ClearKeepsQueuedAnswers) {
    RecordingMessageSink sink;
    sink.QueueAnswer(true);
    sink.QueueAnswer(false);
    sink.ShowMessage(MessageKind::Information, "x");
    sink.Clear();
    EXPECT_TRUE(sink.Messages().empty());
    EXPECT_EQ(sink.PendingAnswers(), 2u);
    // The answers come out in the order they were queued, true before false.
    EXPECT_TRUE(sink.AskYesNo("a"));
    EXPECT_FALSE(sink.AskYesNo("b"));
    EXPECT_FALSE(sink.AskYesNo("c"));  // default of a default-built sink is "no"
    EXPECT_EQ(sink.PendingAnswers(), 0u);
}

TEST(NullMessageSink, AnswersItsFixedDefault) {
    NullMessageSink no;
    NullMessageSink yes(true);
    no.ShowMessage(MessageKind::Error, "dropped");
    EXPECT_FALSE(no.AskYesNo("q"));
    EXPECT_TRUE(yes.AskYesNo("q"));
}

}  // namespace
}  // namespace platform
