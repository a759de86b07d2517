#pragma once

#include <filesystem>
#include <string>

// The name a file is stored under on the instrument: the file name without its folder, in
// lower case; a name that begins with "firmware" (any case) gets its last three characters
// replaced by "exe", so FIRMWARE.BIN goes as firmware.exe.
std::string InstrumentFileName(const std::filesystem::path& path);
