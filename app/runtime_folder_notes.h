#pragma once

#include <filesystem>
#include <string>

// What the main window tells once, in its status bar, when it runs without something that
// other processes of the user share through a per-user folder.

// When no slot of the status map is free.
inline constexpr char kNoFreeSlotNote[] =
    "No remote control: every slot is served by another KelvoSoft";

// Prepares the status map's folder (platform::PreparePrivateFolder); empty when it can be
// used, else the note that the program runs without remote control, and why.
std::string RemoteControlNote(const std::filesystem::path& runtimeFolder);
// The same for the folder of the HID library's claim table: without it no HID instrument can
// be opened.
std::string HidInstrumentsNote(const std::filesystem::path& tableFolder);
