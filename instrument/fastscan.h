#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/shared_library.h"

// One sample pair as the board delivers it: the first input's word, then the second's (two's
// complement).
struct FastScanSample {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
};

// The binding of the FastScan acquisition board's library: loads libFastscan.so by its
// absolute path on the first Open, binds its entry points by name, opens the first board and
// offers one call per operation the waveform device needs, plus the read-back buffer of the
// last acquisition. A library that lacks any entry point counts as missing: nothing is
// called, the board stays closed. Owned by TFS_device. GUI thread only.
class Tfastscan {
public:
    static constexpr std::int32_t kMaxReadBackPoints = 16777216;

    // libraryPath: absolute; usually libFastscan.so beside the executable.
    explicit Tfastscan(std::filesystem::path libraryPath);
    ~Tfastscan();
    Tfastscan(const Tfastscan&) = delete;
    Tfastscan& operator=(const Tfastscan&) = delete;

    // Loads the library when not loaded, then opens board 0 when not open.
    void Open();
    void Close();
    bool LibraryLoaded() const { return entries_ != nullptr; }
    bool BoardOpen() const { return boardOpen_; }

    // The calls below do nothing while the board is closed.
    // The waveform, then the DAC offset 32768.
    void SetWaveform(std::span<const std::uint16_t> codes);
    void SetDacOffset(std::uint16_t offset);
    void SetDacFilter(std::int32_t filter);
    void SetSampleDuration(std::int32_t samples);
    void SetDdsFrequency(double hertz);
    // Both inputs get word with bit 2 set and bit 3 cleared.
    void SetInputSettings(std::uint16_t word);
    void SetDivisors(std::uint16_t adcDivisor, std::uint16_t dacDivisor);
    // n > 1: windowed averaging over n samples; else none.
    void SetAveraging(std::int32_t n);
    void ArmAndTrigger();
    void SetArmed(bool on);
    void Abort();
    bool IsAcquiring();
    bool HasData();
    void FlushBuffers();
    // Takes the oldest finished buffer into ReadBack(): min((end - start) div 4, 16777216)
    // points, none when end <= start or the buffer is null. False, the buffer unchanged, when
    // none is queued after asking twice.
    bool ReadData();
    // As ReadData, but take gets the buffer's point bytes (4 a point, two words in host order)
    // where the board holds them, and the buffer goes back to the board after; ReadBack()
    // stays as it was. Nothing is copied: what a whole acquisition costs is reading it once.
    bool TakeData(const std::function<void(std::span<const std::uint8_t>)>& take);

    std::span<const FastScanSample> ReadBack() const { return readBack_; }
    // Replaces the read-back buffer with points zeroed pairs.
    void SetBufferSize(std::int32_t points);
    std::vector<FastScanSample>& ReadBackBuffer() { return readBack_; }

private:
    struct EntryPoints;

    std::filesystem::path libraryPath_;
    platform::SharedLibrary library_;
    std::unique_ptr<EntryPoints> entries_;  // null until every entry point was bound
    bool boardOpen_ = false;
    std::uint32_t handle_ = 0;
    std::vector<FastScanSample> readBack_;
};
