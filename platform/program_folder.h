#pragma once

#include <filesystem>
#include <functional>

// Where the program keeps what the user makes and changes, and where it finds what ships
// with it. The program folder holds the settings files, the instrument record "torvane.kos"
// and the data library ("data/..."): it is $XDG_DATA_HOME/KelvoSoft (~/.local/share/KelvoSoft
// by default) unless KELVOSOFT_PROGRAM_FOLDER names another, and never the executable's
// folder, so that rebuilding or removing the program leaves the user's data alone. What ships
// with the program (the help, libraries) is looked up beside the executable instead.
namespace platform {

// The environment variable that names another program folder.
inline constexpr char kProgramFolderVariable[] = "KELVOSOFT_PROGRAM_FOLDER";

// The user's data home: xdgDataHome (the value of XDG_DATA_HOME, may be null) when it is an
// absolute path, the only kind the desktop's rules accept; else homeFolder/.local/share.
std::filesystem::path DataHomeFrom(const char* xdgDataHome,
                                   const std::filesystem::path& homeFolder);

// The program folder the environment names: chosenFolder (the value of
// KELVOSOFT_PROGRAM_FOLDER, may be null) when it is not empty, made absolute against the
// working folder; else DataHomeFrom(xdgDataHome, home)/KelvoSoft. homeFolder is called only
// when the home folder is needed, so a missing HOME does not stop a chosen folder. Touches no
// file; throws what homeFolder throws.
std::filesystem::path ChooseProgramFolder(const char* chosenFolder, const char* xdgDataHome,
                                          const std::function<std::filesystem::path()>& homeFolder);

// Creates folder (with its parents) when it is missing. Throws FileError when it cannot be
// created or this process may not write to it.
void PrepareProgramFolder(const std::filesystem::path& folder);

// ChooseProgramFolder from this process's environment, prepared. Throws FileError.
std::filesystem::path ProgramFolderFromEnvironment();

// The folder of the running executable (from /proc/self/exe), where what ships with the
// program lies. Throws FileError.
std::filesystem::path ExecutableFolder();
// $HOME, or the password database's home folder when HOME is unset. Throws FileError.
std::filesystem::path HomeFolder();

}  // namespace platform
