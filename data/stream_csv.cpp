#include "data/stream_csv.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/kxresultfiles_result.h"
#include "data/text_lines.h"
#include "graph/z_data.h"
#include "platform/extended.h"
#include "platform/number_text.h"
#include "platform/number_text_put.h"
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
        if (!platform::TryStrToFloat(line.substr(0, comma), values[fields])) return false;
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

// The 15-digit text of the value whose image is at image, at out (room for kFloatTextMax
// characters); returns its length.
std::size_t PutValueText(const std::uint8_t* image, char* out) {
    if (const std::size_t n = platform::PutShortFloatText(image, out)) return n;
    std::string general;
    platform::AppendFloatText(general, platform::ReadExtended(image));
    general.copy(out, platform::kFloatTextMax);
    return std::min(general.size(), platform::kFloatTextMax);
}

}  // namespace

void StartStreamedCsv(const fs::path& dataFile, TD_result& result) {
    platform::WriteFileAtomically(CsvName(dataFile), "");
    result.CsvRowsWritten = 0;
}

void AppendStreamedCsv(const fs::path& dataFile, TD_result& result) {
    const std::int32_t first = result.CsvRowsWritten + 1;
    const std::int32_t last = result.Count();
    const std::size_t rows = last >= first ? static_cast<std::size_t>(last - first + 1) : 0;
    // Written straight from the rows' value images into room for the longest texts: a run
    // streams each of its points through here.
    const auto text = std::make_unique_for_overwrite<char[]>(rows * kRowTextMax);
    char* out = text.get();
    for (std::int32_t r = first; r <= last; ++r) {
        const std::uint8_t* row = result.RowPointer(r);
        for (std::size_t c = 0; c < 3; ++c) {
            out += PutValueText(row + c * platform::kExtendedBytes, out);
            *out++ = ',';
        }
        out[-1] = '\r';
        *out++ = '\n';
    }
    platform::AppendToFile(
        CsvName(dataFile),
        std::string_view(text.get(), static_cast<std::size_t>(out - text.get())));
    result.CsvRowsWritten = last;
}

bool ReadStreamedCsv(const fs::path& dataFile, TD_result& result, std::size_t chunkBytes) {
    const fs::path name = CsvName(dataFile);
    std::array<long double, 3> values{};
    std::string_view line;
    std::int64_t lines = 0;
    bool cutOff = false;
    {
        FileLineReader reader(name, chunkBytes);
        bool lastParsed = false;
        while (reader.Next(line)) {
            lastParsed = ParseCsvLine(line, values);
            if (lastParsed) ++lines;
        }
        cutOff = reader.EndsInsideALine();
        // The cut line is the last one; when it still parses it is the last one counted.
        if (cutOff && lastParsed) --lines;
    }
    const std::int64_t step = lines > kStreamedCsvPointCap
                                  ? (lines + kStreamedCsvPointCap - 1) / kStreamedCsvPointCap
                                  : 1;
    // Gathered apart, so that a read failing half way leaves the result's points as they were.
    const std::int64_t keptLines = std::min((lines + step - 1) / step + 1, lines);
    TZtLine kept(static_cast<std::int32_t>(keptLines));
    FileLineReader reader(name, chunkBytes);
    std::int64_t number = 0;
    while (reader.Next(line)) {
        if (!ParseCsvLine(line, values)) continue;
        if (++number > lines) break;  // the cut-off line
        if ((number - 1) % step == 0 || number == lines)
            kept.Append(values[0], values[1], values[2]);
    }
    result.SetCount(0);
    result.EnsureCapacity(kept.Count());
    for (std::int32_t r = 1; r <= kept.Count(); ++r)
        result.Append(kept.Get(1, r), kept.Get(2, r), kept.Get(3, r));
    return cutOff;
}
