#include "parameters/ui/tkedit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/parameters/ui/grid_test_support.h"
#include "tests/support/modal_dialogs.h"

namespace {

// Two fields in a shown, active window, so that focus moves as it does for a user.
class TKeditFocus : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QHBoxLayout(&window_);
        first_ = new TKedit(&window_);
        second_ = new TKedit(&window_);
        layout->addWidget(first_);
        layout->addWidget(second_);
        window_.show();
        window_.activateWindow();
        QApplication::processEvents();
        first_->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(first_->hasFocus());
    }

    // The offscreen platform does not make the window active again after a message box, so
    // the tests look at the window's focus widget: the one that gets the focus back then.
    QWidget window_;
    TKedit* first_ = nullptr;   // owned by window_
    TKedit* second_ = nullptr;  // owned by window_
};

TEST(TKedit, StartsRightAlignedShowingZero) {
    TKedit edit;
    EXPECT_EQ(edit.text(), "0.0");
    EXPECT_EQ(edit.value(), 0);
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
}

TEST(TKedit, SetvalueShowsTheValueThroughFactorAndPattern) {
    TKedit edit;
    edit.Factor = 1000;
    edit.valueFormat = "0.00";
    edit.Setvalue(0.0015L);
    EXPECT_EQ(edit.text(), "1.50");
}

TEST_F(TKeditFocus, LeavingWithGoodTextTakesItOver) {
    first_->max_value = 0.001L;
    first_->min_value = 0;
    first_->Factor = 1000;
    first_->valueFormat = "0.00";
    int events = 0;
    first_->onvalidateEvent = [&](NumericEditValue&) { ++events; };
    first_->setText("1");

    MessageBoxCloser closer;
    second_->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();

    EXPECT_EQ(first_->text(), "1.00");
    EXPECT_EQ(first_->value(), 0.001L);
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(closer.texts.empty());
    EXPECT_TRUE(second_->hasFocus());
}

TEST_F(TKeditFocus, LeavingWithBadTextShowsOneMessageAndTakesTheFocusBack) {
    first_->setText("abc");
    MessageBoxCloser closer;

    // The focus moves on, and away again, before the queued message gets its turn.
    second_->setFocus(Qt::TabFocusReason);
    first_->setFocus(Qt::TabFocusReason);
    second_->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(second_->hasFocus());
    QApplication::processEvents();

    EXPECT_THAT(closer.texts,
                testing::ElementsAre("must be a numerical value between -2.0 and 2.0"));
    EXPECT_THAT(closer.icons, testing::ElementsAre(QMessageBox::Critical));
    EXPECT_EQ(window_.focusWidget(), first_);
    EXPECT_EQ(first_->text(), "abc");
    EXPECT_EQ(first_->selectedText(), "abc");
    EXPECT_EQ(first_->value(), 0);
    EXPECT_FALSE(first_->MessagePending());
}

TEST_F(TKeditFocus, WithoutCheckOnExitBadTextCanBeLeft) {
    first_->CheckOnExit = false;
    first_->setText("7");
    MessageBoxCloser closer;

    second_->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();

    EXPECT_TRUE(closer.texts.empty());
    EXPECT_TRUE(second_->hasFocus());
    EXPECT_EQ(first_->text(), "7");
    EXPECT_FALSE(first_->Validate());  // the owner's own check still shows the message
    QApplication::processEvents();
    EXPECT_THAT(closer.texts,
                testing::ElementsAre("must be a numerical value between -2.0 and 2.0"));
    EXPECT_EQ(window_.focusWidget(), first_);
}

TEST_F(TKeditFocus, AThrowingHandlerIsReportedNotPropagated) {
    first_->onvalidateEvent = [](NumericEditValue&) { throw std::runtime_error("no device"); };
    first_->setText("1");
    MessageBoxCloser closer;

    second_->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();

    EXPECT_THAT(closer.texts, testing::ElementsAre("no device"));
    EXPECT_EQ(first_->value(), 1);
}

// Typed as a user types: a comma is the decimal point, and Return takes the text over (or shows
// the range message) as leaving the field does, the focus staying. A comma used to make the
// text no number, so the field kept its old value.
TEST_F(TKeditFocus, ACommaIsThePointAndReturnTakesTheTypedTextOver) {
    struct Case {
        const char* typed;
        const char* shown;    // after Return
        long double value;    // 0.25 before
        const char* message;  // empty when taken over
    };
    const Case cases[] = {
        {"0,5", "0.5", 0.5L, ""},
        {"-1,25", "-1.25", -1.25L, ""},
        {"1,5E-1", "0.15", 0.15L, ""},
        {"2,5", "2.5", 0.25L, "must be a numerical value between -2.0 and 2.0"},
        {"1,2,3", "1.2.3", 0.25L, "must be a numerical value between -2.0 and 2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        first_->Setvalue(0.25L);
        first_->setFocus(Qt::TabFocusReason);
        first_->selectAll();
        MessageBoxCloser closer;
        grid_test::KeyClicks(first_, c.typed);
        grid_test::KeyClick(first_, Qt::Key_Return);
        QApplication::processEvents();

        EXPECT_EQ(first_->text().toStdString(), c.shown);
        EXPECT_EQ(first_->value(), c.value);
        if (*c.message == '\0')
            EXPECT_TRUE(closer.texts.empty());
        else
            EXPECT_THAT(closer.texts, testing::ElementsAre(c.message));
        EXPECT_EQ(window_.focusWidget(), first_);
    }
}

}  // namespace
