/*
 * Dialog for packet transfers with adjustable settings, sending the stored firmware or a disk
 * file, or receiving from a remote port. Each start clears the counters, handshakes, switches the
 * buttons with SetRunning and then blocks in a pac_send call until the transfer ends. Meanwhile
 * transfer_.progress calls updatebutClick, which copies the counters to the labels and pumps
 * events, and this lets Button2Click raise the abort flag in the shared transfer_. SetPort belongs
 * before a start, since the start methods do not check the port themselves.
 */
#include "instrument/ui/uploadfile_form.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <vector>

#include "instrument/iresourcebase.h"
#include "platform/clock.h"
#include "platform/number_text.h"

namespace {

constexpr std::int32_t kFirmwareEntryId = 1;
constexpr int kDefaultRetries = 3;
constexpr int kDefaultPacketSize = 64;

QString UploadText(const std::string& text) { return QString::fromStdString(text); }

// addRow makes the form's group box the owner of the label, so the returned pointer serves for
// updates and must not be deleted.
QLabel* AddField(QFormLayout* form, const char* name) {
    auto* value = new QLabel("0");
    form->addRow(name, value);
    return value;
}

}  // namespace

TuploadfileForm::TuploadfileForm(platform::IClock& clock, QWidget* parent)
    : QDialog(parent), clock_(clock) {
    setWindowTitle("Uploading file");
    transfer_.clock = &clock_;
    // textList_ is created further down; the lambda reads the member when a line is logged, so no
    // transfer may run before the constructor is done.
    transfer_.byteLog = [this](std::string_view line) {
        textList_->addItem(UploadText(std::string(line)));
    };
    // Held as a function object, so another chooser can take the place of the file dialog. A
    // cancelled dialog gives an empty path, and Button1Click then starts nothing.
    ChooseFile = [this] {
        return std::filesystem::path(QFileDialog::getOpenFileName(this).toStdString());
    };

    auto* parameters = new QGroupBox("parameters");
    auto* parameterForm = new QFormLayout(parameters);
    retriesEdit_ = new QSpinBox;
    retriesEdit_->setObjectName("maxRetries");
    retriesEdit_->setRange(1, TPacketTransfer::kMaxRetries);
    retriesEdit_->setValue(kDefaultRetries);
    parameterForm->addRow("max retries", retriesEdit_);
    packetSizeEdit_ = new QSpinBox;
    packetSizeEdit_->setObjectName("packetSize");
    // 255 is the largest value that the cast to std::uint8_t in ApplyParameters keeps; 256 would
    // become 0.
    packetSizeEdit_->setRange(TPacketTransfer::kMinBlockSize, 255);
    packetSizeEdit_->setValue(kDefaultPacketSize);
    packetSizeEdit_->setSuffix(" bytes");
    parameterForm->addRow("packetsize", packetSizeEdit_);

    auto* progress = new QGroupBox("progress");
    auto* progressForm = new QFormLayout(progress);
    fileSizeLabel_ = AddField(progressForm, "filesize");
    packetsLabel_ = AddField(progressForm, "N packets");
    packetNrLabel_ = AddField(progressForm, "packetnr");
    lastErrorLabel_ = AddField(progressForm, "last error");
    errorsLabel_ = AddField(progressForm, "errors");

    startButton_ = new QPushButton("Start");
    fileButton_ = new QPushButton("Start from file");
    remoteButton_ = new QPushButton("Start from remote");
    abortButton_ = new QPushButton("Abort");
    closeButton_ = new QPushButton("Close");
    connect(startButton_, &QPushButton::clicked, this, &TuploadfileForm::Button5Click);
    connect(fileButton_, &QPushButton::clicked, this, &TuploadfileForm::Button1Click);
    connect(remoteButton_, &QPushButton::clicked, this, &TuploadfileForm::Button4Click);
    connect(abortButton_, &QPushButton::clicked, this, &TuploadfileForm::Button2Click);
    connect(closeButton_, &QPushButton::clicked, this, &TuploadfileForm::Button3Click);
    // SetRunning switches this button on for a transfer, and reject() reads its state to tell
    // whether one is running.
    abortButton_->setEnabled(false);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {startButton_, fileButton_, remoteButton_, abortButton_, closeButton_}) {
        // Return in a field must not start an upload; only a click on its button does.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();

    auto* groups = new QHBoxLayout;
    groups->addWidget(parameters);
    groups->addWidget(progress);
    groups->addLayout(buttons);

    textList_ = new QListWidget;
    statusLine_ = new QLabel;
    statusLine_->setObjectName("status");
    statusLine_->setWordWrap(true);
    // Room for two lines from the start, so a status that wraps once does not shift the widgets
    // above it.
    statusLine_->setMinimumHeight(2 * statusLine_->fontMetrics().height());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(textList_);
    layout->addWidget(statusLine_);
    resize(600, 400);
}

void TuploadfileForm::SetPort(Tkxs_usbport& port) {
    transfer_.port = &port;
    setWindowTitle("Uploading file ");
}

bool TuploadfileForm::ApplyParameters() {
    // Both values are checked before either is stored, so a refusal leaves transfer_ with its
    // previous settings and the caller stops before the handshake.
    if (const auto refusal =
            pac_send::CheckSettings(packetSizeEdit_->value(), retriesEdit_->value())) {
        ShowStatus(UploadText(*refusal));
        return false;
    }
    transfer_.blockSize = static_cast<std::uint8_t>(packetSizeEdit_->value());
    transfer_.retries = static_cast<std::uint16_t>(retriesEdit_->value());
    return true;
}

bool TuploadfileForm::Handshake(std::uint8_t mode) { return pac_send::Handshake(transfer_, mode); }

void TuploadfileForm::Button1Click() {
    const std::filesystem::path path = ChooseFile ? ChooseFile() : std::filesystem::path();
    if (!path.empty()) StartFromFile(path);
}

void TuploadfileForm::StartFromFile(const std::filesystem::path& path) {
    ClearProgress();
    // Has to come before CheckFile, which is handed transfer_ and should see the block size and
    // retries now on screen.
    if (!ApplyParameters()) return;
    fileName_ = path.filename().string();
    // Refused before the handshake, so the instrument sees nothing.
    if (const auto refusal = pac_send::CheckFile(transfer_, path)) {
        ShowStatus(UploadText(*refusal));
        return;
    }
    if (!Handshake(0)) {
        ShowStatus("Device not responding");
        return;
    }
    SetRunning(true);
    ShowStatus(UploadText("uploading " + fileName_));
    transfer_.progress = [this] { updatebutClick(); };
    startTick_ = clock_.TickCount();
    const bool sent = pac_send::SendFile(transfer_, path);
    SetRunning(false);
    // The final rate is an average over the file's real size, while updatebutClick counts full
    // blocks: for 130 bytes sent as 3 packets of up to 64, it reckons with 192 bytes and this line
    // with 130.
    if (sent)
        ShowStatus(UploadText(fileName_ + " successfully uploaded: ") + Rate(transfer_.fileSize) +
                   " kB/s");
    else
        ShowStatus(UploadText("error while uploading " + fileName_) +
                   (transfer_.abort ? " (aborted)" : ""));
}

void TuploadfileForm::Button5Click() {
    ClearProgress();
    if (!ApplyParameters()) return;
    std::vector<std::uint8_t> image;
    // Loaded before the handshake, so a build without the entry reports that and leaves the
    // instrument untouched.
    if (!iresourcebase::GetEntry(iresourcebase::kContainerResource, kFirmwareEntryId, image)) {
        ShowStatus(UploadText(iresourcebase::MissingEntryText(kFirmwareEntryId)));
        return;
    }
    if (!Handshake(0)) {
        ShowStatus("Device not responding");
        return;
    }
    SetRunning(true);
    ShowStatus("uploading firmware");
    transfer_.progress = [this] { updatebutClick(); };
    startTick_ = clock_.TickCount();
    const bool sent = pac_send::SendFirmware(transfer_, image);
    SetRunning(false);
    if (sent)
        ShowStatus("firmware successfully uploaded: " + Rate(transfer_.fileSize) + " kB/s");
    else
        ShowStatus(UploadText("error while uploading " + fileName_));
}

// The spin boxes are not read here: transfer_ keeps the block size and retries it already holds.
// The handshake uses mode 1, where the two sending starts use 0.
void TuploadfileForm::Button4Click() {
    ClearProgress();
    transfer_.progress = [this] { updatebutClick(); };
    if (!Handshake(1)) {
        ShowStatus("Device not responding");
        return;
    }
    SetRunning(true);
    ShowStatus("uploading from remote");
    startTick_ = clock_.TickCount();
    const bool received = pac_send::ReceiveFromRemote(transfer_);
    SetRunning(false);
    ShowStatus(received ? "successfull upload from remote port "
                        : "error during upload from remote port");
}

// Raises the flag and returns; the transfer itself is still on the stack below this click. Once it
// comes back, its start method replaces "aborted" with its own outcome text.
void TuploadfileForm::Button2Click() {
    if (transfer_.port != nullptr) pac_send::SetAbort(transfer_, true);
    ShowStatus("aborted");
}

void TuploadfileForm::Button3Click() { close(); }

// Escape and the title bar's close arrive here, as does close() from Button3Click. During a
// transfer they abort and leave the window open, because the blocked call still uses its members;
// a further attempt after SetRunning(false) closes it.
void TuploadfileForm::reject() {
    if (abortButton_->isEnabled())
        Button2Click();
    else
        QDialog::reject();
}

void TuploadfileForm::updatebutClick() {
    // Size and block count hold for the whole transfer, so they are filled in once, at the first
    // packet.
    if (transfer_.packetNumber == 1) {
        fileSizeLabel_->setNum(static_cast<double>(transfer_.fileSize));
        packetsLabel_->setNum(
            static_cast<int>(pac_send::BlockCount(transfer_.fileSize, transfer_.blockSize)));
    }
    packetNrLabel_->setNum(static_cast<int>(transfer_.packetNumber));
    lastErrorLabel_->setNum(static_cast<int>(transfer_.status));
    errorsLabel_->setNum(static_cast<int>(transfer_.errorCount));
    if (transfer_.packetNumber >= 2 && platform::TicksSince(startTick_, clock_.TickCount()) > 0) {
        const long double bytes =
            static_cast<long double>(transfer_.blockSize) * transfer_.packetNumber;
        ShowStatus(UploadText("Uploading " + fileName_ + " at ") + Rate(bytes) + " kB/s");
    }
    // Pending clicks run here, inside the blocking transfer. SetRunning has disabled the start
    // buttons by then, so a click cannot begin a second transfer on the same transfer_.
    clock_.ProcessMessages();
}

QString TuploadfileForm::StatusText() const { return statusLine_->text(); }

void TuploadfileForm::ShowStatus(const QString& text) { statusLine_->setText(text); }

void TuploadfileForm::ClearProgress() {
    // Runs ahead of the checks in each start, so a refused start shows zeros and not the counts of
    // the previous run.
    for (QLabel* field :
         {fileSizeLabel_, packetsLabel_, packetNrLabel_, lastErrorLabel_, errorsLabel_})
        field->setNum(0);
    textList_->clear();
}

// The two calls must enclose the blocking transfer on every path: a return between them would
// leave Close disabled and Escape aborting instead of closing.
void TuploadfileForm::SetRunning(bool running) {
    for (QPushButton* b : {startButton_, fileButton_, remoteButton_, closeButton_})
        b->setEnabled(!running);
    abortButton_->setEnabled(running);
}

QString TuploadfileForm::Rate(long double bytes) const {
    const std::uint32_t elapsed = platform::TicksSince(startTick_, clock_.TickCount());
    // Avoids a division by zero when no tick has passed. Otherwise bytes per tick equal kB/s for
    // millisecond ticks: 12800 bytes in 4000 ticks give 3.2.
    if (elapsed == 0) return "0";
    return UploadText(platform::FormatFloat("#.###", bytes / elapsed));
}
