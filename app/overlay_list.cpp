/*
 * Keeps the overlay list and its curve container in step by turning 0-based list items into
 * 1-based curve numbers.
 */
#include "app/overlay_list.h"

#include "data/kxresultlist.h"
#include "graph/z_data.h"
#include "graph/z_pars.h"

void LoadOverlayFiles(TkxResultlist& results, TZtContainer& overlays,
                      const std::vector<std::filesystem::path>& files) {
    for (const std::filesystem::path& file : files) {
        // Tested anew for each file, as the first load normally fills the empty curve: files A, B,
        // C end up as C, B, A. LineCount is checked first, so GetLine(1) is not asked of an empty
        // container.
        const bool reuse = overlays.LineCount() == 1 && overlays.GetLine(1)->Count() == 0;
        if (!reuse) overlays.InsertLine(1);
        results.LoadOverlayFile(file, *overlays.GetLine(1), nullptr);
    }
}

std::vector<std::string> OverlayItems(TZtContainer& overlays) {
    std::vector<std::string> items;
    for (std::int32_t i = 1; i <= overlays.LineCount(); ++i)
        items.push_back(overlays.GetLine(i)->Name);
    return items;
}

bool DeleteOverlay(TZtContainer& overlays, std::int32_t item) {
    if (item < 0 || item >= overlays.LineCount()) return false;
    overlays.DeleteLine(item + 1);
    return true;
}

void ShowCurves(TZtContainer& curves, const std::vector<bool>& checks) {
    // Curves beyond the last mark keep their flag, and surplus marks end the loop.
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const auto line = static_cast<std::int32_t>(i) + 1;
        if (line > curves.LineCount()) return;
        curves.GetLine(line)->Visible = checks[i];
    }
}

std::uint32_t ListItemColor(const Tdataoutlook& outlook, const Tcoloretc& colors,
                            std::int32_t item) {
    return outlook.linecolorI ? colors.IndexedColor(item + 1) : outlook.linecolor;
}
