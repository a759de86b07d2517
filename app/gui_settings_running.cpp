// What the settings write while the program runs: the files that every program on the folder
// shares, and the method being composed, which a program killed before its exit must not lose.
#include <algorithm>
#include <exception>
#include <limits>
#include <string>

#include "app/gui_settings.h"
#include "data/kxresultfiles_reflist.h"
#include "parameters/g_database.h"
#include "platform/file_lock.h"
#include "platform/ini_file.h"
#include "platform/message_sink.h"

namespace {

constexpr char kCounterNotKept[] =
    "scan numbers go on from this program's own count, so another program on this folder may "
    "give the same numbers until the file can be written";
constexpr char kMethodNotKept[] =
    "the method is written again at the next start of a run and at exit; should the program "
    "end before, the next start shows the method it had before";
constexpr char kHistoryNotKept[] =
    "the file stays in this program's file history, which is written again with the next file "
    "and at exit";

}  // namespace

// Takes the higher of known and the file's count, so a number another program has reached is not
// given again: with known 41 and 57 in the file, 58 is written and returned.
std::int32_t GuiSettings::KeepRaised(std::int32_t known) {
    std::int32_t highest = known;
    WriteWhileRunning(kMainSettingsFileName, kCounterNotKept, [&] {
        // The lock is held from the read to UpdateFile; otherwise two programs could read the same
        // count and both write the same next one.
        const platform::FileLock lock(LockFileOf(kMainSettingsFileName));
        platform::IniFile ini(FileIn(kMainSettingsFileName));
        // Set before the write, so that after a failed write the returned number still passes the
        // file's count. If the lock or the read throws, highest stays at known.
        highest = std::max(known, ReadSequencecount(ini));
        // No number is left to keep; NextSequencecount below says so.
        if (highest == std::numeric_limits<std::int32_t>::max()) return;
        WriteSequencecount(ini, highest + 1);
        ini.UpdateFile();
    });
    return NextSequencecount(highest);
}

void GuiSettings::SaveHistory(TD_QRlist& history) {
    WriteWhileRunning(kHistoryFileName, kHistoryNotKept, [&] {
        SaveSharedList(kHistoryFileName, history, historyKnown_, libraryState_.HistoryMaximum());
    });
}

void GuiSettings::SaveStoredMethod(Tmethodparameters& methodSet) {
    WriteWhileRunning(kStoredMethodFileName, kMethodNotKept,
                      [&] { methodSet.SaveToFile(FileIn(kStoredMethodFileName)); });
}

void GuiSettings::WriteWhileRunning(const char* name, std::string_view consequence,
                                    const std::function<void()>& save) {
    const bool failing = failingWrites_.count(name) > 0;
    // The failure was already handled once and the file is still not copied aside, so
    // ReadyToReplace is not asked again; it could repeat its message at each write.
    if (failing && unreadable_.count(name) > 0) return;
    if (!ReadyToReplace(name)) {
        failingWrites_.insert(name);
        return;
    }
    try {
        save();
        // A success clears the mark, so the next failure is shown again.
        failingWrites_.erase(name);
    } catch (const std::exception& error) {
        if (!failing)
            messages_.ShowMessage(platform::MessageKind::Error,
                                  std::string(error.what()) + "; " + std::string(consequence));
        failingWrites_.insert(name);
    }
}
