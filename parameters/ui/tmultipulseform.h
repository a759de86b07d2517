#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class ParameterDialogs;
class QComboBox;
class QSpinBox;
class QWidget;
class TKedit;
class Tmethodparameter;

// The modal "Define MultiPulse detection " dialog: the delay and up to five levels of a
// multi-level pulse, each with a period and a weight in the result, levels with a potential.
// Its controls hold a working copy, written back into the "PulseDefinition" child set in one
// step when the dialog closes (however it closes), followed by the pulse timing. "Verify" only
// informs. The parameter is not owned and must outlive the dialog. GUI thread only.
class TMultipulseForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kLevelRows = 5;

    explicit TMultipulseForm(QWidget* parent = nullptr);

    void LoadFromParameter(Tmethodparameter& pulseDefinition);
    // Writes every control back without the parameters' range checks, then the timing.
    void StoreToParameter();
    // Shows the first n level rows.
    void SetLevelRows(std::int32_t n);
    // "Verify": the duration messages, each in an information box.
    void Button2Click();

    QSpinBox* UpDown() const { return UpDown1_; }
    TKedit* DelayEdit() const { return Kedit13_; }
    TKedit* PotentialEdit(int level) const { return E_[static_cast<std::size_t>(level - 1)]; }
    TKedit* PeriodEdit(int level) const { return P_[static_cast<std::size_t>(level - 1)]; }
    // 0 is the delay's weight, 1..5 the levels'.
    QComboBox* WeightBox(int i) const { return weights_[static_cast<std::size_t>(i)]; }

private:
    Tmethodparameter* pulseDefinition_ = nullptr;  // not owned
    // Owned by the dialog through Qt's parent chain.
    QSpinBox* UpDown1_ = nullptr;
    TKedit* Kedit13_ = nullptr;
    std::array<TKedit*, kLevelRows> E_{};
    std::array<TKedit*, kLevelRows> P_{};
    std::array<QComboBox*, kLevelRows + 1> weights_{};
    std::array<QWidget*, kLevelRows> levelRows_{};
};

// Runs the dialog modally on a "PulseDefinition" group and stores it when it closes.
void EditPulseDefinition(Tmethodparameter& pulseDefinition);
// Registers EditPulseDefinition for the pulse definitions (child set type 35).
void RegisterPulseBuilderDialog(ParameterDialogs& dialogs);
