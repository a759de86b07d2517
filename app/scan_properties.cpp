/*
 * Checks a scan title and stores it in the method; storing repeats the check first, so a refused
 * title changes nothing.
 */
#include "app/scan_properties.h"

#include <algorithm>
#include <stdexcept>

#include "parameters/g_database.h"

std::optional<std::string> ScanTitleError(std::string_view title) {
    const bool control = std::any_of(title.begin(), title.end(), [](char c) {
        // Without the cast, bytes from 0x80 up could be negative and count as control characters.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (!control) return std::nullopt;
    return "The title cannot hold line breaks, tabs or other control characters; type it on "
           "one line.";
}

void SetScanTitle(Tmethodparameters& method, std::string_view title) {
    if (const auto error = ScanTitleError(title)) throw std::invalid_argument(*error);
    method.ParamByName("Title").Working.Text = std::string(title);
}
