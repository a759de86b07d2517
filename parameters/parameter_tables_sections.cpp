/*
 * Holds the descriptor rows for the sections of a method, its data handling and report options,
 * the pulse builder, the mixed-mode stages and the batch lines. A switch on the set type selects a
 * block, which fills its static array on first use and returns a span over it. Tables refer to one
 * another only by number, through Child: a batch line (62) leads to the main set (1), and a
 * mixed-mode stage (54) leads to its sweep, limit and frequency sets. Renumbering a case therefore
 * means changing each Child call that names it.
 */
#include "parameters/parameter_tables_rows.h"

namespace parameter_table_rows {

// The result refers to static storage and stays valid after the call. Position in a table is the
// order in which a set creates its parameters, while Id is a separate number, so moving a row
// changes the first but not the second.
std::span<const p_parrecord> MethodSectionTable(std::uint8_t setType) {
    // Cases are grouped by subject, not sorted: 74 comes before 17, and 62 comes after 78. Search
    // for a number before adding it, since a duplicate label does not compile.
    switch (setType) {
        // Method sections.
        case 2: {  // TBipotmethodparameters
            // The three range rows draw on the same choice list 4 and start at its second item,
            // index 1. CR max (Id 4) stands before CR min (Id 3), so an Id can't be worked out
            // from the position.
            static const p_parrecord kTable[] = {
                Float("E offset", 1, 1380, 0.25, -2.5, 2.5, "V", "0.000#"),
                Choice("Current Range", 2, 1390, 4, 1),
                Choice("CR max", 4, 1410, 4, 1),
                Choice("CR min", 3, 1400, 4, 1),
                Choice("Mode", 5, 1415, 8, 0),
            };
            return kTable;
        }
        case 3: {  // TOCPmethodparameters
            // Monitor time goes up to the largest 32-bit signed integer, so adding even 1 to that
            // value in 32-bit arithmetic overflows. The slope limit is stored in V/s and shown in
            // mV/s: its maximum of 65 appears as 65000.
            static const p_parrecord kTable[] = {
                Integer("Monitor time", 1, 1330, 10, 1, 2147483647),
                Integer("Monitor interval", 3, 1340, 1, 1, 600),
                Boolean("Estart wrt OCP", 6, 0, true),
                Boolean("Vtx/End wrt OCP", 7, 0, true),
                Boolean("Estandby wrt OCP", 8, 0, true),
                Boolean("Record real E", 8, 0, false),
                Float("Accept if dE/dt<", 4, 0, 0, 0, 65, "V/s", "0.00#").Milli(),
            };
            return kTable;
        }
        case 4: {  // Tsafetymethodparameters
            // Limits come with a shutoff flag of their own, and Emax and Emin share one. The flags
            // for the two external inputs start off, the others on. The row limits check one value
            // at a time, so they don't keep Emin below Emax.
            static const p_parrecord kTable[] = {
                Float("Cur limit", 1, 0, 1.5, 0, 2.5, "A", "0.0###"),
                Boolean("Cur limit shutoff", 2, 0, true),
                Float("Emax limit", 3, 0, 8, -10, 10, "V", "0.0###"),
                Float("Emin limit", 4, 0, -8, -10, 10, "V", "0.0###"),
                Boolean("E limit shutoff", 5, 0, true),
                Float("Cur max", 6, 0, 3.5, 0, 4.9, "A", "0.0###"),
                Boolean("Cur max shutoff", 7, 0, true),
                Float("Extern 1 max", 8, 0, 5, 0, 5, "V", "0.0###"),
                Boolean("Extern 1 shutoff", 9, 0, false),
                Float("Extern 2 max", 10, 0, 5, 0, 5, "V", "0.0###"),
                Boolean("Extern 2 shutoff", 11, 0, false),
                Float("Temp max", 12, 0, 85, -20, 300, "C", "0.#"),
                Boolean("Temp shutoff", 13, 0, true),
            };
            return kTable;
        }
        case 5: {  // Tpretreatmentmethodparameters
            // Time and potential alternate for the three phases. All six rows carry Id 0, so only
            // the name or the position tells them apart; keep both stable. The times default to 0
            // s.
            static const p_parrecord kTable[] = {
                Integer("t conditioning", 0, 0, 0, 0, 1000, "s"),
                Float("E conditioning", 0, 0, 0, -2.047, 2.047, "V", "0.000"),
                Integer("t deposition", 0, 0, 0, 0, 1000, "s"),
                Float("E deposition", 0, 0, 0, -2.047, 2.047, "V", "0.000"),
                Integer("t equilibration", 0, 0, 0, 0, 1000, "s"),
                Float("E equilibration", 0, 0, 0, -2.047, 2.047, "V", "0.000"),
            };
            return kTable;
        }
        case 6: {  // Tthresholdparameters
            // Both rows accept the same -20 to 20 V, so the order of E min and E max is not
            // guaranteed by their limits.
            static const p_parrecord kTable[] = {
                Float("E max", 1, 1137, 3.5, -20, 20, "V", "0.000"),
                Float("E min", 2, 1139, 0.2, -20, 20, "V", "0.000"),
            };
            return kTable;
        }
        case 7: {  // TthresholdparametersI
            // The current version of set 6, with the same Ids and HelpIds. Values stay in A and
            // are shown in mA: the default of 0.002 appears as 2.
            static const p_parrecord kTable[] = {
                Float("I max", 1, 1137, 0.002, -40, 40, "A", "0.000").Milli(),
                Float("I min", 2, 1139, -0.002, -40, 40, "A", "0.000").Milli(),
            };
            return kTable;
        }
        case 8: {  // Tlogtimingparameters
            static const p_parrecord kTable[] = {
                Choice("Dataspacing", 1, 1330, 25, 1),
                Boolean("High speed", 2, 0, false),
            };
            return kTable;
        }
        case 9: {  // Tcurrentrangemethodparameters
            // Both rows choose from list 3. Max starts at index 0 and Min at index 9, so that list
            // needs at least ten items for the defaults to be valid.
            static const p_parrecord kTable[] = {
                Choice("Max range", 1, 1200, 3, 0),
                Choice("Min range", 2, 1210, 3, 9),
                Boolean("Pre ranging", 3, 1200, true),
            };
            return kTable;
        }
        case 10: {  // Tstandbyparameters
            // These limits equal those of "E applied" in the mixed-mode stage, set 54.
            static const p_parrecord kTable[] = {
                Float("E standby", 1, 1430, 0, -10.92267, 10.92267, "V", "0.000#"),
            };
            return kTable;
        }
        case 11: {  // TstandbyparametersI
            static const p_parrecord kTable[] = {
                // The current standby keeps the potential limits it has always had.
                Float("I standby", 1, 1430, 0, -10.92267, 10.92267, "A", "0.000#"),
            };
            return kTable;
        }
        case 12: {  // Tdualcrparameters
            static const p_parrecord kTable[] = {
                Float("SwitchFreq", 1, 1217, 0, 0, 2000000, "Hz", "0.000##"),
            };
            return kTable;
        }
        case 13: {  // Tanalogexternparameters
            // Three independent flags with overlapping channel ranges. The table itself does not
            // stop more than one from being set.
            static const p_parrecord kTable[] = {
                Boolean("Channels 1-2", 1, 0, false),
                Boolean("Channels 1-4", 2, 0, false),
                Boolean("Channels 1-8", 3, 0, false),
            };
            return kTable;
        }
        case 15: {  // Tfeedbackparameters
            // The minimum is small but above 0, so a compensation of exactly 0 Ohm is outside the
            // limits.
            static const p_parrecord kTable[] = {
                Float("Compensation", 1, 1360, 100, 5E-6, 400000000, "Ohm", "0.0###"),
            };
            return kTable;
        }
        // Both gains are whole numbers from 0 to 15, a range that fits four bits.
        case 16: {  // Tfixedgainmethodparameters
            // clang-format off
            static const p_parrecord kTable[] = {
                Integer("Xgain", 1, 0, 0, 0, 15),
                Integer("Ygain", 2, 0, 0, 0, 15),
                Boolean("Xgain8", 3, 0, false),
                Boolean("Ygain8", 4, 0, false),
                Boolean("FastPGA", 5, 0, false),
            };
            // clang-format on
            return kTable;
        }
        case 24: {  // Tphaseselection
            // Both ends are included, so -180 and 180 are distinct values for the same phase.
            static const p_parrecord kTable[] = {
                Float("phase", 1, 1163, 0, -180, 180, "deg", "0."),
            };
            return kTable;
        }
        case 25: {  // Tpsacurrent
            // Stored in A but shown in microamperes: the default of 1E-6 appears as 1, and the
            // maximum of 10 A as 10000000.
            static const p_parrecord kTable[] = {
                Float("Stripping current", 1, 1169, 1E-6, 1E-10, 10, "A", "0.0##").Micro(),
            };
            return kTable;
        }
        case 29: {  // TAUXparameters
            // The speed is a percentage, not a rate. Its maximum lies slightly above 100, so a
            // full-scale value that rounding turns into 100.000001 still fits. The last two rows
            // are not in Id order: 6 comes before 5.
            static const p_parrecord kTable[] = {
                Integer("Purging period", 1, 1510, 0, 0, 10000, "s"),
                Boolean("Stirrer pretreatment", 2, 1520, false),
                Float("RDE speed", 3, 1530, 0, 0, 100.00001, "%", "0.##"),
                Integer("New drops at start", 4, 1535, 0, 0, 10000),
                Boolean("Trigger each pnt", 6, 1520, false),
                Boolean("InvertDig polarity", 5, 1520, false),
            };
            return kTable;
        }
        case 30: {  // Titestparameters
            // WE_load alone goes below zero, down to -2, so it can't be kept in an unsigned type.
            static const p_parrecord kTable[] = {
                Integer("WE_load", 1, 0, 3, -2, 10),
                Integer("WE2_load", 2, 0, 3, 0, 10),
                Integer("InputMUX", 3, 0, 1, 0, 15),
                Integer("OutputMUX", 4, 0, 1, 0, 15),
            };
            return kTable;
        }
        case 32: {  // Tanout2parameters
            // The maximum Level again leaves a little room above the round number 4. The period is
            // stored in seconds and shown in milliseconds, so its maximum of 500 appears as
            // 500000.
            static const p_parrecord kTable[] = {
                Float("Level", 1, 1530, 1, 0, 4.00001, "V", "0.0##"),
                Float("Pulse period", 2, 1535, 0, 0, 500, "s", "0.00").Milli(),
            };
            return kTable;
        }
        case 33: {  // Talphaparameters
            // A plain ratio without unit. The default of 0.4 is the middle of the range: (0.125 +
            // 0.675) / 2.
            static const p_parrecord kTable[] = {
                Float("Value", 1, 1530, 0.4, 0.125, 0.675, "", "0.000"),
            };
            return kTable;
        }
        case 34: {  // Tnoisereductionmethodparameters
            // The minimum of 0.01 s keeps a zero-length period outside the limits.
            static const p_parrecord kTable[] = {
                Float("Acquisition period", 1, 1217, 2, 0.01, 60, "s", "0.0#"),
            };
            return kTable;
        }
        case 40: {  // Tmuxmethodparameters
            // The upper limit of 64 channels matches the highest channel in set 69, which a batch
            // line uses; change the two together.
            static const p_parrecord kTable[] = {
                Integer("Channels", 1, 0, 3, 1, 64),
                Integer("Equilibrium time", 2, 0, 5, 1, 100, "s"),
            };
            return kTable;
        }
        case 41: {  // Tchannelnr
            // This count may reach 96, more than the 64 channels of set 40, so the two are not
            // interchangeable.
            static const p_parrecord kTable[] = {
                Integer("Nchannels", 1, 1163, 32, 1, 96),
            };
            return kTable;
        }
        case 74: {  // Tmoduleconfig
            static const p_parrecord kTable[] = {
                Boolean("PDA", 1, 1550, false),
            };
            return kTable;
        }
        // Data handling and report.
        case 17: {  // TdataOptionparameters
            // Two analog inputs are described side by side: a name ending in 2 belongs to the
            // second, and both have the same coefficient defaults, 0, 1, 0, 0 for A to D.
            // AnalogInputData is a list of type 8 with 8 rows. Ids have gaps, going from 18 to 21
            // and from 24 to 31. Area, Equivalent Weight and Density accept 0, so a division by
            // one of them needs its own check.
            static const p_parrecord kTable[] = {
                String("AnalogInputTitle", 1, 0, "Peripheral Port"),
                String("AnalogInputYlabel", 2, 0, "Volt"),
                String("AnalogInputTitle2", 3, 0, "Peripheral Port"),
                String("AnalogInputYlabel2", 4, 0, "Volt"),
                ListCount("AnalogInputData", 5, 0, 8, 8).ListChild(),
                Choice("A_Transform", 6, 0, 6, 0),
                Choice("A_Transform2", 7, 0, 6, 0),
                Float("A_A", 8, 0, 0, -1E20, 1E20, "", "0.0####"),
                Float("A_B", 9, 0, 1, -1E20, 1E20, "", "0.0####"),
                Float("A_C", 10, 0, 0, -1E20, 1E20, "", "0.0####"),
                Float("A_D", 11, 0, 0, -1E20, 1E20, "", "0.0####"),
                Float("A_A2", 12, 0, 0, -1E20, 1E20, "", "0.0####"),
                Float("A_B2", 13, 0, 1, -1E20, 1E20, "", "0.0####"),
                Float("A_C2", 14, 0, 0, -1E20, 1E20, "", "0.0####"),
                Float("A_D2", 15, 0, 0, -1E20, 1E20, "", "0.0####"),
                Float("E_correction", 16, 0, 0, -5, 5, "", "0.0000"),
                Float("Area", 17, 0, 1, 0, 1E20, "cm^2", "0.0000"),
                Float("Cap0", 18, 0, 1E-6, 0, 1E20, "F", "0.0000"),
                Float("Equivalent Weight", 21, 0, 27.9, 0, 5000000, "g/eq", "0.0000"),
                Float("Density", 22, 0, 7.86, 0, 5000000, "g/cm^3", "0.0000"),
                Float("Ba", 23, 0, 0.1, 0, 1, "100mV/dec", "0.0000"),
                Float("Bc", 24, 0, 0.1, 0, 1, "100mV/dec", "0.0000"),
                Float("NominalCharge", 31, 0, 1, -1E20, 1E20, "C", "0.0000"),
            };
            return kTable;
        }
        case 19: {  // Treportparameters
            static const p_parrecord kTable[] = {
                String("Remarks", 1, 1020, ""),
                String("Process data", 2, 1020, ""),
            };
            return kTable;
        }
        case 20: {  // Tdatareductionparameters
            // The maximum of 65535 is the largest unsigned 16-bit value. The longest interval,
            // 36000 s, is ten hours, and the default is one minute.
            static const p_parrecord kTable[] = {
                Integer("average every", 1, 1480, 1, 1, 65535, "pnts"),
                Boolean("no averaging", 2, 1490, false),
                Float("min E delta", 3, 1163, 0, -20, 20, "V", "0.0000"),
                Float("min I delta", 4, 1163, 0, -40, 40, "A", "0.00E+00"),
                Float("max interval", 5, 1163, 60, 0.001, 36000, "s", "0.###"),
            };
            return kTable;
        }
        case 21: {  // Tautosaveparameters
            // The default of 3600 s is one hour. Both counts accept 0, so code that divides by
            // them or uses them as a period has to treat 0 separately. The last row has Id 2,
            // which the first three rows skip.
            static const p_parrecord kTable[] = {
                String("filename", 1, 1470, "databackup"),
                Integer("save every", 3, 1480, 3600, 0, 1000000, "s"),
                Integer("nth cycle", 4, 1480, 0, 0, 1000000, "cls"),
                Boolean("on completion", 2, 1490, false),
            };
            return kTable;
        }
        // Pulse builder.
        case 35: {  // TpBuilderparameters
            // Every row is hidden, so none shows in a plain parameter list. After the general rows
            // come five groups of time, potential and Xdata, one per level. The default potentials
            // are 0.01, 0, 0.02, 0 and -0.02 V: pulses of differing size and sign with a return to
            // 0 between them. The Xdata rows have 0 as both minimum and maximum, so their limits
            // give no usable range. Ids 17 to 19 stand ahead of Id 2, another place where order
            // and Id differ.
            static const p_parrecord kTable[] = {
                Integer("Nlevels", 0, 1030, 2, 1, 6, "min").Hidden(),
                Float("DelayTime", 1, 0, 100, 20, 5000, "s", "0.000#").Hidden(),
                Integer("Xdata0", 17, 0, 0, 0, 0).Hidden(),
                Float("interval", 18, 0, 0.005, 2E-5, 5, "s", "0.000#").Hidden(),
                Float("PulseTime", 19, 0, 10, 0.2, 100, "s", "0.000#").Hidden(),
                Float("t1", 2, 0, 10, 0.2, 100, "s", "0.000#").Hidden(),
                Float("E1", 3, 0, 0.01, -2, 2, "V", "0.000#").Hidden(),
                Integer("Xdata1", 4, 0, 0, 0, 0).Hidden(),
                Float("t2", 5, 0, 10, 0.2, 100, "s", "0.000#").Hidden(),
                Float("E2", 6, 0, 0, -2, 2, "V", "0.000#").Hidden(),
                Integer("Xdata2", 7, 0, 0, 0, 0).Hidden(),
                Float("t3", 8, 0, 10, 0.2, 100, "s", "0.000#").Hidden(),
                Float("E3", 9, 0, 0.02, -2, 2, "V", "0.000#").Hidden(),
                Integer("Xdata3", 109, 0, 0, 0, 0).Hidden(),
                Float("t4", 11, 0, 10, 0.2, 100, "s", "0.000#").Hidden(),
                Float("E4", 12, 0, 0, -2, 2, "V", "0.000#").Hidden(),
                Integer("Xdata4", 13, 0, 0, 0, 0).Hidden(),
                Float("t5", 14, 0, 10, 0.2, 100, "s", "0.000#").Hidden(),
                Float("E5", 15, 0, -0.02, -2, 2, "V", "0.000#").Hidden(),
                Integer("Xdata5", 16, 0, 0, 0, 0).Hidden(),
            };
            return kTable;
        }
        // Mixed-mode stages and their conditions.
        case 54: {  // Tmixmodeparameters
            // A stage is a list of set values followed by optional conditions. A flag with a child
            // set switches a feature on, and the child holds its numbers: "Until E>" is the flag
            // and set 58 the threshold. Child types follow the unit, so the An1 conditions reuse
            // the V and V/s sets, 58 and 60. SequenceStart and SequenceEnd stand first and last,
            // and with ExitScanOnThres they are at level 1, the rest at level 0. "P applied" is
            // stored in W but shown in mW, so its maximum of 60 appears as 60000.
            static const p_parrecord kTable[] = {
                Boolean("SequenceStart", 50, 0, false).Child(67).Level(1),
                Float("E applied", 1, 0, 0, -10.92267, 10.92267, "V", "0.000#"),
                Boolean("E vs Eprev", 21, 0, false),
                Float("I applied", 2, 0, 0, -5, 5, "A", "0.000#"),
                Boolean("I vs Iprev", 27, 0, false),
                Float("P applied", 26, 0, 0, -65, 60, "W", "0.000#").Milli(),
                Float("Z applied", 24, 0, 0, -2, 2, "Ohm", "0.###"),
                Boolean("SweepE", 19, 0, false).Child(76),
                Boolean("SweepI", 20, 0, false).Child(77),
                Boolean("SweepZ", 25, 0, false).Child(78),
                Float("Duration", 3, 0, 10, 0.01, 100000000, "s", "0.##"),
                Boolean("Record ac", 12, 0, false),
                Boolean("Define Eac", 31, 0, false).Child(65),
                Boolean("Define Iac", 32, 0, false).Child(66),
                Boolean("Until E>", 4, 0, false).Child(58),
                Boolean("Until E<", 5, 0, false).Child(58),
                Boolean("Until I>", 6, 0, false).Child(59),
                Boolean("Until I<", 7, 0, false).Child(59),
                Boolean("Until dE/dt>", 8, 0, false).Child(60),
                Boolean("Until dE/dt<", 9, 0, false).Child(60),
                Boolean("Until dI/dt>", 10, 0, false).Child(61),
                Boolean("Until dI/dt<", 11, 0, false).Child(61),
                Boolean("Until An1>", 13, 0, false).Child(58),
                Boolean("Until An1<", 14, 0, false).Child(58),
                Boolean("Until dAn1/dt>", 15, 0, false).Child(60),
                Boolean("Until dAn1/dt<", 16, 0, false).Child(60),
                Boolean("Until Ifraction<", 17, 0, false).Child(63),
                Boolean("Until |Q|>", 18, 0, false).Child(64),
                Boolean("ExitScanOnThres", 53, 0, false).Level(1),
                Boolean("AnOut1", 22, 0, false).Child(58),
                Boolean("Digouts", 23, 0, false).Child(57),
                Boolean("SequenceEnd", 51, 0, false).Child(68).Level(1),
            };
            return kTable;
        }
        case 55: {  // Tmaxvalueparameters
            // Same default and limits as set 58, but without a unit.
            static const p_parrecord kTable[] = {
                Float("value", 1, 1137, 3.5, -20, 20, "", "0.000"),
            };
            return kTable;
        }
        case 57: {  // Tdigoutsparameters
            // The range 0 to 7 is what three bits can hold. Set 71 offers three outputs as
            // separate flags instead.
            static const p_parrecord kTable[] = {
                Integer("value", 1, 1137, 0, 0, 7),
            };
            return kTable;
        }
        case 58: {  // TmaxvalueEparameters
            // Serves the E conditions, the An1 conditions and AnOut1 of a stage alike, so a new
            // default or limit here changes all of them.
            static const p_parrecord kTable[] = {
                Float("value", 1, 1137, 3.5, -20, 20, "V", "0.000"),
            };
            return kTable;
        }
        case 59: {  // TmaxvalueIparameters
            static const p_parrecord kTable[] = {
                Float("value", 1, 1137, 1, -5, 5, "A", "0.000"),
            };
            return kTable;
        }
        case 60: {  // TmaxvaluedEdtparameters
            // Signed, so a falling slope can be given as well, for example -0.05 V/s. The E and
            // An1 slope conditions both use this set.
            static const p_parrecord kTable[] = {
                Float("value", 1, 1137, 0.1, -1, 1, "V/s", "0.000"),
            };
            return kTable;
        }
        case 61: {  // TmaxvaluedIdtparameters
            // The counterpart of set 60 for current, with the same numbers but in A/s.
            static const p_parrecord kTable[] = {
                Float("value", 1, 1137, 0.1, -1, 1, "A/s", "0.000"),
            };
            return kTable;
        }
        case 63: {  // Tpercentparameters
            // Held as a percentage, not a fraction: the default of 10 means 10 %, and a
            // calculation with fractions has to divide it by 100.
            static const p_parrecord kTable[] = {
                Float("value", 1, 1137, 10, 0.1, 100, "%", "0.00"),
            };
            return kTable;
        }
        case 64: {  // TmaxvalueQparameters
            // The stage compares |Q|, an absolute value, so the threshold starts at 0 and has no
            // negative range.
            static const p_parrecord kTable[] = {
                Float("value", 1, 1137, 0.001, 0, 1e10, "C", "0.000"),
            };
            return kTable;
        }
        case 65: {  // TEfreqparameters
            // The amplitude has no prefix here, so 0.05 V is shown as 0.050, while the amplitude
            // column of list type 4 is shown in mV.
            static const p_parrecord kTable[] = {
                Float("Frequency", 1, 1137, 1000, 10, 8000000, "Hz", "0.##"),
                Float("Amplitude", 2, 1139, 0.05, 0.0001, 10.001, "V", "0.000"),
            };
            return kTable;
        }
        case 66: {  // TIfreqparameters
            // The Frequency row is identical to the one in set 65. Keep them in step if the range
            // changes.
            static const p_parrecord kTable[] = {
                Float("Frequency", 1, 1137, 1000, 10, 8000000, "Hz", "0.##"),
                Float("Amplitude", 2, 1139, 0.001, 1E-12, 40, "A", "0.0"),
            };
            return kTable;
        }
        case 67: {  // Tsequencestartparameters
            // The minimum of 1 means a sequence is run at least once. The maximum fits an unsigned
            // 16-bit counter.
            static const p_parrecord kTable[] = {
                Integer("SeqRepeatCount", 1, 1137, 1, 1, 65535),
            };
            return kTable;
        }
        case 68: {  // Tsequenceendparameters
            // Child of the SequenceEnd flag, as set 67 is the child of SequenceStart.
            static const p_parrecord kTable[] = {
                Boolean("SeqExitOnThres", 1, 1137, false),
            };
            return kTable;
        }
        case 76: {  // TsweepEparameters
            // The rate is stored in V/s and shown in mV/s, while the end potential is shown in V.
            // Only positive rates are in range, so the rate can't carry the direction. With the
            // defaults, a sweep from 0 V to 1 V at 0.01 V/s lasts 100 s.
            static const p_parrecord kTable[] = {
                Float("E end", 1, 0, 1, -100.001, 100.001, "V", "0.000###"),
                Float("scanrate", 2, 0, 0.01, 0.0001, 50, "V/s", "0.0#").Milli(),
            };
            return kTable;
        }
        case 77: {  // TsweepIparameters
            // Both rows are shown with the milli prefix: the defaults appear as 1 mA and 0.1 mA/s.
            // Starting from 0 A, that sweep lasts 10 s.
            static const p_parrecord kTable[] = {
                Float("I end", 1, 0, 0.001, -20.001, 20.001, "A", "0.000###").Milli(),
                Float("scanrate", 2, 0, 0.0001, 1E-10, 50, "A/s", "0.000#").Milli(),
            };
            return kTable;
        }
        case 78: {  // TsweepZparameters
            static const p_parrecord kTable[] = {
                Float("Z end", 1, 0, 1, 0, 20.001, "Ohm", "0.####"),
                Float("scanrate", 2, 0, 0.1, 0, 50, "Ohm/s", "0.###"),
            };
            return kTable;
        }
        // Batch lines and their actions.
        case 62: {  // Tbatchlineparameters
            // Describes one line of a batch. Methodpars leads to set 1, so a line can carry the
            // whole main method set. SetMuxChannel and SetTessel32Channel both use set 69. The
            // wait is split over three rows with different units; even at their maxima they add up
            // to 239923635 s, which fits a 32-bit signed integer. ValueText is a string, so its
            // number has to be parsed before use.
            static const p_parrecord kTable[] = {
                String("Methodfile", 1, 1030, "default"),
                Boolean("AddLoopIndex", 4, 1030, true),
                Boolean("ClearGraph", 10, 1030, false),
                Boolean("Use stored OCP", 5, 1030, false),
                Integer("LoopCycles", 6, 1030, 8, 1, 65535),
                Boolean("SetMuxToIndex", 7, 1030, false),
                Boolean("SetTessel32ToIndex", 11, 1030, false),
                Boolean("Scheduler", 26, 0, false).Child(72),
                Boolean("SetMuxChannel", 21, 0, false).Child(69),
                Boolean("SetTessel32Channel", 25, 0, false).Child(69),
                Boolean("SetDAC", 22, 0, false).Child(70),
                Boolean("SetDigOut", 23, 0, false).Child(71),
                Boolean("WaitForDigin1", 24, 0, false).Child(73),
                Integer("Wait", 8, 1030, 5, 0, 65535, "s"),
                Integer("WaitMinutes", 38, 1030, 0, 0, 65535, "min"),
                Integer("WaitHours", 39, 1030, 0, 0, 65535, "hr"),
                String("Parameter", 31, 1030, "Scanrate"),
                String("ValueText", 32, 1030, "0.100"),
                Boolean("Incremental", 33, 1030, false),
                Boolean("Methodpars", 61, 1370, true).Child(1),
            };
            return kTable;
        }
        case 69: {  // Tchannelparameters
            // The default is channel 1, but 0 is also within the limits, so code that turns the
            // channel into a 0-based index must expect -1.
            static const p_parrecord kTable[] = {
                Integer("channel", 1, 1137, 1, 0, 64),
            };
            return kTable;
        }
        case 70: {  // Tdacvalueparameters
            // Neither range goes below 0 V, unlike most potential rows in this function.
            static const p_parrecord kTable[] = {
                Float("DAC 1", 1, 570, 0, 0, 4.095, "V", "0.000#"),
                Float("DAC 2", 2, 570, 0, 0, 4.095, "V", "0.000#"),
            };
            return kTable;
        }
        case 71: {  // Tdigoutvalueparameters
            // One flag per output, all off by default.
            static const p_parrecord kTable[] = {
                Boolean("DigOut 1", 1, 570, false),
                Boolean("DigOut 2", 2, 570, false),
                Boolean("DigOut 3", 3, 570, false),
            };
            return kTable;
        }
        case 72: {  // Teventperiodparameters
            // The maximum of 10000000 s is about 115 days; the default is one minute.
            static const p_parrecord kTable[] = {
                Integer("Repeat time", 1, 570, 60, 0, 10000000, "s"),
            };
            return kTable;
        }
        case 73: {  // Tdiginwaitvalueparameters
            // By default the wait is for the high level with a timeout of 60 s. A timeout of 0 is
            // within the limits too.
            static const p_parrecord kTable[] = {
                Boolean("WaitForHi", 1, 570, true),
                Integer("TimeOut", 2, 570, 60, 0, 10000000, "s"),
            };
            return kTable;
        }
        default:
            // An empty span, not an error, is the answer for a type without a case, such as 0 or
            // 14. A Child call with a wrong number would therefore give a child set without
            // parameters instead of failing.
            return {};
    }
}

}  // namespace parameter_table_rows
