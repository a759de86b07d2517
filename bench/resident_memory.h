#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"

namespace bench_support {

namespace resident_detail {

// The first run of decimal digits after `label` in the text of a /proc file.
inline std::int64_t NumberAfter(std::string_view text, std::string_view label, const char* path) {
    const std::size_t at = text.find(label);
    const std::size_t first =
        at == std::string_view::npos ? at : text.find_first_of("0123456789", at + label.size());
    const std::size_t end =
        first == std::string_view::npos ? first : text.find_first_not_of("0123456789", first);
    std::int64_t value = 0;
    if (first == std::string_view::npos ||
        !platform::TryStrToIntDecimal(text.substr(first, end - first), value))
        throw platform::FileError(
            "read", path,
            "no number after '" + std::string(label) + "' (is /proc mounted as on Linux?)");
    return value;
}

}  // namespace resident_detail

// Bytes of this process in memory now: the heap, the blocks the graph library maps itself,
// stacks and the touched pages of the program's files (the resident size of /proc/self/statm).
inline std::int64_t ResidentBytes() {
    static const std::int64_t pageBytes = ::sysconf(_SC_PAGESIZE);
    const std::string statm = platform::ReadFileBytes("/proc/self/statm");
    // "size resident shared text lib data dt", in pages.
    return resident_detail::NumberAfter(statm, " ", "/proc/self/statm") * pageBytes;
}

// The kernel's highest ResidentBytes since the process started or since the last
// ResetResidentPeak (VmHWM of /proc/self/status). It sees the peaks between two readings too.
inline std::int64_t PeakResidentBytes() {
    const std::string status = platform::ReadFileBytes("/proc/self/status");
    return resident_detail::NumberAfter(status, "VmHWM:", "/proc/self/status") * 1024;
}

// Lowers the kernel's mark to what is resident now. False where the kernel refuses (before
// Linux 4.0, or a /proc without write access).
inline bool ResetResidentPeak() {
    try {
        platform::AppendToFile("/proc/self/clear_refs", "5");
        return true;
    } catch (const platform::FileError&) {
        return false;
    }
}

// The resident memory a run adds per point it stores: "steady" while the points stream in,
// "peak" the highest mark up to the end of the run, the result saved. Resident memory sees
// the heap and the graph library's mapped blocks alike, which malloc's statistics do not.
class RunMemory {
public:
    // The baseline, taken before the run: malloc first gives its free pages back, or memory an
    // earlier run freed but kept resident would serve this run unseen.
    void Begin() {
        (void)malloc_trim(0);
        peakFromKernel_ = ResetResidentPeak();
        baseline_ = ResidentBytes();
        highest_ = baseline_;
        polls_ = 0;
    }

    // A reading while points stream in; the last one before the run ends gives the steady
    // figure. It costs about 8 us.
    void TakeSteady(std::int64_t storedPoints) {
        const std::int64_t resident = ResidentBytes();
        highest_ = std::max(highest_, resident);
        steady_ = PerPoint(resident, storedPoints);
    }

    // For a loop that polls a run: a reading after every 25th poll, 5 s of a run polled every
    // 200 ms, so that reading costs the timed loop well under 1 %.
    void AfterPoll(std::int64_t storedPoints) {
        if (++polls_ % kPollsPerReading == 0) TakeSteady(storedPoints);
    }

    // The figure of the latest TakeSteady (bytes per stored point).
    double Steady() const { return steady_; }

    // The peak up to now, once the run has ended and its result is saved.
    void TakePeak(std::int64_t storedPoints) {
        highest_ = std::max(highest_, ResidentBytes());
        if (peakFromKernel_) highest_ = std::max(highest_, PeakResidentBytes());
        peak_ = PerPoint(highest_, storedPoints);
    }

    // steady_bytes_per_point, peak_bytes_per_point and their ratio peak_to_steady. Without
    // the kernel's mark the peak is only the highest reading taken, and the label says so.
    void Report(benchmark::State& state) const {
        state.counters["steady_bytes_per_point"] = steady_;
        state.counters["peak_bytes_per_point"] = peak_;
        state.counters["peak_to_steady"] = steady_ > 0 ? peak_ / steady_ : 0;
        if (!peakFromKernel_) state.SetLabel("peak from readings only: VmHWM not resettable");
    }

private:
    static constexpr std::int64_t kPollsPerReading = 25;

    double PerPoint(std::int64_t resident, std::int64_t storedPoints) const {
        return static_cast<double>(resident - baseline_) /
               static_cast<double>(std::max<std::int64_t>(storedPoints, 1));
    }

    bool peakFromKernel_ = false;
    std::int64_t baseline_ = 0;
    std::int64_t highest_ = 0;
    std::int64_t polls_ = 0;
    double steady_ = 0;
    double peak_ = 0;
};

}  // namespace bench_support
