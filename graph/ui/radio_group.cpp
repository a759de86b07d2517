#include "graph/ui/radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString& caption, std::span<const char* const> items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
    auto* grid = new QGridLayout(this);
    const int count = static_cast<int>(items.size());
    const int rows = (count + columns - 1) / columns;
    // Items run down the first column, then down the next, as a column-wise group does.
    for (int i = 0; i < count; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(items[static_cast<std::size_t>(i)]));
        buttons_->addButton(button, i);
        grid->addWidget(button, i % rows, i / rows);
    }
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::Clicked);
}

int RadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void RadioGroup::SetItemIndex(int index) {
    QRadioButton* chosen = Item(index);
    if (chosen != nullptr) {
        chosen->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; clearing needs it open for a moment.
    buttons_->setExclusive(false);
    for (QAbstractButton* button : buttons_->buttons()) button->setChecked(false);
    buttons_->setExclusive(true);
}

QRadioButton* RadioGroup::Item(int index) const {
    return static_cast<QRadioButton*>(buttons_->button(index));
}

int RadioGroup::Count() const { return static_cast<int>(buttons_->buttons().size()); }
