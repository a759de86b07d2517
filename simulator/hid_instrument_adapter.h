#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "simulator/cell_models.h"
#include "simulator/run_model.h"
#include "simulator/simulated_instrument.h"

namespace kxhid {
class IHidClock;
class SimulatedHidDevice;
}  // namespace kxhid

namespace simulator {

// The simulated instrument behind a simulated HID device: plays the HID firmware's side of the
// report protocol and hands the serial bytes and line changes to the same instrument model
// that sits behind a simulated FTDI bridge (on a bridge of its own, so the model's timing and
// handshake lines work unchanged). Output reports become bridge writes, the line feature
// reports become the matching bridge calls, bridge output becomes report-1 input, and the
// status report carries CTS and DSR (a set bit meaning off).
//
// The device's hooks run on the HID library's threads; they and every access to the model go
// through one lock, so reach the model only through With. The bridge's time follows the
// library clock, and so does a run model added on the bridge's clock. Installs its hooks on
// construction and removes them on destruction; the device must outlive the adapter, must not
// be opened before it exists, and no library thread may move its reports while the adapter dies
// (close the device or reset the library first).
class HidInstrumentAdapter {
public:
    HidInstrumentAdapter(kxhid::SimulatedHidDevice& device, kxhid::IHidClock& clock,
                         InstrumentLine line = InstrumentLine{});
    ~HidInstrumentAdapter();
    HidInstrumentAdapter(const HidInstrumentAdapter&) = delete;
    HidInstrumentAdapter& operator=(const HidInstrumentAdapter&) = delete;

    // Runs work(instrument) under the adapter's lock and returns what it returns.
    template <class Work>
    auto With(Work work) {
        std::lock_guard lock(mutex_);
        return work(*instrument_);
    }

    // Puts a run model with this cell behind the instrument (replacing the one added before),
    // its runs timed by the bridge's clock, so that they advance as the library's clock does.
    void AddRunModel(CellModel cell);
    // Runs work(model) under the adapter's lock and returns what it returns. Only after
    // AddRunModel.
    template <class Work>
    auto WithRunModel(Work work) {
        std::lock_guard lock(mutex_);
        return work(*runModel_);
    }

    // Pulls the cable: the HID device leaves the bus and the model loses its partial frame.
    void Unplug();

private:
    void Output(std::span<const std::uint8_t> report);
    void Feature(std::span<const std::uint8_t> report);
    bool StatusRead(std::span<std::uint8_t> report);
    void Poll();
    // Moves the bridge's clock up to the library's; under the lock.
    void FollowClockLocked();

    kxhid::SimulatedHidDevice& device_;
    kxhid::IHidClock& clock_;
    std::mutex mutex_;  // guards everything below
    platform::VirtualClock bridgeClock_;
    platform::SimulatedD2xx bridge_;
    platform::FtHandle handle_ = platform::kFtNoHandle;
    std::unique_ptr<SimulatedInstrument> instrument_;
    std::unique_ptr<RunModel> runModel_;  // dies before the instrument and the bridge's clock
    std::uint32_t lastTick_;
};

}  // namespace simulator
