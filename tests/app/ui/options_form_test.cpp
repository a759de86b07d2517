/*
 * Opens the options dialog on an option record, works its controls and compares the record's bytes
 * or fields afterwards. Finish is the step after which edits are expected in the record, so the
 * tests call it themselves before they check stored values. Recording fakes stand in for the
 * instrument and the calibration sequences and list what the dialog asked of them, in order.
 */
#include "app/ui/options_form.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>
#include <random>
#include <string>
#include <vector>

#include "instrument/envoption_layout.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "parameters/ui/tkedit.h"
#include "tests/app/options_fakes.h"

namespace {

namespace layout = envoption_layout;

// The record is handed to conf_ before a test builds its form, so both refer to the same settings.
// Tests fill record_ first and construct the form afterwards, since the form shows what the record
// holds when it opens.
class OptionsFormTest : public testing::Test {
protected:
    OptionsFormTest() { conf_.SetRecord(record_); }
    ~OptionsFormTest() override { InstrumentRecords().Reset(); }

    // Returns a copy, so a snapshot taken earlier stays as it was when the form changes the
    // record.
    std::vector<std::uint8_t> Bytes() const {
        return {record_.StoredBytes().begin(), record_.StoredBytes().end()};
    }

    TEnvoptionfile record_;
    Tdevice_conf conf_;
    ProgramWideOptions program_;
    app_test::RecordingOptionsInstrument instrument_;
};

TEST_F(OptionsFormTest, UnchangedOpenAndCloseChangesNoByte) {
    // The fixed seed gives the same ten random records in each run, so a failing round can be
    // repeated.
    std::mt19937 random(815);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        for (std::uint8_t& b : record_.StoredBytes()) b = static_cast<std::uint8_t>(random());
        const std::vector<std::uint8_t> before = Bytes();
        TOptionsForm form(record_, conf_, program_, instrument_);
        form.CloseButton()->click();
        form.Finish();
        EXPECT_EQ(Bytes(), before);
    }
}

TEST_F(OptionsFormTest, BoosterRangeFollowsTheRadioButtons) {
    // In 0x0180 the bits 0x0100 and 0x0080 are set. Choosing button 0 clears 0x0100 and must leave
    // 0x0080 alone, which gives the 0x0080 expected below.
    record_.Set(layout::kOptionWord, std::uint16_t{0x0180});
    TOptionsForm form(record_, conf_, program_, instrument_);
    QAbstractButton* fortyAmperes = form.BoosterRadioGroup()->button(0);
    EXPECT_TRUE(form.BoosterRadioGroup()->button(1)->isChecked());
    EXPECT_EQ(form.BoosterRadioGroup()->button(1)->text(), "20A");
    fortyAmperes->click();
    form.Finish();
    EXPECT_EQ(record_.Get(layout::kOptionWord), 0x0080);
    // "KelvoBoost" is checked: its defaults follow the synchronisation.
    EXPECT_EQ(instrument_.sent, (std::vector<std::string>{"synchronize 3", "booster defaults"}));
}

// "Calibrate FastScan" belongs to the service subsystem: disabled without its sequences, and
// with them it runs the FastScan calibration.
TEST_F(OptionsFormTest, CalibrateFastScanRunsTheServiceSequenceWhenGiven) {
    TOptionsForm form(record_, conf_, program_, instrument_);
    EXPECT_FALSE(form.CalibrateFastScanButton()->isEnabled());
    app_test::RecordingSequences sequences;
    form.SetCalibrationSequences(&sequences);
    ASSERT_TRUE(form.CalibrateFastScanButton()->isEnabled());
    form.CalibrateFastScanButton()->click();
    EXPECT_EQ(sequences.run, std::vector<std::string>{"FastScan"});
    // Passing null detaches the sequences, which are declared after the form and so destroyed
    // before it.
    form.SetCalibrationSequences(nullptr);
    EXPECT_FALSE(form.CalibrateFastScanButton()->isEnabled());
}

TEST_F(OptionsFormTest, TypedUnderloadIsStoredAsItsCode) {
    TOptionsForm form(record_, conf_, program_, instrument_);
    TKedit* underload = form.Edit(&OptionsView::underloadPercent);
    ASSERT_NE(underload, nullptr);
    underload->setText("5");
    form.Finish();
    EXPECT_EQ(record_.Get(layout::kUnderloadCode), 335);
    EXPECT_EQ(instrument_.sent, std::vector<std::string>{"synchronize 3"});

    // A second form on the same record checks the way back: the stored 335 must read as 5 percent
    // again, now shown with one decimal.
    TOptionsForm again(record_, conf_, program_, instrument_);
    EXPECT_EQ(again.Edit(&OptionsView::underloadPercent)->text(), "5.0");
}

// The counts take whole numbers: a typed decimal is refused with a tooltip and the count kept,
// where the dropped comma used to store "0,5" as 5.
TEST_F(OptionsFormTest, ADecimalTypedIntoACountKeepsTheStoredCount) {
    struct Case {
        const char* caption;
        const char* typed;
        std::uint16_t held;
        layout::WordField stored;
    };
    // The held counts 3 and 2 differ from both 0 and 5, so keeping only a part of the typed text,
    // or dropping its separator, would show.
    const Case cases[] = {{"Max repeats", "0,5", 3, layout::kMaxRepeats},
                          {"Max gain changes", "0.5", 2, layout::kMaxGainChanges}};
    for (const Case& c : cases) record_.Set(c.stored, c.held);
    TOptionsForm form(record_, conf_, program_, instrument_);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + c.typed);
        QSpinBox* box = nullptr;
        // The spin box is reached through the label whose buddy it is, so the caption must match
        // exactly.
        for (QLabel* label : form.findChildren<QLabel*>())
            if (label->text() == c.caption) box = qobject_cast<QSpinBox*>(label->buddy());
        ASSERT_NE(box, nullptr);
        box->selectAll();
        QTest::keyClicks(box, c.typed);
        // Tab moves the focus on, which ends the edit and makes the box settle its value.
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->value(), c.held);
        EXPECT_EQ(QToolTip::text().toStdString(),
                  std::string(c.caption) + " takes whole numbers: type 0 to 10");
    }
    form.Finish();
    for (const Case& c : cases) EXPECT_EQ(record_.Get(c.stored), c.held);
}

TEST_F(OptionsFormTest, SetDefaultRefillsAndWritesTheFactoryBlock) {
    record_.Set(layout::kOptionWord, std::uint16_t{0x0001});
    TOptionsForm form(record_, conf_, program_, instrument_);
    EXPECT_TRUE(form.Box(&OptionsView::hz60)->isChecked());
    form.DefaultButton()->click();
    EXPECT_EQ(instrument_.sent, std::vector<std::string>{"factory options"});
    // Taken after the defaults are in the record, so the comparison below shows that Finish writes
    // nothing different over them.
    const std::vector<std::uint8_t> defaults = Bytes();
    form.Finish();
    EXPECT_EQ(Bytes(), defaults);
    EXPECT_FALSE(form.CalibrateFastScanButton()->isEnabled());
}

}  // namespace
