/*
 * Builds a form for a backplane's identity block and moves its values between the edits and the
 * instrument. Read fetches the whole block and then fills edits and labels; Write converts the
 * edits, sends them together with today's date and shows the resulting CRC. Both run inside
 * kit_.Run, which supplies the channel, and both find the edits by object name through Field.
 */
#include "service/ui/backplane_group.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <string_view>

#include "graph/ui/number_keys.h"
#include "platform/date_time.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/rounding.h"
#include "service/serial_output_controls.h"
#include "service/typed_values.h"

namespace {

// A number edit's value rounded (halves to even), as the group's number fields take it.
std::int64_t Rounded(const QLineEdit* edit) {
    // The message below names the edit by its object name. The limit of 1e15 only keeps the value
    // within what a 64-bit integer holds; negative numbers and numbers too large for a field still
    // pass here.
    const long double value = platform::StrToFloat(Std(edit->text()));
    if (!std::isfinite(value) || std::fabs(value) > 1e15L)
        throw platform::RangeError("\"" + Std(edit->objectName()) +
                                   "\" is not a number that fits (type a smaller value)");
    return platform::Round(value);
}

}  // namespace

BackplaneGroup::BackplaneGroup(Tchannels& channels, platform::IMessageSink& messages,
                               QWidget* parent)
    : QGroupBox("Backplane EEPROM", parent),
      Today([] { return platform::NowDateTime(); }),
      kit_(channels, messages) {
    setObjectName("Backplane EEPROM");
    auto* grid = new QGridLayout(this);
    int row = 0;
    // The first text of each pair is both the caption and the object name that Field looks up.
    // Field returns null for an unknown name and the click handlers don't test for that, so a
    // renamed edit must be renamed there too.
    for (const auto& [name, initial] :
         {std::pair{"Slotnr", "0"}, std::pair{"HwID", "0"}, std::pair{"Config", "0"},
          std::pair{"RevID", "0"}, std::pair{"SNnr", "A000000"}}) {
        auto* edit = new QLineEdit(initial, this);
        edit->setObjectName(name);
        if (std::string_view(name) != "SNnr") TypeCommasAsPoints(*edit);  // letters and digits
        grid->addWidget(new QLabel(name, this), row, 0);
        // The row advances here, after the caption has used it, which keeps caption and edit side
        // by side. The edits take rows 0 to 4 and the three labels rows 5 to 7.
        grid->addWidget(edit, row++, 1);
    }
    date_ = new QLabel("", this);
    crc_ = new QLabel("CRC=", this);
    raw_ = new QLabel("--", this);
    grid->addWidget(date_, row++, 0, 1, 3);
    grid->addWidget(crc_, row++, 0, 1, 3);
    grid->addWidget(raw_, row++, 0, 1, 3);
    grid->addWidget(AddButton(this, "Read", [this] { ReadClick(); }), 0, 2);
    grid->addWidget(AddButton(this, "Write", [this] { WriteClick(); }), 1, 2);
}

void BackplaneGroup::ReadClick() {
    kit_.Run([this](ServiceChannel& c) {
        // The block is read completely before the first edit changes, so an exception during
        // reading leaves the old contents standing.
        const BackplaneIdentity id = ReadBackplaneIdentity(c);
        Field("Slotnr")->setText(QString::number(id.slot));
        Field("Config")->setText(QString::number(id.config));
        date_->setText(Text(id.dateLabel));
        Field("SNnr")->setText(Text(id.serial));
        Field("RevID")->setText(QString::number(id.revision));
        Field("HwID")->setText(QString::number(id.hardwareId));
        crc_->setText(QString::number(id.storedCrc));
        raw_->setText(Text(id.rawLabel));
    });
}

void BackplaneGroup::WriteClick() {
    kit_.Run([this](ServiceChannel& c) {
        BackplaneFields fields;
        // All conversions come before the write call. If one of them throws, the lambda is left
        // before anything is sent.
        fields.slot = Rounded(Field("Slotnr"));
        fields.config = Rounded(Field("Config"));
        fields.revision = Rounded(Field("RevID"));
        fields.hardwareId = Rounded(Field("HwID"));
        fields.serial = Std(Field("SNnr")->text());
        const std::uint16_t crc = WriteBackplaneIdentity(c, fields, Today());
        // Only the CRC is renewed after writing; the date and raw labels keep their text until the
        // next Read.
        crc_->setText(QString::number(crc));
    });
}
