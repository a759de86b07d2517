#include "data/stream_csv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/kxresultfiles_result.h"
#include "data/text_lines.h"
#include "graph/z_data.h"
#include "platform/extended.h"
#include "platform/number_text.h"
#include "platform/number_text_put.h"
#include "platform/scratch_file.h"
#include "platform/text_encoding.h"

namespace fs = std::filesystem;

namespace {

fs::path CsvName(const fs::path& dataFile) {
    fs::path name = dataFile;
    name.replace_extension(".csv");
    return name;
}

// Up to three comma-separated numbers; false when a field is not a number or there are fewer
// than two or more than three.
bool ParseCsvLine(std::string_view line, std::array<long double, 3>& values) {
    std::size_t fields = 0;
    while (true) {
        const std::size_t comma = line.find(',');
        if (fields == values.size()) return false;
        // The copy's writer gives NAN, INF or -INF for a value that is not finite (an
        // instrument's range gain of 0 makes one).
        if (!platform::TryStrToFloatOrSpecial(line.substr(0, comma), values[fields])) return false;
        ++fields;
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
    if (fields < 2) return false;
    if (fields == 2) values[2] = values[1];
    return true;
}

// A row's longest text: three values, two commas and the line end.
constexpr std::size_t kRowTextMax = 3 * platform::kFloatTextMax + 4;

// PutValueText for the values outside the short path, apart so that the rows' loop keeps its
// text pointer in a register.
[[gnu::noinline, gnu::cold]] std::size_t PutGeneralValueText(const std::uint8_t* image, char* out) {
    std::string general;
    platform::AppendFloatText(general, platform::ReadExtended(image));
    general.copy(out, platform::kFloatTextMax);
    return std::min(general.size(), platform::kFloatTextMax);
}

// The 15-digit text of the value whose image is at image, at out (room for kFloatTextMax
// characters); returns its length.
std::size_t PutValueText(const std::uint8_t* image, char* out) {
    if (const std::size_t n = platform::PutShortFloatText(image, out)) return n;
    return PutGeneralValueText(image, out);
}

// Writes rows first..last as the copy holds them, each with its CR LF, at out (room for
// kRowTextMax characters a row); returns the end of the text.
char* PutCsvRows(const TD_result& result, std::int32_t first, std::int32_t last, char* out) {
    if (first > last) return out;
    const auto rowBytes = static_cast<std::size_t>(result.RowSize());
    const std::uint8_t* row = result.RowPointer(first);
    for (std::int32_t r = first; r <= last; ++r, row += rowBytes) {
        for (std::size_t c = 0; c < 3; ++c) {
            out += PutValueText(row + c * platform::kExtendedBytes, out);
            *out++ = ',';
        }
        out[-1] = '\r';
        *out++ = '\n';
    }
    return out;
}

// Row r as the copy holds it, its CR LF included.
void AppendCsvRow(std::string& text, const TD_result& result, std::int32_t r) {
    char row[kRowTextMax];
    text.append(row, PutCsvRows(result, r, r, row));
}

bool SameValues(const std::array<long double, 3>& a, const std::array<long double, 3>& b) {
    return std::ranges::equal(a, b, [](long double x, long double y) {
        return x == y || (std::isnan(x) && std::isnan(y));
    });
}

// The most lines that give no point (a header, a line another program added) the first reading
// notes one by one. With them noted, the second reading parses only the lines it keeps; past
// this many it parses every line again.
constexpr std::size_t kNotedNonPointLines = 1024;

// What the first reading of a copy finds: the lines that give a point and the last of them.
struct CopyOutline {
    std::int64_t lines = 0;
    std::array<long double, 3> last{};
    bool cutOff = false;  // the copy ends inside a line, which gives no point
    // The numbers (from 0, every line counted) of the lines that give no point, in order, while
    // there are at most kNotedNonPointLines of them.
    std::vector<std::int64_t> nonPointLines;
    bool nonPointLinesNoted = true;
};

CopyOutline Outline(const fs::path& name, std::size_t chunkBytes) {
    CopyOutline outline;
    std::array<long double, 3> values{};
    std::array<long double, 3> beforeLast{};
    std::string_view line;
    FileLineReader reader(name, chunkBytes);
    bool lastParsed = false;
    for (std::int64_t number = 0; reader.Next(line); ++number) {
        lastParsed = ParseCsvLine(line, values);
        if (lastParsed) {
            ++outline.lines;
            beforeLast = outline.last;
            outline.last = values;
        } else if (outline.nonPointLines.size() < kNotedNonPointLines) {
            outline.nonPointLines.push_back(number);
        } else {
            outline.nonPointLinesNoted = false;
        }
    }
    outline.cutOff = reader.EndsInsideALine();
    // The cut line is the last one; when it still parses it is the last one counted.
    if (outline.cutOff && lastParsed) {
        --outline.lines;
        outline.last = beforeLast;
    }
    return outline;
}

// The copy must end with row `row`, the last point written to it; a copy cut at a line end or
// replaced by another would otherwise go for the run's points unnoticed.
void CheckCopyEndsWithRow(const fs::path& name, const CopyOutline& outline, const TD_result& result,
                          std::int32_t row) {
    std::string text;
    AppendCsvRow(text, result, row);
    std::array<long double, 3> written{};
    // A row whose text gives no point (not a number) is skipped by the reading as well.
    if (!ParseCsvLine(std::string_view(text).substr(0, text.size() - 2), written)) return;
    if (outline.lines >= row && SameValues(outline.last, written)) return;
    throw platform::FileError("read", name,
                              "it does not end with the last point the run wrote to it (was it "
                              "cut or replaced?); the points in memory are kept");
}

[[noreturn]] void ThrowChangedWhileRead(const fs::path& name) {
    throw platform::FileError("read", name,
                              "it changed while it was read (does another program write "
                              "it?); the points in memory are kept");
}

// Appends the copy's lines 1, 1 + step, 1 + 2 step, ... and its last line to result.
void ReadKeptLines(const fs::path& name, std::size_t chunkBytes, const CopyOutline& outline,
                   std::int64_t step, TD_result& result) {
    std::array<long double, 3> values{};
    std::string_view line;
    FileLineReader reader(name, chunkBytes);
    std::int64_t number = 0;
    std::size_t nextNonPoint = 0;
    for (std::int64_t at = 0; number < outline.lines && reader.Next(line); ++at) {
        const bool kept = number % step == 0 || number + 1 == outline.lines;
        if (outline.nonPointLinesNoted) {
            if (nextNonPoint < outline.nonPointLines.size() &&
                outline.nonPointLines[nextNonPoint] == at) {
                ++nextNonPoint;
                continue;
            }
            if (kept && !ParseCsvLine(line, values)) ThrowChangedWhileRead(name);
        } else if (!ParseCsvLine(line, values)) {
            continue;
        }
        ++number;
        if (kept) result.Append(values[0], values[1], values[2]);
    }
    if (number < outline.lines || (number > 0 && !SameValues(values, outline.last)))
        ThrowChangedWhileRead(name);
}

std::span<std::uint8_t> RowBytes(TD_result& result, std::int32_t rows) {
    return {result.RowPointer(1),
            static_cast<std::size_t>(rows) * static_cast<std::size_t>(result.RowSize())};
}

// Gives result back the `rows` rows that `held` keeps (none: no rows).
void PutBack(const std::optional<platform::ScratchFile>& held, std::int32_t rows,
             TD_result& result) {
    result.SetCount(0);
    if (!held) return;
    // The block only grew since the rows left, and its bytes are overwritten whole.
    result.SetCount(rows);
    try {
        held->ReadAt(0, RowBytes(result, rows));
    } catch (...) {
        result.SetCount(0);
        throw;
    }
}

}  // namespace

void StartStreamedCsv(const fs::path& dataFile, TD_result& result) {
    platform::WriteFileAtomically(CsvName(dataFile), "");
    result.CsvRowsWritten = 0;
}

void AppendStreamedCsv(const fs::path& dataFile, TD_result& result) {
    const std::int32_t last = result.Count();
    // Written straight from the rows' value images into room for the longest texts: a run
    // streams each of its points through here. The text goes out kStreamedCsvPieceRows rows at
    // a time, so that a line handing over its whole length never has its text in memory too.
    // With no new point the copy is still opened, so a copy gone or out of reach is told now.
    const std::int32_t pieceRows =
        std::clamp(last - result.CsvRowsWritten, 1, kStreamedCsvPieceRows);
    const auto text =
        std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(pieceRows) * kRowTextMax);
    const fs::path name = CsvName(dataFile);
    do {
        const std::int32_t first = result.CsvRowsWritten + 1;
        const std::int32_t pieceLast = std::min(last, first + pieceRows - 1);
        const char* end = PutCsvRows(result, first, pieceLast, text.get());
        // StartStreamedCsv made the copy: one gone since was moved or removed, and a new one
        // would hold only the points from here on.
        platform::AppendToFile(
            name, std::string_view(text.get(), static_cast<std::size_t>(end - text.get())), false);
        result.CsvRowsWritten = pieceLast;
    } while (result.CsvRowsWritten < last);
}

bool ReadStreamedCsv(const fs::path& dataFile, TD_result& result, std::size_t chunkBytes) {
    const fs::path name = CsvName(dataFile);
    const CopyOutline outline = Outline(name, chunkBytes);
    if (result.CsvRowsWritten >= 1 && result.CsvRowsWritten <= result.Count())
        CheckCopyEndsWithRow(name, outline, result, result.CsvRowsWritten);
    const std::int64_t lines = outline.lines;
    // Lines 0, step, 2 step, ... before the last line, and the last: at most the cap together.
    constexpr std::int64_t kSteppedLines = kStreamedCsvPointCap - 1;
    const std::int64_t step =
        lines > kStreamedCsvPointCap ? (lines - 1 + kSteppedLines - 1) / kSteppedLines : 1;
    const std::int64_t keptLines = std::min((lines + step - 1) / step + 1, lines);
    // The copy is read into the rows' own memory, so that the line is never held twice; the
    // rows wait in a scratch file beside the copy meanwhile and come back when the read fails.
    const std::int32_t heldRows = result.Count();
    std::optional<platform::ScratchFile> held;
    if (heldRows > 0) {
        held.emplace(name.has_parent_path() ? name.parent_path() : fs::path("."));
        held->Write(RowBytes(result, heldRows));
    }
    try {
        result.SetCount(0);
        result.EnsureCapacity(static_cast<std::int32_t>(keptLines));
        ReadKeptLines(name, chunkBytes, outline, step, result);
    } catch (...) {
        PutBack(held, heldRows, result);
        throw;
    }
    return outline.cutOff;
}
