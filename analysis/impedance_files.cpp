/*
 * Turns measured impedance points into ".z" text and back, saves and loads a fit as a parameter
 * file, and corrects the measured line row by row. Reading cuts the caller's text into string
 * views without copying it, converts them to plain points plus at most one error, and only then
 * does ImportZPlot touch the model. Loading a fit follows the same pattern: everything is checked
 * on a copy before the window's set is assigned. The row operations work in place, so a numeric
 * error midway leaves the earlier rows changed.
 */
#include "analysis/impedance_files.h"

#include <array>
#include <stdexcept>

#include "analysis/equifit_model.h"
#include "analysis/imp_data_definitions.h"
#include "analysis/sc_grids.h"
#include "data/kxresultfiles_result.h"
#include "graph/z_data.h"
#include "numerics/complex_math.h"
#include "parameters/g_parametersets.h"
#include "platform/ascii_text.h"
#include "platform/checked_math.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/rounding.h"
#include "platform/text_encoding.h"

namespace {

// The writer puts this as the last header line and the reader searches for it, so the points of an
// exported file are found right below it. Both sides depend on the exact text.
constexpr std::string_view kColumnHeader =
    "\"  Freq(Hz)    Ampl     Bias   Time(Sec)   Z'(a)    Z''(b)    GD   Err   Range\"";
constexpr std::string_view kEndComments = "End Comments";
// These are eight lines; ZPlotFileText adds the sweep line, the point count and the column header
// to make eleven.
constexpr std::string_view kFileHeader =
    "\"ZPlotW Data File: Version 2.6\"\r\n"
    "\"Modified Data\"\r\n"
    "\"Sweep Frequency: Control Voltage\"\r\n"
    "\"Date: 2-16-2005     Time: 15:39:3\r\n"
    "\"\"\r\n"
    "\"\"\r\n"
    "\"c:\\data\\lopende meting\\aiii192 7.z\"\r\n"
    "\"Frequency\"\r\n";

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // A line end at the very end adds no empty line: "a\r\nb\r\n" gives "a" and "b". An empty line
    // in the middle stays as an empty view.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::size_t FirstDataLine(const std::vector<std::string_view>& lines) {
    // The whole text is searched for the end mark before the column header gets a turn, so the
    // mark wins wherever it stands. When the line found is the last one, the result equals the
    // line count and no points are read.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (platform::SameTextIgnoringCase(lines[i], kEndComments)) return i + 1;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (platform::SameTextIgnoringCase(lines[i], kColumnHeader)) return i + 1;
    return 0;
}

// The first six fields: up to each separator; the tab form's last field runs to the line's end.
std::array<std::string_view, 6> Fields(std::string_view line) {
    const bool comma = line.find(',') != std::string_view::npos;
    const char separator = comma ? ',' : '\t';
    std::array<std::string_view, 6> fields{};
    for (std::string_view& field : fields) {
        const std::size_t end = line.find(separator);
        if (end == std::string_view::npos) {
            // With no separator left, the comma form gives an empty field: "1,2,3" yields "1", "2"
            // and four empty fields. The tab form takes the rest of the line once, and clearing
            // the line leaves the later fields empty.
            field = comma ? std::string_view() : line;
            line = {};
            continue;
        }
        field = line.substr(0, end);
        line.remove_prefix(end + 1);
    }
    return fields;
}

long double FieldValue(std::string_view field, bool doublePrecision) {
    // Tab fields pass through a double and so carry no more than its precision. The error thrown
    // here has the type ParseZPlotText catches, so it becomes the message of the bad line.
    if (doublePrecision) {
        double value = 0;
        if (!platform::TryStrToDouble(field, value))
            throw platform::ConvertError("'" + std::string(field) +
                                         "' is not a valid floating point value");
        return value;
    }
    return platform::StrToFloat(field);
}

void AppendValue(std::string& out, long double v) { out += FormatFitValue(v); }

// Row k of measured := combine(measured row k, simulated row k); the frequency stays.
template <class Combine>
void CombineRows(TZtLine& measured, const TZtLine& simulated, Combine combine) {
    for (std::int32_t k = 1; k <= measured.Count(); ++k) {
        // Both rows are read and combined before the first Put, so a row whose computation throws
        // keeps both of its old parts.
        const TComplex s{simulated.Get(1, k), simulated.Get(2, k)};
        const TComplex z = combine(TComplex{measured.Get(1, k), measured.Get(2, k)}, s);
        measured.Put(1, k, z.Re);
        measured.Put(2, k, z.Im);
    }
}

}  // namespace

std::string ZPlotFileText(const TZtextendedList& measured) {
    const std::int32_t n = measured.Count();
    std::string text(kFileHeader);
    text += "0,3,0,1,";
    // The sweep limits are the frequencies of the first and last rows, rounded to whole numbers
    // and not sorted. An empty list has neither row, so the limits are left out.
    if (n > 0) {
        text += platform::IntToStr(platform::Round(measured.Get(3, 1))) + "," +
                platform::IntToStr(platform::Round(measured.Get(3, n)));
    }
    text += "\r\n" + platform::IntToStr(n) + "\r\n";
    text += std::string(kColumnHeader) + "\r\n";
    for (std::int32_t k = 1; k <= n; ++k) {
        AppendValue(text, measured.Get(3, k));
        // Fixed values fill fields 2 to 4, which the reader checks as numbers and then drops.
        text += ", 3.0000E-02, 2.9270E-01, 2.680000E+00, ";
        AppendValue(text, measured.Get(1, k));
        text += ", ";
        AppendValue(text, measured.Get(2, k));
        // The comma that starts this text also closes field 6; without it the comma form would
        // read Z'' as empty.
        text += ", 0.0000E+00, 0, 5\r\n";
    }
    return text;
}

void ExportZPlot(const std::filesystem::path& path, const TZtextendedList& measured) {
    if (measured.Count() == 0)
        throw std::invalid_argument("nothing was written to " + path.string() +
                                    ": there are no measured points to save");
    platform::WriteFileAtomically(path, ZPlotFileText(measured));
}

ZPlotData ParseZPlotText(std::string_view text) {
    ZPlotData data;
    const std::vector<std::string_view> lines = SplitLines(text);
    for (std::size_t i = FirstDataLine(lines); i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const bool tabForm = lines[i].find(',') == std::string_view::npos;
        const std::array<std::string_view, 6> f = Fields(lines[i]);
        try {
            ZPlotPoint point;
            point.frequency = FieldValue(f[0], tabForm);
            for (std::size_t k = 1; k <= 3; ++k) FieldValue(f[k], tabForm);
            point.re = FieldValue(f[4], tabForm);
            point.im = FieldValue(f[5], tabForm);
            // The point is added only after all six fields have converted, so a bad line
            // contributes nothing.
            data.points.push_back(point);
        } catch (const platform::ConvertError& e) {
            data.error = e.what();
            break;
        }
    }
    return data;
}

std::int32_t ImportZPlot(const std::filesystem::path& path, ImpFittingModel& model) {
    // Reading and parsing finish before the model is touched, so an unreadable file changes
    // nothing. The parsed data hold numbers and an own error string, no views into the temporary
    // bytes.
    const ZPlotData data = ParseZPlotText(platform::ReadFileBytes(path));
    // A file whose first data line is bad has no points but does have an error; it goes on,
    // empties the measured line and throws below.
    if (data.points.empty() && !data.error) return 0;
    TZtLine& measured = model.Measured();
    measured.SetCount(0);
    for (const ZPlotPoint& p : data.points) measured.Append(p.re, p.im, p.frequency);
    if (data.error) throw platform::ConvertError(*data.error);

    const auto n = static_cast<std::int32_t>(data.points.size());
    if (TD_result* result = model.Result()) {
        for (std::int32_t k = 1; k <= n; ++k) {
            result->Put(1, k, measured.Get(1, k));
            result->Put(2, k, measured.Get(2, k));
            result->Put(3, k, measured.Get(3, k));
        }
    }
    return n;
}

void SaveFitResult(const std::filesystem::path& path, ImpFittingModel& model) {
    // The file is written from the set, so without this step it would hold the drawing as it was
    // last stored there.
    model.Grid().StoreCircuit(model.Set());
    model.Set().SaveToFile(path);
}

void LoadFitResult(const std::filesystem::path& path, ImpFittingModel& model) {
    Timpedanceanalysisparameters copy;
    try {
        copy.LoadFromFile(path);
        if (copy.UnreadLines > 0)
            throw std::runtime_error(platform::IntToStr(copy.UnreadLines) +
                                     " of its lines are no fit-result parameter");
        copy.RebuildIndex();
        // Saving writes the count back as 25 but keeps every row, so another count would
        // make a file that reads no more.
        const std::int32_t rows = copy.ParamByName("Circuit").Working.Rows;
        if (rows != kGridSize * kGridSize)
            throw std::runtime_error("its \"Circuit\" list has " + platform::IntToStr(rows) +
                                     " rows, not the " + platform::IntToStr(kGridSize * kGridSize) +
                                     " cells of a drawing");
        // A trial read into scratch fit data brings out values that cannot be used while the
        // window's set is still untouched.
        TimpFitdata probe;
        probe.ReadFromSet(copy);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot load the fit result " + path.string() + ": " + e.what() +
                                 " (choose a file saved as a fit result)");
    }
    // From here on the window changes, in a fixed order: the set first, then the fit data and the
    // drawing taken from it, then the equation from the drawing and the code from the equation.
    model.Set().RebuildIndex();
    model.Set().Assign(copy);
    model.FitData().Available = false;
    model.SetToFitData();
    // The text of a new fit object replaces the status of the previous fit, which does not belong
    // to the loaded values.
    model.FitData().StatusText = TimpFitdata().StatusText;
    // The handler runs before the drawing, EquationText and CircuitCode are renewed, so it should
    // rely only on the set and the fit data.
    if (model.OnParametersChanged) model.OnParametersChanged();
    model.LoadDrawingFromSet();
    model.EquationText = model.Grid().Equation();
    model.CircuitCode = EquationToCDC(model.EquationText);
}

void SwapZForY(TZtLine& measured) {
    for (std::int32_t k = 1; k <= measured.Count(); ++k) {
        const long double re = measured.Get(1, k);
        const long double im = measured.Get(2, k);
        // The sign of the imaginary part is kept: 3 + 4i has m = 25 and becomes 0.12 + 0.16i. A
        // second swap has m = 0.04 and gives 3 + 4i back.
        const long double m = re * re + im * im;
        measured.Put(1, k, CheckedDivide(re, m));
        measured.Put(2, k, CheckedDivide(im, m));
    }
}

void SubtractParallel(TZtLine& measured, const TZtLine& simulated) {
    CombineRows(measured, simulated, [](TComplex m, TComplex s) {
        const long double mm = m.Re * m.Re + m.Im * m.Im;
        const long double ss = s.Re * s.Re + s.Im * s.Im;
        // Both impedances are inverted as z / |z|^2, subtracted and inverted back the same way, so
        // the kept sign of the imaginary part cancels out. For example, measured 2 less a parallel
        // 4 is 0.5 - 0.25 = 0.25, which gives 4. Equal rows leave a difference of 0, which cannot
        // be inverted.
        const TComplex d{CheckedDivide(m.Re, mm) - CheckedDivide(s.Re, ss),
                         CheckedDivide(m.Im, mm) - CheckedDivide(s.Im, ss)};
        const long double dd = d.Re * d.Re + d.Im * d.Im;
        return TComplex{CheckedDivide(d.Re, dd), CheckedDivide(d.Im, dd)};
    });
}

void SubtractSeries(TZtLine& measured, const TZtLine& simulated) {
    CombineRows(measured, simulated, [](TComplex m, TComplex s) {
        return TComplex{m.Re - s.Re, m.Im - s.Im};
    });
}
