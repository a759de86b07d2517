#pragma once

#include <filesystem>
#include <string>

namespace remote {

// The one folder per user where the status map, its locks and the servers' sockets live:
// /tmp/kelvosoft-<effective uid>, whatever the environment says, so that a program started
// from a desktop session and one started from a shell find each other.
std::filesystem::path DefaultRuntimeFolder();

// Creates folder (0700) when missing. Returns an empty text when it is a real folder (not a
// symlink) of this user closed to everyone else, else what is wrong with it and what to do.
std::string PrepareRuntimeFolder(const std::filesystem::path& folder);

}  // namespace remote
