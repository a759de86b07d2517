#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "graph/z_data.h"

class TFFTtransform;

// The rules of the "Edit data" window, without the window: a working copy of one column of a
// result is smoothed, despiked, Fourier-filtered or edited point by point against a reference
// copy, and written back only by Accept. Rows are 1-based. GUI thread only.

// The result column being edited.
enum class EditedColumn { Y, Z };

// Limits and start values of the filter fields, in Hz: both "Cut off" fields and "Band-width".
struct SmoothFilterLimits {
    long double cutOffMin = 0.0L;
    long double cutOffMax = 0.0L;
    long double cutOffValue = 0.0L;
    long double bandWidthMin = 0.0L;
    long double bandWidthMax = 0.0L;
    long double bandWidthValue = 0.0L;
};

// From the Nyquist frequency fN and the point count n: cut-off limits fN / n .. fN with the
// value 50 when 50 lies strictly inside, else the middle (fmax - fmin) / 2; band width
// 0.01 .. fN with the value fN / n.
SmoothFilterLimits FilterLimits(long double nyquist, std::int32_t points);

// Whether the window offers the choice between y and z: only for a main graph whose Z axis
// label is "WE2 Current" or "Potential".
bool ShowsColumnChoice(std::string_view zAxisLabel);

// One "Edit data" session on a result. Owns the three data containers the window's graphs
// show and the transform object of the Fourier filters:
// - TestData(): line 1 the working copy (the graph's point editor moves its points), line 2 a
//   copy of the reference made by ApplySmoothing;
// - ShowData(), slave of TestData(): line 1 the reference, a copy of the result with the edited
//   column in y;
// - FreqData(): line 1 the log-magnitude spectrum of the reference, with no value (NaN) for a
//   bin without amplitude, which the graph leaves out.
// The result is not owned and must outlive the session; it changes only through Accept.
class SmoothEditor {
public:
    // Starts on the y column. sampleInterval (s between points) only scales the frequencies.
    // Throws EMathError for a zero interval and the line errors for an empty result.
    SmoothEditor(TZtLine& result, long double sampleInterval);
    ~SmoothEditor();
    SmoothEditor(const SmoothEditor&) = delete;
    SmoothEditor& operator=(const SmoothEditor&) = delete;

    TZtdata& TestData() { return testData_; }
    TZtdata& ShowData() { return showData_; }
    TZtdata& FreqData() { return freqData_; }
    TZtLine& WorkingCopy() { return *testData_.GetLine(1); }
    TZtLine& Reference() { return *showData_.GetLine(1); }
    EditedColumn Edited() const { return edited_; }
    // Of the transform made last: set whenever the edited column changes.
    SmoothFilterLimits Limits() const { return limits_; }

    // A different column copies the result again into reference and working copy (z moved to
    // y for Z), and makes a new transform with its spectrum and filter limits. The same column
    // changes nothing.
    void SetEditedColumn(EditedColumn column);

    // A level choice (or a click on "Spike rejection"): the working copy starts again from the
    // reference, is smoothed at `level` (0..3) and, with spikeRejection, despiked; the level
    // becomes the program-wide smoothing level when the session is accepted. Throws
    // platform::RangeError for a level outside 0..3 before anything changes.
    void ChooseLevel(std::int32_t level, bool spikeRejection);
    // "Apply": TestData() line 2 := the reference; the working copy is smoothed once more at
    // `level`; with spikeRejection the reference (not the working copy) is despiked, which
    // changes the starting point of later level choices.
    void ApplySmoothing(std::int32_t level, bool spikeRejection);

    // The Fourier filters work on the transform's copy of the reference, taken when the
    // transform was made, and replace the working copy's y. Frequencies in Hz.
    void LowPass(long double cutOff);
    void BandReject(long double centre, long double bandWidth, bool harmonics);

    // The working copy's y := the result's edited column, row by row; its x stays.
    void Undo();
    // The result's edited column := the working copy's y, row by row; the other column stays.
    // The level chosen last, if any, becomes the program-wide smoothing level.
    void Accept();

private:
    // Copies the result into reference and working copy with the edited column in y.
    void CopyResult(EditedColumn column);
    void MakeTransform();

    TZtLine& result_;  // not owned
    long double sampleInterval_;
    EditedColumn edited_ = EditedColumn::Y;
    std::optional<std::int32_t> chosenLevel_;  // the last ChooseLevel, for Accept
    SmoothFilterLimits limits_;
    TZtdata testData_;
    TZtdata showData_;
    TZtdata freqData_;
    // Declared after the containers: it points at their first lines and dies before them.
    std::unique_ptr<TFFTtransform> transform_;
};
