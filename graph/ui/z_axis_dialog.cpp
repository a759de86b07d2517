/*
 * Builds the modal form that edits one axis and carries its values both ways. LoadAxis turns the
 * axis settings into an AxisFormValues and spreads that over the controls; ApplyToAxis gathers the
 * controls into the same struct and hands it to ApplyAxisForm, whose exceptions become a message
 * and a false result. Both buttons go through ApplyToAxis and redraw the graph only when it
 * succeeded. LoadAxis has to run before the buttons are used, since the constructor leaves the
 * fields empty.
 */
#include "graph/ui/z_axis_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>

#include "graph/graph_dialog_host.h"
#include "graph/graph_dialog_rules.h"
#include "graph/ui/form_helpers.h"
#include "graph/ui/number_keys.h"
#include "graph/ui/radio_group.h"
#include "graph/z_pars.h"

namespace {}  // namespace

Taxisdialog::Taxisdialog(IGraphDialogHost& graph, Taxisparameters& axis, QWidget* parent)
    : QDialog(parent), graph_(graph), axis_(axis) {
    setWindowTitle(QStringLiteral("axisdialog"));
    ShowError = [this](const std::string& message) {
        QMessageBox::warning(this, windowTitle(), ToQString(message));
    };
    auto* layout = new QVBoxLayout(this);
    title_ = Named(new QLabel, "titleLabel");
    layout->addWidget(title_);

    auto* middle = new QHBoxLayout;
    auto* typeColumn = new QVBoxLayout;
    axisType_ = Named(new RadioGroup(QStringLiteral("Axis type"), kAxisTypeItems, 1), "axistype");
    typeColumn->addWidget(axisType_);
    expression_ = Named(new QLineEdit, "expression");
    // Display only: nothing in the form enables this field again, though ApplyToAxis still sends
    // its text back.
    expression_->setEnabled(false);
    typeColumn->addWidget(expression_);
    middle->addLayout(typeColumn);

    auto* scaling = new QGroupBox(QStringLiteral("Scaling"));
    auto* scalingLayout = new QVBoxLayout(scaling);
    // Both buttons get the group box as parent, so Qt unchecks one when the other is checked; the
    // axis type buttons have another parent and are not affected.
    automatic_ = Named(new QRadioButton(QStringLiteral("Automatic")), "Automatic");
    manual_ = Named(new QRadioButton(QStringLiteral("Manual")), "Manual");
    scalingLayout->addWidget(automatic_);
    scalingLayout->addWidget(manual_);
    auto* range = new QFormLayout;
    min_ = Named(new QLineEdit, "min");
    max_ = Named(new QLineEdit, "max");
    TypeCommasAsPoints(*min_);
    TypeCommasAsPoints(*max_);
    range->addRow(QStringLiteral("min"), min_);
    range->addRow(QStringLiteral("max"), max_);
    scalingLayout->addLayout(range);
    scalingLayout->addStretch();
    middle->addWidget(scaling);
    layout->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    auto* update = Named(new QPushButton(QStringLiteral("update graph")), "updateButton");
    auto* close = Named(new QPushButton(QStringLiteral("close")), "closeButton");
    connect(update, &QPushButton::clicked, this, &Taxisdialog::UpdateGraphClick);
    connect(close, &QPushButton::clicked, this, &Taxisdialog::CloseClick);
    buttons->addStretch();
    buttons->addWidget(update);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

void Taxisdialog::LoadAxis() {
    const AxisFormValues form = AxisFormFor(axis_);
    title_->setText(QStringLiteral("set options for ") + ToQString(axis_.AxisCaption));
    automatic_->setChecked(form.automatic);
    manual_->setChecked(!form.automatic);
    axisType_->SetItemIndex(form.item);
    // Kept beside the controls because none of them holds it; ApplyToAxis hands it back unchanged.
    fixedTransform_ = form.fixedTransform;
    axisType_->setEnabled(!fixedTransform_);
    expression_->setText(ToQString(form.expression));
    min_->setText(ToQString(form.minText));
    max_->setText(ToQString(form.maxText));
}

bool Taxisdialog::ApplyToAxis() {
    AxisFormValues form;
    form.automatic = automatic_->isChecked();
    form.item = axisType_->ItemIndex();
    form.fixedTransform = fixedTransform_;
    form.expression = expression_->text().toStdString();
    form.minText = min_->text().toStdString();
    form.maxText = max_->text().toStdString();
    try {
        ApplyAxisForm(form, axis_);
    } catch (const std::exception& e) {
        // ShowError may have been set to an empty function; the false result is then the only sign
        // of failure.
        if (ShowError) ShowError(e.what());
        return false;
    }
    return true;
}

void Taxisdialog::UpdateGraphClick() {
    if (ApplyToAxis()) graph_.Refresh();
}

void Taxisdialog::CloseClick() {
    // Leaving here keeps the dialog open with the text as typed, ready for correction.
    if (!ApplyToAxis()) return;
    graph_.Refresh();
    accept();
}

void EditAxis(IGraphDialogHost& graph, Taxisparameters& axis, QWidget* parent) {
    // Lives on the stack, so the form and its child widgets are freed when exec returns. Leaving
    // with Escape runs neither button's handler and applies nothing.
    Taxisdialog form(graph, axis, parent);
    form.LoadAxis();
    form.exec();
}
