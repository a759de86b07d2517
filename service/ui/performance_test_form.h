#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/calibrate_tab.h"
#include "service/performance_test.h"

class IServiceHost;
class QAction;
class QGroupBox;
class QLabel;
class QMenuBar;
class QPagedPaintDevice;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

// The report laid out for printing: the title on every page's top in 12 point bold underlined
// Courier, then the lines in 9 point, the first bold; pages break where a page is full.
// Returns the number of pages; false-free: an empty report prints the title alone.
int PrintReport(QPagedPaintDevice& device, const std::vector<std::string>& lines);

// The performance test window on the active channel: the DC test with its report and ".kpt"
// file ("Test" page), the calibration-stick test ("Cstick" page, access level 2) and, after
// F1, the calibration steps ("Calibrate" page). An instrument with a power edition or the
// extended potential range is refused at creation (Accepted false, its message shown); the
// caller then frees the window without showing it. Created per use, shown modally; the host
// outlives it. GUI thread only: the tests block the thread, pumping once per stored result.
class TPerformancetestform : public QDialog {
    Q_OBJECT

public:
    // quickTest: the production window's quick test on the test board.
    TPerformancetestform(IServiceHost& host, bool quickTest, QWidget* parent = nullptr);
    ~TPerformancetestform() override;

    bool Accepted() const { return accepted_; }
    // The production window's quick test: its limits, caption "Quick Test".
    void QuickTest();

    // The AC test of an instrument with the FRA option (by default the calibration step
    // library's stored method 451 on dummy 4 and its R(RC) fit); none: the AC items stay
    // empty.
    void SetAcTest(std::function<std::optional<std::array<long double, 3>>()> run);
    // The impedance calibration sequence (the calibration step library's by default); false
    // when it was refused; without one the group stays disabled.
    void SetImpedanceCalibration(std::function<bool()> run);

    // --- Handlers, also for tests ---
    void Button1Click();            // "Run test" (Test)
    void CsticktestButtonClick();   // "Run test" (Cstick)
    void abortButtonClick();        // "Abort"
    void Copy1Click();              // "Report" > "Copy"
    void Save1Click();              // "Report" > "Save"
    void Print1Click();             // "Report" > "Print"
    void ShowCalibratePage();       // F1
    void trimexecuteButtonClick();  // "Offset trimming"
    void Button7Click();            // "General DC calibration"
    void GroupBox5DblClick();       // double click on "General DC calibration"
    void Button6Click();            // "Impedance  calibration"
    void ElectrometercalibClick();  // "Electrometer calibration"
    void Button5Click();            // "BiStat calibration"
    void Button4Click();            // "LinScan calibration"
    void Button3Click();            // "Apply new values"
    void Button8Click();            // "Set default"

    // The save dialog's answer ("" cancels) and the print dialog; empty: the real dialogs.
    std::function<std::string()> AskSaveName;
    std::function<bool(QPagedPaintDevice*& device)> AskPrinter;

    const std::vector<std::string>& ReportLines() const { return report_; }
    PerformanceTest& Test() { return *test_; }
    QTabWidget* PageControl() const { return pages_; }
    QPlainTextEdit* Memo1() const { return memo1_; }
    QTableWidget* ResultGrid() const { return resultGrid_; }
    QTableWidget* CstickGrid() const { return cstickGrid_; }
    QPushButton* RunTestButton() const { return runTestButton_; }
    QPushButton* CloseButton() const { return closeButton_; }
    QPushButton* AbortButton() const { return abortButton_; }
    QLabel* CaltextPanel() const { return caltextPanel_; }
    QGroupBox* Group(const char* caption) const;
    QWidget* CalibratePage() const { return calibratePage_; }
    QWidget* CstickPage() const { return cstickPage_; }
    QMenuBar* MenuBar() const { return menuBar_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTestPage();
    void BuildCstickPage();
    void BuildCalibratePage();
    QGroupBox* AddCalibrationGroup(QWidget* page, const char* caption, const char* hint,
                                   void (TPerformancetestform::*handler)());
    void FillGrid(QTableWidget& grid, const std::vector<ResultRow>& rows);
    void ShowRow(bool stick, std::int32_t row);
    void SetMenusEnabled(bool on);
    void SetCalibrationBusy(bool busy, std::string_view text);
    void EnableCalibrationGroups();
    // Runs a step; an exception is reported and the window left usable.
    void Guarded(const char* doing, const std::function<void()>& step);
    // Asks, then keeps the record as it stands beside the program's files; false: do nothing.
    bool ConfirmAndBackUp(const std::string& question);

    IServiceHost& host_;
    bool accepted_ = false;
    bool busy_ = false;
    bool calibrationBusy_ = false;
    bool abort_ = false;
    std::unique_ptr<PerformanceTest> test_;
    std::unique_ptr<CalibrateTab> calibrate_;
    std::vector<std::string> report_;

    QMenuBar* menuBar_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QWidget* testPage_ = nullptr;
    QWidget* cstickPage_ = nullptr;
    QWidget* calibratePage_ = nullptr;
    QPlainTextEdit* memo1_ = nullptr;
    QTableWidget* resultGrid_ = nullptr;
    QTableWidget* cstickGrid_ = nullptr;
    QPushButton* runTestButton_ = nullptr;
    QPushButton* cstickButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* abortButton_ = nullptr;
    QLabel* caltextPanel_ = nullptr;
    std::vector<QGroupBox*> groups_;
    QGroupBox* trimGroup_ = nullptr;
    QGroupBox* dcGroup_ = nullptr;
    std::vector<QAction*> menuActions_;
};
