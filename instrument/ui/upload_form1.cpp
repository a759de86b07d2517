/*
 * Dialog that uploads an image to the instrument and shows how far it has got. StartClick chooses
 * the route: a source file if one is set, then a configuration through the link, otherwise the
 * stored firmware. File and firmware meet in RunPacketTransfer, which blocks inside the click
 * until the send returns; ShowTransferRate pumps events meanwhile, so Close can raise the abort
 * flag in the shared transfer_. A configuration reports through the IUploadProgress methods
 * instead. The packet routes send nothing until SetPort has been called.
 */
#include "instrument/ui/upload_form1.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "instrument/comdespatcher.h"
#include "instrument/iresourcebase.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

constexpr int kConfigurationKind = 2;
constexpr std::int32_t kFirmwareEntry = 1;
constexpr std::int32_t kConfigurationEntry = 2;
constexpr std::uint8_t kFirmwareBlockSize = 64;
constexpr std::uint16_t kFirmwareRetries = 3;

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

Tuploadform1::Tuploadform1(platform::IClock& clock, QWidget* parent)
    : QDialog(parent), clock_(clock) {
    setObjectName("uploadform1");
    setWindowTitle("Uploading File");
    transfer_.clock = &clock_;
    auto* layout = new QVBoxLayout(this);
    label1_ = new QLabel;
    label1_->setObjectName("Label1");
    label2_ = new QLabel;
    label2_->setObjectName("Label2");
    progressBar1_ = new QProgressBar;
    progressBar1_->setRange(0, 100);
    progressBar1_->setValue(0);
    layout->addWidget(label2_);
    layout->addWidget(label1_);
    layout->addWidget(progressBar1_);
    auto* buttons = new QHBoxLayout;
    button2_ = new QPushButton("Start");
    button1_ = new QPushButton("Close");
    // Return must not start an upload; only a click on "Start" does.
    button2_->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(button2_);
    buttons->addWidget(button1_);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    connect(button1_, &QPushButton::clicked, this, [this] {
        // A transfer that still runs ends at its next step.
        if (transfer_.port != nullptr) transfer_.abort = true;
        // When this click comes from events pumped by a running send, that send is still on the
        // stack and uses transfer_, so closing must not destroy the dialog at once.
        accept();
    });
    connect(button2_, &QPushButton::clicked, this, &Tuploadform1::StartClick);
}

void Tuploadform1::reject() {
    // Of the routes in StartClick only the configuration turns Close off; a packet transfer leaves
    // it on, so there Escape gets through and aborts.
    if (!button1_->isEnabled()) return;
    // A transfer that still runs ends at its next step.
    if (transfer_.port != nullptr) transfer_.abort = true;
    QDialog::reject();
}

Tuploadform1::~Tuploadform1() {
    // The link is given a plain pointer to this dialog as its progress receiver; taking it back
    // keeps the link from calling a destroyed object.
    if (despatch_ != nullptr) despatch_->SetUploadProgress(nullptr);
}

void Tuploadform1::SetPort(Tkxs_usbport& port) {
    transfer_.port = &port;
    setWindowTitle("Uploading file ");
}

void Tuploadform1::Prepare(int kind, const std::string& fileName) {
    // A kind other than 2 is treated as firmware. A source file set earlier is kept and still wins
    // over the kind at Start.
    kind_ = kind;
    fileName_ = fileName;
    label2_->setText(kind == kConfigurationKind ? "Press Start to begin Uploading Config"
                                                : "Press Start to begin Uploading Firmware");
    setWindowTitle(fileName.empty() ? "Uploading Firmware" : Text("Uploading " + fileName));
    label1_->setText(" ,or Close to Cancel");
}

void Tuploadform1::ShowProgress(std::uint32_t bytes, std::uint32_t total) {
    label1_->setText(QString::number(bytes) + " Bytes transferred from " + QString::number(total) +
                     " Bytes total");
    // 100.0L moves the product to floating point; in 32 bits it would overflow above 42,949,672
    // bytes. With 250 of 1000 bytes the bar shows 25; a total of 0 leaves it unchanged.
    if (total > 0)
        progressBar1_->setValue(static_cast<int>(platform::Round(bytes * 100.0L / total)));
}

void Tuploadform1::ShowUploadComplete() { label1_->setText("Upload complete"); }

void Tuploadform1::SetUploadStatus(std::string_view text) {
    label2_->setText("Upload: " + Text(text));
    button1_->setEnabled(true);
    button2_->setEnabled(true);
}

void Tuploadform1::SetStatusLabel(std::string_view text) { label2_->setText(Text(text)); }

void Tuploadform1::ShowTransferRate() {
    const std::uint32_t elapsed = platform::TicksSince(startTick_, clock_.TickCount());
    // Bytes per tick equal kB/s when a tick is a millisecond: packet 101 with 64-byte blocks after
    // 2000 ticks gives 6464 / 2000 = 3.232. Each packet counts as a full block. The elapsed test
    // prevents a division by zero.
    if (transfer_.packetNumber > 1 && elapsed > 0) {
        const long double bytes =
            static_cast<long double>(transfer_.blockSize) * transfer_.packetNumber;
        setWindowTitle("Uploading firmware at " +
                       Text(platform::FormatFloat("#.###", bytes / elapsed)) + " kB/s");
    }
    const std::uint32_t blocks = pac_send::BlockCount(transfer_.fileSize, transfer_.blockSize);
    if (blocks > 0)
        progressBar1_->setValue(
            static_cast<int>(platform::Round(transfer_.packetNumber * 100.0L / blocks)));
    clock_.ProcessMessages();
}

void Tuploadform1::StartClick() {
    // The packet transfer's settings for the firmware and a chosen file alike.
    transfer_.blockSize = kFirmwareBlockSize;
    transfer_.retries = kFirmwareRetries;
    if (!sourceFile_.empty()) {
        SendSourceFile();
        return;
    }
    const std::int32_t entry = kind_ == kConfigurationKind ? kConfigurationEntry : kFirmwareEntry;
    std::vector<std::uint8_t> image;
    const bool found =
        GetEntry ? GetEntry(entry, image)
                 : iresourcebase::GetEntry(iresourcebase::kContainerResource, entry, image);
    // A configuration needs the image only for this check: the link is given the entry number, not
    // the bytes.
    if (!found) {
        label2_->setText(Text(iresourcebase::MissingEntryText(entry)));
        return;
    }
    if (kind_ == kConfigurationKind) {
        button1_->setEnabled(false);
        button2_->setEnabled(false);
        label2_->setText("Updating in progress");
        if (despatch_ != nullptr) {
            // Registered just for the length of the call, so that a later upload over the same
            // link does not write into this dialog.
            despatch_->SetUploadProgress(this);
            static_cast<void>(despatch_->UploadEmbeddedFile(kConfigurationEntry));
            despatch_->SetUploadProgress(nullptr);
        }
        button1_->setEnabled(true);
        button2_->setEnabled(true);
        return;
    }
    // The lambda may hold image by reference because RunPacketTransfer calls it before returning
    // and does not keep it.
    RunPacketTransfer([&] { return pac_send::SendFirmware(transfer_, image); });
}

void Tuploadform1::SendSourceFile() {
    if (transfer_.port == nullptr) return;
    // A file that cannot go is refused before the handshake, so the instrument sees nothing.
    if (const auto refused = pac_send::CheckFile(transfer_, sourceFile_)) {
        label2_->setText(Text(*refused));
        return;
    }
    RunPacketTransfer([this] { return pac_send::SendFile(transfer_, sourceFile_); });
}

void Tuploadform1::RunPacketTransfer(const std::function<bool()>& send) {
    if (transfer_.port == nullptr) return;
    // A second start inside the waits would handshake into the running transfer.
    button2_->setEnabled(false);
    if (!pac_send::Handshake(transfer_, 0)) {
        label2_->setText("Device not responding");
        button2_->setEnabled(true);
        return;
    }
    transfer_.progress = [this] { ShowTransferRate(); };
    // Taken after the handshake, so that its waiting time does not lower the displayed rate.
    startTick_ = clock_.TickCount();
    const bool sent = send();
    transfer_.progress = nullptr;
    button2_->setEnabled(true);
    setWindowTitle(sent ? "firmware successfully uploaded, reboot device to complete upgrade"
                        : "error while uploading firmware");
}
