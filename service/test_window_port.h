#pragma once

#include <string>
#include <string_view>

class Tmethodparameters;

// What a test procedure reaches of the window it runs in: storing a measured value (shown in
// the grid when its group is shown), the value column written again after values were set
// directly, a result kept as a stored scan, the abort flag, and the backup of the instrument
// record a calibration step needs first. GUI thread only.
class ITestWindow {
public:
    virtual ~ITestWindow() = default;
    virtual void SetItemValue(Tmethodparameters& groupSet, std::string_view name, double value) = 0;
    virtual void RefreshValueColumn() = 0;
    virtual void StoreScan(const std::string& name) = 0;
    virtual bool Aborted() const = 0;
    // Called before a step replaces the channel's calibration constants (the instrument's own
    // routines, a read-back of its calibration block, a fit into the record): keeps the record
    // as it stands in the backup folder, once per run, and tells the user where. Throws
    // platform::FileError when it cannot; the step must then not run.
    virtual void KeepRecordBeforeCalibration() = 0;
};
