/*
 * Lets the user edit three settings of a parameter set through two radio groups and a check box.
 * SetParameters remembers the set and loads the controls from its working values; from then on the
 * controls hold the edits until Button1Click copies them back. Closing by another route leaves the
 * set as it was.
 */
#include "analysis/ui/fit_options.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "graph/ui/radio_group.h"
#include "parameters/g_database.h"

namespace {

// The order matters: the chosen item's index is stored unchanged as "optimize mode", so moving a
// caption would change the meaning of values already stored. The weight captions follow the same
// rule.
constexpr const char* kOptimizeItems[] = {"Z' and Z''", "Zabs", "Z'", "Z''", "phase"};
constexpr const char* kWeightItems[] = {
    "equal for each point", "proportional to absolute impedance", "proportional to value"};

}  // namespace

TfitoptionForm::TfitoptionForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Define fitting options");
    auto* layout = new QVBoxLayout(this);
    optimizeRadioGroup = new RadioGroup("Optimize", kOptimizeItems, 1, this);
    optimizeRadioGroup->setObjectName("optimizeRadioGroup");
    weightRadioGroup = new RadioGroup("Error weight", kWeightItems, 1, this);
    weightRadioGroup->setObjectName("weightRadioGroup");
    auto* constraints = new QGroupBox("Fit paramater constraints", this);
    auto* constraintsLayout = new QVBoxLayout(constraints);
    negvaluesCheckBox = new QCheckBox("allow negative values", constraints);
    negvaluesCheckBox->setObjectName("negvaluesCheckBox");
    constraintsLayout->addWidget(negvaluesCheckBox);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("Button1");
    layout->addWidget(optimizeRadioGroup);
    layout->addWidget(weightRadioGroup);
    layout->addWidget(constraints);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &TfitoptionForm::Button1Click);
}

void TfitoptionForm::SetParameters(Tmethodparameters& set) {
    set_ = &set;
    // The index is rebuilt before parameters are looked up by name, here and again before writing
    // back.
    set.RebuildIndex();
    optimizeRadioGroup->SetItemIndex(set.ParamByName("optimize mode").Working.IntValue);
    weightRadioGroup->SetItemIndex(set.ParamByName("weight mode").Working.IntValue);
    negvaluesCheckBox->setChecked(set.ParamByName("allow negative").Working.Flag);
}

void TfitoptionForm::Button1Click() {
    // Without an earlier SetParameters call there is nothing to write, and OK just closes the
    // dialog.
    if (set_) {
        set_->RebuildIndex();
        set_->ParamByName("optimize mode").Working.IntValue = optimizeRadioGroup->ItemIndex();
        set_->ParamByName("weight mode").Working.IntValue = weightRadioGroup->ItemIndex();
        set_->ParamByName("allow negative").Working.Flag = negvaluesCheckBox->isChecked();
    }
    accept();
}
