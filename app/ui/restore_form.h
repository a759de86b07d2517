#pragma once

#include <QDialog>

class QTabWidget;
class QPushButton;
class Tdespatch;
class TQVBdirectcontrol;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// "Restore device": opens the instrument's boot shell and types the command lines that save
// or restore its factory settings and firmware. The "Save" sheet shows only at the Service
// level. Without a device the sheets stay disabled. The link outlives the window. GUI thread
// only.
class TRestoreForm : public QDialog {
    Q_OBJECT

public:
    TRestoreForm(Tdespatch& despatch, TQVBdirectcontrol& direct, platform::IClock& clock,
                 platform::IMessageSink& messages, bool serviceLevel, QWidget* parent = nullptr);

    QTabWidget* Pages() const { return pages_; }
    // The button of a restore command by its caption; none when there is no such button.
    QPushButton* Button(const char* caption) const;

protected:
    void done(int result) override;

private:
    Tdespatch& despatch_;
    platform::IClock& clock_;
    bool consoleOpen_ = false;
    QTabWidget* pages_ = nullptr;  // owned through Qt's parent chain
};
