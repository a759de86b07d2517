#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The per-user folders where processes of one user meet (the remote-control status map, the
// HID claim table): one fixed place, not the desktop's runtime folder, so that a program
// started from a desktop session and one started from a shell or a service find each other.
namespace platform {

// The environment variable that names another folder to hold them; /tmp when it is unset or
// not an absolute path. Every process that should meet must see the same value.
inline constexpr char kRuntimeRootVariable[] = "KELVOSOFT_RUNTIME_ROOT";

// The names of the folders: the remote-control status map's (the program and its clients)
// and the HID library's claim table's (every process that loads the library).
inline constexpr char kRemoteControlFolderName[] = "kelvosoft";
inline constexpr char kHidTableFolderName[] = "kxhid";

// <root>/<name>-<effective uid>.
std::filesystem::path UserRuntimeFolder(std::string_view name);

// Creates folder (0700) when it is missing. Empty when it is a real folder (not a link) of
// this user closed to everyone else; else what is wrong with it and what to do, naming it.
std::string PreparePrivateFolder(const std::filesystem::path& folder);

}  // namespace platform
