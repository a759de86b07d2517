#pragma once

#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "instrument/pac_send.h"

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class Tkxs_usbport;

namespace platform {
class IClock;
}

// The "Uploading file" window: sends the instrument firmware or a chosen file into the
// instrument's file system by packet transfer, or watches a transfer the instrument takes on
// another port, with the transfer's progress, its last error and every byte read listed.
// "Abort" ends any wait, since every wait pumps events. The caller puts the channel's link
// into its silent mode around the window's use. GUI thread only; port and clock outlive it.
class TuploadfileForm : public QDialog {
    Q_OBJECT

public:
    explicit TuploadfileForm(platform::IClock& clock, QWidget* parent = nullptr);

    void SetPort(Tkxs_usbport& port);
    // Where "Start from file" asks for the file; empty path: the user cancelled. By default
    // the open-file dialog.
    std::function<std::filesystem::path()> ChooseFile;

    // "packetsize" and "max retries" into the transfer; false, with the reason in the status
    // bar, when one is outside its range.
    bool ApplyParameters();
    // "S" and mode (0 send, 1 monitor); true when the instrument answered within 8 s.
    bool Handshake(std::uint8_t mode);
    // "Start from file" with the file chosen.
    void StartFromFile(const std::filesystem::path& path);

    const TPacketTransfer& Transfer() const { return transfer_; }
    QString StatusText() const;

    // The buttons.
    void Button5Click();  // "Start": the firmware
    void Button1Click();  // "Start from file"
    void Button4Click();  // "Start from remote"
    void Button2Click();  // "Abort"
    void Button3Click();  // "Close"
    // The transfer's progress event.
    void updatebutClick();

    // Escape and the title bar's close: "Abort" while a transfer runs, which the window stays
    // open to show; else the window closes.
    void reject() override;

private:
    void ShowStatus(const QString& text);
    void SetRunning(bool running);
    // Progress fields and byte list emptied: a new start, sent or refused, shows only its own.
    void ClearProgress();
    QString Rate(long double bytes) const;

    platform::IClock& clock_;
    TPacketTransfer transfer_;
    std::string fileName_;
    std::uint32_t startTick_ = 0;

    // Owned by the window through Qt's parent chain.
    QSpinBox* retriesEdit_ = nullptr;
    QSpinBox* packetSizeEdit_ = nullptr;
    QLabel* fileSizeLabel_ = nullptr;
    QLabel* packetsLabel_ = nullptr;
    QLabel* packetNrLabel_ = nullptr;
    QLabel* lastErrorLabel_ = nullptr;
    QLabel* errorsLabel_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* fileButton_ = nullptr;
    QPushButton* remoteButton_ = nullptr;
    QPushButton* abortButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QListWidget* textList_ = nullptr;
    QLabel* statusLine_ = nullptr;  // the status bar, wrapped so a long refusal shows whole
};
