#pragma once

#include <string>
#include <string_view>

class Tmethodparameters;

// What a test procedure reaches of the window it runs in: storing a measured value (shown in
// the grid when its group is shown), the value column written again after values were set
// directly, a result kept as a stored scan, and the abort flag. GUI thread only.
class ITestWindow {
public:
    virtual ~ITestWindow() = default;
    virtual void SetItemValue(Tmethodparameters& groupSet, std::string_view name, double value) = 0;
    virtual void RefreshValueColumn() = 0;
    virtual void StoreScan(const std::string& name) = 0;
    virtual bool Aborted() const = 0;
};
