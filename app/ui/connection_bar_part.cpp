/*
 * Puts a checkable Connect button and a device box on a tool bar and passes their events to a
 * ConnectControl, which drives the same widgets back through the private setters here. Attach
 * creates those rules and stores the targets that many setters dereference unchecked, so it has to
 * come before any connecting. StartWatching runs a timer whose polls reach WMDeviceChange through
 * the monitor's callback. The active channel is not stored; it is asked for anew at each use.
 */
#include "app/ui/connection_bar_part.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QString>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>
#include <utility>

#include "app/direct_page.h"
#include "app/gui_settings.h"
#include "app/slot_assignment.h"
#include "app/ui/channel_tabs.h"
#include "app/ui/connect_window.h"
#include "app/ui/direct_control_part.h"
#include "app/ui/gui_form_status_bar.h"
#include "app/ui/multi_channel_bar.h"
#include "app/ui/slot_assign_dialog.h"
#include "channel/tchannels.h"
#include "instrument/comdespatcher.h"
#include "platform/device_change.h"

namespace {

// How often the attached instruments are looked at for a change.
constexpr std::uint32_t kDeviceCheckMs = 1000;

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives the key presses of the widgets it watches to a handler; true takes the key.
class KeyHook : public QObject {
public:
    KeyHook(std::function<bool(const QKeyEvent&)> handler, QObject* parent)
        : QObject(parent), handler_(std::move(handler)) {}

protected:
    // The type test has to come first: it makes the cast to QKeyEvent valid. Returning true stops
    // the event here, while false lets the watched widget handle it as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::KeyPress && handler_(*static_cast<const QKeyEvent*>(event));
    }

private:
    std::function<bool(const QKeyEvent&)> handler_;
};

}  // namespace

ConnectionBarPart::ConnectionBarPart(ConnectionBarServices services, QToolBar& bar)
    : services_(std::move(services)) {
    connectButton_ = new QToolButton(&bar);
    connectButton_->setObjectName("connectSpeedButton");
    connectButton_->setText("Connect");
    connectButton_->setCheckable(true);
    connectButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button has already toggled when clicked arrives, so ConnectButtonDown reports the new
    // state to the rules. updateActions stands outside the guarded call so that the commands are
    // updated after a failed connect too.
    QObject::connect(connectButton_, &QToolButton::clicked, connectButton_, [this] {
        services_.guarded("connect", [&] { connection_->ConnectButtonClick(); });
        services_.updateActions();
    });
    bar.addWidget(connectButton_);
    deviceBox_ = new QComboBox(&bar);
    deviceBox_->setObjectName("ConnectionComboBox");
    deviceBox_->setMinimumWidth(140);
    // Editable only so that it can show "no devices" without an entry.
    deviceBox_->setEditable(true);
    deviceBox_->lineEdit()->setReadOnly(true);
    // activated comes only from a user's choice; refilling the box or setting its index in code
    // does not run the handler.
    QObject::connect(deviceBox_, &QComboBox::activated, deviceBox_,
                     [this](int index) { ConnectionComboBoxChange(index); });
    // The editable box gets its keys through its edit: both are watched.
    auto* ctrlF2 = new KeyHook(
        [this](const QKeyEvent& key) {
            // The modifier is tested as a bit, so Ctrl+Shift+F2 matches as well as Ctrl+F2.
            if (key.key() != Qt::Key_F2 || !(key.modifiers() & Qt::ControlModifier)) return false;
            ConnectionComboBoxCtrlF2();
            return true;
        },
        deviceBox_);
    deviceBox_->installEventFilter(ctrlF2);
    deviceBox_->lineEdit()->installEventFilter(ctrlF2);
    bar.addWidget(deviceBox_);
}

// Defined here because the header only forward-declares QTimer and IDeviceChangeMonitor, and the
// unique_ptr members need the complete types to delete them.
ConnectionBarPart::~ConnectionBarPart() = default;

// The targets are stored before the rules exist, since the rules call setters that read them.
// emplace is needed because a struct of references cannot be assigned. The conversion to
// IConnectWindow is made here because that base is private and make_unique could not reach it.
void ConnectionBarPart::Attach(const ConnectionBarTargets& targets) {
    targets_.emplace(targets);
    IConnectWindow& window = *this;
    connection_ = std::make_unique<ConnectControl>(window, targets.channels, targets.slot,
                                                   services_.messages, services_.clock);
}

// The rules go first, because the setters they call back into dereference targets_.
void ConnectionBarPart::Detach() {
    connection_.reset();
    targets_.reset();
}

// A monitor given in the services takes precedence; otherwise the part makes its own, which
// compares D2XX serial listings. The callback is set before the timer starts, so the first poll
// already finds it.
void ConnectionBarPart::StartWatching() {
    monitor_ = services_.deviceMonitor;
    if (monitor_ == nullptr) {
        platform::ID2xx& d2xx = services_.d2xx;
        ownMonitor_ = std::make_unique<platform::PresencePollMonitor>(
            services_.clock, kDeviceCheckMs, [&d2xx] { return platform::ListedSerials(d2xx); });
        monitor_ = ownMonitor_.get();
    }
    monitor_->OnDeviceChange = [this] { WMDeviceChange(); };
    deviceTimer_ = std::make_unique<QTimer>();
    deviceTimer_->setInterval(static_cast<int>(kDeviceCheckMs));
    // The timer is also the context object of the connection, so the lambda cannot run after the
    // timer is gone.
    QObject::connect(deviceTimer_.get(), &QTimer::timeout, deviceTimer_.get(), [this] {
        services_.guarded("look for instruments", [&] { monitor_->Poll(); });
    });
    deviceTimer_->start();
}

// Both checks allow a call before StartWatching. The callback is cleared because it captures this,
// and a monitor from the services outlives the part.
void ConnectionBarPart::StopWatching() {
    if (deviceTimer_ != nullptr) deviceTimer_->stop();
    if (monitor_ != nullptr) monitor_->OnDeviceChange = nullptr;
}

// The order matters: the list is read first, then SelectFreeDevice picks from the listed
// instruments. The part passes itself as the device controls to be filled.
void ConnectionBarPart::AppActivate() {
    if (!targets_) return;
    services_.guarded("list the instruments", [&] {
        Ttorvane0& active = *services_.activeChannel();
        RefreshDeviceList(active.Despatcher().Port(), *this);
        targets_->channelTabs.SelectFreeDevice(targets_->channels, active);
    });
}

void ConnectionBarPart::AppDeactivate() { connectButton_->setEnabled(false); }

// devicesChanged follows outside the guarded call, so the window catches up even when the rules
// threw.
void ConnectionBarPart::WMDeviceChange() {
    if (!targets_) return;
    services_.guarded("look at the instruments", [&] { connection_->DeviceChanged(); });
    services_.devicesChanged();
}

// The rules and the dialog live on the stack, which works because showModal returns only once the
// dialog has closed. The list is read again after both are gone, whether or not the user changed
// anything.
void ConnectionBarPart::DefineSlotsExecute() {
    services_.guarded("assign the slots", [&] {
        GuiSettings& settings = services_.settings;
        SlotAssignment rules(*services_.activeChannel(), services_.clock, services_.messages,
                             settings.ProgramFolder() / kSlotSettingsFileName,
                             settings.ReadyToReplace(kSlotSettingsFileName));
        TslotassignForm dialog(rules, services_.messages, &services_.window);
        services_.showModal(dialog);
    });
    AppActivate();
}

// The port gets the number SetDevices stored as the row's item data, not the row itself. A row
// without data, or index -1, yields an invalid QVariant and changes nothing.
void ConnectionBarPart::ConnectionComboBoxChange(int index) {
    const QVariant device = deviceBox_->itemData(index);
    Ttorvane0* active = services_.activeChannel();
    if (active == nullptr || !device.isValid()) return;
    active->Despatcher().Port().SetSelectedEntry(device.toInt());
}

void ConnectionBarPart::ConnectionComboBoxCtrlF2() {
    if (!targets_) return;
    targets_->channelTabs.ShowCountBox();
    services_.guarded("list the techniques", [&] { RefillTechniqueTree(); });
}

// An open port locks the device box and puts the channel name in both box and title: "A1" gives
// "Kelvo A1". A closed one goes through AppActivate, so the box is filled from a fresh listing.
void ConnectionBarPart::ShowChannel(Ttorvane0& channel) {
    const bool open = channel.Despatcher().IsPortOpen();
    SetConnectButtonDown(open);
    SetConnectCaption(open ? kConnectedCaption : kConnectCaption);
    SetDeviceBoxEnabled(!open);
    if (open) {
        std::string name;
        channel.Despatcher().Port().GetChannelName(name);
        SetDeviceText(name);
        SetApplicationTitle("Kelvo " + name);
    } else {
        SetApplicationTitle(kProgramTitle);
        AppActivate();
    }
}

// Call only while attached, as neither the targets nor the rules are checked. The button is set
// down first to match the state a user's click leaves. The firmware setting is changed for this
// one connect and then put back, which relies on guarded returning normally after an exception.
void ConnectionBarPart::ConnectActiveChannel(bool firmwareCheck) {
    targets_->channelTabs.SelectFreeDevice(targets_->channels, *services_.activeChannel());
    const bool check = connection_->FirmwareCheck;
    connection_->FirmwareCheck = firmwareCheck;
    SetConnectButtonDown(true);
    services_.guarded("connect", [&] { connection_->ConnectButtonClick(); });
    connection_->FirmwareCheck = check;
    services_.updateActions();
}

void ConnectionBarPart::ApplyPotentialLimits() {
    if (connection_ != nullptr) connection_->ApplyPotentialLimits();
}

void ConnectionBarPart::SetConnectEnabled(bool enabled) { connectButton_->setEnabled(enabled); }

// selected is a row of the box, with -1 for none. The blocker keeps listeners from seeing the
// intermediate selections while the box is cleared and refilled.
void ConnectionBarPart::SetDevices(const std::vector<SlotListEntry>& entries,
                                   std::int32_t selected) {
    const QSignalBlocker quiet(deviceBox_);
    deviceBox_->clear();
    for (const SlotListEntry& entry : entries)
        deviceBox_->addItem(QString::fromStdString(entry.text), entry.object);
    deviceBox_->setCurrentIndex(selected);
}

// Changes just the shown text; the entries and the current row stay as they are. The edit being
// read-only stops typing, not this call.
void ConnectionBarPart::SetDeviceText(std::string_view text) {
    deviceBox_->setEditText(ToQString(text));
}

// For an editable box this is the text of its edit, so it returns what SetDeviceText last wrote
// even when no entry has that text.
std::string ConnectionBarPart::DeviceBoxText() { return deviceBox_->currentText().toStdString(); }

void ConnectionBarPart::SetDeviceBoxText(std::string_view text) { SetDeviceText(text); }

void ConnectionBarPart::SetDeviceBoxEnabled(bool enabled) { deviceBox_->setEnabled(enabled); }

void ConnectionBarPart::SetDeviceBoxItems(const std::vector<SlotListEntry>& names) {
    SetDevices(names, names.empty() ? -1 : 0);
}

bool ConnectionBarPart::ConnectButtonDown() { return connectButton_->isChecked(); }

// The click handler listens to clicked, which setChecked does not emit; the blocker silences
// toggled as well.
void ConnectionBarPart::SetConnectButtonDown(bool down) {
    const QSignalBlocker quiet(connectButton_);
    connectButton_->setChecked(down);
}

void ConnectionBarPart::SetConnectCaption(std::string_view caption) {
    connectButton_->setText(ToQString(caption));
}

void ConnectionBarPart::SetApplicationTitle(std::string_view title) {
    services_.window.setWindowTitle(ToQString(title));
}

void ConnectionBarPart::SetPeripheralPortVisible(bool) {
    // The direct page decides from the instrument record what its Extern sheet shows.
    targets_->direct.Refresh();
}

void ConnectionBarPart::RefillTechniqueTree() { services_.refillTechniqueTree(); }

std::vector<std::string> ConnectionBarPart::CellConnectionItems() {
    return targets_->direct.Page().Controls().connectionItems;
}

// The items are written to the page's control state first; Refresh then brings them to the
// widgets.
void ConnectionBarPart::SetCellConnectionItems(const std::vector<std::string>& items) {
    targets_->direct.Page().Controls().connectionItems = items;
    targets_->direct.Refresh();
}

void ConnectionBarPart::EnableDirectPage() { targets_->direct.Sheet()->setEnabled(true); }

void ConnectionBarPart::TakeDirectSample() {
    targets_->direct.Page().Button8Click();
    targets_->direct.Refresh();
}

void ConnectionBarPart::ApplyInstrumentCapabilities() { services_.applyInstrumentCapabilities(); }

void ConnectionBarPart::ApplyCellMode() {
    targets_->direct.Page().ApplyCellMode();
    targets_->direct.Refresh();
}

// The page changes its state and returns the status text, which is passed on only if a handler is
// set, since calling an empty std::function throws.
void ConnectionBarPart::ShowDisconnected() {
    DirectPage& page = targets_->direct.Page();
    const std::string text = page.ShowDisconnected();
    if (page.OnStatusText) page.OnStatusText(kMainStatusPanel, text);
    targets_->direct.Refresh();
}

void ConnectionBarPart::EnablePollTimer() { targets_->pollTimer.start(); }

// isHidden tells whether the bar itself was hidden, so a bar in a minimised or not yet shown
// window still counts as visible.
bool ConnectionBarPart::ChannelTabsVisible() {
    const MultiChannelBar* bar = targets_->channelTabs.Bar();
    return bar != nullptr && !bar->isHidden();
}

void ConnectionBarPart::RepaintChannelTabs() {
    if (MultiChannelBar* bar = targets_->channelTabs.Bar()) bar->Tabs()->update();
}

// The caller owns the window through the returned pointer. Deleting it also removes it from its
// parent's children, so it has to go before the main window does.
std::unique_ptr<IConnectProgress> ConnectionBarPart::OpenConnectWindow() {
    auto window = std::make_unique<TconnectForm>(&services_.window);
    window->show();
    return window;
}
