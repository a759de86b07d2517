/*
 * Checks the dialog that generates frequency lists for impedance measurements, in single, multi
 * and dual sine mode. Typing into a field regenerates the rows once the dialog counts as shown,
 * unless manual override is ticked; Apply generates on demand. The tests read the list's display
 * texts or stored values and the mode bits in Mconfig. Except in the last test, the dialog is
 * never really shown, so the fixture sets its shown flag by hand and asks for visibility relative
 * to the dialog.
 */
#include "parameters/ui/tfreqdialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "parameters/list_parameter.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/tkedit.h"
#include "tests/parameters/ui/grid_test_support.h"
#include "tests/support/modal_dialogs.h"

namespace {

using grid_test::CellText;
using testing::ElementsAre;

class FrequencyDialog : public grid_test::MethodDialogTest<Tfreqdialog> {
protected:
    Tmethodparameter& P(const std::string& name) { return method_->ParamByName(name); }
    Tdynamiclistparameters& Rows(const std::string& list) { return ChildList(P(list)); }
    // Collects the formatted texts, so the expected strings carry the rounding of the display,
    // such as 3162 for 3162.28.
    std::vector<std::string> Column(const std::string& list, int col) {
        std::vector<std::string> texts;
        for (int r = 1; r <= Rows(list).RowCount(); ++r)
            texts.push_back(Rows(list).Items(col, r).GetDisplayText());
        return texts;
    }
    TKedit* Edit(const char* name) {
        return dialog_->findChild<TKedit*>(QString::fromLatin1(name));
    }
    // Typed and taken over as when the field is left.
    void Type(const char* name, const char* text) {
        Edit(name)->setText(QString::fromLatin1(text));
        // Setting the text alone takes nothing over; Validate stores the number and sets off what
        // depends on it.
        EXPECT_TRUE(Edit(name)->Validate());
    }
    template <class Button>
    void Press(const char* caption) {
        for (Button* button : dialog_->findChildren<Button*>())
            if (button->text() == QString::fromLatin1(caption) &&
                button->isVisibleTo(dialog_.get()))
                return button->click();
        ADD_FAILURE() << caption;
    }
    void Load(const std::string& list) {
        dialog_->LoadFromParameter(*method_, P(list));
        // Set after loading, since edits made while it is false do not regenerate the rows.
        dialog_->shown = true;
    }
};

TEST_F(FrequencyDialog, FiveRowsFromTenKilohertzToHundredHertz) {
    Load("Frequencies");
    Type("Kedit1", "10000");
    Type("Kedit2", "100");
    Type("Kedit3", "5");
    // Five points over two decades make four equal steps on a log scale, each dividing by the root
    // of 10: 10000, 3162.28, 1000, 316.23, 100.
    EXPECT_THAT(Column("Frequencies", 1), ElementsAre("10000", "3162", "1000", "316", "100"));
    EXPECT_THAT(Column("Frequencies", 2), ElementsAre("10.00", "10.00", "10.00", "10.00", "10.00"));
    EXPECT_EQ(P("Frequencies").Working.Rows, 5);
    EXPECT_EQ(CellText(*dialog_->Grid(), 1, 2), "3162");

    Type("Kedit3", "1");  // one row at the start frequency
    EXPECT_THAT(Column("Frequencies", 1), ElementsAre("10000"));
    EXPECT_EQ(dialog_->Grid()->rowCount(), 1);
}

TEST_F(FrequencyDialog, EditsDoNotRegenerateWhileLoadingOrWithManualOverride) {
    // Calls the dialog directly instead of Load, so that shown stays false for the first edit.
    dialog_->LoadFromParameter(*method_, P("Frequencies"));
    Type("Kedit3", "3");
    EXPECT_EQ(P("Frequencies").Working.Rows, 5);  // not shown yet
    dialog_->shown = true;
    Press<QCheckBox>("Manual override");
    Type("Kedit3", "3");
    EXPECT_EQ(P("Frequencies").Working.Rows, 5);
    Press<QPushButton>("Apply");                  // still generates
    EXPECT_EQ(P("Frequencies").Working.Rows, 1);  // 1000 Hz to 1000 Hz: no decade
    // The low three bits of Mconfig hold the mode; the other tests meet 2 for multi sine and 4 for
    // dual sine.
    EXPECT_EQ(P("Mconfig").Working.IntValue & 7, 1);
}

TEST_F(FrequencyDialog, ApplyRefusesMoreThan255Frequencies) {
    Load("Frequencies");
    Type("Kedit1", "1000");
    Type("Kedit2", "10");
    const std::vector<std::string> before = Column("Frequencies", 1);
    // From 1000 to 10 Hz is two decades, so 128 a decade would need 2 * 128 + 1 = 257 rows.
    Type("Kedit5", "128");
    Press<QPushButton>("Apply");
    EXPECT_THAT(Messages(),
                ElementsAre("Number of frequencies too large, must be smaller than 256"));
    // A refused Apply leaves the rows and the count field as they were.
    EXPECT_EQ(Column("Frequencies", 1), before);
    EXPECT_EQ(Edit("Kedit3")->text(), "5");
    Type("Kedit5", "10");
    Press<QPushButton>("Apply");
    // Two decades at 10 each plus the start frequency make 21.
    EXPECT_EQ(P("Frequencies").Working.Rows, 21);
}

// A method saved in multi-sine mode is generated again as the dialog opens: five a decade
// between its first and last frequency, odd multiples below 91 Hz, the 100 Hz row dropped.
TEST_F(FrequencyDialog, MultisineRegeneratesOnOpening) {
    // The 2 in the low bits is multi sine; 0x100 lies outside them and has to survive the change
    // of mode.
    P("Mconfig").Working.IntValue = 0x102;
    ResizeListParameter(P("Frequencies"), 2);
    Rows("Frequencies").Items(1, 1).Working.Value = 100;
    Rows("Frequencies").Items(1, 2).Working.Value = 1;

    dialog_->LoadFromParameter(*method_, P("Frequencies"));

    // Two decades at five each give 11 frequencies. Without the 100 Hz row ten are left: 9, 7, 5,
    // 3 and 1 times 10 Hz, then the same multiples of 1 Hz.
    EXPECT_THAT(Column("Frequencies", 1), ElementsAre("90.00", "70.00", "50.00", "30.00", "10.00",
                                                      "9.00", "7.00", "5.00", "3.00", "1.00"));
    EXPECT_EQ(P("Frequencies").Working.Rows, 10);
    EXPECT_TRUE(dialog_->MultisinePanel()->isVisibleTo(dialog_.get()));
    EXPECT_TRUE(dialog_->Grid()->noedit);
    // Counted back from 11 frequencies over two decades: 5.5 rounds to the even 6.
    EXPECT_EQ(Edit("Kedit5")->text(), "6");

    Press<QToolButton>("Single sine");
    EXPECT_FALSE(dialog_->MultisinePanel()->isVisibleTo(dialog_.get()));
    EXPECT_FALSE(dialog_->Grid()->noedit);
    EXPECT_EQ(P("Mconfig").Working.IntValue, 0x102);  // written on closing
    // Clears just the mode bits: 0x102 becomes 0x100.
    dialog_->WriteModeBits();
    EXPECT_EQ(P("Mconfig").Working.IntValue, 0x100);
}

// From 1 kHz the highest frequency lies above 100 Hz: nothing is dropped, and only the rows
// below 91 Hz become odd multiples.
TEST_F(FrequencyDialog, MultisineDecadesFromOneKilohertz) {
    Load("Frequencies");
    Press<QToolButton>("Multi sine");
    ASSERT_TRUE(dialog_->MultisinePanel()->isVisibleTo(dialog_.get()));
    auto boxes = dialog_->MultisinePanel()->findChildren<QComboBox*>();
    // Guards the indexing below: the first box picks the highest frequency, the second the lowest.
    ASSERT_EQ(boxes.size(), 2);
    boxes[0]->setCurrentIndex(3);
    Q_EMIT boxes[0]->activated(3);  // "    1 kHz"
    boxes[1]->setCurrentIndex(5);
    Q_EMIT boxes[1]->activated(5);  // "  10   Hz"
    EXPECT_EQ(boxes[0]->currentText(), "    1 kHz");
    // Five a decade means a factor of 10^-0.2, about 0.631, from row to row, down to 100; from
    // there on the rows are odd multiples of 10 Hz.
    EXPECT_THAT(Column("Frequencies", 1),
                ElementsAre("1000.0", "631.0", "398.1", "251.2", "158.5", "100.0", "90.0", "70.0",
                            "50.0", "30.0", "10.0"));
    EXPECT_EQ(P("Mconfig").Working.IntValue & 7, 2);
}

TEST_F(FrequencyDialog, CurrentControlledAmplitudesInMilliampere) {
    P("Dconfig").Working.IntValue = 1;
    P("Current Range").Working.Index = 3;  // full scale 0.01 A
    ResizeListParameter(P("I_Frequencies"), 4);
    Load("I_Frequencies");

    TKedit* amplitude = Edit("Kedit4");
    EXPECT_DOUBLE_EQ(static_cast<double>(amplitude->min_value), 0.01);
    // The field works in milliampere: full scale 0.01 A is 10, and the least value is a thousandth
    // of that.
    EXPECT_DOUBLE_EQ(static_cast<double>(amplitude->max_value), 10);
    // The stored limit stays in ampere; prefix -1 is what shows it in milli.
    EXPECT_EQ(Rows("I_Frequencies").Items(2, 4).Working.Max, 0.01);
    EXPECT_EQ(Rows("I_Frequencies").Items(2, 4).Working.Prefix, -1);
    amplitude->setText("20");
    EXPECT_FALSE(amplitude->Validate());

    Type("Kedit4", "5");
    for (int r = 1; r <= 4; ++r)
        EXPECT_DOUBLE_EQ(Rows("I_Frequencies").Items(2, r).Working.Value, 0.005);

    Press<QCheckBox>("Manual override");
    Press<QPushButton>("Amp.Scan");
    // The amplitude falls with the square of the rows left: 0.005 times 1, (3/4)^2, (2/4)^2 and
    // (1/4)^2. The third row is 0.005 * 0.25 = 0.00125.
    const double expected[] = {0.005, 0.0028125, 0.00125, 0.0003125};
    for (int r = 1; r <= 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_NEAR(Rows("I_Frequencies").Items(2, r).Working.Value, expected[r - 1], 1e-15);
        // The scan changes amplitudes and leaves the frequencies alone.
        EXPECT_EQ(Rows("I_Frequencies").Items(1, r).Working.Value, 1000);
    }
}

TEST_F(FrequencyDialog, GridClickRunsTheDialogAndStoresTheMode) {
    RegisterFrequencyDialog(ProgramParameterDialogs());
    P("Mconfig").Working.IntValue = 0x100;
    ModalAnswerer answerer([&](QWidget* dialog) {
        for (QToolButton* button : dialog->findChildren<QToolButton*>())
            if (button->text() == "Dual sine") button->click();
        static_cast<QDialog*>(dialog)->accept();
    });
    grid_test::ClickMethodRow(*method_, "Frequencies");
    // Accepting writes the mode: dual sine puts 4 in the low bits and 0x100 is kept.
    EXPECT_EQ(P("Mconfig").Working.IntValue, 0x104);
}

}  // namespace
