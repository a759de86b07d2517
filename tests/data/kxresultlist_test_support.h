#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/kxresultfiles_index.h"
#include "data/kxresultlist_views.h"
#include "parameters/g_database.h"

namespace data_test {

// The escaped "Process data" of a method's "Report" group; "<none>" when it has none.
inline std::string ProcessReport(Tmethodparameters& method) {
    for (std::int32_t i = 1; i <= method.Count(); ++i) {
        Tmethodparameter& group = method.Param(i);
        if (group.Working.Name != "Report" || !group.ChildSet) continue;
        for (std::int32_t j = 1; j <= group.ChildSet->Count(); ++j)
            if (group.ChildSet->Param(j).Working.Name == "Process data")
                return group.ChildSet->Param(j).Working.Text;
    }
    return "<none>";
}

// A scan list that keeps its items and the selections it was given.
class RecordingScanList : public IScanListView {
public:
    struct Item {
        std::string text;
        bool checked;
    };
    std::vector<Item> items;
    std::vector<std::int32_t> selections;

    void ClearItems() override { items.clear(); }
    void AddItem(const std::string& text, bool checked) override {
        items.push_back({text, checked});
    }
    std::int32_t ItemCount() const override { return static_cast<std::int32_t>(items.size()); }
    bool IsChecked(std::int32_t item) const override {
        return items[static_cast<std::size_t>(item)].checked;
    }
    void SelectItem(std::int32_t item) override { selections.push_back(item); }
};

// The main window's hooks: the paths handed to the history and the scan panel refreshes.
class RecordingHost : public IResultListHost {
public:
    std::vector<std::string> history;
    std::int32_t scanInfoShown = 0;

    void AddToHistory(TD_QRobject& record) override { history.push_back(record.Path); }
    void ShowScanInfo() override { ++scanInfoShown; }
};

class FakeChannel : public IChannelFacts {
public:
    std::string serial = "SN4711";
    std::string SerialNumber() const override { return serial; }
    std::uint16_t SoftwareVersion() const override { return 812; }
    std::uint16_t FirmwareVersion() const override { return 307; }
    std::uint16_t HardwareConfig() const override { return 4660; }
    std::string Designation() const override { return "Brisane.Ostrel20"; }
};

}  // namespace data_test
