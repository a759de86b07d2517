/*
 * Carries out what the connect rules ask of the main window by passing each request to the widget
 * or page that holds the state. ConnectWindow keeps no state beyond its references and callbacks:
 * device box and button calls go through ConnectionControls, and the direct page is changed first
 * and then refreshed so that its widgets follow. Technique tree, instrument capabilities and
 * application activation are handed back to the main window as callbacks. Text crosses the
 * boundary as UTF-8 and becomes QString here.
 */
#include "app/ui/gui_form_connect_window.h"

#include <QComboBox>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QString>
#include <QTimer>
#include <QToolButton>

#include "app/direct_page.h"
#include "app/ui/channel_tabs.h"
#include "app/ui/connect_window.h"
#include "app/ui/direct_control_part.h"
#include "app/ui/multi_channel_bar.h"

namespace {

// The length is passed along because a string_view need not end in a null character.
QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ConnectionControls::ConnectionControls(QToolButton& connectButton, QComboBox& deviceBox)
    : connectButton_(connectButton), deviceBox_(deviceBox) {}

void ConnectionControls::SetConnectEnabled(bool enabled) { connectButton_.setEnabled(enabled); }

void ConnectionControls::SetDevices(const std::vector<SlotListEntry>& entries,
                                    std::int32_t selected) {
    // Clearing, filling and selecting would each emit index signals; the blocker holds them back
    // until the function returns.
    const QSignalBlocker quiet(deviceBox_);
    deviceBox_.clear();
    for (const SlotListEntry& entry : entries)
        deviceBox_.addItem(QString::fromStdString(entry.text), entry.object);
    // Qt makes the first entry added to an empty box current by itself, so the wanted index is set
    // last; -1 leaves no entry selected.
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
    // setChecked emits toggled() when the state changes, which would look like a press by the
    // user.
    const QSignalBlocker quiet(connectButton_);
    connectButton_.setChecked(down);
}

void ConnectionControls::SetConnectCaption(std::string_view caption) {
    connectButton_.setText(ToQString(caption));
}

std::string ConnectWindow::DeviceBoxText() { return parts_.controls.DeviceBoxText(); }

void ConnectWindow::SetDeviceBoxText(std::string_view text) { parts_.controls.SetDeviceText(text); }

void ConnectWindow::SetDeviceBoxEnabled(bool enabled) {
    parts_.controls.SetDeviceBoxEnabled(enabled);
}

// Selects the first entry, or passes -1 when there are no names, since index 0 would not exist.
void ConnectWindow::SetDeviceBoxItems(const std::vector<SlotListEntry>& names) {
    parts_.controls.SetDevices(names, names.empty() ? -1 : 0);
}

bool ConnectWindow::ConnectButtonDown() { return parts_.controls.ConnectButtonDown(); }

void ConnectWindow::SetConnectButtonDown(bool down) { parts_.controls.SetConnectButtonDown(down); }

void ConnectWindow::SetConnectCaption(std::string_view caption) {
    parts_.controls.SetConnectCaption(caption);
}

void ConnectWindow::SetApplicationTitle(std::string_view title) {
    parts_.window.setWindowTitle(ToQString(title));
}

void ConnectWindow::SetPeripheralPortVisible(bool) {
    // The direct page decides from the instrument record what its Extern sheet shows.
    parts_.direct.Refresh();
}

void ConnectWindow::RefillTechniqueTree() { parts_.refillTechniqueTree(); }

std::vector<std::string> ConnectWindow::CellConnectionItems() {
    return parts_.direct.Page().Controls().connectionItems;
}

void ConnectWindow::SetCellConnectionItems(const std::vector<std::string>& items) {
    parts_.direct.Page().Controls().connectionItems = items;
    parts_.direct.Refresh();
}

void ConnectWindow::EnableDirectPage() { parts_.direct.Sheet()->setEnabled(true); }

void ConnectWindow::TakeDirectSample() {
    parts_.direct.Page().Button8Click();
    parts_.direct.Refresh();
}

void ConnectWindow::ApplyInstrumentCapabilities() { parts_.applyInstrumentCapabilities(); }

void ConnectWindow::ApplyCellMode() {
    parts_.direct.Page().ApplyCellMode();
    parts_.direct.Refresh();
}

void ConnectWindow::EnablePollTimer() { parts_.pollTimer.start(); }

// isHidden() reports only an explicit hide, so a bar whose window is itself not on screen still
// counts as visible. Without a bar the answer is false.
bool ConnectWindow::ChannelTabsVisible() {
    const MultiChannelBar* bar = parts_.channelTabs.Bar();
    return bar != nullptr && !bar->isHidden();
}

void ConnectWindow::RepaintChannelTabs() {
    if (MultiChannelBar* bar = parts_.channelTabs.Bar()) bar->Tabs()->update();
}

void ConnectWindow::AppActivate() { parts_.appActivate(); }

// show() returns at once, so the caller goes on working while the window is open. The caller owns
// the window and closes it by dropping the pointer.
std::unique_ptr<IConnectProgress> ConnectWindow::OpenConnectWindow() {
    auto window = std::make_unique<TconnectForm>(&parts_.window);
    window->show();
    return window;
}
