/*
 * Describes the columns of each kind of dynamic list and the number of rows such a list starts
 * with. A ListCount row elsewhere names a list type, and that number selects both the template and
 * the initial row count here. Each template is a static array filled on the first request for its
 * type, and the span returned points into it. The two switches are separate, so a new list type
 * needs a case in the first and, if it should not start empty, one in the second.
 */
#include "parameters/parameter_tables.h"
#include "parameters/parameter_tables_rows.h"

using namespace parameter_table_rows;

// Columns are numbered by Id, except "amp", whose Id 3 is what the frequency dialog looks
// for.
std::span<const p_parrecord> DynamicListTemplate(std::uint8_t listType) {
    switch (listType) {
        case 0: {  // offsets of the 32-channel multiplexer
            // One entry is one column, not one list row. The 32 offsets are 32 rows of this single
            // column.
            static const p_parrecord kTable[] = {
                Float("E", 1, 0, 0, -2.001, 2.001, "V", "0.0000"),
            };
            // The span only refers to the array. Without static it would dangle as soon as the
            // function returned.
            return kTable;
        }
        case 1: {  // timing of a result
            static const p_parrecord kTable[] = {
                Float("time", 1, 0, 0.1, 1E-5, 1E9, "s", "0.00"),
            };
            return kTable;
        }
        case 2: {  // potential levels
            static const p_parrecord kTable[] = {
                Float("E", 1, 0, 0, -10, 10, "V", "0.000###"),
                Float("time", 2, 0, 0.1, 1E-5, 1000, "s", "0.######"),
            };
            return kTable;
        }
        case 3: {  // current levels
            static const p_parrecord kTable[] = {
                Float("I", 1, 0, 0, -5, 5, "A", "0.0###"),
                Float("time", 2, 0, 0.1, 5E-5, 1000, "s", "0.0#####"),
            };
            return kTable;
        }
        case 4: {  // frequencies with potential amplitude
            // Milli changes the display only: the default amplitude is stored as 0.01 V and shown
            // as 10 mV.
            static const p_parrecord kTable[] = {
                Float("freq", 1, 0, 1000, 1E-5, 1E7, "Hz", "0."),
                Float("amp", 3, 0, 0.01, 1.5E-5, 1, "V", "0.00#").Milli(),
            };
            return kTable;
        }
        case 5: {  // frequencies with current amplitude
            // Same columns as type 4, but the amplitude is in A: 0.001 is shown as 1 mA.
            static const p_parrecord kTable[] = {
                Float("freq", 1, 0, 1000, 1E-5, 1E7, "Hz", "0."),
                Float("amp", 3, 0, 0.001, 1E-12, 1, "A", "0.0#").Milli(),
            };
            return kTable;
        }
        case 6: {  // equivalent-circuit fit values
            static const p_parrecord kTable[] = {
                String("Par", 1, 0, "R1"),
                Boolean("Fixed", 2, 0, false),
                Float("Value", 3, 0, 10, -1E20, 1E20, "", "0.000E+00"),
                // A fresh row's error of 0 lies below the minimum; kept as it always was.
                Float("Error", 4, 0, 0, 5E-5, 1000, "", "0.00E+00"),
                String("Unit", 5, 0, "ohm"),
            };
            return kTable;
        }
        case 7: {  // circuit code cells, peak baseline
            static const p_parrecord kTable[] = {
                Integer("Cell", 1, 0, 0, -2048, 2048),
            };
            return kTable;
        }
        case 8: {  // analog input channels
            static const p_parrecord kTable[] = {
                String("Id", 1, 0, "channel"),
                Boolean("Plot 2", 2, 0, false),
            };
            return kTable;
        }
        case 9: {  // peak results
            // The X and Y columns may be negative, while height, width and area have a minimum of
            // 0.
            static const p_parrecord kTable[] = {
                Float("Xtop", 1, 0, 0, -2E20, 2E20, "", "0.000"),
                Float("Xleft", 2, 0, 0, -2E20, 2E20, "", "0.000"),
                Float("Xright", 3, 0, 0, -2E20, 2E20, "", "0.000"),
                Float("Xbase", 4, 0, 0, -2E20, 2E20, "", "0.000"),
                Float("Ytop", 5, 0, 0, -2E20, 2E20, "", "0.000"),
                Float("Yleft", 6, 0, 0, -2E20, 2E20, "", "0.000"),
                Float("Yright", 7, 0, 0, -2E20, 2E20, "", "0.000"),
                Float("Ybase", 8, 0, 0, -2E20, 2E20, "", "0.000"),
                Float("height", 9, 0, 0, 0, 2E20, "", "0.000###"),
                Float("width", 10, 0, 0, 0, 2E20, "", "0.000###"),
                Float("area", 11, 0, 0, 0, 2E20, "", "0.000###"),
                Integer("Id", 12, 0, 1, 0, 100000),
            };
            return kTable;
        }
        case 10: {  // level (endpoint) results
            // Unlike in the peak results, height may be negative here.
            static const p_parrecord kTable[] = {
                Integer("index", 1, 0, 1, 0, 100000),
                Float("time", 2, 0, 0, -2E20, 2E20, "", "0.000"),
                Float("height", 3, 0, 0, -2E20, 2E20, "", "0.000"),
                Float("charge", 4, 0, 0, -2E20, 2E20, "", "0.000"),
                Float("value", 5, 0, 0, -2E20, 2E20, "", "0.000"),
                String("text", 6, 0, ""),
                Integer("Id", 7, 0, 1, 0, 100000),
            };
            return kTable;
        }
        case 11: {  // mixed-mode stages
            // Each stage is one row: a choice from list 22, and a Properties cell whose child set
            // 54 holds the stage's parameters.
            static const p_parrecord kTable[] = {
                Choice("Mode", 1, 0, 22, 0),
                String("Properties", 2, 0, "").Child(54),
            };
            return kTable;
        }
        case 12: {  // batch action lines
            // Built like a stage row, with child set 62 holding the parameters of the line.
            static const p_parrecord kTable[] = {
                Choice("Line", 1, 0, 23, 0),
                String("Properties", 2, 0, "").Child(62),
            };
            return kTable;
        }
        default:
            return {};
    }
}

std::int32_t DynamicListInitialRows(std::uint8_t listType) {
    // These counts are independent of the Rows default in a ListCount row: the Fit parameter asks
    // for 3 rows of type 6, which starts with 8 here.
    switch (listType) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 8:
            return 8;
        case 12:
            return 5;
        default:
            // Covers valid types that start empty, such as 7 and 9, as well as unknown ones. Only
            // the template tells them apart.
            return 0;
    }
}
