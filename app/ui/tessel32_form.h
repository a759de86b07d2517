#pragma once

#include <QDialog>

#include "app/instrument_tools.h"

class QButtonGroup;
class QCheckBox;
class QSpinBox;
class QTableWidget;
class TKedit;

// "MultiTessel32 control": the 32-electrode module's current range, offsets and offset mode,
// its electrode currents in a grid of four columns of eight, the reference mode and the unit.
// Module and clock outlive the window. GUI thread only.
class TMultiTessel32form : public QDialog {
    Q_OBJECT

public:
    TMultiTessel32form(ITessel32Module& module, platform::IClock& clock, QWidget* parent = nullptr);

    void ApplyOffsetClick();
    void ApplyAllOffsetsClick();
    void ReadOneClick();
    void ReadAllClick();
    void ReadAveragesClick();

    QButtonGroup* RangeGroup() const { return ranges_; }
    QButtonGroup* ModeGroup() const { return modes_; }
    QSpinBox* OffsetChannel() const { return offsetChannel_; }
    TKedit* OffsetEdit() const { return offset_; }
    TKedit* AllOffsetEdit() const { return allOffset_; }
    QSpinBox* ReadChannel() const { return readChannel_; }
    QTableWidget* Grid() const { return grid_; }

private:
    // The current of the module's range from a 1 mA reading.
    long double Scaled(long double current) const;
    void ShowCell(int electrode, const std::string& text);

    ITessel32Module& module_;
    platform::IClock& clock_;

    // Owned through Qt's parent chain.
    QButtonGroup* ranges_ = nullptr;
    QButtonGroup* modes_ = nullptr;
    QSpinBox* offsetChannel_ = nullptr;
    TKedit* offset_ = nullptr;
    TKedit* allOffset_ = nullptr;
    QSpinBox* readChannel_ = nullptr;
    QCheckBox* referenceMode_ = nullptr;
    QSpinBox* unit_ = nullptr;
    QTableWidget* grid_ = nullptr;
};
