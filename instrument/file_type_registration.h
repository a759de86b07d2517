#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

// Registers the program as the opener of a file type for the current user, the freedesktop
// way: a shared-MIME-info package that names the type and its "*.<extension>" pattern, and
// a desktop entry that opens such files with the program.
namespace I_config {

// Tells the desktop that the MIME packages and desktop entries under a data home changed.
using DesktopRefresh = std::function<void(const std::filesystem::path& dataHome)>;

// Writes, replacing earlier ones of the same extension,
//   <dataHome>/mime/packages/kelvosoft-<extension>file.xml   type application/x-<extension>file
//   <dataHome>/applications/kelvosoft-<extension>file.desktop opens it with "<programPath>" %f
// then calls refresh when it is set. The extension comes without its dot ("kdf").
// Throws std::invalid_argument for an extension other than letters, digits, "_", "+" and "-",
// or a program path that is not absolute or holds control characters or invalid UTF-8;
// throws platform::FileError when a folder or file cannot be written.
void RegisterFileType(std::string_view extension, const std::filesystem::path& programPath,
                      const std::filesystem::path& dataHome, const DesktopRefresh& refresh);

// The same under UserDataHome(), refreshed by RunDesktopDatabaseTools.
void RegisterFileType(std::string_view extension, const std::filesystem::path& programPath);

// platform::DataHomeFrom of this process's environment and home folder. Throws
// platform::FileError when there is no home folder.
std::filesystem::path UserDataHome();

// Runs update-mime-database on <dataHome>/mime and update-desktop-database on
// <dataHome>/applications and waits for them; a tool that is not installed is skipped,
// since the desktop then picks the files up at its next scan.
void RunDesktopDatabaseTools(const std::filesystem::path& dataHome);

}  // namespace I_config
