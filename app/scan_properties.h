#pragma once

#include <optional>
#include <string>
#include <string_view>

class Tmethodparameters;

// The scan properties dialog's "Change": a scan's title is its method's "Title" text.

// Why title cannot be a scan title (a line break or another control character would split
// the title's line in the data file); none when it can.
std::optional<std::string> ScanTitleError(std::string_view title);

// Stores title as the "Title" text of method, without the set's change event. Throws
// std::invalid_argument with ScanTitleError's text, method unchanged, for a title it refuses.
void SetScanTitle(Tmethodparameters& method, std::string_view title);
