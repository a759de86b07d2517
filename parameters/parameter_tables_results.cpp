/*
 * Holds the descriptor rows of the result and analysis sets. The option results table is the entry
 * point for most of them: its flags name child set types, which DescriptorTable maps back to
 * tables in this file, and some of those name further children. Lists of results are not stored as
 * rows here but as a ListCount that names a dynamic list type, whose columns come from
 * DynamicListTemplate. Each function fills a static array on its first call and returns a span
 * over it, so the records must be treated as shared constants.
 */
#include "parameters/parameter_tables.h"
#include "parameters/parameter_tables_rows.h"

using namespace parameter_table_rows;

// Toperationalparameters.
std::span<const p_parrecord> OperationalTable() {
    // clang-format off
    static const p_parrecord kTable[] = {
        String("starttime", 1, 0, ""),
        String("endtime", 2, 0, ""),
        String("serialnumber", 3, 0, ""),
        Integer("software", 4, 0, 0, 0, 0),
        Integer("firmware", 5, 0, 0, 0, 0),
        ListCount("timing", 6, 0, 0, 1, "times").ListChild(),
        Integer("config1", 7, 0, 0, 0, 0),
    };
    // clang-format on
    return kTable;
}

// Toptionresults.
std::span<const p_parrecord> OptionResultsTable() {
    // Each flag brings a child set with the settings of that analysis. Following one chain:
    // Corrosion names set 26, whose last row names set 28, the corrosion results. Row order is
    // separate from Id, so QR comes first although its Id is 10.
    static const p_parrecord kTable[] = {
        String("QR", 10, 0, ""),
        Boolean("Peaks", 1, 0, false).Child(22),
        Boolean("Corrosion", 2, 0, false).Child(26),
        Boolean("Levels", 3, 0, false).Child(23),
        Boolean("ECN", 4, 0, false).Child(27),
        Boolean("Solarcell", 5, 0, false).Child(31),
    };
    return kTable;
}

// Timpedanceanalysisparameters.
std::span<const p_parrecord> ImpedanceAnalysisTable() {
    // Circuit starts with 25 rows of list type 7 and Fit with 3 rows of list type 6. ListChild
    // marks the child as a dynamic list, so the list type, not a set type, decides its columns.
    static const p_parrecord kTable[] = {
        String("Equation", 1, 0, "R1*R2"),
        ListCount("Circuit", 2, 0, 25, 7).ListChild(),
        ListCount("Fit", 3, 0, 3, 6).ListChild(),
        Boolean("Available", 4, 0, false),
        Boolean("Success", 5, 0, false),
        Float("Maxchisquare", 6, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Chisquare", 7, 0, 0, 0, 1E20, "", "0.000###"),
        Integer("Iterations", 8, 0, 0, 0, 20000),
        Integer("fit start", 8, 0, 0, 0, 20000),
        Integer("fit end", 8, 0, 0, 0, 20000),
        Integer("optimize mode", 9, 0, 0, 0, 20000),
        Integer("weight mode", 10, 0, 0, 0, 20000),
        Boolean("allow negative", 11, 0, false),
    };
    return kTable;
}

// Tpeakanalysisparameters, set type 22.
std::span<const p_parrecord> PeakAnalysisTable() {
    // Peakresults and Baseline are output: they start with 0 rows and are hidden. They use list
    // types 9 and 7, and type 7 is the same single integer column that Circuit uses, so a change
    // to that template affects both. The index in a Choice counts from 0, so Width mode and
    // Smoothing start at the second item of their lists.
    static const p_parrecord kTable[] = {
        Choice("Construct from", 1, 0, 15, 0),
        Choice("Find method", 10, 0, 21, 0),
        Choice("Height mode", 2, 0, 16, 0),
        Float("Minimum height", 3, 0, 0.05, 1E-20, 20, "", "0.000###"),
        Choice("Width mode", 4, 0, 19, 1),
        Float("Minimum width", 5, 0, 0.025, 1E-20, 20, "", "0.000###"),
        Integer("Sensitivity", 6, 0, 6, 1, 32, "pnts"),
        Choice("Smoothing", 7, 0, 20, 1),
        ListCount("Peakresults", 8, 0, 0, 9).Hidden().ListChild(),
        ListCount("Baseline", 9, 0, 0, 7).Hidden().ListChild(),
    };
    return kTable;
}

// Tendpointanalysisparameters, set type 23.
std::span<const p_parrecord> EndpointAnalysisTable() {
    // Convert result leads to set 18, which holds the factor and unit of the conversion.
    // Levelresults starts empty and takes its columns from list type 10. Smoothing uses choice
    // list 20, as in the peak analysis, so the two share their items.
    static const p_parrecord kTable[] = {
        Choice("Search for", 1, 0, 17, 0),
        Float("Threshold slope", 3, 0, 0.005, 1E-20, 200000000000, "", "0.000###"),
        Float("Minimum separation", 4, 0, 5, 1E-5, 200000000000, "s", "0.00###"),
        Choice("Value reference", 5, 0, 18, 0),
        Boolean("Convert result", 6, 0, false).Child(18),
        Choice("Smoothing", 7, 0, 20, 1),
        ListCount("Levelresults", 8, 0, 0, 10).Hidden().ListChild(),
    };
    return kTable;
}

// Tcorrosionanalysisparameters, set type 26.
std::span<const p_parrecord> CorrosionAnalysisTable() {
    // Area is in cm^2 here. Area, weight and density all accept 0, so code that divides by one of
    // them has to handle that value itself.
    static const p_parrecord kTable[] = {
        Float("Area", 1, 0, 1, 0, 5000000, "cm^2", "0.0000"),
        Float("Equivalent weight", 2, 0, 1, 0, 5000000, "g", "0.0000"),
        Float("Density", 3, 0, 1, 0, 5000000, "g/cm^3", "0.0000"),
        Boolean("Corrosion results", 4, 0, false).Child(28),
    };
    return kTable;
}

// Tecndcparameters, set types 27 and 75.
std::span<const p_parrecord> parameter_table_rows::EcnDcTable() {
    // Ids run from 21 to 26 and all rows share one HelpId. Because set types 27 and 75 both return
    // this table, an edit here changes both.
    static const p_parrecord kTable[] = {
        Integer("timetype", 21, 1030, 0, 0, 3),
        // The "1" of "10.#" is copied before every shown value (10 s shows as "110"); kept as it
        // always was.
        Float("timesegment", 22, 1030, 10, 1, 10000, "s", "10.#"),
        Integer("freqtype", 23, 1030, 0, 0, 2),
        Integer("memcoef", 24, 1030, 10, 2, 1000),
        Integer("freqwindow", 25, 1030, 0, 0, 5),
        Boolean("freqbaseline", 26, 1030, false),
    };
    return kTable;
}

// Tcorrosionresultdata, set type 28.
std::span<const p_parrecord> parameter_table_rows::CorrosionResultTable() {
    // Three blocks of results, told apart by the prefixes Slope, Tafel and Model. The Tafel and
    // Model blocks list the same seven quantities in the same order, with Ids 3 to 9 and 10 to 16,
    // so a Model Id is the Tafel Id plus 7: Tafel_Rp is 6 and Model_Rp is 13.
    static const p_parrecord kTable[] = {
        Float("Slope_Ecorr", 1, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Slope_Rp", 2, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Tafel_Ecorr", 3, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Tafel_Icorr", 4, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Tafel_Idcorr", 5, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Tafel_Rp", 6, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Tafel_ba", 7, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Tafel_bc", 8, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Tafel_crate", 9, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Model_Ecorr", 10, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Model_Icorr", 11, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Model_Idcorr", 12, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Model_Rp", 13, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Model_ba", 14, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Model_bc", 15, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
        Float("Model_crate", 16, 0, 0.5, 1E-20, 1E20, "", "0.000###"),
    };
    return kTable;
}

// Tsolarcellanalysisparameters, set type 31.
std::span<const p_parrecord> SolarCellAnalysisTable() {
    // Area is in m^2, unlike the cm^2 of the corrosion set, and Jsc and the incident light are per
    // m^2 to match. A cell of 1 cm^2 is therefore 0.0001 here. No row has a prefix, so values are
    // shown in the units given.
    static const p_parrecord kTable[] = {
        Float("Area", 1, 0, 1, 0, 5000000, "m^2", "0.0000"),
        Float("Incident light", 2, 0, 1, 0, 5000000, "W/m^2", "0.000E+00"),
        Float("Isc", 3, 0, 1, 0, 5000000, "A", "0.000E+00"),
        Float("Jsc", 4, 0, 1, 0, 5000000, "A/m^2", "0.000E+00"),
        Float("Eoc", 5, 0, 1, 0, 5000000, "V", "0.0000"),
        Float("E(Pmax)", 6, 0, 1, 0, 5000000, "V", "0.0000"),
        Float("Pmax", 7, 0, 1, 0, 5000000, "W", "0.000E+00"),
        // AA defaults below its own minimum; kept as it always was.
        Float("AA", 8, 0, -1, 0, 5000000, "A", "0.000E+00"),
        Float("BB", 9, 0, 1, 0, 5000000, "V^-1", "0.0000"),
        Float("Rs", 10, 0, 1, 0, 5000000, "Ohm", "0.0000"),
        Float("Rp", 11, 0, 1, 0, 5000000, "Ohm", "0.0000"),
        Float("FF", 12, 0, 1, 0, 5000000, "", "0.000E+00"),
        Float("CE", 13, 0, 1, 0, 5000000, "", "0.000E+00"),
    };
    return kTable;
}

// Tprocessendpoint, set type 18.
std::span<const p_parrecord> parameter_table_rows::ProcessEndpointTable() {
    // The default factor is 1 and both flags are off. The factor's minimum is just above 0, which
    // leaves zero and negative factors outside the limits.
    static const p_parrecord kTable[] = {
        Float("* factor", 1, 0, 1, 1E-20, 1E20, "", "0.000###"),
        Boolean("* time", 2, 0, false),
        Boolean("* charge", 3, 0, false),
        String("unit", 4, 0, "s"),
    };
    return kTable;
}
