/*
 * Builds the four pages of controls and keeps them in step with one bound appearance. Binding
 * stores the graph and the appearance and then loads the controls; from there a user's change runs
 * a handler that writes to the appearance and asks the graph to refresh. The loaded_ flag
 * separates the two directions: while it is false, control signals are ignored, which covers both
 * the time before binding and the loading itself. Styles, sizes and flags are written back a whole
 * group at a time, whereas a colour is written singly through a member pointer.
 */
#include "graph/ui/data_appearance_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "graph/graph_dialog_host.h"
#include "graph/graph_dialog_rules.h"
#include "graph/ui/form_helpers.h"
#include "graph/ui/number_keys.h"
#include "graph/ui/radio_group.h"
#include "graph/z_pars.h"

namespace {

// A style group's item, when one is chosen, into a setting.
void TakeItem(const RadioGroup& group, std::int32_t& setting, std::int32_t offset = 0) {
    // A negative index means no item is chosen, and the setting then keeps its value instead of
    // taking on an invalid one. The offset serves settings that do not count from 0.
    if (group.ItemIndex() >= 0) setting = group.ItemIndex() + offset;
}

}  // namespace

DataAppearanceForm::DataAppearanceForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Data Appearance"));
    auto* layout = new QVBoxLayout(this);
    pages_ = Named(new QTabWidget(this), "PageControl1");
    pages_->addTab(BuildLinesPage(), QStringLiteral("lines"));
    pages_->addTab(BuildSymbolsPage(), QStringLiteral("symbols"));
    pages_->addTab(BuildBarsPage(), QStringLiteral("bars"));
    pages_->addTab(BuildContoursPage(), QStringLiteral("contours"));
    layout->addWidget(pages_);
    auto* close = Named(new QPushButton(QStringLiteral("close")), "closeButton");
    // Changes are already in the appearance by now, so closing has nothing to save or undo.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

QPushButton* DataAppearanceForm::ColorButton(const char* caption, const char* name,
                                             std::uint32_t Tdataoutlook::*color) {
    auto* button = Named(new QPushButton(QString::fromLatin1(caption)), name);
    // The lambda holds the member pointer, not the address of a colour, so a click acts on
    // whichever appearance is bound at that moment, even after a second binding.
    connect(button, &QPushButton::clicked, this, [this, color] { ChooseColorFor(color); });
    return button;
}

QCheckBox* DataAppearanceForm::FlagBox(const char* caption, const char* name) {
    auto* box = Named(new QCheckBox(QString::fromLatin1(caption)), name);
    // Qt emits toggled for changes made by code as well as by the user, so loading the controls
    // reaches the handler too and relies on its loaded_ check.
    connect(box, &QCheckBox::toggled, this, &DataAppearanceForm::FlagsChanged);
    return box;
}

QSpinBox* DataAppearanceForm::SizeBox(const char* name, int maximum) {
    auto* box = Named(new QSpinBox, name);
    // A spin box clamps what it is given, so a stored size above the maximum is shown as the
    // maximum, and the next change to any size writes that lower value back.
    box->setRange(0, maximum);
    TypeCommasAsPoints(*box);
    connect(box, &QSpinBox::valueChanged, this, &DataAppearanceForm::SizesChanged);
    return box;
}

QWidget* DataAppearanceForm::BuildLinesPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    // The chosen item's index is stored directly as linestyle, so the order of the items is part
    // of the setting's meaning; reordering them would change what existing values select. The
    // symbol and bar styles work the same way.
    lineStyle_ = Named(new RadioGroup(QStringLiteral("style"), kLineStyleItems, 1), "linestyle");
    connect(lineStyle_, &RadioGroup::Clicked, this, &DataAppearanceForm::StylesChanged);
    layout->addWidget(lineStyle_);
    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    lineSize_ = SizeBox("linesize", kLineWidthMax);
    form->addRow(QStringLiteral("width /pixels"), lineSize_);
    right->addLayout(form);
    right->addWidget(ColorButton("color", "linecolor", &Tdataoutlook::linecolor));
    lineColorIndexed_ = FlagBox("indexed colors", "linecolorI");
    dataGrid_ = FlagBox("data grid", "datagrid");
    bezierLines_ = FlagBox("Beziersplines", "bezierlines");
    right->addWidget(lineColorIndexed_);
    right->addWidget(dataGrid_);
    right->addWidget(bezierLines_);
    right->addStretch();
    layout->addLayout(right);
    return page;
}

QWidget* DataAppearanceForm::BuildSymbolsPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    symbolStyle_ =
        Named(new RadioGroup(QStringLiteral("style"), kSymbolStyleItems, 2), "symbolstyle");
    connect(symbolStyle_, &RadioGroup::Clicked, this, &DataAppearanceForm::StylesChanged);
    layout->addWidget(symbolStyle_);
    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    symbolSize_ = SizeBox("symbolsize", kSymbolSizeMax);
    form->addRow(QStringLiteral("size /mm"), symbolSize_);
    right->addLayout(form);
    right->addWidget(ColorButton("color", "symbolcolor", &Tdataoutlook::symbolcolor));
    symbolColorIndexed_ = FlagBox("indexed colors", "symbolcolorI");
    right->addWidget(symbolColorIndexed_);
    right->addStretch();
    layout->addLayout(right);
    return page;
}

QWidget* DataAppearanceForm::BuildBarsPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    barStyle_ = Named(new RadioGroup(QStringLiteral("style"), kBarStyleItems, 1), "barstyle");
    connect(barStyle_, &RadioGroup::Clicked, this, &DataAppearanceForm::StylesChanged);
    layout->addWidget(barStyle_, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    // The bar width shares the symbol size's upper limit, so changing that constant affects both
    // pages.
    barSize_ = SizeBox("barsize", kSymbolSizeMax);
    form->addRow(QStringLiteral("width /mm"), barSize_);
    right->addLayout(form);
    right->addWidget(ColorButton("color", "barcolor", &Tdataoutlook::barcolor));
    barColorIndexed_ = FlagBox("indexed colors", "barcolorI");
    barGradientFill_ = FlagBox("gradient fill", "bargradientfill");
    right->addWidget(barColorIndexed_);
    right->addWidget(barGradientFill_);
    right->addStretch();
    layout->addLayout(right);
    return page;
}

QWidget* DataAppearanceForm::BuildContoursPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    // The two contour colours have no "indexed colors" box beside them, unlike the line, symbol
    // and bar colours.
    left->addWidget(ColorButton("start color", "Cstartcolor", &Tdataoutlook::Cstartcolor));
    left->addWidget(ColorButton("end color", "Cendcolor", &Tdataoutlook::Cendcolor));
    dataFill_ = FlagBox("show data contours", "datafill");
    left->addWidget(dataFill_);
    left->addStretch();
    layout->addLayout(left);
    contourReference_ =
        Named(new RadioGroup(QStringLiteral("contour reference"), kContourReferenceItems, 1),
              "contourindex");
    // This group shares its handler with the three style groups, so a click here also writes their
    // items back.
    connect(contourReference_, &RadioGroup::Clicked, this, &DataAppearanceForm::StylesChanged);
    layout->addWidget(contourReference_, 0, Qt::AlignTop);
    return page;
}

void DataAppearanceForm::BindOutlook(IGraphDialogHost& graph, Tdataoutlook& outlook) {
    graph_ = &graph;
    outlook_ = &outlook;
    // Loading comes last because it reads the pointer just stored. Binding fills the controls but
    // does not refresh the graph.
    LoadOutlook();
}

void DataAppearanceForm::LoadOutlook() {
    if (outlook_ == nullptr) return;
    // Without this, setting one control would run a handler that copies its whole group back.
    // Setting the line size, for instance, would write the symbol box's old value into the
    // appearance before that setting had been read, and the load would then show the wrong size.
    loaded_ = false;
    const Tdataoutlook& o = *outlook_;
    lineStyle_->SetItemIndex(o.linestyle);
    symbolStyle_->SetItemIndex(o.symbolstyle);
    barStyle_->SetItemIndex(o.barstyle);
    // contourindex does not match the item index directly, so it is converted here, and
    // StylesChanged applies the opposite offset.
    contourReference_->SetItemIndex(ContourReferenceItem(o.contourindex));
    lineSize_->setValue(o.linesize);
    symbolSize_->setValue(o.symbolsize);
    barSize_->setValue(o.barsize);
    lineColorIndexed_->setChecked(o.linecolorI);
    dataGrid_->setChecked(o.datagrid);
    bezierLines_->setChecked(o.bezierlines);
    symbolColorIndexed_->setChecked(o.symbolcolorI);
    barColorIndexed_->setChecked(o.barcolorI);
    barGradientFill_->setChecked(o.bargradientfill);
    dataFill_->setChecked(o.datafill);
    // Set only after every control holds its value. As this line is reached only with an
    // appearance bound, the handlers can test this flag alone before using their pointers.
    loaded_ = true;
}

void DataAppearanceForm::StylesChanged() {
    if (!loaded_) return;
    TakeItem(*lineStyle_, outlook_->linestyle);
    TakeItem(*symbolStyle_, outlook_->symbolstyle);
    TakeItem(*barStyle_, outlook_->barstyle);
    // Item 0 is stored as 1, item 1 as 2, and so on.
    TakeItem(*contourReference_, outlook_->contourindex, 1);
    graph_->Refresh();
}

void DataAppearanceForm::SizesChanged() {
    if (!loaded_) return;
    // All three sizes are written whichever box changed; the others normally just get back the
    // value they were loaded with.
    outlook_->linesize = lineSize_->value();
    outlook_->symbolsize = symbolSize_->value();
    outlook_->barsize = barSize_->value();
    graph_->Refresh();
}

// A new flag needs a line here as well as in LoadOutlook. Missing here, its box would never be
// stored; missing there, the next change to any flag would overwrite the setting with the box's
// stale state.
void DataAppearanceForm::FlagsChanged() {
    if (!loaded_) return;
    Tdataoutlook& o = *outlook_;
    o.linecolorI = lineColorIndexed_->isChecked();
    o.datagrid = dataGrid_->isChecked();
    o.bezierlines = bezierLines_->isChecked();
    o.symbolcolorI = symbolColorIndexed_->isChecked();
    o.barcolorI = barColorIndexed_->isChecked();
    o.bargradientfill = barGradientFill_->isChecked();
    o.datafill = dataFill_->isChecked();
    graph_->Refresh();
}

void DataAppearanceForm::ChooseColorFor(std::uint32_t Tdataoutlook::*color) {
    if (!loaded_) return;
    // The current colour is the starting point, and no answer leaves it unchanged. The platform's
    // dialog runs its own event loop, so the form and the bound appearance must still exist when
    // it returns. ChooseColor must hold a function, since calling an empty std::function throws.
    if (const std::optional<std::uint32_t> chosen = ChooseColor(outlook_->*color, this))
        outlook_->*color = *chosen;
    // The refresh runs after a cancelled choice too.
    graph_->Refresh();
}
