/*
 * Shows the charge and current of one electrolysis line as a graph beside a read-only text report.
 * The constructor builds the widgets around an empty container, and SetData then copies the line
 * into it, scales the graph and writes the report from the same line, so picture and text agree.
 * The buttons only copy the report text or close the window.
 */
#include "analysis/ui/electrolysis_report_form.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "analysis/electrolysis.h"
#include "analysis/ui/analysis_window_kit.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"

namespace {

// Charge on the left axis, current on the right.
const GraphSetup kChargeAndCurrentGraph{
    "Charge and Current", {"time", "s"}, {"Charge", "C"}, {"Current", "A"}, 3, true};

}  // namespace

TElectrolysisReportform::TElectrolysisReportform(platform::IMessageSink& messages, QWidget* parent)
    : QDialog(parent), messages_(messages), ztdata1_(std::make_unique<TZtdata>()) {
    setWindowTitle(QStringLiteral("Electrolysis Report"));
    ztdata1_->Clear();
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    ztGraph1_ = new TZtGraph(this);
    ztGraph1_->setObjectName(QStringLiteral("ZtGraph1"));
    ztGraph1_->setMinimumSize(480, 320);
    ztGraph1_->SetDataContainer(ztdata1_.get());
    top->addWidget(ztGraph1_, 1);
    memo1_ = new QPlainTextEdit(this);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setReadOnly(true);
    memo1_->setMinimumWidth(260);
    top->addWidget(memo1_);
    layout->addLayout(top, 1);
    auto* bottom = new QHBoxLayout();
    button1_ = new QPushButton(QStringLiteral("Copy result"), this);
    button2_ = new QPushButton(QStringLiteral("Close"), this);
    bottom->addStretch(1);
    bottom->addWidget(button1_);
    bottom->addWidget(button2_);
    layout->addLayout(bottom);
    connect(button1_, &QPushButton::clicked, this, &TElectrolysisReportform::Button1Click);
    connect(button2_, &QPushButton::clicked, this, &TElectrolysisReportform::Button2Click);
}

// The graph is a child widget, which Qt deletes after this class's members, so it would outlive
// ztdata1_ for a moment. Taking the container away first keeps it from reaching freed data.
TElectrolysisReportform::~TElectrolysisReportform() { ztGraph1_->SetDataContainer(nullptr); }

void TElectrolysisReportform::SetGraphMenu(QMenu* menu) { ztGraph1_->SetPopupMenu(menu); }

// A second call replaces the first, because the container is emptied before the line goes in.
// Autoscale comes after the data, since the axis ranges depend on it.
void TElectrolysisReportform::SetData(const TZtLine& line) {
    ApplyGraphSetup(*ztGraph1_, kChargeAndCurrentGraph);
    ztdata1_->Clear();
    ztdata1_->AssignLine(1, line, true);
    ztGraph1_->SelectWindow();
    ztGraph1_->Autoscale();
    std::vector<std::string> report;
    ElectrolysisReport(line, report, messages_);
    ShowMemoLines(*memo1_, report);
}

void TElectrolysisReportform::Button1Click() { CopyMemo(*memo1_); }

void TElectrolysisReportform::Button2Click() { close(); }
