/*
 * Asks for a resistance and, on "Apply", runs the ohmic drop correction in place on the line given
 * through SetData, closing as accepted once that succeeds.
 */
#include "analysis/ui/ir_correction_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/ohmic_drop.h"
#include "analysis/ui/analysis_window_parts.h"
#include "parameters/ui/tkedit.h"

TIRcorrForm::TIRcorrForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Correct for ohmic drop"));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("Resistance"), this));
    Kedit1_ = new TKedit(this);
    Kedit1_->valueFormat = "#0.###";
    Kedit1_->min_value = kOhmicDropResistanceMin;
    Kedit1_->max_value = kOhmicDropResistanceMax;
    Kedit1_->Setvalue(kOhmicDropResistanceStart);
    row->addWidget(Kedit1_);
    row->addWidget(new QLabel(QStringLiteral("Ohm"), this));
    top->addLayout(row);
    Button1_ = new QPushButton(QStringLiteral("Apply"), this);
    top->addWidget(Button1_);
    connect(Button1_, &QPushButton::clicked, this, &TIRcorrForm::Button1Click);
}

void TIRcorrForm::SetData(TZtLine& line) { line_ = &line; }

void TIRcorrForm::Button1Click() {
    if (!Kedit1_->Validate()) return;
    // With no line set there is nothing to correct and the dialog just accepts. When the guarded
    // correction reports failure, the early return skips accept(), so the user can type another
    // resistance and apply again.
    if (line_ &&
        !RunGuarded(Messages, this, [this] { CorrectOhmicDrop(*line_, Kedit1_->value()); }))
        return;
    accept();
}
