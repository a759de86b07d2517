/*
 * Test doubles for the options dialog's instrument and the service sequences. Each override does
 * no work but appends a fixed text to a public vector, so a test compares the calls and their
 * order with a list of strings. A fake used twice keeps its earlier entries until the test clears
 * them.
 */
#pragma once

#include <string>
#include <vector>

#include "app/calibration_page.h"
#include "app/options_mapper.h"

namespace app_test {

// Records what the options dialog sends, in order.
class RecordingOptionsInstrument : public IOptionsInstrument {
public:
    void SynchronizePublicOptions() override { sent.push_back("synchronize 3"); }
    void SetBoosterDefault() override { sent.push_back("booster defaults"); }
    void WriteFactoryOptions() override { sent.push_back("factory options"); }
    std::vector<std::string> sent;
};

// Records the service sequences run, in order.
class RecordingSequences : public ICalibrationSequences {
public:
    void CalibrateACGains() override { run.push_back("AC gains"); }
    void CalibrateACRanges() override { run.push_back("AC ranges"); }
    void CalibrateFRA() override { run.push_back("FRA"); }
    void CalibrateFastScan() override { run.push_back("FastScan"); }
    std::vector<std::string> run;
};

}  // namespace app_test
