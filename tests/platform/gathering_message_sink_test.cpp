/*
 * Checks a sink that holds messages back and later hands them to a target sink as one. ShowMessage
 * stores, and ShowGathered joins the texts under a lead line and then starts empty again.
 * Questions go straight through, because the caller needs the answer.
 */
#include "platform/gathering_message_sink.h"

#include <gmock/gmock.h>

#include <vector>

namespace platform {
namespace {

// Closing on a full disk showed one box per file not written, one after another.
TEST(GatheringMessageSink, ShowsWhatItHeldAsOneMessageOfTheGravestKind) {
    struct Case {
        std::vector<Message> held;
        std::vector<Message> shown;
    };
    // With nothing held, not even the lead line is shown. The kind is chosen over the whole list,
    // so Warning, Error, Information gives Error, while the texts stay in the order a, b, c.
    const Case cases[] = {
        {{}, {}},
        {{{MessageKind::Information, "a"}}, {{MessageKind::Information, "Lead:\na"}}},
        {{{MessageKind::Warning, "a"}, {MessageKind::Error, "b"}, {MessageKind::Information, "c"}},
         {{MessageKind::Error, "Lead:\na\nb\nc"}}},
        {{{MessageKind::Information, "a"}, {MessageKind::Warning, "b"}},
         {{MessageKind::Warning, "Lead:\na\nb"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.held.size()));
        RecordingMessageSink target;
        GatheringMessageSink gathering(target);
        for (const Message& m : c.held) gathering.ShowMessage(m.kind, m.text);
        EXPECT_TRUE(target.Messages().empty());
        gathering.ShowGathered("Lead:");
        EXPECT_EQ(target.Messages(), c.shown);
        // What was shown is not shown again.
        gathering.ShowGathered("Lead:");
        EXPECT_EQ(target.Messages(), c.shown);
    }
}

TEST(GatheringMessageSink, PassesQuestionsOnAtOnce) {
    RecordingMessageSink target;
    // A default-built target answers false, so true can only come through from this queue.
    target.QueueAnswer(true);
    GatheringMessageSink gathering(target);
    gathering.ShowMessage(MessageKind::Error, "held");
    EXPECT_TRUE(gathering.AskYesNo("go on?"));
    EXPECT_THAT(target.Messages(),
                testing::ElementsAre(Message{MessageKind::Confirmation, "go on?"}));
}

}  // namespace
}  // namespace platform
