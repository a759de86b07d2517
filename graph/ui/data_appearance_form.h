#pragma once

#include <QDialog>
#include <cstdint>

#include "graph/ui/color_choice.h"

class IGraphDialogHost;
class QCheckBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class RadioGroup;
class Tdataoutlook;

// The "Data Appearance" form: four pages ("lines", "symbols", "bars", "contours") that edit a
// curve appearance (Tdataoutlook). Every change is written into the appearance at once and
// the graph is redrawn; "close" only closes. Nothing happens before the form is bound. The
// graph and the appearance are not owned and must outlive the form (or the binding). The
// controls carry object names after the setting they edit. GUI thread only.
class DataAppearanceForm : public QDialog {
    Q_OBJECT

public:
    explicit DataAppearanceForm(QWidget* parent = nullptr);

    // Answers the colour buttons; the platform's colour dialog unless replaced.
    ColorChooser ChooseColor = SystemColorChooser();

    bool Loaded() const { return loaded_; }
    Tdataoutlook* Outlook() const { return outlook_; }
    QTabWidget* Pages() const { return pages_; }

    // Fills the controls from the bound appearance; the change handlers stay quiet meanwhile.
    void LoadOutlook();

protected:
    // Keeps both, loads the controls and makes the form live.
    void BindOutlook(IGraphDialogHost& graph, Tdataoutlook& outlook);

private:
    QWidget* BuildLinesPage();
    QWidget* BuildSymbolsPage();
    QWidget* BuildBarsPage();
    QWidget* BuildContoursPage();
    QPushButton* ColorButton(const char* caption, const char* name,
                             std::uint32_t Tdataoutlook::*color);
    QCheckBox* FlagBox(const char* caption, const char* name);
    QSpinBox* SizeBox(const char* name, int maximum);

    // The handlers: each reads its whole group of controls back and redraws the graph.
    void StylesChanged();
    void SizesChanged();
    void FlagsChanged();
    void ChooseColorFor(std::uint32_t Tdataoutlook::*color);

    IGraphDialogHost* graph_ = nullptr;  // not owned
    Tdataoutlook* outlook_ = nullptr;    // not owned
    bool loaded_ = false;

    // Owned by the form through Qt's parent chain.
    QTabWidget* pages_ = nullptr;
    RadioGroup* lineStyle_ = nullptr;
    RadioGroup* symbolStyle_ = nullptr;
    RadioGroup* barStyle_ = nullptr;
    RadioGroup* contourReference_ = nullptr;
    QSpinBox* lineSize_ = nullptr;
    QSpinBox* symbolSize_ = nullptr;
    QSpinBox* barSize_ = nullptr;
    QCheckBox* lineColorIndexed_ = nullptr;
    QCheckBox* dataGrid_ = nullptr;
    QCheckBox* bezierLines_ = nullptr;
    QCheckBox* symbolColorIndexed_ = nullptr;
    QCheckBox* barColorIndexed_ = nullptr;
    QCheckBox* barGradientFill_ = nullptr;
    QCheckBox* dataFill_ = nullptr;
};
