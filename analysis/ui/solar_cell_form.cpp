/*
 * Runs a solar cell analysis on a result and shows the measured curve, the model curve and a text
 * report. SetData must come first: it hands the result to analysis_ and fills the two fields from
 * it. calcButtonClick moves the field values and the chosen model back into analysis_ and
 * calculates. ShowLines is the single way from analysis_ to the screen, used by SetData, by the
 * end of a calculation and by the OnRedraw callback.
 */
#include "analysis/ui/solar_cell_form.h"

#include <QFormLayout>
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
#include "data/kxresultfiles_result.h"
#include "graph/ui/radio_group.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"

namespace {

// The position of an item is cast to SolarCellModel in calcButtonClick, so the order here must
// match the values of that enumeration.
constexpr std::array<const char*, 3> kModelItems = {"basic model", "include Rs, Rp",
                                                    "direct (no model)"};
constexpr NumberFieldSpec kAreaField{1.0L, -2.0L, 100000.0L, "#0.0#####"};
constexpr NumberFieldSpec kLightField{1.0L, -2.0L, 100000.0L, "#0.0######"};

const GraphSetup kSolarGraph{
    "Solar Cell Modelling", {"Potential", "V"}, {"Current", "A"}, {"Power", "W"}, 3, true};

// Adding the field to the layout makes it a child of the row, whatever parent it was created with,
// so the row then deletes it.
QWidget* FieldRow(QWidget* parent, TKedit* field, const char* unit) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    layout->addWidget(new QLabel(QString::fromLatin1(unit), row));
    return row;
}

}  // namespace

TSolarCellForm::TSolarCellForm(platform::IClock& clock, platform::IMessageSink& messages,
                               QWidget* parent)
    : QDialog(parent),
      messages_(messages),
      analysis_(clock, messages),
      fdata_(std::make_unique<TZtdata>()),
      fitdata_(std::make_unique<TZtdata>()) {
    setWindowTitle(QStringLiteral("Solar cell analysis"));
    fdata_->Clear();
    fitdata_->Clear();
    // The graph is given fdata_ only; the model curve in fitdata_ is reached through this link.
    fdata_->SetSlaveContainer(fitdata_.get());

    auto* layout = new QHBoxLayout(this);
    auto* panel1 = new QVBoxLayout();
    modeRadioGroup_ = new RadioGroup(QStringLiteral("Select model"), kModelItems, 1, this);
    modeRadioGroup_->setObjectName(QStringLiteral("modeRadioGroup"));
    modeRadioGroup_->SetItemIndex(0);
    panel1->addWidget(modeRadioGroup_);
    auto* parameters = new QGroupBox(QStringLiteral("Parameters"), this);
    parameters->setObjectName(QStringLiteral("Setparametergroup"));
    auto* form = new QFormLayout(parameters);
    kedit1_ = MakeNumberField(parameters, "Kedit1", kAreaField);
    kedit2_ = MakeNumberField(parameters, "Kedit2", kLightField);
    form->addRow(QStringLiteral("Cell area"), FieldRow(parameters, kedit1_, "m^2"));
    form->addRow(QStringLiteral("Light intensity"), FieldRow(parameters, kedit2_, "W/m^2"));
    panel1->addWidget(parameters);
    auto* panel4 = new QHBoxLayout();
    button1_ = new QPushButton(QStringLiteral("Copy result"), this);
    calcButton_ = new QPushButton(QStringLiteral("Calculate"), this);
    panel4->addWidget(button1_);
    panel4->addWidget(calcButton_);
    panel1->addLayout(panel4);
    auto* reportBox = new QGroupBox(QStringLiteral("Analysis results"), this);
    reportBox->setObjectName(QStringLiteral("Reportbox"));
    auto* reportLayout = new QVBoxLayout(reportBox);
    reportMemo_ = new QPlainTextEdit(reportBox);
    reportMemo_->setObjectName(QStringLiteral("reportMemo"));
    reportMemo_->setReadOnly(true);
    reportLayout->addWidget(reportMemo_);
    panel1->addWidget(reportBox, 1);
    closeButton_ = new QPushButton(QStringLiteral("Close"), this);
    panel1->addWidget(closeButton_);
    layout->addLayout(panel1);

    auto* panel2 = new QVBoxLayout();
    toolBar1_ = new QToolBar(this);
    toolBar1_->setObjectName(QStringLiteral("ToolBar1"));
    panel2->addWidget(toolBar1_);
    solargraph_ = new TZtGraph(this);
    solargraph_->setObjectName(QStringLiteral("solargraph"));
    solargraph_->setMinimumSize(520, 380);
    solargraph_->SetDataContainer(fdata_.get());
    panel2->addWidget(solargraph_, 1);
    layout->addLayout(panel2, 1);

    analysis_.OnRedraw = [this] { ShowLines(); };
    connect(calcButton_, &QPushButton::clicked, this, &TSolarCellForm::calcButtonClick);
    connect(button1_, &QPushButton::clicked, this, &TSolarCellForm::Button1Click);
    connect(closeButton_, &QPushButton::clicked, this, &TSolarCellForm::closeButtonClick);
}

// The callback captures this form, so it is cleared before the members go away. The graph is a
// child widget that outlives fdata_, as the base class deletes it later, so it must drop the
// container here.
TSolarCellForm::~TSolarCellForm() {
    analysis_.OnRedraw = nullptr;
    solargraph_->SetDataContainer(nullptr);
}

void TSolarCellForm::SetData(TD_result& result, std::uint8_t plotMode) {
    toolBar1_->hide();
    // The index is rebuilt before "Solarcell" is looked up by name below.
    result.OptionSet.RebuildIndex();
    fitdata_->SetOwnOutlook(true);
    analysis_.SetData(result, plotMode, &result.OptionSet.ParamByName("Solarcell"));
    // The fields are filled after analysis_ has received the result, so they show the values it
    // holds for this result.
    kedit1_->Setvalue(analysis_.CellArea);
    kedit2_->Setvalue(analysis_.LightIntensity);
    ApplyGraphSetup(*solargraph_, kSolarGraph);
    solargraph_->SelectWindow();
    ShowLines();
    // Comes after ShowLines, because the axes can only be fitted once the lines are in the
    // containers.
    solargraph_->Autoscale();
}

void TSolarCellForm::SetGraphMenu(QMenu* menu) { solargraph_->SetPopupMenu(menu); }

void TSolarCellForm::calcButtonClick() {
    // If a field is refused, the method ends before analysis_ is changed, so the earlier values,
    // curves and report stay.
    if (!TakeFieldValues({{kedit1_, "Cell area"}, {kedit2_, "Light intensity"}}, messages_)) return;
    analysis_.CellArea = kedit1_->value();
    analysis_.LightIntensity = kedit2_->value();
    analysis_.Model = static_cast<SolarCellModel>(modeRadioGroup_->ItemIndex());
    // While busy, the model, the fields and the calculate and close buttons are locked, so their
    // input cannot change during the run.
    SetBusy(true);
    try {
        analysis_.Calculate();
    } catch (const std::exception& e) {
        // The exception ends here as a message, so the controls are enabled again and ShowLines
        // still brings the display in line with what analysis_ holds.
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
    }
    SetBusy(false);
    ShowLines();
}

void TSolarCellForm::Button1Click() { CopyMemo(*reportMemo_); }

void TSolarCellForm::closeButtonClick() { close(); }

// Copies both curves from analysis_ into the displayed containers, then notifies and redraws. It
// may run in the middle of a calculation through OnRedraw, so it must not start one itself.
void TSolarCellForm::ShowLines() {
    fdata_->AssignLine(1, analysis_.Data(), false);
    fitdata_->AssignLine(1, analysis_.ModelLine(), false);
    fdata_->Notify(TZtContainer::kNotifyChanged);
    ShowMemoLines(*reportMemo_, analysis_.Report());
    solargraph_->Refresh();
}

void TSolarCellForm::SetBusy(bool busy) {
    // "Copy result" is not in the list and stays usable, as it only copies the text of the memo.
    for (QWidget* control : std::initializer_list<QWidget*>{calcButton_, modeRadioGroup_, kedit1_,
                                                            kedit2_, closeButton_})
        control->setEnabled(!busy);
}
