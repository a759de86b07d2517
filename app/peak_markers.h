#pragma once

class TZtContainer;
class TkxResultlist;

// The peak markers of the result graph: every result's peaks drawn into the window's peak
// container from the peak results each result stores in its "Peaks" group. The markers are
// derived: they are rebuilt whenever results are loaded, deleted or averaged. GUI thread only.

// Clears peakdata, refills every result's peak list from its stored peak results and appends
// its markers with z = the result's number (1-based); then tells peakdata's graphs (change 3).
void ReloadAllPeaks(TkxResultlist& results, TZtContainer& peakdata);

// "Clear peaks": the markers and every result's peak list go; the stored peak results stay, so
// the next reload shows them again.
void ClearPeakMarkers(TkxResultlist& results, TZtContainer& peakdata);
