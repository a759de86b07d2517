#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class DirectPage;
struct DirectControls;
struct DirectDisplay;
struct DirectVisibility;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TKedit;

namespace platform {
class IMessageSink;
}

// The sheet "Direct" of the main window: the widgets over a DirectPage. A user action copies
// the widgets' values into the page, runs the control's handler and shows the page again;
// programmatic changes of the widgets run no handler. An error a handler raises goes to the
// message sink. The page and the sink outlive the widget. GUI thread only.
class DirectPageWidget : public QWidget {
    Q_OBJECT

public:
    DirectPageWidget(DirectPage& page, platform::IMessageSink& messages, QWidget* parent = nullptr);

    // Shows the page's controls, visibility and readout. A field the user is typing into
    // (focused, or holding text not yet taken) keeps what it shows.
    void Refresh();

    QComboBox* ConnectionBox() const { return connectionBox_; }
    QCheckBox* CellBox() const { return cellBox_; }
    QGroupBox* RangeGroup() const { return rangeGroup_; }
    QTabWidget* Sheets() const { return sheets_; }
    QLabel* PotentialLabel() const { return eLabel_; }
    QLabel* CurrentLabel() const { return iLabel_; }
    QLabel* OverloadLabel(int k) const { return overloads_[static_cast<std::size_t>(k)]; }
    QToolButton* HiSensButton() const { return hiSensButton_; }
    TKedit* PotentialEdit() const { return potentialEdit_; }
    QPushButton* PotentialApply() const { return potentialApply_; }
    QPushButton* CurrentApply() const { return currentApply_; }
    QLabel* NotAppliedLabel() const { return notAppliedLabel_; }

private:
    // Copies the widgets' values into the page's controls.
    void Collect();
    // A value the user takes into a field goes into the page at once, so that a refresh
    // before the next handler shows it rather than the page's older value.
    void KeepTakenValues();
    // Collect, the handler, then Refresh; an exception becomes a message.
    void Run(const std::function<void()>& handler);
    void FillRadioGroup(QGroupBox* group, QButtonGroup* buttons,
                        const std::vector<std::string>& items, int checked);
    // The steps of Refresh, from the top of the page to its last sheet.
    void ShowReadout(const DirectDisplay& d, const DirectVisibility& v);
    void ShowModeButtons(const DirectControls& c);
    void ShowCellControls(const DirectControls& c);
    void ShowSetValues(const DirectControls& c, const DirectVisibility& v);
    // The lines under the potential field while its value is not the one the instrument holds
    // (refused, or typed and not applied); empty otherwise.
    void ShowNotApplied();
    void ShowSheetTabs(const DirectVisibility& v);
    void ShowBiStatSheet(const DirectControls& c, const DirectDisplay& d);
    void ShowAcSheet(const DirectControls& c);
    void ShowExternSheet(const DirectControls& c, const DirectVisibility& v);
    void ShowIrSheet(const DirectControls& c);
    void ShowPdaSheet(const DirectControls& c);
    QWidget* BuildBiStatSheet();
    QWidget* BuildAcSheet();
    QWidget* BuildExternSheet();
    QWidget* BuildIrSheet();
    QWidget* BuildPdaSheet();

    DirectPage& page_;
    platform::IMessageSink& messages_;

    QLabel* eLabel_ = nullptr;
    QLabel* iLabel_ = nullptr;
    std::array<QLabel*, 3> overloads_{};  // "Eovl ", "Iovl ", "Ext "
    QLabel* rangeLabel_ = nullptr;
    QWidget* boosterBar_ = nullptr;
    std::array<QLabel*, 7> boosterLabels_{};
    QToolButton* dcButton_ = nullptr;
    QToolButton* acButton_ = nullptr;
    QToolButton* irCompButton_ = nullptr;
    QToolButton* hiSensButton_ = nullptr;
    QToolButton* zstatButton_ = nullptr;
    QComboBox* connectionBox_ = nullptr;
    QCheckBox* cellBox_ = nullptr;
    QGroupBox* rangeGroup_ = nullptr;
    QButtonGroup* rangeButtons_ = nullptr;
    QComboBox* stabilityBox_ = nullptr;
    QComboBox* filterBox_ = nullptr;
    TKedit* potentialEdit_ = nullptr;
    QPushButton* potentialApply_ = nullptr;
    QLabel* potentialUnit_ = nullptr;
    QLabel* notAppliedLabel_ = nullptr;
    TKedit* currentEdit_ = nullptr;
    QComboBox* currentUnit_ = nullptr;
    QPushButton* currentApply_ = nullptr;
    QSpinBox* muxSpin_ = nullptr;
    QWidget* muxControls_ = nullptr;
    QSpinBox* tesselSpin_ = nullptr;
    QWidget* tesselControls_ = nullptr;
    QCheckBox* autoERanging_ = nullptr;
    QPushButton* identifyButton_ = nullptr;
    QTabWidget* sheets_ = nullptr;
    // BiStat
    QGroupBox* biStatGroup_ = nullptr;
    QButtonGroup* biStatButtons_ = nullptr;
    TKedit* biStatEdit_ = nullptr;
    QCheckBox* scanningBox_ = nullptr;
    QLabel* biStatELabel_ = nullptr;
    QLabel* biStatILabel_ = nullptr;
    // Ac
    TKedit* amplitudeEdit_ = nullptr;
    TKedit* frequencyEdit_ = nullptr;
    QWidget* itestGroup_ = nullptr;
    QComboBox* itestWeBox_ = nullptr;
    QComboBox* itestWe2Box_ = nullptr;
    QComboBox* calStickBox_ = nullptr;
    // Extern
    QTableWidget* adcGrid_ = nullptr;
    std::array<QCheckBox*, 3> digitalOut_{};
    std::array<QCheckBox*, 2> digitalIn_{};
    TKedit* analogOut1_ = nullptr;
    TKedit* analogOut2_ = nullptr;
    QWidget* analogOut2Row_ = nullptr;
    QCheckBox* acInBox_ = nullptr;
    TKedit* acInEdit_ = nullptr;
    QCheckBox* eAtWe2Box_ = nullptr;
    QCheckBox* floatingBox_ = nullptr;
    QCheckBox* peripheralBox_ = nullptr;
    // IR /Zstat
    TKedit* compensationEdit_ = nullptr;
    QLabel* maxResistanceLabel_ = nullptr;
    // PDA
    QSpinBox* pdaSpin_ = nullptr;
    QTableWidget* pdaGrid_ = nullptr;
};
