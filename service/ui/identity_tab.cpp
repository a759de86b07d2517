/*
 * Builds a page of fields and buttons that read and write an instrument's identity data. A click
 * goes through kit_.Run, which hands the handler a ServiceChannel; the handler passes its direct
 * link, record or instrument to a function from identity_commands. Read results come back as
 * optionals, and ReadText turns them into field text. The fields and the writes are only loosely
 * tied: of the three update buttons, the hardware one takes its value from its field, while the
 * other two use the channel's record and the Today callback.
 */
#include "service/ui/identity_tab.h"

#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <cstdint>
#include <optional>
#include <string>

#include "graph/ui/number_keys.h"
#include "instrument/envoptionfile.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "service/identity_commands.h"
#include "service/service_channel.h"

namespace {

// The day number's date: day 0 is 30 December 1899.
QString ShortDate(std::uint16_t day) {
    // Day 1 gives 31 December 1899 and day 45000 gives 15 March 2023, written in the short form of
    // the application's default locale.
    return QLocale().toString(QDate(1899, 12, 30).addDays(day), QLocale::ShortFormat);
}

// A read shows what the instrument answered, or says that it did not answer: the field never
// shows a value the instrument did not give (as the Interface tab's serial read does).
template <typename T, typename Format>
QString ReadText(const std::optional<T>& value, Format format) {
    // The format function runs on a present value only, so the formatters passed in need no case
    // for a missing answer.
    return value ? format(*value) : QString("no answer");
}

}  // namespace

IdentityTab::IdentityTab(Tchannels& channels, platform::IMessageSink& messages, QWidget* parent)
    : QWidget(parent), Today([] { return platform::NowDateTime(); }), kit_(channels, messages) {
    setObjectName("config");
    auto* grid = new QGridLayout(this);
    serialEdit_ = new QLineEdit(this);
    shipDateEdit_ = new QLineEdit("0", this);
    hardwareEdit_ = new QLineEdit("1", this);
    TypeCommasAsPoints(*hardwareEdit_);

    grid->addWidget(new QLabel("SN", this), 0, 0);
    grid->addWidget(serialEdit_, 0, 1);
    grid->addWidget(AddButton(this, "read",
                              [this] {
                                  kit_.Run([this](ServiceChannel& c) {
                                      serialEdit_->setText(ReadText(
                                          ReadSerialNumber(c.direct),
                                          [](const std::string& serial) { return Text(serial); }));
                                  });
                              }),
                    0, 2);
    auto* write = AddButton(this, "write", [] {});
    write->setEnabled(false);
    grid->addWidget(write, 0, 3);
    grid->addWidget(AddButton(this, "update SN",
                              [this] {
                                  kit_.Run([](ServiceChannel& c) {
                                      // The number sent is the one in the channel's record; text
                                      // typed into the SN field plays no part here.
                                      UpdateSerialNumber(c.direct, c.record.GetSerialNumber());
                                  });
                              }),
                    0, 4);

    grid->addWidget(new QLabel("Shipdate :", this), 1, 0);
    grid->addWidget(shipDateEdit_, 1, 1);
    grid->addWidget(
        AddButton(this, "Read",
                  [this] {
                      kit_.Run([this](ServiceChannel& c) {
                          shipDateEdit_->setText(ReadText(ReadShipDay(c.direct), ShortDate));
                      });
                  }),
        1, 2);
    // Today is called at the click, so a replacement set after construction is used too. The ship
    // date field is not read.
    grid->addWidget(
        AddButton(
            this, "update shipdate",
            [this] { kit_.Run([this](ServiceChannel& c) { UpdateShipDate(c.direct, Today()); }); }),
        1, 4);

    grid->addWidget(new QLabel("HW rev.", this), 2, 0);
    grid->addWidget(hardwareEdit_, 2, 1);
    auto* readHw = AddButton(this, "Read", [this] {
        kit_.Run([this](ServiceChannel& c) {
            hardwareEdit_->setText(ReadText(
                ReadHardwareRevision(c.direct),
                [](std::uint16_t revision) { return Text(platform::IntToStr(revision)); }));
        });
    });
    readHw->setObjectName("readHardware");
    grid->addWidget(readHw, 2, 2);
    grid->addWidget(AddButton(this, "update HW",
                              [this] {
                                  kit_.Run([this](ServiceChannel& c) {
                                      // The field's text is passed on as it stands, including one
                                      // left there by an earlier read.
                                      UpdateHardwareRevision(c.direct, Std(hardwareEdit_->text()));
                                  });
                              }),
                    2, 4);

    grid->addWidget(
        AddButton(this, "Save Changes",
                  [this] { kit_.Run([](ServiceChannel& c) { SaveConfiguration(c.direct); }); }),
        3, 1);
    grid->addWidget(
        AddButton(this, "Write ORG files",
                  [this] { kit_.Run([](ServiceChannel& c) { WriteOrgFiles(c.instrument); }); }),
        3, 2);
    // Row 4 and column 5 hold no widgets and take the spare space, which keeps the controls
    // together at the top left.
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(5, 1);
}

QPushButton* IdentityTab::Button(const QString& caption) const {
    // The comparison is case-sensitive, so "read" and "Read" are different buttons. Two buttons
    // are captioned "Read" and the first one found is returned; the hardware one can be told apart
    // by its object name, "readHardware".
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->text() == caption) return button;
    return nullptr;
}
