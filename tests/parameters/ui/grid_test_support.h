#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidgetItem>
#include <cmath>
#include <memory>
#include <string>

#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "parameters/instrument_facts.h"
#include "parameters/parameter_dialogs.h"
#include "parameters/ui/g_grid.h"
#include "platform/message_sink.h"

namespace grid_test {

// The active instrument as a test sets it up; full scales follow the plain rule.
class FakeInstrument : public IInstrumentFacts {
public:
    InstrumentFacts facts;
    long double maxPotential = 10;

    InstrumentFacts Facts() const override { return facts; }
    long double MaxPotential() const override { return maxPotential; }
    long double CurrentRangeFullScale(std::uint8_t range) const override {
        return PlainInstrumentFacts().CurrentRangeFullScale(range);
    }
};

// The program-wide state the grid and its dialogs read, set up and reset for each test: the
// set factories, a recording message sink, a fake instrument and an empty dialog registry.
class ParameterWindowTest : public testing::Test {
protected:
    void SetUp() override {
        InstallParameterSetFactories(ProgramParameterFramework());
        ProgramParameterFramework().MessageSink = &sink_;
        SetActiveInstrumentFacts(&instrument_);
    }
    void TearDown() override {
        SetActiveInstrumentFacts(nullptr);
        ProgramParameterDialogs().Reset();
        ProgramParameterFramework().Reset();
        ProgramChoiceLists().Reset();
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const platform::Message& m : sink_.Messages()) texts.push_back(m.text);
        return texts;
    }

    platform::RecordingMessageSink sink_;
    FakeInstrument instrument_;
};

// Key and mouse input as a user gives it (the test programs link no Qt test module).
inline void KeyClick(QWidget* widget, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

inline void KeyClicks(QWidget* widget, const std::string& text) {
    for (char c : text) {
        const QChar character = QChar::fromLatin1(c);
        const int key = character.isLetter() ? character.toUpper().unicode() : character.unicode();
        KeyClick(widget, key, QString(character));
    }
}

inline void MouseClick(QWidget* widget, QPoint pos,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                       Qt::MouseButton button = Qt::LeftButton) {
    const QPointF local(pos);
    const QPointF global(widget->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, modifiers);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &release);
}

// 1-based row of the grid whose name cell reads name (without its "+" or blanks); 0 if none.
inline int ShownRow(Tmulticolparametergrid& grid, const std::string& name) {
    for (int r = 1; r <= grid.rowCount(); ++r) {
        const QTableWidgetItem* item = grid.item(r - 1, 0);
        if (item == nullptr) continue;
        QString label = item->text().trimmed();
        if (label.startsWith(u'+')) label.remove(0, 1);
        if (label.toStdString() == name) return r;
    }
    return 0;
}

// As ShownRow, for a row the test needs: a missing row fails the test.
inline int RowOf(Tmulticolparametergrid& grid, const std::string& name) {
    const int row = ShownRow(grid, name);
    if (row == 0) ADD_FAILURE() << "no row " << name;
    return row;
}

inline std::string CellText(Tmulticolparametergrid& grid, int col, int row) {
    const QTableWidgetItem* item = grid.item(row - 1, col);
    return item != nullptr ? item->text().toStdString() : std::string();
}

inline void ClickCell(Tmulticolparametergrid& grid, int col, int row) {
    const QRect cell = grid.visualRect(grid.model()->index(row - 1, col));
    MouseClick(grid.viewport(), cell.center());
    QApplication::processEvents();
}

// A main method set and the dialog under test, made afresh for each test.
template <class Dialog>
class MethodDialogTest : public ParameterWindowTest {
protected:
    void SetUp() override {
        ParameterWindowTest::SetUp();
        method_ = std::make_unique<Tmainmethodparameters>();
        method_->RebuildIndex();
        dialog_ = std::make_unique<Dialog>();
    }
    void TearDown() override {
        dialog_.reset();
        method_.reset();
        ParameterWindowTest::TearDown();
    }

    std::unique_ptr<Tmainmethodparameters> method_;
    std::unique_ptr<Dialog> dialog_;
};

// Clicks the value cell of the named row in a grid showing method, as a user opens a dialog.
inline void ClickMethodRow(Tmethodparameters& method, const std::string& name) {
    Tmulticolparametergrid grid;
    grid.resize(420, 2600);
    grid.Setparametersource(&method);
    grid.show();
    ClickCell(grid, 1, RowOf(grid, name));
    grid.Setparametersource(nullptr);
}

}  // namespace grid_test
