/*
 * Turns a method's sweep, cyclic scan or level sequence into 16-bit DAC codes, runs them on the
 * FastScan board and passes the sampled pairs to a handler. The setters store codes, steps and
 * durations, and the last kind chosen decides which builder runs. Prepare builds and checks the
 * waveform, then uploads it and either acquires and delivers at once or leaves that to a later
 * ReadAndDeliver. With the board closed, the waveform itself serves as read-back data. The waits
 * pump events, so abort_ can change in the middle of them.
 */
#include "instrument/fs_device.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "instrument/fastscan.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/rounding.h"
#include "platform/scope_exit.h"

namespace {

constexpr std::int32_t kZeroCode = 32768;
constexpr std::int32_t kMaxCode = 65535;
constexpr long double kDacOffsetVolts = 4.096L;
constexpr long double kMinClockHz = 250000.0L;
constexpr std::int32_t kMaxDivisor = 65535;
constexpr std::int32_t kMaxDecimation = 256;
constexpr double kCalibrationClockHz = 1000000.0;
constexpr std::int32_t kCalibrationSamples = 20000;
constexpr std::uint16_t kSignBit = 0x8000;

[[noreturn]] void Refuse(const std::string& why) {
    throw platform::RangeError("FastScan waveform refused: " + why);
}

void RequireCode(std::int64_t code) {
    if (code < 0 || code > kMaxCode)
        Refuse("DAC code " + std::to_string(code) + " outside 0..65535 (lower the potentials)");
}

void RequirePoints(std::int64_t points) {
    if (points > TFS_device::kMaxWaveformPoints)
        Refuse(std::to_string(points) + " points, the board plays at most 65536 (raise the step)");
}

void RequireSamples(std::int64_t samples) {
    if (samples > TFS_device::kMaxTotalSamples)
        Refuse(std::to_string(samples) +
               " samples, the board takes at most 16777216 (shorten the scan)");
}

}  // namespace

TFS_device::TFS_device(platform::IClock& clock, std::filesystem::path libraryPath)
    : clock_(clock), board_(std::make_unique<Tfastscan>(std::move(libraryPath))) {}

TFS_device::~TFS_device() = default;

// --- IFastScanDevice ---

void TFS_device::SetStart(long double value) {
    // A waveform's origin is code 32768. The real start potential is kept apart in startValue_,
    // and BuildWaveform turns it into the shift taken off the other codes. At gain 1, start 1 V
    // and end 2 V give end code 48768, shift 8000 and a relative end of 40768, which is 1 V above
    // the origin.
    startValue_ = value;
    startCode_ = kZeroCode;
}

void TFS_device::SetEnd(long double value) {
    endCode_ = PotentialToDac(value);
    kind_ = Kind::Sweep;
}

void TFS_device::SetStep(long double value) { step_ = PotentialToSteps(value); }

void TFS_device::SetInterval(long double seconds) { pointInterval_ = seconds; }

void TFS_device::SetVertex1(long double value) {
    vertex1Code_ = PotentialToDac(value);
    kind_ = Kind::Cyclic;
}

void TFS_device::SetVertex2(long double value) { vertex2Code_ = PotentialToDac(value); }

void TFS_device::SetScanCount(std::uint16_t count) { scanCount_ = count; }

void TFS_device::SetLevelCount(std::uint16_t count) {
    if (count > kMaxLevels) Refuse(std::to_string(count) + " levels, the board takes at most 256");
    levelCount_ = count;
    kind_ = Kind::Levels;
}

void TFS_device::SetLevel(std::int32_t level, std::int32_t what, long double value) {
    if (level < 1 || level > kMaxLevels)
        Refuse("level " + std::to_string(level) + " outside 1..256");
    Level& entry = levels_[static_cast<std::size_t>(level - 1)];
    if (what == 1) {
        entry.code = PotentialToDac(value);
        if (level == 1) startValue_ = value;
        return;
    }
    // Durations are kept in points, so SetInterval must come before them, and a later interval
    // does not rescale them. 0.01 s at 0.0001 s per point is stored as 100.
    if (pointInterval_ <= 0.0L) Refuse("a level duration needs the point interval first");
    entry.durationPoints =
        platform::CheckedNarrow<std::int32_t>(platform::Round(value / pointInterval_));
}

std::uint16_t TFS_device::PotentialToDac(long double volts) const {
    const std::int64_t code = platform::Round((volts + kDacOffsetVolts) * gain_ / kVoltsPerCode);
    // The limit applies before the shift is taken off: at gain 1, 5 V would be code 72768 and is
    // held at 65535.
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(code, 0, kMaxCode));
}

std::int32_t TFS_device::PotentialToSteps(long double volts) const {
    return platform::CheckedNarrow<std::int32_t>(platform::Round(gain_ * volts / kVoltsPerCode));
}

// --- Operations ---

void TFS_device::SetActive(bool on) {
    if (on)
        board_->Open();
    else
        board_->Close();
    boardOpen_ = board_->BoardOpen();
}

void TFS_device::Prepare() {
    abort_ = false;
    busy_ = true;
    std::vector<std::uint16_t> codes;
    try {
        // Built into a local vector, so a refused waveform leaves waveform_ as it was; busy_ is
        // cleared before the exception goes on.
        codes = BuildWaveform();
    } catch (...) {
        busy_ = false;
        throw;
    }
    waveform_ = std::move(codes);
    waveformPointCount_ = static_cast<std::int32_t>(waveform_.size());
    abort_ = false;
    if (boardOpen_) {
        board_->SetWaveform(waveform_);
        Configure();
        // busy_ stays set on this way out until ReadAndDeliver or ClearRunFlags clears it; on the
        // others Deliver does.
        if (armAtScanStart_) return;
        board_->ArmAndTrigger();
        AwaitAcquisition();
        board_->ReadData();
        pointsReadBack_ = static_cast<std::int32_t>(board_->ReadBack().size());
        Deliver();
        return;
    }
    // Without the board each code becomes one made-up pair that goes through the same conversion
    // as real data: code 32768 is stored as 16384 and 32768 and reaches the handler as 16383 and
    // 0.
    std::vector<FastScanSample>& readBack = board_->ReadBackBuffer();
    readBack.clear();
    for (std::uint16_t code : waveform_)
        readBack.push_back({static_cast<std::uint16_t>(code / 2), code});
    pointsReadBack_ = waveformPointCount_;
    Deliver();
}

void TFS_device::SetArmed(bool on) { board_->SetArmed(on); }

void TFS_device::ReadAndDeliver(PointHandler handler) {
    handler_ = std::move(handler);
    if (!boardOpen_) {
        pointsReadBack_ = static_cast<std::int32_t>(board_->ReadBack().size());
        Deliver();
        return;
    }
    while (!board_->HasData() && !abort_) clock_.ProcessMessages();
    // A whole acquisition is up to 64 MB: its points go to the handler from the board's own
    // buffer. An abort that left nothing queued delivers nothing.
    delivering_ = true;
    // Runs on every way out, including a handler that throws, so the flags cannot stay set after a
    // delivery.
    const platform::ScopeExit done{[this]() noexcept {
        delivering_ = false;
        busy_ = false;
    }};
    pointsReadBack_ = 0;
    (void)board_->TakeData([this](std::span<const std::uint8_t> bytes) {
        pointsReadBack_ = static_cast<std::int32_t>(bytes.size() / sizeof(FastScanSample));
        if (!handler_) return;
        // The byte count must be a whole number of pairs, as each pass copies a full one. memcpy
        // is used because a byte buffer need not be aligned for FastScanSample.
        for (std::size_t at = 0; at < bytes.size(); at += sizeof(FastScanSample)) {
            FastScanSample sample;
            std::memcpy(&sample, bytes.data() + at, sizeof sample);
            DeliverSample(sample.first, sample.second);
        }
    });
}

void TFS_device::Abort() {
    board_->Abort();
    abort_ = true;
}

void TFS_device::SetDacOffset(std::uint16_t offset) { board_->SetDacOffset(offset); }

bool TFS_device::MeasureInputAverages(long double& first, long double& second) {
    if (!boardOpen_) SetActive(true);
    board_->SetInputSettings(static_cast<std::uint16_t>(inputSettings_));
    board_->SetDacFilter(dacFilter_);
    board_->SetDdsFrequency(kCalibrationClockHz);
    board_->SetDivisors(1, 1);
    // 20000 samples at 1 MHz take 20 ms. The clock, divisors and duration set here replace those
    // of the last waveform; Configure sets them again in the next Prepare with the board open.
    totalSamples_ = kCalibrationSamples;
    board_->SetSampleDuration(kCalibrationSamples);
    board_->FlushBuffers();
    if (!boardOpen_) return false;
    abort_ = false;
    board_->ArmAndTrigger();
    AwaitAcquisition();
    // Leaving here keeps first and second untouched and avoids dividing by a count of 0.
    if (!board_->ReadData() || board_->ReadBack().empty()) return false;
    long double sumFirst = 0.0L;
    long double sumSecond = 0.0L;
    for (const FastScanSample& sample : board_->ReadBack()) {
        sumFirst += 0xFFFF - (sample.first ^ kSignBit);
        sumSecond += sample.second ^ kSignBit;
    }
    const auto count = static_cast<long double>(board_->ReadBack().size());
    first = sumFirst / count;
    second = sumSecond / count;
    return true;
}

void TFS_device::ClearRunFlags() {
    busy_ = false;
    delivering_ = false;
}

std::span<const std::uint16_t> TFS_device::Waveform() const { return waveform_; }

const TFS_device::Level& TFS_device::LevelAt(std::int32_t level) const {
    if (level < 1 || level > kMaxLevels)
        throw platform::RangeError("level " + std::to_string(level) + " outside 1..256");
    return levels_[static_cast<std::size_t>(level - 1)];
}

// --- Building ---

std::vector<std::uint16_t> TFS_device::BuildWaveform() {
    if (pointInterval_ <= 0.0L) Refuse("the point interval must be above 0 s");
    // The clock doubles from 1 / interval until it reaches 250 kHz; the DAC divisor must hold
    // decimation x that factor.
    std::int64_t factor = 1;
    // For 1 ms per point the rate goes from 1000 Hz to 256000 Hz in 8 doublings, so factor is 256.
    // The check inside the loop also ends it for very long intervals: the largest factor let
    // through is 32768, enough for about 0.131 s per point.
    for (long double rate = 1.0L / pointInterval_; rate < kMinClockHz; rate *= 2.0L) {
        factor *= 2;
        if (factor > kMaxDivisor) Refuse("the point interval is too long for the board's clock");
    }
    const std::int32_t shift = PotentialToSteps(startValue_);
    std::vector<std::uint16_t> codes;
    switch (kind_) {
        case Kind::Sweep:
            codes = BuildSweep(shift);
            break;
        case Kind::Cyclic:
            codes = BuildCyclic(shift);
            break;
        case Kind::Levels:
            codes = BuildLevels(shift);
            break;
    }
    // Has to follow the builder, which sets decimation_: factor 512 passes the loop, but with
    // decimation 128 the divisor would be 65536.
    if (factor * decimation_ > kMaxDivisor)
        Refuse("the point interval is too long for the board's clock");
    return codes;
}

std::vector<std::uint16_t> TFS_device::BuildSweep(std::int32_t shift) {
    if (step_ == 0) Refuse("the step is 0");
    const std::int64_t start = startCode_;
    const std::int64_t end = static_cast<std::int64_t>(endCode_) - shift;
    const std::int64_t size = std::llabs(step_);
    const std::int64_t step = end <= start ? -size : size;
    // Integer division keeps the last point from passing the end. From 32768 to 40768 a step of 80
    // gives 101 points; a step of 3000 gives 3 and stops at 38768. An end equal to the start gives
    // a single point.
    const std::int64_t n = std::llabs(end - start) / size + 1;
    RequirePoints(n);
    // The codes run one way from the start, so checking the last one covers them all.
    RequireCode(start + (n - 1) * step);
    std::vector<std::uint16_t> codes(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        codes[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(start + i * step);
    scanCount_ = 1;
    decimation_ = 1;
    totalSamples_ = n;
    return codes;
}

std::vector<std::uint16_t> TFS_device::BuildCyclic(std::int32_t shift) {
    if (step_ == 0) Refuse("the step is 0");
    const std::int64_t step = std::llabs(step_);
    const std::int64_t start = startCode_;
    const std::int64_t v1 = static_cast<std::int64_t>(vertex1Code_) - shift;
    const std::int64_t v2 = static_cast<std::int64_t>(vertex2Code_) - shift;
    const auto steps = [step](std::int64_t a, std::int64_t b) {
        return platform::Round(static_cast<long double>(std::llabs(a - b)) /
                               static_cast<long double>(step));
    };
    // The start counts as the first point of n1. With start 32768, vertices 40768 and 24768 and
    // step 80, the counts are 100, 199 and 99: the codes climb to 40688, fall to 24768 and return
    // to 32688, one step before the start, where the next scan begins.
    const std::int64_t n1 = steps(v1, start);
    const std::int64_t n2 = steps(v1, v2) - 1;
    const std::int64_t n3 = steps(v2, start) - 1;
    RequirePoints(n1 + std::max<std::int64_t>(n2, 0) + std::max<std::int64_t>(n3, 0));
    std::vector<std::int64_t> values;
    std::int64_t value = start;
    std::int64_t k = 0;
    const auto add = [&] {
        values.push_back(value);
        ++k;
    };
    if (n1 > 0) {
        const std::int64_t d = v1 < start ? -step : step;
        add();
        while (k < n1) {
            value += d;
            add();
        }
    }
    if (n2 > 0) {
        const std::int64_t d = v2 < v1 ? -step : step;
        while (k < n1 + n2) {
            value += d;
            add();
        }
    }
    if (n3 > 0) {
        const std::int64_t d = start < v2 ? -step : step;
        // n2 is -1 when vertex 2 lies on vertex 1: the way back then starts one step early.
        while (k < n1 + n2 + n3) {
            value += d;
            add();
        }
    }
    // Checked in 64 bits, since the narrowing to 16-bit codes below would wrap silently.
    for (std::int64_t code : values) RequireCode(code);
    RequireSamples(static_cast<std::int64_t>(scanCount_) * k);
    totalSamples_ = static_cast<std::int64_t>(scanCount_) * k;
    decimation_ = 1;
    return {values.begin(), values.end()};
}

std::vector<std::uint16_t> TFS_device::BuildLevels(std::int32_t shift) {
    std::int64_t total = 0;
    for (std::uint16_t i = 0; i < levelCount_; ++i) {
        const Level& level = levels_[i];
        if (level.durationPoints < 0)
            Refuse("level " + std::to_string(i + 1) + " has a negative duration");
        RequireCode(static_cast<std::int64_t>(level.code) - shift);
        total += level.durationPoints;
    }
    RequireSamples(total);
    // Decimation holds each DAC code for several points so that a long sequence fits the table.
    // 200000 points give 4 and at most 50000 codes; the cap of 256 is enough because 16777216 /
    // 256 is 65536.
    std::int64_t decimation = 1;
    while (total / decimation > kMaxWaveformPoints && decimation < kMaxDecimation) decimation *= 2;
    std::vector<std::uint16_t> codes;
    for (std::uint16_t i = 0; i < levelCount_; ++i) {
        const Level& level = levels_[i];
        const auto code = static_cast<std::uint16_t>(static_cast<std::int64_t>(level.code) - shift);
        // Each level is divided on its own and truncated: at decimation 4, 1001 points become 250
        // codes and 3 points become none.
        codes.insert(codes.end(), static_cast<std::size_t>(level.durationPoints / decimation),
                     code);
    }
    decimation_ = static_cast<std::uint16_t>(decimation);
    totalSamples_ = total;
    scanCount_ = 1;
    return codes;
}

void TFS_device::Configure() {
    board_->SetInputSettings(static_cast<std::uint16_t>(inputSettings_));
    board_->SetDacFilter(dacFilter_);
    std::int32_t k = 1;
    // Must find the same factor as BuildWaveform, whose checks ensure that the interval is above 0
    // and that decimation_ * k fits 16 bits. At 1 ms per point k is 256: the clock runs at 256
    // kHz, and with decimation 1 the DAC divisor brings it back to one code per millisecond.
    for (long double rate = 1.0L / pointInterval_; rate < kMinClockHz; rate *= 2.0L) k *= 2;
    board_->SetDdsFrequency(static_cast<double>(static_cast<long double>(k) / pointInterval_));
    board_->SetDivisors(static_cast<std::uint16_t>(adcDivisor_),
                        static_cast<std::uint16_t>(decimation_ * k));
    board_->SetAveraging(k);
    board_->SetSampleDuration(static_cast<std::int32_t>(totalSamples_));
    board_->FlushBuffers();
}

void TFS_device::AwaitAcquisition() {
    while (board_->IsAcquiring() && !abort_) clock_.ProcessMessages();
    while (!board_->HasData() && !abort_) clock_.ProcessMessages();
}

void TFS_device::Deliver() {
    delivering_ = true;
    const platform::ScopeExit done{[this]() noexcept {
        delivering_ = false;
        busy_ = false;
    }};
    if (!handler_) return;
    for (const FastScanSample& sample : board_->ReadBack())
        DeliverSample(sample.first, sample.second);
}

// Callers check handler_ first. A raw pair of 0 and 0 reaches it as 32767 and 32768.
void TFS_device::DeliverSample(std::uint16_t first, std::uint16_t second) {
    // Both words from two's complement to offset binary, the first one inverted.
    handler_(static_cast<std::uint16_t>(0xFFFF - (first ^ kSignBit)),
             static_cast<std::uint16_t>(second ^ kSignBit));
}
