#pragma once

#include <QDialog>
#include <string>

class ParameterDialogs;
class QPlainTextEdit;
class QTabWidget;
class Tmethodparameter;

// The modal "Scan Report" dialog: shows a method's process report (read-only) and lets the
// user edit the remarks of the scan, both from the child set of its "Report" group. The
// remarks are stored however the dialog closes (there is no Cancel), into the edited set and
// into the method set of the active channel's current result, so the scan on display carries
// them too. The parameter is not owned and must outlive the dialog. GUI thread only.
class TReportForm : public QDialog {
    Q_OBJECT

public:
    explicit TReportForm(QWidget* parent = nullptr);

    // Fills both pages from the parameter's child set.
    void LoadFromParameter(Tmethodparameter& report);
    // Stores the remarks (the process report is never written).
    void StoreRemarks();

    QPlainTextEdit* RemarkMemo() const { return remarkMemo_; }
    QPlainTextEdit* ProcessReportMemo() const { return processreportMemo_; }
    QTabWidget* Pages() const { return PageControl1_; }

private:
    Tmethodparameter* report_ = nullptr;  // not owned
    // Owned by the dialog through Qt's parent chain.
    QTabWidget* PageControl1_ = nullptr;
    QPlainTextEdit* remarkMemo_ = nullptr;
    QPlainTextEdit* processreportMemo_ = nullptr;
};

// Runs the dialog modally on a "Report" group parameter and stores the remarks.
void EditReport(Tmethodparameter& report);
// Registers EditReport for the report groups (child set type 19).
void RegisterReportDialog(ParameterDialogs& dialogs);
