/*
 * Builds the data options dialog and moves values between its fields, a parameter set and the
 * results of the active channel. The number fields live in edits_, keyed by parameter name and
 * created from kDataOptionEdits before the pages lay them out. LoadFromParameter has to come
 * first: it keeps the parameter that the store methods write to later. OK stores all fields, while
 * the two apply buttons store the non-electrode part and write the electrode part into the
 * results. EditDataOptions runs the whole sequence and RegisterDataOptionsDialog makes it
 * available to the parameter dialogs.
 */
#include "parameters/ui/tdataoptionform.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string_view>

#include "graph/z_data.h"
#include "parameters/active_channel.h"
#include "parameters/choice_lists.h"
#include "parameters/data_option_rules.h"
#include "parameters/g_database.h"
#include "parameters/list_parameter.h"
#include "parameters/parameter_dialogs.h"
#include "parameters/ui/dialog_buttons.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/tkedit.h"

namespace {

constexpr std::uint8_t kDataOptionsSetType = 17;
// Upper limit of the channel rows that Set default resets, however long the list is.
constexpr int kAnalogInputRows = 8;
constexpr int kEditWidth = 90;

// Caption and unit beside each number field.
struct FieldLabel {
    // Key into edits_, so it must also be the Parameter of a row in kDataOptionEdits; edits_.at()
    // throws std::out_of_range for another name.
    std::string_view Parameter;
    const char* Caption;
    const char* Unit;
};

constexpr FieldLabel kElectrodeLabels[] = {
    {"Area", "Area", "cm^2"},
    {"Cap0", "Ref Capacity", "uF"},
    {"Equivalent Weight", "Equivalent  Weight", "g/eq"},
    {"Density", "Density", "g/cm^3"},
    {"NominalCharge", "Battery Capacity", "mAh"},
};

// An item's position is the number stored in A_Transform and A_Transform2, from 0 for "none" to 4
// for "A + B*y+ C*x". Reordering the items would give stored indices another meaning.
const QStringList& TransformItems() {
    static const QStringList items = {
        QStringLiteral("none"), QStringLiteral("A + B*y"), QStringLiteral("exp(A + B*y)"),
        QStringLiteral("10^(A + B*y)"), QStringLiteral("A + B*y+ C*x")};
    return items;
}

std::string Text(const QLineEdit& edit) { return edit.text().toStdString(); }

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

// Fields of one plot: its coefficients' parameters end with the suffix ("" or "2").
std::string Coefficient(char letter, const char* suffix) {
    // Letter 'B' gives "A_B" for plot 1 and "A_B2" for plot 2. Starting from a std::string makes +
    // append the character.
    return std::string("A_") + letter + suffix;
}

}  // namespace

TDataOptionForm::TDataOptionForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("DataOptionForm"));

    // The fields come first because the page code below fetches them with edits_.at(). The dialog
    // is their parent until a layout moves them to the page or group they are shown in.
    for (const DataOptionEditLimits& row : kDataOptionEdits) {
        auto* edit = new TKedit(this);
        edit->setObjectName(FromStd(std::string(row.Control)));
        edit->min_value = row.Min;
        edit->max_value = row.Max;
        edit->valueFormat = row.Format;
        if (row.Parameter == "Cap0") edit->Factor = kMicrofaradsPerFarad;
        edit->setMinimumWidth(kEditWidth);  // room for "-1.000E+06"
        edit->Setvalue(0);
        edits_.emplace(std::string(row.Parameter), edit);
    }

    PageControl1_ = new QTabWidget(this);

    // Peripheral inputs: one group per plot, the channel rows below.
    auto* analogPage = new QWidget;
    // Builds one plot's group. The pointer parameters are references to the form's members, so the
    // two calls below set Edit1_ to Edit4_ and the transform boxes; the suffix picks the plot's
    // own coefficient fields.
    auto plotGroup = [&](const QString& title, QLineEdit*& titleEdit, QLineEdit*& axisEdit,
                         QComboBox*& transform, const char* suffix) {
        auto* group = new QGroupBox(title, analogPage);
        titleEdit = new QLineEdit(group);
        axisEdit = new QLineEdit(group);
        transform = new QComboBox(group);
        transform->addItems(TransformItems());
        auto* coefficients = new QGroupBox(QStringLiteral("Transform parameters"), group);
        auto* coefficientLayout = new QFormLayout(coefficients);
        for (char letter : {'A', 'B', 'C', 'D'})
            coefficientLayout->addRow(QString(QChar::fromLatin1(letter)),
                                      edits_.at(Coefficient(letter, suffix)));
        auto* layout = new QFormLayout(group);
        layout->addRow(QStringLiteral("Plot title"), titleEdit);
        layout->addRow(QStringLiteral("Axis title"), axisEdit);
        layout->addRow(QStringLiteral("Transform"), transform);
        layout->addRow(coefficients);
        return group;
    };
    auto* GroupBox3 = plotGroup(QStringLiteral("Plot 1"), Edit1_, Edit2_, AtransformComboBox_, "");
    auto* GroupBox4 =
        plotGroup(QStringLiteral("Plot 2"), Edit3_, Edit4_, AtransformComboBox2_, "2");
    AtransformComboBox_->setObjectName(QStringLiteral("AtransformComboBox"));
    AtransformComboBox2_->setObjectName(QStringLiteral("AtransformComboBox2"));
    grid_ = new Tmulticolparametergrid(analogPage);
    auto* plots = new QHBoxLayout;
    plots->addWidget(GroupBox3);
    plots->addWidget(GroupBox4);
    auto* analogLayout = new QVBoxLayout(analogPage);
    analogLayout->addLayout(plots);
    analogLayout->addWidget(grid_, 1);

    // Reference electrodes and the offset.
    auto* ePage = new QWidget;
    auto* GroupBox1 =
        new QGroupBox(QStringLiteral("Convert Reference Electrode potentials"), ePage);
    referenceCombo_ = new QComboBox(GroupBox1);
    actualREcombo_ = new QComboBox(GroupBox1);
    auto* Button4 = new QPushButton(QStringLiteral("Calculate"), GroupBox1);
    Button4->setObjectName(QStringLiteral("Button4"));
    auto* convertLayout = new QFormLayout(GroupBox1);
    convertLayout->addRow(QStringLiteral("base RE"), referenceCombo_);
    convertLayout->addRow(QStringLiteral("actual RE"), actualREcombo_);
    convertLayout->addRow(Button4);
    auto* GroupBox2 = new QGroupBox(QStringLiteral("Offset potential"), ePage);
    auto* offsetLayout = new QHBoxLayout(GroupBox2);
    offsetLayout->addWidget(edits_.at("E_correction"));
    offsetLayout->addWidget(new QLabel(QStringLiteral("V"), GroupBox2));
    offsetLayout->addStretch(1);
    auto* eLayout = new QVBoxLayout(ePage);
    eLayout->addWidget(GroupBox1);
    eLayout->addWidget(GroupBox2);
    eLayout->addStretch(1);

    // Electrode constants.
    auto* electrodePage = new QWidget;
    auto* electrodeLayout = new QGridLayout(electrodePage);
    int row = 0;
    auto addField = [&](QGridLayout* layout, QWidget* owner, const FieldLabel& label) {
        layout->addWidget(new QLabel(QString::fromLatin1(label.Caption), owner), row, 0);
        layout->addWidget(edits_.at(std::string(label.Parameter)), row, 1);
        layout->addWidget(new QLabel(QString::fromLatin1(label.Unit), owner), row, 2);
        ++row;
    };
    for (const FieldLabel& label : kElectrodeLabels)
        addField(electrodeLayout, electrodePage, label);
    auto* GroupBox8 = new QGroupBox(QStringLiteral("Tafel Constants"), electrodePage);
    auto* tafelLayout = new QGridLayout(GroupBox8);
    // The five labels leave row at 5. The Tafel group has its own layout and counts from 0 again,
    // so the 5 is kept to place the group below the fields, with row 6 taking the spare height.
    const int electrodeRows = row;
    row = 0;
    addField(tafelLayout, GroupBox8, {"Ba", "Anodic slope Ba", "V/dec"});
    addField(tafelLayout, GroupBox8, {"Bc", "Cathodic slope Bc", "V/dec"});
    electrodeLayout->addWidget(GroupBox8, electrodeRows, 0, 1, 3);
    electrodeLayout->setRowStretch(electrodeRows + 1, 1);
    electrodeLayout->setColumnStretch(3, 1);

    PageControl1_->addTab(analogPage, QStringLiteral("AnalogInputs"));
    PageControl1_->addTab(ePage, QStringLiteral("Ecorrections"));
    PageControl1_->addTab(electrodePage, QStringLiteral("Electrode"));
    PageControl1_->setCurrentWidget(electrodePage);

    auto* Button1 = new QPushButton(QStringLiteral("OK"), this);
    auto* Button2 = new QPushButton(QStringLiteral("Set default"), this);
    auto* Button3 = new QPushButton(QStringLiteral("Apply to selected data"), this);
    auto* Button5 = new QPushButton(QStringLiteral("Apply to all data"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3->setObjectName(QStringLiteral("Button3"));
    Button5->setObjectName(QStringLiteral("Button5"));
    auto* Panel1 = new QHBoxLayout;
    for (QPushButton* button : {Button1, Button2, Button3, Button5}) Panel1->addWidget(button);
    Panel1->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1_, 1);
    layout->addLayout(Panel1);
    resize(580, 600);

    // FormCreate: both drop-downs offer the reference electrodes.
    ChoiceList electrodes;
    electrodes.SetText(ProgramChoiceLists().ReferenceElectrodes);
    // Both boxes get the same items in the same order, since Button4Click passes their positions
    // to ReferenceOffset.
    for (const std::string& item : electrodes.Items()) {
        referenceCombo_->addItem(FromStd(item));
        actualREcombo_->addItem(FromStd(item));
    }

    connect(Button1, &QPushButton::clicked, this, &TDataOptionForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TDataOptionForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TDataOptionForm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TDataOptionForm::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TDataOptionForm::Button5Click);
    KeepEnterFromButtons(*this);
}

QLineEdit* TDataOptionForm::TitleEdit(int i) const {
    switch (i) {
        case 1:
            return Edit1_;
        case 2:
            return Edit2_;
        case 3:
            return Edit3_;
        default:
            return Edit4_;
    }
}

QComboBox* TDataOptionForm::TransformBox(int plot) const {
    return plot == 2 ? AtransformComboBox2_ : AtransformComboBox_;
}

// Null until LoadFromParameter has run and also for a parameter without a child set; the callers
// test for it and then leave the set alone.
Tmethodparameters* TDataOptionForm::Options() const {
    return dataOptions_ != nullptr ? dataOptions_->ChildSet.get() : nullptr;
}

void TDataOptionForm::LoadFromParameter(Tmethodparameter& dataOptions) {
    // Only the address is kept, so the parameter must outlive each later store from this form.
    dataOptions_ = &dataOptions;
    Tmethodparameters* options = Options();
    if (options == nullptr) return;
    // Comes before the lookups by name below. WriteFields does not do this itself and relies on
    // its callers having done it.
    options->RebuildIndex();
    Tmethodparameter& channels = options->ParamByName("AnalogInputData");
    // ChildList is used only on a list count that has a child set. The grid gets the address of
    // the list itself, so the store methods have no step for the channel rows.
    if (channels.Working.Kind == ParameterKind::ListCount && channels.ChildSet)
        grid_->Setparametersource(&ChildList(channels));
    Edit1_->setText(FromStd(options->ParamByName("AnalogInputTitle").Working.Text));
    Edit2_->setText(FromStd(options->ParamByName("AnalogInputYlabel").Working.Text));
    Edit3_->setText(FromStd(options->ParamByName("AnalogInputTitle2").Working.Text));
    Edit4_->setText(FromStd(options->ParamByName("AnalogInputYlabel2").Working.Text));
    AtransformComboBox_->setCurrentIndex(options->ParamByName("A_Transform").Working.Index);
    AtransformComboBox2_->setCurrentIndex(options->ParamByName("A_Transform2").Working.Index);
    // Each key of edits_ is looked up as a parameter of the set, so a new row in kDataOptionEdits
    // needs a parameter of that name.
    for (const auto& [name, edit] : edits_)
        edit->Setvalue(options->ParamByName(name).Working.Value);
}

// Writes titles, transforms and those number fields whose row has Electrode false. The electrode
// fields stay out because the apply buttons send them to results instead of this set.
void TDataOptionForm::StoreAnalogInputOptions() {
    Tmethodparameters* options = Options();
    if (options == nullptr) return;
    options->RebuildIndex();
    options->ParamByName("AnalogInputTitle").Working.Text = Text(*Edit1_);
    options->ParamByName("AnalogInputYlabel").Working.Text = Text(*Edit2_);
    options->ParamByName("AnalogInputTitle2").Working.Text = Text(*Edit3_);
    options->ParamByName("AnalogInputYlabel2").Working.Text = Text(*Edit4_);
    options->ParamByName("A_Transform").Working.Index = AtransformComboBox_->currentIndex();
    options->ParamByName("A_Transform2").Working.Index = AtransformComboBox2_->currentIndex();
    WriteFields(*options, false);
}

// Splits the fields by the Electrode mark of kDataOptionEdits: one call with false and one with
// true cover the whole table without overlap.
void TDataOptionForm::WriteFields(Tmethodparameters& options, bool electrode) {
    for (const DataOptionEditLimits& row : kDataOptionEdits)
        if (row.Electrode == electrode) {
            const std::string name(row.Parameter);
            options.ParamByName(name).Working.Value =
                static_cast<double>(edits_.at(name)->TypedValue());
        }
}

void TDataOptionForm::StoreToParameter() {
    // Has to run first, as it rebuilds the index that WriteFields needs.
    StoreAnalogInputOptions();
    Tmethodparameters* options = Options();
    if (options != nullptr) WriteFields(*options, true);
}

void TDataOptionForm::Button1Click() {
    StoreToParameter();
    accept();
}

// Defaults go into the widgets and reach the set when the form is stored; the channel rows are the
// exception and change in the list at once. Titles of plot 2 and number fields not named here keep
// their content.
void TDataOptionForm::Button2Click() {
    Edit1_->setText(QStringLiteral("Peripheral Port"));
    Edit2_->setText(QStringLiteral("Volt"));
    if (Tmethodparameters* options = Options()) {
        options->RebuildIndex();
        Tmethodparameter& channels = options->ParamByName("AnalogInputData");
        if (channels.Working.Kind == ParameterKind::ListCount && channels.ChildSet) {
            Tdynamiclistparameters& rows = ChildList(channels);
            const std::int32_t idColumn = ColumnIndex(rows, "Id");
            const std::int32_t plotColumn = ColumnIndex(rows, "Plot 2");
            // A list of 3 rows gives 3 and one of 12 gives 8, so Items is not called past the last
            // row.
            const std::int32_t count = std::min(kAnalogInputRows, rows.RowCount());
            for (std::int32_t i = 1; i <= count; ++i) {
                if (idColumn != 0)
                    rows.Items(idColumn, i).Working.Text = "Channel " + std::to_string(i);
                if (plotColumn != 0) rows.Items(plotColumn, i).Working.Flag = false;
            }
            rows.RebuildIndex();
            grid_->RefreshParameterGrid();
        }
    }
    for (const char* suffix : {"", "2"}) {
        // With A = 0 and B = 1 the linear transform A + B*y returns y itself: 0 + 1 * 2.5 = 2.5.
        edits_.at(Coefficient('A', suffix))->Setvalue(0);
        edits_.at(Coefficient('B', suffix))->Setvalue(1);
        edits_.at(Coefficient('C', suffix))->Setvalue(0);
        edits_.at(Coefficient('D', suffix))->Setvalue(1);
    }
    AtransformComboBox_->setCurrentIndex(0);
    AtransformComboBox2_->setCurrentIndex(0);
    edits_.at("E_correction")->Setvalue(0);
    edits_.at("Area")->Setvalue(1);
    if (IActiveChannel* channel = ActiveChannel()) channel->RedrawGraphs();
}

// Needs an active channel, which both callers check before the call. The values are taken from the
// fields, not from the loaded set, and go to two places: the result's method set and its data
// line.
void TDataOptionForm::ApplyToResult(std::int32_t i) {
    IActiveChannel* channel = ActiveChannel();
    Tmethodparameters& method = channel->ResultMethodSet(i);
    method.RebuildIndex();
    Tmethodparameter& group = method.ParamByName("Data Options");
    if (group.ChildSet) {
        group.ChildSet->RebuildIndex();
        WriteFields(*group.ChildSet, true);
    }
    TZtLine& line = channel->ResultLine(i);
    line.SetDataOption(1, edits_.at("E_correction")->TypedValue());
    line.SetDataOption(2, edits_.at("Area")->TypedValue());
    line.SetDataOption(3, edits_.at("Cap0")->TypedValue());
}

void TDataOptionForm::Button3Click() {
    // Stored before the channel is looked at, so the set gets the values even when no channel is
    // active.
    StoreAnalogInputOptions();
    IActiveChannel* channel = ActiveChannel();
    if (channel == nullptr) return;
    if (channel->ResultCount() > 0) ApplyToResult(channel->CurrentResultIndex());
    channel->RedrawResultGraph();
    channel->RedrawGraphs();
}

// The calculated offset replaces what stands in the field and is not stored here. The positions
// count from 0, and an empty box gives -1.
void TDataOptionForm::Button4Click() {
    edits_.at("E_correction")
        ->Setvalue(
            ReferenceOffset(referenceCombo_->currentIndex(), actualREcombo_->currentIndex()));
}

void TDataOptionForm::Button5Click() {
    StoreAnalogInputOptions();
    IActiveChannel* channel = ActiveChannel();
    if (channel == nullptr) return;
    // Results count from 1. The result graph is redrawn after each one, the other graphs once at
    // the end.
    for (std::int32_t i = 1; i <= channel->ResultCount(); ++i) {
        ApplyToResult(i);
        channel->RedrawResultGraph();
    }
    channel->RedrawGraphs();
}

void EditDataOptions(Tmethodparameter& dataOptions) {
    TDataOptionForm dialog(QApplication::activeWindow());
    // Loading must precede the store, which needs the parameter kept by it. The store runs
    // whatever exec() returns, so closing the window without OK also keeps the typed values; after
    // OK it writes the same values again.
    dialog.LoadFromParameter(dataOptions);
    dialog.exec();
    dialog.StoreToParameter();
}

void RegisterDataOptionsDialog(ParameterDialogs& dialogs) {
    dialogs.RegisterGroupDialog(kDataOptionsSetType, EditDataOptions);
}
