/*
 * Writes small scan, data set and method files for the explorer tests and reads fields of a record
 * list back as plain vectors. Scans and sets go through the program's own saving code, while a
 * method file is written directly as text.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/kxresultfiles_datarecord.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultfiles_result.h"
#include "data/kxresultlist.h"
#include "platform/clock.h"
#include "tests/support/file_bytes.h"

namespace data_test {

// A data file of one scan named `identifier` of a technique, with `points` points
// (r, 2 r, 0).
inline void SaveExplorerScan(const std::filesystem::path& path, const std::string& identifier,
                             std::uint16_t group = 0, std::uint16_t technique = 0,
                             std::int32_t points = 3) {
    TD_result result;
    result.IndexRecord.SetDefaults();
    result.IndexRecord.SetText(QRField::Identifier, identifier);
    result.IndexRecord.SetText(QRField::Description, "scan " + identifier);
    result.IndexRecord.Group = group;
    result.IndexRecord.Technique = technique;
    // Group and technique go into the method's first two parameters as well, so that the method
    // and the index record agree.
    result.MethodSet.Param(1).Working.Index = group;
    result.MethodSet.Param(2).Working.Index = technique;
    for (std::int32_t r = 1; r <= points; ++r) result.Append(r, 2 * r, 0);
    Tkdatarecord().SaveToFile(path, result);
}

// A data set of `results` results of two points each.
inline void SaveExplorerSet(const std::filesystem::path& path, std::int32_t results) {
    // Declared before the list that is given it, so it is destroyed after the list.
    platform::VirtualClock clock;
    TkxResultlist list(1, clock);
    for (std::int32_t i = 1; i <= results; ++i) {
        // The values depend on i, so results can be told apart: the third holds 3 and 6.
        list.GetResult(i).Append(1, i, 0);
        list.GetResult(i).Append(2, 2 * i, 0);
    }
    list.SaveDataSet(path);
}

// The title is inserted as it is, so a line break in it would start another line of the file.
inline void SaveExplorerMethod(const std::filesystem::path& path, const std::string& title) {
    WriteBytes(path, "Method=CV\r\nTechnique=Galv\r\nMode=x\r\nTitle=" + title + "\r\n");
}

// Items count from 1 but the vector from 0, so element 0 is item 1.
inline std::vector<std::string> RecordIdentifiers(const TD_QRlist& list) {
    std::vector<std::string> ids;
    for (std::int32_t i = 1; i <= list.Count(); ++i)
        ids.push_back(list.Record(i).Text(QRField::Identifier));
    return ids;
}

// Same order as RecordIdentifiers, so equal positions mean the same record.
inline std::vector<std::int32_t> ScanCounts(const TD_QRlist& list) {
    std::vector<std::int32_t> counts;
    for (std::int32_t i = 1; i <= list.Count(); ++i) counts.push_back(list.Record(i).ScanCount);
    return counts;
}

}  // namespace data_test
