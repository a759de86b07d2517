#include "app/gui_settings.h"

#include <cmath>
#include <exception>
#include <system_error>
#include <utility>

#include "app/method_page.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/kxresultfiles_classify.h"
#include "data/kxresultfiles_reflist.h"
#include "data/temp_cleanup.h"
#include "instrument/conversion_settings.h"
#include "instrument/usb_com1.h"
#include "parameters/g_database.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMethodfiles[] = "Methodfiles";
constexpr char kMainform[] = "MainformSettings";
constexpr char kDatafiles[] = "Datafiles";
constexpr char kHardware[] = "Hardware modifications";
constexpr char kSlotpositions[] = "Slotpositions";
constexpr char kDefaultDataFolder[] = "datafolder";

std::string SlotKey(int n) { return "slot[" + platform::IntToStr(n) + "]"; }

bool FileExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

MainSettings ReadMainSettings(const platform::IniFile& ini, const fs::path& programFolder) {
    MainSettings s;
    for (const std::string& key : ini.ReadSection(kMethodfiles))
        s.methodHistory.push_back(ini.ReadString(kMethodfiles, key, "-"));
    const WindowPlacement defaults;
    s.placement.left = ini.ReadInteger(kMainform, "left", defaults.left);
    s.placement.width = ini.ReadInteger(kMainform, "width", defaults.width);
    s.placement.top = ini.ReadInteger(kMainform, "top", defaults.top);
    s.placement.height = ini.ReadInteger(kMainform, "height", defaults.height);
    s.dataFolder =
        ini.ReadString(kDatafiles, "datafolder", (programFolder / kDefaultDataFolder).string());
    const MainSettings initial;
    s.sequencecount = ini.ReadInteger(kDatafiles, "Sequencecount", initial.sequencecount);
    if (s.sequencecount < 0) s.sequencecount = initial.sequencecount;
    s.lastUpdateDay = ini.ReadInteger(kDatafiles, "Lastupdateday", initial.lastUpdateDay);
    s.inches = ini.ReadBool(kDatafiles, "Inches", initial.inches);
    s.acFactor = ini.ReadFloat(kHardware, "ACfactor", initial.acFactor);
    if (!std::isfinite(s.acFactor)) s.acFactor = initial.acFactor;
    return s;
}

void WriteMainSettings(platform::IniFile& ini, const MainSettings& s) {
    ini.EraseSection(kMethodfiles);
    for (std::size_t i = 0; i < s.methodHistory.size(); ++i)
        ini.WriteString(kMethodfiles, platform::IntToStr(-static_cast<std::int64_t>(i)),
                        s.methodHistory[i]);
    ini.WriteInteger(kMainform, "left", s.placement.left);
    ini.WriteInteger(kMainform, "width", s.placement.width);
    ini.WriteInteger(kMainform, "top", s.placement.top);
    ini.WriteInteger(kMainform, "height", s.placement.height);
    ini.WriteInteger(kDatafiles, "Lastupdateday", s.lastUpdateDay);
    ini.WriteString(kDatafiles, "datafolder", s.dataFolder.string());
    ini.WriteInteger(kDatafiles, "Sequencecount", s.sequencecount);
    ini.WriteBool(kDatafiles, "Inches", s.inches);
    ini.WriteFloat(kHardware, "ACfactor", s.acFactor);
}

SlotPositions ReadSlotPositions(const platform::IniFile& ini) {
    SlotPositions slots;
    for (int n = 1; n <= kSlotPositionCount; ++n)
        slots[static_cast<std::size_t>(n - 1)] =
            ini.ReadString(kSlotpositions, SlotKey(n), kNoSlotSerial);
    return slots;
}

void WriteSlotPositions(platform::IniFile& ini, const SlotPositions& slots) {
    for (int n = 1; n <= kSlotPositionCount; ++n)
        ini.WriteString(kSlotpositions, SlotKey(n), slots[static_cast<std::size_t>(n - 1)]);
}

fs::path UsableDataFolder(const fs::path& folder, const fs::path& programFolder) {
    std::error_code error;
    if (!folder.empty() && fs::is_directory(folder, error)) return folder;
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
    main_.dataFolder = programFolder_ / kDefaultDataFolder;
}

bool GuiSettings::Report(const std::exception& error, bool keptAsItIs) {
    std::string text = error.what();
    text += keptAsItIs ? "; the defaults are used and the file is kept as it is"
                       : "; the file is left as it was";
    messages_.ShowMessage(platform::MessageKind::Error, text);
    return false;
}

void GuiSettings::Load(const SettingsTargets& targets, ISettingsWindow& window) {
    MainSettings main;
    main.dataFolder = programFolder_ / kDefaultDataFolder;
    try {
        const platform::IniFile ini(FileIn(kMainSettingsFileName));
        main = ReadMainSettings(ini, programFolder_);
    } catch (const std::exception& error) {
        mainFileWritable_ = Report(error, true);
    }
    targets.methodHistory.Assign(main.methodHistory);
    window.PlaceWindow(main.placement);
    libraryState_.SetSequencecount(main.sequencecount);
    libraryState_.SetInches(main.inches);
    conversion_.SetACfactor(main.acFactor);

    try {
        for (const std::string& message : dataOptions_.Load(programFolder_))
            messages_.ShowMessage(platform::MessageKind::Warning, message);
        dataOptionsLoaded_ = true;
    } catch (const std::exception& error) {
        Report(error, true);
    }

    try {
        const SlotPositions slots =
            ReadSlotPositions(platform::IniFile(FileIn(kSlotSettingsFileName)));
        for (int n = 1; n <= kSlotPositionCount; ++n)
            targets.slotList.SetSlot(n, slots[static_cast<std::size_t>(n - 1)]);
    } catch (const std::exception& error) {
        slotFileWritable_ = Report(error, true);
        for (int n = 1; n <= kSlotPositionCount; ++n) targets.slotList.SetSlot(n, kNoSlotSerial);
    }

    main.dataFolder = UsableDataFolder(main.dataFolder, programFolder_);
    main_ = std::move(main);

    if (FileExists(FileIn(kOptionSetFileName))) {
        try {
            targets.optionSet.LoadFromFile(FileIn(kOptionSetFileName));
        } catch (const std::exception& error) {
            optionSetWritable_ = Report(error, true);
        }
    }
    if (FileExists(FileIn(kStoredMethodFileName))) {
        try {
            targets.methodSet.LoadMethodFile(FileIn(kStoredMethodFileName));
            window.StoredMethodLoaded();
        } catch (const std::exception& error) {
            methodWritable_ = Report(error, true);
        }
    }
    if (FileExists(FileIn(kHistoryFileName))) {
        try {
            targets.history.LoadFromFile(FileIn(kHistoryFileName), true, true);
            ClassifyHistoryFiles(targets.history);
        } catch (const std::exception& error) {
            targets.history.Clear();
            historyWritable_ = Report(error, true);
        }
    }
    if (FileExists(FileIn(kBookmarkFileName))) {
        try {
            targets.bookmarks.LoadFromFile(FileIn(kBookmarkFileName), true, true);
            ClassifyHistoryFiles(targets.bookmarks);
            window.BookmarksLoaded();
        } catch (const std::exception& error) {
            targets.bookmarks.Clear();
            bookmarksWritable_ = Report(error, true);
        }
    }
    window.RefillFileList();
}

std::int32_t GuiSettings::CleanTempFiles() {
    // Options that could not be read may hide a Neverdelete or a longer keeping time.
    if (!dataOptionsLoaded_ || dataOptions_.Neverdelete()) return 0;
    const double now = clock_.Now();
    const std::int32_t deleted = CleanTemporaryFiles(dataOptions_, now);
    main_.lastUpdateDay = static_cast<std::int32_t>(std::floor(now));
    return deleted;
}

void GuiSettings::Save(const SettingsTargets& targets, ISettingsWindow& window) {
    try {
        if (CleanTempFiles() > 0 && targets.history.RemoveMissingFiles() > 0)
            window.RefillFileList();
    } catch (const std::exception& error) {
        Report(error, false);
    }

    main_.methodHistory = targets.methodHistory.Entries();
    main_.placement = window.CurrentPlacement();
    main_.sequencecount = libraryState_.Sequencecount();
    main_.inches = libraryState_.Inches();
    main_.acFactor = conversion_.ACfactor();
    if (mainFileWritable_) {
        try {
            platform::IniFile ini(FileIn(kMainSettingsFileName));
            WriteMainSettings(ini, main_);
            ini.UpdateFile();
        } catch (const std::exception& error) {
            Report(error, false);
        }
    }
    if (dataOptionsLoaded_) {
        try {
            dataOptions_.Save();
        } catch (const std::exception& error) {
            Report(error, false);
        }
    }
    if (optionSetWritable_) {
        try {
            targets.optionSet.SaveToFile(FileIn(kOptionSetFileName));
        } catch (const std::exception& error) {
            Report(error, false);
        }
    }
    if (methodWritable_) {
        try {
            targets.methodSet.SaveToFile(FileIn(kStoredMethodFileName));
        } catch (const std::exception& error) {
            Report(error, false);
        }
    }
    if (dataOptionsLoaded_) {
        try {
            targets.history.FlushToIndex(dataOptions_.ProjectFolder());
        } catch (const std::exception& error) {
            Report(error, false);
        }
    }
    if (historyWritable_) {
        try {
            targets.history.SaveHistoryFile(FileIn(kHistoryFileName),
                                            libraryState_.HistoryMaximum());
        } catch (const std::exception& error) {
            Report(error, false);
        }
    }
    if (bookmarksWritable_) {
        try {
            targets.bookmarks.SaveHistoryFile(FileIn(kBookmarkFileName), kMaxBookmarks);
        } catch (const std::exception& error) {
            Report(error, false);
        }
    }
}
