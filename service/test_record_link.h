#pragma once

#include <filesystem>

#include "service/test_record_port.h"

class Ttestdata;
class Ttorvane0;

namespace platform {
class IClock;
}

// A production or verification record as the test windows see it: runs stamped with the
// channel's record and the clock's time, result files in the program folder, scans kept from
// and loaded into the channel's result list. Holds the record, channel and clock without
// owning them; they outlive it. GUI thread only.
class TestRecordLink : public ITestRecord {
public:
    TestRecordLink(Ttestdata& record, Ttorvane0& channel, platform::IClock& clock,
                   std::filesystem::path programFolder);

    Tmethodparameters& TestSet() override;
    void BeginTestRun() override;
    void EndTestRun() override;
    std::filesystem::path SaveResults() override;
    void SaveIfStarted() override;
    void LoadResults(const std::filesystem::path& file) override;
    std::vector<std::string> ScanNames() override;
    bool ScanExists(const std::string& name) override;
    void StoreScan(const std::string& name, TkxResultlist& results) override;
    bool LoadScan(const std::string& name, TkxResultlist& results) override;
    bool ReadScanLine(const std::string& name, TkxResultlist& results, TZtLine& line) override;
    TestReportHeader ReportHeader() override;

    // The file the last save wrote; empty before one.
    const std::filesystem::path& LastSaved() const { return lastSaved_; }

private:
    Ttestdata& record_;
    Ttorvane0& channel_;
    platform::IClock& clock_;
    std::filesystem::path programFolder_;
    std::filesystem::path lastSaved_;
};
