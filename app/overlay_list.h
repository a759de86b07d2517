#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class Tcoloretc;
class TZtContainer;
class Tdataoutlook;
class TkxResultlist;

// The rules of the result page's "Olay" list: which overlay curve a loaded file goes to, what
// the list shows and what its check marks and buttons change; the check marks and item colours
// of the "Scan" and "Chan" lists follow the same rules. Items are 0-based, item i is curve
// i + 1 of the listed container. GUI thread only.

// "Load": each file in order goes into curve 1 of overlays, read by results' overlay reader:
// into the one curve when overlays holds a single empty curve, else into a curve inserted in
// front, so the last file ends up first. A file that cannot be read stops the loading with the
// reader's error; the curves read before it stay.
void LoadOverlayFiles(TkxResultlist& results, TZtContainer& overlays,
                      const std::vector<std::filesystem::path>& files);

// The list's items: the curves' names, in curve order.
std::vector<std::string> OverlayItems(TZtContainer& overlays);

// "Delete": the curve of item, when there is one; false when nothing changed.
bool DeleteOverlay(TZtContainer& overlays, std::int32_t item);

// The check marks become the curves' visible flags; a mark without a curve changes nothing.
void ShowCurves(TZtContainer& curves, const std::vector<bool>& checks);

// The text colour (0x00BBGGRR) of item (0-based) of the scan, channel and overlay lists, the
// colour its curve is drawn in: colour item + 1 of colors when the appearance gives each curve
// its indexed colour, else the appearance's one line colour.
std::uint32_t ListItemColor(const Tdataoutlook& outlook, const Tcoloretc& colors,
                            std::int32_t item);
