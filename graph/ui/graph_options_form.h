#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

#include "graph/ui/color_choice.h"

class IGraphDialogHost;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class RadioGroup;
class Taxisparameters;
class TColorStuff;
class Tcoloretc;
class Tlegend;
class TZtAattributes;

// What the full graph options dialog and the reduced "Graph Display Options" dialog share:
// both edit a graph's settings bundle directly. Every change of a control writes all controls
// back at once and redraws the graph (there is no cancel); "&Close" only closes. Controls carry
// object names after their role (RadioGroup1, Edit1, TrackBar1 ...). Nothing happens before
// the form is bound; the graph and the settings are not owned and outlive the form. GUI thread
// only.
class GraphOptionsForm : public QDialog {
    Q_OBJECT

public:
    ~GraphOptionsForm() override;

    // Answers the colour buttons; the platform's colour dialog unless replaced.
    ColorChooser ChooseColor = SystemColorChooser();
    // Opens the axis form for one axis (full dialog); the modal EditAxis unless replaced.
    std::function<void(Taxisparameters& axis)> EditAxisSettings;

    bool Loaded() const { return loaded_; }
    QTabWidget* Pages() const { return pages_; }
    // The data appearance form opened by "data presentation"; none before it opened.
    TColorStuff* DataAppearance() const { return appearance_.get(); }

    // Keeps both and loads the controls.
    void Bind(IGraphDialogHost& graph, TZtAattributes& settings);
    // Fills the controls from the settings; the change handlers stay quiet meanwhile.
    void LoadFromSettings();
    // Writes every control the dialog has into the settings, in the order of loading. A radio
    // group without a chosen item leaves its setting alone.
    void ApplyToSettings();

    // Closes the data appearance form with the dialog.
    void done(int result) override;

protected:
    enum class Kind { Full, Reduced };
    GraphOptionsForm(Kind kind, QWidget* parent);

private:
    QWidget* BuildTopPart();
    QWidget* BuildDisplayPage();
    QWidget* BuildAxisPage();
    QWidget* Build3DPage();
    QWidget* BuildColourButtons();
    QLineEdit* TextEdit(const char* name);
    QCheckBox* SwitchBox(const char* caption, const char* name);
    QSlider* AngleTrack(const char* name, QLabel* label, long double Tlegend::*angle);
    QSpinBox* SizeSpin(const char* name);
    QPushButton* Button(const char* caption, const char* name);
    // "saveoptions" and "loadoptions".
    void AddSettingsFileButtons(QBoxLayout* layout);

    void SettingChanged();
    void TrackChanged(QSlider* track, QLabel* label, long double Tlegend::*angle);
    void ColourClick(std::uint32_t (Tcoloretc::*get)() const,
                     void (Tcoloretc::*set)(std::uint32_t));
    void DataPresentationClick();

    Kind kind_;
    IGraphDialogHost* graph_ = nullptr;   // not owned
    TZtAattributes* settings_ = nullptr;  // not owned
    bool loaded_ = false;
    // A Qt child of the dialog as well; freed here first, it leaves the dialog's children.
    std::unique_ptr<TColorStuff> appearance_;

    // Owned by the form through Qt's parent chain; the full dialog's own ones stay null in the
    // reduced dialog.
    QTabWidget* pages_ = nullptr;
    QWidget* axisPage_ = nullptr;
    QWidget* page3D_ = nullptr;
    RadioGroup* style_ = nullptr;       // RadioGroup1
    RadioGroup* projection_ = nullptr;  // RadioGroup2
    QLineEdit* title_ = nullptr;        // Edit1 .. Edit4
    QLineEdit* xText_ = nullptr;
    QLineEdit* yText_ = nullptr;
    QLineEdit* zText_ = nullptr;
    QCheckBox* axisGrid_ = nullptr;        // CheckBox1
    QCheckBox* torch_ = nullptr;           // CheckBox2
    QCheckBox* cube_ = nullptr;            // CheckBox3
    QCheckBox* bitmap_ = nullptr;          // CheckBox4
    QCheckBox* gradient_ = nullptr;        // CheckBox5
    QCheckBox* dataBackground_ = nullptr;  // CheckBox6
    QCheckBox* origin_ = nullptr;          // originCheckBox
    QSpinBox* zLabelMode_ = nullptr;       // UpDown4
    QSlider* rotation_ = nullptr;          // TrackBar1
    QSlider* flipover_ = nullptr;          // TrackBar2
    QLabel* rotationLabel_ = nullptr;      // Label5
    QLabel* flipoverLabel_ = nullptr;      // Label6
    QSpinBox* xSize_ = nullptr;            // UpDown1 .. UpDown3
    QSpinBox* ySize_ = nullptr;
    QSpinBox* zSize_ = nullptr;
};
