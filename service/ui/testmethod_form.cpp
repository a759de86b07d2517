/*
 * Fills a list with the texts of TestMethodItems and, on a double click, turns the selected text
 * back into its number through TestMethodNumber. The shown text is the only key, so it must stay
 * one which that lookup knows.
 */
#include "service/ui/testmethod_form.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "service/test_method_list.h"
#include "service/ui/service_tab_kit.h"

TtestmethodForm::TtestmethodForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("testmethodForm"));
    setWindowTitle(QStringLiteral("Dblclick method to load"));
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    listBox1_ = new QListWidget(this);
    listBox1_->setObjectName(QStringLiteral("ListBox1"));
    for (std::string_view item : TestMethodItems()) listBox1_->addItem(Text(item));
    layout->addWidget(listBox1_);
    connect(listBox1_, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    resize(260, 420);
}

void TtestmethodForm::ListBox1DblClick() {
    const QListWidgetItem* item = listBox1_->currentItem();
    if (item == nullptr || !item->isSelected()) return;
    const std::int32_t number = TestMethodNumber(item->text().toStdString());
    // A negative answer leaves the dialog open and chosenNumber_ as it was.
    if (number < 0) return;
    chosenNumber_ = number;
    accept();
}
