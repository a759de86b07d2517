/*
 * Drives an acquisition board through function pointers looked up by name in a shared library at
 * run time. Open has to come first: it fills the pointer table and obtains the board handle, and
 * boardOpen_ then tells the other operations whether they may use either. Settings go straight to
 * the library, while acquired data comes back in buffers that the library lends out. TakeData
 * fetches one such buffer, shows its bytes to a callback and returns it; ReadData builds on that
 * to copy the points into the read-back vector.
 */
#include "instrument/fastscan.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "instrument/fastscan_api.h"
#include "platform/scope_exit.h"

namespace {

// The middle of the 16-bit code range, 65536 / 2.
constexpr std::uint16_t kWaveformDacOffset = 32768;
constexpr std::uint16_t kDivideBy16 = 0x0004;
constexpr std::uint16_t kDivideBy4 = 0x0008;
constexpr std::int32_t kWindowedAveraging = 5;
constexpr std::int32_t kNoAveraging = 1;
// Two 16-bit words. It has to equal the size of FastScanSample, because ReadData copies the raw
// bytes over an array of that type.
constexpr std::size_t kBytesPerPoint = 4;

// Binds one entry point; false when the library lacks it.
template <typename Function>
bool Bind(const platform::SharedLibrary& library, const char* name, Function*& slot) {
    // The cast takes its type from the slot, and a symbol lookup carries no signature. The
    // declarations in fastscan_api.h must therefore match the library exactly, or calls would pass
    // their arguments wrongly.
    slot = reinterpret_cast<Function*>(library.Symbol(name));
    return slot != nullptr;
}

}  // namespace

// decltype uses the declarations only for their types and never evaluates them, so the program
// does not have to link against the library.
struct Tfastscan::EntryPoints {
    decltype(&Fastscan_Open) open = nullptr;
    decltype(&Fastscan_Close) close = nullptr;
    decltype(&Fastscan_SetDACWaveformData) setWaveform = nullptr;
    decltype(&Fastscan_SetDACOffset) setDacOffset = nullptr;
    decltype(&Fastscan_SetDACFilter) setDacFilter = nullptr;
    decltype(&Fastscan_SetIInputSettings) setIInput = nullptr;
    decltype(&Fastscan_SetEInputSettings) setEInput = nullptr;
    decltype(&Fastscan_SetDDSFrequency) setDds = nullptr;
    decltype(&Fastscan_SetDACDivisor) setDacDivisor = nullptr;
    decltype(&Fastscan_SetADCDivisor) setAdcDivisor = nullptr;
    decltype(&Fastscan_SetAverageMode) setAverageMode = nullptr;
    decltype(&Fastscan_SetWindowModeParams) setWindow = nullptr;
    decltype(&Fastscan_SetSampleDuration) setSampleDuration = nullptr;
    decltype(&Fastscan_Arm) arm = nullptr;
    decltype(&Fastscan_UnArm) unArm = nullptr;
    decltype(&Fastscan_Trigger) trigger = nullptr;
    decltype(&Fastscan_Abort) abort = nullptr;
    decltype(&Fastscan_IsAcquiringData) isAcquiring = nullptr;
    decltype(&Fastscan_GetDataBufferQueueCount) queueCount = nullptr;
    decltype(&Fastscan_GetNextDataBuffer) nextBuffer = nullptr;
    decltype(&Fastscan_GetDataStart) dataStart = nullptr;
    decltype(&Fastscan_GetDataEnd) dataEnd = nullptr;
    decltype(&Fastscan_ReleaseDataBuffer) releaseBuffer = nullptr;
    // Bound so that a library without them counts as missing; the program does not call them.
    decltype(&Fastscan_ResetDevice) resetDevice = nullptr;
    decltype(&Fastscan_ListDevices) listDevices = nullptr;
    decltype(&Fastscan_GetDACWaveformData) getWaveform = nullptr;
    decltype(&Fastscan_GetDACWaveformMaxLength) waveformMaxLength = nullptr;
    decltype(&Fastscan_SetDACOutput75) setOutput75 = nullptr;
    decltype(&Fastscan_GetMaxSampleLimit) maxSampleLimit = nullptr;
    decltype(&Fastscan_GetMaxNumDataBuffers) maxBuffers = nullptr;
    decltype(&Fastscan_SetMaxNumDataBuffers) setMaxBuffers = nullptr;
    decltype(&Fastscan_IsArmed) isArmed = nullptr;
    decltype(&Fastscan_GetTransferProgress) transferProgress = nullptr;
    decltype(&Fastscan_ReadDataBuffer) readBuffer = nullptr;

    // Stops at the first name that is not found, leaving the later slots null. A table for which
    // this returned false must not be used; Open discards it.
    bool BindAll(const platform::SharedLibrary& l) {
        return Bind(l, "Fastscan_Open", open) && Bind(l, "Fastscan_Close", close) &&
               Bind(l, "Fastscan_SetDACWaveformData", setWaveform) &&
               Bind(l, "Fastscan_SetDACOffset", setDacOffset) &&
               Bind(l, "Fastscan_SetDACFilter", setDacFilter) &&
               Bind(l, "Fastscan_SetIInputSettings", setIInput) &&
               Bind(l, "Fastscan_SetEInputSettings", setEInput) &&
               Bind(l, "Fastscan_SetDDSFrequency", setDds) &&
               Bind(l, "Fastscan_SetDACDivisor", setDacDivisor) &&
               Bind(l, "Fastscan_SetADCDivisor", setAdcDivisor) &&
               Bind(l, "Fastscan_SetAverageMode", setAverageMode) &&
               Bind(l, "Fastscan_SetWindowModeParams", setWindow) &&
               Bind(l, "Fastscan_SetSampleDuration", setSampleDuration) &&
               Bind(l, "Fastscan_Arm", arm) && Bind(l, "Fastscan_UnArm", unArm) &&
               Bind(l, "Fastscan_Trigger", trigger) && Bind(l, "Fastscan_Abort", abort) &&
               Bind(l, "Fastscan_IsAcquiringData", isAcquiring) &&
               Bind(l, "Fastscan_GetDataBufferQueueCount", queueCount) &&
               Bind(l, "Fastscan_GetNextDataBuffer", nextBuffer) &&
               Bind(l, "Fastscan_GetDataStart", dataStart) &&
               Bind(l, "Fastscan_GetDataEnd", dataEnd) &&
               Bind(l, "Fastscan_ReleaseDataBuffer", releaseBuffer) &&
               Bind(l, "Fastscan_ResetDevice", resetDevice) &&
               Bind(l, "Fastscan_ListDevices", listDevices) &&
               Bind(l, "Fastscan_GetDACWaveformData", getWaveform) &&
               Bind(l, "Fastscan_GetDACWaveformMaxLength", waveformMaxLength) &&
               Bind(l, "Fastscan_SetDACOutput75", setOutput75) &&
               Bind(l, "Fastscan_GetMaxSampleLimit", maxSampleLimit) &&
               Bind(l, "Fastscan_GetMaxNumDataBuffers", maxBuffers) &&
               Bind(l, "Fastscan_SetMaxNumDataBuffers", setMaxBuffers) &&
               Bind(l, "Fastscan_IsArmed", isArmed) &&
               Bind(l, "Fastscan_GetTransferProgress", transferProgress) &&
               Bind(l, "Fastscan_ReadDataBuffer", readBuffer);
    }
};

Tfastscan::Tfastscan(std::filesystem::path libraryPath) : libraryPath_(std::move(libraryPath)) {}

// Closes the board while library_ and entries_ still exist, since the close call goes through
// both.
Tfastscan::~Tfastscan() { Close(); }

// Can be called again after a failure: a library that did not load or bind is tried afresh, and
// once it is bound only the opening of the board is repeated.
void Tfastscan::Open() {
    if (entries_ == nullptr) {
        platform::SharedLibrary library(libraryPath_);
        auto entries = std::make_unique<EntryPoints>();
        if (!library.Loaded() || !entries->BindAll(library)) return;
        // Both members are set only after every name was bound, so a non-null entries_ means that
        // the complete table is there. Until then the work is done on locals, which the early
        // return drops.
        library_ = std::move(library);
        entries_ = std::move(entries);
    }
    if (!boardOpen_) boardOpen_ = entries_->open(0, &handle_) == 0;
}

// Keeps the library and its table, so a later Open only has to open the board. A second Close does
// nothing.
void Tfastscan::Close() {
    if (boardOpen_) entries_->close(handle_);
    boardOpen_ = false;
}

// The count passed on is in codes, not bytes. Each upload also resets the DAC offset, so a caller
// wanting another offset must call SetDacOffset afterwards.
void Tfastscan::SetWaveform(std::span<const std::uint16_t> codes) {
    if (!boardOpen_) return;
    entries_->setWaveform(handle_, static_cast<std::int32_t>(codes.size()), codes.data());
    entries_->setDacOffset(handle_, kWaveformDacOffset);
}

void Tfastscan::SetDacOffset(std::uint16_t offset) {
    if (boardOpen_) entries_->setDacOffset(handle_, offset);
}

void Tfastscan::SetDacFilter(std::int32_t filter) {
    if (boardOpen_) entries_->setDacFilter(handle_, filter);
}

void Tfastscan::SetSampleDuration(std::int32_t samples) {
    if (boardOpen_) entries_->setSampleDuration(handle_, samples);
}

void Tfastscan::SetDdsFrequency(double hertz) {
    if (boardOpen_) entries_->setDds(handle_, hertz);
}

void Tfastscan::SetInputSettings(std::uint16_t word) {
    if (!boardOpen_) return;
    // For example, 0x000B loses bit 3 and becomes 0x0003, then gains bit 2 and is sent as 0x0007.
    // The other bits pass through unchanged.
    const auto settings = static_cast<std::uint16_t>((word & ~kDivideBy4) | kDivideBy16);
    entries_->setIInput(handle_, settings);
    entries_->setEInput(handle_, settings);
}

void Tfastscan::SetDivisors(std::uint16_t adcDivisor, std::uint16_t dacDivisor) {
    if (!boardOpen_) return;
    entries_->setDacDivisor(handle_, dacDivisor);
    entries_->setAdcDivisor(handle_, adcDivisor);
}

void Tfastscan::SetAveraging(std::int32_t n) {
    if (!boardOpen_) return;
    if (n > 1) {
        entries_->setAverageMode(handle_, kWindowedAveraging);
        // The library takes the window length less one: n = 8 sends 7 with step 1. An n of 1, 0 or
        // below takes the other branch.
        entries_->setWindow(handle_, n - 1, 1);
    } else {
        entries_->setAverageMode(handle_, kNoAveraging);
    }
}

// Arming comes before the trigger. SetArmed(true) does the first step alone, for an acquisition
// that is not to be triggered from here.
void Tfastscan::ArmAndTrigger() {
    if (!boardOpen_) return;
    entries_->arm(handle_);
    entries_->trigger(handle_);
}

void Tfastscan::SetArmed(bool on) {
    if (!boardOpen_) return;
    if (on)
        entries_->arm(handle_);
    else
        entries_->unArm(handle_);
}

void Tfastscan::Abort() {
    if (boardOpen_) entries_->abort(handle_);
}

bool Tfastscan::IsAcquiring() {
    if (!boardOpen_) return false;
    // Starts as busy, so if the library leaves the value unwritten the acquisition does not pass
    // for finished. A closed board, by contrast, reports false at once.
    std::uint8_t acquiring = 1;
    entries_->isAcquiring(handle_, &acquiring);
    return acquiring != 0;
}

bool Tfastscan::HasData() {
    if (!boardOpen_) return false;
    std::int32_t count = 0;
    entries_->queueCount(handle_, &count);
    return count > 0;
}

void Tfastscan::FlushBuffers() {
    while (HasData()) {
        FastscanBuffer* buffer = nullptr;
        entries_->nextBuffer(handle_, &buffer);
        // Ends the loop when the queue count is positive but no buffer is handed out; otherwise it
        // could spin without releasing anything.
        if (buffer == nullptr) return;
        entries_->releaseBuffer(buffer);
    }
}

// A buffer without usable points still returns true and leaves the read-back vector empty.
bool Tfastscan::ReadData() {
    return TakeData([this](std::span<const std::uint8_t> bytes) {
        const std::size_t points = bytes.size() / kBytesPerPoint;
        // Every point is overwritten, so a buffer of the same size is not cleared first.
        readBack_.resize(points);
        // TakeData passes whole points only, so the byte count fits the resized vector exactly:
        // 4000 bytes fill 1000 samples. With no points the source may be null, which memcpy does
        // not allow even for a length of zero.
        if (points > 0) std::memcpy(readBack_.data(), bytes.data(), bytes.size());
    });
}

// True means that something was queued, not that points arrived: take is also called, with an
// empty span, for a null or empty buffer.
bool Tfastscan::TakeData(const std::function<void(std::span<const std::uint8_t>)>& take) {
    // The second query is made only if the first finds nothing. A closed board fails both, so
    // entries_ is not touched below without an open board.
    if (!HasData() && !HasData()) return false;
    FastscanBuffer* buffer = nullptr;
    entries_->nextBuffer(handle_, &buffer);
    std::size_t points = 0;
    const std::uint8_t* start = nullptr;
    if (buffer != nullptr) {
        start = entries_->dataStart(buffer);
        const std::uint8_t* end = entries_->dataEnd(buffer);
        // Bytes short of a whole point are dropped: a span of 10 bytes gives 2 points, 8 bytes.
        if (start != nullptr && end > start)
            points = std::min<std::size_t>(static_cast<std::size_t>(end - start) / kBytesPerPoint,
                                           kMaxReadBackPoints);
    }
    // The buffer goes back to the board on every path out.
    const platform::ScopeExit release{[this, buffer]() noexcept {
        if (buffer != nullptr) entries_->releaseBuffer(buffer);
    }};
    // The span points into the library's buffer, which is released when this function returns, so
    // take must copy whatever it wants to keep.
    take(std::span<const std::uint8_t>(start, points * kBytesPerPoint));
    return true;
}

// A negative size counts as zero and empties the vector.
void Tfastscan::SetBufferSize(std::int32_t points) {
    readBack_.assign(static_cast<std::size_t>(std::max(points, 0)), FastScanSample{});
}
