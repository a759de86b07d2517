#pragma once

#include <filesystem>

// The folder of what ships with the program (the help): beside the executable in a build
// tree; once installed, the program's data folder under the prefix, reached from the
// executable's folder by installedRelative ("../share/kelvosoft" for <prefix>/bin). The
// folder beside the executable wins when it holds the help; when neither holds it, the
// executable's folder is named, so that a message names where the help was looked for.
std::filesystem::path ShippedFolder(const std::filesystem::path& executableFolder,
                                    const std::filesystem::path& installedRelative);
