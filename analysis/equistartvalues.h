#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TZtextendedList;

// Start values for the equivalent-circuit fit, estimated straight from the impedance data for
// the simple circuits it recognises by their circuit code: elements written one after another
// are in series, round brackets hold elements in parallel, square brackets elements in series
// inside a parallel group ("R(RC)"). One instance serves the program. GUI thread only.
class Tfindstartvalues {
public:
    using Estimates = std::array<long double, 32>;

    Tfindstartvalues();
    virtual ~Tfindstartvalues() = default;

    // The kind 0..7 of a code, ignoring its digits and the case of its letters; -1 when the
    // code is not known. 0 RC, 1 (RC), 2 RQ, 3 (RQ), 4 R(RC), 5 R(RQ), 6 R([RW]C), 7 R([RW]Q),
    // each with the orders of its elements that mean the same circuit.
    std::int32_t Classify(std::string_view code) const;

    // Writes the estimates of the circuit from position 0 of `values`, in this order: kinds
    // 0 and 1 R, C; kinds 2 and 3 R, Q, N; kind 4 Rs, Rp, C; kind 5 Rs, Rp, Q, N (Q and N of
    // (j w Q)^(-N), exact for ideal data of kind 3). `data` holds the points
    // of the fit range: column 1 Z' (ohm), column 2 Z'' (ohm, signed), column 3 frequency
    // (hertz). Returns false and writes nothing for an unknown code, for kinds 6 and 7, which
    // have no estimate, and for fewer than three points. Numeric failures (a zero imaginary
    // part, a zero frequency, in kinds 3 and 5 data that are not capacitive at every point)
    // raise the EMathError kinds; values are unchanged then.
    bool Estimate(std::string_view code, const TZtextendedList& data, Estimates& values) const;

protected:
    // Fills the code table; called once by the constructor.
    virtual void FillTopologies();

    struct Topology {
        std::string code;
        std::int32_t kind;
    };
    std::vector<Topology> topologies_;
};

// The program's instance.
Tfindstartvalues& FindStartValues();
