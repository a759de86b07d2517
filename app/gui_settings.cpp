/*
 * Reads the settings, slot table, stored method and file lists in Load and writes them in Save.
 * ReadStartFile guards the reading: a damaged file is reported, and the bytes it held are
 * remembered in unreadable_. ReadyToReplace looks there before a file is written, so that its
 * content is copied aside first. Other programs may use the same folder, so the scan counter and
 * the two lists are merged with what their files hold by then, under a lock. Load must run before
 * Save, because it sets main_, the known paths and dataOptionsRead_, on which Save depends.
 */
#include "app/gui_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "app/gui_settings_unreadable.h"
#include "app/method_page.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultfiles_classify.h"
#include "data/kxresultfiles_reflist.h"
#include "data/library_sequence.h"
#include "data/temp_cleanup.h"
#include "instrument/conversion_settings.h"
#include "instrument/envoptionfile.h"
#include "instrument/usb_com1.h"
#include "parameters/g_database.h"
#include "parameters/set_snapshot.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_lock.h"
#include "platform/ini_file.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"

namespace fs = std::filesystem;

namespace {

// Whether file holds other bytes than seen, the bytes it held when it did not read.
bool WrittenSince(const fs::path& file, const std::optional<std::string>& seen) {
    // Without bytes from the start there is nothing to compare, so the file counts as unchanged
    // and ReadyToReplace goes on to copy it.
    if (!seen) return false;
    try {
        return platform::ReadFileBytes(file) != *seen;
    } catch (const std::exception&) {
        // A file that still does not read also counts as unchanged; the copy is then tried, and
        // its failure is what the user hears of.
        return false;
    }
}

constexpr char kMethodfiles[] = "Methodfiles";
constexpr char kMainform[] = "MainformSettings";
constexpr char kDatafiles[] = "Datafiles";
constexpr char kSequencecount[] = "Sequencecount";
constexpr char kHardware[] = "Hardware modifications";
constexpr char kSlotpositions[] = "Slotpositions";
constexpr char kDefaultDataFolder[] = "datafolder";

// The lock of a shared list file is a file of its own beside it.
constexpr char kLockSuffix[] = ".lock";

// The paths a list holds at one moment; SaveSharedList needs them to tell records that were here
// before from records that came into the file later.
std::set<std::string> PathsOf(const TD_QRlist& list) {
    std::set<std::string> paths;
    for (std::int32_t i = 1; i <= list.Count(); ++i) paths.insert(list.Record(i).Path);
    return paths;
}

std::string SlotKey(int n) { return "slot[" + platform::IntToStr(n) + "]"; }

// A window of some size whose far edges are coordinates too.
bool UsablePlacement(const WindowPlacement& p) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    // The sums are made in 64 bits because 32 would overflow: left 2147483000 with width 1000
    // gives 2147484000, above the limit of 2147483647, and is refused. Negative positions are
    // allowed.
    return p.width >= 1 && p.height >= 1 && std::int64_t{p.left} + p.width <= kLargest &&
           std::int64_t{p.top} + p.height <= kLargest;
}

// The start of a refusal: what was not taken, in which file.
std::string RefusedValue(std::string_view what, const platform::IniFile& ini) {
    return std::string(what) + " in \"" + ini.Path().filename().string() +
           "\" holds a line break and is not taken";
}

}  // namespace

// Values that cannot be used do not stop the reading: each is replaced by its default or left out,
// and a message goes into refused for Load to show.
MainSettings ReadMainSettings(const platform::IniFile& ini, const fs::path& programFolder) {
    MainSettings s;
    for (auto& [key, entry] : ini.ReadSectionValues(kMethodfiles)) {
        if (platform::HasLineBreak(entry))
            s.refused.push_back(RefusedValue("the method history entry \"" + key + "\"", ini) +
                                "; it is left out of the history");
        else
            s.methodHistory.push_back(std::move(entry));
    }
    const WindowPlacement defaults;
    s.placement.left = ini.ReadInteger(kMainform, "left", defaults.left);
    s.placement.width = ini.ReadInteger(kMainform, "width", defaults.width);
    s.placement.top = ini.ReadInteger(kMainform, "top", defaults.top);
    s.placement.height = ini.ReadInteger(kMainform, "height", defaults.height);
    // The four numbers are judged together, so one bad size or edge brings back the whole default
    // placement and not a mixture of both.
    if (!UsablePlacement(s.placement)) {
        s.refused.push_back("the window placement in \"" + ini.Path().filename().string() +
                            "\" has no size or reaches past the largest coordinate; the default "
                            "placement is used");
        s.placement = defaults;
    }
    const std::string defaultFolder = (programFolder / kDefaultDataFolder).string();
    const std::string folder = ini.ReadString(kDatafiles, "datafolder", defaultFolder);
    s.dataFolder = folder;
    if (platform::HasLineBreak(folder)) {
        s.refused.push_back(RefusedValue("the data folder", ini) + "; '" + defaultFolder +
                            "' is used instead");
        s.dataFolder = defaultFolder;
    }
    const MainSettings initial;
    s.sequencecount = ReadSequencecount(ini);
    // The default of -1 makes text that is no number look like a negative count, so "abc" and "-5"
    // both land here, while ValueExists keeps out a key that is merely missing. The raw text is
    // kept for the message in Load.
    if (ini.ValueExists(kDatafiles, kSequencecount) &&
        ini.ReadInteger(kDatafiles, kSequencecount, -1) < 0)
        s.unreadSequencecount = ini.ReadString(kDatafiles, kSequencecount, "");
    s.lastUpdateDay = ini.ReadInteger(kDatafiles, "Lastupdateday", initial.lastUpdateDay);
    s.inches = ini.ReadBool(kDatafiles, "Inches", initial.inches);
    s.acFactor = ini.ReadFloat(kHardware, "ACfactor", initial.acFactor);
    // An infinite or undefined factor can come out of the text of the file and would spread
    // through whatever is computed with it.
    if (!std::isfinite(s.acFactor)) s.acFactor = initial.acFactor;
    return s;
}

void WriteMainSettings(platform::IniFile& ini, const MainSettings& s) {
    // The section is emptied first, since a history that became shorter would otherwise leave its
    // old last entries behind.
    ini.EraseSection(kMethodfiles);
    // The keys run "0", "-1", "-2" and so on. The index is made signed before the minus, because
    // negating an unsigned one would wrap to a huge number.
    for (std::size_t i = 0; i < s.methodHistory.size(); ++i)
        ini.WriteString(kMethodfiles, platform::IntToStr(-static_cast<std::int64_t>(i)),
                        s.methodHistory[i]);
    ini.WriteInteger(kMainform, "left", s.placement.left);
    ini.WriteInteger(kMainform, "width", s.placement.width);
    ini.WriteInteger(kMainform, "top", s.placement.top);
    ini.WriteInteger(kMainform, "height", s.placement.height);
    ini.WriteInteger(kDatafiles, "Lastupdateday", s.lastUpdateDay);
    ini.WriteString(kDatafiles, "datafolder", s.dataFolder.string());
    WriteSequencecount(ini, s.sequencecount);
    ini.WriteBool(kDatafiles, "Inches", s.inches);
    ini.WriteFloat(kHardware, "ACfactor", s.acFactor);
}

std::int32_t ReadSequencecount(const platform::IniFile& ini) {
    const std::int32_t initial = MainSettings().sequencecount;
    const std::int32_t count = ini.ReadInteger(kDatafiles, kSequencecount, initial);
    // A negative count reads as the initial one, so the comparison in Save never takes a negative
    // number from the file.
    return count < 0 ? initial : count;
}

void WriteSequencecount(platform::IniFile& ini, std::int32_t count) {
    ini.WriteInteger(kDatafiles, kSequencecount, count);
}

SlotPositions ReadSlotPositions(const platform::IniFile& ini, std::vector<std::string>* refused) {
    SlotPositions slots;
    for (int n = 1; n <= kSlotPositionCount; ++n) {
        // A missing key reads as a position without instrument, so an incomplete file still fills
        // the whole table.
        std::string serial = ini.ReadString(kSlotpositions, SlotKey(n), kNoSlotSerial);
        if (platform::HasLineBreak(serial)) {
            // Callers that do not want the messages may pass null; the serial is replaced all the
            // same.
            if (refused != nullptr)
                refused->push_back(
                    RefusedValue("the serial of slot position " + platform::IntToStr(n), ini) +
                    "; the position reads as without instrument");
            serial = kNoSlotSerial;
        }
        // Positions count from 1 in the file and from 0 in the array.
        slots[static_cast<std::size_t>(n - 1)] = std::move(serial);
    }
    return slots;
}

void WriteSlotPositions(platform::IniFile& ini, const SlotPositions& slots) {
    for (int n = 1; n <= kSlotPositionCount; ++n)
        ini.WriteString(kSlotpositions, SlotKey(n), slots[static_cast<std::size_t>(n - 1)]);
}

fs::path UsableDataFolder(const fs::path& folder, const fs::path& programFolder) {
    std::error_code error;
    if (!folder.empty() && fs::is_directory(folder, error)) return folder;
    // Creates only the last level of the path, so a folder whose parent is missing falls through
    // to the default. The default itself is returned without a look at whether it exists.
    if (!folder.empty() && fs::create_directory(folder, error) && !error) return folder;
    return programFolder / kDefaultDataFolder;
}

ISettingsWindow::~ISettingsWindow() = default;

GuiSettings::GuiSettings(fs::path programFolder, DataHandlingOptions& dataOptions,
                         DataLibraryState& libraryState, ConversionSettings& conversion,
                         platform::IMessageSink& messages, platform::IClock& clock)
    : programFolder_(std::move(programFolder)),
      dataOptions_(dataOptions),
      libraryState_(libraryState),
      conversion_(conversion),
      messages_(messages),
      clock_(clock) {
    // Gives main_ a usable data folder for the time before Load has run.
    main_.dataFolder = programFolder_ / kDefaultDataFolder;
}

GuiSettings::~GuiSettings() {
    // Load registers this object as the store, and the library state may outlive it. A store that
    // someone else has set since is left alone.
    if (libraryState_.SequenceStore() == this) libraryState_.SetSequenceStore(nullptr);
}

fs::path GuiSettings::LockFileOf(const char* name) const {
    // A separate file keeps the lock valid while the locked file itself is removed, as
    // ReadyToReplace does.
    return programFolder_ / (std::string(name) + kLockSuffix);
}

// Returns false only after a failure, which has been reported by then. A missing file gives true
// without calling read, so a caller that must know whether anything was loaded has to note it
// inside read, as Load does for the options.
bool GuiSettings::ReadStartFile(const char* name, bool mayBeEmpty,
                                const std::function<void()>& read) {
    const fs::path path = FileIn(name);
    // Declared outside the try block so that the handlers can hand on what was read; it stays
    // empty when the failure came before the bytes were there.
    std::optional<std::string> bytes;
    try {
        std::error_code error;
        const bool present = fs::exists(path, error);
        if (error) throw platform::FileError("read", path, platform::ErrorReason(error));
        if (!present) return true;
        bytes = platform::ReadFileBytes(path);
        // Damage is looked for in the raw bytes before the parser runs, so a damaged file does not
        // get as far as changing the target.
        if (const auto damage = TextFileDamage(*bytes, mayBeEmpty))
            throw platform::FileError("read", path, *damage);
        read();
        return true;
    } catch (const platform::FileError& error) {
        ReportUnreadable(name, error.what(), std::move(bytes));
    } catch (const std::exception& error) {
        // A FileError is built with the path already; other exceptions get it put in front here,
        // so that the message names the file.
        ReportUnreadable(name, "cannot read '" + path.string() + "': " + error.what(),
                         std::move(bytes));
    }
    return false;
}

void GuiSettings::ReportUnreadable(const char* name, const std::string& failure,
                                   std::optional<std::string> bytes) {
    // This entry makes ReadyToReplace act at the next write. A second failure for the same name
    // replaces the bytes remembered from the first.
    unreadable_.insert_or_assign(name, std::move(bytes));
    messages_.ShowMessage(platform::MessageKind::Error,
                          failure +
                              "; the defaults are used, and before the file is written again "
                              "its content is kept beside it as '" +
                              UnreadableCopyName(FileIn(name)) + "'");
}

void GuiSettings::ReportFailedWrite(const std::exception& error) {
    messages_.ShowMessage(platform::MessageKind::Error,
                          std::string(error.what()) + "; the file is left as it was");
}

// Says whether the file may be written now. A name that was never reported passes at once;
// otherwise the content is first copied and removed, and a failure to do so refuses the write, so
// the only copy is not lost.
bool GuiSettings::ReadyToReplace(const char* name) {
    const auto unreadable = unreadable_.find(name);
    if (unreadable == unreadable_.end()) return true;
    const fs::path path = FileIn(name);
    try {
        // Under the lock of the programs on the folder: one that found the same damage may
        // have written the file since, and what it wrote is not this program's to move aside.
        const platform::FileLock lock(LockFileOf(name));
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        // A folder in the file's place holds nothing to copy and cannot be written over; the
        // user was told at start.
        if (fs::exists(status) && !fs::is_regular_file(status)) return false;
        // A file that is gone, or that another program has rewritten since, needs no copy and
        // stays as it is; the save may then go ahead.
        if (fs::exists(status) && !WrittenSince(path, unreadable->second)) {
            KeepUnreadableCopy(path);
            // The copy holds the bytes now; an INI writer would otherwise keep the damaged
            // lines of the file it writes over.
            fs::remove(path);
        }
    } catch (const std::exception& copyError) {
        ReportFailedWrite(copyError);
        return false;
    }
    // Forgotten only after success, so a refused write is tried again at the next Save. The lock
    // has ended with the try block, which lets the save that follows take it again.
    unreadable_.erase(unreadable);
    return true;
}

void GuiSettings::Load(const SettingsTargets& targets, ISettingsWindow& window) {
    // A checksum that does not match a whole record is normal after calibration edits that
    // were not synchronised yet: only a record that is not usable is worth a word.
    if (targets.recordLoad != nullptr && !targets.recordLoad->IsUsable())
        messages_.ShowMessage(platform::MessageKind::Error, targets.recordLoad->message);

    // Collected in a local object and moved into main_ further down, once the counter and the data
    // folder are settled.
    MainSettings main;
    main.dataFolder = programFolder_ / kDefaultDataFolder;
    const bool mainRead = ReadStartFile(kMainSettingsFileName, false, [&] {
        main = ReadMainSettings(platform::IniFile(FileIn(kMainSettingsFileName)), programFolder_);
    });
    for (const std::string& message : main.refused)
        messages_.ShowMessage(platform::MessageKind::Warning, message);
    targets.methodHistory.Assign(main.methodHistory);
    window.PlaceWindow(main.placement);
    libraryState_.SetSequencecount(main.sequencecount);
    libraryState_.SetSequenceStore(this);
    libraryState_.SetInches(main.inches);
    conversion_.SetACfactor(main.acFactor);

    std::vector<std::string> refusedNames;
    // Differs from the result of ReadStartFile when the file is missing: that counts as read, yet
    // nothing was loaded and the defaults are still needed. They are also set after a load that
    // broke off halfway.
    bool optionsLoaded = false;
    dataOptionsRead_ = ReadStartFile(kDataHandlingFileName, false, [&] {
        refusedNames = dataOptions_.Load(programFolder_);
        optionsLoaded = true;
    });
    if (!optionsLoaded) dataOptions_.LoadDefaults(programFolder_);
    for (const std::string& message : refusedNames)
        messages_.ShowMessage(platform::MessageKind::Warning, message);
    // A counter that starts again would hand out numbers the library holds already.
    if (!mainRead || main.unreadSequencecount) {
        // Needs the data folder from the options, so it has to follow their loading. A counter of
        // 0 in a library whose highest number is 57 becomes 57; a counter that is already higher
        // stays.
        main.sequencecount =
            std::max(main.sequencecount, HighestSequenceNumber(dataOptions_.DataFolder()));
        libraryState_.SetSequencecount(main.sequencecount);
    }
    if (main.unreadSequencecount)
        messages_.ShowMessage(platform::MessageKind::Warning,
                              "the scan counter \"Sequencecount\" in \"" +
                                  std::string(kMainSettingsFileName) + "\" holds '" +
                                  *main.unreadSequencecount +
                                  "', not a whole number of 0 or more; scan numbers go on after " +
                                  platform::IntToStr(main.sequencecount) +
                                  ", so that none the data library holds is given again");

    SlotPositions slots;
    // Filled beforehand because a missing or damaged file leaves the table as it is here.
    slots.fill(kNoSlotSerial);
    std::vector<std::string> refusedSerials;
    ReadStartFile(kSlotSettingsFileName, false, [&] {
        slots =
            ReadSlotPositions(platform::IniFile(FileIn(kSlotSettingsFileName)), &refusedSerials);
    });
    for (const std::string& message : refusedSerials)
        messages_.ShowMessage(platform::MessageKind::Warning, message);
    for (int n = 1; n <= kSlotPositionCount; ++n)
        targets.slotList.SetSlot(n, slots[static_cast<std::size_t>(n - 1)]);

    // Done before main_ takes the values, so Save later writes the folder that is really in use
    // and not the one that could not be used.
    main.dataFolder = UsableDataFolder(main.dataFolder, programFolder_);
    main_ = std::move(main);

    ReadStartFile(kOptionSetFileName, false,
                  [&] { targets.optionSet.LoadFromFile(FileIn(kOptionSetFileName)); });
    ReadStartFile(kStoredMethodFileName, false, [&] {
        // A file the configuration refuses must leave the defaults it is reported to leave.
        LoadAllOrNothing(targets.methodSet,
                         [&] { targets.methodSet.LoadMethodFile(FileIn(kStoredMethodFileName)); });
        // Inside the read step, so the window hears of a method only when one was loaded, not for
        // a missing or refused file.
        window.StoredMethodLoaded();
    });
    // An empty list is written as an empty file.
    const bool read = ReadStartFile(kHistoryFileName, true, [&] {
        targets.history.LoadFromFile(FileIn(kHistoryFileName), true, true);
        ClassifyHistoryFiles(targets.history);
    });
    historyKnown_ = PathsOf(targets.history);
    if (!read) targets.history.Clear();
    if (!ReadStartFile(kBookmarkFileName, true, [&] {
            targets.bookmarks.LoadFromFile(FileIn(kBookmarkFileName), true, true);
            ClassifyHistoryFiles(targets.bookmarks);
            window.BookmarksLoaded();
        }))
        targets.bookmarks.Clear();
    // Taken after the clearing, so when the bookmarks did not read the set is empty, and no record
    // found in the file at saving counts as known.
    bookmarksKnown_ = PathsOf(targets.bookmarks);
    window.RefillFileList();
}

// Returns the number of files deleted. When the cleaning is skipped the result is 0 and the last
// update day stays as it was.
std::int32_t GuiSettings::CleanTempFiles() {
    // Options that did not read may hide a Neverdelete or a longer keeping time.
    if (!dataOptionsRead_ || dataOptions_.Neverdelete()) return 0;
    // The time is read once, so the cleaning and the stored day agree even around midnight.
    const double now = clock_.Now();
    const std::int32_t deleted = CleanTemporaryFiles(dataOptions_, now);
    // The whole part of the time is the day: 45000.75 is stored as 45000.
    main_.lastUpdateDay = static_cast<std::int32_t>(std::floor(now));
    return deleted;
}

// Each file is written on its own, and a failure is reported without keeping the others from being
// saved.
void GuiSettings::Save(const SettingsTargets& targets, ISettingsWindow& window) {
    try {
        // The list is searched for missing files only when something was deleted, and the window
        // is refilled only when records went with them.
        if (CleanTempFiles() > 0 && targets.history.RemoveMissingFiles() > 0)
            window.RefillFileList();
    } catch (const std::exception& error) {
        ReportFailedWrite(error);
    }

    // The current state is gathered from its owners here. The data folder is not among it and
    // stays as Load left it.
    main_.methodHistory = targets.methodHistory.Entries();
    main_.placement = window.CurrentPlacement();
    main_.sequencecount = libraryState_.Sequencecount();
    main_.inches = libraryState_.Inches();
    main_.acFactor = conversion_.ACfactor();
    const auto write = [&](const char* name, const std::function<void()>& save) {
        // Outside the try block because it reports its own failures; a refusal needs no second
        // message.
        if (!ReadyToReplace(name)) return;
        try {
            save();
        } catch (const std::exception& error) {
            ReportFailedWrite(error);
        }
    };
    write(kMainSettingsFileName, [&] {
        // Another program on the folder may have raised the counter past ours since.
        const platform::FileLock lock(LockFileOf(kMainSettingsFileName));
        platform::IniFile ini(FileIn(kMainSettingsFileName));
        // With 40 here and 43 in the file, 43 is written, and numbers given out by the other
        // program are not given again.
        main_.sequencecount = std::max(main_.sequencecount, ReadSequencecount(ini));
        WriteMainSettings(ini, main_);
        ini.UpdateFile();
    });
    write(kDataHandlingFileName, [&] { dataOptions_.Save(); });
    write(kOptionSetFileName, [&] { targets.optionSet.SaveToFile(FileIn(kOptionSetFileName)); });
    write(kStoredMethodFileName,
          [&] { targets.methodSet.SaveToFile(FileIn(kStoredMethodFileName)); });
    // The project of options that did not read is not known.
    if (dataOptionsRead_) {
        try {
            // Handled apart from the write steps, as it concerns the project folder and not one of
            // the named settings files; a failure still lets the two lists below be saved.
            targets.history.FlushToIndex(dataOptions_.ProjectFolder());
        } catch (const std::exception& error) {
            ReportFailedWrite(error);
        }
    }
    write(kHistoryFileName, [&] {
        SaveSharedList(kHistoryFileName, targets.history, historyKnown_,
                       libraryState_.HistoryMaximum());
    });
    write(kBookmarkFileName, [&] {
        SaveSharedList(kBookmarkFileName, targets.bookmarks, bookmarksKnown_, kMaxBookmarks);
    });
}

// Merges the list with what its file holds now, writes the result and renews known, all under one
// lock. Without it two programs could both load the old file, and the later save would drop what
// the earlier one added.
void GuiSettings::SaveSharedList(const char* name, TD_QRlist& list, std::set<std::string>& known,
                                 std::int32_t maximum) {
    const fs::path path = FileIn(name);
    const platform::FileLock lock(LockFileOf(name));
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        // Loaded into a list of its own, so a file that breaks off while reading leaves the
        // caller's list untouched.
        TD_QRlist current;
        try {
            current.LoadFromFile(path, true, true);
            // The known paths tell a record removed here from one added by another program: with a
            // and b known and a, b and c in the file, only c is new.
            list.AppendRecordsAddedElsewhere(current, known);
        } catch (const std::exception&) {
            // What does not read now cannot be merged; it was reported when it did not read
            // at start, or it is another program's to report.
        }
    }
    list.SaveHistoryFile(path, maximum);
    // The next save then compares with the list as this one left it; records taken over just now
    // count as known from here on.
    known = PathsOf(list);
}
