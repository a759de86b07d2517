/*
 * Builds three rows of button and hint, and sends each click to a check on the host's channel 0.
 * The tone and serial bus checks act on that channel's direct control, while the scan goes through
 * a replaceable runner that takes a method number. The channel is fetched anew at each click, so
 * the form holds no reference to it in between.
 */
#include "service/ui/manual_test_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "channel/torvane0.h"
#include "instrument/iresourcebase.h"
#include "platform/message_sink.h"
#include "service/manual_test.h"
#include "service/service_host.h"
#include "service/tbatchprocess.h"

TManualTestForm::TManualTestForm(IServiceHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("ManualTestForm"));
    setWindowTitle(QStringLiteral("Manual Test"));
    auto* layout = new QGridLayout(this);
    auto add = [&](int row, const char* caption, const char* hint) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        button->setAutoDefault(false);
        layout->addWidget(button, row, 0);
        layout->addWidget(new QLabel(QString::fromLatin1(hint), this), row, 1);
        return button;
    };
    audioButton_ = add(0, "Audio Test", "3 tones will be played");
    serialBusButton_ = add(1, "Serial Bus", "Connect Plus module, pwr LED will flash 3 times");
    cvScanButton_ = add(2, "Test CV Scan", "");
    // The default runner turns a false return into a warning built from the method number; an
    // exception passes through to Button2Click.
    runStoredMethod_ = [this](std::int32_t method) {
        if (!Tbatchprocess(host_).RunStoredMethod(method))
            host_.Messages().ShowMessage(platform::MessageKind::Warning,
                                         iresourcebase::MissingEntryText(method));
    };
    connect(audioButton_, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(serialBusButton_, &QPushButton::clicked, this, [this] { SerialBusTestbuttonClick(); });
    connect(cvScanButton_, &QPushButton::clicked, this, [this] { Button2Click(); });
    layout->setColumnStretch(1, 1);
}

void TManualTestForm::SetRunStoredMethod(std::function<void(std::int32_t method)> run) {
    // An empty function greys the button, and Button2Click tests for it again because it is public
    // and can be called without the button.
    runStoredMethod_ = std::move(run);
    cvScanButton_->setEnabled(static_cast<bool>(runStoredMethod_));
}

void TManualTestForm::Button1Click() { ManualAudioTest(host_.GetChannel(0).DirectControl()); }

void TManualTestForm::SerialBusTestbuttonClick() {
    ManualSerialBusTest(host_.GetChannel(0).DirectControl(), host_.Clock());
}

void TManualTestForm::Button2Click() {
    if (!runStoredMethod_) return;
    // Both choosing the method number and running it sit inside the try, because an exception must
    // not escape from a slot into Qt's event loop.
    try {
        runStoredMethod_(QuickCvMethodNumber(host_.GetChannel(0).Record()));
    } catch (const std::exception& e) {
        host_.Messages().ShowMessage(platform::MessageKind::Error,
                                     std::string("Cannot run the test scan: ") + e.what());
    }
}
