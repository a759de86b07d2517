#pragma once

#include <QDialog>
#include <memory>

class QMenu;
class QPlainTextEdit;
class QPushButton;
class TZtGraph;
class TZtLine;
class TZtdata;
namespace platform {
class IMessageSink;
}

// The "Electrolysis Report" window: charge and current of a bulk electrolysis against time and
// the report of start and end current, total and net charge. Works on a copy of the data line;
// nothing is written back. Made, given its data, shown modally and freed by its opener. GUI
// thread only.
class TElectrolysisReportform : public QDialog {
    Q_OBJECT

public:
    TElectrolysisReportform(platform::IMessageSink& messages, QWidget* parent = nullptr);
    ~TElectrolysisReportform() override;

    // Rows of time (s), charge (C) and current (A); copied, drawn and reported at once.
    void SetData(const TZtLine& line);

    void Button1Click();  // "Copy result"
    void Button2Click();  // "Close"

    // The main window's graph pop-up menu for the graph; not owned.
    void SetGraphMenu(QMenu* menu);
    TZtGraph* Graph() const { return ztGraph1_; }
    TZtdata& Data() { return *ztdata1_; }
    QPlainTextEdit* Memo() const { return memo1_; }
    QPushButton* CopyButton() const { return button1_; }
    QPushButton* CloseButton() const { return button2_; }

private:
    platform::IMessageSink& messages_;
    std::unique_ptr<TZtdata> ztdata1_;
    TZtGraph* ztGraph1_ = nullptr;
    QPlainTextEdit* memo1_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
};
