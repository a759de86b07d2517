/*
 * Builds the controls of the direct page and carries values both ways between them and the page's
 * DirectControls. A user's click or choice goes through Run, which checks the typed fields, copies
 * the widgets into the controls with Collect, calls the page's handler and then calls Refresh.
 * Refresh goes the other way and sets the widgets from the page's controls, display and
 * visibility. Values the user enters without pressing a button are stored by the callbacks of
 * KeepTakenValues, so that the next Refresh does not put the old ones back. The widgets hold no
 * settings of their own beyond text still being typed.
 */
#include "app/ui/direct_page_widget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSizePolicy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <optional>

#include "app/direct_page.h"
#include "graph/ui/number_keys.h"
#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"

namespace {

// Half the last digit the potential field shows ("#0.000#"): closer values are the same.
constexpr long double kPotentialResolutionV = 5e-5L;

// Tab indexes, in the order in which the constructor adds the sheets; the two orders must stay the
// same, or ShowSheetTabs hides the wrong tab. The Ac sheet is not hidden there, but its entry
// keeps kExternSheet at 2.
enum Sheet { kBiStatSheet, kAcSheet, kExternSheet, kIrSheet, kPdaSheet };

QStringList Items(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts) list << QString::fromUtf8(text);
    return list;
}

// name: the field's component name, its object name.
TKedit* MakeEdit(const char* name, long double minValue, long double maxValue, const char* format) {
    auto* edit = new TKedit;
    edit->setObjectName(QString::fromUtf8(name));
    edit->min_value = minValue;
    edit->max_value = maxValue;
    edit->valueFormat = format;
    edit->Setvalue(0);
    return edit;
}

// A checkable button has already changed its state when clicked arrives, so Collect reads the
// state the user just chose.
QToolButton* MakeToolButton(const char* text) {
    auto* button = new QToolButton;
    button->setText(QString::fromUtf8(text));
    button->setCheckable(true);
    return button;
}

// A row of widgets in its own container, so that the row can be hidden at once.
QWidget* Row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets) layout->addWidget(widget);
    // The stretch takes the spare width, so the widgets stay together at the left instead of being
    // spread over the row.
    layout->addStretch();
    return row;
}

QLabel* Indicator(const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text));
    // An indicator starts unlit, since disabled means unlit here.
    label->setEnabled(false);
    return label;
}

// An indicator is lit by enabling it and grey while disabled. A run locks the page, and its
// children turn grey with it; a lit indicator keeps the text colour of an enabled label then,
// so that an overload during the run shows.
void ShowIndicator(QLabel* label, bool lit) {
    label->setEnabled(lit);
    const QWidget* parent = label->parentWidget();
    // The palette is built afresh from the parent's each time, so a label that is no longer lit
    // loses the colour set for it while it was lit.
    QPalette palette = parent != nullptr ? parent->palette() : label->palette();
    if (lit)
        palette.setColor(QPalette::Disabled, QPalette::WindowText,
                         palette.color(QPalette::Active, QPalette::WindowText));
    // Refresh comes on every poll; the comparison keeps it from setting an equal palette again and
    // again.
    if (!(label->palette() == palette)) label->setPalette(palette);
}

// Makes a table for display only: the rows are named ch1, ch2 and so on, and the cells have no
// items until SetCell puts the first text in.
QTableWidget* Grid(int rows, const QStringList& columns) {
    auto* grid = new QTableWidget(rows, static_cast<int>(columns.size()));
    grid->setHorizontalHeaderLabels(columns);
    QStringList rowNames;
    for (int r = 1; r <= rows; ++r) rowNames << QStringLiteral("ch%1").arg(r);
    grid->setVerticalHeaderLabels(rowNames);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setDefaultSectionSize(64);
    return grid;
}

// The user is in the field, or left text in it that was not taken: a refresh must not
// overwrite what is being typed.
bool BeingEdited(const QWidget* field) {
    if (field->hasFocus()) return true;
    // A spin box is not a QLineEdit, so the cast gives null and only the focus counts for it. A
    // number field also counts as edited after the focus has left, as long as its text is marked
    // modified.
    const auto* line = qobject_cast<const QLineEdit*>(field);
    return line != nullptr && line->isModified();
}

// The setters below leave a control alone when it shows the value already: the page is
// refreshed on every poll, and a control set anew repaints.
void ShowNumber(TKedit* edit, long double value) {
    if (BeingEdited(edit)) return;
    // Both the value and the text are compared: a field that holds the right number but shows it
    // in another form than its own format is still written again.
    if (edit->value() == value && edit->text().toStdString() == edit->FormatValue(value)) return;
    edit->Setvalue(value);
}

void ShowCount(QSpinBox* spin, int value) {
    if (!BeingEdited(spin) && spin->value() != value) spin->setValue(value);
}

void SetCell(QTableWidget* grid, int row, int column, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    const QTableWidgetItem* item = grid->item(row, column);
    // The item is null for a cell that was never filled. setItem takes ownership of the new item
    // and deletes the one it replaces, so nothing has to be freed here.
    if (item == nullptr || item->text() != shown)
        grid->setItem(row, column, new QTableWidgetItem(shown));
}

void ShowTab(QTabWidget* tabs, int index, bool visible) {
    // The tab widget lays itself out again on every call, changed or not.
    if (tabs->isTabVisible(index) != visible) tabs->setTabVisible(index, visible);
}

}  // namespace

DirectPageWidget::DirectPageWidget(DirectPage& page, platform::IMessageSink& messages,
                                   QWidget* parent)
    : QWidget(parent), page_(page), messages_(messages) {
    auto* layout = new QVBoxLayout(this);

    // Readout and the control bar's indicators.
    QFont big = font();
    big.setPointSize(big.pointSize() * 2);
    eLabel_ = new QLabel(QStringLiteral("E = "));
    iLabel_ = new QLabel(QStringLiteral("I = "));
    eLabel_->setFont(big);
    iLabel_->setFont(big);
    auto* sample = new QPushButton(QStringLiteral("sample"));
    layout->addWidget(Row({eLabel_, iLabel_, sample}));
    // ShowReadout lights these by index: 0 is the potential, 1 the current and 2 the external
    // overload.
    overloads_ = {Indicator("Eovl "), Indicator("Iovl "), Indicator("Ext ")};
    rangeLabel_ = new QLabel;
    layout->addWidget(Row({overloads_[0], overloads_[1], overloads_[2], rangeLabel_}));
    // The order must match the array of flags in ShowReadout, which lights the labels by position.
    // The name given below and the batch page's click depend on An1 being at index 4.
    boosterLabels_ = {Indicator("Temp"), Indicator("Emax"), Indicator("Emin"), Indicator("Osc"),
                      Indicator("An1"),  Indicator("Eovl"), Indicator("Ebut")};
    // The batch page binds a click on this one to "Abort batch".
    boosterLabels_[4]->setObjectName("LabelAn1ovl");
    auto* boosterReset = new QPushButton(QStringLiteral("Reset"));
    boosterBar_ = Row({boosterLabels_[0], boosterLabels_[1], boosterLabels_[2], boosterLabels_[3],
                       boosterLabels_[4], boosterLabels_[5], boosterLabels_[6], boosterReset});
    layout->addWidget(boosterBar_);

    dcButton_ = MakeToolButton("DC");
    acButton_ = MakeToolButton("AC");
    irCompButton_ = MakeToolButton("IRcorr");
    hiSensButton_ = MakeToolButton("HiSens");
    zstatButton_ = MakeToolButton("Zstat");
    auto* connectGroup = new QGroupBox(QStringLiteral("Connect"));
    auto* connectLayout = new QHBoxLayout(connectGroup);
    connectionBox_ = new QComboBox;
    cellBox_ = new QCheckBox(QStringLiteral("cell on"));
    connectLayout->addWidget(connectionBox_);
    connectLayout->addWidget(cellBox_);
    // Side by side, like the sheets beside the ranges below: the page must fit the height of
    // a laptop screen.
    layout->addWidget(
        Row({dcButton_, acButton_, irCompButton_, hiSensButton_, zstatButton_, connectGroup}));

    auto* middle = new QHBoxLayout;
    rangeGroup_ = new QGroupBox(QStringLiteral("Current range"));
    // The layout installs itself on the group box. FillRadioGroup adds its buttons through
    // group->layout(), which would be null without this line.
    new QVBoxLayout(rangeGroup_);
    // The group only ties the radio buttons together and gives them ids; it does not place them.
    // FillRadioGroup sets each id to the item's position, which is the number Collect stores as
    // rangeItem.
    rangeButtons_ = new QButtonGroup(this);
    middle->addWidget(rangeGroup_);
    auto* values = new QGridLayout;
    stabilityBox_ = new QComboBox;
    // The page stores the position of the chosen item, not its text, here and for the filter
    // below. An item inserted in the middle would shift the meaning of the numbers after it,
    // including the start settings DirectControlPart selects.
    stabilityBox_->addItems(Items({"high speed", "standard stability", "high stability"}));
    filterBox_ = new QComboBox;
    filterBox_->addItems(
        Items({"1MHz filter", "100kHz filter", "10kHz filter", "1 kHz filter", "10Hz filter"}));
    values->addWidget(stabilityBox_, 0, 0, 1, 3);
    values->addWidget(filterBox_, 1, 0, 1, 3);
    potentialEdit_ = MakeEdit("Kedit1", -101, 101, "#0.000#");
    potentialUnit_ = new QLabel(QStringLiteral("V"));
    potentialApply_ = new QPushButton(QStringLiteral("Apply"));
    values->addWidget(potentialEdit_, 2, 0);
    values->addWidget(potentialUnit_, 2, 1);
    values->addWidget(potentialApply_, 2, 2);
    // Two lines kept free under the field, so that the mark coming and going while the user
    // types moves neither the Apply button nor the rows below.
    notAppliedLabel_ = new QLabel;
    notAppliedLabel_->setObjectName(QStringLiteral("NotAppliedLabel"));
    notAppliedLabel_->setStyleSheet(QStringLiteral("color: #b00000"));
    // With the width ignored, a long message cannot widen the grid and push the fields apart.
    notAppliedLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    notAppliedLabel_->setFixedHeight(2 * notAppliedLabel_->fontMetrics().lineSpacing());
    values->addWidget(notAppliedLabel_, 3, 0, 1, 3);
    currentEdit_ = MakeEdit("Kedit3", -1000, 1000, "#0.0######");
    currentUnit_ = new QComboBox;
    currentUnit_->setObjectName(QStringLiteral("ComboBox1"));
    // Collect passes on the position only: 0 for A, 1 for mA, 2 for uA and 3 for nA. The number in
    // the field beside it is not scaled here.
    currentUnit_->addItems(Items({" A", "mA", "uA", "nA"}));
    currentApply_ = new QPushButton(QStringLiteral("Apply"));
    values->addWidget(currentEdit_, 4, 0);
    values->addWidget(currentUnit_, 4, 1);
    values->addWidget(currentApply_, 4, 2);
    muxSpin_ = new QSpinBox;
    muxSpin_->setObjectName(QStringLiteral("muxchannelEdit"));
    muxSpin_->setRange(0, 64);
    muxSpin_->setAccessibleName(QStringLiteral("MUX channel"));
    TypeCommasAsPoints(*muxSpin_);
    auto* muxButton = new QPushButton(QStringLiteral("Set MUX channel"));
    muxControls_ = Row({muxSpin_, muxButton});
    values->addWidget(muxControls_, 5, 0, 1, 3);
    tesselSpin_ = new QSpinBox;
    tesselSpin_->setObjectName(QStringLiteral("Edit1"));
    tesselSpin_->setRange(0, 96);
    tesselSpin_->setAccessibleName(QStringLiteral("Tessel32 channel"));
    TypeCommasAsPoints(*tesselSpin_);
    auto* tesselButton = new QPushButton(QStringLiteral("Set Tessel32 channel"));
    tesselControls_ = Row({tesselSpin_, tesselButton});
    values->addWidget(tesselControls_, 6, 0, 1, 3);
    autoERanging_ = new QCheckBox(QStringLiteral("Automatic E ranging"));
    identifyButton_ = new QPushButton(QStringLiteral("Identify"));
    values->addWidget(Row({autoERanging_, identifyButton_}), 7, 0, 1, 3);
    // Row 8 lies below the last row in use and takes the spare height, which keeps the fields
    // packed at the top.
    values->setRowStretch(8, 1);
    middle->addLayout(values);
    layout->addLayout(middle);

    sheets_ = new QTabWidget;
    sheets_->addTab(BuildBiStatSheet(), QStringLiteral("BiStat"));
    sheets_->addTab(BuildAcSheet(), QStringLiteral("Ac"));
    sheets_->addTab(BuildExternSheet(), QStringLiteral("Extern"));
    sheets_->addTab(BuildIrSheet(), QStringLiteral("IR /Zstat"));
    sheets_->addTab(BuildPdaSheet(), QStringLiteral("PDA"));
    // Stretch 1 against 0 for the ranges and the value fields: the tabs get the extra width when
    // the window grows.
    middle->addWidget(sheets_, 1);
    layout->addStretch();

    // Only the user's signals run handlers: activated and clicked, never the programmatic
    // changes of Refresh.
    connect(sample, &QPushButton::clicked, this, [this] { Run([this] { page_.Button8Click(); }); });
    connect(boosterReset, &QPushButton::clicked, this,
            [this] { Run([this] { page_.boosterresetButtonClick(); }); });
    // DC and AC share one handler, and the argument tells which was clicked. Collect reads only
    // the AC button; ShowModeButtons then sets DC to the opposite, so the two behave as a pair
    // although no button group joins them.
    connect(dcButton_, &QToolButton::clicked, this,
            [this] { Run([this] { page_.EcontrolButtonClick(false); }); });
    connect(acButton_, &QToolButton::clicked, this,
            [this] { Run([this] { page_.EcontrolButtonClick(true); }); });
    // IRcorr and Zstat call the same handler without an argument. What it can learn of the two
    // buttons from the controls is what Collect put into irCompDown and zstatDown just before.
    connect(irCompButton_, &QToolButton::clicked, this,
            [this] { Run([this] { page_.IRcompButtonClick(); }); });
    connect(zstatButton_, &QToolButton::clicked, this,
            [this] { Run([this] { page_.IRcompButtonClick(); }); });
    connect(hiSensButton_, &QToolButton::clicked, this,
            [this] { Run([this] { page_.HiSensButtonClick(); }); });
    connect(connectionBox_, &QComboBox::activated, this,
            [this] { Run([this] { page_.connectlistComboBoxChange(); }); });
    connect(cellBox_, &QCheckBox::clicked, this,
            [this] { Run([this] { page_.ConnectcheckClick(); }); });
    // The id from the signal is not used, because Collect reads the checked id of the group before
    // the handler runs.
    connect(rangeButtons_, &QButtonGroup::idClicked, this,
            [this] { Run([this] { page_.CRGroupClick(); }); });
    connect(stabilityBox_, &QComboBox::activated, this,
            [this] { Run([this] { page_.ComboBox4Change(); }); });
    connect(filterBox_, &QComboBox::activated, this,
            [this] { Run([this] { page_.ComboBox5Change(); }); });
    connect(potentialApply_, &QPushButton::clicked, this,
            [this] { Run([this] { page_.Button9Click(); }); });
    // textChanged also comes when the program sets the text, unlike the signals above. That does
    // no harm here, because ShowNotApplied only updates the mark and runs no handler.
    connect(potentialEdit_, &QLineEdit::textChanged, this, [this] { ShowNotApplied(); });
    connect(currentApply_, &QPushButton::clicked, this,
            [this] { Run([this] { page_.Button10Click(); }); });
    connect(muxButton, &QPushButton::clicked, this,
            [this] { Run([this] { page_.Button39Click(); }); });
    connect(tesselButton, &QPushButton::clicked, this,
            [this] { Run([this] { page_.tessel32ButtonClick(); }); });
    connect(autoERanging_, &QCheckBox::clicked, this,
            [this] { Run([this] { page_.AutoErangingcheckboxClick(); }); });
    connect(identifyButton_, &QPushButton::clicked, this,
            [this] { Run([this] { page_.ButtonidentifyClick(); }); });
    // Both calls use fields that the Build methods create, so they have to come after all the
    // sheets exist. The first Refresh replaces the zeros from MakeEdit with the page's own values.
    KeepTakenValues();
    Refresh();
}

// Stores a value in the page's controls as soon as its field takes it, without waiting for a
// button. Without this, ShowNumber would find a difference between field and controls at the next
// Refresh and write the old value over the user's entry. No handler runs, so nothing is applied
// yet.
void DirectPageWidget::KeepTakenValues() {
    // Number is deduced from the member, so one lambda serves members of different number types
    // and converts the field's value to the type of each.
    const auto keepNumber = [this]<typename Number>(TKedit* edit, Number DirectControls::*member) {
        edit->onvalidateEvent = [this, edit, member](NumericEditValue&) {
            page_.Controls().*member = static_cast<Number>(edit->value());
        };
    };
    keepNumber(potentialEdit_, &DirectControls::potentialV);
    keepNumber(currentEdit_, &DirectControls::current);
    keepNumber(biStatEdit_, &DirectControls::biStatPotentialV);
    keepNumber(amplitudeEdit_, &DirectControls::acAmplitudeV);
    keepNumber(frequencyEdit_, &DirectControls::acFrequencyHz);
    keepNumber(analogOut1_, &DirectControls::analogOut1V);
    keepNumber(analogOut2_, &DirectControls::analogOut2V);
    keepNumber(acInEdit_, &DirectControls::extAcInV);
    keepNumber(compensationEdit_, &DirectControls::compensationOhm);
    // Spin boxes by their value, choice boxes without a handler by their item.
    const auto keepInteger = [this](auto* widget, auto signal, int DirectControls::*member) {
        connect(widget, signal, this,
                [this, member](int value) { page_.Controls().*member = value; });
    };
    keepInteger(muxSpin_, &QSpinBox::valueChanged, &DirectControls::muxChannel);
    keepInteger(tesselSpin_, &QSpinBox::valueChanged, &DirectControls::tessel32Channel);
    keepInteger(pdaSpin_, &QSpinBox::valueChanged, &DirectControls::pdaUnits);
    // These four choices have no handler of their own; picking one changes only the controls, and
    // the Apply or Set button beside it does the rest.
    keepInteger(currentUnit_, &QComboBox::activated, &DirectControls::currentUnit);
    keepInteger(itestWeBox_, &QComboBox::activated, &DirectControls::itestWe);
    keepInteger(itestWe2Box_, &QComboBox::activated, &DirectControls::itestWe2);
    keepInteger(calStickBox_, &QComboBox::activated, &DirectControls::calStick);
}

// Builds the BiStat sheet with a range group of its own. It works like the main one: the group
// starts empty with a layout, and FillRadioGroup adds the buttons once the page names the ranges.
// The caller puts the returned sheet into the tabs, which then own it.
QWidget* DirectPageWidget::BuildBiStatSheet() {
    auto* sheet = new QWidget;
    auto* layout = new QHBoxLayout(sheet);
    biStatGroup_ = new QGroupBox(QStringLiteral("Current range"));
    new QVBoxLayout(biStatGroup_);
    biStatButtons_ = new QButtonGroup(this);
    layout->addWidget(biStatGroup_);
    auto* right = new QVBoxLayout;
    biStatEdit_ = MakeEdit("Kedit4", -2.048L, 2.047L, "#0.000#");
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    right->addWidget(Row({biStatEdit_, new QLabel(QStringLiteral("V")), apply}));
    scanningBox_ = new QCheckBox(QStringLiteral("Scanning mode"));
    right->addWidget(scanningBox_);
    biStatELabel_ = new QLabel;
    biStatILabel_ = new QLabel;
    right->addWidget(biStatELabel_);
    right->addWidget(biStatILabel_);
    right->addStretch();
    layout->addLayout(right);
    connect(biStatButtons_, &QButtonGroup::idClicked, this,
            [this] { Run([this] { page_.BiStatCRgroupClick(); }); });
    connect(apply, &QPushButton::clicked, this, [this] { Run([this] { page_.Button12Click(); }); });
    connect(scanningBox_, &QCheckBox::clicked, this,
            [this] { Run([this] { page_.BscanCheckBoxClick(); }); });
    return sheet;
}

// Builds the Ac sheet: amplitude and frequency share one Apply button, while the ITEST loads and
// the CalStick each have their own. The lists hand over positions only, so their order matters.
QWidget* DirectPageWidget::BuildAcSheet() {
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    amplitudeEdit_ = MakeEdit("Kedit6", 1e-05L, 3.0001L, "#0.000##");
    frequencyEdit_ = MakeEdit("Kedit7", -2, 8000001, "#0.####");
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    layout->addWidget(Row({new QLabel(QStringLiteral("Amplitude")), amplitudeEdit_,
                           new QLabel(QStringLiteral("V"))}));
    layout->addWidget(Row({new QLabel(QStringLiteral("Frequency")), frequencyEdit_,
                           new QLabel(QStringLiteral("Hz")), apply}));
    auto* itest = new QGroupBox(QStringLiteral("ITEST control"));
    // Kept as a member so that ShowAcSheet can hide the whole group with one call.
    itestGroup_ = itest;
    auto* itestLayout = new QGridLayout(itest);
    itestWeBox_ = new QComboBox;
    itestWeBox_->setObjectName(QStringLiteral("itestWEComboBox"));
    // The same load has a different position in each of the three lists: 1 kOhm is item 6 here,
    // item 2 in the WE2 list and item 3 in the CalStick list. A number from one list must not be
    // used with another.
    itestWeBox_->addItems(Items({"no load", "10 mOhm", "0.1 Ohm", "1 Ohm", "10 Ohm", "100 Ohm",
                                 "1 kOhm", "10 kOhm", "100 kOhm", "1 MOhm", "10 MOhm", "100 MOhm",
                                 "1 GOhm", "100+1M//1uF", "10 uF", "leak", "750-RE-250"}));
    itestWe2Box_ = new QComboBox;
    itestWe2Box_->setObjectName(QStringLiteral("itestwe2ComboBox"));
    itestWe2Box_->addItems(Items({"no load", "100 Ohm", "1 kOhm", "10 kOhm", "100 kOhm", "1 MOhm",
                                  "10 MOhm", "100 MOhm", "1 GOhm", ""}));
    calStickBox_ = new QComboBox;
    calStickBox_->setObjectName(QStringLiteral("calstickComboBox"));
    // The WE2 entries repeat the first eight in the same order, 8 positions further on: "100 ohm"
    // is item 2 and "WE2 100 ohm" is item 10.
    calStickBox_->addItems(
        Items({"no load", "0.1 ohm", "100 ohm", "1k ohm", "10 kohm", "100 kohm", "1 MOhm",
               "10 Mohm", "WE2 no load", "WE2 0.1 ohm", "WE2 100 ohm", "WE2 1 kohm", "WE2 10 kohm",
               "WE2 100 kohm", "WE2 1 Mohm", "WE2 10 Mohm"}));
    auto* loads = new QPushButton(QStringLiteral("Apply loads"));
    auto* stick = new QPushButton(QStringLiteral("Set CalStick"));
    itestLayout->addWidget(new QLabel(QStringLiteral("WE")), 0, 0);
    itestLayout->addWidget(itestWeBox_, 0, 1);
    itestLayout->addWidget(new QLabel(QStringLiteral("WE2")), 1, 0);
    itestLayout->addWidget(itestWe2Box_, 1, 1);
    itestLayout->addWidget(loads, 1, 2);
    itestLayout->addWidget(calStickBox_, 2, 1);
    itestLayout->addWidget(stick, 2, 2);
    layout->addWidget(itest);
    layout->addStretch();
    connect(apply, &QPushButton::clicked, this, [this] { Run([this] { page_.Button16Click(); }); });
    connect(loads, &QPushButton::clicked, this, [this] { Run([this] { page_.Button49Click(); }); });
    connect(stick, &QPushButton::clicked, this, [this] { Run([this] { page_.Button51Click(); }); });
    return sheet;
}

// Builds the Extern sheet, with the analog inputs in the left column and the digital, analog and
// option controls stacked in the right one. The two read buttons only run their handlers; the
// readings come back through the page's controls and appear at the Refresh that ends Run.
QWidget* DirectPageWidget::BuildExternSheet() {
    auto* sheet = new QWidget;
    auto* layout = new QGridLayout(sheet);
    adcGrid_ = Grid(8, Items({"value /V"}));
    auto* readAdc = new QPushButton(QStringLiteral("Read analog inputs"));
    // The grid spans rows 0 to 3, beside four rows of controls on the right, and leaves row 4 for
    // its button.
    layout->addWidget(adcGrid_, 0, 0, 4, 1);
    layout->addWidget(readAdc, 4, 0);
    auto* digital = new QGroupBox(QStringLiteral("Digital output"));
    auto* digitalLayout = new QVBoxLayout(digital);
    for (std::size_t k = 0; k < digitalOut_.size(); ++k) {
        digitalOut_[k] = new QCheckBox(QStringLiteral("Dig out %1").arg(k + 1));
        digitalLayout->addWidget(digitalOut_[k]);
        // Lines count from 1 like the labels: the box at index 0 is "Dig out 1" and calls
        // DigitalOutClick(1). The lambda copies the number, because k is gone by the time of a
        // click.
        const int line = static_cast<int>(k) + 1;
        connect(digitalOut_[k], &QCheckBox::clicked, this,
                [this, line] { Run([this, line] { page_.DigitalOutClick(line); }); });
    }
    layout->addWidget(digital, 0, 1);
    auto* inputs = new QGroupBox(QStringLiteral("Digital input"));
    auto* inputLayout = new QVBoxLayout(inputs);
    for (std::size_t k = 0; k < digitalIn_.size(); ++k) {
        digitalIn_[k] = new QCheckBox(QStringLiteral("Dig in %1").arg(k + 1));
        // Neither the mouse nor the keyboard can change these boxes, since they show what was
        // read. They are not disabled, so they are not drawn grey.
        digitalIn_[k]->setAttribute(Qt::WA_TransparentForMouseEvents);
        digitalIn_[k]->setFocusPolicy(Qt::NoFocus);
        inputLayout->addWidget(digitalIn_[k]);
    }
    auto* readDigital = new QPushButton(QStringLiteral("Read"));
    inputLayout->addWidget(readDigital);
    layout->addWidget(inputs, 1, 1);
    auto* analog = new QGroupBox(QStringLiteral("Analog output"));
    auto* analogLayout = new QVBoxLayout(analog);
    analogOut1_ = MakeEdit("Kedit8", -10.922L, 10.922L, "#0.000#");
    analogOut2_ = MakeEdit("Kedit9", -10.922L, 10.922L, "#0.000#");
    auto* ch1 = new QPushButton(QStringLiteral("ch1"));
    auto* ch2 = new QPushButton(QStringLiteral("ch2"));
    analogLayout->addWidget(Row({analogOut1_, new QLabel(QStringLiteral("V")), ch1}));
    // The field, its unit and its button are kept as one row, which ShowExternSheet hides for an
    // instrument without the second output.
    analogOut2Row_ = Row({analogOut2_, new QLabel(QStringLiteral("V")), ch2});
    analogLayout->addWidget(analogOut2Row_);
    layout->addWidget(analog, 2, 1);
    acInBox_ = new QCheckBox(QStringLiteral("Ext ACin"));
    acInEdit_ = MakeEdit("ACinEdit", -2, 2, "#0.000");
    eAtWe2Box_ = new QCheckBox(QStringLiteral("E at WE2"));
    floatingBox_ = new QCheckBox(QStringLiteral("Floating mode"));
    peripheralBox_ = new QCheckBox(QStringLiteral("Enable peripheral port"));
    layout->addWidget(Row({acInBox_, acInEdit_}), 3, 1);
    layout->addWidget(Row({eAtWe2Box_, floatingBox_, peripheralBox_}), 4, 1);
    connect(readAdc, &QPushButton::clicked, this,
            [this] { Run([this] { page_.Button18Click(); }); });
    connect(readDigital, &QPushButton::clicked, this,
            [this] { Run([this] { page_.Button17Click(); }); });
    connect(ch1, &QPushButton::clicked, this, [this] { Run([this] { page_.Button19Click(); }); });
    connect(ch2, &QPushButton::clicked, this, [this] { Run([this] { page_.Button20Click(); }); });
    connect(acInBox_, &QCheckBox::clicked, this,
            [this] { Run([this] { page_.ACinputcheckboxClick(); }); });
    connect(eAtWe2Box_, &QCheckBox::clicked, this,
            [this] { Run([this] { page_.WE2RamskCheckBoxClick(); }); });
    connect(floatingBox_, &QCheckBox::clicked, this,
            [this] { Run([this] { page_.floatCheckBoxClick(); }); });
    connect(peripheralBox_, &QCheckBox::clicked, this,
            [this] { Run([this] { page_.DunmereIOCheckBoxClick(); }); });
    return sheet;
}

// Builds the sheet for the compensation value and the maximum resistance. The calculate button
// does not write to the label itself: ShowIrSheet copies the text from the controls after the
// handler has run.
QWidget* DirectPageWidget::BuildIrSheet() {
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    compensationEdit_ = MakeEdit("Kedit2", -2, 200000000, "#0.0##");
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    layout->addWidget(Row({new QLabel(QStringLiteral("Compensation /Z")), compensationEdit_,
                           new QLabel(QStringLiteral("Ohm")), apply}));
    auto* group = new QGroupBox(QStringLiteral("Maximum resistance at current range"));
    auto* calculate = new QPushButton(QStringLiteral("calculate"));
    maxResistanceLabel_ = new QLabel;
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(calculate);
    groupLayout->addWidget(maxResistanceLabel_);
    layout->addWidget(group);
    layout->addStretch();
    connect(apply, &QPushButton::clicked, this, [this] { Run([this] { page_.Button14Click(); }); });
    connect(calculate, &QPushButton::clicked, this,
            [this] { Run([this] { page_.Button13Click(); }); });
    return sheet;
}

QWidget* DirectPageWidget::BuildPdaSheet() {
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    pdaSpin_ = new QSpinBox;
    pdaSpin_->setObjectName(QStringLiteral("pdanrEdit"));
    pdaSpin_->setRange(1, 8);
    pdaSpin_->setAccessibleName(QStringLiteral("Units"));
    TypeCommasAsPoints(*pdaSpin_);
    auto* read = new QPushButton(QStringLiteral("Read units"));
    layout->addWidget(Row({pdaSpin_, new QLabel(QStringLiteral("units")), read}));
    QStringList units;
    for (int u = 1; u <= 8; ++u) units << QStringLiteral("unit%1").arg(u);
    // Eight channel rows by eight unit columns, as many columns as the spin box above allows
    // units. The grid keeps its size when fewer units are chosen.
    pdaGrid_ = Grid(8, units);
    layout->addWidget(pdaGrid_);
    connect(read, &QPushButton::clicked, this,
            [this] { Run([this] { page_.readpdaButtonClick(); }); });
    return sheet;
}

// Copies the user's side of all the controls at once, so a handler finds every setting as it
// stands on the screen and not only the one that was clicked. Lists, enabled flags and readings
// are left out, because the page sets those and the widgets only show them. Run calls this after
// the check of the typed fields.
void DirectPageWidget::Collect() {
    DirectControls& c = page_.Controls();
    c.connectionItem = connectionBox_->currentIndex();
    c.cellOn = cellBox_->isChecked();
    // checkedId is -1 while no range is chosen. FillRadioGroup takes the same -1 as "none
    // checked", so the empty choice survives the round trip.
    c.rangeItem = rangeButtons_->checkedId();
    c.stability = stabilityBox_->currentIndex();
    c.filter = filterBox_->currentIndex();
    // TypedValue stands for the text in the field even if the field has not taken it yet, so Apply
    // works with what the user sees.
    c.potentialV = potentialEdit_->TypedValue();
    c.current = currentEdit_->TypedValue();
    c.currentUnit = currentUnit_->currentIndex();
    // Only the AC button is stored; DC is its opposite and is worked out again in ShowModeButtons.
    c.acDown = acButton_->isChecked();
    c.irCompDown = irCompButton_->isChecked();
    c.hiSensDown = hiSensButton_->isChecked();
    c.zstatDown = zstatButton_->isChecked();
    c.muxChannel = muxSpin_->value();
    c.tessel32Channel = tesselSpin_->value();
    c.autoERanging = autoERanging_->isChecked();
    c.biStatRangeItem = biStatButtons_->checkedId();
    c.biStatPotentialV = biStatEdit_->TypedValue();
    c.biStatScanning = scanningBox_->isChecked();
    c.acAmplitudeV = static_cast<double>(amplitudeEdit_->TypedValue());
    c.acFrequencyHz = static_cast<double>(frequencyEdit_->TypedValue());
    c.itestWe = itestWeBox_->currentIndex();
    c.itestWe2 = itestWe2Box_->currentIndex();
    c.calStick = calStickBox_->currentIndex();
    for (std::size_t k = 0; k < digitalOut_.size(); ++k)
        c.digitalOut[k] = digitalOut_[k]->isChecked();
    c.analogOut1V = static_cast<double>(analogOut1_->TypedValue());
    c.analogOut2V = static_cast<double>(analogOut2_->TypedValue());
    c.extAcIn = acInBox_->isChecked();
    c.extAcInV = static_cast<double>(acInEdit_->TypedValue());
    c.eAtWe2 = eAtWe2Box_->isChecked();
    c.floatingMode = floatingBox_->isChecked();
    c.peripheralPort = peripheralBox_->isChecked();
    c.compensationOhm = static_cast<double>(compensationEdit_->TypedValue());
    c.pdaUnits = pdaSpin_->value();
}

// The path of each click and choice that runs a page handler. If a field refuses its text, the
// method returns before Collect, so the controls keep their former values and the handler does not
// run. Refresh is skipped as well, so a button just clicked keeps its new look until the next
// Refresh sets it from the controls.
void DirectPageWidget::Run(const std::function<void()>& handler) {
    // A value typed outside its field's bounds is refused by the field, which tells the user,
    // before any handler reads it. A field the page hides or disables is not the user's to
    // mend, and no handler reads it.
    for (TKedit* field : {potentialEdit_, currentEdit_, biStatEdit_, amplitudeEdit_, frequencyEdit_,
                          analogOut1_, analogOut2_, acInEdit_, compensationEdit_})
        if (field->isVisibleTo(this) && field->isEnabled() && !field->TypedTextPasses()) return;
    // Collect is inside the try too, so an exception from reading a field is reported like one
    // from the handler. Exceptions not derived from std::exception pass through.
    try {
        Collect();
        handler();
    } catch (const std::exception& e) {
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
    }
    // Runs after a failure as well: the widgets then show what the controls hold, not what the
    // click made them look like.
    Refresh();
}

// Makes the group show the given items with one of them checked. The radio buttons are replaced
// only when the number of items or a text differs; otherwise just the check mark moves. Each
// button's id is its item's position, so checked is an index into items, and -1 checks none.
void DirectPageWidget::FillRadioGroup(QGroupBox* group, QButtonGroup* buttons,
                                      const std::vector<std::string>& items, int checked) {
    // A copy of the list, so removing buttons from the group below does not disturb the loop over
    // it.
    const QList<QAbstractButton*> old = buttons->buttons();
    bool same = static_cast<std::size_t>(old.size()) == items.size();
    // The loop starts only when the sizes are equal and stops at the first difference, so old is
    // never read past its end.
    for (std::size_t k = 0; same && k < items.size(); ++k)
        same = old[static_cast<int>(k)]->text().toStdString() == items[k];
    if (!same) {
        for (QAbstractButton* button : old) {
            buttons->removeButton(button);
            button->hide();
            // Refresh can run inside the clicked signal of one of these very buttons, so deleting
            // it at once would destroy the sender during its own signal. It is hidden first,
            // because it stays in the layout until the event loop deletes it.
            button->deleteLater();
        }
        for (std::size_t k = 0; k < items.size(); ++k) {
            auto* radio = new QRadioButton(QString::fromStdString(items[k]), group);
            group->layout()->addWidget(radio);
            buttons->addButton(radio, static_cast<int>(k));
        }
    }
    // An exclusive group cannot show "nothing chosen" while one of its buttons is checked.
    buttons->setExclusive(false);
    for (QAbstractButton* button : buttons->buttons())
        button->setChecked(buttons->id(button) == checked);
    buttons->setExclusive(true);
}

// Sets the widgets from the page's state and runs no handler. Whatever a widget shows that reached
// the controls neither through Collect nor through KeepTakenValues is overwritten, except in
// fields that are being edited. It must therefore stay cheap and leave unchanged controls alone.
void DirectPageWidget::Refresh() {
    const DirectControls& c = page_.Controls();
    const DirectVisibility& v = page_.Visibility();
    ShowReadout(page_.Display(), v);
    ShowModeButtons(c);
    ShowCellControls(c);
    ShowSetValues(c, v);
    ShowSheetTabs(v);
    ShowBiStatSheet(c, page_.Display());
    ShowAcSheet(c);
    ShowExternSheet(c, v);
    ShowIrSheet(c);
    ShowPdaSheet(c);
}

void DirectPageWidget::ShowReadout(const DirectDisplay& d, const DirectVisibility& v) {
    eLabel_->setText(QString::fromStdString(d.readings.e.empty() ? "E = " : d.readings.e));
    iLabel_->setText(QString::fromStdString(d.readings.i.empty() ? "I = " : d.readings.i));
    ShowIndicator(overloads_[0], d.indicators.potentialOverload);
    ShowIndicator(overloads_[1], d.indicators.currentOverload);
    ShowIndicator(overloads_[2], d.indicators.externalOverload);
    rangeLabel_->setText(QString::fromStdString(d.rangeLabel));
    boosterBar_->setVisible(v.model.boosterBar);
    // Without booster data the labels keep their last state; whether the bar is visible is decided
    // separately by the instrument model.
    if (d.indicators.booster) {
        const StatusIndicators::Booster& b = *d.indicators.booster;
        // Same order as boosterLabels_, from "Temp" at 0 to "Ebut" at 6. The labels are lit by
        // index, so a flag moved here lights the wrong one.
        const std::array<bool, 7> lit{b.temperature, b.emax,     b.emin,   b.oscillation,
                                      b.analogInput, b.overload, b.eButton};
        for (std::size_t k = 0; k < lit.size(); ++k) ShowIndicator(boosterLabels_[k], lit[k]);
    }
}

void DirectPageWidget::ShowModeButtons(const DirectControls& c) {
    // A click on DC while it is already down releases it. Setting it from acDown presses it again,
    // so one of the two buttons is always down after a refresh.
    dcButton_->setChecked(!c.acDown);
    acButton_->setChecked(c.acDown);
    acButton_->setEnabled(c.acEnabled);
    irCompButton_->setChecked(c.irCompDown);
    irCompButton_->setEnabled(c.irCompEnabled);
    hiSensButton_->setChecked(c.hiSensDown);
    hiSensButton_->setEnabled(c.hiSensEnabled);
    zstatButton_->setChecked(c.zstatDown);
    zstatButton_->setEnabled(c.zstatEnabled);
}

void DirectPageWidget::ShowCellControls(const DirectControls& c) {
    QStringList items;
    for (const std::string& item : c.connectionItems) items << QString::fromStdString(item);
    QStringList shown;
    for (int k = 0; k < connectionBox_->count(); ++k) shown << connectionBox_->itemText(k);
    // The list is rebuilt only when a text has changed, because clearing it on every poll would
    // drop the current item and repaint the box.
    if (shown != items) {
        connectionBox_->clear();
        connectionBox_->addItems(items);
    }
    // This has to follow the rebuilding, since addItems on an emptied box selects the first item.
    // An index of -1 shows no choice. Setting the index does not send activated, so no handler
    // runs.
    connectionBox_->setCurrentIndex(c.connectionItem);
    cellBox_->setChecked(c.cellOn);
    cellBox_->setEnabled(c.cellEnabled);
    FillRadioGroup(rangeGroup_, rangeButtons_, c.rangeItems, c.rangeItem);
    stabilityBox_->setCurrentIndex(c.stability);
    filterBox_->setCurrentIndex(c.filter);
}

void DirectPageWidget::ShowSetValues(const DirectControls& c, const DirectVisibility& v) {
    ShowNumber(potentialEdit_, c.potentialV);
    potentialEdit_->setVisible(v.potentialControls);
    potentialUnit_->setVisible(v.potentialControls);
    potentialApply_->setVisible(v.potentialControls);
    // Called after the field was set, because the mark compares the field's text. It cannot be
    // left to textChanged alone: the applied potential may change while the text stays as it is.
    ShowNotApplied();
    ShowNumber(currentEdit_, c.current);
    currentUnit_->setCurrentIndex(c.currentUnit);
    currentEdit_->setVisible(v.currentControls);
    currentUnit_->setVisible(v.currentControls);
    currentApply_->setVisible(v.currentControls);
    ShowCount(muxSpin_, c.muxChannel);
    muxControls_->setVisible(v.muxControls);
    ShowCount(tesselSpin_, c.tessel32Channel);
    tesselControls_->setVisible(v.model.tessel32Channel);
    autoERanging_->setChecked(c.autoERanging);
    identifyButton_->setVisible(v.model.identify);
}

// Shows a mark under the potential field while its text differs from the potential last applied.
// It runs on each change of the text and on each Refresh, and it changes neither the field nor the
// controls.
void DirectPageWidget::ShowNotApplied() {
    // The field's text as typed, read without taking it: a refresh must not apply it.
    long double shown = 0;
    const std::optional<long double> applied = page_.Display().appliedPotentialV;
    // With no applied potential there is nothing to compare and no mark. Text that cannot be read
    // as a number counts as different, and the difference is computed only after a successful
    // read. With 0.5 V applied, 0.50004 is off by 4e-5 and stays unmarked, while 0.5001 is off by
    // 1e-4 and is marked.
    const bool differs = applied && (!platform::TryStrToFloat(
                                         potentialEdit_->text().trimmed().toStdString(), shown) ||
                                     std::fabs(shown - *applied) > kPotentialResolutionV);
    const QString text =
        differs ? QStringLiteral("not applied;\napplied: %1 V")
                      .arg(QString::fromStdString(potentialEdit_->FormatValue(*applied)))
                : QString();
    if (notAppliedLabel_->text() != text) notAppliedLabel_->setText(text);
    // The mark follows the field's own visibility, so it does not stand alone when the potential
    // controls are hidden.
    notAppliedLabel_->setVisible(page_.Visibility().potentialControls);
}

// Hides the sheets that the page's visibility flags rule out. The Ac tab has no flag here and
// stays visible.
void DirectPageWidget::ShowSheetTabs(const DirectVisibility& v) {
    ShowTab(sheets_, kBiStatSheet, v.biStatSheet);
    ShowTab(sheets_, kExternSheet, v.externSheet);
    ShowTab(sheets_, kIrSheet, v.irZstatSheet);
    ShowTab(sheets_, kPdaSheet, v.model.pdaSheet);
}

void DirectPageWidget::ShowBiStatSheet(const DirectControls& c, const DirectDisplay& d) {
    FillRadioGroup(biStatGroup_, biStatButtons_, c.biStatRangeItems, c.biStatRangeItem);
    ShowNumber(biStatEdit_, c.biStatPotentialV);
    scanningBox_->setChecked(c.biStatScanning);
    biStatELabel_->setText(QString::fromStdString(d.readings.biStatE));
    biStatILabel_->setText(QString::fromStdString(d.readings.biStatI));
}

void DirectPageWidget::ShowAcSheet(const DirectControls& c) {
    ShowNumber(amplitudeEdit_, c.acAmplitudeV);
    ShowNumber(frequencyEdit_, c.acFrequencyHz);
    // Only access level 2 shows the ITEST group. DirectControlPart sets the level before it
    // refreshes, so a change shows at once.
    itestGroup_->setVisible(page_.AccessLevel() == 2);
    itestWeBox_->setCurrentIndex(c.itestWe);
    itestWe2Box_->setCurrentIndex(c.itestWe2);
    calStickBox_->setCurrentIndex(c.calStick);
}

// Fills the Extern sheet. One model flag covers both the second digital input and the second
// analog output, so the two appear and disappear together.
void DirectPageWidget::ShowExternSheet(const DirectControls& c, const DirectVisibility& v) {
    for (std::size_t row = 0; row < c.analogInputs.size(); ++row)
        SetCell(adcGrid_, static_cast<int>(row), 0, c.analogInputs[row]);
    for (std::size_t k = 0; k < digitalOut_.size(); ++k)
        digitalOut_[k]->setChecked(c.digitalOut[k]);
    digitalIn_[0]->setChecked(c.digitalIn1);
    digitalIn_[1]->setChecked(c.digitalIn2);
    digitalIn_[1]->setVisible(v.model.analogOut2AndDigIn2);
    ShowNumber(analogOut1_, c.analogOut1V);
    ShowNumber(analogOut2_, c.analogOut2V);
    analogOut2Row_->setVisible(v.model.analogOut2AndDigIn2);
    acInBox_->setChecked(c.extAcIn);
    ShowNumber(acInEdit_, c.extAcInV);
    // The field is open only while the external AC input is switched on. Run skips disabled
    // fields, so bad text left in it does not block other buttons after the input is switched off.
    acInEdit_->setEnabled(c.extAcIn);
    eAtWe2Box_->setChecked(c.eAtWe2);
    eAtWe2Box_->setVisible(v.model.eAtWe2);
    floatingBox_->setChecked(c.floatingMode);
    floatingBox_->setVisible(v.model.floatingMode);
    peripheralBox_->setChecked(c.peripheralPort);
}

void DirectPageWidget::ShowIrSheet(const DirectControls& c) {
    ShowNumber(compensationEdit_, c.compensationOhm);
    maxResistanceLabel_->setText(QString::fromStdString(c.maxResistance));
}

void DirectPageWidget::ShowPdaSheet(const DirectControls& c) {
    ShowCount(pdaSpin_, c.pdaUnits);
    // The outer index is the unit and the inner one the channel, while SetCell takes the row
    // first, so the two are swapped: pdaCells[2][0] goes to row ch1 in column unit3.
    for (std::size_t unit = 0; unit < c.pdaCells.size(); ++unit)
        for (std::size_t row = 0; row < c.pdaCells[unit].size(); ++row)
            SetCell(pdaGrid_, static_cast<int>(row), static_cast<int>(unit), c.pdaCells[unit][row]);
}
