/*
 * Passes the test windows' calls on to one test record and adds what the record needs from
 * outside: the channel's stored record and firmware word, the clock's time and the program folder.
 * Scans travel between the record and a result list as strings that the result list itself writes
 * and reads. The name of the last file written is remembered here, so both ways of saving update
 * it.
 */
#include "service/test_record_link.h"

#include <utility>

#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "parameters/g_database.h"
#include "parameters/service_test_sets.h"
#include "platform/clock.h"
#include "service/test_records.h"

TestRecordLink::TestRecordLink(Ttestdata& record, Ttorvane0& channel, platform::IClock& clock,
                               std::filesystem::path programFolder)
    : record_(record), channel_(channel), clock_(clock), programFolder_(std::move(programFolder)) {}

Tmethodparameters& TestRecordLink::TestSet() { return record_.TestParameters(); }

void TestRecordLink::BeginTestRun() {
    record_.BeginTestRun(channel_.Record(), channel_.FirmwareVersionWord, clock_.Now());
}

void TestRecordLink::EndTestRun() { record_.EndTestRun(channel_.Record(), clock_.Now()); }

std::filesystem::path TestRecordLink::SaveResults() {
    lastSaved_ = record_.SaveResults(programFolder_);
    return lastSaved_;
}

void TestRecordLink::SaveIfStarted() {
    std::filesystem::path saved = record_.SaveIfStarted(programFolder_);
    // An empty name means that nothing was saved; the earlier name then stays, so it still points
    // at the last file really written.
    if (!saved.empty()) lastSaved_ = std::move(saved);
}

void TestRecordLink::LoadResults(const std::filesystem::path& file) { record_.LoadResults(file); }

std::vector<std::string> TestRecordLink::ScanNames() {
    std::vector<std::string> names;
    record_.TestScans.ListNames(names);
    return names;
}

bool TestRecordLink::ScanExists(const std::string& name) {
    return record_.TestScans.ScanExists(name);
}

void TestRecordLink::StoreScan(const std::string& name, TkxResultlist& results) {
    std::string stream;
    results.SaveCurrentToStream(stream);
    // The result is streamed before the list is touched, so a failure there leaves an older scan
    // of that name in place. The returned reference is used at once because the next list change
    // ends it.
    record_.TestScans.AddScanStream(name) = std::move(stream);
}

bool TestRecordLink::LoadScan(const std::string& name, TkxResultlist& results) {
    const std::string* stream = record_.TestScans.FindScanStream(name);
    if (stream == nullptr) return false;
    results.LoadFromStream(*stream);
    return true;
}

bool TestRecordLink::ReadScanLine(const std::string& name, TkxResultlist& results, TZtLine& line) {
    const std::string* stream = record_.TestScans.FindScanStream(name);
    if (stream == nullptr) return false;
    results.ReadLineFromStream(*stream, line);
    return true;
}

TestReportHeader TestRecordLink::ReportHeader() {
    Toperationalparameters& operational = record_.Operational;
    // The lookups by name below go through the path index, so it is built afresh first.
    operational.RebuildIndex();
    TestReportHeader header;
    header.SerialNumber = operational.ParamByName("serialnumber").Working.Text;
    header.StartTime = operational.ParamByName("starttime").Working.Text;
    header.EndTime = operational.ParamByName("endtime").Working.Text;
    header.Software = operational.ParamByName("software").Working.IntValue;
    header.Firmware = operational.ParamByName("firmware").Working.IntValue;
    header.Config1 = operational.ParamByName("config1").Working.IntValue;
    return header;
}
