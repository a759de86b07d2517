#pragma once

#include <QGroupBox>
#include <span>

class QButtonGroup;
class QRadioButton;

// A captioned group of radio buttons whose chosen item is an index (0-based; -1 none), laid
// out in the given number of columns. Owned by its parent widget. GUI thread only.
class RadioGroup : public QGroupBox {
    Q_OBJECT

public:
    RadioGroup(const QString& caption, std::span<const char* const> items, int columns,
               QWidget* parent = nullptr);

    int ItemIndex() const;
    // An index outside the items leaves none chosen. Emits nothing.
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const;
    int Count() const;

Q_SIGNALS:
    // The user chose an item.
    void Clicked(int index);

private:
    QButtonGroup* buttons_;
};
