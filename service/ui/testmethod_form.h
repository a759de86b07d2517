#pragma once

#include <QDialog>
#include <cstdint>

class QListWidget;
class QListWidgetItem;

// The stored-method chooser: a list of the stored calibration and test methods the program
// carries; a double click on one gives its number and closes the window. Closed any other
// way, the number stays -1. Created per use by its caller, which reads ChosenNumber after the
// modal run. GUI thread only.
class TtestmethodForm : public QDialog {
    Q_OBJECT

public:
    explicit TtestmethodForm(QWidget* parent = nullptr);

    // The stored-method number picked, -1 when nothing was picked.
    std::int32_t ChosenNumber() const { return chosenNumber_; }
    QListWidget* ListBox1() const { return listBox1_; }

    // Takes the selected item's number and closes; nothing without a selection.
    void ListBox1DblClick();

private:
    QListWidget* listBox1_ = nullptr;
    std::int32_t chosenNumber_ = -1;
};
