#pragma once

#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "instrument/pac_send.h"
#include "instrument/upload_progress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class Tdespatch;
class Tkxs_usbport;

namespace platform {
class IClock;
}

// "Uploading File": sends a program image of the program's container into the instrument,
// firmware (kind 1) by packet transfer over the port, a configuration (kind 2) through the
// link's upload, or a file chosen on disk by packet transfer, and shows the progress they
// report. The service windows set the port and
// prepare it before it is shown; the upload runs inside "Start" with the events pumped, so
// "Close" stays usable. Port, link and clock outlive the window. GUI thread only.
class Tuploadform1 : public QDialog, public IUploadProgress {
    Q_OBJECT

public:
    explicit Tuploadform1(platform::IClock& clock, QWidget* parent = nullptr);
    ~Tuploadform1() override;

    void SetPort(Tkxs_usbport& port);
    // The active channel's link, for a configuration upload; none: "Start" of kind 2 sends
    // nothing.
    void SetDespatcher(Tdespatch* despatch) { despatch_ = despatch; }
    // kind 1 firmware, 2 configuration; fileName shown in the caption (empty: "Firmware").
    void Prepare(int kind, const std::string& fileName);
    // A file chosen on disk that "Start" sends by packet transfer in place of the stored
    // firmware (the maintenance window's "Method 1"); empty sends the firmware again.
    void SetSourceFile(const std::filesystem::path& file) { sourceFile_ = file; }

    // IUploadProgress
    void ShowProgress(std::uint32_t bytes, std::uint32_t total) override;
    void ShowUploadComplete() override;
    void SetUploadStatus(std::string_view text) override;
    void SetStatusLabel(std::string_view text) override;

    // The packet transfer's progress: the rate in the caption and the bar by blocks.
    void ShowTransferRate();
    // "Start".
    void StartClick();

    // The container entry by identifier into image; false when the build has none. Empty:
    // the program's container.
    std::function<bool(std::int32_t id, std::vector<std::uint8_t>& image)> GetEntry;

    QLabel* ProgressLabel() const { return label1_; }
    QLabel* StatusLabel() const { return label2_; }
    QProgressBar* ProgressBar() const { return progressBar1_; }
    QPushButton* CloseButton() const { return button1_; }
    QPushButton* StartButton() const { return button2_; }
    const TPacketTransfer& Transfer() const { return transfer_; }

    // Escape and the title bar's close do what "Close" does, and nothing while "Close" is off.
    void reject() override;

private:
    // The packet transfer of a firmware image or the chosen file: handshake, then send (false
    // when a block did not go through); the outcome in the caption.
    void RunPacketTransfer(const std::function<bool()>& send);
    void SendSourceFile();

    platform::IClock& clock_;
    Tdespatch* despatch_ = nullptr;  // not owned
    int kind_ = 1;
    std::string fileName_;
    std::filesystem::path sourceFile_;
    std::uint32_t startTick_ = 0;
    TPacketTransfer transfer_;

    // Owned through Qt's parent chain.
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QProgressBar* progressBar1_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
};
