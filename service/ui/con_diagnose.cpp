/*
 * Builds a modal maintenance dialog whose buttons start commands of a MaintenanceController. A
 * click runs through Guarded, which calls the controller, reports an exception as a message and
 * then copies the controller's labels to the screen. For uploads the controller calls back into
 * the dialog through IMaintenanceUploads, and the dialog prepares an upload window and shows it
 * modally. While a command runs, OnBusy disables the panel that holds the command buttons.
 */
#include "service/ui/con_diagnose.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <string>

#include "channel/torvane0.h"
#include "instrument/comdespatcher.h"
#include "instrument/ui/upload_form1.h"
#include "instrument/ui/uploadfile_form.h"
#include "parameters/ui/dialog_buttons.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "service/ui/service_tab_kit.h"

namespace {

// These three values are the first argument of Tuploadform1::Prepare and tell the window what kind
// of upload it is opened for.
constexpr int kFirmwareKind = 1;
constexpr int kConfigurationKind = 2;
constexpr int kFileKind = 0;

constexpr int kLabelWidth = 220;

// The initial text also becomes the object name. Label finds the widget by that name later, when
// SetLabelText has long replaced the visible text.
QLabel* NamedLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(text);
    label->setMinimumWidth(kLabelWidth);
    return label;
}

// A designation joins its options with "+" and no blank, so it cannot wrap: the label keeps
// one line and its least width grows with it, which widens the window to show it whole.
void SetLabelText(QLabel& label, const std::string& text) {
    label.setText(Text(text));
    // The size hint depends on the text, so it is taken after setText. A hint of 300 widens the
    // label to 300, and a later hint of 150 brings it back to 220.
    label.setMinimumWidth(std::max(kLabelWidth, label.sizeHint().width()));
}

}  // namespace

// The controller receives this dialog as its upload interface before any widget exists; the
// widgets are made in the body below. The references to channel, clock and messages are kept as
// well, because the upload windows and Guarded use them later.
TCondiagnoseform::TCondiagnoseform(Ttorvane0& channel, platform::IClock& clock,
                                   platform::IMessageSink& messages, QWidget* parent)
    : QDialog(parent),
      channel_(channel),
      clock_(clock),
      messages_(messages),
      controller_(channel, clock, messages, *this) {
    setWindowTitle("Device maintenance");
    auto* outer = new QVBoxLayout(this);
    // The panel carries the command buttons and labels, so that one setEnabled call covers them
    // all. "Close" is a child of the dialog itself and is not disabled with them.
    panel_ = new QWidget(this);
    auto* grid = new QGridLayout(panel_);
    outer->addWidget(panel_);

    // Makes a button that runs one controller method through Guarded. The method pointer is
    // captured by value, since this local helper is gone by the time the button is clicked.
    auto command = [this](QWidget* parent, const QString& caption,
                          void (MaintenanceController::*action)()) {
        return AddButton(parent, caption,
                         [this, action] { Guarded([this, action] { (controller_.*action)(); }); });
    };

    auto* verify = new QGroupBox("Verify device", panel_);
    auto* verifyLayout = new QVBoxLayout(verify);
    // ShowLabels looks these names up again and uses the result without a null test, so a name
    // changed here must be changed there as well.
    for (const char* name : {"SN", "Powermode", "Devicestate", "config"})
        verifyLayout->addWidget(NamedLabel(verify, name));
    verifyLayout->addWidget(command(verify, "Check device", &MaintenanceController::CheckDevice));
    grid->addWidget(verify, 0, 0);

    auto* firmware = new QGroupBox("Verify firmware", panel_);
    auto* firmwareLayout = new QVBoxLayout(firmware);
    firmwareLayout->addWidget(NamedLabel(firmware, "firmware version"));
    firmwareLayout->addWidget(NamedLabel(firmware, "Synchronization"));
    firmwareLayout->addWidget(
        command(firmware, "Check firmware", &MaintenanceController::CheckFirmware));
    firmwareLayout->addStretch();
    grid->addWidget(firmware, 0, 1);

    auto* manual = new QGroupBox("Manual control", panel_);
    auto* manualLayout = new QVBoxLayout(manual);
    manualLayout->addWidget(command(manual, "Start device", &MaintenanceController::StartDevice));
    manualLayout->addWidget(
        command(manual, "Synchronize device", &MaintenanceController::SynchronizeDevice));
    manualLayout->addWidget(command(manual, "Reboot device", &MaintenanceController::RebootDevice));
    grid->addWidget(manual, 1, 0);

    auto* upgrade = new QGroupBox("Upgrade firmware", panel_);
    auto* upgradeLayout = new QVBoxLayout(upgrade);
    upgradeLayout->addWidget(
        command(upgrade, "Firmware upgrade", &MaintenanceController::FirmwareUpgrade));
    QPushButton* method2 = command(upgrade, "Method 2", &MaintenanceController::PacketTransfer);
    // The controller is asked once, while the dialog is built; the button's visibility is not
    // updated afterwards.
    method2->setVisible(controller_.OffersPacketTransfer());
    upgradeLayout->addWidget(method2);
    upgradeLayout->addWidget(
        command(upgrade, "Config upgrade", &MaintenanceController::ConfigUpgrade));
    grid->addWidget(upgrade, 1, 1);

    auto* upload = new QGroupBox("Upload file", panel_);
    auto* uploadLayout = new QVBoxLayout(upload);
    uploadLayout->addWidget(command(upload, "Method 1", &MaintenanceController::UploadChosenFile));
    grid->addWidget(upload, 2, 0);

    auto* calibration = new QGroupBox("Calibration", panel_);
    auto* calibrationLayout = new QVBoxLayout(calibration);
    calibrationLayout->addWidget(command(calibration, "Calibrate measurement offset",
                                         &MaintenanceController::CalibrateMeasurementOffset));
    calibrationLayout->addWidget(command(calibration, "Calibrate applied offset",
                                         &MaintenanceController::CalibrateAppliedOffset));
    calibrationLayout->addWidget(command(calibration, "Calibrate Frequency Response Analyser",
                                         &MaintenanceController::CalibrateFrequencyResponse));
    calibrationLayout->addWidget(
        command(calibration, "Booster offset", &MaintenanceController::CalibrateBoosterOffset));
    grid->addWidget(calibration, 2, 1);

    grid->addWidget(
        command(panel_, "Disable idle sampling", &MaintenanceController::DisableIdleSampling), 3,
        0);
    outer->addWidget(AddButton(this, "Close", [this] { accept(); }), 0, Qt::AlignRight);

    // A command keeps the GUI thread occupied, so messages are processed right after the switch to
    // let the disabled or enabled panel appear on screen.
    controller_.OnBusy = [this](bool running) {
        panel_->setEnabled(!running);
        clock_.ProcessMessages();
    };
    ChooseFile = [this] {
        const QString file = QFileDialog::getOpenFileName(this, "Upload file", QDir::homePath());
        // A cancelled file dialog returns an empty string, which is handed on as the empty path
        // that stands for cancelled.
        return file.isEmpty() ? std::filesystem::path() : std::filesystem::path(Std(file));
    };
    KeepEnterFromButtons(*this);
}

// The OnBusy function uses the panel and the clock through this dialog. It is removed before the
// members are destroyed, so that the controller cannot call into a dialog that is being taken
// down.
TCondiagnoseform::~TCondiagnoseform() { controller_.OnBusy = nullptr; }

// The labels are refreshed after a failure too, so whatever the controller had stored before the
// exception is still shown. Exceptions not derived from std::exception pass through, and then the
// labels are not refreshed.
void TCondiagnoseform::Guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
    }
    ShowLabels();
}

void TCondiagnoseform::ShowLabels() {
    const MaintenanceLabels& labels = controller_.Labels();
    SetLabelText(*Label("SN"), labels.serial);
    SetLabelText(*Label("Powermode"), labels.powerMode);
    SetLabelText(*Label("Devicestate"), labels.deviceState);
    SetLabelText(*Label("config"), labels.designation);
    SetLabelText(*Label("firmware version"), labels.firmwareVersion);
    SetLabelText(*Label("Synchronization"), labels.synchronization);
}

QPushButton* TCondiagnoseform::Button(const QString& caption) const {
    // The search covers nested group boxes, and the text must match exactly. With two buttons of
    // the same caption the first one found would win, so captions should stay unique; an unknown
    // caption gives null.
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->text() == caption) return button;
    return nullptr;
}

QLabel* TCondiagnoseform::Label(const QString& name) const { return findChild<QLabel*>(name); }

void TCondiagnoseform::ShowUploadWindow(QDialog& window) {
    // The hook runs before exec because exec does not return until the window is closed.
    if (OnUploadWindow) OnUploadWindow(window);
    window.exec();
    // Handles events still pending after the window has closed, such as repaints, before the
    // controller's command goes on.
    QCoreApplication::processEvents();
}

void TCondiagnoseform::UploadFirmware() {
    // The window lives on the stack, here and in the other upload methods. That works because
    // ShowUploadWindow returns only after the modal loop has ended.
    Tuploadform1 window(clock_, this);
    window.Prepare(kFirmwareKind, "");
    window.SetPort(channel_.Despatcher().Port());
    ShowUploadWindow(window);
}

std::filesystem::path TCondiagnoseform::ChooseUploadFile() {
    // Calling an empty std::function would throw, so a cleared ChooseFile counts as cancelled
    // instead.
    return ChooseFile ? ChooseFile() : std::filesystem::path();
}

void TCondiagnoseform::UploadFile(const std::filesystem::path& file) {
    Tuploadform1 window(clock_, this);
    // Prepare gets the bare file name, SetSourceFile the full path: for "data/scan.bin" the window
    // is prepared with "scan.bin".
    window.Prepare(kFileKind, file.filename().string());
    window.SetSourceFile(file);
    window.SetPort(channel_.Despatcher().Port());
    ShowUploadWindow(window);
}

void TCondiagnoseform::TransferFiles() {
    // This window is of another class than in the other uploads and takes no kind or name, just
    // the port.
    TuploadfileForm window(clock_, this);
    window.SetPort(channel_.Despatcher().Port());
    ShowUploadWindow(window);
}

void TCondiagnoseform::UploadConfiguration() {
    Tuploadform1 window(clock_, this);
    // Unlike the other uploads, this one hands the window the despatcher itself in addition to its
    // port, and does so ahead of Prepare.
    window.SetDespatcher(&channel_.Despatcher());
    window.Prepare(kConfigurationKind, "Config");
    window.SetPort(channel_.Despatcher().Port());
    ShowUploadWindow(window);
}
