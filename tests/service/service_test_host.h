/*
 * Lets service code run in a test without a real main window. Requests for window actions only
 * append a text to one shared list, which a test reads afterwards to check what was asked and in
 * which order. Channels, clock and program folder are those passed to the constructor, and stored
 * entries come from a container built over a byte image that the test can replace.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "channel/tchannels.h"
#include "instrument/iresourcebase.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "service/service_host.h"

namespace service_test {

// A container image holding the given entries (identifier, bytes) in order.
inline std::vector<std::uint8_t> ContainerImage(
    const std::vector<std::pair<std::int32_t, std::string>>& entries) {
    std::vector<std::uint8_t> image(ResourceContainer::kHeaderBytes, 0);
    platform::WriteU32Le(&image[4], static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Lengths start at offset 8 and identifiers at 408, which leaves room for 100 entries at
        // most. Entries (5, "ab") and (9, "cde") give lengths 2 and 3 at 8 and 12, and identifiers
        // 5 and 9 at 408 and 412.
        platform::WriteU32Le(&image[8 + 4 * i],
                             static_cast<std::uint32_t>(entries[i].second.size()));
        platform::WriteU32Le(&image[408 + 4 * i], static_cast<std::uint32_t>(entries[i].first));
        // Contents follow the header without padding, so an entry starts at the header size plus
        // the lengths of the entries before it.
        image.insert(image.end(), entries[i].second.begin(), entries[i].second.end());
    }
    return image;
}

// The main window's part for the service code over a channel list: the window's calls are
// logged by name, messages recorded, the stored entries those of the test's image.
class TestServiceHost : public IServiceHost {
public:
    TestServiceHost(Tchannels& channels, platform::IClock& clock, std::filesystem::path folder)
        : channels_(channels), clock_(clock), folder_(std::move(folder)) {}

    Ttorvane0& GetChannel(std::int32_t n) override {
        // Number 0 means channel 1 here, whatever the program's current channel is.
        return n == 0 ? channels_.GetChannel(1) : channels_.GetChannel(n);
    }
    void PressStart() override { calls.push_back("PressStart"); }
    void RefreshParameterGrid() override { calls.push_back("RefreshParameterGrid"); }
    void SelectTechniqueNode() override { calls.push_back("SelectTechniqueNode"); }
    void FillTechniqueTree() override { calls.push_back("FillTechniqueTree"); }
    void ShowAccessLevel(std::int32_t level) override {
        calls.push_back("ShowAccessLevel " + std::to_string(level));
    }
    void PrepareResultGraph() override { calls.push_back("PrepareResultGraph"); }
    void ReloadAllPeaks() override { calls.push_back("ReloadAllPeaks"); }
    void ClearPeakMarkers() override { calls.push_back("ClearPeakMarkers"); }
    // Throws instead of handing out an empty container, so code that needs graph data cannot run
    // on this host.
    TZtContainer& ResultData() override { throw std::logic_error("no result graph here"); }
    TZtContainer& OverlayData() override { throw std::logic_error("no result graph here"); }
    void RefreshOverlayList() override { calls.push_back("RefreshOverlayList"); }
    void SelectZoomTool() override { calls.push_back("SelectZoomTool"); }
    void RedrawResultGraph() override { calls.push_back("RedrawResultGraph"); }
    void ApplyCellMode() override { calls.push_back("ApplyCellMode"); }
    void ShowCellConnection(std::int32_t index) override {
        calls.push_back("ShowCellConnection " + std::to_string(index));
    }
    platform::IClock& Clock() override { return clock_; }
    platform::IMessageSink& Messages() override { return messages; }
    const ResourceContainer& StoredEntries() override { return container_; }
    std::filesystem::path ProgramFolder() override { return folder_; }

    void SetStoredEntries(std::vector<std::uint8_t> image) {
        // The container is rebuilt from the member, so the image has to be moved there first.
        image_ = std::move(image);
        container_ = ResourceContainer(image_);
    }

    std::vector<std::string> calls;
    platform::RecordingMessageSink messages;

private:
    Tchannels& channels_;
    platform::IClock& clock_;
    std::filesystem::path folder_;
    // Must stay declared before container_, because members are initialised in declaration order
    // and container_ is built from this one.
    std::vector<std::uint8_t> image_ = ContainerImage({});
    ResourceContainer container_{image_};
};

}  // namespace service_test
