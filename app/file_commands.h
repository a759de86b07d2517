#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rules of the file commands: how the file dialogs propose names, how the per-channel data
// sets of a multi-channel instrument are named and loaded back, and moving a history file into
// the active project. GUI thread only.

// The file dialogs of the commands. The overlay page brings its own open dialog.
enum class FileDialogKind {
    OpenData,
    SaveData,
    OpenMethod,
    SaveMethod,
    OpenDataSet,
    SaveDataSet,
    Export,
    Import,
    Count
};

// What a file dialog offers. Save dialogs ask before they replace a file; open dialogs take
// only files that exist.
struct FileDialogSpec {
    std::string_view name;
    std::string_view title;
    // Pairs of file-type words and patterns, "|" between all of them; empty: every file.
    std::string_view filter;
    // The extension a name typed without one gets; empty: none.
    std::string_view defaultExtension;
    bool save = false;
    // The name proposed follows ProposedSaveName.
    bool proposesDefault = false;
};

const FileDialogSpec& FileDialogOf(FileDialogKind kind);

// "Torvane Data File|*.kdf|General Textfile|*.*" as the entries of a file dialog's type box:
// "Torvane Data File (*.kdf)", "General Textfile (*.*)". A word without its pattern is left out.
std::vector<std::string> FilterEntries(std::string_view filter);

// The group whose results get a time column in the text exports: the sweeps (0 and 1).
bool ExportsTimeColumn(std::int32_t group);

// What "Load all channels" has the window do, in this order per channel file found.
class IAllChannelsWindow {
public:
    virtual ~IAllChannelsWindow();
    // Every channel's results cleared.
    virtual void ClearAllResults() = 0;
    // Channel n becomes the active one, the channel count growing as needed.
    virtual void SelectChannelGrowing(std::int32_t n) = 0;
    // The active channel's results replaced by the data set; throws what its reader throws.
    virtual void LoadDataSet(const std::filesystem::path& file) = 0;
    // The window follows the loaded set: peaks cleared, method grid, derived lines, result
    // graph, technique tree and access box.
    virtual void ShowLoadedSet() = 0;
    virtual void AddMethodHistory(const std::filesystem::path& file) = 0;
};

// The name a save dialog proposes: "default" in lastFolder when the dialog's previous name has
// a name part without "*"; otherwise the previous name (empty at the first use).
std::filesystem::path ProposedSaveName(const std::filesystem::path& previousName,
                                       const std::filesystem::path& lastFolder);

// "Save method in project": the group's prefix ("LSV", "CV", "TR", "EA", "EIS", "COR") and the
// local time as yymmddhhmmss, with ".kmf". Throws platform::RangeError for a group outside 0..5.
std::string ProjectMethodFileName(std::int32_t group, const std::tm& localTime);

// "Save all channels": the chosen name without its last four characters + "_ch" + n + ".kds".
std::filesystem::path ChannelDataSetName(const std::filesystem::path& chosen, std::int32_t n);

// The family base of a per-channel data set name: the name cut before its first "_ch" when
// "_ch", one or two digits and ".kds" end it ("run_ch3.kds" gives "run"); none otherwise
// ("my_chem_ch1.kds", "run_ch.kds").
std::optional<std::string> ChannelFamilyBase(const std::string& fileName);

// The highest channel "Load all channels" looks for.
inline constexpr std::int32_t kMaxLoadedChannel = 16;

// "Load all channels" for the chosen file: when its name belongs to a family, every channel's
// results are cleared and each family file that exists in its folder, from channel 16 down to
// 1, is loaded into its channel, so channel 1 is active at the end when its file exists.
// Returns the number of files loaded (0 and nothing cleared for a name of no family). A file
// that cannot be read stops the loading with the reader's error.
std::int32_t LoadAllChannels(const std::filesystem::path& chosen, IAllChannelsWindow& window);

// "Move to active project": file, and its ".csv" companion when there is one, renamed into
// projectFolder (created when missing). A name already taken there is never replaced: nothing
// moves then and platform::FileError says so; a companion that cannot follow puts the data file
// back. Returns the data file's new path.
std::filesystem::path MoveToProject(const std::filesystem::path& file,
                                    const std::filesystem::path& projectFolder);
