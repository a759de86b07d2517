#pragma once

#include <QDialog>
#include <QFrame>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class SlotAssignment;

namespace platform {
class IMessageSink;
}

// One row of the slot dialog, 28 pixels high: "Identify", the serial, the firmware version and
// the channel number (an up-down with a read-only edit).
class Tslotpanel : public QFrame {
    Q_OBJECT

public:
    static constexpr int kHeight = 28;

    explicit Tslotpanel(QWidget* parent = nullptr);

    // serial label := serial, firmware := "000", channel number := row; row is 1-based.
    void Setup(const std::string& serial, int row);
    int RowNumber() const { return row_; }

    QPushButton* IdentifyButton() const { return identify_; }
    QLabel* SerialLabel() const { return serial_; }
    QLabel* FirmwareLabel() const { return firmware_; }
    QSpinBox* ChannelNumber() const { return number_; }

private:
    QPushButton* identify_;
    QLabel* serial_;
    QLabel* firmware_;
    QSpinBox* number_;
    int row_ = 0;
};

// The slot assignment dialog: one row per attached instrument (at most 32) with the channel
// number it stores; "Read" and "Write" exchange the numbers with the instruments and save the
// slot table, "Close" closes. Creation reads. Errors go to the message sink. The rules and the
// sink outlive the dialog. GUI thread only.
class TslotassignForm : public QDialog {
    Q_OBJECT

public:
    TslotassignForm(SlotAssignment& rules, platform::IMessageSink& messages,
                    QWidget* parent = nullptr);

    const std::vector<Tslotpanel*>& Rows() const { return panels_; }
    QPushButton* ReadButton() const { return read_; }
    QPushButton* WriteButton() const { return write_; }
    QPushButton* CloseButton() const { return close_; }

    void FormCreate();
    void BuildRows();
    void Button2Click();  // "Read"
    void Button3Click();  // "Write"
    void Button4Click();  // "Close"
    void IdentifyRow(int row);

private:
    // The rows' up-down positions into the rules.
    void Collect();
    // The rules' rows into the panels.
    void ShowRows();
    // Runs action; an error becomes a message.
    void Guarded(const std::function<void()>& action);

    SlotAssignment& rules_;
    platform::IMessageSink& messages_;
    QVBoxLayout* rowLayout_;
    std::vector<Tslotpanel*> panels_;
    QPushButton* read_;
    QPushButton* write_;
    QPushButton* close_;
};
