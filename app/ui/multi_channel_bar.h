#pragma once

#include <QComboBox>
#include <QTabBar>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class MultiChannel;
class QCheckBox;
class QKeyEvent;
class QPaintEvent;
class QToolButton;

namespace platform {
class IMessageSink;
}

// Runs a handler of the multi-channel widgets; an error it raises goes to messages.
void RunAndReport(platform::IMessageSink& messages, const std::function<void()>& handler);

// The channel tabs: "Ch " + i, written bold while channel i's port is open, the text 5 pixels
// right of and 3 below the tab's corner. GUI thread only.
class ChannelTabBar : public QTabBar {
    Q_OBJECT

public:
    explicit ChannelTabBar(QWidget* parent = nullptr);

    // Channel n's (1-based) port is open; none draws every tab plain.
    std::function<bool(std::int32_t channel)> PortOpen;
    // Repaints the tabs when a port opened or closed since they were drawn.
    void ShowPorts();

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<bool> OpenPorts() const;

    std::vector<bool> drawnPorts_;  // what the last paint showed, tab by tab
};

// The multi-channel bar over MultiChannel: the channel tabs, "Multiview"/"Singleview",
// "Connectall", "sync.channels" and "Maximize"/"Restore". A user action runs the rules'
// handler and shows the view again; programmatic changes run no handler. An error a handler
// raises goes to the message sink. The rules and the sink outlive the bar. GUI thread only.
class MultiChannelBar : public QWidget {
    Q_OBJECT

public:
    MultiChannelBar(MultiChannel& multi, platform::IMessageSink& messages,
                    QWidget* parent = nullptr);

    // Shows MultiChannel's view: tabs, captions, checks and the bar's own visibility.
    void Refresh();

    ChannelTabBar* Tabs() const { return tabs_; }
    QToolButton* ViewButton() const { return viewButton_; }
    QToolButton* ConnectAllButton() const { return connectAllButton_; }
    QCheckBox* SyncBox() const { return syncBox_; }
    QToolButton* MaximizeButton() const { return maximizeButton_; }

private:
    void Run(const std::function<void()>& handler);

    MultiChannel& multi_;
    platform::IMessageSink& messages_;
    ChannelTabBar* tabs_;
    QToolButton* viewButton_;
    QToolButton* connectAllButton_;
    QCheckBox* syncBox_;
    QToolButton* maximizeButton_;
};

// The channel count box of the control bar: a key press with Ctrl held offers every count,
// and a chosen entry sets it. Shows MultiChannel's count entries. GUI thread only.
class ChannelCountBox : public QComboBox {
    Q_OBJECT

public:
    ChannelCountBox(MultiChannel& multi, platform::IMessageSink& messages,
                    QWidget* parent = nullptr);
    // A box whose rules come later (Bind); until then it holds "1 channel" and does nothing.
    explicit ChannelCountBox(platform::IMessageSink& messages, QWidget* parent = nullptr);

    // The rules the box shows and runs; none leaves it inert. They outlive the binding.
    void Bind(MultiChannel* multi);
    // The entries and the chosen one of MultiChannel's view.
    void Refresh();
    // Runs after each handler, for the window to show the rest of the view.
    std::function<void()> OnChanged;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Run(const std::function<void()>& handler);

    MultiChannel* multi_ = nullptr;
    platform::IMessageSink& messages_;
};
