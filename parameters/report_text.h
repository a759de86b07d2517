#pragma once

#include <string>
#include <string_view>

// The two texts of a method's "Report" (the user's remarks and the process report) are stored
// with their line breaks escaped (CR as FS, LF as RS), so that a text of several lines stays
// on one line of a method file. The report dialog shows them with real line breaks. Plain
// functions, no state.

// Every CR or LF that does not stand in a CR LF pair becomes a CR LF pair, as a multi-line edit
// holds its text.
std::string NormalizeLineBreaks(std::string_view text);

// The stored text as the dialog shows it: unescaped, every line break a CR LF pair.
std::string ReportTextForDisplay(std::string_view stored);
// The shown text (lines separated by CR LF) as it is stored.
std::string StoredReportText(std::string_view shown);
