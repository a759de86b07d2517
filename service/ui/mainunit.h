#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "service/service_controls.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class IServiceFormWatcher;
class Tchannels;
class Ttorvane0;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// The hardware service window: a workbench from which a service engineer drives the active
// channel's instrument command by command, reads back its settings and runs the firmware's
// trimmer routines. The command tabs are built from ServiceControlTable(); each control acts
// on the channel that is active when it is used. Created hidden once by the program and
// hidden again when closed; the channel list, clock and message sink outlive it. GUI thread.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    TForm1(Tchannels& channels, platform::IClock& clock, platform::IMessageSink& messages,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // The link's reports, which the main window forwards here.
    // Panel 1..4 of the window's status bar.
    void ShowLinkStatus(int panel, std::string_view text);
    // A line "message : " + text in the "Messages" memo.
    void AddLinkMessage(std::string_view text);
    // A line "remote error : " + the code in decimal in the "Messages" memo.
    void AddInstrumentError(std::uint8_t code);
    // Received bytes appended to the last line of the "Terminal" memo.
    void AddReceivedText(std::string_view bytes);
    // A line of the link's own in the "Messages" memo.
    void AddServiceLine(std::string_view text);

    // The same reports from the link of channel (1-based), routed as the window's hooks
    // are: received text and status texts follow the active channel; messages and instrument
    // errors stay with the channel that was active when the window was made; the link's own
    // lines come from every channel. A report that is not routed here is dropped.
    void ShowLinkStatus(std::int32_t channel, int panel, std::string_view text);
    void AddLinkMessage(std::int32_t channel, std::string_view text);
    void AddInstrumentError(std::int32_t channel, std::uint8_t code);
    void AddReceivedText(std::int32_t channel, std::string_view bytes);

    // Puts a tab page built elsewhere at position (0-based, clamped) among the tabs; the
    // window owns it from then on.
    void AddTab(QWidget* page, const QString& title, int position);
    // Adds a group box built elsewhere after the groups of a tab (the FastScan groups of
    // "PGA", the backplane memory of "Gemmel"), on a row of its own across the tab when
    // wholeRow; the window owns it from then on.
    void AddGroup(ServiceTab tab, QWidget* group, bool wholeRow = false);
    // The hidden "config" tab's page, for the identity controls; shown on Alt+F2.
    QWidget* ConfigPage() const { return configPage_; }
    void ShowConfigTab();

    // "readback settings": reads the active channel's settings block and shows it without
    // sending anything back.
    void ReadBackSettings();

    // Asked for the file "upload file" sends; empty: nothing is sent. The default opens a
    // file dialog in the user's home folder.
    std::function<QString()> ChooseUploadFile;

    // Told after a control that moves the cell was used and when the window closes; none:
    // nobody is told. The window owns it.
    void SetWatcher(std::unique_ptr<IServiceFormWatcher> watcher);

    // The widgets of a control, for the tests; nullptr when the row has none of that kind.
    QWidget* ControlWidget(ServiceTab tab, const std::string& group, const std::string& control);
    QLineEdit* ControlEdit(ServiceTab tab, const std::string& group, const std::string& control,
                           std::size_t index);
    QLabel* ControlShown(ServiceTab tab, const std::string& group, const std::string& control,
                         std::size_t index);
    QLineEdit* TrimmerField(const std::string& group, const std::string& field);
    QTabWidget* Pages() const { return pages_; }
    QPlainTextEdit* Terminal() const { return terminal_; }
    QPlainTextEdit* MessageMemo() const { return memo_; }
    QLabel* StatusPanel(int panel) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the window made for one row.
    struct RowWidgets {
        QCheckBox* check = nullptr;
        QButtonGroup* choice = nullptr;
        QComboBox* list = nullptr;
        QSpinBox* spin = nullptr;
        QListWidget* items = nullptr;
        QPushButton* button = nullptr;
        std::vector<QLineEdit*> edits;
        std::vector<QLabel*> shown;
    };
    using Key = std::tuple<ServiceTab, std::string, std::string>;

    Ttorvane0& ActiveChannel();
    void BuildControlBar();
    QWidget* BuildBottomPanel();
    void BuildTabs();
    void AddPages();
    QWidget* BuildTab(ServiceTab tab);
    QWidget* BuildRow(const ServiceControlRow& row, QWidget* parent);
    void AddTrimmerFields(ServiceTab tab, const std::string& group, QGroupBox* box);
    void Connect(const ServiceControlRow& row);
    int StateOf(const ServiceControlRow& row) const;
    void SetState(const ServiceControlRow& row, int state);
    void Use(const ServiceControlRow& row);
    void Show(const ServiceControlRow& row, const ControlOutput& out);
    void ShowTrimmers(const TrimmerReadBack& values);
    void SetCheck(ServiceTab tab, const std::string& group, const std::string& control, bool on);
    void SetChoice(ServiceTab tab, const std::string& group, const std::string& control, int index);
    void SetItems(ServiceTab tab, const std::string& group, const std::string& control,
                  const std::vector<bool>& items);
    void SetEditText(ServiceTab tab, const std::string& group, const std::string& control,
                     std::size_t index, const std::string& text);
    void ShowSettings();
    void ShowCalibrationTrimmers();
    void FirmwareClicked();
    void UpgradewareClicked();
    void UploadClicked();
    void AppendLine(QPlainTextEdit* memo, const QString& line);
    void Report(const std::exception& error);

    Tchannels& channels_;
    // The channel whose messages and instrument errors the memo shows.
    std::int32_t hookChannel_;
    platform::IClock& clock_;
    platform::IMessageSink& messages_;
    QTabWidget* pages_ = nullptr;
    QWidget* configPage_ = nullptr;
    QPlainTextEdit* terminal_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QAction* firmware_ = nullptr;
    QAction* upgradeware_ = nullptr;
    std::vector<QLabel*> statusPanels_;
    std::map<Key, const ServiceControlRow*> rowsByKey_;
    std::map<const ServiceControlRow*, RowWidgets> widgets_;
    std::map<std::pair<std::string, std::string>, QLineEdit*> trimmerFields_;
    // Each tab's grid of group boxes and how many it holds.
    std::map<ServiceTab, std::pair<QGridLayout*, int>> tabGrids_;
    QListWidget* trimmerList_ = nullptr;
    std::unique_ptr<IServiceFormWatcher> watcher_;
};
