/*
 * Evaluates current interrupt measurements in a dialog: the user sets a period, an interpolation
 * and a data range, and "Apply" passes them with the signal source to view_. ShowEvaluation then
 * copies the transient, the fitted decay and the memo lines from view_ to the graph and the text
 * box. The two containers are chained, so the graph is given only signaldata_ and draws the fit
 * with it. The source and the message sink are held by reference and must outlive the dialog.
 */
#include "analysis/ui/current_interrupt_view.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <array>
#include <exception>

#include "analysis/ui/analysis_window_kit.h"
#include "graph/ui/radio_group.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "parameters/ui/dialog_buttons.h"
#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"

namespace {

// Button1Click picks the fit by position, with index 1 meaning exponential, so the order must not
// change alone.
constexpr std::array<const char*, 2> kInterpolationItems = {"linear", "exponential"};
// The period is in milliseconds, as the label beside the field says.
constexpr NumberFieldSpec kPeriodField{1.0L, 0.5L, 1000.0L, "#0.0##"};

// Projection 1 plots the potential (z) on the vertical axis, so its unit "V" is the Y unit.
const GraphSetup kTransientGraph{
    "Current interrupt", {"time", "s"}, {"Current", "V"}, {"Potential", "V"}};

// The transient and its fitted decay have x time and z potential; projection 1 plots z.
constexpr std::int32_t kTimeAgainstPotential = 1;

}  // namespace

// Creates the containers before the graph that draws them. No evaluation runs here; the graph and
// the memo stay empty until "Apply" is pressed.
TCurrIntrView::TCurrIntrView(ICurrentInterruptSource& source, platform::IMessageSink& messages,
                             QWidget* parent)
    : QDialog(parent),
      source_(source),
      messages_(messages),
      view_(messages),
      signaldata_(std::make_unique<TZtdata>()),
      fitdata_(std::make_unique<TZtdata>()) {
    setWindowTitle(QStringLiteral("Current interrupt"));
    // New containers come with demo curves, which have to go before the graph is shown.
    signaldata_->Clear();
    fitdata_->Clear();
    signaldata_->SetSlaveContainer(fitdata_.get());
    // Gives the fitted decay an appearance separate from that of the measured transient.
    fitdata_->SetOwnOutlook(true);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    BuildToolBar(bar);
    layout->addWidget(bar);

    auto* middle = new QHBoxLayout();
    ztGraph1_ = new TZtGraph(this);
    ztGraph1_->setObjectName(QStringLiteral("ZtGraph1"));
    ztGraph1_->setMinimumSize(480, 320);
    ApplyGraphSetup(*ztGraph1_, kTransientGraph);
    ztGraph1_->Graphattributes().mlegends.projection = kTimeAgainstPotential;
    ztGraph1_->SetDataContainer(signaldata_.get());
    middle->addWidget(ztGraph1_, 1);

    auto* panel2 = new QVBoxLayout();
    radioGroup1_ = new RadioGroup(QStringLiteral("interpolation"), kInterpolationItems, 1, this);
    radioGroup1_->setObjectName(QStringLiteral("RadioGroup1"));
    radioGroup1_->SetItemIndex(0);
    panel2->addWidget(radioGroup1_);
    auto* range = new QGroupBox(QStringLiteral("data range"), this);
    range->setObjectName(QStringLiteral("datarangeGroupBox"));
    auto* rangeLayout = new QHBoxLayout(range);
    comboBox2_ = new QComboBox(range);
    comboBox2_->setObjectName(QStringLiteral("ComboBox2"));
    // Only the index of the choice reaches the evaluation, not its text: "25" is passed on as 1.
    // Reordering or inserting entries would change what a selection means there.
    comboBox2_->addItems(
        {QStringLiteral("all"), QStringLiteral("25"), QStringLiteral("10"), QStringLiteral("3")});
    comboBox2_->setCurrentIndex(0);
    rangeLayout->addWidget(comboBox2_);
    rangeLayout->addWidget(new QLabel(QStringLiteral("pnts"), range));
    comboBox1_ = new QComboBox(range);
    comboBox1_->setObjectName(QStringLiteral("ComboBox1"));
    comboBox1_->hide();  // never used
    panel2->addWidget(range);
    memo1_ = new QPlainTextEdit(this);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setReadOnly(true);
    memo1_->setMinimumWidth(230);
    panel2->addWidget(memo1_, 1);
    middle->addLayout(panel2);
    layout->addLayout(middle, 1);

    auto* panel1 = new QHBoxLayout();
    panel1->addWidget(new QLabel(QStringLiteral("Period"), this));
    periodedit_ = MakeNumberField(this, "Periodedit", kPeriodField);
    panel1->addWidget(periodedit_);
    panel1->addWidget(new QLabel(QStringLiteral("ms"), this));
    panel1->addStretch(1);
    button1_ = new QPushButton(QStringLiteral("Apply"), this);
    button2_ = new QPushButton(QStringLiteral("Close"), this);
    panel1->addWidget(button1_);
    panel1->addWidget(button2_);
    layout->addLayout(panel1);
    connect(button1_, &QPushButton::clicked, this, &TCurrIntrView::Button1Click);
    connect(button2_, &QPushButton::clicked, this, &TCurrIntrView::Button2Click);
    // Push buttons in a QDialog are auto-default, so Enter typed in the period field could press
    // one of them. The call stands last, when all buttons exist.
    KeepEnterFromButtons(*this);
}

// The graph is a child widget and is deleted only after the members, so it must release
// signaldata_ before that container is destroyed.
TCurrIntrView::~TCurrIntrView() { ztGraph1_->SetDataContainer(nullptr); }

void TCurrIntrView::SetGraphMenu(QMenu* menu) { ztGraph1_->SetPopupMenu(menu); }

// The bar has to be a QToolBar, since the cast is not checked; the constructor, its one caller,
// passes one.
void TCurrIntrView::BuildToolBar(QWidget* bar) {
    auto* tools = static_cast<QToolBar*>(bar);
    connect(tools->addAction(QStringLiteral("Rescale")), &QAction::triggered, this,
            &TCurrIntrView::rescaleToolButton1Click);
    connect(tools->addAction(QStringLiteral("Options")), &QAction::triggered, this,
            &TCurrIntrView::OptionToolButtonClick);
    connect(tools->addAction(QStringLiteral("Copy plot")), &QAction::triggered, this,
            &TCurrIntrView::copyToolButtonClick);
    connect(tools->addAction(QStringLiteral("Copy result")), &QAction::triggered, this,
            &TCurrIntrView::ToolButton1Click);
}

// Runs one evaluation. A period that is not accepted ends it before anything changes, so the
// previous curves and memo stay.
void TCurrIntrView::Button1Click() {
    if (!TakeFieldValue(*periodedit_, "Period", messages_)) return;
    // Index 1 alone selects the exponential fit; any other index, also that of no selection, gives
    // the linear one.
    const CurrentInterruptFit fit = radioGroup1_->ItemIndex() == 1
                                        ? CurrentInterruptFit::Exponential
                                        : CurrentInterruptFit::Linear;
    // Both buttons are blocked so that the evaluation can neither be started twice nor the dialog
    // closed with "Close" while it runs.
    button1_->setEnabled(false);
    button2_->setEnabled(false);
    try {
        view_.Apply(periodedit_->value(), fit, comboBox2_->currentIndex(), source_);
    } catch (const std::exception& e) {
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
    }
    // Placed after the catch block, so the buttons come back after a failed evaluation as well.
    // The display is then refreshed too, from whatever view_ holds at that point.
    button1_->setEnabled(true);
    button2_->setEnabled(true);
    ShowEvaluation();
}

void TCurrIntrView::ShowEvaluation() {
    signaldata_->Clear();
    fitdata_->Clear();
    signaldata_->AssignLine(1, view_.Transient(), false);
    fitdata_->AssignLine(1, view_.FittedDecay(), false);
    signaldata_->Notify(TZtContainer::kNotifyChanged);
    ShowMemoLines(*memo1_, view_.Memo());
    ztGraph1_->Autoscale();
    ztGraph1_->Refresh();
}

void TCurrIntrView::Button2Click() { close(); }

// Brings the full curves back into view without a new evaluation.
void TCurrIntrView::rescaleToolButton1Click() { ztGraph1_->Autoscale(); }

void TCurrIntrView::OptionToolButtonClick() { ztGraph1_->ShowClientOptions(); }

void TCurrIntrView::copyToolButtonClick() { ztGraph1_->CopyToClipboard(); }

// Takes the text from the memo box, so it copies what the last evaluation displayed.
void TCurrIntrView::ToolButton1Click() { CopyMemo(*memo1_); }
