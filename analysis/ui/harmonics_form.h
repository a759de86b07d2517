#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <span>

#include "analysis/harmonic_analysis.h"

class QMenu;
class QTabWidget;
class QToolButton;
class TD_result;
class TZtContainer;
class TZtGraph;
class TZtdata;
namespace platform {
class IMessageSink;
}

// The "Harmonic Analysis" window: impedance and admittance per harmonic, odd-harmonic
// fractions, current amplitudes, the harmonic-corrected current and impedance, and the spectra
// and raw signals of the records an impedance-type result keeps per point. "Zcor" adds the
// corrected impedance to the main window's overlay. The result and the overlay container are
// not owned and outlive the window; made, given its data, shown modally and freed by its
// opener. GUI thread only.
class THarmoniicsForm : public QDialog {
    Q_OBJECT

public:
    explicit THarmoniicsForm(platform::IMessageSink& messages, QWidget* parent = nullptr);
    ~THarmoniicsForm() override;

    // overlay: the main window's overlay container (may be null: "Zcor" then adds nothing).
    void SetData(TD_result& result, TZtContainer* overlay);
    void SetGraphMenu(QMenu* menu);
    // Told after "Zcor" added to the overlay; skipped when empty.
    std::function<void()> OnOverlayChanged;

    // The view buttons of the two pages, by their tag: 0..7 "Z" .. "Zcor", 0..2 "IE_freq" ..
    // "E_time". A view that cannot be computed is told through the message sink.
    void ShowView(int k);
    void ShowSpectrum(int k);
    void RescaleHarmonics();
    void RescaleSpectra();

    const HarmonicAnalysis& Analysis() const { return analysis_; }
    QTabWidget* Pages() const { return pages_; }
    TZtGraph* FreqGraph() const { return freqGraph_; }
    TZtGraph* SpectralGraph() const { return spectralGraph_; }
    QToolButton* ViewButton(int k) const { return viewButtons_[static_cast<std::size_t>(k)]; }
    QToolButton* SpectrumButton(int k) const {
        return spectrumButtons_[static_cast<std::size_t>(k)];
    }

private:
    QWidget* BuildPage(TZtGraph*& graph, const char* name, TZtdata& data,
                       std::span<const char* const> captions, std::span<QToolButton*> buttons,
                       void (THarmoniicsForm::*show)(int), void (THarmoniicsForm::*rescale)());

    platform::IMessageSink& messages_;
    HarmonicAnalysis analysis_;
    std::unique_ptr<TZtdata> fscandata_;
    std::unique_ptr<TZtdata> spectrumdata_;
    QTabWidget* pages_ = nullptr;
    TZtGraph* freqGraph_ = nullptr;
    TZtGraph* spectralGraph_ = nullptr;
    std::array<QToolButton*, 8> viewButtons_{};
    std::array<QToolButton*, 3> spectrumButtons_{};
};
