#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_library_state.h"

class ConversionSettings;
class DataHandlingOptions;
class MethodHistory;
struct RecordLoadResult;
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
// bookmarks). GUI thread only. Its parts:
//   gui_settings.cpp             the two INI files, the passes at start and at exit
//   gui_settings_unreadable.cpp  how a damaged file shows, the copy kept of its bytes
//   gui_settings_running.cpp     what is written while the program runs: each raise of the
//                                scan counter, the history at each file that enters it, the
//                                method at each start of a run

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
    // The text of a Sequencecount that is there but does not read (not a whole number of 0 or
    // more); none when it reads or is missing. Not written.
    std::optional<std::string> unreadSequencecount;
    // Day number (days since 1899-12-30) of the last clean-up of temporary files.
    std::int32_t lastUpdateDay = 0;
    // Corrosion rates in mpy instead of mm/yr.
    bool inches = false;
    // Multiplier of the instrument's AC amplitude full scale.
    long double acFactor = 1;
    // Why text values of the file were not taken, one message each: a value that holds a
    // line break (a lone CR inside its line) could never be written back, so no later save
    // of the file would succeed. Not written.
    std::vector<std::string> refused;
};

// Serials of slot positions 1..32 (index 0 is position 1).
using SlotPositions = std::array<std::string, kSlotPositionCount>;

// Reads "kelvosoft.ini" as loaded into ini. The method history is the key names of section
// Methodfiles in file order, each replaced by its value ("-" when it has none). A history entry
// with a line break is left out and a data folder with one reads as its default, each with its
// message in `refused`.
MainSettings ReadMainSettings(const platform::IniFile& ini,
                              const std::filesystem::path& programFolder);
// Replaces section Methodfiles by entry i under key "-i" ("0", "-1", ...) and writes the other
// values; the caller updates the file.
void WriteMainSettings(platform::IniFile& ini, const MainSettings& settings);
// Sequencecount of section Datafiles; 1 when missing, malformed or negative.
std::int32_t ReadSequencecount(const platform::IniFile& ini);
void WriteSequencecount(platform::IniFile& ini, std::int32_t count);
// "slot[n]" of section Slotpositions, "S00000" when missing. A serial with a line break (a lone
// CR inside its line) could never be written back, so no later write of the slot positions
// would succeed: it reads as "S00000", with its message in refused when given.
SlotPositions ReadSlotPositions(const platform::IniFile& ini,
                                std::vector<std::string>* refused = nullptr);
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
    // What the active channel's instrument record found when it read "torvane.kos" as the
    // channel was made; its message is shown with those of the other files. May be null.
    const RecordLoadResult* recordLoad = nullptr;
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
// exists but cannot be read, does not parse or is damaged (TextFileDamage) is reported once
// through the message sink and its values take their defaults; before the file is written
// again its bytes are kept beside it (KeepUnreadableCopy), so nothing the user had is lost.
// Programs on one folder share the scan counter and the file history: from Load on, each raise
// of the counter is kept in "kelvosoft.ini" at once, and SaveHistory writes the history when a
// file enters it, both merged with what the others wrote, under the lock of each file.
// The program-wide objects and the seams are not owned and must outlive it. GUI thread only.
class GuiSettings : public ISequenceStore {
public:
    GuiSettings(std::filesystem::path programFolder, DataHandlingOptions& dataOptions,
                DataLibraryState& libraryState, ConversionSettings& conversion,
                platform::IMessageSink& messages, platform::IClock& clock);
    ~GuiSettings() override;
    GuiSettings(const GuiSettings&) = delete;
    GuiSettings& operator=(const GuiSettings&) = delete;

    // Reads every file in the fixed order; values go to the targets, the window and the
    // program-wide objects. Never throws for a file: each failure is reported and skipped.
    void Load(const SettingsTargets& targets, ISettingsWindow& window);
    // The clean-up of temporary files, then every file; a file that did not read at start is
    // first copied aside, and stays as it is when no copy can be made. Never throws for a
    // file: each failure is reported and the other files are still written.
    void Save(const SettingsTargets& targets, ISettingsWindow& window);
    // Deletes temporary data files older than the data-handling options allow (nothing when
    // Neverdelete is set, or when "kelvosoft.opt" did not read) and records today as the last
    // clean-up day. Returns the number of files deleted.
    std::int32_t CleanTempFiles();

    // Under the lock of "kelvosoft.ini": the number after the higher of known and the file's
    // Sequencecount goes into the file and is returned. A failure to keep it is reported once
    // (until a write succeeds again) and the number after the highest count seen is returned.
    // Throws platform::OverflowError "sequence number overflow" at the top of the range.
    std::int32_t KeepRaised(std::int32_t known) override;
    // Writes the history file now, merged as at exit with the records other programs on the
    // folder added (which join history below its own). A failure is reported once, until a
    // write succeeds again; the exit tries once more.
    void SaveHistory(TD_QRlist& history);
    // Writes "kelvosoft.kmf" now from methodSet (the active channel's method, as at exit), so
    // that a program killed in the run it starts keeps the method for its next start. A
    // failure is reported once, until a write succeeds again; the exit tries once more.
    void SaveStoredMethod(Tmethodparameters& methodSet);

    const std::filesystem::path& ProgramFolder() const { return programFolder_; }
    // The values of "kelvosoft.ini" as last read or saved (placement and history excepted).
    const MainSettings& Main() const { return main_; }
    const std::filesystem::path& DataFolder() const { return main_.dataFolder; }
    // Whether the file name in the program folder may be written now: true when it read at
    // start, or when it did not and its bytes were just copied aside (the file is then
    // removed, so that it is written afresh, and counts as read).
    // False, after a message, when no copy could be made; false without one when a folder
    // or other non-file stands in its place. The slot assignment dialog asks before it writes
    // "kelvosoftchannels.ini".
    bool ReadyToReplace(const char* name);

private:
    std::filesystem::path FileIn(const char* name) const { return programFolder_ / name; }
    // The file that programs on the folder lock around a read-change-write of file name.
    std::filesystem::path LockFileOf(const char* name) const;
    // Reads the file name with read when it exists and TextFileDamage finds nothing. A file
    // that is damaged, cannot be read or makes read throw is reported, remembered as
    // unreadable, and false is returned, as for a missing file.
    bool ReadStartFile(const char* name, bool mayBeEmpty, const std::function<void()>& read);
    // Writes a history or bookmark file that other programs on the folder write as well:
    // under their common lock, the file is read again and the records they added since
    // known was taken stay, below this program's. known becomes what was written.
    void SaveSharedList(const char* name, TD_QRlist& list, std::set<std::string>& known,
                        std::int32_t maximum);
    // failure names the file and says what went wrong; bytes are what it held.
    void ReportUnreadable(const char* name, const std::string& failure,
                          std::optional<std::string> bytes);
    void ReportFailedWrite(const std::exception& error);
    // A write of file name while the program runs. Its failure is reported with what follows
    // from it, once until a write of the file succeeds again; a file that did not read at
    // start and could not be copied aside is left to the exit.
    void WriteWhileRunning(const char* name, std::string_view consequence,
                           const std::function<void()>& save);

    std::filesystem::path programFolder_;
    DataHandlingOptions& dataOptions_;
    DataLibraryState& libraryState_;
    ConversionSettings& conversion_;
    platform::IMessageSink& messages_;
    platform::IClock& clock_;
    MainSettings main_;
    bool dataOptionsRead_ = false;
    // The files that did not read at start and are not copied aside yet, by name, with the
    // bytes they held then (none when they could not be read).
    std::map<std::string, std::optional<std::string>> unreadable_;
    // Paths of the history and bookmark records as read at start or written last.
    std::set<std::string> historyKnown_;
    std::set<std::string> bookmarksKnown_;
    // Names of the files whose last write while running failed.
    std::set<std::string> failingWrites_;
};
