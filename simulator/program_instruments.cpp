/*
 * Puts simulated instruments beside real D2XX devices behind one D2XX interface. A tag bit in the
 * handle decides where a call goes: untagged handles pass to the real back end, tagged ones go to
 * the simulated bridges after the virtual clock has caught up with the real one. That clock moves
 * only when a call comes in, and it drives the run models as well as the bridges. Reads and writes
 * on simulated devices wait in the layer, which keeps the host's time-outs itself. The layer takes
 * no lock, so calls to it and accesses to the models belong on one thread at a time.
 */
#include "simulator/program_instruments.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/d2xx.h"
#include "platform/d2xx_simulated.h"
#include "instrument/envoptionfile.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "simulator/simulated_instrument.h"

namespace simulator {

namespace {

using platform::FtHandle;
using platform::FtStatus;

// Handles of simulated devices carry this bit; the real back end's stay below it.
constexpr FtHandle kSimulatedHandle = 0x80000000u;
constexpr std::size_t kListTextBytes = 65;  // 64 characters and the NUL

}  // namespace

// One simulated instrument with its models.
struct ProgramInstruments::Unit {
    // The model is built on the instrument, and the answers on both, so the initialisers rely on
    // the members being declared in this order.
    Unit(platform::SimulatedFtdiDevice& device, platform::VirtualClock& clock,
         const CellModel& cell)
        : instrument(device), model(instrument, clock, cell), answers(instrument, model, clock) {}

    SimulatedInstrument instrument;
    RunModel model;
    DirectAnswers answers;  // after the model: it passes what it does not answer on to it
};

// The D2XX layer over the real back end's devices and the simulated ones. Each call first
// brings the instruments' world up to the real clock; read and write time-outs of simulated
// devices are waited here on the real clock, the simulated backend itself never waits. Nothing
// keeps logs of the traffic.
class ProgramInstruments::Layer : public platform::ID2xx {
public:
    // real may be null, which leaves the simulated devices alone on the bus. lastTick_ starts at
    // the present tick, so the first Follow advances the world only by the time since
    // construction.
    Layer(std::size_t count, platform::IClock& clock, platform::ID2xx* real, const CellModel& cell)
        : clock_(clock), real_(real), lastTick_(clock.TickCount()) {
        if (count < 1 || count > kMaxInstruments)
            throw std::invalid_argument("simulated instruments: " + std::to_string(count) +
                                        " (1 to " + std::to_string(kMaxInstruments) + ")");
        simulated_.SetRecording(false);
        for (std::size_t i = 0; i < count; ++i) {
            // Devices are added in index order, one for each unit, and each unit keeps working on
            // the device the back end holds. The back end must therefore outlive the units.
            platform::SimulatedFtdiInfo info;
            info.serialNumber = SerialNumber(i);
            units_.push_back(std::make_unique<Unit>(simulated_.AddDevice(info), world_, cell));
            units_.back()->instrument.SetRecording(false);
        }
    }
    ~Layer() override {
        // The models leave the world's clock before the bridges go.
        units_.clear();
    }

    // Units are added only in the constructor and sit behind pointers, so the reference holds as
    // long as the layer does.
    Unit& At(std::size_t index) {
        if (index >= units_.size())
            throw std::out_of_range("simulated instrument " + std::to_string(index));
        return *units_[index];
    }
    std::size_t Count() const { return units_.size(); }

    // Real devices take the first numbers and the simulated ones follow: with 2 real devices,
    // number 3 opens simulated device 1. real_ cannot be null in the first branch, since RealCount
    // is then 0 and no number lies below it.
    FtStatus FT_Open(std::uint32_t deviceNumber, FtHandle* handle) override {
        const std::uint32_t realCount = RealCount();
        if (deviceNumber < realCount) return real_->FT_Open(deviceNumber, handle);
        Follow();
        return Tagged(simulated_.FT_Open(deviceNumber - realCount, handle), handle);
    }
    // Here the simulated devices come first, unlike in FT_Open, so a simulated name hides an equal
    // real one. Only DeviceNotFound moves on to the real back end; another failure means the
    // simulated side has answered, and it is returned.
    FtStatus FT_OpenEx(std::string_view name, std::uint32_t flags, FtHandle* handle) override {
        Follow();
        const FtStatus status = Tagged(simulated_.FT_OpenEx(name, flags, handle), handle);
        if (status != FtStatus::DeviceNotFound || real_ == nullptr) return status;
        return real_->FT_OpenEx(name, flags, handle);
    }
    FtStatus FT_Close(FtHandle handle) override {
        if (!IsSimulated(handle)) return OnReal(handle, &ID2xx::FT_Close);
        Follow();
        // The map is keyed by the tagged handle. Dropping the entry keeps a later open that
        // receives the same handle number from inheriting these time-outs.
        timeouts_.erase(handle);
        return simulated_.FT_Close(Inner(handle));
    }
    FtStatus FT_Read(FtHandle handle, std::span<std::uint8_t> buffer, std::uint32_t bytesToRead,
                     std::uint32_t* bytesReturned) override {
        // The read time-out is the first of the pair, the write time-out the second. For a real
        // handle the lookup finds nothing, and Transfer does not use the value.
        return Transfer(&ID2xx::FT_Read, handle, TimeoutsOf(handle).first, buffer, bytesToRead,
                        bytesReturned);
    }
    FtStatus FT_Write(FtHandle handle, std::span<const std::uint8_t> buffer,
                      std::uint32_t bytesToWrite, std::uint32_t* bytesWritten) override {
        return Transfer(&ID2xx::FT_Write, handle, TimeoutsOf(handle).second, buffer, bytesToWrite,
                        bytesWritten);
    }
    FtStatus FT_SetTimeouts(FtHandle handle, std::uint32_t readTimeout,
                            std::uint32_t writeTimeout) override {
        if (!IsSimulated(handle))
            return OnReal(handle, &ID2xx::FT_SetTimeouts, readTimeout, writeTimeout);
        Follow();
        // The back end gets zero time-outs because Transfer does the waiting on the real clock.
        // The host's values are kept only once the back end has accepted the handle.
        const FtStatus status = simulated_.FT_SetTimeouts(Inner(handle), 0, 0);
        if (status == FtStatus::Ok) timeouts_[handle] = {readTimeout, writeTimeout};
        return status;
    }

    // From here to FT_EE_Read the calls need no treatment of their own, so Route chooses the back
    // end for each.
    FtStatus FT_SetBaudRate(FtHandle handle, std::uint32_t baudRate) override {
        return Route(handle, &ID2xx::FT_SetBaudRate, baudRate);
    }
    FtStatus FT_SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                       std::uint8_t stopBits, std::uint8_t parity) override {
        return Route(handle, &ID2xx::FT_SetDataCharacteristics, wordLength, stopBits, parity);
    }
    FtStatus FT_SetFlowControl(FtHandle handle, std::uint16_t flowControl, std::uint8_t xon,
                               std::uint8_t xoff) override {
        return Route(handle, &ID2xx::FT_SetFlowControl, flowControl, xon, xoff);
    }
    FtStatus FT_ResetDevice(FtHandle handle) override {
        return Route(handle, &ID2xx::FT_ResetDevice);
    }
    FtStatus FT_SetDtr(FtHandle handle) override { return Route(handle, &ID2xx::FT_SetDtr); }
    FtStatus FT_ClrDtr(FtHandle handle) override { return Route(handle, &ID2xx::FT_ClrDtr); }
    FtStatus FT_SetRts(FtHandle handle) override { return Route(handle, &ID2xx::FT_SetRts); }
    FtStatus FT_ClrRts(FtHandle handle) override { return Route(handle, &ID2xx::FT_ClrRts); }
    FtStatus FT_GetModemStatus(FtHandle handle, std::uint32_t* modemStatus) override {
        return Route(handle, &ID2xx::FT_GetModemStatus, modemStatus);
    }
    FtStatus FT_SetChars(FtHandle handle, std::uint8_t eventChar, std::uint8_t eventCharEnabled,
                         std::uint8_t errorChar, std::uint8_t errorCharEnabled) override {
        return Route(handle, &ID2xx::FT_SetChars, eventChar, eventCharEnabled, errorChar,
                     errorCharEnabled);
    }
    FtStatus FT_Purge(FtHandle handle, std::uint32_t mask) override {
        return Route(handle, &ID2xx::FT_Purge, mask);
    }
    FtStatus FT_GetQueueStatus(FtHandle handle, std::uint32_t* rxBytes) override {
        return Route(handle, &ID2xx::FT_GetQueueStatus, rxBytes);
    }
    FtStatus FT_SetBreakOn(FtHandle handle) override {
        return Route(handle, &ID2xx::FT_SetBreakOn);
    }
    FtStatus FT_SetBreakOff(FtHandle handle) override {
        return Route(handle, &ID2xx::FT_SetBreakOff);
    }
    FtStatus FT_SetLatencyTimer(FtHandle handle, std::uint8_t timerMs) override {
        return Route(handle, &ID2xx::FT_SetLatencyTimer, timerMs);
    }
    FtStatus FT_SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) override {
        return Route(handle, &ID2xx::FT_SetBitMode, mask, mode);
    }
    FtStatus FT_GetDeviceInfo(
        FtHandle handle, std::uint32_t* deviceType, std::uint32_t* deviceId,
        std::span<char, platform::kFtSerialFieldBytes> serialNumber,
        std::span<char, platform::kFtDescriptionFieldBytes> description) override {
        return Route(handle, &ID2xx::FT_GetDeviceInfo, deviceType, deviceId, serialNumber,
                     description);
    }
    FtStatus FT_EE_UASize(FtHandle handle, std::uint32_t* size) override {
        return Route(handle, &ID2xx::FT_EE_UASize, size);
    }
    FtStatus FT_EE_Read(FtHandle handle, std::span<std::uint8_t> programData) override {
        return Route(handle, &ID2xx::FT_EE_Read, programData);
    }
    std::string LastErrorText() const override {
        const std::string simulated = simulated_.LastErrorText();
        return !simulated.empty() || real_ == nullptr ? simulated : real_->LastErrorText();
    }

protected:
    // A real back end that fails to list counts as having no devices, while a failure of the
    // simulated one is returned with count left unwritten.
    FtStatus ListDeviceCount(std::uint32_t* count) override {
        Follow();
        std::uint32_t simulated = 0;
        const FtStatus status =
            simulated_.FT_ListDevices(&simulated, nullptr, platform::kFtListNumberOnly);
        if (status != FtStatus::Ok) return status;
        *count = RealCount() + simulated;
        return FtStatus::Ok;
    }
    // Uses the numbering of FT_Open, real devices first, so that an index found by listing opens
    // the same device while the real count stays the same.
    FtStatus ListDeviceText(std::uint32_t index, bool serialNumber, std::string* text) override {
        const std::uint32_t realCount = RealCount();
        platform::ID2xx& backend = index < realCount ? *real_ : simulated_;
        if (index >= realCount) {
            Follow();
            index -= realCount;
        }
        // Zeroed beforehand, so a text of up to 64 characters is terminated even if only its
        // characters are written.
        std::array<char, kListTextBytes> buffer{};
        const FtStatus status = backend.FT_ListDevices(
            index, buffer,
            platform::kFtListByIndex |
                (serialNumber ? platform::kFtOpenBySerialNumber : platform::kFtOpenByDescription));
        if (status == FtStatus::Ok) *text = buffer.data();
        return status;
    }

private:
    static bool IsSimulated(FtHandle handle) { return (handle & kSimulatedHandle) != 0; }
    static FtHandle Inner(FtHandle handle) { return handle & ~kSimulatedHandle; }
    // A simulated handle 3 leaves as 0x80000003, and Inner turns it back into 3. A failed open is
    // not tagged, since its handle value belongs to no device.
    static FtStatus Tagged(FtStatus status, FtHandle* handle) {
        if (status == FtStatus::Ok && handle != nullptr) *handle |= kSimulatedHandle;
        return status;
    }

    // A call on a handle of the real back end; without one no such handle exists.
    template <class... Params, class... Args>
    FtStatus OnReal(FtHandle handle, FtStatus (ID2xx::*call)(FtHandle, Params...), Args&&... args) {
        // A zero handle carries no tag and so ends up here too.
        if (real_ == nullptr) return FtStatus::InvalidHandle;
        return (real_->*call)(handle, std::forward<Args>(args)...);
    }
    // Devices of the real back end; none when it cannot list them.
    std::uint32_t RealCount() {
        // Counted anew on each call, so the numbers of the simulated devices shift when a real
        // device comes or goes.
        std::uint32_t count = 0;
        if (real_ == nullptr ||
            real_->FT_ListDevices(&count, nullptr, platform::kFtListNumberOnly) != FtStatus::Ok)
            return 0;
        return count;
    }

    // Moves the world's time up to the real clock's.
    void Follow() {
        const std::uint32_t now = clock_.TickCount();
        const std::uint32_t elapsed = platform::TicksSince(lastTick_, now);
        // Stored before the advance, so a span is not counted again if the advance throws. From
        // tick 1000 to 1025 the world moves 25 ms; a second call within the same tick moves
        // nothing.
        lastTick_ = now;
        if (elapsed > 0) world_.Advance(elapsed);
    }

    // Params come from the member function and Args from the caller, deduced apart, so an argument
    // only has to convert to its parameter's type.
    template <class... Params, class... Args>
    FtStatus Route(FtHandle handle, FtStatus (ID2xx::*call)(FtHandle, Params...), Args... args) {
        if (!IsSimulated(handle)) return OnReal(handle, call, args...);
        Follow();
        return (simulated_.*call)(Inner(handle), args...);
    }

    // The host's read and write time-outs of a handle; none before it set them.
    std::pair<std::uint32_t, std::uint32_t> TimeoutsOf(FtHandle handle) const {
        const auto it = timeouts_.find(handle);
        // The empty pair is 0 and 0, with which Transfer makes a single attempt and returns what
        // it got.
        return it == timeouts_.end() ? std::pair<std::uint32_t, std::uint32_t>{} : it->second;
    }

    // A read or write: on a simulated device, repeated with what is left until all count bytes
    // moved, a call fails or timeoutMs of real time passed. A write tries again each 1 ms; a
    // read sleeps until its device or the world may next change, as the bridge's own wait
    // would have ended then and no earlier.
    template <class Byte>
    FtStatus Transfer(FtStatus (ID2xx::*call)(FtHandle, std::span<Byte>, std::uint32_t,
                                              std::uint32_t*),
                      FtHandle handle, std::uint32_t timeoutMs, std::span<Byte> buffer,
                      std::uint32_t count, std::uint32_t* done) {
        // A real device waits in its own back end, under the time-outs it was given directly.
        if (!IsSimulated(handle)) return OnReal(handle, call, buffer, count, done);
        // Checked once here, this keeps every later subspan and remaining count within the buffer.
        if (count > buffer.size()) return FtStatus::InvalidParameter;
        const std::uint32_t start = clock_.TickCount();
        std::uint32_t moved = 0;
        FtStatus status = FtStatus::Ok;
        for (;;) {
            // Needed on each pass: the world stands still between calls, so without it the sleeps
            // below would bring no new bytes.
            Follow();
            std::uint32_t n = 0;
            // Asks only for the rest: when 4 of 10 bytes came before, this pass requests 6 and
            // places them from offset 4.
            status = (simulated_.*call)(Inner(handle), buffer.subspan(moved), count - moved, &n);
            moved += n;
            const std::uint32_t waited = platform::TicksSince(start, clock_.TickCount());
            // Tested after the attempt, so a zero time-out still moves what is ready. Running out
            // of time leaves the status Ok, and the caller sees the shortfall in done. Past this
            // line waited is below timeoutMs, so the subtraction for the read cannot wrap.
            if (status != FtStatus::Ok || moved == count || waited >= timeoutMs) break;
            // A const Byte marks the write, whose buffer is only read from.
            if constexpr (std::is_const_v<Byte>)
                clock_.Sleep(1);
            else
                clock_.Sleep(ReadWaitMs(handle, timeoutMs - waited));
        }
        // Set after a failure as well, so bytes moved by earlier passes are still reported.
        if (done != nullptr) *done = moved;
        return status;
    }

    // Sleeps no longer than until the handle's device or an instrument's model may next
    // change what the read gets, nor past the time-out left.
    std::uint32_t ReadWaitMs(FtHandle handle, std::uint32_t leftMs) {
        // With 80 ms left, device bytes due in 16 and an actor due in 5, the read sleeps 5 ms. A
        // source with nothing due does not shorten the wait.
        std::uint32_t wait = leftMs;
        if (const auto due = simulated_.MsUntilHostBytes(Inner(handle)))
            wait = std::min(wait, *due);
        if (const auto due = world_.MsUntilActorsDue()) wait = std::min(wait, *due);
        // A due time of 0 would make the loop spin without a pause. The floor of 1 does not
        // overrun the time-out, because Transfer calls this with at least 1 ms left.
        return std::max<std::uint32_t>(wait, 1);
    }

    platform::IClock& clock_;
    // Not owned, and null when there is no real back end.
    platform::ID2xx* real_;
    std::uint32_t lastTick_;
    // Declared before the simulated back end, which is built on it and must be destroyed first.
    platform::VirtualClock world_;
    platform::SimulatedD2xx simulated_{world_};
    // Held by pointer because the parts of a unit, and the hooks set in KeepMemoryIn, refer to it
    // by address.
    std::vector<std::unique_ptr<Unit>> units_;
    // The host's read and write time-outs of each open simulated handle.
    std::map<FtHandle, std::pair<std::uint32_t, std::uint32_t>> timeouts_;
};

// The layer keeps a reference to clock and the pointer real, so both must outlive this object. A
// count outside 1 to kMaxInstruments throws std::invalid_argument.
ProgramInstruments::ProgramInstruments(std::size_t count, platform::IClock& clock,
                                       platform::ID2xx* real, const CellModel& cell)
    : layer_(std::make_unique<Layer>(count, clock, real, cell)) {}

// Defined here because Layer must be a complete type where its owner destroys it.
ProgramInstruments::~ProgramInstruments() = default;

platform::ID2xx& ProgramInstruments::D2xx() { return *layer_; }

std::size_t ProgramInstruments::Count() const { return layer_->Count(); }

std::string ProgramInstruments::SerialNumber(std::size_t index) {
    std::string number = std::to_string(index + 1);
    // Index 0 gives KXA90001 and index 11 gives KXA90012. The min keeps the unsigned padding
    // length from wrapping once the number has more than four digits.
    return "KXA9" + std::string(4 - std::min<std::size_t>(number.size(), 4), '0') + number;
}

// Loads each instrument's record from a file named after its serial number, then saves the record
// there whenever its memory is written. An instrument without a file keeps its present record, and
// its file first appears with the first write. Calling it again with another folder loads from
// there and redirects the saving.
void ProgramInstruments::KeepMemoryIn(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < Count(); ++i) {
        Unit& unit = layer_->At(i);
        const std::filesystem::path file = folder / (SerialNumber(i) + ".kos");
        if (std::filesystem::exists(file)) {
            // Read aside first: a file that holds no record leaves the instrument as it is.
            TEnvoptionfile kept;
            if (kept.LoadFromFile(file).IsUsable()) {
                std::ranges::copy(kept.Image(), unit.model.Record().Image().begin());
                // Comes after the copy, so that the model serves the bytes just loaded.
                unit.model.ServeRecord();
            }
        }
        // Set after loading, so the copy above cannot trigger a save. unit is captured by
        // reference and lives as long as the layer; file is a loop local and has to be copied.
        unit.answers.OnMemoryWritten = [&unit, file] {
            try {
                unit.model.Record().SaveToFile(file);
            } catch (const std::exception&) {
                // The instrument works on; its memory is then what the last start read.
            }
        };
    }
}

// This accessor and the two below do not move the world's clock, so they show the state as of the
// last call that did. An index from Count() on throws std::out_of_range.
SimulatedInstrument& ProgramInstruments::Instrument(std::size_t index) {
    return layer_->At(index).instrument;
}

RunModel& ProgramInstruments::Model(std::size_t index) { return layer_->At(index).model; }

DirectAnswers& ProgramInstruments::Answers(std::size_t index) { return layer_->At(index).answers; }

}  // namespace simulator
