#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "parameters/g_database.h"

// The parameter-set classes: each fills itself from its descriptor table in its constructor
// and changes nothing else, except where its comment says so. Child sets are made by number
// through CreateParameterSet and CreateDynamicList, which InstallParameterSetFactories hands to
// the parameter framework. GUI thread only.

// Sets the two layout flags, then Init-s parameter i from row i of table, in table order.
void FillParameterSet(Tmethodparameters& set, std::span<const p_parrecord> table,
                      bool expandInline = true, bool listLayout = true);

// The set of set type 1..78 (27 and 75 both give Tecndcparameters); none for 0, 14 (dynamic
// lists are made by list type) and every type above 78.
std::unique_ptr<Tmethodparameters> CreateParameterSet(std::uint8_t setType);

// A dynamic list whose template holds the columns of list type 0..12, with its initial rows;
// a type above 12 gives a list without columns and rows.
std::unique_ptr<Tdynamiclistparameters> CreateDynamicList(std::uint8_t listType);

// Installs the two factories, the main method table and the default-parameter fallback in
// framework. The program calls it once at start, before it makes the first set: making a set
// with children without the factories throws. Tests call it in SetUp and framework.Reset() in
// TearDown.
void InstallParameterSetFactories(ParameterFramework& framework);

// Set type 1.
class Tmainmethodparameters : public Tmethodparameters {
public:
    Tmainmethodparameters();
};

// Set type 2.
class TBipotmethodparameters : public Tmethodparameters {
public:
    TBipotmethodparameters();
};

// Set type 3.
class TOCPmethodparameters : public Tmethodparameters {
public:
    TOCPmethodparameters();
};

// Set type 4.
class Tsafetymethodparameters : public Tmethodparameters {
public:
    Tsafetymethodparameters();
};

// Set type 5.
class Tpretreatmentmethodparameters : public Tmethodparameters {
public:
    Tpretreatmentmethodparameters();
};

// Set type 6.
class Tthresholdparameters : public Tmethodparameters {
public:
    Tthresholdparameters();
};

// Set type 7.
class TthresholdparametersI : public Tmethodparameters {
public:
    TthresholdparametersI();
};

// Set type 8.
class Tlogtimingparameters : public Tmethodparameters {
public:
    Tlogtimingparameters();
};

// Set type 9.
class Tcurrentrangemethodparameters : public Tmethodparameters {
public:
    Tcurrentrangemethodparameters();
};

// Set type 10.
class Tstandbyparameters : public Tmethodparameters {
public:
    Tstandbyparameters();
};

// Set type 11.
class TstandbyparametersI : public Tmethodparameters {
public:
    TstandbyparametersI();
};

// Set type 12.
class Tdualcrparameters : public Tmethodparameters {
public:
    Tdualcrparameters();
};

// Set type 13.
class Tanalogexternparameters : public Tmethodparameters {
public:
    Tanalogexternparameters();
};

// Set type 15.
class Tfeedbackparameters : public Tmethodparameters {
public:
    Tfeedbackparameters();
};

// Set type 16.
class Tfixedgainmethodparameters : public Tmethodparameters {
public:
    Tfixedgainmethodparameters();
};

// Set type 17.
class TdataOptionparameters : public Tmethodparameters {
public:
    TdataOptionparameters();
};

// Set type 18.
class Tprocessendpoint : public Tmethodparameters {
public:
    Tprocessendpoint();
};

// Set type 19.
class Treportparameters : public Tmethodparameters {
public:
    Treportparameters();
};

// Set type 20.
class Tdatareductionparameters : public Tmethodparameters {
public:
    Tdatareductionparameters();
};

// Set type 21.
class Tautosaveparameters : public Tmethodparameters {
public:
    Tautosaveparameters();
};

// Set type 24.
class Tphaseselection : public Tmethodparameters {
public:
    Tphaseselection();
};

// Set type 25.
class Tpsacurrent : public Tmethodparameters {
public:
    Tpsacurrent();
};

// Set type 27.
class Tecndcparameters : public Tmethodparameters {
public:
    Tecndcparameters();
};

// Set type 28.
class Tcorrosionresultdata : public Tmethodparameters {
public:
    Tcorrosionresultdata();
};

// Set type 29.
class TAUXparameters : public Tmethodparameters {
public:
    TAUXparameters();
};

// Set type 30.
class Titestparameters : public Tmethodparameters {
public:
    Titestparameters();
};

// Set type 32.
class Tanout2parameters : public Tmethodparameters {
public:
    Tanout2parameters();
};

// Set type 33.
class Talphaparameters : public Tmethodparameters {
public:
    Talphaparameters();
};

// Set type 34.
class Tnoisereductionmethodparameters : public Tmethodparameters {
public:
    Tnoisereductionmethodparameters();
};

// Set type 35.
class TpBuilderparameters : public Tmethodparameters {
public:
    TpBuilderparameters();
};

// Set type 40.
class Tmuxmethodparameters : public Tmethodparameters {
public:
    Tmuxmethodparameters();
};

// Set type 41.
class Tchannelnr : public Tmethodparameters {
public:
    Tchannelnr();
};

// Set type 54.
class Tmixmodeparameters : public Tmethodparameters {
public:
    Tmixmodeparameters();
};

// Set type 55.
class Tmaxvalueparameters : public Tmethodparameters {
public:
    Tmaxvalueparameters();
};

// Set type 57.
class Tdigoutsparameters : public Tmethodparameters {
public:
    Tdigoutsparameters();
};

// Set type 58.
class TmaxvalueEparameters : public Tmethodparameters {
public:
    TmaxvalueEparameters();
};

// Set type 59.
class TmaxvalueIparameters : public Tmethodparameters {
public:
    TmaxvalueIparameters();
};

// Set type 60.
class TmaxvaluedEdtparameters : public Tmethodparameters {
public:
    TmaxvaluedEdtparameters();
};

// Set type 61.
class TmaxvaluedIdtparameters : public Tmethodparameters {
public:
    TmaxvaluedIdtparameters();
};

// Set type 62.
class Tbatchlineparameters : public Tmethodparameters {
public:
    Tbatchlineparameters();
};

// Set type 63.
class Tpercentparameters : public Tmethodparameters {
public:
    Tpercentparameters();
};

// Set type 64.
class TmaxvalueQparameters : public Tmethodparameters {
public:
    TmaxvalueQparameters();
};

// Set type 65.
class TEfreqparameters : public Tmethodparameters {
public:
    TEfreqparameters();
};

// Set type 66.
class TIfreqparameters : public Tmethodparameters {
public:
    TIfreqparameters();
};

// Set type 67.
class Tsequencestartparameters : public Tmethodparameters {
public:
    Tsequencestartparameters();
};

// Set type 68.
class Tsequenceendparameters : public Tmethodparameters {
public:
    Tsequenceendparameters();
};

// Set type 69.
class Tchannelparameters : public Tmethodparameters {
public:
    Tchannelparameters();
};

// Set type 70.
class Tdacvalueparameters : public Tmethodparameters {
public:
    Tdacvalueparameters();
};

// Set type 71.
class Tdigoutvalueparameters : public Tmethodparameters {
public:
    Tdigoutvalueparameters();
};

// Set type 72.
class Teventperiodparameters : public Tmethodparameters {
public:
    Teventperiodparameters();
};

// Set type 73.
class Tdiginwaitvalueparameters : public Tmethodparameters {
public:
    Tdiginwaitvalueparameters();
};

// Set type 74.
class Tmoduleconfig : public Tmethodparameters {
public:
    Tmoduleconfig();
};

// Set type 76.
class TsweepEparameters : public Tmethodparameters {
public:
    TsweepEparameters();
};

// Set type 77.
class TsweepIparameters : public Tmethodparameters {
public:
    TsweepIparameters();
};

// Set type 78.
class TsweepZparameters : public Tmethodparameters {
public:
    TsweepZparameters();
};

// The header of a result: times, serial number, versions and the timing list.
class Toperationalparameters : public Tmethodparameters {
public:
    Toperationalparameters();
};

// The options of a result: its index record text and one switch per analysis, each switch
// carrying its analysis set.
class Toptionresults : public Tmethodparameters {
public:
    Toptionresults();
};

// An analysis set. Its text starts with the line "AnalysisType=" + AnalysisType, so that a
// reader can tell which analysis it holds.
class Tanalysisparameters : public Tmethodparameters {
public:
    Tanalysisparameters() = default;

    std::string AnalysisType;

    // The "AnalysisType=" line, then the parameter lines; the stream is cut to the new text.
    void SaveToStream(std::string& stream) override;
};

// Made directly (not by set type) by the data files, the result objects and the fit window.
class Timpedanceanalysisparameters : public Tanalysisparameters {
public:
    Timpedanceanalysisparameters();
};

// Set type 22.
class Tpeakanalysisparameters : public Tanalysisparameters {
public:
    Tpeakanalysisparameters();
};

// Set type 23.
class Tendpointanalysisparameters : public Tanalysisparameters {
public:
    Tendpointanalysisparameters();
};

// Set type 26.
class Tcorrosionanalysisparameters : public Tanalysisparameters {
public:
    Tcorrosionanalysisparameters();
};

// Set type 31.
class Tsolarcellanalysisparameters : public Tanalysisparameters {
public:
    Tsolarcellanalysisparameters();
};
