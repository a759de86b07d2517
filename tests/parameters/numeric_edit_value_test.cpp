/*
 * Drives a numeric edit field without a window and checks what happens between typed text and
 * stored value. A small subclass records the texts pushed to the display hook, so showing can be
 * tested as plain data. Text comes in through CheckText, or through FocusLeft, which also answers
 * whether the range message has to appear now. Accepted text updates the value, the linked
 * variable and the display and fires the event; refused text leaves them alone and yields a
 * message.
 */
#include "parameters/numeric_edit_value.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records what the field would show.
class RecordingEdit : public NumericEditValue {
public:
    std::vector<std::string> shown;

protected:
    void ShowText(const std::string& text) override { shown.push_back(text); }
};

TEST(NumericEditValue, StartsWithTheDefaultLimitsAndPattern) {
    RecordingEdit edit;
    EXPECT_EQ(edit.value(), 0);
    EXPECT_EQ(edit.min_value, -2);
    EXPECT_EQ(edit.max_value, 2);
    EXPECT_EQ(edit.Factor, 1);
    EXPECT_TRUE(edit.CheckOnExit);
    EXPECT_FALSE(edit.MessagePending());
    // The default pattern keeps one decimal even for a whole number.
    EXPECT_EQ(edit.FormatValue(0), "0.0");
}

TEST(NumericEditValue, CheckTextTakesNumbersWithinTheLimits) {
    struct Case {
        const char* name;
        long double factor;
        long double min;
        long double max;
        const char* format;
        const char* text;
        bool taken;
        long double value;  // when taken
        const char* shown;  // the rewritten text, or the range message when refused
    };
    // The first row shows the round trip: "1" divided by 1000 gives 0.001, which equals the upper
    // limit and is taken, then 0.001 times 1000 is shown as 1.00. With "1.5" the value would be
    // 0.0015, so it is refused and the message quotes the limits in shown units. A factor of zero
    // refuses even "0", and both limits then read 0.0 since they are multiplied by it.
    const Case cases[] = {
        // Shown in milli-units: typed text is divided by the factor, the limits multiplied.
        {"factor 1000 at the limit", 1000, 0, 0.001L, "0.00", "1", true, 0.001L, "1.00"},
        {"factor 1000 beyond", 1000, 0, 0.001L, "0.00", "1.5", false, 0,
         "must be a numerical value between 0.00 and 1.00"},
        {"lower limit", 1, -2, 2, "#0.0##", "-2", true, -2, "-2.0"},
        {"blanks, sign and exponent", 1, -2, 2, "#0.0##", " +1.5e-1 ", true, 0.15L, "0.15"},
        {"pattern rounds the text only", 1, -2, 2, "#0.0##", "1.23456", true, 1.23456L, "1.235"},
        {"not a number", 1, -2, 2, "#0.0##", "abc", false, 0,
         "must be a numerical value between -2.0 and 2.0"},
        {"empty", 1, -2, 2, "#0.0##", "", false, 0,
         "must be a numerical value between -2.0 and 2.0"},
        {"decimal comma", 1, -2, 2, "#0.0##", "1,5", false, 0,
         "must be a numerical value between -2.0 and 2.0"},
        {"beyond the long double range", 1, -2, 2, "#0.0##", "1e99999", false, 0,
         "must be a numerical value between -2.0 and 2.0"},
        // The slack is 1e-9 of the larger limit: 2e-9 here.
        {"within the slack", 1, -2, 2, "#0.0##", "2.000000001", true, 2.000000001L, "2.0"},
        {"beyond the slack", 1, -2, 2, "#0.0##", "2.00000001", false, 0,
         "must be a numerical value between -2.0 and 2.0"},
        {"1e-6 beyond", 1, -2, 2, "#0.0##", "-2.000001", false, 0,
         "must be a numerical value between -2.0 and 2.0"},
        // An amplitude limit on a low current range: an absolute slack of 1e-6 A would take
        // a thousand times the limit.
        {"tiny limits, beyond", 1, 0, 1e-9L, "0.00E+00", "1.5e-9", false, 0,
         "must be a numerical value between 0.00E+00 and 1.00E-09"},
        {"tiny limits, within", 1, 0, 1e-9L, "0.00E+00", "1.0000000001e-9", true, 1.0000000001e-9L,
         "1.00E-09"},
        {"both limits zero", 1, 0, 0, "0.0", "0", true, 0, "0.0"},
        {"both limits zero, tiny value", 1, 0, 0, "0.0", "1e-30", false, 0,
         "must be a numerical value between 0.0 and 0.0"},
        {"factor zero", 0, -2, 2, "0.0", "0", false, 0,
         "must be a numerical value between 0.0 and 0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEdit edit;
        edit.Factor = c.factor;
        edit.min_value = c.min;
        edit.max_value = c.max;
        edit.valueFormat = c.format;
        edit.Setvalue(0.25L);  // unlike any accepted value above
        // Setvalue has already shown 0.25, so the record is emptied to leave just what CheckText
        // shows.
        edit.shown.clear();
        long double linked = -7;
        // Linked after the seeding, because Setvalue writes through this pointer too and would
        // replace the -7 that a refusal must leave in place.
        edit.LinkedValue = &linked;
        int events = 0;
        edit.onvalidateEvent = [&](NumericEditValue& sender) {
            EXPECT_EQ(&sender, &edit);
            ++events;
        };

        EXPECT_EQ(edit.CheckText(c.text), c.taken);
        // The tolerance scales with the expected value: about 1.5e-16 for 0.15, and none for 0,
        // which has to match exactly.
        if (c.taken) {
            // Divisions by the factor are exact to the last bit of a long double at most.
            EXPECT_NEAR(static_cast<double>(edit.value()), static_cast<double>(c.value),
                        std::fabs(static_cast<double>(c.value)) * 1e-15);
            EXPECT_EQ(linked, edit.value());
            EXPECT_THAT(edit.shown, testing::ElementsAre(c.shown));
            EXPECT_EQ(events, 1);
        } else {
            EXPECT_EQ(edit.value(), 0.25L);
            EXPECT_EQ(linked, -7);
            EXPECT_TRUE(edit.shown.empty());
            // The message is built from the limits and the format and not from the bad text, so
            // "abc" and an empty text give the same words.
            EXPECT_EQ(edit.Message(), c.shown);
            EXPECT_EQ(events, 0);
        }
    }
}

TEST(NumericEditValue, SetvalueShowsAndLinksWithoutCheckOrEvent) {
    RecordingEdit edit;
    long double linked = 0;
    edit.LinkedValue = &linked;
    edit.Factor = 1000;
    bool fired = false;
    edit.onvalidateEvent = [&](NumericEditValue&) { fired = true; };

    edit.Setvalue(5);  // beyond max_value 2: the owner's value is shown as it is

    EXPECT_EQ(edit.value(), 5);
    EXPECT_EQ(linked, 5);
    EXPECT_THAT(edit.shown, testing::ElementsAre("5000.0"));
    EXPECT_FALSE(fired);
}

TEST(NumericEditValue, HandlersCheckingOtherFieldsFireNoFurtherEvents) {
    RecordingEdit outer;
    RecordingEdit inner;
    std::vector<std::string> events;
    inner.onvalidateEvent = [&](NumericEditValue&) { events.push_back("inner"); };
    // The inner field is checked while the outer handler is still running, so the block on nested
    // events has to reach across fields and not just cover one object.
    outer.onvalidateEvent = [&](NumericEditValue&) {
        events.push_back("outer");
        EXPECT_TRUE(inner.CheckText("1"));  // taken, but its event stays quiet
    };

    EXPECT_TRUE(outer.CheckText("0.5"));
    EXPECT_EQ(inner.value(), 1);
    EXPECT_THAT(events, testing::ElementsAre("outer"));

    // Afterwards every field fires again.
    EXPECT_TRUE(inner.CheckText("1.5"));
    EXPECT_THAT(events, testing::ElementsAre("outer", "inner"));
}

TEST(NumericEditValue, AThrowingHandlerDoesNotSilenceLaterEvents) {
    RecordingEdit edit;
    int calls = 0;
    edit.onvalidateEvent = [&](NumericEditValue&) {
        if (++calls == 1) throw std::runtime_error("handler failed");
    };

    EXPECT_THROW(edit.CheckText("1"), std::runtime_error);
    EXPECT_EQ(edit.value(), 1);  // taken before the handler ran
    // If the throw left events blocked, this text would still be taken but calls would stay at 1.
    EXPECT_TRUE(edit.CheckText("1.5"));
    EXPECT_EQ(calls, 2);
}

TEST(NumericEditValue, LeavingWithBadTextAsksForOneMessageUntilItWasShown) {
    RecordingEdit edit;
    // True means that the caller should put up the message now; the field stays pending until
    // RangeMessageShown is called.
    EXPECT_TRUE(edit.FocusLeft("abc"));
    EXPECT_TRUE(edit.MessagePending());
    EXPECT_FALSE(edit.FocusLeft("abc"));  // left again before the message appeared
    EXPECT_FALSE(edit.FocusLeft("3"));
    EXPECT_EQ(edit.Message(), "must be a numerical value between -2.0 and 2.0");

    edit.RangeMessageShown();
    EXPECT_FALSE(edit.MessagePending());
    // The same text asks again now that the earlier message is done with, and the refused texts
    // have left the value at 0.
    EXPECT_TRUE(edit.FocusLeft("3"));
    EXPECT_EQ(edit.value(), 0);

    edit.RangeMessageShown();
    EXPECT_FALSE(edit.FocusLeft("1.5"));  // good text is taken on the way out
    EXPECT_EQ(edit.value(), 1.5L);
    EXPECT_FALSE(edit.MessagePending());
}

TEST(NumericEditValue, WithoutCheckOnExitLeavingStillTakesGoodTextButAsksNothing) {
    RecordingEdit edit;
    // The switch affects the request for a message only: text is parsed and checked as before, so
    // "-1" is stored and "abc" is not.
    edit.CheckOnExit = false;
    EXPECT_FALSE(edit.FocusLeft("abc"));
    EXPECT_FALSE(edit.MessagePending());
    EXPECT_FALSE(edit.CheckText("abc"));  // the owner checks itself and gets the message
    EXPECT_EQ(edit.Message(), "must be a numerical value between -2.0 and 2.0");
    EXPECT_FALSE(edit.FocusLeft("-1"));
    EXPECT_EQ(edit.value(), -1);
}

}  // namespace
