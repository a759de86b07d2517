#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "instrument/fs_device.h"
#include "platform/clock.h"
#include "platform/shared_library.h"

namespace {

constexpr std::int32_t kLevels = 256;
constexpr std::int64_t kSamples = 16777216;  // 256 levels of 65536 points
constexpr std::uint16_t kSignBit = 0x8000;

// The board's buffer of a whole acquisition: 4 bytes a point, words counting up.
std::vector<std::uint8_t> AcquisitionBytes() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kSamples) * 4);
    for (std::int64_t i = 0; i < kSamples; ++i) {
        const auto word = static_cast<std::uint16_t>(i);
        std::memcpy(&bytes[static_cast<std::size_t>(i) * 4], &word, 2);
        std::memcpy(&bytes[static_cast<std::size_t>(i) * 4 + 2], &word, 2);
    }
    return bytes;
}

// The scripted board the tests build, loaded for real (KELVO_FAKE_FASTSCAN is its path).
class FakeBoard {
public:
    FakeBoard() : library_(KELVO_FAKE_FASTSCAN) {}
    bool Loaded() const { return library_.Loaded(); }
    void Queue(const std::vector<std::uint8_t>& bytes) {
        reinterpret_cast<void (*)(const std::uint8_t*, std::int32_t)>(library_.Symbol(
            "FakeFastscan_QueueBuffer"))(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }

private:
    platform::SharedLibrary library_;
};

// Builds the 16777216-sample level sequence (decimated to 65536 waveform points), configures
// the board and delivers the acquisition's points to a counting handler.
void BM_FastScanLevelSequence(benchmark::State& state) {
    FakeBoard board;
    if (!board.Loaded()) {
        state.SkipWithError("the fake board library is not built");
        return;
    }
    const std::vector<std::uint8_t> acquisition = AcquisitionBytes();
    platform::VirtualClock clock;
    TFS_device device(clock, KELVO_FAKE_FASTSCAN);
    device.SetActive(true);
    device.SetArmAtScanStart(true);
    std::int64_t delivered = 0;
    std::uint64_t sum = 0;
    for (auto _ : state) {
        device.SetLevelCount(kLevels);
        device.SetInterval(0.00001L);
        for (std::int32_t i = 1; i <= kLevels; ++i) {
            device.SetLevel(i, 1, 0.001L * i);
            device.SetLevel(i, 0, 0.65536L);
        }
        device.Prepare();
        // The board's acquisition: queued after Prepare, which drops stale buffers.
        state.PauseTiming();
        board.Queue(acquisition);
        state.ResumeTiming();
        device.ReadAndDeliver([&](std::uint16_t first, std::uint16_t second) {
            ++delivered;
            sum += first + second;
        });
    }
    benchmark::DoNotOptimize(sum);
    if (delivered != kSamples * state.iterations()) state.SkipWithError("points lost");
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_FastScanLevelSequence)->Unit(benchmark::kMillisecond);

// The same points turned into offset binary and handed to the same kind of handler from a
// plain array: what delivering costs without the device and the board's library.
void BM_FastScanLevelSequenceReference(benchmark::State& state) {
    const std::vector<std::uint8_t> acquisition = AcquisitionBytes();
    std::vector<std::uint8_t> copy(acquisition.size());
    std::int64_t delivered = 0;
    std::uint64_t sum = 0;
    const std::function<void(std::uint16_t, std::uint16_t)> handler = [&](std::uint16_t first,
                                                                          std::uint16_t second) {
        ++delivered;
        sum += first + second;
    };
    for (auto _ : state) {
        std::memcpy(copy.data(), acquisition.data(), copy.size());
        for (std::size_t at = 0; at < copy.size(); at += 4) {
            std::uint16_t w0 = 0;
            std::uint16_t w1 = 0;
            std::memcpy(&w0, &copy[at], 2);
            std::memcpy(&w1, &copy[at + 2], 2);
            handler(static_cast<std::uint16_t>(0xFFFF - (w0 ^ kSignBit)),
                    static_cast<std::uint16_t>(w1 ^ kSignBit));
        }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(delivered);
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_FastScanLevelSequenceReference)->Unit(benchmark::kMillisecond);

}  // namespace
