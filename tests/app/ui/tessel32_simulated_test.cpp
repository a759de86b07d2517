// The MultiTessel32 window on a simulated instrument: what "All channels" "Read" shows of the
// module's electrodes, driven by mouse clicks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "app/ui/gui_form.h"
#include "app/ui/tessel32_form.h"
#include "channel/torvane0.h"
#include "instrument/qvb_bdirect.h"
#include "parameters/g_database.h"
#include "platform/number_text.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/parameters/ui/grid_test_support.h"

namespace {

using simulator::CellModel;

constexpr std::size_t kElectrodes = 32;

// One grid cell as the window wrote it: the current it names and whether it carries the
// overload mark.
struct Shown {
    long double amperes = 0;
    bool overload = false;
};

Shown ParseCell(const QString& text) {
    static const std::map<std::string, long double> kUnits = {
        {"A", 1},       {"mA", 1e-3L},  {"uA", 1e-6L}, {"nA", 1e-9L},
        {"pA", 1e-12L}, {"fA", 1e-15L}, {"aA", 1e-18L}};
    const QStringList parts = text.split(u' ');
    Shown shown;
    EXPECT_GE(parts.size(), 2) << text.toStdString();
    if (parts.size() < 2) return shown;
    shown.amperes =
        platform::StrToFloat(parts[0].toStdString()) * kUnits.at(parts[1].toStdString());
    shown.overload = parts.size() == 3 && parts[2] == "Iovl";
    return shown;
}

class Tessel32SimulatedTest : public gui_form_test::ConnectedGuiFormTest {
protected:
    // Tools > "MultiTessel32" at the service level; in the window the range's radio button and
    // the "All channels" "Read" clicked: the 32 cells, electrode 1 first.
    std::vector<Shown> ReadAll(const char* range) {
        std::vector<Shown> cells;
        form->RunModal = [&](QDialog& dialog) {
            auto* window = dynamic_cast<TMultiTessel32form*>(&dialog);
            ASSERT_NE(window, nullptr);
            window->resize(700, 420);
            window->show();
            QApplication::processEvents();
            for (QRadioButton* radio : window->findChildren<QRadioButton*>())
                if (radio->text() == range)  // on its indicator: the button spans its group
                    grid_test::MouseClick(radio, QPoint(radio->height() / 2, radio->height() / 2));
            std::vector<QPushButton*> reads;
            for (QPushButton* button : window->findChildren<QPushButton*>())
                if (button->text() == "Read") reads.push_back(button);
            ASSERT_EQ(reads.size(), 2u);  // one electrode, then all channels
            grid_test::MouseClick(reads[1], reads[1]->rect().center());
            auto* grid = window->findChild<QTableWidget*>("Tessel32grid");
            ASSERT_NE(grid, nullptr);
            for (std::size_t e = 1; e <= kElectrodes; ++e) {
                // Column (e - 1) div 8, below the captions' row.
                const QTableWidgetItem* item =
                    grid->item(static_cast<int>((e - 1) % 8) + 1, static_cast<int>((e - 1) / 8));
                EXPECT_NE(item, nullptr) << "electrode " << e;
                cells.push_back(item == nullptr ? Shown{} : ParseCell(item->text()));
            }
            window->close();
        };
        ProgramParameterFramework().AccessLevel = 2;
        form->UpdateActions();
        QAction* action = form->ToolAction("MultiTessel32");
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        form->RunModal = nullptr;
        return cells;
    }
};

// The Randles cell (100 ohm + 1 kohm) on at 0.5 V on the 1 mA range: each electrode shows its
// own cell's current, the cell's twin 0.5 V / 1.1 kohm, three of their own 10 kohm, 100 kohm
// and 100 ohm; only the last, 5 mA, is marked as an overload. With the cell off the 1 nA range
// shows no current and no mark anywhere. Hand-worked currents, within a count of the range.
TEST_F(Tessel32SimulatedTest, AllChannelsReadShowEachElectrodesCurrentAndOnlyItsOverloads) {
    MakeConnected(1366, 768);
    Ttorvane0& channel = form->GetChannel(0);
    channel.InstrumentControl().SetPotential(0.5L);
    channel.InstrumentControl().SetCellConnection(1, true);
    answers->Module().SetElectrodeCell(9, CellModel::Resistor(1e4L));
    answers->Module().SetElectrodeCell(20, CellModel::Resistor(1e5L));
    answers->Module().SetElectrodeCell(32, CellModel::Resistor(100));
    std::map<std::size_t, long double> own = {{9, 0.5L / 1e4L}, {20, 0.5L / 1e5L}};

    const std::vector<Shown> on = ReadAll("1mA");
    ASSERT_EQ(on.size(), kElectrodes);
    for (std::size_t e = 1; e <= kElectrodes; ++e) {
        SCOPED_TRACE("electrode " + std::to_string(e));
        if (e == 32) {
            EXPECT_TRUE(on[e - 1].overload);
            continue;
        }
        const long double amperes = own.contains(e) ? own[e] : 0.5L / 1100;
        EXPECT_FALSE(on[e - 1].overload);
        // A count of the 1 mA range is about 0.13 uA.
        EXPECT_NEAR(static_cast<double>(on[e - 1].amperes), static_cast<double>(amperes), 2e-7);
    }

    channel.InstrumentControl().SetCellConnection(1, false);
    const std::vector<Shown> off = ReadAll("1nA");
    ASSERT_EQ(off.size(), kElectrodes);
    for (std::size_t e = 1; e <= kElectrodes; ++e) {
        SCOPED_TRACE("electrode " + std::to_string(e));
        EXPECT_FALSE(off[e - 1].overload);
        EXPECT_NEAR(static_cast<double>(off[e - 1].amperes), 0.0, 2e-13);
    }
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

}  // namespace
