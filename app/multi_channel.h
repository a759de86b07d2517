#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/direct_panel_state.h"

class DirectPage;
class TZtAattributes;
class TZtContainer;
class TZtdata;
class Tchannels;
class Ttorvane0;

// The main window's multi-channel display without its widgets: the channel count box, the
// channel tabs, the switch of the active channel (which carries the direct page's settings with
// the channel), the single and multi views, "Connectall", "sync.channels", the all-channel list
// and the tile rules. The window implements IMultiChannelWindow, copies MultiChannelView into
// its widgets after each call and calls the handlers below from its controls.

// Channels one window serves; the count box offers no more, and the tile panel holds as many.
inline constexpr std::int32_t kMaxChannelCount = 24;

// --- Channel count box ---
// The box's entries at start: "1 channel".
std::vector<std::string> FirstChannelCountEntries();
// The entries a Ctrl key press puts in the box: "1 channel" .. "24 channels".
const std::vector<std::string>& ChannelCountEntries();
// The channel count of entry (0-based) of the full list: 1, 2, 4, 8, 12, 16, 24. Throws
// platform::RangeError for another entry.
std::int32_t ChannelCountOfEntry(std::int32_t entry);
// The entry (0-based) of a count of the list; none for another count.
std::optional<std::int32_t> EntryOfChannelCount(std::int32_t count);
// The count the list is set to before channel n is selected on a list of count channels:
// 16 for n >= 12, 12 for n >= 9, 8 for n >= 5, 4 for n > 2, 2 for n > 1, when count < n;
// otherwise count.
std::int32_t GrowingChannelCount(std::int32_t count, std::int32_t n);
// Height in pixels of the all-channel list's panel: 17 per channel + 24.
std::int32_t ChannelViewHeight(std::int32_t count);

// --- Tiles ---
// Columns and rows of the tiles and the size of one, in pixels.
struct TileGrid {
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const TileGrid&) const = default;
};
// Where tile k goes inside the tile panel.
struct TileRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const TileRect&) const = default;
};
// The grid of n tiles (0..64; more are taken as 64) in a panel of the given size: the pair
// (a, b), a <= b, of the tile table; a columns and b rows when height * 1.6 >= width, else
// b columns and a rows.
TileGrid ArrangeTiles(std::int32_t n, std::int32_t panelWidth, std::int32_t panelHeight);
// Tile k (1-based), filled row by row.
TileRect PlaceTile(const TileGrid& grid, std::int32_t k);

// Sets a tile graph's axes, transforms and style and its container's z source for a
// technique (g = "Method", t = "Technique") as the data explorer's preview does; inches: the
// corrosion rate in "mpy". Returns the graph's cyclic-voltammetry flag.
bool SetupTileGraph(TZtAattributes& graph, TZtContainer& container, std::int32_t g, std::int32_t t,
                    bool inches);

// --- All-channel list ---
// The four columns of a channel's status line from its data manager's last reply record and
// its despatcher's mode: "E = ...", "I = ...", "CR=" + range name + overload marks, the link
// state.
std::array<std::string, 4> ChannelStatusLine(Ttorvane0& channel);

// One row of the all-channel list.
struct ChannelRow {
    std::string caption;  // "ch " + i
    bool checked = true;  // the channel takes part in the multi view
    std::array<std::string, 4> columns;
};

// What the window shows of the multi-channel display; the window copies it into its widgets.
struct MultiChannelView {
    // channelcountbox
    std::vector<std::string> countItems = FirstChannelCountEntries();
    std::int32_t countItem = 0;
    bool batchButtonEnabled = true;  // BatchprocessButton: only with "1 channel"
    // multichanselectPanel, shown with 2 or more channels
    bool barVisible = false;
    std::vector<std::string> tabs;  // "Ch 1" ..
    std::int32_t tabIndex = 0;
    std::int32_t viewModeTag = 0;               // 0 single view, 1 multi view
    std::string viewModeCaption = "Multiview";  // SpeedButtonsingleview
    bool connectAllDown = false;                // SpeedButtonconnectall
    bool syncChecked = false;                   // CheckBoxsyncchannels
    std::string maximizeCaption = "Maximize";   // SpeedButtonmaximize
    bool leftPagesVisible = true;               // PageControl1
    // Tabs of the result page control and the page shown.
    bool allChannelTab = false;
    bool resultTab = true;
    bool dataTab = true;
    bool escanTab = false;
    bool allChannelPageShown = false;  // else the result page
    // allchanSheet
    std::vector<ChannelRow> rows;
    std::int32_t channelViewHeight = ChannelViewHeight(0);
    std::int32_t display = 0;  // chandisplayComboBox: 0 "Individual", 1 "All in 1"
    bool tilesVisible = false;
    bool allChannelGraphVisible = false;
};

// What the multi-channel display needs of the main window. GUI thread only.
class IMultiChannelWindow {
public:
    virtual ~IMultiChannelWindow();

    // The scan lists leave the old active channel's result list.
    virtual void UnbindActiveChannel(Ttorvane0& channel) = 0;
    // Channel is the new active channel: bind the direct page to its parts, its result list to
    // the window's containers, the method grid to its method, its data manager's status event
    // and the status bar, refill
    // the technique tree, adapt the window to its instrument and recompute its record's
    // derived flags, bind the scan list (and the channel scan list when multiView) to its
    // results. Runs before its direct-page settings come back.
    virtual void BindActiveChannel(Ttorvane0& channel, bool multiView) = 0;
    // After the settings came back: the Connect button and the device box follow the
    // channel's port, its despatcher reports to the service window, its direct readings are
    // shown and the result graph is prepared for its method.
    virtual void ShowActiveChannel(Ttorvane0& channel) = 0;
    // The channel scan list shows channel's results (entering the multi view).
    virtual void BindChannelScanList(Ttorvane0& channel) = 0;

    // The checks of the scan list and of the channel scan list (item k 0-based).
    virtual std::vector<bool> ScanListChecks() = 0;
    virtual void SetScanListChecks(const std::vector<bool>& checks) = 0;
    virtual std::vector<bool> ChannelScanListChecks() = 0;
    virtual void SetChannelScanListChecks(const std::vector<bool>& checks) = 0;
    // Selects item k (0-based) of the scan list.
    virtual void SelectScanListItem(std::int32_t item) = 0;

    // Entries of the device box.
    virtual std::int32_t DeviceCount() = 0;
    // Presses the Connect button down and clicks it: the connect procedure runs for the
    // active channel; firmwareCheck off skips the firmware version warning.
    virtual void ConnectActiveChannel(bool firmwareCheck) = 0;

    // The tile panel rebuilds its tiles; switches the active channel's tile highlight;
    // redraws the active channel's tile.
    virtual void BuildTiles() = 0;
    virtual void SetActiveTileHighlight(bool on) = 0;
    virtual void RedrawActiveTile() = 0;
    // The "All in 1" graph's settings and container, and the result graph's settings whose
    // axis titles and units it takes over; redraws it.
    virtual TZtAattributes& AllChannelGraphSettings() = 0;
    virtual TZtdata& AllChannelData() = 0;
    virtual const TZtAattributes& ResultGraphSettings() = 0;
    virtual void RedrawAllChannelGraph() = 0;

    // MultiChannelView changed: copy it into the widgets.
    virtual void MultiChannelViewChanged() = 0;
    // Tells the user why a change was refused.
    virtual void ShowRefusal(const std::string& text) = 0;
};

// The multi-channel rules of the main window. Keeps each channel's direct-page settings
// (ChannelPanelState) while another channel is shown. The channel list, the direct page and
// the window are not owned and outlive the object. GUI thread only.
class MultiChannel {
public:
    MultiChannel(Tchannels& channels, DirectPage& page, IMultiChannelWindow& window);

    const MultiChannelView& View() const { return view_; }
    bool MultiView() const { return multiView_; }
    // The active channel's number (1-based).
    std::int32_t GetActiveChannelIndex() const;
    // Channel n's kept settings (n 1-based); invalid until the user first left it.
    ChannelPanelState PanelState(std::int32_t n) const;
    // Row of channel n (1-based) checked; false beyond the rows.
    bool RowChecked(std::int32_t n) const;

    // --- Channel count ---
    // A key press in the count box: with Ctrl held the full list replaces the entries and the
    // first is selected.
    void channelcountboxKeyDown(bool ctrl);
    // Entry (0-based) chosen in the box.
    void channelcountboxChange(std::int32_t entry);
    // n channels (1..24; counts below 1 do nothing, above 24 are taken as 24).
    void SetChannelCount(std::int32_t n);

    // --- Active channel ---
    // Makes channel i (1-based, growing the list) active; see the .cpp for the steps. Throws
    // platform::RangeError, with nothing changed, for i outside 1..24.
    void SelectChannel(std::int32_t i);
    // Grows the count by the growing rule, selects channel n and shows the count's entry.
    // Throws as SelectChannel.
    void SelectChannelGrowing(std::int32_t n);
    // Tab (0-based) chosen.
    void chanTabControlChange(std::int32_t tabIndex);
    // Mouse press on the tile of channel n.
    void TileClicked(std::int32_t n, bool leftButton);

    // --- Views ---
    void SpeedButtonsingleviewClick();
    void SpeedButtonmaximizeClick();
    // 0 "Individual", 1 "All in 1".
    void chandisplayComboBoxChange(std::int32_t display);
    // Row (0-based) of the all-channel list clicked, with its check as it is now.
    void allchanListViewClick(std::int32_t row, bool checked);
    // The channel list's change event; allChannelPageShowing: the all-channel page is the
    // page on top.
    void ChannelsChanged(bool allChannelPageShowing);
    // "Individual" rebuilds the tiles, "All in 1" fills the all-channel graph.
    void RefreshMultiView();
    // Row n (1-based) from channel n's last reply record.
    void UpdateChannelStatusLine(std::int32_t n);
    // Item (0-based) of the channel scan list clicked: it becomes the current result, unless
    // the active channel measures.
    void channelCheckListBoxClick(std::int32_t item);
    // The channel scan list's checks became the shown flags of the results.
    void channelCheckListBoxClickCheck(const std::vector<bool>& checks);

    // --- Connect all and synchronised start ---
    void SpeedButtonconnectallClick();
    void CheckBoxsyncchannelsClick(bool checked);
    // Starts every armed channel together (see Tchannels::StartAllSynchronised).
    void StartSynchronised();

private:
    void ShowSingleViewPages();
    void ShowMultiViewPages();
    void RefreshAllInOne();
    void Changed();

    Tchannels& channels_;
    DirectPage& page_;
    IMultiChannelWindow& window_;
    MultiChannelView view_;
    bool multiView_ = false;
    std::array<ChannelPanelState, kMaxChannelCount> states_{};
};
