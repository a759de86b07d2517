#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class ConversionSettings;
class DataHandlingOptions;
class DataLibraryState;
class MethodHistory;
class TD_QRlist;
class Tkxs_slotlist;
class Tmethodparameters;
namespace platform {
class IClock;
class IMessageSink;
class IniFile;
}  // namespace platform

// The main window's settings files in the program folder: what "kelvosoft.ini" and
// "kelvosoftchannels.ini" hold, and the read at start and the write at exit of every file the
// main window keeps (with "kelvosoft.opt", the option set, the method, the history and the
// bookmarks). GUI thread only.

inline constexpr char kMainSettingsFileName[] = "kelvosoft.ini";
inline constexpr char kSlotSettingsFileName[] = "kelvosoftchannels.ini";
inline constexpr char kOptionSetFileName[] = "kelvosoft.kcf";
inline constexpr char kStoredMethodFileName[] = "kelvosoft.kmf";
inline constexpr char kHistoryFileName[] = "kelvosoft.hst";
inline constexpr char kBookmarkFileName[] = "kelvosoft.bmk";
// Bookmarks written at exit, from the top of the list.
inline constexpr std::int32_t kMaxBookmarks = 200;
inline constexpr int kSlotPositionCount = 32;
// The serial of a slot position without instrument.
inline constexpr char kNoSlotSerial[] = "S00000";

// Main window placement in pixels.
struct WindowPlacement {
    std::int32_t left = 0;
    std::int32_t width = 1000;
    std::int32_t top = 0;
    std::int32_t height = 740;

    bool operator==(const WindowPlacement&) const = default;
};

// The values of "kelvosoft.ini". A key that is missing, or whose number is malformed (a
// negative Sequencecount counts as malformed), reads as its default.
struct MainSettings {
    // Method history, newest first: paths without extension.
    std::vector<std::string> methodHistory;
    WindowPlacement placement;
    // Folder of the scripted calibration and test procedures' files; the default is the
    // program folder's "datafolder".
    std::filesystem::path dataFolder;
    std::int32_t sequencecount = 1;
    // Day number (days since 1899-12-30) of the last clean-up of temporary files.
    std::int32_t lastUpdateDay = 0;
    // Corrosion rates in mpy instead of mm/yr.
    bool inches = false;
    // Multiplier of the instrument's AC amplitude full scale.
    long double acFactor = 1;
};

// Serials of slot positions 1..32 (index 0 is position 1).
using SlotPositions = std::array<std::string, kSlotPositionCount>;

// Reads "kelvosoft.ini" as loaded into ini. The method history is the key names of section
// Methodfiles in file order, each replaced by its value ("-" when it has none).
MainSettings ReadMainSettings(const platform::IniFile& ini,
                              const std::filesystem::path& programFolder);
// Replaces section Methodfiles by entry i under key "-i" ("0", "-1", ...) and writes the other
// values; the caller updates the file.
void WriteMainSettings(platform::IniFile& ini, const MainSettings& settings);
// "slot[n]" of section Slotpositions, "S00000" when missing.
SlotPositions ReadSlotPositions(const platform::IniFile& ini);
void WriteSlotPositions(platform::IniFile& ini, const SlotPositions& slots);

// folder when it exists or can be made (one level, its parent existing), otherwise the program
// folder's "datafolder".
std::filesystem::path UsableDataFolder(const std::filesystem::path& folder,
                                       const std::filesystem::path& programFolder);

// The main window's parts that the passes fill and save; none is owned.
struct SettingsTargets {
    Tmethodparameters& optionSet;  // the active channel's option set
    Tmethodparameters& methodSet;  // the active channel's current method
    Tkxs_slotlist& slotList;       // the active channel's port's slot list
    MethodHistory& methodHistory;
    TD_QRlist& history;
    TD_QRlist& bookmarks;
};

// The steps of the passes that belong to the window.
class ISettingsWindow {
public:
    virtual ~ISettingsWindow();
    virtual void PlaceWindow(const WindowPlacement& placement) = 0;
    virtual WindowPlacement CurrentPlacement() = 0;
    // "kelvosoft.kmf" was read into the method set: refill the grid, select the technique's
    // node, apply the method's access level and run the choice rules.
    virtual void StoredMethodLoaded() = 0;
    // The bookmarks were read: mark the history records that are bookmarked.
    virtual void BookmarksLoaded() = 0;
    // The data explorer's file list is filled again (after the lists were read, and at exit
    // when the clean-up removed history records).
    virtual void RefillFileList() = 0;
};

// The read at start and the write at exit of the main window's settings files. A file that
// exists but cannot be read (or does not parse) is reported through the message sink, its
// values keep their defaults and it is not written at exit, so the user's file survives. The
// program-wide objects and the seams are not owned and must outlive it. GUI thread only.
class GuiSettings {
public:
    GuiSettings(std::filesystem::path programFolder, DataHandlingOptions& dataOptions,
                DataLibraryState& libraryState, ConversionSettings& conversion,
                platform::IMessageSink& messages, platform::IClock& clock);

    // Reads every file in the fixed order; values go to the targets, the window and the
    // program-wide objects. Never throws for a file: each failure is reported and skipped.
    void Load(const SettingsTargets& targets, ISettingsWindow& window);
    // The clean-up of temporary files, then every file that was readable (or missing) at start.
    // Never throws for a file: each failure is reported and the other files are still written.
    void Save(const SettingsTargets& targets, ISettingsWindow& window);
    // Deletes temporary data files older than the data-handling options allow (nothing when
    // Neverdelete is set, or when "kelvosoft.opt" could not be read) and records today as the
    // last clean-up day. Returns the number of files deleted.
    std::int32_t CleanTempFiles();

    const std::filesystem::path& ProgramFolder() const { return programFolder_; }
    // The values of "kelvosoft.ini" as last read or saved (placement and history excepted).
    const MainSettings& Main() const { return main_; }
    const std::filesystem::path& DataFolder() const { return main_.dataFolder; }
    // "kelvosoftchannels.ini" may be written (the slot assignment dialog asks).
    bool SlotFileWritable() const { return slotFileWritable_; }

private:
    std::filesystem::path FileIn(const char* name) const { return programFolder_ / name; }
    // Reports a failed file and returns false.
    bool Report(const std::exception& error, bool keptAsItIs);

    std::filesystem::path programFolder_;
    DataHandlingOptions& dataOptions_;
    DataLibraryState& libraryState_;
    ConversionSettings& conversion_;
    platform::IMessageSink& messages_;
    platform::IClock& clock_;
    MainSettings main_;
    bool mainFileWritable_ = true;
    bool slotFileWritable_ = true;
    bool dataOptionsLoaded_ = false;
    bool optionSetWritable_ = true;
    bool methodWritable_ = true;
    bool historyWritable_ = true;
    bool bookmarksWritable_ = true;
};
