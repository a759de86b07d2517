#pragma once

#include <cstdint>
#include <filesystem>

class ResourceContainer;
class TZtContainer;
class Ttorvane0;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// What the service and test code reaches of the main window: its channels, its Start button,
// the method grid and tree, the result graph with its overlay and peak markers, the cell
// connection list and the access-level selector, and what the program holds for all windows
// (clock, message sink, stored-entry container, program folder). The main window implements
// it; the service code never includes the main window itself. Every reference it hands out
// lives as long as the host. GUI thread only.
class IServiceHost {
public:
    virtual ~IServiceHost() = default;

    // Channel n by its 1-based number; 0 is the active channel, the one every step and test
    // window acts on.
    virtual Ttorvane0& GetChannel(std::int32_t n) = 0;

    // Presses the main window's Start button: the active channel's current method is sent and
    // the measurement starts as if the user had pressed it. The channel is measuring when the
    // run started; a start that was refused leaves it as it was (the main window says why).
    virtual void PressStart() = 0;

    // --- The method page ---
    // The parameter grid shows the active channel's current method again.
    virtual void RefreshParameterGrid() = 0;
    // The method tree selects the technique of the active channel's current method.
    virtual void SelectTechniqueNode() = 0;
    // The method tree is filled again (a method's title changed).
    virtual void FillTechniqueTree() = 0;
    // The access-level selector offers "Service" when level is 2 and shows level (0..2).
    virtual void ShowAccessLevel(std::int32_t level) = 0;

    // --- The result graph ---
    // Axes, titles and units from the active channel's current method.
    virtual void PrepareResultGraph() = 0;
    // The peak markers of every result of the active channel, rebuilt from their stored peaks.
    virtual void ReloadAllPeaks() = 0;
    // The peak marker container emptied.
    virtual void ClearPeakMarkers() = 0;
    // The data container of the result graph; line 1 is the active channel's current result.
    virtual TZtContainer& ResultData() = 0;
    // The overlay container of the result graph, which the stored-scan views fill line by line.
    virtual TZtContainer& OverlayData() = 0;
    // The overlay list shows one item per line of OverlayData() again.
    virtual void RefreshOverlayList() = 0;
    // The zoom tool chosen and the point editing ended, as after a new result.
    virtual void SelectZoomTool() = 0;
    // The result graph drawn again.
    virtual void RedrawResultGraph() = 0;

    // --- The direct page ---
    // The cell-connection byte of the direct page sent again to the active channel.
    virtual void ApplyCellMode() = 0;
    // The connection list shows item index (0 "Off" .. 11 "Cell BiStat2") without sending.
    virtual void ShowCellConnection(std::int32_t index) = 0;

    // --- What the program holds ---
    // Every wait and every pass of the event loop of the service code goes through it.
    virtual platform::IClock& Clock() = 0;
    // Message boxes of the service code.
    virtual platform::IMessageSink& Messages() = 0;
    // The stored methods the build carries.
    virtual const ResourceContainer& StoredEntries() = 0;
    // Where the settings, the test records ("product_test") and the reports are kept.
    virtual std::filesystem::path ProgramFolder() = 0;
};
