#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

#include "app/options_mapper.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class ICalibrationSequences;
class TKedit;

// "Torvane Options": the user-settable options of an instrument record and two program-wide
// settings. The opener fills it, shows it modally and then calls Finish, which writes back
// what changed and synchronises the instrument. Record, conversions, settings and instrument
// are not owned and outlive the dialog. GUI thread only.
class TOptionsForm : public QDialog {
    Q_OBJECT

public:
    TOptionsForm(TEnvoptionfile& record, const Tdevice_conf& conf, ProgramWideOptions& program,
                 IOptionsInstrument& instrument, QWidget* parent = nullptr);

    // Every control from the view.
    void Fill(const OptionsView& view);
    // The controls' values (a field's typed text that passes its check taken over).
    OptionsView Edited() const;
    // Writes back what changed since the last fill, then synchronises (see CloseOptions).
    // Throws platform::RangeError as WriteOptionsView does.
    void Finish();
    // "Set default".
    void defaultButtonClick();
    // The service sequence behind "Calibrate FastScan", which stays disabled while there is
    // none. Not owned; null: none.
    void SetCalibrationSequences(ICalibrationSequences* sequences);

    QTabWidget* Pages() const { return pages_; }
    QCheckBox* Box(bool OptionsView::*value) const;
    TKedit* Edit(long double OptionsView::*value) const;
    QButtonGroup* BoosterRadioGroup() const { return boosterRange_; }
    QComboBox* Tessel32ComboBox() const { return tessel32Units_; }
    QPushButton* CloseButton() const { return closeButton_; }
    QPushButton* DefaultButton() const { return defaultButton_; }
    QPushButton* CalibrateFastScanButton() const { return calibrateFastScan_; }

private:
    struct BoxBinding {
        bool OptionsView::*value;
        QCheckBox* box;
    };
    struct EditBinding {
        long double OptionsView::*value;
        TKedit* edit;
    };
    QCheckBox* AddBox(bool OptionsView::*value, const char* caption);
    TKedit* AddEdit(long double OptionsView::*value, long double min, long double max,
                    const char* pattern);
    QWidget* BuildSettingsSheet();
    QWidget* BuildFraSheet();

    TEnvoptionfile& record_;
    const Tdevice_conf& conf_;
    ProgramWideOptions& program_;
    IOptionsInstrument& instrument_;
    ICalibrationSequences* sequences_ = nullptr;
    OptionsView filled_;
    std::vector<BoxBinding> boxes_;
    std::vector<EditBinding> edits_;

    // Owned through Qt's parent chain.
    QTabWidget* pages_ = nullptr;
    QButtonGroup* boosterRange_ = nullptr;
    QComboBox* tessel32Units_ = nullptr;
    QSpinBox* maxRepeats_ = nullptr;
    QSpinBox* maxGainChanges_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* defaultButton_ = nullptr;
    QPushButton* calibrateFastScan_ = nullptr;
};
