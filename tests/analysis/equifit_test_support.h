#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>

#include "analysis/equifit_model.h"
#include "analysis/impcpx_fit.h"
#include "data/kxresultfiles_result.h"
#include "graph/z_data.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"

// The equivalent-circuit window's model with its own fit driver, and impedance data of known
// circuits computed here from their textbook formulas.
namespace equifit_test {

using Impedance = std::function<std::complex<double>(double omega)>;

inline Impedance SeriesRL(double r, double l) {
    return [=](double w) { return std::complex<double>(r, w * l); };
}
inline Impedance ParallelRC(double r, double c) {
    return [=](double w) { return r / std::complex<double>(1, w * r * c); };
}
inline Impedance RRC(double r1, double r2, double c) {
    return [=](double w) { return r1 + r2 / std::complex<double>(1, w * r2 * c); };
}

// n points from fLow to fHigh (hertz), evenly on a log scale.
inline void FillLine(TZtLine& line, const Impedance& z, double fLow, double fHigh, int n = 40) {
    line.SetCount(0);
    for (int k = 0; k < n; ++k) {
        const double f = fLow * std::pow(fHigh / fLow, k / double(n - 1));
        const std::complex<double> v = z(2 * M_PI * f);
        line.Append(v.real(), v.imag(), f);
    }
}

// Installs the parameter-set factories (results and analysis sets need them) and resets the
// program-wide state afterwards.
struct SetFactories {
    SetFactories() { InstallParameterSetFactories(ProgramParameterFramework()); }
};

class EquifitTest : public testing::Test {
protected:
    ~EquifitTest() override {
        model.reset();
        ProgramParameterFramework().Reset();
        ProgramChoiceLists().Reset();
    }

    SetFactories factories;  // before anything that makes a parameter set
    ImpFitOptions options;
    Timpfitobject fitter{options};
    std::unique_ptr<ImpFittingModel> model =
        std::make_unique<ImpFittingModel>(fitter, options, nullptr);
};

}  // namespace equifit_test
