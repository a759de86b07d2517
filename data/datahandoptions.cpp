/*
 * Loads, checks, changes and saves the data-handling settings, and derives the library, project
 * and temporary folders from them. Load and LoadDefaults both go through Apply, which fills every
 * setting and records the program folder that Save needs, so one of them must run before Save. A
 * bad text or name found while loading is replaced by a fallback and reported in the returned
 * list, whereas a bad integer throws. The setters apply the same name rules but throw
 * StoreNameError and leave the old value in place.
 */
#include "data/datahandoptions.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "platform/errors.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"

namespace {

namespace fs = std::filesystem;

constexpr char kDatafilesSection[] = "Datafiles";
constexpr char kExportSection[] = "Exportfiles";
constexpr char kDataFolderName[] = "data";
constexpr char kDefaultLibrary[] = "primary";

// Integer settings are read as text and converted, so that a hand-edited value that is not a
// number stops the load instead of silently turning into a default.
std::int32_t ReadInt32(const platform::IniFile& ini, std::string_view key,
                       std::string_view defaultText) {
    const std::string text = ini.ReadString(kDatafilesSection, key, defaultText);
    const std::int64_t value = platform::StrToInt(text);
    // The text is converted to 64 bits first, so 3000000000 is refused here instead of being
    // changed by the narrowing cast.
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        throw platform::ConvertError("'" + text + "' is not a valid integer value");
    return static_cast<std::int32_t>(value);
}

// The stored text, or fallback with the refusal kept when the text holds a line break (a stray
// CR inside its line): such a value could never be written back, so no setting would be saved.
std::string ReadText(const platform::IniFile& ini, std::string_view key, std::string_view what,
                     std::string_view fallback, std::vector<std::string>& refused) {
    std::string text = ini.ReadString(kDatafilesSection, key, fallback);
    if (text.find_first_of("\r\n") == std::string::npos) return text;
    refused.push_back(std::string(what) + " in \"" + kDataHandlingFileName +
                      "\" holds a line break and is not taken; '" + std::string(fallback) +
                      "' is used until you set it again");
    return std::string(fallback);
}

// The stored name when CheckStoreName takes it, else fallback with the refusal kept.
std::string ReadStoreName(const platform::IniFile& ini, std::string_view key, std::string_view what,
                          std::string_view fallback, std::vector<std::string>& refused) {
    const std::size_t before = refused.size();
    std::string name = ReadText(ini, key, what, fallback, refused);
    // A longer list means ReadText has already refused the text and returned the fallback;
    // checking that again could report one setting twice.
    if (refused.size() > before) return name;
    if (auto message = CheckStoreName(what, name)) {
        refused.push_back(*message);
        return std::string(fallback);
    }
    return name;
}

// The throwing form of CheckStoreName, for the setters; loading uses the message itself, so that
// one bad name does not stop the other settings from being read.
void RequireStoreName(std::string_view what, std::string_view name) {
    if (auto message = CheckStoreName(what, name)) throw StoreNameError(*message);
}

// The settings file reads a setting without the blanks at its ends: a project "data " would be
// read back as "data", another folder.
std::string BlankEndsRefusal(std::string_view what, std::string_view text) {
    return std::string(what) + " '" + std::string(text) +
           "' must not start or end with a blank or tab, since the settings file does not keep "
           "them; type it without";
}

// The settings file keeps each setting on one line.
void RequireOneLine(std::string_view what, std::string_view text) {
    // Line breaks are tested first, so that the message about blanks at the ends goes only to text
    // that is on one line.
    if (platform::HasLineBreak(text))
        throw StoreNameError(std::string(what) +
                             " must not contain a line break, since the settings file keeps each "
                             "setting on one line; type it on one line");
    if (!platform::FitsIniValue(text)) throw StoreNameError(BlankEndsRefusal(what, text));
}

}  // namespace

std::optional<std::string> CheckStoreName(std::string_view what, std::string_view name) {
    // A name with a line break is not refused here. Callers test for that beforehand, ReadText
    // when loading and RequireOneLine in the setters.
    if (!platform::HasLineBreak(name) && !platform::FitsIniValue(name))
        return BlankEndsRefusal(what, name);
    // The length 3 is given because the set includes a NUL, at which a view made from the plain
    // literal would end.
    const bool badCharacter = name.find_first_of(std::string_view("/\\\0", 3)) != name.npos;
    // Only the whole names "." and ".." are refused, since as a path part they would lead to the
    // same or the parent folder; "a.b" and "..a" pass.
    if (!badCharacter && name != "." && name != "..") return std::nullopt;
    std::string shown(name);
    // A NUL could cut the message short where it is handled as a C string, so it is shown as '?'.
    std::replace(shown.begin(), shown.end(), '\0', '?');
    return std::string(what) + " '" + shown +
           "' is not allowed: a name must not contain '/', '\\' or NUL characters nor be '.' "
           "or '..'; choose another name";
}

DataHandlingOptions::DataHandlingOptions() { Reset(); }

std::vector<std::string> DataHandlingOptions::Load(const fs::path& programFolder) {
    return Apply(platform::IniFile(programFolder / kDataHandlingFileName), programFolder);
}

std::vector<std::string> DataHandlingOptions::Apply(const platform::IniFile& ini,
                                                    const fs::path& programFolder) {
    std::vector<std::string> refused;
    programFolder_ = programFolder;

    // The fallback is the name the object holds now, not a fixed text, so a second load from a
    // file without this key keeps the earlier library.
    libraryname_ = ReadStoreName(ini, "Libraryname", "library name", libraryname_, refused);
    // With an empty name the library folder would be the data folder itself, and projects would
    // lie among the libraries.
    if (libraryname_.empty()) libraryname_ = kDefaultLibrary;
    libraryFolder_ = DataFolder() / libraryname_;
    tempFolder_ = DataFolder() / kTempProjectName;

    projectName_ = ReadStoreName(ini, "ProjectName", "project name", "Project_1", refused);
    externalFolder_ = ReadText(ini, "ExternalFolder", "external folder", "", refused);
    externalFilename_ =
        ReadStoreName(ini, "ExternalFilename", "external file name", "file_0", refused);
    operator_ = ReadText(ini, "Operator", "operator", "user1", refused);

    // From here on a malformed number throws out of Apply. The names and folders above have then
    // already been replaced, while the settings below keep their former values.
    maxScanPoints_ = ReadInt32(ini, "MaxScanPoints", "400000");
    savetiming_ = ReadInt32(ini, "Savetiming", "600");
    deletetiming_ = ReadInt32(ini, "Deletetiming", "90");
    maxVisCycles_ = ReadInt32(ini, "MaxVisCycles", "32");
    maxMemCycles_ = ReadInt32(ini, "MaxMemCycles", "1000");

    forceCSVsaving_ = ini.ReadBool(kDatafilesSection, "ForceCSVsaving", false);
    externSaving_ = ini.ReadBool(kDatafilesSection, "ExternSaving", false);
    forcefilename_ = ini.ReadBool(kDatafilesSection, "Forcefilename", false);
    multiScanInSet_ = ini.ReadBool(kDatafilesSection, "MultiScanInSet", true);
    neverdelete_ = ini.ReadBool(kDatafilesSection, "Neverdelete", false);
    exporttimestamp_ = ini.ReadBool(kExportSection, "Exporttimestamp", false);

    // Settings files from the Windows program hold a drive path such as "C:\\", which here
    // is a relative name resolved against whatever the current folder is: no copy folder.
    if (!externalFolder_.empty() && !fs::path(externalFolder_).is_absolute()) {
        // The message is given only when copies are switched on, so ExternSaving has to be read
        // before this point. The folder is cleared in either case, and the next Save then writes
        // it as empty.
        if (externSaving_)
            refused.push_back("external folder '" + externalFolder_ + "' in \"" +
                              kDataHandlingFileName +
                              "\" is not a full folder path on this system; no data copies are "
                              "saved until you choose a folder in the data-handling options");
        externalFolder_.clear();
    }
    return refused;
}

void DataHandlingOptions::LoadDefaults(const fs::path& programFolder) {
    // Apply falls back on the present library name, so without this reset the defaults would keep
    // the library chosen before.
    Reset();
    // The empty path names no file, so every key reads as its default.
    [[maybe_unused]] const std::vector<std::string> none =
        Apply(platform::IniFile(fs::path()), programFolder);
}

void DataHandlingOptions::Save() const {
    // An empty program folder means nothing was loaded since construction or Reset; the file name
    // alone would then resolve against the current folder.
    if (programFolder_.empty())
        throw std::logic_error("data-handling options saved before they were loaded");
    platform::IniFile ini(programFolder_ / kDataHandlingFileName);
    ini.WriteString(kDatafilesSection, "Libraryname", libraryname_);
    ini.WriteString(kDatafilesSection, "Operator", operator_);
    ini.WriteString(kDatafilesSection, "ProjectName", projectName_);
    ini.WriteInteger(kDatafilesSection, "MaxScanPoints", maxScanPoints_);
    ini.WriteInteger(kDatafilesSection, "MaxVisCycles", maxVisCycles_);
    ini.WriteInteger(kDatafilesSection, "MaxMemCycles", maxMemCycles_);
    ini.WriteInteger(kDatafilesSection, "Savetiming", savetiming_);
    ini.WriteInteger(kDatafilesSection, "Deletetiming", deletetiming_);
    ini.WriteString(kDatafilesSection, "ExternalFolder", externalFolder_);
    ini.WriteString(kDatafilesSection, "ExternalFilename", externalFilename_);
    ini.WriteBool(kDatafilesSection, "ForceCSVsaving", forceCSVsaving_);
    ini.WriteBool(kDatafilesSection, "ExternSaving", externSaving_);
    ini.WriteBool(kDatafilesSection, "Forcefilename", forcefilename_);
    ini.WriteBool(kDatafilesSection, "MultiScanInSet", multiScanInSet_);
    ini.WriteBool(kDatafilesSection, "Neverdelete", neverdelete_);
    ini.WriteBool(kExportSection, "Exporttimestamp", exporttimestamp_);
    ini.UpdateFile();
}

// The operator is not used as a path part here, so characters such as '/' are accepted and only
// the limits of the settings file apply.
void DataHandlingOptions::SetOperator(std::string_view name) {
    RequireOneLine("The operator", name);
    operator_ = name;
}

// Separators belong in a folder path, so the name check is left out. Whether the path is a full
// one is judged in Apply, not here.
void DataHandlingOptions::SetExternalFolder(std::string_view folder) {
    RequireOneLine("The external folder", folder);
    externalFolder_ = folder;
}

void DataHandlingOptions::SetLibraryname(std::string_view name) {
    // Both checks come before the assignments, so a refused name changes nothing. The line test
    // must stay, since RequireStoreName lets line breaks through.
    RequireOneLine("The library name", name);
    RequireStoreName("library name", name);
    libraryname_ = name;
    // The library folder is stored, not computed on demand, and must follow each change of the
    // name: "lab2" gives data/lab2 under the program folder.
    libraryFolder_ = DataFolder() / libraryname_;
}

void DataHandlingOptions::SetProjectName(std::string_view name) {
    RequireOneLine("The project name", name);
    RequireStoreName("project name", name);
    projectName_ = name;
}

void DataHandlingOptions::SetExternalFilename(std::string_view name) {
    RequireOneLine("The external file name", name);
    RequireStoreName("external file name", name);
    externalFilename_ = name;
}

fs::path DataHandlingOptions::DataFolder() const { return programFolder_ / kDataFolderName; }

fs::path DataHandlingOptions::ProjectFolder() const {
    // The temporary project belongs to no library. With library "primary", project "p1" lies in
    // data/primary/p1, while the temporary one keeps its folder whichever library is chosen.
    if (projectName_ == kTempProjectName) return tempFolder_;
    return libraryFolder_ / projectName_;
}

void DataHandlingOptions::Reset() {
    // Clearing this makes Save throw until the next load.
    programFolder_.clear();
    // Until the load at start the temporary folder sits inside the library folder; the load
    // moves it beside the libraries.
    libraryFolder_ = fs::path(kDataFolderName) / kDefaultLibrary;
    tempFolder_ = libraryFolder_ / kTempProjectName;
    libraryname_ = kDefaultLibrary;
    // The project, operator and external file names set here differ from Apply's fallbacks: a load
    // without a ProjectName key turns "project_1" into "Project_1".
    projectName_ = "project_1";
    operator_ = "user 1";
    externalFolder_.clear();
    externalFilename_ = "file_1";
    maxScanPoints_ = 400000;
    savetiming_ = 600;
    deletetiming_ = 90;
    maxVisCycles_ = 32;
    maxMemCycles_ = 1000;
    forceCSVsaving_ = false;
    externSaving_ = false;
    forcefilename_ = false;
    multiScanInSet_ = true;
    neverdelete_ = false;
    exporttimestamp_ = false;
}

// The one shared object is built on the first call and holds the Reset values until something
// loads it.
DataHandlingOptions& ProgramDataHandlingOptions() {
    static DataHandlingOptions options;
    return options;
}

std::vector<std::string> ListSubfolders(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A folder that is missing or cannot be opened gives an empty list, not an exception.
    if (ec) return names;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // A separate error code keeps an entry whose type cannot be read from ending the loop; it
        // is just skipped. An error in increment does end it, and the names found so far are
        // returned.
        std::error_code typeError;
        if (!it->is_directory(typeError)) continue;
        std::string name = it->path().filename().string();
        if (name != "trash") names.push_back(std::move(name));
    }
    // The directory iterator promises no order. The sort compares bytes, so "Zinc" comes before
    // "alloy".
    std::sort(names.begin(), names.end());
    return names;
}
