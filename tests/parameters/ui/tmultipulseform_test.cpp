/*
 * Loads a "PulseDefinition" parameter into TMultipulseForm, changes fields as a user would, and
 * compares what the form shows, complains about and writes back. Stored() is the tests' way into
 * the child set, both to prepare values before a load and to read them after a store. Two tests
 * work on the fixture's dialog_ directly, while the closing test opens its dialog through a click
 * on the method grid and fills it in from a callback.
 */
#include "parameters/ui/tmultipulseform.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <string>
#include <vector>

#include "parameters/ui/tkedit.h"
#include "tests/parameters/ui/grid_test_support.h"
#include "tests/support/modal_dialogs.h"

namespace {

class PulseBuilder : public grid_test::MethodDialogTest<TMultipulseForm> {
protected:
    Tmethodparameter& Definition() { return method_->ParamByName("PulseDefinition"); }
    // Returns a reference to the working record, so tests assign through it as well as read it.
    // The index is rebuilt before each lookup by name.
    p_parrecord& Stored(const std::string& name) {
        Definition().ChildSet->RebuildIndex();
        return Definition().ChildSet->ParamByName(name).Working;
    }
    void Type(TKedit* edit, const char* text) { edit->setText(QString::fromLatin1(text)); }
};

TEST_F(PulseBuilder, VerifyReportsEachDurationAboveItsLimit) {
    dialog_->LoadFromParameter(Definition());
    dialog_->UpDown()->setValue(4);
    // Four levels of 160 ms add up to 640, over the 600 ms allowed for the levels.
    for (int i = 1; i <= 4; ++i) Type(dialog_->PeriodEdit(i), "160");
    {
        // The closer must exist before the click, because a message box is modal and would hold
        // the test. Its own scope gives each check a fresh list of texts.
        MessageBoxCloser boxes;
        dialog_->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
        EXPECT_EQ(boxes.texts,
                  std::vector<std::string>{"Error: total duration Levels must be < 600ms"});
    }
    // Four times 150 is exactly 600, which no longer draws the levels message. With the 1950 ms
    // delay the total is 2550, over 2500, so the other limit reports alone.
    for (int i = 1; i <= 4; ++i) Type(dialog_->PeriodEdit(i), "150");
    Type(dialog_->DelayEdit(), "1950");
    {
        MessageBoxCloser boxes;
        dialog_->Button2Click();
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"Error: total duration must be < 2.5s"});
        EXPECT_EQ(boxes.icons, std::vector<QMessageBox::Icon>{QMessageBox::Information});
    }
}

TEST_F(PulseBuilder, LoadShowsTheDefinitionAsStored) {
    Stored("Nlevels").IntValue = 3;
    Stored("DelayTime").Value = 4;  // below the field's minimum: kept as loaded
    Stored("Xdata2").IntValue = 4;
    Stored("Xdata3").IntValue = -1;
    Stored("E5").Value = -0.02;
    dialog_->LoadFromParameter(Definition());
    EXPECT_EQ(dialog_->windowTitle(), "Define MultiPulse detection ");
    EXPECT_EQ(dialog_->UpDown()->value(), 3);
    // The height follows the level count: three levels give 32 * 3 + 182 = 278.
    EXPECT_EQ(dialog_->height(), 32 * 3 + 182);
    EXPECT_EQ(dialog_->DelayEdit()->text(), "4");
    EXPECT_EQ(dialog_->WeightBox(2)->currentText(), "-0.5");
    // A stored -1 selects no entry, and the store further down must write -1 back rather than a
    // default choice.
    EXPECT_EQ(dialog_->WeightBox(3)->currentIndex(), -1);
    EXPECT_EQ(dialog_->PotentialEdit(5)->text(), "-0.020");

    // Closing untouched keeps every value, the unselected weight included.
    dialog_->StoreToParameter();
    EXPECT_EQ(Stored("DelayTime").Value, 4);
    EXPECT_EQ(Stored("Xdata3").IntValue, -1);
    EXPECT_EQ(Stored("E5").Value, -0.02);
    EXPECT_EQ(Stored("PulseTime").Value, 4);
}

// However the dialog closes, its fields are stored with the timing over the levels shown.
TEST_F(PulseBuilder, ClosingStoresTheLevelsShownAndTheirTiming) {
    for (bool byButton : {true, false}) {
        SCOPED_TRACE(byButton);
        RegisterPulseBuilderDialog(ProgramParameterDialogs());
        // Installed before the grid click below, since that click opens the dialog and the
        // callback has to fill it in and close it.
        ModalAnswerer answerer([&](QWidget* widget) {
            auto* dialog = qobject_cast<TMultipulseForm*>(widget);
            if (dialog == nullptr) return;
            dialog->UpDown()->setValue(3);
            dialog->DelayEdit()->setText(QStringLiteral("100"));
            const char* periods[] = {"10", "20", "30", "40", "50"};
            // All five periods are filled although three levels are shown. The hidden 40 and 50
            // are still stored in t4 and t5, but they do not count towards the interval.
            for (int i = 1; i <= 5; ++i)
                dialog->PeriodEdit(i)->setText(QString::fromLatin1(periods[i - 1]));
            dialog->PotentialEdit(4)->setText(QStringLiteral("0.5"));
            dialog->WeightBox(1)->setCurrentIndex(3);
            if (byButton)
                dialog->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
            else
                dialog->close();
        });
        grid_test::ClickMethodRow(*method_, "PulseDefinition");
        EXPECT_EQ(Stored("Nlevels").IntValue, 3);
        EXPECT_DOUBLE_EQ(Stored("interval").Value, 0.16);  // 100 + 10 + 20 + 30 ms
        EXPECT_EQ(Stored("PulseTime").Value, 10);
        EXPECT_EQ(Stored("t4").Value, 40);
        EXPECT_EQ(Stored("t5").Value, 50);
        EXPECT_EQ(Stored("E4").Value, 0.5);
        EXPECT_EQ(Stored("Xdata1").IntValue, 3);
        // Spoils t4 so that the second pass, which closes by the window, has to store 40 itself
        // instead of finding it left over from the button pass.
        Stored("t4").Value = 10;
    }
}

}  // namespace
