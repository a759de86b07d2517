#pragma once

// The procedures of verification groups 1 to 5: the applied potential over the 1 kOhm dummy,
// potentiostatic and galvanostatic currents through the internal dummies, the second working
// electrode's currents and the alarm comparators. Each drives the active channel, waits the
// stabilisation time through the clock and stores into its own group set through the window,
// whatever group is shown. GUI thread only.

#include <cstdint>
#include <string_view>

class ITestWindow;
class Tmethodparameters;
class Ttorvane0;

namespace platform {
class IClock;
}

struct VerificationRun {
    Ttorvane0& channel;
    platform::IClock& clock;
    Tmethodparameters& stickSet;  // the 12 verification group switches
    ITestWindow& window;
};

// The internal dummy of a procedure's code (2 "50 ohm" .. 7 "10 MOhm", 20 "100-1k//1uF");
// any other code keeps the present load and sends nothing.
void SelectDummyByCode(Ttorvane0& channel, std::int32_t code);

// The item is in the set, marked as applying, and its model-class mask holds the instrument's
// class.
bool ItemApplies(const Ttorvane0& channel, Tmethodparameters& groupSet, std::string_view name);

void EappliedTest(VerificationRun& run);
void EstatTest(VerificationRun& run);
void IstatTest(VerificationRun& run);
void BiStatTest(VerificationRun& run);
// Ends with the cell on (connection 3) at -3.2 V in current range 4, as its last item needs.
void SignalsTest(VerificationRun& run);

// Runs the procedure of group 1 to 5; nothing for another group.
void RunVerificationProcedure(VerificationRun& run, std::int32_t group);
