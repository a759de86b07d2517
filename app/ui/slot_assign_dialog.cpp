/*
 * Lists the attached instruments with their channel numbers and lets the user read, change and
 * write them. SlotAssignment holds the rows and does the work; the panels mirror its rows by
 * index. "Read" and "Write" both copy the panels' numbers into the rows, run the rules with errors
 * turned into messages, and copy the rows back to the panels. The constructor builds the rows and
 * reads once, so an error message can come up before the dialog is shown.
 */
#include "app/ui/slot_assign_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QString>
#include <QVBoxLayout>
#include <exception>

#include "app/slot_assignment.h"
#include "parameters/ui/dialog_buttons.h"
#include "platform/message_sink.h"

namespace {

// The largest number the instrument's word can hold: larger ones than one byte are shown so
// that Write can refuse them.
constexpr int kMaxShownNumber = 65535;

// An up-down whose edit only shows the number.
class ReadOnlyEditSpinBox : public QSpinBox {
public:
    // Only typing is blocked: the arrows and setValue still change the number.
    explicit ReadOnlyEditSpinBox(QWidget* parent) : QSpinBox(parent) {
        lineEdit()->setReadOnly(true);
    }
};

QString SlotText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

Tslotpanel::Tslotpanel(QWidget* parent)
    : QFrame(parent),
      identify_(new QPushButton(QStringLiteral("Identify"), this)),
      serial_(new QLabel(this)),
      firmware_(new QLabel(QStringLiteral("000"), this)),
      number_(new ReadOnlyEditSpinBox(this)) {
    setFixedHeight(kHeight);
    number_->setRange(0, kMaxShownNumber);
    serial_->setMinimumWidth(80);
    firmware_->setMinimumWidth(40);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->addWidget(identify_);
    layout->addWidget(serial_);
    layout->addWidget(firmware_);
    layout->addWidget(number_);
    layout->addStretch();
}

// Until a read replaces it, the channel number is just the row: row 3 shows 3.
void Tslotpanel::Setup(const std::string& serial, int row) {
    serial_->setText(SlotText(serial));
    firmware_->setText(QStringLiteral("000"));
    number_->setValue(row);
    row_ = row;
}

TslotassignForm::TslotassignForm(SlotAssignment& rules, platform::IMessageSink& messages,
                                 QWidget* parent)
    : QDialog(parent),
      rules_(rules),
      messages_(messages),
      rowLayout_(nullptr),
      read_(new QPushButton(QStringLiteral("Read"), this)),
      write_(new QPushButton(QStringLiteral("Write"), this)),
      close_(new QPushButton(QStringLiteral("Close"), this)) {
    setWindowTitle(QStringLiteral("Slot assignment"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* box = new QWidget(scroll);
    rowLayout_ = new QVBoxLayout(box);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(0);
    // This stretch must stay the last item, as BuildRows inserts before it.
    rowLayout_->addStretch();
    scroll->setWidget(box);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(read_);
    buttons->addWidget(write_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addLayout(buttons);
    resize(420, 300);

    connect(read_, &QPushButton::clicked, this, &TslotassignForm::Button2Click);
    connect(write_, &QPushButton::clicked, this, &TslotassignForm::Button3Click);
    connect(close_, &QPushButton::clicked, this, &TslotassignForm::Button4Click);
    // Comes last because it needs rowLayout_ and the panels' parent.
    FormCreate();
}

void TslotassignForm::FormCreate() {
    BuildRows();
    Button2Click();
}

// Deleting a panel also takes it out of the layout and drops its connections, so pointers from an
// earlier Rows() are no longer valid afterwards. The new panels follow the order of the rules'
// rows, which Collect and ShowRows rely on.
void TslotassignForm::BuildRows() {
    for (Tslotpanel* panel : panels_) delete panel;
    panels_.clear();
    rules_.BuildRows();
    for (const SlotRow& row : rules_.Rows()) {
        auto* panel = new Tslotpanel(rowLayout_->parentWidget());
        panel->Setup(row.serial, row.rowNumber);
        // Above the stretch that keeps the rows at the top.
        rowLayout_->insertWidget(rowLayout_->count() - 1, panel);
        // Copied by value, since the click comes long after the loop's row reference is gone.
        const int number = row.rowNumber;
        connect(panel->IdentifyButton(), &QPushButton::clicked, this,
                [this, number] { IdentifyRow(number); });
        panels_.push_back(panel);
    }
    // Repeated for each build, because the new rows bring new "Identify" buttons.
    KeepEnterFromButtons(*this);
}

void TslotassignForm::Button2Click() {
    // Rows that ReadAll leaves unchanged thus keep the number on screen when ShowRows writes them
    // back.
    Collect();
    Guarded([this] { rules_.ReadAll(); });
    ShowRows();
}

void TslotassignForm::Button3Click() {
    Collect();
    Guarded([this] { rules_.WriteAll(); });
    // Also runs after an error, so the panels show what the rules hold then, even if the work
    // stopped halfway.
    ShowRows();
}

void TslotassignForm::Button4Click() { close(); }

void TslotassignForm::IdentifyRow(int row) {
    Guarded([this, row] { rules_.IdentifyRow(row); });
}

void TslotassignForm::Collect() {
    std::vector<SlotRow>& rows = rules_.Rows();
    // Bounded by both lists, so a difference in length can't lead past the end of either.
    for (std::size_t i = 0; i < rows.size() && i < panels_.size(); ++i)
        rows[i].channelNumber = panels_[i]->ChannelNumber()->value();
}

void TslotassignForm::ShowRows() {
    const std::vector<SlotRow>& rows = rules_.Rows();
    for (std::size_t i = 0; i < rows.size() && i < panels_.size(); ++i) {
        panels_[i]->ChannelNumber()->setValue(rows[i].channelNumber);
        panels_[i]->FirmwareLabel()->setText(SlotText(rows[i].firmware));
    }
}

// Catches only what derives from std::exception. Nothing is rolled back, and the caller goes on
// after the message.
void TslotassignForm::Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        messages_.ShowMessage(platform::MessageKind::Error, error.what());
    }
}
