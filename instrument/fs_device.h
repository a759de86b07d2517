#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "instrument/fastscan_acquisition.h"
#include "instrument/fastscan_device.h"

class Tfastscan;

namespace platform {
class IClock;
}

// A channel's FastScan waveform device: collects a method's levels while the translator
// translates it, turns them into DAC codes relative to the start potential (a sweep, a cyclic
// scan or a level sequence), sets the board's clock, averaging and acquisition length, arms
// it, and after the scan hands every sampled pair to a point handler. Owned by the channel;
// owns its board binding. GUI thread only: every wait pumps events through the clock, which
// is how Abort reaches it.
class TFS_device : public IFastScanDevice, public IFastScanAcquisition {
public:
    static constexpr std::int32_t kMaxWaveformPoints = 65536;
    static constexpr std::int32_t kMaxLevels = 256;
    static constexpr std::int64_t kMaxTotalSamples = 16777216;
    // One DAC code in volts; code 32768 is 0 V.
    static constexpr long double kVoltsPerCode = 0.000125L;

    enum class Kind : std::uint8_t { Sweep = 0, Cyclic = 1, Levels = 2 };
    struct Level {
        std::int32_t durationPoints = 0;
        std::uint32_t code = 0;
    };

    // libraryPath: the board library's absolute path (see Tfastscan).
    TFS_device(platform::IClock& clock, std::filesystem::path libraryPath);
    ~TFS_device() override;
    TFS_device(const TFS_device&) = delete;
    TFS_device& operator=(const TFS_device&) = delete;

    // --- IFastScanDevice ---
    void SetStart(long double value) override;
    void SetEnd(long double value) override;
    void SetStep(long double value) override;
    void SetInterval(long double seconds) override;
    void SetVertex1(long double value) override;
    void SetVertex2(long double value) override;
    void SetScanCount(std::uint16_t count) override;
    // Throws platform::RangeError for more than 256 levels.
    void SetLevelCount(std::uint16_t count) override;
    // Throws platform::RangeError for a level outside 1..256.
    void SetLevel(std::int32_t level, std::int32_t what, long double value) override;

    // round((v + 4.096) x gain / 125 uV), limited to 0..65535.
    std::uint16_t PotentialToDac(long double volts) const;
    // round(gain x v / 125 uV), signed.
    std::int32_t PotentialToSteps(long double volts) const;

    // --- IFastScanAcquisition ---
    // Opens (loading the library on first use) or closes the board.
    void SetActive(bool on) override;
    bool BoardOpen() const override { return boardOpen_; }
    void SetArmAtScanStart(bool on) override { armAtScanStart_ = on; }
    // Builds the waveform, uploads it and configures the board. With ArmAtScanStart set it
    // returns with Busy() set; otherwise it runs the acquisition and delivers at once. Throws
    // platform::RangeError, nothing built or sent, for a waveform beyond the limits: more
    // than 65536 points, a zero step or interval, codes outside 0..65535, more than 16777216
    // samples (scan count x points included).
    void Prepare() override;
    void SetArmed(bool on) override;
    // Waits, pumping events, for the acquisition's buffer (or an abort), then delivers its
    // points to handler.
    void ReadAndDeliver(PointHandler handler) override;
    void Abort() override;
    void SetDacOffset(std::uint16_t offset);
    // The means of both inputs over a 20000-sample acquisition at 1 MHz. False, with first and
    // second as they were, when the board is not open or delivered no point.
    bool MeasureInputAverages(long double& first, long double& second);
    // Busy and delivering cleared: for a run that stopped before its scan started or runs
    // without the board.
    void ClearRunFlags();

    // --- State ---
    bool Busy() const { return busy_; }
    bool Delivering() const { return delivering_; }
    bool ArmAtScanStart() const { return armAtScanStart_; }
    Kind WaveformKind() const { return kind_; }
    std::int32_t WaveformPointCount() const { return waveformPointCount_; }
    std::span<const std::uint16_t> Waveform() const;
    std::int64_t TotalSamples() const { return totalSamples_; }
    std::uint16_t Decimation() const { return decimation_; }
    std::uint16_t ScanCount() const { return scanCount_; }
    std::int32_t PointsReadBack() const { return pointsReadBack_; }
    long double StartValue() const { return startValue_; }
    const Level& LevelAt(std::int32_t level) const;
    // Board settings the service window sets.
    void SetDacFilter(std::int32_t filter) { dacFilter_ = filter; }
    void SetInputSettingsWord(std::int32_t word) { inputSettings_ = word; }
    Tfastscan& Board() { return *board_; }

private:
    // The waveform's codes by kind, each relative to the start potential; throws as Prepare.
    std::vector<std::uint16_t> BuildWaveform();
    std::vector<std::uint16_t> BuildSweep(std::int32_t shift);
    std::vector<std::uint16_t> BuildCyclic(std::int32_t shift);
    std::vector<std::uint16_t> BuildLevels(std::int32_t shift);
    void Configure();
    // Pumps events until the acquisition ended and a buffer is queued, or Abort.
    void AwaitAcquisition();
    void Deliver();
    // One read-back pair (two's complement) to the handler.
    void DeliverSample(std::uint16_t first, std::uint16_t second);

    platform::IClock& clock_;
    std::unique_ptr<Tfastscan> board_;
    Kind kind_ = Kind::Sweep;
    std::int32_t startCode_ = 32768;
    std::int32_t endCode_ = 32768;
    std::int32_t step_ = 0;
    std::int32_t vertex1Code_ = 32768;
    std::int32_t vertex2Code_ = 32768;
    long double pointInterval_ = 0.0L;
    long double startValue_ = 0.0L;
    long double gain_ = 1.0L;
    std::vector<std::uint16_t> waveform_;
    std::array<Level, kMaxLevels> levels_{};
    std::int64_t totalSamples_ = 0;
    std::int32_t pointsReadBack_ = 0;
    std::int32_t adcDivisor_ = 1;
    std::uint16_t levelCount_ = 0;
    std::uint16_t decimation_ = 1;
    std::uint16_t scanCount_ = 1;
    bool abort_ = false;
    PointHandler handler_;
    std::int32_t waveformPointCount_ = 0;
    bool boardOpen_ = false;
    bool armAtScanStart_ = false;
    bool delivering_ = false;
    bool busy_ = false;
    std::int32_t dacFilter_ = 1;
    std::int32_t inputSettings_ = 0;
};
