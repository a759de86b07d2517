/*
 * Builds a settings dialog in one of two layouts and keeps its controls in step with a graph's
 * settings. Bind stores the graph and the settings and calls LoadFromSettings, which fills the
 * controls while loaded_ is false. From then on a changed text, switch, choice or number goes
 * through SettingChanged and a moved slider through TrackChanged; both call ApplyToSettings and
 * then redraw. Colours and axis settings bypass that path and are edited in place. Controls that
 * one layout lacks stay null, so loading and applying test for them.
 */
#include "graph/ui/graph_options_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "graph/graph_dialog_host.h"
#include "graph/graph_dialog_rules.h"
#include "graph/ui/form_helpers.h"
#include "graph/ui/number_keys.h"
#include "graph/ui/radio_group.h"
#include "graph/ui/z_axis_dialog.h"
#include "graph/ui/zq_color.h"
#include "graph/z_pars.h"

namespace {

// The group is null in a layout built without it, and a negative index means that no item is
// chosen; either way the setting keeps its value.
void TakeRadioItem(const RadioGroup* group, std::int32_t& setting) {
    if (group != nullptr && group->ItemIndex() >= 0) setting = group->ItemIndex();
}

}  // namespace

// Assembles the pages for the given kind without any settings at hand, so the controls hold Qt's
// defaults until Bind. The widgets are created without a parent and get one when they are added to
// a layout or to the tab widget.
GraphOptionsForm::GraphOptionsForm(Kind kind, QWidget* parent) : QDialog(parent), kind_(kind) {
    // Looks up graph_ when it is called, not now, since Bind sets it after construction. A caller
    // may replace the function at any time because the axis buttons read the member on each click.
    EditAxisSettings = [this](Taxisparameters& axis) {
        if (graph_ != nullptr) EditAxis(*graph_, axis, this);
    };
    auto* layout = new QVBoxLayout(this);
    pages_ = Named(new QTabWidget, "PageControl1");
    auto* buttons = new QHBoxLayout;
    if (kind_ == Kind::Full) {
        layout->addWidget(BuildTopPart());
        axisPage_ = BuildAxisPage();
        pages_->addTab(axisPage_, QStringLiteral("Axis"));
        auto* presentation = Button("data presentation", "BitBtn2");
        connect(presentation, &QPushButton::clicked, this,
                &GraphOptionsForm::DataPresentationClick);
        buttons->addWidget(presentation);
    } else {
        pages_->addTab(BuildDisplayPage(), QStringLiteral("display"));
        AddSettingsFileButtons(buttons);
    }
    page3D_ = Build3DPage();
    pages_->addTab(page3D_, QStringLiteral("3D parameters"));
    layout->addWidget(pages_);
    auto* close = Button("&Close", "BitBtn1");
    // Closing the visible dialog rejects it, which leads through done(), so the data appearance
    // form goes away on this path too.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

// Defined here because destroying the unique_ptr needs the complete TColorStuff, which the header
// only declares.
GraphOptionsForm::~GraphOptionsForm() = default;

QPushButton* GraphOptionsForm::Button(const char* caption, const char* name) {
    return Named(new QPushButton(QString::fromLatin1(caption)), name);
}

void GraphOptionsForm::AddSettingsFileButtons(QBoxLayout* layout) {
    auto* save = Button("saveoptions", "saveopps");
    auto* load = Button("loadoptions", "loadopps");
    // Nothing has to be written back before saving: every change of a control has already reached
    // the settings.
    connect(save, &QPushButton::clicked, this, [this] {
        if (graph_ != nullptr) graph_->SaveSettings();
    });
    connect(load, &QPushButton::clicked, this, [this] {
        if (graph_ != nullptr) graph_->LoadSettings();
    });
    layout->addWidget(save);
    layout->addWidget(load);
}

QLineEdit* GraphOptionsForm::TextEdit(const char* name) {
    auto* edit = Named(new QLineEdit, name);
    // Unlike textEdited, textChanged also fires on setText, so loading a text reaches the handler
    // and depends on loaded_ to be ignored.
    connect(edit, &QLineEdit::textChanged, this, &GraphOptionsForm::SettingChanged);
    return edit;
}

QCheckBox* GraphOptionsForm::SwitchBox(const char* caption, const char* name) {
    auto* box = Named(new QCheckBox(QString::fromLatin1(caption)), name);
    connect(box, &QCheckBox::toggled, this, &GraphOptionsForm::SettingChanged);
    return box;
}

QSpinBox* GraphOptionsForm::SizeSpin(const char* name) {
    auto* spin = Named(new QSpinBox, name);
    spin->setRange(kSizePercentMin, kSizePercentMax);
    // Picks the overload for spin boxes, which refuses a comma or a point instead of turning the
    // comma into a point.
    TypeCommasAsPoints(*spin);
    // With Qt's default keyboard tracking this fires during typing, so an acceptable intermediate
    // number is applied and drawn before the user has finished.
    connect(spin, &QSpinBox::valueChanged, this, &GraphOptionsForm::SettingChanged);
    return spin;
}

// One builder serves both angles: the member pointer tells TrackChanged which angle of the legend
// the slider stands for. The label must exist already, because the connection captures its
// pointer.
QSlider* GraphOptionsForm::AngleTrack(const char* name, QLabel* label,
                                      long double Tlegend::*angle) {
    auto* track = Named(new QSlider(Qt::Horizontal), name);
    track->setRange(0, kAngleTrackMax);
    track->setTickInterval(kAngleTrackTicks);
    track->setTickPosition(QSlider::TicksBelow);
    connect(track, &QSlider::valueChanged, this,
            [this, track, label, angle] { TrackChanged(track, label, angle); });
    return track;
}

QWidget* GraphOptionsForm::BuildTopPart() {
    auto* part = new QWidget;
    auto* layout = new QHBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    style_ =
        Named(new RadioGroup(QStringLiteral("Graphstyle"), kGraphStyleItems, 2), "RadioGroup1");
    connect(style_, &RadioGroup::Clicked, this, &GraphOptionsForm::SettingChanged);
    left->addWidget(style_);
    auto* texts = new QFormLayout;
    // Both layouts give the same control the same object name, so Edit1 is the title in either
    // one. Only this layout creates Edit4, so zText_ stays null in the other.
    title_ = TextEdit("Edit1");
    xText_ = TextEdit("Edit2");
    yText_ = TextEdit("Edit3");
    zText_ = TextEdit("Edit4");
    texts->addRow(QStringLiteral("Title"), title_);
    texts->addRow(QStringLiteral("X text"), xText_);
    texts->addRow(QStringLiteral("Y text"), yText_);
    texts->addRow(QStringLiteral("Z text"), zText_);
    left->addLayout(texts);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    axisGrid_ = SwitchBox("Axis grid", "CheckBox1");
    torch_ = SwitchBox("Point torch on last data entry", "CheckBox2");
    bitmap_ = SwitchBox("Use offscreen bitmap buffer", "CheckBox4");
    gradient_ = SwitchBox("gradientfill", "CheckBox5");
    dataBackground_ = SwitchBox("draw databg", "CheckBox6");
    origin_ = SwitchBox("axis at origin", "originCheckBox");
    for (QCheckBox* box : {axisGrid_, torch_, bitmap_, gradient_, dataBackground_, origin_})
        right->addWidget(box);
    right->addWidget(BuildColourButtons());
    right->addStretch();
    layout->addLayout(right);
    return part;
}

QWidget* GraphOptionsForm::BuildDisplayPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* texts = new QFormLayout;
    title_ = TextEdit("Edit1");
    xText_ = TextEdit("Edit2");
    yText_ = TextEdit("Edit3");
    texts->addRow(QStringLiteral("Title"), title_);
    texts->addRow(QStringLiteral("X text"), xText_);
    texts->addRow(QStringLiteral("Y text"), yText_);
    layout->addLayout(texts);
    axisGrid_ = SwitchBox("Axis grid", "CheckBox1");
    gradient_ = SwitchBox("gradientfill", "CheckBox5");
    dataBackground_ = SwitchBox("draw databg", "CheckBox6");
    for (QCheckBox* box : {axisGrid_, gradient_, dataBackground_}) layout->addWidget(box);
    layout->addWidget(BuildColourButtons());
    layout->addStretch();
    return page;
}

QWidget* GraphOptionsForm::BuildColourButtons() {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // Ties a button to the getter and setter of its colour, so that one handler can serve all four
    // buttons.
    struct Colour {
        const char* caption;
        const char* name;
        std::uint32_t (Tcoloretc::*get)() const;
        void (Tcoloretc::*set)(std::uint32_t);
    };
    const Colour colours[] = {
        {"Text Color", "SpeedButton1", &Tcoloretc::Textcolor, &Tcoloretc::SetTextcolor},
        {"Background Color", "SpeedButton2", &Tcoloretc::BGcolor, &Tcoloretc::SetBGcolor},
        {"Data Bckg Color", "SpeedButton3", &Tcoloretc::DataBGcolor, &Tcoloretc::SetDataBGcolor},
        {"Axis Color", "SpeedButton4", &Tcoloretc::axiscolor, &Tcoloretc::Setaxiscolor},
    };
    int i = 0;
    for (const Colour& c : colours) {
        auto* button = Button(c.caption, c.name);
        // The member pointers are copied into the lambda, since the table and c are gone by the
        // time a button is clicked.
        connect(button, &QPushButton::clicked, this,
                [this, get = c.get, set = c.set] { ColourClick(get, set); });
        // Fills two columns row by row: the third button has i = 2 and lands in row 1, column 0.
        grid->addWidget(button, i / 2, i % 2);
        ++i;
    }
    return box;
}

QWidget* GraphOptionsForm::BuildAxisPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    projection_ = Named(new RadioGroup(QStringLiteral("Select projection"), kProjectionItems, 3),
                        "RadioGroup2");
    connect(projection_, &RadioGroup::Clicked, this, &GraphOptionsForm::SettingChanged);
    left->addWidget(projection_);
    auto* mode = new QFormLayout;
    zLabelMode_ = Named(new QSpinBox, "UpDown4");
    zLabelMode_->setRange(0, kZLabelModeMax);
    TypeCommasAsPoints(*zLabelMode_);
    connect(zLabelMode_, &QSpinBox::valueChanged, this, &GraphOptionsForm::SettingChanged);
    mode->addRow(QStringLiteral("Z label mode"), zLabelMode_);
    left->addLayout(mode);
    left->addStretch();
    layout->addLayout(left);

    auto* axes = new QVBoxLayout;
    struct AxisButton {
        const char* caption;
        const char* name;
        // A pointer to member rather than to an axis: the settings are not bound yet while the
        // page is built, and a later Bind may choose others.
        Taxisparameters Taxisoutlook::*axis;
    };
    const AxisButton axisButtons[] = {{"X axis options", "Xaxisspeed", &Taxisoutlook::Xaxis},
                                      {"Y axis options", "Yaxisspeed", &Taxisoutlook::Yaxis},
                                      {"Zaxis options", "Zaxisspeed", &Taxisoutlook::Zaxis}};
    for (const AxisButton& b : axisButtons) {
        auto* button = Button(b.caption, b.name);
        connect(button, &QPushButton::clicked, this, [this, axis = b.axis] {
            // Before Bind there is no axis to edit, and a caller may have set an empty function,
            // whose call would throw. The chosen axis is resolved only here, against the settings
            // bound at the moment of the click.
            if (settings_ != nullptr && EditAxisSettings)
                EditAxisSettings(settings_->maxisoutlook.*axis);
        });
        axes->addWidget(button);
    }
    AddSettingsFileButtons(axes);
    axes->addStretch();
    layout->addLayout(axes);
    return page;
}

QWidget* GraphOptionsForm::Build3DPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // The labels come before the sliders because AngleTrack captures their pointers by value;
    // created later, they would be captured as null.
    rotationLabel_ = Named(new QLabel, "Label5");
    flipoverLabel_ = Named(new QLabel, "Label6");
    rotation_ = AngleTrack("TrackBar1", rotationLabel_, &Tlegend::HAngle);
    flipover_ = AngleTrack("TrackBar2", flipoverLabel_, &Tlegend::VAngle);
    grid->addWidget(new QLabel(QStringLiteral("Yaxis rotation")), 0, 0);
    grid->addWidget(rotation_, 0, 1);
    grid->addWidget(rotationLabel_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Flipover angle")), 1, 0);
    grid->addWidget(flipover_, 1, 1);
    grid->addWidget(flipoverLabel_, 1, 2);
    auto* sizes = new QHBoxLayout;
    xSize_ = SizeSpin("UpDown1");
    ySize_ = SizeSpin("UpDown2");
    zSize_ = SizeSpin("UpDown3");
    const std::pair<const char*, QSpinBox*> spins[] = {
        {"X %", xSize_}, {"Y %", ySize_}, {"Z %", zSize_}};
    for (const auto& [caption, spin] : spins) {
        auto* label = new QLabel(QString::fromLatin1(caption));
        label->setBuddy(spin);
        sizes->addWidget(label);
        sizes->addWidget(spin);
    }
    sizes->addStretch();
    grid->addLayout(sizes, 2, 0, 1, 3);
    cube_ = SwitchBox("3D Cube", "CheckBox3");
    grid->addWidget(cube_, 3, 0, 1, 3);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

// Both pointers are set before loading, so wherever loaded_ is true, graph_ and settings_ are not
// null. The change handlers rely on this and use them without a test of their own.
void GraphOptionsForm::Bind(IGraphDialogHost& graph, TZtAattributes& settings) {
    graph_ = &graph;
    settings_ = &settings;
    LoadFromSettings();
}

void GraphOptionsForm::LoadFromSettings() {
    if (settings_ == nullptr) return;
    // Filling a control fires its change signal. With loaded_ still true, setting the title would
    // run ApplyToSettings at once and overwrite the remaining settings with what the other
    // controls happen to show.
    loaded_ = false;
    const Tlegend& legend = settings_->mlegends;
    const Tcoloretc& colours = settings_->mcoloretc;
    title_->setText(ToQString(legend.TitleLabel));
    xText_->setText(ToQString(legend.XaxisLabel));
    yText_->setText(ToQString(legend.YaxisLabel));
    if (zText_ != nullptr) zText_->setText(ToQString(legend.ZaxisLabel));
    if (style_ != nullptr) style_->SetItemIndex(legend.Graphstyle1);
    if (projection_ != nullptr) projection_->SetItemIndex(legend.projection);
    axisGrid_->setChecked(legend.AxisGrid);
    cube_->setChecked(legend.Boxed3D);
    rotation_->setValue(AngleToTrackPosition(legend.HAngle));
    // TrackChanged returns early during loading, so the label has to be set here. It is made from
    // the slider's value, not the stored angle, and thus shows the position the slider really
    // took.
    rotationLabel_->setText(ToQString(AngleTrackLabel(rotation_->value())));
    flipover_->setValue(AngleToTrackPosition(legend.VAngle));
    flipoverLabel_->setText(ToQString(AngleTrackLabel(flipover_->value())));
    xSize_->setValue(SizeToPercentPosition(legend.XaxisSize));
    ySize_->setValue(SizeToPercentPosition(legend.YaxisSize));
    zSize_->setValue(SizeToPercentPosition(legend.ZaxisSize));
    if (origin_ != nullptr) origin_->setChecked(legend.originaxis);
    // The style decides the page only while loading: the full dialog brings the matching page to
    // the front, the reduced one shows or hides its 3-D page. Choosing another style later does
    // not switch pages until the next load.
    const bool style3D = legend.Graphstyle1 == 1;
    if (kind_ == Kind::Full)
        pages_->setCurrentWidget(style3D ? page3D_ : axisPage_);
    else
        pages_->setTabVisible(pages_->indexOf(page3D_), style3D);
    // The spin box limits the number to 0 to kZLabelModeMax, so a stored value outside that range
    // shows as the nearest limit, and the next ApplyToSettings stores that limit.
    if (zLabelMode_ != nullptr) zLabelMode_->setValue(settings_->maxisoutlook.Zaxis.tickstrnr);
    gradient_->setChecked(colours.GradientFill);
    if (torch_ != nullptr) torch_->setChecked(colours.Torch);
    if (bitmap_ != nullptr) bitmap_->setChecked(colours.Bitmapmode);
    dataBackground_->setChecked(colours.Databgfill);
    // Comes last, after every control holds its loaded value; from here on a change counts as the
    // user's.
    loaded_ = true;
}

// Writes all controls, not just the changed one, so they must have been loaded first. It does not
// redraw; the callers do that afterwards. Both angles and all three sizes are recomputed from
// control positions even if only a text has changed.
void GraphOptionsForm::ApplyToSettings() {
    if (settings_ == nullptr) return;
    Tlegend& legend = settings_->mlegends;
    Tcoloretc& colours = settings_->mcoloretc;
    legend.TitleLabel = title_->text().toStdString();
    legend.XaxisLabel = xText_->text().toStdString();
    legend.YaxisLabel = yText_->text().toStdString();
    if (zText_ != nullptr) legend.ZaxisLabel = zText_->text().toStdString();
    TakeRadioItem(style_, legend.Graphstyle1);
    TakeRadioItem(projection_, legend.projection);
    legend.AxisGrid = axisGrid_->isChecked();
    legend.Boxed3D = cube_->isChecked();
    legend.HAngle = TrackPositionToAngle(rotation_->value());
    legend.VAngle = TrackPositionToAngle(flipover_->value());
    legend.XaxisSize = PercentPositionToSize(xSize_->value());
    legend.YaxisSize = PercentPositionToSize(ySize_->value());
    legend.ZaxisSize = PercentPositionToSize(zSize_->value());
    if (origin_ != nullptr) legend.originaxis = origin_->isChecked();
    if (zLabelMode_ != nullptr) settings_->maxisoutlook.Zaxis.tickstrnr = zLabelMode_->value();
    colours.GradientFill = gradient_->isChecked();
    if (torch_ != nullptr) colours.Torch = torch_->isChecked();
    if (bitmap_ != nullptr) colours.Bitmapmode = bitmap_->isChecked();
    colours.Databgfill = dataBackground_->isChecked();
}

// The common handler of texts, switches, radio groups and spin boxes. It takes no argument because
// ApplyToSettings reads every control anyway.
void GraphOptionsForm::SettingChanged() {
    if (!loaded_) return;
    ApplyToSettings();
    graph_->Refresh();
}

void GraphOptionsForm::TrackChanged(QSlider* track, QLabel* label, long double Tlegend::*angle) {
    // Has to come before the comparison below, which dereferences settings_.
    if (!loaded_) return;
    // A position that matches the stored angle came from loading or writing back.
    const int position = track->value();
    if (position == AngleToTrackPosition(settings_->mlegends.*angle)) return;
    label->setText(ToQString(AngleTrackLabel(position)));
    ApplyToSettings();
    graph_->Refresh();
}

// The colours live in the settings alone, not in a control, so the setter is called directly and
// ApplyToSettings is not involved. The chooser starts from the current colour.
void GraphOptionsForm::ColourClick(std::uint32_t (Tcoloretc::*get)() const,
                                   void (Tcoloretc::*set)(std::uint32_t)) {
    if (!loaded_) return;
    Tcoloretc& colours = settings_->mcoloretc;
    // An empty result means that no colour was chosen; the setting stays and nothing is redrawn.
    if (const std::optional<std::uint32_t> chosen = ChooseColor((colours.*get)(), this)) {
        (colours.*set)(*chosen);
        graph_->Invalidate();
    }
}

// Creates the form on the first click and shows the same one again on later clicks. show() returns
// at once, so both windows can be used side by side.
void GraphOptionsForm::DataPresentationClick() {
    if (!loaded_) return;
    if (!appearance_) {
        // A child window: a modal dialog blocks every window that is not its own.
        appearance_ = std::make_unique<TColorStuff>(this);
        // Handed over only when the form is created; a chooser replaced later does not reach a
        // form that already exists.
        appearance_->ChooseColor = ChooseColor;
        appearance_->Bind(*graph_, *settings_);
    }
    appearance_->show();
}

// Closes and frees the form before the base class ends the dialog. After the reset, the next click
// on the button builds a new form and binds it to the graph and settings of that time.
void GraphOptionsForm::done(int result) {
    if (appearance_) {
        appearance_->close();
        appearance_.reset();
    }
    QDialog::done(result);
}
