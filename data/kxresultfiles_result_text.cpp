// The text exports and imports of a result: CSV copies, the text table and the two readers.
#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "data/kxresultfiles_result.h"
#include "data/text_lines.h"
#include "data/text_table_columns.h"
#include "platform/date_time.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/rounding.h"
#include "platform/text_encoding.h"

namespace {

constexpr char kTableLineEnd[] = "\r\n";
constexpr std::size_t kTableWidth = 12;
// The time is written in 11 characters and a blank, each value padded to kTableWidth and a
// blank: a name padded to its column's width starts where the column does.
constexpr std::size_t kTimeWidth = 12;
// At most this many points come from one CSV file.
constexpr std::int64_t kCsvPointLimit = 200000;
// The keep step grows by one for every this many bytes of the file.
constexpr long double kCsvBytesPerStep = 400000.0L;
constexpr long double kNegligible = 1e-14L;

void AppendCsvLine(std::string& out, const TZtLine& line, std::int32_t r) {
    out += platform::FormatExponent(line.Get(1, r));
    out += ',';
    out += platform::FormatExponent(line.Get(2, r));
    out += ',';
    out += platform::FormatExponent(line.Get(3, r));
    out += kTableLineEnd;
}

void AppendPadded(std::string& out, const std::string& text) {
    out += text;
    if (text.size() < kTableWidth) out.append(kTableWidth - text.size(), ' ');
}

// |(value - reference) / reference| > tolerance, where a zero reference counts any other value
// as moved (an infinite ratio) and itself as not (no ratio).
bool MovedBeyond(long double value, long double reference, long double tolerance) {
    if (reference == 0) return value != 0;
    return std::fabs((value - reference) / reference) > tolerance;
}

bool OnlyCharacters(std::string_view line, std::string_view allowed) {
    return line.find_first_not_of(allowed) == std::string_view::npos;
}

// Splits a line at a separator the way both imports do: a separator at the very start of the
// rest is dropped once before each field, so one or two separators in a row part two fields,
// and every further one in a longer run makes an empty field. visit(position, field, rest)
// gets each field (1-based position) with the line's rest behind it (the field itself for the
// last one); returns the number of field positions, less one when the last field was empty.
template <class Visit>
std::int32_t SplitFields(std::string_view line, char separator, Visit&& visit) {
    std::int32_t position = 0;
    std::string_view rest = line;
    while (true) {
        std::size_t at = rest.find(separator);
        if (at == 0) {
            rest.remove_prefix(1);
            at = rest.find(separator);
        }
        ++position;
        if (at == std::string_view::npos) {
            visit(position, rest, rest);
            return rest.empty() ? position - 1 : position;
        }
        const std::string_view field = rest.substr(0, at);
        rest.remove_prefix(at + 1);
        visit(position, field, rest);
    }
}

}  // namespace

void TD_result::WriteCsv(std::string& out) const {
    out.clear();
    out.reserve(static_cast<std::size_t>(Count()) * 38);
    for (std::int32_t r = 1; r <= Count(); ++r) AppendCsvLine(out, *this, r);
}

void TD_result::AppendCsv(std::string& out) {
    for (std::int32_t r = CsvRowsWritten + 1; r <= Count(); ++r) AppendCsvLine(out, *this, r);
    CsvRowsWritten = Count();
}

void TD_result::WriteTextTable(std::string& out, bool withTimestamp) const {
    out.clear();
    if (withTimestamp)
        out +=
            platform::FormatDateTime("yyyy/mm/dd hh:nn:ss", IndexRecord.StartTime) + kTableLineEnd;
    if (!TableNote.empty()) out += TableNote + kTableLineEnd;
    if (!ColumnNames.empty()) {
        std::string header;
        if (TimeColumn) header.append(kTimeColumnName).resize(kTimeWidth, ' ');
        for (const std::string& name : ColumnNames) {
            const std::size_t start = header.size();
            header += name;
            // A value takes kTableWidth characters and a blank; a longer name one blank more.
            header.resize(std::max(header.size() + 1, start + kTableWidth + 1), ' ');
        }
        header.erase(header.find_last_not_of(' ') + 1);
        out += header + kTableLineEnd;
    }
    for (std::int32_t r = 1; r <= Count(); ++r) {
        if (TimeColumn) {
            const auto row = static_cast<std::size_t>(r - 1);
            out += platform::FormatExponent(row < RowTimes.size() ? RowTimes[row]
                                                                  : (r - 1) * TimeStep) +
                   " ";
        }
        for (std::int32_t c = 1; c <= 3; ++c) {
            AppendPadded(out, platform::FormatExponent(Get(c, r)));
            if (c < 3) out += ' ';
        }
        out += kTableLineEnd;
    }
}

void TD_result::ImportCSV(const std::filesystem::path& fileName, long double tolerance,
                          const std::function<void(std::string_view message)>& onBadField) {
    std::filesystem::path csvName = fileName;
    csvName.replace_extension(".csv");
    const std::string text = platform::ReadFileBytes(csvName);
    const std::int64_t keepStep =
        1 + static_cast<std::int64_t>(
                platform::Round(static_cast<long double>(text.size()) / kCsvBytesPerStep));

    std::array<long double, 3> value{};  // A, B, C: kept from line to line
    long double reference = 0;
    std::int64_t lineNumber = 1;
    std::int64_t point = 1;
    SetCount(0);
    TextLineReader lines(text);
    std::string_view line;
    while (point < kCsvPointLimit && lines.Next(line)) {
        // A header line is replaced by the next one, which is not tested again.
        if (!OnlyCharacters(line, "+,-.0123456789E") && !lines.Next(line)) break;
        bool bad = false;
        std::int32_t fields = SplitFields(
            line, ',', [&](std::int32_t position, std::string_view field, std::string_view rest) {
                if (field.empty() || position > 3) return;
                long double number = 0;
                try {
                    number = platform::StrToFloat(field);
                } catch (const platform::ConvertError& e) {
                    bad = true;
                    if (onBadField)
                        onBadField(platform::IntToStr(lineNumber) + " " + std::string(rest) +
                                   kTableLineEnd + e.what());
                    return;
                }
                value[static_cast<std::size_t>(position - 1)] = number;
            });
        if (bad) fields = -1;
        const long double b = value[1];
        if (lineNumber == 1) reference = b;
        const bool kept = (lineNumber - 1) % keepStep == 0 || MovedBeyond(b, reference, tolerance);
        if (kept) {
            if (std::fabs(b) > kNegligible) reference = b;
            Append(value[0], b, fields > 2 ? value[2] : b);
            ++point;
        }
        ++lineNumber;
    }
}

void ImportText(const std::filesystem::path& fileName, TZtLine& target) {
    const std::string text = platform::ReadFileBytes(fileName);
    target.SetCount(0);
    std::array<long double, 16> value{};  // kept from line to line
    // The fields (1-based) that fill columns 1..3: the first three unless a header of our own
    // text table names them, as it does behind a sweep's time.
    std::array<std::int32_t, 3> column = {1, 2, 3};
    TextLineReader lines(text);
    std::string_view raw;
    while (lines.Next(raw)) {
        if (raw.empty() || !OnlyCharacters(raw, "\t +-.0123456789Ee")) {
            if (const auto named = StoredColumnFields(raw)) column = *named;
            continue;
        }
        std::string line(raw);
        for (char& c : line)
            if (c == '\t') c = ' ';
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;  // blanks only: no values
        line.erase(0, first);
        const std::int32_t fields = SplitFields(
            line, ' ', [&](std::int32_t position, std::string_view field, std::string_view) {
                if (field.empty() || position > static_cast<std::int32_t>(value.size())) return;
                value[static_cast<std::size_t>(position - 1)] = platform::StrToFloat(field);
            });
        const auto at = [&](std::int32_t field) {
            return value[static_cast<std::size_t>(field - 1)];
        };
        target.Append(at(column[0]), at(column[1]),
                      fields >= column[2] ? at(column[2]) : at(column[1]));
    }
}

std::int64_t FileSizeOf(const std::filesystem::path& fileName) {
    std::error_code error;
    const auto size = std::filesystem::file_size(fileName, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}
