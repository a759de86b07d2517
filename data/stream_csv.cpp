#include "data/stream_csv.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "data/kxresultfiles_result.h"
#include "data/text_lines.h"
#include "graph/z_data.h"
#include "platform/number_text.h"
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

}  // namespace

void StartStreamedCsv(const fs::path& dataFile, TD_result& result) {
    platform::WriteFileAtomically(CsvName(dataFile), "");
    result.CsvRowsWritten = 0;
}

void AppendStreamedCsv(const fs::path& dataFile, TD_result& result) {
    std::string text;
    for (std::int32_t r = result.CsvRowsWritten + 1; r <= result.Count(); ++r) {
        for (std::int32_t c = 1; c <= 3; ++c) {
            platform::AppendFloatText(text, result.Get(c, r));
            text += c < 3 ? "," : "\r\n";
        }
    }
    platform::AppendToFile(CsvName(dataFile), text);
    result.CsvRowsWritten = result.Count();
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
