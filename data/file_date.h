#pragma once

#include <filesystem>
#include <optional>

// The modification time of a file as a local day count (days since 1899-12-30), the way file
// dates are shown and compared; empty when the file cannot be examined.
std::optional<double> FileModificationDate(const std::filesystem::path& path);
