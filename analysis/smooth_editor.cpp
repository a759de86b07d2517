/*
 * Edits one column of a result on copies: the reference gives the starting values, the working
 * copy takes the smoothing and the Fourier filters, and only Accept writes back. Both copies hold
 * the edited column in y (column 2), whichever result column it came from, so the steps in between
 * need not know which it is. The copies must be filled before the transform is made, because it is
 * built on both and its spectrum is computed at once.
 */
#include "analysis/smooth_editor.h"

#include "numerics/fouriersmooth.h"
#include "numerics/smooth_unit.h"
#include "platform/errors.h"

namespace {

constexpr long double kMainsFrequency = 50.0L;
constexpr long double kSmallestBandWidth = 0.01L;
constexpr std::int32_t kHighestLevel = 3;  // 25 points

// The result column that holds the edited values.
std::int32_t ResultColumn(EditedColumn column) { return column == EditedColumn::Z ? 3 : 2; }

}  // namespace

SmoothFilterLimits FilterLimits(long double nyquist, std::int32_t points) {
    SmoothFilterLimits limits;
    const long double fmax = nyquist;
    // 50 must lie strictly inside the limits: fN = 100 with 1000 points (0.1 .. 100) gives 50,
    // while fN = 50 with 100 points (0.5 .. 50) gives (50 - 0.5) / 2 = 24.75.
    const long double fmin = nyquist / points;
    limits.cutOffMin = fmin;
    limits.cutOffMax = fmax;
    // Mains hum is the usual thing to filter, so 50 Hz is offered whenever it can be reached.
    limits.cutOffValue =
        fmax > kMainsFrequency && fmin < kMainsFrequency ? kMainsFrequency : (fmax - fmin) / 2.0L;
    limits.bandWidthMin = kSmallestBandWidth;
    limits.bandWidthMax = fmax;
    limits.bandWidthValue = fmin;
    return limits;
}

bool ShowsColumnChoice(std::string_view zAxisLabel) {
    return zAxisLabel == "WE2 Current" || zAxisLabel == "Potential";
}

SmoothEditor::SmoothEditor(TZtLine& result, long double sampleInterval)
    : result_(result), sampleInterval_(sampleInterval) {
    // New containers come with demo curves.
    testData_.Clear();
    showData_.Clear();
    freqData_.Clear();
    testData_.SetSlaveContainer(&showData_);
    CopyResult(EditedColumn::Y);
    MakeTransform();
}

// Defined here because deleting the transform needs its complete type, which the header only
// declares.
SmoothEditor::~SmoothEditor() = default;

void SmoothEditor::SetEditedColumn(EditedColumn column) {
    if (column == edited_) return;
    // The transform points at the lines about to change; it goes first.
    transform_.reset();
    // Edits not yet accepted are overwritten here, but chosenLevel_ stays and still counts at the
    // next Accept.
    CopyResult(column);
    MakeTransform();
    edited_ = column;
}

void SmoothEditor::ChooseLevel(std::int32_t level, bool spikeRejection) {
    if (level < 0 || level > kHighestLevel) throw platform::RangeError();
    chosenLevel_ = level;
    TZtLine& working = WorkingCopy();
    // Starting from the reference keeps levels from adding up and drops point edits and filter
    // results: level 3 followed by level 1 gives the reference smoothed at level 1 only.
    working.Assign(Reference());
    SmoothY(working, level);
    if (spikeRejection) RemoveSpikesRange(1, working.Count(), working);
    testData_.Notify(TZtContainer::kNotifyChanged);
}

void SmoothEditor::ApplySmoothing(std::int32_t level, bool spikeRejection) {
    TZtLine& reference = Reference();
    testData_.GetLine(2)->Assign(reference);
    // Smooths what the working copy holds now, so repeated calls add up.
    SmoothY(WorkingCopy(), level);
    if (spikeRejection) RemoveSpikesRange(1, reference.Count(), reference);
    testData_.Notify(TZtContainer::kNotifyChanged);
}

void SmoothEditor::LowPass(long double cutOff) {
    transform_->LowPass(cutOff);
    testData_.Notify(TZtContainer::kNotifyChanged);
}

void SmoothEditor::BandReject(long double centre, long double bandWidth, bool harmonics) {
    if (harmonics)
        transform_->BandRejectHarmonics(centre, bandWidth);
    else
        transform_->BandReject(centre, bandWidth);
    testData_.Notify(TZtContainer::kNotifyChanged);
}

void SmoothEditor::Undo() {
    TZtLine& working = WorkingCopy();
    const std::int32_t column = ResultColumn(edited_);
    // The session changes the result only in Accept, so this goes back to the values accepted
    // last, or to the original ones if there were none.
    for (std::int32_t row = 1; row <= result_.Count(); ++row)
        working.Put(2, row, result_.Get(column, row));
    testData_.Notify(TZtContainer::kNotifyChanged);
}

void SmoothEditor::Accept() {
    // Only an accepted session's choice becomes the level "Smooth all data" uses.
    if (chosenLevel_) SmoothingLevel::Program().SetLevel(*chosenLevel_);
    const TZtLine& working = WorkingCopy();
    const std::int32_t column = ResultColumn(edited_);
    for (std::int32_t row = 1; row <= result_.Count(); ++row)
        result_.Put(column, row, working.Get(2, row));
}

void SmoothEditor::CopyResult(EditedColumn column) {
    TZtLine& reference = *showData_.GetLine(1);
    TZtLine& working = *testData_.GetLine(1);
    reference.Assign(result_);
    working.Assign(result_);
    if (column == EditedColumn::Z) {
        reference.CopyZToY();
        working.CopyZToY();
    }
    testData_.Notify(TZtContainer::kNotifyChanged);
}

void SmoothEditor::MakeTransform() {
    TZtLine& spectrum = *freqData_.GetLine(1);
    spectrum.Clear();
    transform_ =
        std::make_unique<TFFTtransform>(Reference(), sampleInterval_, spectrum, WorkingCopy());
    transform_->ComputeSpectrum();
    transform_->LeaveOutEmptyBins(spectrum, 2);
    freqData_.Notify(TZtContainer::kNotifyChanged);
    limits_ = FilterLimits(transform_->NyquistFrequency(), result_.Count());
}
