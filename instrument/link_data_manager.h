#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The sample pairs of one frequency record: N pairs of two 32-bit values (at most 32), the
// record's second word and the period it measured.
struct Record7Area {
    static constexpr std::size_t kMaxPairs = 32;

    std::uint16_t pairCount = 0;  // N, at most kMaxPairs
    std::uint16_t word2 = 0;
    long double periodS = 0.0L;
    std::array<std::array<std::int32_t, 2>, kMaxPairs> pairs{};
};

// What the reply parser and the despatcher need of the channel's measurement data manager.
// The link declares it because the data manager sits above the instrument folder; the data
// manager implements it. The buffers are the manager's own: the
// parser copies record bytes into them as they come, then calls the operation that reads
// them. GUI thread only.
class ILinkDataManager {
public:
    static constexpr std::size_t kRawRecordBytes = 16;
    static constexpr std::size_t kAcBlockBytes = 192;

    virtual ~ILinkDataManager();

    // The raw point record: words 0 and 1 raw values, bytes 4 and 5 range indices, byte 6
    // status, byte 9 point flags (bit 1 values in 16.16 fixed point, bit 0 point marker).
    virtual std::span<std::uint8_t, kRawRecordBytes> RawRecord() = 0;
    // The secondary record (open-circuit and similar readings; last byte a kind byte).
    virtual std::span<std::uint8_t, kRawRecordBytes> SecondaryRecord() = 0;
    virtual std::span<std::uint8_t, kAcBlockBytes> AcBlock() = 0;
    virtual Record7Area& Record7() = 0;
    virtual void SetHarmonicFactor(long double factor) = 0;
    // Set when the measurement starts.
    virtual bool HarmonicsOn() const = 0;
    virtual std::uint8_t RecordingKind() const = 0;

    virtual void AddRawPoint(std::uint16_t first, std::uint16_t second) = 0;
    // live: refresh the graphs for this point at once.
    virtual void AddRecordPoint(bool live) = 0;
    // kind 1 for the 128-byte record of the second AC form, else 0.
    virtual void AddAcRecord(std::uint8_t kind, bool live) = 0;
    virtual void AddImpedancePoint() = 0;
    virtual void NewCycle(std::uint16_t cycle) = 0;
    virtual void OcpRecord() = 0;
    virtual void BoosterTypeRecord() = 0;
    virtual void ProgressRecord(std::uint8_t n) = 0;
    virtual void PotentialRecord(std::uint16_t raw) = 0;
    virtual void WaveformEndRecord() = 0;
    // A point lost to a bad checksum: the bad-checksum counter and the point counter both
    // advance, so the time stamps of later points stay right.
    virtual void DropBadPoint() = 0;
    virtual void AutoSaveTick() = 0;
    // countedBytes: the point-carrying bytes parsed in this poll.
    virtual void RefreshGraphs(std::uint32_t countedBytes) = 0;
    virtual void MeasurementEnded() = 0;
    // Empties the values of the result being recorded: the FastScan board's read-back, which
    // comes through AddRawPoint next, replaces what the instrument sent during the scan.
    virtual void ClearCurrentLine() = 0;
};

// Keeps the buffers and does nothing else: the data manager of a channel that has none yet,
// so that acknowledgements are still read while no data manager is bound.
class NullLinkDataManager : public ILinkDataManager {
public:
    std::span<std::uint8_t, kRawRecordBytes> RawRecord() override { return raw_; }
    std::span<std::uint8_t, kRawRecordBytes> SecondaryRecord() override { return secondary_; }
    std::span<std::uint8_t, kAcBlockBytes> AcBlock() override { return ac_; }
    Record7Area& Record7() override { return record7_; }
    void SetHarmonicFactor(long double) override {}
    bool HarmonicsOn() const override { return false; }
    std::uint8_t RecordingKind() const override { return 0; }
    void AddRawPoint(std::uint16_t, std::uint16_t) override {}
    void AddRecordPoint(bool) override {}
    void AddAcRecord(std::uint8_t, bool) override {}
    void AddImpedancePoint() override {}
    void NewCycle(std::uint16_t) override {}
    void OcpRecord() override {}
    void BoosterTypeRecord() override {}
    void ProgressRecord(std::uint8_t) override {}
    void PotentialRecord(std::uint16_t) override {}
    void WaveformEndRecord() override {}
    void DropBadPoint() override {}
    void AutoSaveTick() override {}
    void RefreshGraphs(std::uint32_t) override {}
    void MeasurementEnded() override {}
    void ClearCurrentLine() override {}

private:
    std::array<std::uint8_t, kRawRecordBytes> raw_{};
    std::array<std::uint8_t, kRawRecordBytes> secondary_{};
    std::array<std::uint8_t, kAcBlockBytes> ac_{};
    Record7Area record7_;
};
