#pragma once

#include <functional>

class TZtContainer;
class TkxResultlist;
class Tmethodparameters;

// The peak markers of the result graph: every result's peaks drawn into the window's peak
// container from the peak results each result stores in its "Peaks" group. The markers are
// derived: they are rebuilt whenever results are loaded, deleted or averaged. GUI thread only.

// Clears peakdata, refills every result's peak list from its stored peak results and appends
// its markers with z = the result's number (1-based); then tells peakdata's graphs (change 3).
void ReloadAllPeaks(TkxResultlist& results, TZtContainer& peakdata);

// "Clear peaks": the markers and every result's peak list go; the stored peak results stay, so
// the next reload shows them again.
void ClearPeakMarkers(TkxResultlist& results, TZtContainer& peakdata);

// "Peakfind automatic": every result's peaks are searched anew. Each result first takes the
// "Peaks" settings of channelDefaults (the channel's analysis settings; the result keeps its
// own on/off), then its peaks are found, stored in its "Peaks" group, which is switched on
// exactly when some were found, and drawn with z = its number. A search that throws (a curve
// with a NaN, say) stops there; the markers drawn so far are shown all the same.
void FindPeaksInEveryResult(TkxResultlist& results, TZtContainer& peakdata,
                            Tmethodparameters& channelDefaults);

// "Smooth all data" and other changes of the results' y values: changeCurves runs, and every
// stored peak of the results whose "Peaks" group is on is then measured again on its changed
// curve at the place it had (PeakPlaces): the same peaks, on the same sweeps, with the heights
// of the changed curve, whether the search found them or they were added by hand. Then all
// markers are redrawn as ReloadAllPeaks does. A result whose curve holds a NaN keeps its
// stored peaks as they were; the others are measured and all markers drawn all the same, and
// then the first error is thrown again. An error of changeCurves passes on at once.
void MeasureShownPeaksAgain(TkxResultlist& results, TZtContainer& peakdata,
                            const std::function<void()>& changeCurves);

// "Clear all peaks": the markers, every result's peak list and the peaks each result stored go,
// so no later reload brings them back.
void ClearAllPeaks(TkxResultlist& results, TZtContainer& peakdata);
