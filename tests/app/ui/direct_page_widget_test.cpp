#include "app/ui/direct_page_widget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <cstdlib>
#include <string>

#include "app/direct_page.h"
#include "data/tdatacalc.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/link_host.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "instrument/tdevice_conf.h"
#include "instrument/usb_drv1.h"
#include "parameters/ui/tkedit.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"

namespace {

// Radio buttons of a group that are still shown (replaced ones are hidden until deleted).
int ShownRadios(const QGroupBox* group) {
    int count = 0;
    for (const QRadioButton* radio : group->findChildren<QRadioButton*>())
        if (!radio->isHidden()) ++count;
    return count;
}

// Types text into the field as the keyboard does, over what it shows.
void Type(TKedit& field, const std::string& text) {
    field.selectAll();
    QTest::keyClicks(&field, QString::fromStdString(text));
}

// The page widget over a channel without an instrument: the widget's wiring to the page is
// under test here; what the handlers send is tested with the page itself.
class DirectPageWidgetTest : public ::testing::Test {
protected:
    DirectPageWidgetTest() {
        UsbPorts().Reset();
        conf.SetRecord(record);
        despatch.SetDeviceConf(&conf);
        calc.SetCalibration(record, conf);
        control.SetDespatcher(&despatch);
        direct.SetDespatcher(&despatch);
        record.Flags() = DerivedFlags{};
        record.Flags().HasHiSens = true;
        page.BindChannel(&channel);
        page.ApplyInstrumentCapabilities();
        widget.Refresh();
    }
    ~DirectPageWidgetTest() override { UsbPorts().Reset(); }

    platform::VirtualClock clock;
    platform::SimulatedD2xx d2xx{clock};
    NullLinkHost host;
    TEnvoptionfile record;
    Tdespatch despatch{1, record, PortLibraries{d2xx}, clock, host};
    Tdevice_conf conf;
    Tdatacalc calc{1};
    Tinstrumentcontrol control;
    TQVBdirectcontrol direct{record, clock, host};
    DirectChannel channel{record, control, direct, despatch, calc, conf};
    platform::RecordingMessageSink messages;
    DirectPage page{clock, messages};
    DirectPageWidget widget{page, messages};
};

TEST_F(DirectPageWidgetTest, ShowsTheModelsConnectionsAndRanges) {
    EXPECT_EQ(widget.ConnectionBox()->count(), 12);
    EXPECT_EQ(widget.ConnectionBox()->currentText(), "Off");
    EXPECT_FALSE(widget.CellBox()->isEnabled());
    EXPECT_EQ(ShownRadios(widget.RangeGroup()), 10);

    widget.HiSensButton()->click();
    EXPECT_TRUE(page.Controls().hiSensDown);
    EXPECT_EQ(ShownRadios(widget.RangeGroup()), 14);
}

TEST_F(DirectPageWidgetTest, ChoosingACurrentConnectionSwapsTheApplyControls) {
    widget.ConnectionBox()->setCurrentIndex(7);                  // "Cell Istat4"
    EXPECT_TRUE(widget.PotentialApply()->isVisibleTo(&widget));  // no handler ran
    Q_EMIT widget.ConnectionBox()->activated(7);
    EXPECT_EQ(page.ConnectionCode(), 7);
    EXPECT_FALSE(widget.PotentialApply()->isVisibleTo(&widget));
    EXPECT_TRUE(widget.CurrentApply()->isVisibleTo(&widget));
    EXPECT_TRUE(widget.CellBox()->isEnabled());

    widget.ConnectionBox()->setCurrentIndex(10);  // "Cell BiStat4"
    Q_EMIT widget.ConnectionBox()->activated(10);
    EXPECT_TRUE(widget.Sheets()->isTabVisible(0));
}

TEST_F(DirectPageWidgetTest, ReadoutAndIndicatorsFollowThePage) {
    DirectSample sample;
    sample.currentRange = 3;
    sample.status = 0x24;
    page.UpdateDirectReadings(sample);
    widget.Refresh();
    EXPECT_TRUE(widget.PotentialLabel()->text().startsWith("E = "));
    EXPECT_TRUE(widget.CurrentLabel()->text().startsWith("I = "));
    EXPECT_TRUE(widget.OverloadLabel(0)->isEnabled());
    EXPECT_TRUE(widget.OverloadLabel(1)->isEnabled());
    EXPECT_FALSE(widget.OverloadLabel(2)->isEnabled());
    const QList<QRadioButton*> radios = widget.RangeGroup()->findChildren<QRadioButton*>();
    ASSERT_GT(radios.size(), 3);
    EXPECT_TRUE(radios[3]->isChecked());
}

TEST_F(DirectPageWidgetTest, AHandlersRangeErrorBecomesAMessage) {
    page.Controls().extAcIn = false;
    page.Controls().extAcInV = -0.5;
    widget.Refresh();
    auto* acIn = widget.findChild<QCheckBox*>();
    for (QCheckBox* box : widget.findChildren<QCheckBox*>())
        if (box->text() == "Ext ACin") acIn = box;
    ASSERT_NE(acIn, nullptr);
    acIn->click();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Range check error");
}

// A value typed outside the field's bounds is refused before the Apply handler reads it: the
// handler would otherwise apply the value the field held before.
TEST_F(DirectPageWidgetTest, ARefusedValueIsNotApplied) {
    TKedit& field = *widget.PotentialEdit();
    Type(field, "50");  // within the field, beyond the instrument
    ASSERT_TRUE(field.Validate());
    Type(field, "250");  // beyond the field
    QTest::mouseClick(widget.PotentialApply(), Qt::LeftButton);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());

    // The one taken is applied, and so refused by the instrument's limit.
    Type(field, "50");
    QTest::mouseClick(widget.PotentialApply(), Qt::LeftButton);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_THAT(messages.Messages()[0].text, testing::StartsWith("Out of bounds"));

    // A refused value in a field the page then hides (a current connection chosen from
    // elsewhere) holds no other control back.
    messages.Clear();
    Type(field, "250");
    ASSERT_FALSE(field.Validate());
    page.Controls().connectionItem = 7;  // "Cell Istat4"
    page.connectlistComboBoxChange();
    widget.Refresh();
    ASSERT_FALSE(field.isVisibleTo(&widget));
    widget.ConnectionBox()->setCurrentIndex(1);
    Q_EMIT widget.ConnectionBox()->activated(1);
    EXPECT_EQ(page.ConnectionCode(), 1);
}

// The instrument's limit typed as the message shows it is applied: the field's value is
// compared with the limit at the precision both were read in.
TEST_F(DirectPageWidgetTest, TheLimitTypedAsShownIsApplied) {
    const std::string limit = platform::FloatToStr(record.MaxPotential());
    for (const std::string& typed : {limit, "-" + limit}) {
        SCOPED_TRACE(typed);
        Type(*widget.PotentialEdit(), typed);
        // Taken by the field, then shown again by a refresh of the page (each poll's readings).
        ASSERT_TRUE(widget.PotentialEdit()->Validate());
        widget.Refresh();
        QTest::mouseClick(widget.PotentialApply(), Qt::LeftButton);
        EXPECT_THAT(messages.Messages(), testing::IsEmpty());
    }
}

// A comma typed into any of the page's number fields is the decimal point, and Return takes the
// value over for the page without applying it. The fields used to refuse "0,5" with a message
// while the method grid took it as 5.
TEST_F(DirectPageWidgetTest, ACommaTypedIsTheDecimalPointAndReturnAppliesNothing) {
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
        long double value;
    };
    const Case cases[] = {
        {"Kedit1", "0,5", "0.500", 0.5L},   {"Kedit1", "-1,25", "-1.250", -1.25L},
        {"Kedit3", "1,5", "1.5", 1.5L},     {"Kedit4", "0,125", "0.125", 0.125L},
        {"Kedit6", "0,01", "0.010", 0.01L}, {"Kedit2", "2,5", "2.5", 2.5L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        auto* field = widget.findChild<TKedit*>(c.field);
        ASSERT_NE(field, nullptr);
        Type(*field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(field->text().toStdString(), c.shown);
        EXPECT_EQ(field->value(), c.value);
    }
    EXPECT_EQ(page.Controls().potentialV, -1.25L);
    EXPECT_EQ(page.Controls().compensationOhm, 2.5);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// A whole-number field refuses a typed decimal with a tooltip and keeps the value it held: the
// dropped comma used to turn "0,5" into channel 5.
TEST_F(DirectPageWidgetTest, ADecimalTypedIntoAChannelFieldKeepsItsValue) {
    struct Case {
        const char* field;
        const char* typed;
        int held;
        int DirectControls::*stored;
        const char* told;
    };
    const Case cases[] = {
        {"muxchannelEdit", "0,5", 7, &DirectControls::muxChannel,
         "MUX channel takes whole numbers: type 0 to 64"},
        {"Edit1", "0,5", 12, &DirectControls::tessel32Channel,
         "Tessel32 channel takes whole numbers: type 0 to 96"},
        {"pdanrEdit", "0.5", 3, &DirectControls::pdaUnits,
         "Units takes whole numbers: type 1 to 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        auto* box = widget.findChild<QSpinBox*>(c.field);
        ASSERT_NE(box, nullptr);
        box->setValue(c.held);
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->value(), c.held);
        EXPECT_EQ(page.Controls().*c.stored, c.held);
        EXPECT_EQ(QToolTip::text().toStdString(), c.told);
    }
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

TEST_F(DirectPageWidgetTest, RendersOffscreen) {
    widget.resize(760, 720);
    const QPixmap shot = widget.grab();
    EXPECT_FALSE(shot.isNull());
    // For looking at the page by hand: KELVO_SCREENSHOT names the PNG to write.
    if (const char* path = std::getenv("KELVO_SCREENSHOT")) shot.save(QString::fromUtf8(path));
}

}  // namespace
