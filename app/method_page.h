#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ITechniqueTree;
class ParameterFramework;
class TkxResultlist;
class Tmethodconfigurator;
class Tmethodparameters;
namespace platform {
class IMessageSink;
}

// The rules of the method page: the access level and its box, the method history, and the
// adjustments of the method set after a choice in the parameter grid. The page's controls
// are the window's; it shows what these objects hold. GUI thread only.

// Program access levels, as stored in bits 14-15 of a method's "Dconfig".
inline constexpr std::int32_t kLevelBasic = 0;
inline constexpr std::int32_t kLevelAdvanced = 1;
inline constexpr std::int32_t kLevelService = 2;

// The access-level box: "Basic" and "Advanced" at start, "Service" appended once level 2 is
// reached. Items and the selection are 0-based; the selection is the level.
class AccessLevelBox {
public:
    const std::vector<std::string>& Items() const { return items_; }
    std::int32_t Selected() const { return selected_; }

    // Appends "Service" unless the box already has it.
    void EnsureService();
    // Selects level 0..Items().size()-1; throws platform::RangeError otherwise, unchanged.
    void Select(std::int32_t level);

private:
    std::vector<std::string> items_{"Basic", "Advanced"};
    std::int32_t selected_ = kLevelBasic;
};

// The controls that only the service level shows: the second gain box, the ITEST group, the
// impedance "EIamp" button and the batch page's "Show Codes" button.
bool ServiceControlsShown(std::int32_t level);

// The method history box: at most kMaxEntries file paths without extension, newest first.
// Entries are 0-based.
class MethodHistory {
public:
    static constexpr std::size_t kMaxEntries = 8;

    const std::vector<std::string>& Entries() const { return entries_; }
    // The selected entry, -1 for none.
    std::int32_t Selected() const { return selected_; }

    // Replaces the entries as the settings file stores them, in file order; none selected.
    void Assign(std::vector<std::string> entries);
    // Drops the extension (the last 4 characters when the path has a "."), removes an equal
    // entry, puts the path on top, drops a ninth entry and selects the top one. A path holding
    // a line break is left out.
    void Add(std::string_view path);
    // The chosen entry swaps places with the top one, which is then selected. Throws
    // platform::RangeError for an index outside the entries.
    void MoveToTop(std::int32_t index);

private:
    std::vector<std::string> entries_;
    std::int32_t selected_ = -1;
};

// Where the history box draws an entry's text in its rectangle (pixels): at the left edge, or,
// for a text wider than the rectangle, so that it ends kHistoryTextMargin before the right edge
// and the file name at the end of the path stays visible.
inline constexpr int kHistoryTextMargin = 4;
int HistoryEntryTextLeft(int rectLeft, int rectWidth, int textWidth);

// Number of analog input channels of the method's "Analog inputs" choice: 1 -> 2, 2 -> 4,
// 3 -> 8, then 8 more per step up to 10 -> 64; any other choice, or a method without the
// parameter (in its path index), gives 0.
std::int32_t AnalogInputCount(Tmethodparameters& method);
// SI prefix index of "Interval time" for a "Dconfig" word: micro for FastScan (bit 2), milli
// for HiSpeed (bit 1), none otherwise.
std::int32_t IntervalTimePrefix(std::uint16_t dconfig);

// The adjustments after a choice changed in the grid: the display prefixes of the interval
// and current parameters, the rows of the analog input list under "Data Options", then the
// set's path index. The grid is refilled by the caller. Throws platform::RangeError for a
// "Current Range" choice above 255.
void ApplyMethodChoiceRules(Tmethodparameters& method);

// The level stored in a method set's "Dconfig" (its third parameter).
std::int32_t StoredAccessLevel(Tmethodparameters& method);

// What the method page rules need of the window.
class IMethodPageView {
public:
    virtual ~IMethodPageView();
    // The grid shows the method set again.
    virtual void RefillGrid() = 0;
    virtual ITechniqueTree& TechniqueTree() = 0;
    // Shows or hides the service-only controls (ServiceControlsShown).
    virtual void ShowServiceControls(bool shown) = 0;
    // The batch editor takes the level when its file bar is shown (the window decides).
    virtual void ApplyLevelToBatchEditor(std::int32_t level) = 0;
    // The access-level box or the history box changed; the window shows them again.
    virtual void AccessBoxChanged() = 0;
    virtual void HistoryChanged() = 0;
    // Takes over a value still being typed into the grid; false when it was refused (the
    // grid has shown why), and the method must then stay as it is.
    virtual bool CommitGridEdit() = 0;
};

// The method page of the main window over the active channel's method set and configurator.
// The window owns it; the view, the result list (whose CurrentMethod is the method set), the
// configurator, the framework (whose AccessLevel is the program-wide level) and the message
// sink are not owned and must outlive it. GUI thread only.
class MethodPage {
public:
    MethodPage(IMethodPageView& view, TkxResultlist& results, Tmethodconfigurator& configurator,
               ParameterFramework& framework, platform::IMessageSink& messages);

    AccessLevelBox& AccessBox() { return accessBox_; }
    MethodHistory& History() { return history_; }
    Tmethodparameters& Method();
    // File > Load method: the method file into the channel's method set. A load that throws
    // (a value the instrument's configuration refuses) leaves the set as it was, so that the
    // grid, saving and Start keep the method shown.
    void LoadMethodFile(const std::filesystem::path& path);

    // A new active channel (its result list and configurator) for the page.
    void Rebind(TkxResultlist& results, Tmethodconfigurator& configurator);

    // Commands that change the method first take over a value still being typed into the
    // grid; when the grid refuses it, they change nothing.
    // The tree's node was clicked: technique word = technique + 256 * group.
    void TechniqueChosen(std::uint16_t techniqueWord);
    // Ctrl+End in the tree reaches the service level; other keys do nothing. True when the
    // key was taken.
    bool TreeKeyDown(bool isEndKey, bool ctrlDown);
    // The user picked a level in the box (0-based item).
    void AccessLevelChosen(std::int32_t level);
    // After a method was loaded: the box shows the method's stored level, "Service" appended
    // for level 2, and the program-wide level and the service controls follow it, so that a
    // method saved at level 2 brings level 2 back. The method is not written to. A level above
    // 2 (only a hand-edited file holds one) counts as 2.
    void ApplyLoadedAccessLevel();
    // The grid's choice-changed event and its callers: ApplyMethodChoiceRules, grid refill.
    void MethodChoiceChanged();
    // A method was read into the set from outside (the stored method at start, a method or
    // data file): grid, technique node, access level, then the choice rules.
    void MethodLoaded();
    // Reads methodFile (the stored "kelvosoft.kmf") again when it exists and shows it with its
    // access level; the choice rules do not run. Errors of the reader reach the caller, the
    // method left as it was.
    void ReloadStoredMethod(const std::filesystem::path& methodFile);

    // Picks history entry index: loads text + ".kmf", else the method of text + ".kdf";
    // "file not available" when neither exists (history unchanged). Errors of the readers
    // reach the caller.
    void HistoryEntryChosen(std::int32_t index);
    // A method or data file was loaded or saved.
    void AddToHistory(std::string_view path);

private:
    // Runs load on the method set, putting every parameter back as it was when it throws.
    void LoadWhole(const std::function<void()>& load);
    // After a load: refill the grid and select the technique's node.
    void ShowLoadedMethod();

    IMethodPageView& view_;
    TkxResultlist* results_;
    Tmethodconfigurator* configurator_;
    ParameterFramework& framework_;
    platform::IMessageSink& messages_;
    AccessLevelBox accessBox_;
    MethodHistory history_;
};
