#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class IClock;
class ID2xx;

// Tells the program that instruments were attached or removed, where the original platform
// sent a device-change message. The main window drives Poll from its timer and answers
// OnDeviceChange with the link checks of its channels. GUI thread only.
class IDeviceChangeMonitor {
public:
    virtual ~IDeviceChangeMonitor();
    // Looks for a change when it is due; raises OnDeviceChange (when set) once per change.
    virtual void Poll() = 0;

    std::function<void()> OnDeviceChange;
};

// A presence check every intervalMs on the clock: the snapshot (e.g. the serials of the
// attached devices) is taken again and compared with the last one. The first snapshot only
// sets the baseline.
class PresencePollMonitor : public IDeviceChangeMonitor {
public:
    PresencePollMonitor(IClock& clock, std::uint32_t intervalMs,
                        std::function<std::vector<std::string>()> snapshot);
    void Poll() override;

private:
    IClock& clock_;
    std::uint32_t intervalMs_;
    std::function<std::vector<std::string>()> snapshot_;
    std::vector<std::string> last_;
    std::uint32_t lastTick_ = 0;
    bool started_ = false;
};

// The serial numbers of the bridges d2xx lists now, in listing order; a bridge whose serial
// cannot be read appears as an empty text.
std::vector<std::string> ListedSerials(ID2xx& d2xx);

}  // namespace platform
