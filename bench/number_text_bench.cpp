#include <benchmark/benchmark.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/number_text.h"

namespace {

// Every heap allocation of this program, so that the writers can show what a value costs.
std::atomic<std::int64_t> allocations{0};

}  // namespace

// GCC pairs its own operator new with delete and so takes the free below for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

// Runs `write` over every value in the timed loop and reports the heap allocations per value.
template <class Write>
void WriteValues(benchmark::State& state, const std::vector<long double>& values, Write write) {
    const std::int64_t before = allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        for (long double v : values) benchmark::DoNotOptimize(write(v));
    }
    const auto items = static_cast<std::int64_t>(state.iterations() * values.size());
    state.SetItemsProcessed(items);
    state.counters["allocs_per_value"] = benchmark::Counter(
        static_cast<double>(allocations.load(std::memory_order_relaxed) - before) /
        static_cast<double>(items));
}

constexpr std::size_t kPoints = 100'000;

// Values shaped like stored points: potentials within +-10 V, currents from pA to A of both
// signs, times up to hours; a fixed generator keeps runs comparable.
std::vector<long double> MeasuredValues() {
    std::vector<long double> values;
    values.reserve(kPoints);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<long double>(state >> 11) / static_cast<long double>(1ULL << 53);
    };
    for (std::size_t i = 0; i < kPoints; ++i) {
        switch (i % 3) {
            case 0:
                values.push_back(20.0L * next() - 10.0L);
                break;
            case 1: {
                long double current = next();
                const int decade = static_cast<int>(next() * 12.0L);
                for (int k = 0; k < decade; ++k) current /= 10.0L;
                values.push_back(next() < 0.5L ? -current : current);
                break;
            }
            default:
                values.push_back(3600.0L * next());
                break;
        }
    }
    return values;
}

std::vector<std::string> Texts(std::string (*writer)(long double)) {
    std::vector<std::string> texts;
    texts.reserve(kPoints);
    for (long double v : MeasuredValues()) texts.push_back(writer(v));
    return texts;
}

void BM_FormatExponent(benchmark::State& state) {
    WriteValues(state, MeasuredValues(), [](long double v) { return platform::FormatExponent(v); });
}
BENCHMARK(BM_FormatExponent);

void BM_FloatToStr(benchmark::State& state) {
    WriteValues(state, MeasuredValues(), [](long double v) { return platform::FloatToStr(v); });
}
BENCHMARK(BM_FloatToStr);

// The appending writers into one reused buffer, as the data file and the CSV copy use them.
template <void (*Append)(std::string&, long double)>
void BM_Append(benchmark::State& state) {
    std::string out;
    out.reserve(64);
    WriteValues(state, MeasuredValues(), [&out](long double v) {
        out.clear();
        Append(out, v);
        return out.size();
    });
}
BENCHMARK(BM_Append<&platform::AppendExponentText>)->Name("BM_AppendExponentText");
BENCHMARK(BM_Append<&platform::AppendFloatText>)->Name("BM_AppendFloatText");

void BM_FormatFloatPattern(benchmark::State& state) {
    WriteValues(state, MeasuredValues(),
                [](long double v) { return platform::FormatFloat("0.000#E+00", v); });
}
BENCHMARK(BM_FormatFloatPattern);

// Parses the exponent-form texts that data files hold ("1.23457E-04").
void BM_StrToFloat(benchmark::State& state) {
    const std::vector<std::string> texts = Texts(&platform::FormatExponent);
    for (auto _ : state) {
        for (const std::string& t : texts) benchmark::DoNotOptimize(platform::StrToFloat(t));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_StrToFloat);

// Parses the 15-digit texts of parameter files.
void BM_StrToFloatGeneral(benchmark::State& state) {
    const std::vector<std::string> texts = Texts(&platform::FloatToStr);
    for (auto _ : state) {
        for (const std::string& t : texts) benchmark::DoNotOptimize(platform::StrToFloat(t));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_StrToFloatGeneral);

// References in the same run: the standard library's double conversions of the same values
// with the same digits (double only; the library has no locale-free long double form).
void ToCharsReference(benchmark::State& state, int significantDigits) {
    WriteValues(state, MeasuredValues(), [significantDigits](long double v) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(v),
                                          std::chars_format::scientific, significantDigits - 1);
        return std::string(buffer, result.ptr);
    });
}

void FromCharsReference(benchmark::State& state, std::string (*writer)(long double)) {
    const std::vector<std::string> texts = Texts(writer);
    for (auto _ : state) {
        for (const std::string& t : texts) {
            double value = 0;
            std::from_chars(t.data(), t.data() + t.size(), value);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}

void BM_FormatExponentReference(benchmark::State& state) { ToCharsReference(state, 6); }
BENCHMARK(BM_FormatExponentReference);

// "0.000#E+00" shows at most five significant digits.
void BM_FormatFloatPatternReference(benchmark::State& state) { ToCharsReference(state, 5); }
BENCHMARK(BM_FormatFloatPatternReference);

void BM_StrToFloatReference(benchmark::State& state) {
    FromCharsReference(state, &platform::FormatExponent);
}
BENCHMARK(BM_StrToFloatReference);

void BM_StrToFloatGeneralReference(benchmark::State& state) {
    FromCharsReference(state, &platform::FloatToStr);
}
BENCHMARK(BM_StrToFloatGeneralReference);

}  // namespace
