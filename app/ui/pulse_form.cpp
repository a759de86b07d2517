/*
 * Sets up a two-level pulse, in voltage or current, and starts and stops it on the instrument.
 * ModeChange fits captions, units and level bounds to the chosen mode; ApplyClick checks the
 * fields, turns them into codes and only then sends; StopClick raises the abort line. Apply and
 * Stop are enabled in turn, and the Stop button's state doubles as the record that a pulse is
 * running, which done relies on when the form closes.
 */
#include "app/ui/pulse_form.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <string>

#include "app/ui/message_box_sink.h"
#include "parameters/ui/dialog_buttons.h"
#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"

namespace {

TKedit* Edit(long double min, long double max, const char* pattern, long double value) {
    auto* edit = new TKedit;
    edit->min_value = min;
    edit->max_value = max;
    edit->valueFormat = pattern;
    edit->Setvalue(value);
    return edit;
}

// A desktop centres the title between the title bar's buttons and keeps as much room on the
// other side as up to three buttons take, each about two and a half lines of text wide; it
// commonly draws the title in bold. A narrower window shows the title cut.
void KeepTitleWhole(QWidget& window) {
    QFont bold = window.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Three buttons of two and a half lines each, multiplied first because 5 / 2 alone would be
    // cut to 2. A line height of 16 gives 120 pixels a side, so 240 beyond the title.
    const int buttons = 3 * 5 * metrics.height() / 2;
    window.setMinimumWidth(metrics.horizontalAdvance(window.windowTitle()) + 2 * buttons);
}

}  // namespace

TpulseForm::TpulseForm(const Tdevice_conf& conf, const TEnvoptionfile& record, IPulseOutput& output,
                       std::uint8_t range, QWidget* parent)
    : QDialog(parent), conf_(conf), record_(record), output_(output), range_(range) {
    setObjectName("pulseForm");
    setWindowTitle("Pulse generator");
    auto* layout = new QVBoxLayout(this);
    mode_ = new QComboBox;
    mode_->setObjectName("ComboBox1");
    mode_->addItems({"Estat", "Istat"});
    layout->addWidget(mode_);

    auto* grid = new QGridLayout;
    highPeriod_ = Edit(0.01L, 650, "#0.00", 1);
    highPeriod_->setObjectName("Kedit1");
    lowPeriod_ = Edit(0.01L, 650, "#0.00", 1);
    lowPeriod_->setObjectName("Kedit2");
    // The level bounds of 1 hold only until ModeChange, called at the end of the constructor, sets
    // those of the mode and range.
    highValue_ = Edit(-1, 1, "#0.0##", 1);
    highValue_->setObjectName("Hivalue");
    lowValue_ = Edit(-1, 1, "#0.0##", 0);
    lowValue_->setObjectName("Lovalue");
    highCaption_ = new QLabel;
    lowCaption_ = new QLabel;
    highUnit_ = new QLabel;
    lowUnit_ = new QLabel;
    grid->addWidget(new QLabel("Hi_period"), 0, 0);
    grid->addWidget(highPeriod_, 0, 1);
    grid->addWidget(new QLabel("ms"), 0, 2);
    grid->addWidget(new QLabel("Lo_period"), 1, 0);
    grid->addWidget(lowPeriod_, 1, 1);
    grid->addWidget(new QLabel("ms"), 1, 2);
    grid->addWidget(highCaption_, 2, 0);
    grid->addWidget(highValue_, 2, 1);
    grid->addWidget(highUnit_, 2, 2);
    grid->addWidget(lowCaption_, 3, 0);
    grid->addWidget(lowValue_, 3, 1);
    grid->addWidget(lowUnit_, 3, 2);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    apply_ = new QPushButton("Apply");
    stop_ = new QPushButton("Stop");
    stop_->setEnabled(false);
    close_ = new QPushButton("Close");
    for (QPushButton* b : {apply_, stop_, close_}) buttons->addWidget(b);
    layout->addLayout(buttons);

    // Connected after the items were added: adding the first one changes the current index, and
    // ModeChange would then run before the labels and fields exist. That is why it is called by
    // hand below.
    connect(mode_, &QComboBox::currentIndexChanged, this, &TpulseForm::ModeChange);
    connect(apply_, &QPushButton::clicked, this, &TpulseForm::ApplyClick);
    connect(stop_, &QPushButton::clicked, this, &TpulseForm::StopClick);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    ModeChange();
    KeepTitleWhole(*this);
    KeepEnterFromButtons(*this);
}

// Depends on the order of the items in the box: 0 is "Estat", 1 is "Istat".
bool TpulseForm::CurrentControlled() const { return mode_->currentIndex() == 1; }

void TpulseForm::ModeChange() {
    const bool istat = CurrentControlled();
    highCaption_->setText(istat ? "Hi_Current" : "Hi_Voltage");
    lowCaption_->setText(istat ? "Lo_Current" : "Lo_Voltage");
    const QString unit = istat ? QString(PulseUnitOf(range_).prefix) + "A" : "V";
    highUnit_->setText(unit);
    lowUnit_->setText(unit);
    // Each level may have either sign, so a bound of 2 allows -2 to 2. Levels typed earlier are
    // left alone here and meet the new bounds when ApplyClick validates them.
    const PulseBounds bounds = PulseLevelBounds(istat, range_, record_);
    highValue_->min_value = -bounds.high;
    highValue_->max_value = bounds.high;
    lowValue_->min_value = -bounds.low;
    lowValue_->max_value = bounds.low;
}

void TpulseForm::ApplyClick() {
    // The first field that fails ends the call, before any code is made or sent.
    for (TKedit* edit : {highPeriod_, lowPeriod_, highValue_, lowValue_})
        if (!edit->Validate()) return;
    const bool istat = CurrentControlled();
    // A level within the edit's bounds can still be beyond the converter's code (a finer
    // coding after a true-linear sweep): refused before anything is sent.
    PulseCodes codes;
    try {
        codes =
            MakePulseCodes(conf_, istat, range_, highValue_->TypedValue(), lowValue_->TypedValue(),
                           highPeriod_->TypedValue(), lowPeriod_->TypedValue());
    } catch (const std::exception& error) {
        const std::string text = std::string(error.what()) +
                                 ": a level does not fit the instrument's converter; nothing was "
                                 "sent (choose a smaller level)";
        // Used only when no sink was set in Messages.
        MessageBoxSink boxes(this);
        (Messages != nullptr ? *Messages : boxes).ShowMessage(platform::MessageKind::Error, text);
        return;
    }
    apply_->setEnabled(false);
    // A StopClick before this leaves the abort line raised, so it is lowered before the new levels
    // and periods go out.
    output_.SetAbortLine(false);
    output_.SetPulseLevels(codes.highLevel, codes.lowLevel);
    output_.SetPulsePeriods(istat, codes.highPeriod, codes.lowPeriod);
    stop_->setEnabled(true);
}

// Sends nothing but the abort line; the next Apply lowers it and sends all four codes again.
void TpulseForm::StopClick() {
    stop_->setEnabled(false);
    output_.SetAbortLine(true);
    apply_->setEnabled(true);
}

void TpulseForm::done(int result) {
    // Every way of closing (button, Escape, the window's close box) stops the pulse.
    if (stop_->isEnabled()) StopClick();
    QDialog::done(result);
}
