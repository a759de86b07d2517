#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/escan_sheet.h"

class QButtonGroup;
class QComboBox;
class QListWidget;
class QPushButton;
class QTableWidget;
class TkxResultlist;
class TZtContainer;
class TZtGraph;

// The content of the result page's "E scan" sheet: the active channel's E-scan results
// regrouped by frequency into `escandata`, shown against the potential as the chosen plot
// type, with the frequency and potential choices and the Mott-Schottky table. The container
// and the result lists it is given outlive the page. GUI thread only.
class EscanPage : public QWidget {
    Q_OBJECT

public:
    // results: the active channel's result list (none while there is no channel); title: the
    // result graph's title.
    EscanPage(TZtContainer& escandata, std::function<TkxResultlist*()> results,
              std::function<std::string()> title, QWidget* parent = nullptr);
    ~EscanPage() override;

    // "Update" (also when the sheet is shown and when the plot type changes).
    void UpdateClick();
    // Either potential box changed: the curves of the results between them.
    void PotentialRangeChange();
    // "All" under the potentials.
    void AllPotentialsClick();
    // A frequency's check changed: its curve shows or hides.
    void FrequencyCheckClick();
    // "All" / "None" under the frequencies.
    void CheckAllFrequencies(bool checked);
    // "Copy" of the Mott-Schottky table.
    void CopyTableClick();

    EscanPlot PlotType() const;
    QButtonGroup* PlotTypeGroup() const { return plotTypes_; }
    QListWidget* FrequencyList() const { return frequencies_; }
    QComboBox* FromBox() const { return fromBox_; }
    QComboBox* ToBox() const { return toBox_; }
    TZtGraph* Graph() const { return graph_; }
    QWidget* TablePanel() const { return tablePanel_; }
    QTableWidget* Table() const { return table_; }
    QPushButton* UpdateButton() const { return updateButton_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetAxes();
    void UpdateTable();

    TZtContainer& escandata_;
    std::function<TkxResultlist*()> results_;
    std::function<std::string()> title_;
    std::vector<MottSchottkyRow> rows_;
    bool filling_ = false;  // the page moves its own controls

    // Owned through Qt's parent chain.
    QButtonGroup* plotTypes_ = nullptr;
    QListWidget* frequencies_ = nullptr;
    QComboBox* fromBox_ = nullptr;
    QComboBox* toBox_ = nullptr;
    TZtGraph* graph_ = nullptr;
    QWidget* tablePanel_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* updateButton_ = nullptr;
};
