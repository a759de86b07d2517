#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class IniFile;
}

// The program-wide data-handling settings: where measured data are stored (library and
// project folders under the program folder), the operator name, autosave timing, size limits
// of results and result lists, copies and the clean-up of temporary files. Kept in
// "kelvosoft.opt" in the program folder, loaded once at start and saved at exit; the
// data-handling dialog edits them in between. One object for the program
// (ProgramDataHandlingOptions()); tests call Reset(). GUI thread only.

// A library, project or external file name that could move a save out of its folder.
class StoreNameError : public std::invalid_argument {
public:
    explicit StoreNameError(const std::string& message) : std::invalid_argument(message) {}
};

// Limits of the integer settings as the dialog accepts them; the file may hold other values,
// which are kept as they are.
struct IntegerLimits {
    std::int32_t min;
    std::int32_t max;
};
inline constexpr IntegerLimits kMaxScanPointsLimits{20, 5'000'000};
inline constexpr IntegerLimits kSavetimingLimits{1, 65535};
inline constexpr IntegerLimits kDeletetimingLimits{2, 10000};
inline constexpr IntegerLimits kMaxVisCyclesLimits{1, 1000};
inline constexpr IntegerLimits kMaxMemCyclesLimits{2, 50000};

inline constexpr char kDataHandlingFileName[] = "kelvosoft.opt";
// The project name that stands for TempFolder instead of a folder in the library.
inline constexpr char kTempProjectName[] = "tempfiles";

// Empty when name may be a library, project or external file name; otherwise the message to
// show, naming what (e.g. "project name") and the value. Refused: a "/", "\" or NUL anywhere,
// and the names "." and "..", and a blank or tab at either end, which the settings file would
// not give back. Everything else is taken as typed, blanks inside included.
std::optional<std::string> CheckStoreName(std::string_view what, std::string_view name);

class DataHandlingOptions {
public:
    // The initial values, before any load.
    DataHandlingOptions();

    // Reads programFolder/"kelvosoft.opt" and remembers programFolder for Save and the
    // derived folders. A missing file or key gives the defaults. A library, project or
    // external file name that CheckStoreName refuses keeps its default, and its message is
    // returned (empty when all names were taken). An integer setting that is not a whole
    // 32-bit number throws platform::ConvertError and stops the load there: the settings read
    // before it keep their new values, the later ones their old ones. Throws
    // platform::FileError when the file exists but cannot be read.
    std::vector<std::string> Load(const std::filesystem::path& programFolder);
    // What Load gives when "kelvosoft.opt" is missing, for a file that did not read.
    void LoadDefaults(const std::filesystem::path& programFolder);
    // Writes all sixteen settings to "kelvosoft.opt" in the program folder given to Load
    // (keys in their fixed order; keys already in the file keep their places). Throws
    // platform::FileError, and std::logic_error before any Load.
    void Save() const;

    // Folder and file names. The setters throw StoreNameError with CheckStoreName's message,
    // changing nothing; SetLibraryname also recomputes LibraryFolder (not TempFolder). These
    // setters, SetOperator and SetExternalFolder also refuse a text with a line break, or with a
    // blank or tab at either end, that way: the settings file would not give it back.
    const std::string& Libraryname() const { return libraryname_; }
    void SetLibraryname(std::string_view name);
    const std::string& ProjectName() const { return projectName_; }
    void SetProjectName(std::string_view name);
    const std::string& ExternalFilename() const { return externalFilename_; }
    void SetExternalFilename(std::string_view name);

    const std::string& Operator() const { return operator_; }
    void SetOperator(std::string_view name);
    // The folder that receives the copies of saved data (ExternSaving); empty when none is
    // chosen. Load takes only a full path: anything else reads as empty.
    const std::string& ExternalFolder() const { return externalFolder_; }
    void SetExternalFolder(std::string_view folder);

    // Points a result keeps while measuring.
    std::int32_t MaxScanPoints() const { return maxScanPoints_; }
    void SetMaxScanPoints(std::int32_t points) { maxScanPoints_ = points; }
    // Autosave interval, minutes.
    std::int32_t Savetiming() const { return savetiming_; }
    void SetSavetiming(std::int32_t minutes) { savetiming_ = minutes; }
    // Age of temporary data files to delete, days.
    std::int32_t Deletetiming() const { return deletetiming_; }
    void SetDeletetiming(std::int32_t days) { deletetiming_ = days; }
    std::int32_t MaxVisCycles() const { return maxVisCycles_; }
    void SetMaxVisCycles(std::int32_t cycles) { maxVisCycles_ = cycles; }
    std::int32_t MaxMemCycles() const { return maxMemCycles_; }
    void SetMaxMemCycles(std::int32_t cycles) { maxMemCycles_ = cycles; }

    bool ForceCSVsaving() const { return forceCSVsaving_; }
    void SetForceCSVsaving(bool on) { forceCSVsaving_ = on; }
    bool ExternSaving() const { return externSaving_; }
    void SetExternSaving(bool on) { externSaving_ = on; }
    bool Forcefilename() const { return forcefilename_; }
    void SetForcefilename(bool on) { forcefilename_ = on; }
    bool MultiScanInSet() const { return multiScanInSet_; }
    void SetMultiScanInSet(bool on) { multiScanInSet_ = on; }
    bool Neverdelete() const { return neverdelete_; }
    void SetNeverdelete(bool on) { neverdelete_ = on; }
    bool Exporttimestamp() const { return exporttimestamp_; }
    void SetExporttimestamp(bool on) { exporttimestamp_ = on; }

    // Program folder given to Load; empty before.
    const std::filesystem::path& ProgramFolder() const { return programFolder_; }
    // programFolder/data/<Libraryname>; before Load "data/primary" under an empty folder.
    const std::filesystem::path& LibraryFolder() const { return libraryFolder_; }
    // programFolder/data/tempfiles; before Load "data/primary/tempfiles".
    const std::filesystem::path& TempFolder() const { return tempFolder_; }
    // programFolder/data: the folder whose subfolders are the libraries.
    std::filesystem::path DataFolder() const;
    // Where new data files of the current project go: TempFolder for the project
    // "tempfiles", else LibraryFolder/ProjectName.
    std::filesystem::path ProjectFolder() const;

    // Back to the initial values, with no program folder.
    void Reset();

private:
    // Load from ini as read.
    std::vector<std::string> Apply(const platform::IniFile& ini,
                                   const std::filesystem::path& programFolder);

    std::filesystem::path programFolder_;
    std::filesystem::path libraryFolder_;
    std::filesystem::path tempFolder_;
    std::string libraryname_;
    std::string projectName_;
    std::string operator_;
    std::string externalFolder_;
    std::string externalFilename_;
    std::int32_t maxScanPoints_ = 0;
    std::int32_t savetiming_ = 0;
    std::int32_t deletetiming_ = 0;
    std::int32_t maxVisCycles_ = 0;
    std::int32_t maxMemCycles_ = 0;
    bool forceCSVsaving_ = false;
    bool externSaving_ = false;
    bool forcefilename_ = false;
    bool multiScanInSet_ = false;
    bool neverdelete_ = false;
    bool exporttimestamp_ = false;
};

DataHandlingOptions& ProgramDataHandlingOptions();

// Names of the subfolders of folder, sorted by name, without "trash". Empty when the folder
// does not exist or cannot be read. Used for the library and project drop-down lists.
std::vector<std::string> ListSubfolders(const std::filesystem::path& folder);
