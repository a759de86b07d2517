#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "analysis/imp_data_definitions.h"
#include "analysis/impcpx_fit.h"
#include "graph/z_lists.h"
#include "tests/analysis/data/fit_reference.h"

namespace {

using Complex = std::complex<long double>;

// A circuit of the benchmark with its generating values by parameter name. Its impedance is
// written out here with std::complex, apart from the program's circuit language.
struct BenchCircuit {
    const char* equation;
    std::vector<std::pair<std::string, long double>> values;
    Complex (*impedance)(const std::map<std::string, long double>& v, long double w);
};

Complex Capacitor(long double c, long double w) { return 1.0L / Complex(0, w * c); }
Complex Cpe(long double q, long double n, long double w) { return std::pow(Complex(0, w * q), -n); }
Complex Parallel(Complex a, Complex b) { return a * b / (a + b); }

// From 3 to 7 parameters, by their number.
const BenchCircuit& CircuitWith(int parameters) {
    static const BenchCircuit circuits[] = {
        {"R1+R2*C1",
         {{"R1", 50}, {"R2", 200}, {"C1", 2e-6L}},
         [](const std::map<std::string, long double>& v, long double w) {
             return v.at("R1") + Parallel(v.at("R2"), Capacitor(v.at("C1"), w));
         }},
        {"R1+(R2+W1)*C1",
         {{"R1", 10}, {"R2", 100}, {"W1", 40}, {"C1", 2e-5L}},
         [](const std::map<std::string, long double>& v, long double w) {
             const Complex warburg = v.at("W1") / std::sqrt(w) * Complex(1, -1);
             return v.at("R1") + Parallel(v.at("R2") + warburg, Capacitor(v.at("C1"), w));
         }},
        {"R1+R2*C1+R3*C2",
         {{"R1", 10}, {"R2", 100}, {"R3", 1000}, {"C1", 1e-6L}, {"C2", 1e-4L}},
         [](const std::map<std::string, long double>& v, long double w) {
             return v.at("R1") + Parallel(v.at("R2"), Capacitor(v.at("C1"), w)) +
                    Parallel(v.at("R3"), Capacitor(v.at("C2"), w));
         }},
        {"R1+R2*C1+R3*Q1",
         {{"R1", 10}, {"R2", 100}, {"R3", 1000}, {"C1", 1e-6L}, {"Q1", 1e-4L}, {"N1", 0.85L}},
         [](const std::map<std::string, long double>& v, long double w) {
             return v.at("R1") + Parallel(v.at("R2"), Capacitor(v.at("C1"), w)) +
                    Parallel(v.at("R3"), Cpe(v.at("Q1"), v.at("N1"), w));
         }},
        {"R1+R2*Q1+R3*Q2",
         {{"R1", 10},
          {"R2", 100},
          {"R3", 1000},
          {"Q1", 1e-6L},
          {"N1", 0.9L},
          {"Q2", 1e-4L},
          {"N2", 0.8L}},
         [](const std::map<std::string, long double>& v, long double w) {
             return v.at("R1") + Parallel(v.at("R2"), Cpe(v.at("Q1"), v.at("N1"), w)) +
                    Parallel(v.at("R3"), Cpe(v.at("Q2"), v.at("N2"), w));
         }},
    };
    return circuits[parameters - 3];
}

// Noise-free data at `points` frequencies spaced evenly in log from 0.01 Hz to 100 kHz.
std::unique_ptr<TZtextendedList> SpectrumOf(const BenchCircuit& circuit, int points) {
    const std::map<std::string, long double> values(circuit.values.begin(), circuit.values.end());
    auto table = std::make_unique<TZtextendedList>(3, points);
    for (int k = 0; k < points; ++k) {
        const long double f = std::pow(10.0L, -2.0L + 7.0L * k / (points - 1));
        const Complex z = circuit.impedance(values, 2 * std::numbers::pi_v<long double> * f);
        const long double row[] = {z.real(), z.imag(), f};
        table->AddRow(row);
    }
    return table;
}

// The fit's start: every value up to 30 % off, exponents 5 % low.
void SetStart(const BenchCircuit& circuit, TimpFitdata& fit) {
    constexpr long double kFactors[] = {1.25L, 0.8L, 1.2L, 0.75L, 1.28L, 0.78L, 1.22L};
    fit.SetEquation(circuit.equation);
    for (int i = 0; i < fit.Count(); ++i) {
        const std::string& name = fit.Model.Strings(i);
        for (const auto& [known, value] : circuit.values)
            if (known == name)
                fit.SetValue(
                    i + 1, static_cast<double>(value * (name[0] == 'N' ? 0.95L : kFactors[i % 7])));
    }
}

bool EndedOnGeneratingValues(const TimpFitdata& fit, const BenchCircuit& circuit) {
    for (int i = 0; i < fit.Count(); ++i)
        for (const auto& [name, value] : circuit.values)
            if (name == fit.Model.Strings(i) &&
                std::fabs(fit.GetValue(i + 1) - value) > 1e-6L * std::fabs(value))
                return false;
    return true;
}

// One whole fit in optimize mode 0 of a noise-free spectrum from a start up to 30 % off; args:
// parameters (3 to 7), points. Counters: the fit's steps and whether it reached the
// generating values to 1e-6.
void BM_FitCircuit(benchmark::State& state) {
    const BenchCircuit& circuit = CircuitWith(static_cast<int>(state.range(0)));
    const auto data = SpectrumOf(circuit, static_cast<int>(state.range(1)));
    TZtextendedList model(3, data->Count());
    const ImpFitOptions options{};
    Timpfitobject fitter(options);
    TimpFitdata start;
    SetStart(circuit, start);
    TimpFitdata fit;
    for (auto _ : state) {
        fit.Assign(start);
        benchmark::DoNotOptimize(fitter.Fit(fit, fit, model, *data));
    }
    state.counters["steps"] = fit.Iterations;
    state.counters["reached"] = EndedOnGeneratingValues(fit, circuit) ? 1 : 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FitCircuit)->ArgsProduct({{3, 4, 5, 6, 7}, {21, 60}})->Unit(benchmark::kMicrosecond);

// The noise-free data of R1+R2*C1+R3*C2 of the reference tables: 60 frequencies.
const fit_reference::DataSet& FiveParameterSet() {
    for (const fit_reference::DataSet& set : fit_reference::kDataSets)
        if (set.parameters == 5 && !set.noisy) return set;
    return fit_reference::kDataSets[0];
}

// The same circuit written out with std::complex and without checks, evaluated as often as the
// fit evaluates it: one pass per step of BM_FitCircuit/5/60 (its "steps" counter), each
// point with the value and five derivative trials. The ratio to that fit is the cost of the
// checked arithmetic, the parsed form and the fitter's own work.
void BM_FitFiveParameterCircuitReference(benchmark::State& state) {
    const fit_reference::DataSet& set = FiveParameterSet();
    const int passes = static_cast<int>(state.range(0));
    using Complex = std::complex<long double>;
    long double p[5];
    for (int i = 0; i < 5; ++i) p[i] = set.start[i];
    for (auto _ : state) {
        Complex sum = 0;
        for (int pass = 0; pass < passes; ++pass) {
            for (int row = 0; row < set.count; ++row) {
                const long double w = 2 * 3.14159265358979323846L * set.points[row].f;
                for (int k = 0; k <= 5; ++k) {
                    const Complex c1(0, -1 / (w * p[3])), c2(0, -1 / (w * p[4]));
                    sum += p[0] + p[1] * c1 / (p[1] + c1) + p[2] * c2 / (p[2] + c2);
                }
            }
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FitFiveParameterCircuitReference)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
