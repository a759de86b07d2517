/*
 * Keeps the channel list, the direct page and the window in step when the user changes the channel
 * count, the active channel or the view. Handlers write the wanted display into view_ and let
 * Changed report it, while direct window calls do the work that depends on order, such as
 * rebinding a channel. Switches of the active channel meet in SelectChannel, which stores the old
 * channel's settings in states_ and brings back the new one's. RefreshMultiView chooses between
 * separate tiles and one shared graph. The free functions do the table lookups, tile arithmetic
 * and status texts.
 */
#include "app/multi_channel.h"

#include <algorithm>

#include "app/direct_page.h"
#include "channel/tchannels.h"
#include "data/explorer_preview.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "graph/z_data.h"
#include "graph/z_pars.h"
#include "instrument/comdespatcher.h"
#include "instrument/i_config.h"
#include "instrument/point_record.h"
#include "instrument/usb_com1.h"
#include "instrument/value_text.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace {

struct CountEntry {
    const char* text;
    std::int32_t count;
};
// The position in this table is the box's 0-based entry number, so texts and counts must stay in
// the same row. Entry 0 must remain the single channel: channelcountboxChange enables the batch
// button by that position.
constexpr CountEntry kCountEntries[] = {
    {"1 channel", 1},    {"2 channels", 2},   {"4 channels", 4},   {"8 channels", 8},
    {"12 channels", 12}, {"16 channels", 16}, {"24 channels", 24},
};

// The tile table: with up to `upTo` tiles, a columns by b rows (or the other way round).
struct TilePairRow {
    std::int32_t upTo;
    std::int32_t a;
    std::int32_t b;
};
// Rows must ascend by upTo, because ArrangeTiles takes the first row that is large enough. In each
// row a * b equals upTo, so the tiles fit, and a is never larger than b.
constexpr TilePairRow kTilePairs[] = {
    {1, 1, 1},  {2, 1, 2},  {3, 1, 3},  {4, 2, 2},  {6, 2, 3},  {8, 2, 4},
    {9, 3, 3},  {12, 3, 4}, {16, 4, 4}, {20, 4, 5}, {25, 5, 5}, {30, 5, 6},
    {36, 6, 6}, {42, 6, 7}, {49, 7, 7}, {56, 7, 8}, {64, 8, 8},
};

// Bits of the record's status byte. They are tested one by one, so several marks can appear
// together: 0x24 gives " Eovl Iovl".
constexpr std::uint8_t kPotentialOverload = 0x20;
constexpr std::uint8_t kCurrentOverload = 0x04;
constexpr std::uint8_t kExternalOverload = 0x10;

// The window serves channels 1..24; any other number is refused before anything changes.
void RequireWindowChannel(std::int32_t i) {
    if (i < 1 || i > kMaxChannelCount)
        throw platform::RangeError("channel " + platform::IntToStr(i) +
                                   " is outside the window's channels 1 to 24");
}

std::string LinkStateText(LinkMode mode) {
    switch (mode) {
        case LinkMode::Closed:
            return "not connected";
        case LinkMode::Text:
        case LinkMode::Ready:
        case LinkMode::Exchange:
        case LinkMode::Silent:
            return "Direct mode";
        case LinkMode::Scan:
            return "Method";
    }
    // Reached only by a value outside the listed modes, which shows as an empty column.
    return {};
}

// Takes over the label and both unit texts only; no other axis setting of the target is touched.
// The label is passed separately because it is held in the graph's legends, not in the axis.
void CopyAxisTitle(const Taxisparameters& from, const std::string& fromLabel, Taxisparameters& to,
                   std::string& toLabel) {
    toLabel = fromLabel;
    to.UnitText = from.UnitText;
    to.UnitText2 = from.UnitText2;
}

}  // namespace

IMultiChannelWindow::~IMultiChannelWindow() = default;

std::vector<std::string> FirstChannelCountEntries() { return {kCountEntries[0].text}; }

const std::vector<std::string>& ChannelCountEntries() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const std::vector<std::string> entries = [] {
        std::vector<std::string> texts;
        for (const CountEntry& e : kCountEntries) texts.emplace_back(e.text);
        return texts;
    }();
    return entries;
}

std::int32_t ChannelCountOfEntry(std::int32_t entry) {
    if (entry < 0 || entry >= static_cast<std::int32_t>(std::size(kCountEntries)))
        throw platform::RangeError("channel count entry " + platform::IntToStr(entry) +
                                   " is not one of the box's 7 entries");
    return kCountEntries[entry].count;
}

// The reverse of ChannelCountOfEntry: 8 gives entry 3, while 6 gives none.
std::optional<std::int32_t> EntryOfChannelCount(std::int32_t count) {
    for (std::size_t k = 0; k < std::size(kCountEntries); ++k)
        if (kCountEntries[k].count == count) return static_cast<std::int32_t>(k);
    return std::nullopt;
}

std::int32_t GrowingChannelCount(std::int32_t count, std::int32_t n) {
    // The list only grows here: with 8 channels, selecting channel 3 keeps 8. The tests below run
    // from the largest limit down, so 4 channels and n = 6 pass the first two and give 8.
    if (count >= n) return count;
    if (n >= 12) return 16;
    if (n >= 9) return 12;
    if (n >= 5) return 8;
    if (n > 2) return 4;
    if (n > 1) return 2;
    return count;
}

std::int32_t ChannelViewHeight(std::int32_t count) { return 17 * count + 24; }

TileGrid ArrangeTiles(std::int32_t n, std::int32_t panelWidth, std::int32_t panelHeight) {
    // Starting from the last row gives more than 64 tiles the 8 by 8 grid when the loop finds no
    // match.
    const TilePairRow* pair = &kTilePairs[std::size(kTilePairs) - 1];
    for (const TilePairRow& row : kTilePairs)
        if (n <= row.upTo) {
            pair = &row;
            break;
        }
    // For 5 tiles in a 1000 x 600 panel the row is {6, 2, 3}. 600 * 8 = 4800 is below 1000 * 5 =
    // 5000, so the wide panel gets 3 columns and 2 rows. The 64-bit products cannot overflow for
    // 32-bit sizes.
    TileGrid grid;
    // Integer form of height * 1.6 >= width.
    if (std::int64_t{panelHeight} * 8 >= std::int64_t{panelWidth} * 5) {
        grid.columns = pair->a;
        grid.rows = pair->b;
    } else {
        grid.columns = pair->b;
        grid.rows = pair->a;
    }
    // Integer division drops the remainder: 1000 / 3 gives 333, which leaves one pixel column
    // unused at the right.
    grid.width = panelWidth / grid.columns;
    grid.height = panelHeight / grid.rows;
    return grid;
}

TileRect PlaceTile(const TileGrid& grid, std::int32_t k) {
    // k is made 0-based first. With 3 columns of 333 x 300, tile 5 gives column 4 % 3 = 1 and row
    // 4 / 3 = 1, so it starts at (333, 300).
    const std::int32_t column = (k - 1) % grid.columns;
    const std::int32_t row = (k - 1) / grid.columns;
    return {column * grid.width, row * grid.height, grid.width, grid.height};
}

bool SetupTileGraph(TZtAattributes& graph, TZtContainer& container, std::int32_t g, std::int32_t t,
                    bool inches) {
    bool segmentLines = false;
    ConfigurePreviewGraph(graph, container, segmentLines, g, t, inches);
    // g alone decides the flag; t has no influence on it.
    return g == 1;
}

std::array<std::string, 4> ChannelStatusLine(Ttorvane0& channel) {
    const PointRecord& raw = channel.DataManager().LatestRecord();
    const std::uint16_t currentWord = raw.firstWord;
    const std::uint16_t potentialWord = raw.secondWord;
    // A record without gains is converted with gain 0 for both values, so the gain fields of such
    // a record are not used.
    const bool gains = channel.DataManager().LatestRecordHasGains();
    const std::uint8_t currentGain = gains ? raw.currentGain : 0;
    const std::uint8_t potentialGain = gains ? raw.secondGain : 0;
    const std::uint8_t range = raw.currentRange;
    const std::uint8_t status = raw.status;
    const Tdatacalc& calc = channel.DataCalc();

    std::array<std::string, 4> columns;
    columns[0] = I_config::PotentialReadout(calc.RawToPotential(potentialWord, potentialGain));
    columns[1] = I_config::CurrentReadout(calc.RawToCurrent(currentWord, range, currentGain));
    columns[2] = "CR=" + I_config::CurrentRangeName(range);
    if ((status & kPotentialOverload) != 0) columns[2] += " Eovl";
    if ((status & kCurrentOverload) != 0) columns[2] += " Iovl";
    if ((status & kExternalOverload) != 0) columns[2] += " Aovl";
    // A link that was never opened still starts in its ready mode; its channel is not
    // connected all the same.
    const Tdespatch& link = channel.Despatcher();
    columns[3] = link.IsPortOpen() ? LinkStateText(link.Mode()) : LinkStateText(LinkMode::Closed);
    return columns;
}

MultiChannel::MultiChannel(Tchannels& channels, DirectPage& page, IMultiChannelWindow& window)
    : channels_(channels), page_(page), window_(window) {}

std::int32_t MultiChannel::GetActiveChannelIndex() const { return channels_.ActiveIndex(); }

ChannelPanelState MultiChannel::PanelState(std::int32_t n) const {
    // Numbers outside the window's channels get a default state instead of an error, unlike in
    // SelectChannel.
    if (n < 1 || n > kMaxChannelCount) return {};
    return states_[static_cast<std::size_t>(n - 1)];
}

bool MultiChannel::RowChecked(std::int32_t n) const {
    // The rows are empty until SetChannelCount first fills them, so a valid channel number can
    // still have no row.
    if (n < 1 || n > static_cast<std::int32_t>(view_.rows.size())) return false;
    return view_.rows[static_cast<std::size_t>(n - 1)].checked;
}

void MultiChannel::channelcountboxKeyDown(bool ctrl) {
    if (!ctrl) return;
    view_.countItems = ChannelCountEntries();
    // Only the box is reset here; the channel list keeps its count until an entry is chosen.
    view_.countItem = 0;
    Changed();
}

void MultiChannel::channelcountboxChange(std::int32_t entry) {
    // The box may still hold only its first entry, so the index is checked against the shown items
    // and not against the full table.
    if (entry < 0 || entry >= static_cast<std::int32_t>(view_.countItems.size())) return;
    // A channel left out of the count is no longer polled: a run on it would go on unseen.
    const std::int32_t n = ChannelCountOfEntry(entry);
    // Looks at the channels that would drop out: going from 8 to 4 tests channels 5 to 8. This
    // must come before any change, so that a refusal leaves the list as it was.
    for (std::int32_t c = std::max(n, 0) + 1; c <= channels_.Count(); ++c) {
        if (channels_.GetChannel(c).State() != ChannelState::Measuring) continue;
        window_.ShowRefusal("Channel " + platform::IntToStr(c) +
                            " is measuring: the channel count can go below it when its run "
                            "has ended.");
        // countItem still holds the old entry, so this report lets the window put the box back to
        // it.
        Changed();
        return;
    }
    view_.countItem = entry;
    SetChannelCount(ChannelCountOfEntry(entry));
    if (entry != 0 && multiView_) RefreshMultiView();
    view_.batchButtonEnabled = entry == 0;
    Changed();
}

void MultiChannel::SetChannelCount(std::int32_t n) {
    if (n < 1) return;
    n = std::min(n, kMaxChannelCount);
    // A synchronised start is switched off with a single channel; the flag and the check box must
    // change together.
    if (n == 1) {
        channels_.SynchronisedStart = false;
        view_.syncChecked = false;
    }
    // Must run before SetCount: SelectChannel still reads the old active channel to store its
    // settings, and the shrinking list may drop that channel.
    if (channels_.ActiveIndex() >= n) SelectChannel(1);
    channels_.SetCount(n);
    view_.barVisible = n > 1;
    if (n == 1 || view_.viewModeTag == 0)
        ShowSingleViewPages();
    else
        ShowMultiViewPages();

    // Tabs and rows are built anew, so every row comes back checked with empty status columns, and
    // earlier ticks are lost.
    view_.tabs.clear();
    view_.rows.clear();
    view_.channelViewHeight = ChannelViewHeight(n);
    // Channel 1 is the source for the slot list: its slots, numbered from 1, overwrite those of
    // the other channels at each change of the count.
    const Tkxs_slotlist& first = channels_.GetChannel(1).Despatcher().Port().SlotList();
    for (std::int32_t c = 2; c <= n; ++c) {
        Tkxs_slotlist& slots = channels_.GetChannel(c).Despatcher().Port().SlotList();
        for (int k = 1; k <= Tkxs_slotlist::kSlotCount; ++k) slots.SetSlot(k, first.Slot(k));
    }
    for (std::int32_t i = 1; i <= n; ++i) {
        view_.tabs.push_back("Ch " + platform::IntToStr(i));
        view_.rows.push_back({"ch " + platform::IntToStr(i), true, {}});
    }
    view_.tabIndex = std::clamp(channels_.ActiveIndex() - 1, 0, n - 1);
    Changed();
}

void MultiChannel::SelectChannel(std::int32_t i) {
    // Checked first so that a refused number leaves settings, bindings and the active channel
    // untouched.
    RequireWindowChannel(i);
    Ttorvane0& old = channels_.GetChannel(channels_.ActiveIndex());
    const std::int32_t oldIndex = old.ChannelIndex();
    // The settings must be read while the page and the scan lists still show the old channel. They
    // are stored even when the same channel is selected again, which then ends the call without
    // rebinding.
    ChannelPanelState stored = page_.StorePanelState();
    stored.scanMask = ChecksToMask(window_.ScanListChecks());
    stored.channelMask = ChecksToMask(window_.ChannelScanListChecks());
    if (oldIndex >= 1 && oldIndex <= kMaxChannelCount)
        states_[static_cast<std::size_t>(oldIndex - 1)] = stored;
    if (i == oldIndex) return;

    // The order matters: the old channel is released, the active index moves, and then the new
    // channel is bound. The scan lists read further down must already belong to the new channel.
    window_.UnbindActiveChannel(old);
    channels_.SetActive(i);
    Ttorvane0& channel = channels_.GetChannel(i);
    window_.BindActiveChannel(channel, multiView_);

    const ChannelPanelState state = PanelState(i);
    // A channel that was never left has no stored settings, so the page keeps what the binding
    // gave it.
    if (state.valid) {
        page_.RestorePanelState(state);
        // The current checks are read first because the stored mask is applied to a vector with
        // the bound list's number of items.
        std::vector<bool> checks = window_.ScanListChecks();
        MaskToChecks(state.scanMask, checks);
        window_.SetScanListChecks(checks);
        checks = window_.ChannelScanListChecks();
        MaskToChecks(state.channelMask, checks);
        window_.SetChannelScanListChecks(checks);
    }
    window_.ShowActiveChannel(channel);
    // The tabs can be fewer than the channels, for example before SetChannelCount has run; the tab
    // index then stays as it is.
    if (i - 1 < static_cast<std::int32_t>(view_.tabs.size())) view_.tabIndex = i - 1;
    Changed();
}

void MultiChannel::SelectChannelGrowing(std::int32_t n) {
    // Checked here too, since SelectChannel would refuse the number only after the count had
    // already grown.
    RequireWindowChannel(n);
    // With 2 channels and n = 6 the count becomes 8, channel 6 is selected, and the box shows
    // entry 3.
    const std::int32_t count = GrowingChannelCount(channels_.Count(), n);
    if (count != channels_.Count()) SetChannelCount(count);
    SelectChannel(n);
    if (const auto entry = EntryOfChannelCount(channels_.Count()); entry && *entry > 0) {
        // The box may still hold only its first entry: the Ctrl list comes first then.
        if (static_cast<std::int32_t>(view_.countItems.size()) <= *entry)
            view_.countItems = ChannelCountEntries();
        view_.countItem = *entry;
        view_.batchButtonEnabled = false;
        Changed();
    }
}

void MultiChannel::chanTabControlChange(std::int32_t tabIndex) {
    // The highlight applies to the active channel's tile, so it goes off before the switch and on
    // after it, when another tile is meant.
    window_.SetActiveTileHighlight(false);
    view_.tabIndex = tabIndex;
    SelectChannel(tabIndex + 1);
    window_.SetActiveTileHighlight(true);
}

void MultiChannel::TileClicked(std::int32_t n, bool leftButton) {
    if (!leftButton || n < 1) return;
    chanTabControlChange(n - 1);
}

void MultiChannel::SpeedButtonsingleviewClick() {
    view_.viewModeTag = view_.viewModeTag == 0 ? 1 : 0;
    // The caption names the view that the next click brings, not the one now shown.
    view_.viewModeCaption = view_.viewModeTag == 1 ? "Singleview" : "Multiview";
    const bool multi = view_.viewModeTag == 1;
    if (multi != multiView_) {
        if (multi) {
            ShowMultiViewPages();
            RefreshMultiView();
            window_.SetActiveTileHighlight(true);
        } else {
            ShowSingleViewPages();
        }
        // viewModeTag follows the button, while multiView_ is what SelectChannel passes to
        // BindActiveChannel. A channel bound in the single view was bound with false, so its
        // channel scan list is connected here on entering the multi view.
        multiView_ = multi;
        if (multi) window_.BindChannelScanList(channels_.GetChannel(channels_.ActiveIndex()));
    }
    Changed();
}

void MultiChannel::SpeedButtonmaximizeClick() {
    // The caption itself is the stored state: its exact text decides whether this click hides or
    // restores the left pages.
    const bool maximize = view_.maximizeCaption == "Maximize";
    view_.leftPagesVisible = !maximize;
    view_.maximizeCaption = maximize ? "Restore" : "Maximize";
    Changed();
}

void MultiChannel::chandisplayComboBoxChange(std::int32_t display) {
    view_.display = display;
    RefreshMultiView();
}

void MultiChannel::allchanListViewClick(std::int32_t row, bool checked) {
    // A click outside the rows changes no check but still refreshes the view.
    if (row >= 0 && row < static_cast<std::int32_t>(view_.rows.size()))
        view_.rows[static_cast<std::size_t>(row)].checked = checked;
    RefreshMultiView();
}

void MultiChannel::ChannelsChanged(bool allChannelPageShowing) {
    // Only the shared graph is refilled on a list change; the tiles are not rebuilt from here.
    if (view_.display == 1 && allChannelPageShowing) RefreshMultiView();
}

void MultiChannel::RefreshMultiView() {
    if (view_.display == 0) {
        view_.tilesVisible = true;
        view_.allChannelGraphVisible = false;
        // Reported before BuildTiles so that the window has the tile panel's visibility before it
        // builds the tiles.
        Changed();
        window_.BuildTiles();
    } else {
        view_.tilesVisible = false;
        view_.allChannelGraphVisible = true;
        Changed();
        RefreshAllInOne();
    }
}

void MultiChannel::RefreshAllInOne() {
    TZtdata& data = window_.AllChannelData();
    const std::int32_t count = channels_.Count();
    for (std::int32_t c = 1; c <= count; ++c) {
        TkxResultlist& results = channels_.GetChannel(c).ResultList();
        TZtLine& line = *data.GetLine(c);
        // Results are numbered from 1, so Count() is the index of the last one. The graph shows
        // that result, not the one selected as current.
        if (results.Count() >= 1)
            line.Assign(results.GetResult(results.Count()));
        else
            line.Clear();
        // Set after the line is filled, so that the tick in the channel's row has the last word on
        // its visibility.
        line.Visible = RowChecked(c);
    }
    while (data.LineCount() > count) data.DeleteLine(data.LineCount());

    const TZtAattributes& from = window_.ResultGraphSettings();
    TZtAattributes& to = window_.AllChannelGraphSettings();
    CopyAxisTitle(from.maxisoutlook.Xaxis, from.mlegends.XaxisLabel, to.maxisoutlook.Xaxis,
                  to.mlegends.XaxisLabel);
    CopyAxisTitle(from.maxisoutlook.Yaxis, from.mlegends.YaxisLabel, to.maxisoutlook.Yaxis,
                  to.mlegends.YaxisLabel);
    CopyAxisTitle(from.maxisoutlook.Zaxis, from.mlegends.ZaxisLabel, to.maxisoutlook.Zaxis,
                  to.mlegends.ZaxisLabel);
    // Sent once, after all lines and axis titles are in place, so that listeners don't see a
    // half-filled graph.
    data.Notify(TZtContainer::kNotifyChanged);
    window_.RedrawAllChannelGraph();
}

void MultiChannel::UpdateChannelStatusLine(std::int32_t n) {
    // Both limits are needed, because the rows and the channel list can differ in length.
    if (n < 1 || n > static_cast<std::int32_t>(view_.rows.size()) || n > channels_.Count()) return;
    view_.rows[static_cast<std::size_t>(n - 1)].columns =
        ChannelStatusLine(channels_.GetChannel(n));
    Changed();
}

void MultiChannel::channelCheckListBoxClick(std::int32_t item) {
    Ttorvane0& channel = channels_.GetChannel(channels_.ActiveIndex());
    // A running measurement keeps its current result, and a negative item means that nothing was
    // selected.
    if (channel.State() == ChannelState::Measuring || item < 0) return;
    const bool tiles = view_.display == 0;
    if (tiles) window_.SetActiveTileHighlight(false);
    // List items count from 0 and results from 1. With tiles shown, the highlight is off during
    // the change and is set again for the new current result.
    channel.ResultList().SetCurrent(item + 1);
    window_.SelectScanListItem(item);
    if (tiles) window_.SetActiveTileHighlight(true);
}

void MultiChannel::channelCheckListBoxClickCheck(const std::vector<bool>& checks) {
    channels_.GetChannel(channels_.ActiveIndex()).ResultList().ShowScans(checks);
    window_.RedrawActiveTile();
}

void MultiChannel::SpeedButtonconnectallClick() {
    // Reported before the loop so that the button shows as pressed while the channels connect.
    view_.connectAllDown = true;
    Changed();
    while (window_.DeviceCount() > 0) {
        std::int32_t next = 0;
        // Finds the lowest channel that is not connected; next stays 0 when there is none, which
        // ends the loop.
        for (std::int32_t c = 1; c <= channels_.Count() && next == 0; ++c)
            if (channels_.GetChannel(c).State() == ChannelState::NotConnected) next = c;
        if (next == 0) break;
        window_.SetActiveTileHighlight(false);
        // ConnectActiveChannel works on the active channel, so the channel found must be selected
        // first.
        SelectChannel(next);
        view_.tabIndex = next - 1;
        window_.SetActiveTileHighlight(true);
        Changed();
        window_.ConnectActiveChannel(false);
        // A failed connection ends the whole run. Without this the next round would find the same
        // channel again and could repeat forever.
        if (channels_.GetChannel(next).State() == ChannelState::NotConnected) break;
    }
    view_.connectAllDown = false;
    Changed();
}

void MultiChannel::CheckBoxsyncchannelsClick(bool checked) {
    // Both values must agree; SetChannelCount clears them together when one channel is left.
    view_.syncChecked = checked;
    channels_.SynchronisedStart = checked;
}

void MultiChannel::StartSynchronised() { channels_.StartAllSynchronised(); }

// Changes only view_; the callers report it with Changed once their other fields are set.
void MultiChannel::ShowSingleViewPages() {
    view_.allChannelTab = false;
    view_.resultTab = true;
    view_.dataTab = true;
    view_.escanTab = false;
    view_.allChannelPageShown = false;
}

void MultiChannel::ShowMultiViewPages() {
    // The multi view hides all the tabs and shows the all-channel page through its own flag, so
    // the user cannot switch to a result page by tab.
    view_.allChannelTab = false;
    view_.resultTab = false;
    view_.dataTab = false;
    view_.escanTab = false;
    view_.allChannelPageShown = true;
}

void MultiChannel::Changed() { window_.MultiChannelViewChanged(); }
