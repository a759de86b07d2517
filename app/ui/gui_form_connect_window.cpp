#include "app/ui/gui_form_connect_window.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QString>
#include <QTimer>
#include <QToolButton>

#include "app/direct_page.h"
#include "app/ui/connect_window.h"
#include "app/ui/direct_control_part.h"
#include "app/ui/multi_channel_bar.h"

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ConnectionControls::ConnectionControls(QToolButton& connectButton, QComboBox& deviceBox)
    : connectButton_(connectButton), deviceBox_(deviceBox) {}

void ConnectionControls::SetConnectEnabled(bool enabled) { connectButton_.setEnabled(enabled); }

void ConnectionControls::SetDevices(const std::vector<SlotListEntry>& entries,
                                    std::int32_t selected) {
    const QSignalBlocker quiet(deviceBox_);
    deviceBox_.clear();
    for (const SlotListEntry& entry : entries)
        deviceBox_.addItem(QString::fromStdString(entry.text), entry.object);
    deviceBox_.setCurrentIndex(selected);
}

void ConnectionControls::SetDeviceText(std::string_view text) {
    deviceBox_.setEditText(ToQString(text));
}

std::string ConnectionControls::DeviceBoxText() const {
    return deviceBox_.currentText().toStdString();
}

void ConnectionControls::SetDeviceBoxEnabled(bool enabled) { deviceBox_.setEnabled(enabled); }

bool ConnectionControls::ConnectButtonDown() const { return connectButton_.isChecked(); }

void ConnectionControls::SetConnectButtonDown(bool down) {
    const QSignalBlocker quiet(connectButton_);
    connectButton_.setChecked(down);
}

void ConnectionControls::SetConnectCaption(std::string_view caption) {
    connectButton_.setText(ToQString(caption));
}

std::string TGUIForm::ConnectWindow::DeviceBoxText() {
    return form_.connectionControls_->DeviceBoxText();
}

void TGUIForm::ConnectWindow::SetDeviceBoxText(std::string_view text) {
    form_.connectionControls_->SetDeviceText(text);
}

void TGUIForm::ConnectWindow::SetDeviceBoxEnabled(bool enabled) {
    form_.connectionControls_->SetDeviceBoxEnabled(enabled);
}

void TGUIForm::ConnectWindow::SetDeviceBoxItems(const std::vector<SlotListEntry>& names) {
    form_.connectionControls_->SetDevices(names, names.empty() ? -1 : 0);
}

bool TGUIForm::ConnectWindow::ConnectButtonDown() {
    return form_.connectionControls_->ConnectButtonDown();
}

void TGUIForm::ConnectWindow::SetConnectButtonDown(bool down) {
    form_.connectionControls_->SetConnectButtonDown(down);
}

void TGUIForm::ConnectWindow::SetConnectCaption(std::string_view caption) {
    form_.connectionControls_->SetConnectCaption(caption);
}

void TGUIForm::ConnectWindow::SetApplicationTitle(std::string_view title) {
    form_.setWindowTitle(ToQString(title));
}

void TGUIForm::ConnectWindow::SetPeripheralPortVisible(bool) {
    // The direct page decides from the instrument record what its Extern sheet shows.
    form_.direct_->Refresh();
}

void TGUIForm::ConnectWindow::RefillTechniqueTree() { form_.RefillTechniqueTree(); }

std::vector<std::string> TGUIForm::ConnectWindow::CellConnectionItems() {
    return form_.direct_->Page().Controls().connectionItems;
}

void TGUIForm::ConnectWindow::SetCellConnectionItems(const std::vector<std::string>& items) {
    form_.direct_->Page().Controls().connectionItems = items;
    form_.direct_->Refresh();
}

void TGUIForm::ConnectWindow::EnableDirectPage() { form_.direct_->Sheet()->setEnabled(true); }

void TGUIForm::ConnectWindow::TakeDirectSample() {
    form_.direct_->Page().Button8Click();
    form_.direct_->Refresh();
}

void TGUIForm::ConnectWindow::ApplyInstrumentCapabilities() { form_.ApplyInstrumentCapabilities(); }

void TGUIForm::ConnectWindow::ApplyCellMode() {
    form_.direct_->Page().ApplyCellMode();
    form_.direct_->Refresh();
}

void TGUIForm::ConnectWindow::EnablePollTimer() { form_.pollTimer_->start(); }

bool TGUIForm::ConnectWindow::ChannelTabsVisible() {
    const MultiChannelBar* bar = form_.channelTabs_->Bar();
    return bar != nullptr && !bar->isHidden();
}

void TGUIForm::ConnectWindow::RepaintChannelTabs() {
    if (MultiChannelBar* bar = form_.channelTabs_->Bar()) bar->Tabs()->update();
}

void TGUIForm::ConnectWindow::AppActivate() { form_.AppActivate(); }

std::unique_ptr<IConnectProgress> TGUIForm::ConnectWindow::OpenConnectWindow() {
    auto window = std::make_unique<TconnectForm>(&form_);
    window->show();
    return window;
}
