#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "instrument/point_record.h"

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
// manager implements it. The parser decodes each point record and
// hands it over with the call that takes it; the manager keeps the latest one, which the
// parser builds the next on. The AC block and the impedance area are the manager's own
// buffers: the parser copies their samples into them, then calls the operation that reads
// them. GUI thread only.
class ILinkDataManager {
public:
    static constexpr std::size_t kAcBlockBytes = 192;

    virtual ~ILinkDataManager();

    // The latest point record handed over, with what the manager changed in it since: a record
    // that carries only part of the fields, or only the two raw values, keeps the others.
    virtual const PointRecord& LatestRecord() const = 0;
    virtual std::span<std::uint8_t, kAcBlockBytes> AcBlock() = 0;
    virtual Record7Area& Record7() = 0;
    virtual void SetHarmonicFactor(long double factor) = 0;
    // Set when the measurement starts.
    virtual bool HarmonicsOn() const = 0;
    virtual std::uint8_t RecordingKind() const = 0;

    // A pair of raw values: the latest record with its two words replaced.
    virtual void AddRawPoint(const PointRecord& record) = 0;
    // live: refresh the graphs for this point at once.
    virtual void AddRecordPoint(const PointRecord& record, bool live) = 0;
    // Records that streamed back to back, in their order, each taken as AddRecordPoint(record,
    // false) takes it. taken counts the records handed on, one that throws included, so that
    // the caller knows where the stream goes on.
    virtual void AddRecordPoints(std::span<const PointRecord> records, std::size_t& taken);
    // kind 1 for the 128-byte record of the second AC form, else 0; the block is in AcBlock.
    virtual void AddAcRecord(const PointRecord& record, std::uint8_t kind, bool live) = 0;
    // The block in Record7; record carries its gains, ranges, detector and filter.
    virtual void AddImpedancePoint(const PointRecord& record) = 0;
    virtual void NewCycle(std::uint16_t cycle) = 0;
    virtual void OcpRecord(const OpenCircuitReading& reading) = 0;
    // The instrument's idle report: its readings, and the booster kind in the flags byte.
    virtual void BoosterTypeRecord(const PointRecord& record) = 0;
    virtual void ProgressRecord(std::uint8_t n) = 0;
    virtual void PotentialRecord(std::uint16_t raw) = 0;
    virtual void WaveformEndRecord() = 0;
    // A point lost to a bad checksum: the bad-checksum counter and the point counter both
    // advance, so the time stamps of later points stay right. record is the marked record.
    virtual void DropBadPoint(const PointRecord& record) = 0;
    virtual void AutoSaveTick() = 0;
    // countedBytes: the point-carrying bytes parsed in this poll.
    virtual void RefreshGraphs(std::uint32_t countedBytes) = 0;
    // A poll of a measuring channel read nothing (a pause, a silent instrument): what the run
    // holds back for its journal still goes to disk in time.
    virtual void QuietPoll() = 0;
    virtual void MeasurementEnded() = 0;
    // Empties the values of the result being recorded: the FastScan board's read-back, which
    // comes through AddRawPoint next, replaces what the instrument sent during the scan.
    virtual void ClearCurrentLine() = 0;
};

// Keeps the buffers and the latest record and does nothing else: the data manager of a
// channel that has none yet, so that acknowledgements are still read while no data manager is
// bound.
class NullLinkDataManager : public ILinkDataManager {
public:
    const PointRecord& LatestRecord() const override { return latest_; }
    std::span<std::uint8_t, kAcBlockBytes> AcBlock() override { return ac_; }
    Record7Area& Record7() override { return record7_; }
    void SetHarmonicFactor(long double) override {}
    bool HarmonicsOn() const override { return false; }
    std::uint8_t RecordingKind() const override { return 0; }
    void AddRawPoint(const PointRecord& record) override { latest_ = record; }
    void AddRecordPoint(const PointRecord& record, bool) override { latest_ = record; }
    void AddAcRecord(const PointRecord& record, std::uint8_t, bool) override { latest_ = record; }
    void AddImpedancePoint(const PointRecord& record) override { latest_ = record; }
    void NewCycle(std::uint16_t) override {}
    void OcpRecord(const OpenCircuitReading&) override {}
    void BoosterTypeRecord(const PointRecord& record) override { latest_ = record; }
    void ProgressRecord(std::uint8_t) override {}
    void PotentialRecord(std::uint16_t) override {}
    void WaveformEndRecord() override {}
    void DropBadPoint(const PointRecord& record) override { latest_ = record; }
    void AutoSaveTick() override {}
    void RefreshGraphs(std::uint32_t) override {}
    void QuietPoll() override {}
    void MeasurementEnded() override {}
    void ClearCurrentLine() override {}

private:
    PointRecord latest_;
    std::array<std::uint8_t, kAcBlockBytes> ac_{};
    Record7Area record7_;
};
