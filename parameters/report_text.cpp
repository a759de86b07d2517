/*
 * Converts report text between its stored and displayed forms; unescaping comes before
 * normalizing, which can only complete line breaks that are already real.
 */
#include "parameters/report_text.h"

#include "graph/line_text.h"

std::string NormalizeLineBreaks(std::string_view text) {
    std::string normal;
    normal.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            normal += "\r\n";
            // Skips the LF already written with its CR; LF CR still gives two breaks.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            normal += "\r\n";
        } else {
            normal += c;
        }
    }
    return normal;
}

std::string ReportTextForDisplay(std::string_view stored) {
    return NormalizeLineBreaks(UnescapeLineBreaks(stored));
}

std::string StoredReportText(std::string_view shown) { return EscapeLineBreaks(shown); }
