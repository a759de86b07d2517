/*
 * Builds the concrete parameter sets and dynamic lists from static descriptor tables and plugs
 * their makers into the parameter framework. A set type goes through CreateParameterSet to a class
 * whose constructor passes its table to FillParameterSet, and Init on each descriptor then asks
 * the framework for that parameter's child set or list. This comes back to the two makers here, so
 * one constructor call builds a whole tree, depth first. InstallParameterSetFactories therefore
 * has to run before a set with children is built. The analysis sets also carry a type text, which
 * heads their stream form.
 */
#include "parameters/g_parametersets.h"

#include <cstddef>
#include <utility>

#include "parameters/parameter_tables.h"
#include "parameters/service_test_sets.h"
#include "platform/number_text.h"

namespace {

// The data-options list names its rows "channel 1", "channel 2" ... from the start.
constexpr std::uint8_t kAnalogInputListType = 8;

// Has to stay the text that LoadFromStream and LoadFromFile recognise as a first line to skip;
// otherwise the heading written by Tanalysisparameters::SaveToStream would be counted as an unread
// line.
constexpr std::string_view kAnalysisTypePrefix = "AnalysisType=";

}  // namespace

// Turns a descriptor table into the top-level parameters of a set, in table order, which is also
// the order the writers use and a sequential read expects. Inserting or moving a table row
// therefore shifts the positions that Param(i) callers rely on. PathIndex is not built here, so
// ParamByName gives the fallback until RebuildIndex has run.
void FillParameterSet(Tmethodparameters& set, std::span<const p_parrecord> table, bool expandInline,
                      bool listLayout) {
    set.ExpandInline = expandInline;
    set.ListLayout = listLayout;
    // Made at once rather than one Param call at a time.
    set.Parameters.EnsureCount(static_cast<std::int32_t>(table.size()));
    // Parameters are 1-based and the table 0-based: table[0] becomes Param(1), and a table of 5
    // rows ends at Param(5). Init also makes the child set of a row that has one and throws
    // std::logic_error while the factory it needs is unset. A table whose children led back to its
    // own set type would recurse without end.
    for (std::size_t i = 0; i < table.size(); ++i)
        set.Param(static_cast<std::int32_t>(i + 1)).Init(table[i]);
}

// Gives the caller a new, filled set for a set type. Of the types 1 to 78 only 14 has no case,
// because that number marks a dynamic list, which CreateDynamicList makes from a list type
// instead. Each number must agree with the ChildSetType values in the descriptor tables, since a
// changed label would silently attach a different set.
std::unique_ptr<Tmethodparameters> CreateParameterSet(std::uint8_t setType) {
    switch (setType) {
        case 1:
            return std::make_unique<Tmainmethodparameters>();
        case 2:
            return std::make_unique<TBipotmethodparameters>();
        case 3:
            return std::make_unique<TOCPmethodparameters>();
        case 4:
            return std::make_unique<Tsafetymethodparameters>();
        case 5:
            return std::make_unique<Tpretreatmentmethodparameters>();
        case 6:
            return std::make_unique<Tthresholdparameters>();
        case 7:
            return std::make_unique<TthresholdparametersI>();
        case 8:
            return std::make_unique<Tlogtimingparameters>();
        case 9:
            return std::make_unique<Tcurrentrangemethodparameters>();
        case 10:
            return std::make_unique<Tstandbyparameters>();
        case 11:
            return std::make_unique<TstandbyparametersI>();
        case 12:
            return std::make_unique<Tdualcrparameters>();
        case 13:
            return std::make_unique<Tanalogexternparameters>();
        case 15:
            return std::make_unique<Tfeedbackparameters>();
        case 16:
            return std::make_unique<Tfixedgainmethodparameters>();
        case 17:
            return std::make_unique<TdataOptionparameters>();
        case 18:
            return std::make_unique<Tprocessendpoint>();
        case 19:
            return std::make_unique<Treportparameters>();
        case 20:
            return std::make_unique<Tdatareductionparameters>();
        case 21:
            return std::make_unique<Tautosaveparameters>();
        case 24:
            return std::make_unique<Tphaseselection>();
        case 25:
            return std::make_unique<Tpsacurrent>();
        case 27:
            return std::make_unique<Tecndcparameters>();
        case 28:
            return std::make_unique<Tcorrosionresultdata>();
        case 29:
            return std::make_unique<TAUXparameters>();
        case 30:
            return std::make_unique<Titestparameters>();
        case 32:
            return std::make_unique<Tanout2parameters>();
        case 33:
            return std::make_unique<Talphaparameters>();
        case 34:
            return std::make_unique<Tnoisereductionmethodparameters>();
        case 35:
            return std::make_unique<TpBuilderparameters>();
        case 40:
            return std::make_unique<Tmuxmethodparameters>();
        case 41:
            return std::make_unique<Tchannelnr>();
        // The same number as kLevelPropertySetType, by which readers and writers pick out level
        // property sets, so the two have to change together.
        case 54:
            return std::make_unique<Tmixmodeparameters>();
        case 55:
            return std::make_unique<Tmaxvalueparameters>();
        case 57:
            return std::make_unique<Tdigoutsparameters>();
        case 58:
            return std::make_unique<TmaxvalueEparameters>();
        case 59:
            return std::make_unique<TmaxvalueIparameters>();
        case 60:
            return std::make_unique<TmaxvaluedEdtparameters>();
        case 61:
            return std::make_unique<TmaxvaluedIdtparameters>();
        case 62:
            return std::make_unique<Tbatchlineparameters>();
        case 63:
            return std::make_unique<Tpercentparameters>();
        case 64:
            return std::make_unique<TmaxvalueQparameters>();
        case 65:
            return std::make_unique<TEfreqparameters>();
        case 66:
            return std::make_unique<TIfreqparameters>();
        case 67:
            return std::make_unique<Tsequencestartparameters>();
        case 68:
            return std::make_unique<Tsequenceendparameters>();
        case 69:
            return std::make_unique<Tchannelparameters>();
        case 70:
            return std::make_unique<Tdacvalueparameters>();
        case 71:
            return std::make_unique<Tdigoutvalueparameters>();
        case 72:
            return std::make_unique<Teventperiodparameters>();
        case 73:
            return std::make_unique<Tdiginwaitvalueparameters>();
        case 74:
            return std::make_unique<Tmoduleconfig>();
        case 76:
            return std::make_unique<TsweepEparameters>();
        case 77:
            return std::make_unique<TsweepIparameters>();
        case 78:
            return std::make_unique<TsweepZparameters>();
        // Types 22, 23, 26 and 31 are analysis sets. Their constructors take tables of their own
        // rather than DescriptorTable(setType), and set the AnalysisType text as well.
        case 22:
            return std::make_unique<Tpeakanalysisparameters>();
        case 23:
            return std::make_unique<Tendpointanalysisparameters>();
        case 26:
            return std::make_unique<Tcorrosionanalysisparameters>();
        case 31:
            return std::make_unique<Tsolarcellanalysisparameters>();
        // Type 75 shares its class with type 27, so both are filled from DescriptorTable(27) and a
        // change to that table reaches both.
        case 75:
            return std::make_unique<Tecndcparameters>();
        case 36:
            return std::make_unique<TEappliedtestparameters>();
        case 37:
            return std::make_unique<TEstattestparameters>();
        case 38:
            return std::make_unique<TBiStattestparameters>();
        case 39:
            return std::make_unique<TIstattestparameters>();
        case 42:
            return std::make_unique<TPsignaltestparameters>();
        case 43:
            return std::make_unique<Tpgatestparameters>();
        case 44:
            return std::make_unique<Tsignaltestparameters>();
        case 45:
            return std::make_unique<Tperipheraltestparameters>();
        case 46:
            return std::make_unique<Tlogdactestparameters>();
        case 47:
            return std::make_unique<Tcrlowtestparameters>();
        case 48:
            return std::make_unique<Tcrbistattestparameters>();
        case 49:
            return std::make_unique<Tcrhightestparameters>();
        case 50:
            return std::make_unique<Tacctestparameters>();
        case 51:
            return std::make_unique<Tdcmtestparameters>();
        case 52:
            return std::make_unique<Tacmtestparameters>();
        case 53:
            return std::make_unique<Ttraceparameters>();
        case 56:
            return std::make_unique<Tscantestparameters>();
        // Reached for 0, 14 and numbers above 78. Nothing is thrown here, so the caller has to
        // deal with the null.
        default:
            return nullptr;
    }
}

// Makes a list in the order its cells depend on: first the template columns, then the initial
// rows, then the row names. The cell count is rows × columns, so rows cannot be added before the
// template is complete. The result is never null; a list type without descriptors gives a list
// without columns, whose RowCount is 0.
std::unique_ptr<Tdynamiclistparameters> CreateDynamicList(std::uint8_t listType) {
    auto list = std::make_unique<Tdynamiclistparameters>();
    const std::span<const p_parrecord> columns = DynamicListTemplate(listType);
    // GetParameter grows the template by one empty parameter per pass, and Init fills it, so
    // columns[0] becomes column 1.
    for (std::size_t c = 0; c < columns.size(); ++c)
        list->Template.GetParameter(static_cast<std::int32_t>(c + 1)).Init(columns[c]);
    const std::int32_t rows = DynamicListInitialRows(listType);
    // With 3 columns and 2 rows, SetCount makes 6 cells, and cell (1, 2) is item (2 - 1) * 3 + 1 =
    // 4. With 0 rows the list keeps its columns and starts empty. SetCount does not build the path
    // index.
    if (rows > 0) list->SetCount(rows);
    if (listType == kAnalogInputListType) {
        // Column 1 has to be the string parameter that holds the row's name. Only the working text
        // is set: Default is left alone, and rows added later are not named here. RowCount bounds
        // the loop, so Items never reaches past the last cell, where it would show a message and
        // grow the list.
        for (std::int32_t r = 1; r <= list->RowCount(); ++r)
            list->Items(1, r).Working.Text = "channel " + platform::IntToStr(r);
    }
    return list;
}

// Connects the framework to the makers above. Call it at start-up, before the first set with
// children is made, because an unset factory makes Init throw. The other seams, such as
// MethodChangedHook and MessageSink, are left as they are, and calling it again just installs the
// same values.
void InstallParameterSetFactories(ParameterFramework& framework) {
    // The lambdas installed here capture nothing, so the framework may keep them for as long as it
    // lives.
    framework.ParameterSetFactory = [](std::uint8_t setType) {
        return CreateParameterSet(setType);
    };
    framework.DynamicListFactory = [](std::uint8_t listType) {
        return CreateDynamicList(listType);
    };
    // The table Tmainmethodparameters is filled from, so a path missing from an index falls back
    // to the value a new main method starts with. The span does not own the rows; the table has to
    // outlive the framework's use of it.
    framework.MainMethodTable = DescriptorTable(1);
    // The return type has to be spelled out: a deduced one would drop the reference and try to
    // copy a Tmethodparameter, which cannot be copied. The reference is to the one scratch
    // parameter, so the next fallback lookup overwrites what an earlier caller still holds.
    framework.DefaultParameterHook = [](std::string_view path) -> Tmethodparameter& {
        return DefaultParameterByName(path);
    };
}

// Set types 1, 17 and 19 pass expandInline as false explicitly; the other sets filled in these
// constructors use the default from the declaration of FillParameterSet.
Tmainmethodparameters::Tmainmethodparameters() {
    FillParameterSet(*this, DescriptorTable(1), /*expandInline=*/false);
}

// In this and the following numbered sets the DescriptorTable argument is the class's case label
// in CreateParameterSet. The compiler does not check that they match, so a new set needs the same
// number in both places.
TBipotmethodparameters::TBipotmethodparameters() { FillParameterSet(*this, DescriptorTable(2)); }

TOCPmethodparameters::TOCPmethodparameters() { FillParameterSet(*this, DescriptorTable(3)); }

Tsafetymethodparameters::Tsafetymethodparameters() { FillParameterSet(*this, DescriptorTable(4)); }

Tpretreatmentmethodparameters::Tpretreatmentmethodparameters() {
    FillParameterSet(*this, DescriptorTable(5));
}

Tthresholdparameters::Tthresholdparameters() { FillParameterSet(*this, DescriptorTable(6)); }

TthresholdparametersI::TthresholdparametersI() { FillParameterSet(*this, DescriptorTable(7)); }

Tlogtimingparameters::Tlogtimingparameters() { FillParameterSet(*this, DescriptorTable(8)); }

Tcurrentrangemethodparameters::Tcurrentrangemethodparameters() {
    FillParameterSet(*this, DescriptorTable(9));
}

Tstandbyparameters::Tstandbyparameters() { FillParameterSet(*this, DescriptorTable(10)); }

TstandbyparametersI::TstandbyparametersI() { FillParameterSet(*this, DescriptorTable(11)); }

Tdualcrparameters::Tdualcrparameters() { FillParameterSet(*this, DescriptorTable(12)); }

Tanalogexternparameters::Tanalogexternparameters() { FillParameterSet(*this, DescriptorTable(13)); }

Tfeedbackparameters::Tfeedbackparameters() { FillParameterSet(*this, DescriptorTable(15)); }

Tfixedgainmethodparameters::Tfixedgainmethodparameters() {
    FillParameterSet(*this, DescriptorTable(16));
}

TdataOptionparameters::TdataOptionparameters() {
    FillParameterSet(*this, DescriptorTable(17), /*expandInline=*/false);
}

Tprocessendpoint::Tprocessendpoint() { FillParameterSet(*this, DescriptorTable(18)); }

Treportparameters::Treportparameters() {
    FillParameterSet(*this, DescriptorTable(19), /*expandInline=*/false);
}

Tdatareductionparameters::Tdatareductionparameters() {
    FillParameterSet(*this, DescriptorTable(20));
}

Tautosaveparameters::Tautosaveparameters() { FillParameterSet(*this, DescriptorTable(21)); }

Tphaseselection::Tphaseselection() { FillParameterSet(*this, DescriptorTable(24)); }

Tpsacurrent::Tpsacurrent() { FillParameterSet(*this, DescriptorTable(25)); }

// Serves set type 75 as well as 27.
Tecndcparameters::Tecndcparameters() { FillParameterSet(*this, DescriptorTable(27)); }

Tcorrosionresultdata::Tcorrosionresultdata() { FillParameterSet(*this, DescriptorTable(28)); }

TAUXparameters::TAUXparameters() { FillParameterSet(*this, DescriptorTable(29)); }

Titestparameters::Titestparameters() { FillParameterSet(*this, DescriptorTable(30)); }

Tanout2parameters::Tanout2parameters() { FillParameterSet(*this, DescriptorTable(32)); }

Talphaparameters::Talphaparameters() { FillParameterSet(*this, DescriptorTable(33)); }

Tnoisereductionmethodparameters::Tnoisereductionmethodparameters() {
    FillParameterSet(*this, DescriptorTable(34));
}

TpBuilderparameters::TpBuilderparameters() { FillParameterSet(*this, DescriptorTable(35)); }

Tmuxmethodparameters::Tmuxmethodparameters() { FillParameterSet(*this, DescriptorTable(40)); }

Tchannelnr::Tchannelnr() { FillParameterSet(*this, DescriptorTable(41)); }

// Below the top level, the in-use flags of these properties decide what is written, and a reader
// puts a property without a line back to its default. The default values in table 54 therefore
// affect how existing files read.
Tmixmodeparameters::Tmixmodeparameters() { FillParameterSet(*this, DescriptorTable(54)); }

Tmaxvalueparameters::Tmaxvalueparameters() { FillParameterSet(*this, DescriptorTable(55)); }

Tdigoutsparameters::Tdigoutsparameters() { FillParameterSet(*this, DescriptorTable(57)); }

TmaxvalueEparameters::TmaxvalueEparameters() { FillParameterSet(*this, DescriptorTable(58)); }

TmaxvalueIparameters::TmaxvalueIparameters() { FillParameterSet(*this, DescriptorTable(59)); }

TmaxvaluedEdtparameters::TmaxvaluedEdtparameters() { FillParameterSet(*this, DescriptorTable(60)); }

TmaxvaluedIdtparameters::TmaxvaluedIdtparameters() { FillParameterSet(*this, DescriptorTable(61)); }

Tbatchlineparameters::Tbatchlineparameters() { FillParameterSet(*this, DescriptorTable(62)); }

Tpercentparameters::Tpercentparameters() { FillParameterSet(*this, DescriptorTable(63)); }

TmaxvalueQparameters::TmaxvalueQparameters() { FillParameterSet(*this, DescriptorTable(64)); }

TEfreqparameters::TEfreqparameters() { FillParameterSet(*this, DescriptorTable(65)); }

TIfreqparameters::TIfreqparameters() { FillParameterSet(*this, DescriptorTable(66)); }

Tsequencestartparameters::Tsequencestartparameters() {
    FillParameterSet(*this, DescriptorTable(67));
}

Tsequenceendparameters::Tsequenceendparameters() { FillParameterSet(*this, DescriptorTable(68)); }

Tchannelparameters::Tchannelparameters() { FillParameterSet(*this, DescriptorTable(69)); }

Tdacvalueparameters::Tdacvalueparameters() { FillParameterSet(*this, DescriptorTable(70)); }

Tdigoutvalueparameters::Tdigoutvalueparameters() { FillParameterSet(*this, DescriptorTable(71)); }

Teventperiodparameters::Teventperiodparameters() { FillParameterSet(*this, DescriptorTable(72)); }

Tdiginwaitvalueparameters::Tdiginwaitvalueparameters() {
    FillParameterSet(*this, DescriptorTable(73));
}

Tmoduleconfig::Tmoduleconfig() { FillParameterSet(*this, DescriptorTable(74)); }

TsweepEparameters::TsweepEparameters() { FillParameterSet(*this, DescriptorTable(76)); }

TsweepIparameters::TsweepIparameters() { FillParameterSet(*this, DescriptorTable(77)); }

TsweepZparameters::TsweepZparameters() { FillParameterSet(*this, DescriptorTable(78)); }

// Has no set type number, so CreateParameterSet cannot make it and a descriptor cannot name it as
// a child set; code that needs one constructs the class directly. The same holds for
// Toptionresults.
Toperationalparameters::Toperationalparameters() { FillParameterSet(*this, OperationalTable()); }

Toptionresults::Toptionresults() { FillParameterSet(*this, OptionResultsTable()); }

// Puts the analysis type on a line of its own ahead of the normal stream text, for example
// "AnalysisType=Corrosion" and CR LF, then the in-use parameters. The heading is written even when
// no parameter is in use. Assign copies through this text too and relies on the reader skipping
// the first line. SaveToFile leaves the heading out.
void Tanalysisparameters::SaveToStream(std::string& stream) {
    std::string lines;
    // The base version replaces its argument, so it gets a separate string and the heading is put
    // in front afterwards. Without the class qualifier the virtual call would come back to this
    // method and never end.
    Tmethodparameters::SaveToStream(lines);
    stream = std::string(kAnalysisTypePrefix) + AnalysisType + "\r\n" + lines;
}

// Unlike the four analysis sets below, this one has no case in CreateParameterSet and is
// constructed directly.
Timpedanceanalysisparameters::Timpedanceanalysisparameters() {
    AnalysisType = "Impedance";
    FillParameterSet(*this, ImpedanceAnalysisTable());
}

Tpeakanalysisparameters::Tpeakanalysisparameters() {
    // This text goes into the stream as it stands, so changing its spelling or case changes the
    // saved heading. The same applies to the other analysis sets.
    AnalysisType = "Peakanalysis";
    FillParameterSet(*this, PeakAnalysisTable());
}

Tendpointanalysisparameters::Tendpointanalysisparameters() {
    AnalysisType = "Endpointanalysis";
    FillParameterSet(*this, EndpointAnalysisTable());
}

Tcorrosionanalysisparameters::Tcorrosionanalysisparameters() {
    AnalysisType = "Corrosion";
    FillParameterSet(*this, CorrosionAnalysisTable());
}

Tsolarcellanalysisparameters::Tsolarcellanalysisparameters() {
    AnalysisType = "SolarCell";
    FillParameterSet(*this, SolarCellAnalysisTable());
}
