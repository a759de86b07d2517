#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "service/test_frame.h"

class Tmethodparameters;
class TkxResultlist;
class TZtLine;

// What the production and verification windows do with their test record: the item sets it
// holds, the start and end of a run, its result file and its stored scans. The record's own
// class implements it; the windows see only this. GUI thread only.
class ITestRecord {
public:
    virtual ~ITestRecord() = default;

    // The production or verification item sets (12 group switches); owned by the record.
    virtual Tmethodparameters& TestSet() = 0;
    // The start time is set and the record counts as started.
    virtual void BeginTestRun() = 0;
    // The end time is set.
    virtual void EndTestRun() = 0;
    // Writes the record to a new numbered result file, unless the last one written still holds
    // it unchanged, and returns the file's name; throws what the file layer throws.
    virtual std::filesystem::path SaveResults() = 0;
    // Saves to a new file when a run started since the record was made or loaded.
    virtual void SaveIfStarted() = 0;
    // Reads a result file into the record; throws on a file that is not one.
    virtual void LoadResults(const std::filesystem::path& file) = 0;
    // The names of the stored scans in their order.
    virtual std::vector<std::string> ScanNames() = 0;
    virtual bool ScanExists(const std::string& name) = 0;
    // Keeps the list's current result as the scan of that name.
    virtual void StoreScan(const std::string& name, TkxResultlist& results) = 0;
    // Replaces the list's contents by the stored scan; false when there is none.
    virtual bool LoadScan(const std::string& name, TkxResultlist& results) = 0;
    // Reads the data line of the stored scan into line; false when there is none.
    virtual bool ReadScanLine(const std::string& name, TkxResultlist& results, TZtLine& line) = 0;
    // The operational fields the reports start with.
    virtual TestReportHeader ReportHeader() = 0;
};
