#pragma once

#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/calibration_page.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QToolBar;
class Ttorvane0;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// The content of the main window's "Calibration" sheet (Service level): the active channel's
// calibration constants in five grids, their way between program, instrument and files, the
// instrument's calibration routines and the "AC cal" re-evaluation of impedance points.
// Everything it is given outlives it. GUI thread only.
class CalibrationPageWidget : public QWidget {
    Q_OBJECT

public:
    CalibrationPageWidget(std::function<Ttorvane0&()> channel, platform::IClock& clock,
                          platform::IMessageSink& messages, QWidget* parent = nullptr);

    // The ".kos" file to save (forSaving) or load; none when cancelled. Empty: file dialogs.
    std::function<std::optional<std::filesystem::path>(bool forSaving)> AskSettingsFile;
    // The action form's "SendMethod"; the result graph redrawn.
    std::function<void()> SendMethod;
    std::function<void()> RedrawResult;

    // Where every command of the page that replaces calibration constants (the routines, the
    // sequences, "Default", "override cal values", "Import", "Export", "LoadFile", "Standard
    // calibration") keeps the record first ("calibration_backup"); empty: they refuse, as
    // nothing can be kept.
    std::filesystem::path ProgramFolder;

    // The service sequences behind "ACresid", "ACfrontend" and "accal", which stay disabled
    // while there are none. Not owned; null: none.
    void SetSequences(ICalibrationSequences* sequences);

    // "Show": every grid from the record.
    void ShowClick();
    // "Show" when the record's calibration is no longer what the grids show (a calibration ran
    // elsewhere); otherwise the grids, typed cells too, stay as they are.
    void ShowIfRecordChanged();
    // "Apply": the edited cells back into the record; a cell that is not a number is told and
    // nothing is stored.
    bool ApplyClick();
    void DefaultClick();
    void OverrideClick();
    void SaveFileClick();
    void LoadFileClick();
    void StandardCalibrationClick();
    // A check of the correction list changed.
    void CorrectionCheckClick();

    QTableWidget* GridTable(int i) const { return tables_[static_cast<std::size_t>(i)]; }
    QListWidget* CorrectionList() const { return corrections_; }
    QLabel* MaskLabel() const { return maskLabel_; }
    // Names the backup the last calibration of the page kept; hidden before the first.
    QLabel* BackupLabel() const { return backupLabel_; }
    QToolBar* RoutineBar() const { return routineBar_; }
    std::uint16_t Mask() const { return mask_; }
    QPushButton* Button(const char* caption) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildGrids();
    QWidget* BuildAcSheet();
    void BuildButtons(QWidget& bar);
    QPushButton* AddButton(QWidget& bar, const char* caption,
                           void (CalibrationPageWidget::*handler)());
    // Runs a handler, telling the user what it threw.
    void Guarded(const char* doing, const std::function<void()>& handler);

    // Keeps the record in the backup folder and names the file; false, with the reason told,
    // when it cannot, and the calibration must not run.
    bool KeepRecord(const char* doing);
    // One service sequence, then "Show".
    void RunSequence(const char* doing, const std::function<void(ICalibrationSequences&)>& run);

    std::function<Ttorvane0&()> channel_;
    ICalibrationSequences* sequences_ = nullptr;
    std::vector<QAction*> sequenceActions_;
    platform::IClock& clock_;
    platform::IMessageSink& messages_;
    CalibrationGrids grids_;
    std::uint16_t mask_ = 0xFFFF;
    // The calibration block the grids show, as the last "Show" read it.
    std::vector<std::uint8_t> shownBlock_;

    // Owned through Qt's parent chain.
    QTabWidget* sheets_ = nullptr;
    std::array<QTableWidget*, 5> tables_{};
    QToolBar* routineBar_ = nullptr;
    QListWidget* corrections_ = nullptr;
    QLabel* maskLabel_ = nullptr;
    QLabel* backupLabel_ = nullptr;
    QButtonGroup* xfra_ = nullptr;
    QComboBox* harmonic_ = nullptr;
    std::vector<QPushButton*> buttons_;
};
