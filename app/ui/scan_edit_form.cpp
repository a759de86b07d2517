/*
 * Shows one scan's parameter set in a grid that cannot be edited and lets its title be changed.
 * ShowScan points the dialog at a set and fills the grid and the edit from it; until then
 * Button1Click does nothing. The title goes back to that same set through SetScanTitle, and an
 * exception from it ends as an error message.
 */
#include "app/ui/scan_edit_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "app/scan_properties.h"
#include "parameters/g_database.h"
#include "parameters/ui/g_grid.h"
#include "platform/message_sink.h"

TScaneditForm::TScaneditForm(platform::IMessageSink& messages, QWidget* parent)
    : QDialog(parent, Qt::Tool), messages_(messages) {
    setObjectName("ScaneditForm");
    setWindowTitle("Scan properties");
    setSizeGripEnabled(true);
    auto* top = new QWidget(this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(new QLabel("Title", top));
    edit1_ = new QLineEdit(top);
    edit1_->setObjectName("Edit1");
    topLayout->addWidget(edit1_, 1);
    button1_ = new QPushButton("Change", top);
    button1_->setObjectName("Button1");
    // QDialog makes its push buttons auto-default, so Enter in the title edit would press one.
    // With this off for both buttons, Enter neither changes the title nor closes the window.
    button1_->setAutoDefault(false);
    topLayout->addWidget(button1_);
    connect(button1_, &QPushButton::clicked, this, &TScaneditForm::Button1Click);

    panel2_ = new QWidget(this);
    panel2_->setObjectName("Panel2");
    auto* panelLayout = new QVBoxLayout(panel2_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    grid_ = new Tmulticolparametergrid(panel2_);
    panelLayout->addWidget(grid_);

    auto* bottom = new QWidget(this);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addStretch(1);
    button2_ = new QPushButton("Close", bottom);
    button2_->setObjectName("Button2");
    button2_->setAutoDefault(false);
    bottomLayout->addWidget(button2_);
    connect(button2_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(panel2_, 1);
    layout->addWidget(bottom);
    resize(420, 520);
}

void TScaneditForm::ShowScan(const std::string& caption, Tmethodparameters& method) {
    setWindowTitle(QString::fromStdString(caption));
    method_ = &method;
    grid_->methodheaders = true;
    grid_->noedit = true;
    grid_->Setparametersource(&method);
    grid_->RefreshParameterGrid();
    // A set without a "Title" empties the edit, so the title of the scan shown before cannot stay
    // there and be stored in this one.
    edit1_->setText(method.Exists("Title")
                        ? QString::fromStdString(method.ParamByName("Title").Working.Text)
                        : QString());
}

void TScaneditForm::Button1Click() {
    if (method_ == nullptr) return;
    try {
        // After a refusal the edit keeps the typed text, so it can be corrected and sent again.
        SetScanTitle(*method_, edit1_->text().toStdString());
    } catch (const std::exception& error) {
        messages_.ShowMessage(platform::MessageKind::Error,
                              std::string("cannot change the title: ") + error.what());
    }
}

void TScaneditForm::mousePressEvent(QMouseEvent* event) {
    // Qt brings only presses here that no child widget has accepted.
    if (event->button() == Qt::RightButton) {
        accept();
        return;
    }
    QDialog::mousePressEvent(event);
}
