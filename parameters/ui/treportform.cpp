/*
 * Edits the two texts of a report group's child set on a pair of memo pages. EditReport drives the
 * sequence: build the dialog, load, run it, store the remarks. Loading has to come first because
 * it also sets report_, without which StoreRemarks does nothing. On the way in a text passes
 * through ReportTextForDisplay and then MemoText; on the way out the remarks pass through CrLfText
 * and then StoredReportText.
 */
#include "parameters/ui/treportform.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include "parameters/active_channel.h"
#include "parameters/g_database.h"
#include "parameters/parameter_dialogs.h"
#include "parameters/report_text.h"

namespace {

constexpr std::uint8_t kReportSetType = 19;

// The memo holds its lines separated by LF; the stored form separates them by CR LF.
QString MemoText(const std::string& crlfText) {
    // Only the pair is replaced: "a\r\nb" becomes "a\nb", while a CR standing alone stays in the
    // text.
    return QString::fromStdString(crlfText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The document's own text: its plain-text form would turn a no-break space into a space and a
// Unicode line or paragraph separator typed in a remark into a line break.
std::string CrLfText(const QPlainTextEdit& memo) {
    QString text = memo.document()->toRawText();
    // Raw text separates blocks with U+2029, so these become LF first and the next step widens
    // every LF: the blocks "a" and "b" end up as "a\r\nb".
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text.replace(u'\n', QStringLiteral("\r\n")).toStdString();
}

}  // namespace

TReportForm::TReportForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Scan Report"));

    PageControl1_ = new QTabWidget(this);
    // Created without a parent; addTab below hands the page to the tab widget, which then deletes
    // it along with its memo.
    auto* remarkTabSheet = new QWidget;
    remarkMemo_ = new QPlainTextEdit(remarkTabSheet);
    remarkMemo_->setObjectName(QStringLiteral("remarkMemo"));
    auto* remarkLayout = new QVBoxLayout(remarkTabSheet);
    remarkLayout->addWidget(remarkMemo_, 1);
    remarkLayout->addSpacing(44);

    auto* processTabSheet = new QWidget;
    processreportMemo_ = new QPlainTextEdit(processTabSheet);
    processreportMemo_->setObjectName(QStringLiteral("processreportMemo"));
    processreportMemo_->setReadOnly(true);
    QPalette info = processreportMemo_->palette();
    // Only the background role changes, to the application's tooltip colour, which sets the
    // read-only page apart from the editable one.
    info.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
    processreportMemo_->setPalette(info);
    auto* Panel3 = new QFrame(processTabSheet);
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel3->setFixedHeight(44);
    auto* notes = new QVBoxLayout(Panel3);
    notes->setContentsMargins(8, 2, 8, 2);
    notes->addWidget(
        new QLabel(QStringLiteral("The process report is added automatically, after measurement "
                                  "completion. "),
                   Panel3));
    notes->addWidget(new QLabel(QStringLiteral("It is not editable by user."), Panel3));
    auto* processLayout = new QVBoxLayout(processTabSheet);
    processLayout->addWidget(processreportMemo_, 1);
    processLayout->addWidget(Panel3);

    PageControl1_->addTab(remarkTabSheet, QStringLiteral("Remarks"));
    PageControl1_->addTab(processTabSheet, QStringLiteral("Process report"));
    PageControl1_->setCurrentWidget(processTabSheet);

    auto* Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Accepting has no special meaning here: EditReport ignores the result of exec.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    auto* Panel1 = new QHBoxLayout;
    Panel1->addWidget(Button1);
    Panel1->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1_, 1);
    layout->addLayout(Panel1);
    resize(491, 368);
}

void TReportForm::LoadFromParameter(Tmethodparameter& report) {
    report_ = &report;
    // Without a child set both memos stay as they are, and StoreRemarks makes the same test before
    // writing.
    if (!report.ChildSet) return;
    Tmethodparameters& texts = *report.ChildSet;
    // StoreRemarks looks up "Remarks" in this same set without rebuilding its index again.
    texts.RebuildIndex();
    remarkMemo_->setPlainText(
        MemoText(ReportTextForDisplay(texts.ParamByName("Remarks").Working.Text)));
    processreportMemo_->setPlainText(
        MemoText(ReportTextForDisplay(texts.ParamByName("Process data").Working.Text)));
}

void TReportForm::StoreRemarks() {
    if (report_ == nullptr || !report_->ChildSet) return;
    // Converted once, so that both places below receive the identical text.
    const std::string remarks = StoredReportText(CrLfText(*remarkMemo_));
    report_->ChildSet->ParamByName("Remarks").Working.Text = remarks;
    // The scan on display carries the remarks too, whichever method was edited.
    if (IActiveChannel* channel = ActiveChannel();
        channel != nullptr && channel->ResultCount() > 0) {
        // The current index is asked for only after the count has shown that there is at least one
        // result.
        Tmethodparameters& method = channel->ResultMethodSet(channel->CurrentResultIndex());
        method.RebuildIndex();
        // The name is qualified here because the lookup starts at the whole method's set, not
        // inside its report group.
        method.ParamByName("Report.Remarks").Working.Text = remarks;
    }
}

void EditReport(Tmethodparameter& report) {
    TReportForm dialog(QApplication::activeWindow());
    dialog.LoadFromParameter(report);
    dialog.exec();
    dialog.StoreRemarks();
}

void RegisterReportDialog(ParameterDialogs& dialogs) {
    dialogs.RegisterGroupDialog(kReportSetType, EditReport);
}
