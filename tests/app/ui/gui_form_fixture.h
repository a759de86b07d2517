#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/gui_form.h"
#include "app/ui/technique_tree_widget.h"
#include "channel/tchannels.h"
#include "graph/z_strans.h"
#include "instrument/comdespatcher.h"
#include "instrument/conversion_settings.h"
#include "instrument/usb_com1.h"
#include "instrument/usb_drv1.h"
#include "parameters/g_parametersets.h"
#include "parameters/parameter_dialogs.h"
#include "platform/d2xx_simulated.h"
#include "platform/device_change.h"
#include "platform/message_sink.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "simulator/simulated_instrument.h"
#include "tests/channel/channel_test_support.h"
#include "tests/parameters/ui/grid_test_support.h"
#include "tests/support/menu_clicks.h"

namespace gui_form_test {

using menu_clicks::Click;

inline void Click(QWidget* widget) { Click(widget, widget->rect().center()); }

// Clicks the menu bar's menu, then its item; false when either is missing, hidden or disabled.
inline bool ChooseMenuItem(QMainWindow& window, const QString& menuTitle, const QString& itemText) {
    return menu_clicks::ChooseMenuBarItem(*window.menuBar(), menuTitle, itemText);
}

// Clicks button at pos, which opens its drop-down menu (and waits in it), then clicks the menu's
// item of that object name; false when the menu did not open or lacks a visible, enabled item
// (the menu is closed then).
inline bool ChooseFromButtonMenu(QToolButton& button, QPoint pos, const QString& itemName) {
    bool chosen = false;
    QTimer::singleShot(0, &button, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        QAction* item = nullptr;
        for (QAction* action : menu->actions())
            if (action->objectName() == itemName) item = action;
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) {
            menu->close();
            return;
        }
        Click(menu, menu->actionGeometry(item).center());
        chosen = true;
    });
    Click(&button, pos);
    QApplication::processEvents();
    return chosen;
}

// Device changes come only when a test calls the window.
class QuietMonitor : public platform::IDeviceChangeMonitor {
public:
    void Poll() override {}
};

// The window over simulated instruments attached one by one; the window makes the channels.
class GuiFormTest : public channel_test::ChannelTest {
protected:
    void TearDown() override {
        form.reset();
        // The window registers the grid's dialogs.
        ProgramParameterDialogs().Reset();
        ConversionSettings::Program().Reset();
        TransformValues::Program().Reset();
        ChannelTest::TearDown();
    }

    void Make(std::vector<std::string> files = {}) {
        GuiFormServices services{
            clock, PortLibraries{d2xx}, temp.Path(), std::move(files), &messages, &monitor};
        services.shippedFolder = temp / "bin";
        form = std::make_unique<TGUIForm>(services);
    }
    // The window made and shown at 1200 x 800 on its result page.
    void MakeOnResultPage() {
        Make();
        form->resize(1200, 800);
        form->show();
        form->PageControl1()->setCurrentWidget(form->ResultSheet());
        QApplication::processEvents();
    }
    // The window is closed and destroyed as at the end of the program.
    void Restart() {
        form.reset();
        ProgramChannels().Reset();
        Make();
    }

    // Picks a technique in the method page's tree as the user does.
    void ChooseTechnique(const QString& group, const QString& technique) {
        form->PageControl1()->setCurrentWidget(form->MethodSheet());
        TechniqueTreeWidget& tree = *form->MethodTreeView();
        const QList<QTreeWidgetItem*> groups = tree.findItems(group, Qt::MatchExactly);
        ASSERT_EQ(groups.size(), 1) << group.toStdString();
        QTreeWidgetItem* node = nullptr;
        for (int k = 0; k < groups.front()->childCount(); ++k)
            if (groups.front()->child(k)->text(0) == technique) node = groups.front()->child(k);
        ASSERT_NE(node, nullptr) << technique.toStdString();
        tree.expandItem(groups.front());
        tree.scrollToItem(node);
        grid_test::MouseClick(tree.viewport(), tree.visualItemRect(node).center());
        QApplication::processEvents();
    }

    simulator::SimulatedInstrument& Attach(const std::string& serial) {
        platform::SimulatedFtdiInfo info;
        info.serialNumber = serial;
        instruments.push_back(
            std::make_unique<simulator::SimulatedInstrument>(d2xx.AddDevice(info)));
        return *instruments.back();
    }

    // Opens channel n on device entry n-1 and brings it to state 1 the way Connect does.
    void ConnectWindowChannel(std::int32_t n) {
        Ttorvane0& channel = form->GetChannel(n);
        Tkxs_usbport& port = channel.Despatcher().Port();
        std::vector<SlotListEntry> names;
        port.EnumerateDevices(names);
        port.SetSelectedEntry(n - 1);
        port.SetOpen(true);
        ASSERT_TRUE(channel.Despatcher().TestConnection()) << "channel " << n;
        channel.SetState(ChannelState::Idle);
    }

    // Starts the active channel's method as the Start action does and runs the window's poll
    // in the clock's time until the run has ended.
    void RunToEnd() {
        Ttorvane0& channel = form->GetChannel(0);
        form->StartAction()->trigger();
        ASSERT_EQ(channel.State(), ChannelState::Measuring);
        for (int tick = 0; tick < 20000 && channel.State() == ChannelState::Measuring; ++tick) {
            clock.Advance(100);
            form->Channels().ChannelTimer();
        }
        ASSERT_EQ(channel.State(), ChannelState::Idle);
    }

    // Top-level parameter of the active channel's method by name, in use or not.
    Tmethodparameter& Param(const std::string& name) {
        Tmethodparameters& method = form->GetChannel(0).GetMethodParameters();
        for (std::int32_t i = 1; i <= method.Count(); ++i)
            if (method.Param(i).Working.Name == name) return method.Param(i);
        ADD_FAILURE() << "no parameter " << name;
        return method.Param(1);
    }

    std::int32_t MethodGroup() {
        Tmethodparameters& method = form->GetChannel(0).GetMethodParameters();
        for (std::int32_t i = 1; i <= method.Count(); ++i)
            if (method.Param(i).Working.Name == "Method") return method.Param(i).Working.Index;
        return -1;
    }

    platform::RecordingMessageSink messages;
    QuietMonitor monitor;
    std::unique_ptr<TGUIForm> form;
};

// The window shown at width x height and connected to one simulated instrument on a Randles
// cell (100 ohm, 1 kohm, 1 uF).
class ConnectedGuiFormTest : public GuiFormTest {
protected:
    void MakeConnected(int width, int height) {
        simulator::SimulatedInstrument& instrument = Attach("KXA90001");
        model = std::make_unique<simulator::RunModel>(
            instrument, clock, simulator::CellModel::Randles(100, 1000, 1e-6));
        answers = std::make_unique<simulator::DirectAnswers>(instrument, *model, clock);
        Make();
        form->resize(width, height);
        form->show();
        form->activateWindow();
        QApplication::processEvents();
        form->ConnectSpeedButton()->click();
        form->activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(form->GetChannel(0).State(), ChannelState::Idle);
    }
    // The cell goes before its instrument.
    void TearDown() override {
        form.reset();
        answers.reset();
        model.reset();
        GuiFormTest::TearDown();
    }

    std::unique_ptr<simulator::RunModel> model;
    std::unique_ptr<simulator::DirectAnswers> answers;
};

}  // namespace gui_form_test
