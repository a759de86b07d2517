#pragma once

// The procedures of production groups 1 to 4: the PGA test reads back what the instrument's
// own calibration routines found, the signals test measures the signal path and the DACs
// through the ITEST board's multiplexers, the peripherals test the supply, digital and analog
// outputs and inputs, and the logdac test reads back the gains of the logarithmic stages.
// Each drives the active channel command by command, waits through the clock and stores into
// its group set through the window. GUI thread only.

#include <cstdint>

#include "service/test_frame.h"

class IServiceHost;
class Ttorvane0;
class ITestWindow;
class Tmethodparameters;

namespace platform {
class IClock;
}

struct ProductionRun {
    Ttorvane0& channel;
    platform::IClock& clock;
    Tmethodparameters& testSet;  // the 12 production group switches
    ITestWindow& window;
    TestModel model;
    // The main window, through which the linearity runs start stored methods.
    IServiceHost& host;
};

// The ITEST board's two multiplexers over the cell bus (address 2): a below 16 selects input
// a of mux A, b below 16 input b of mux B; 16 or more leaves that mux as it is.
void SetItestMux(Ttorvane0& channel, std::uint8_t a, std::uint8_t b);
// One load or switch of the ITEST board, code 0..24, off or on.
void ItestSwitch(Ttorvane0& channel, std::uint8_t code, bool on);
// The momentary alarm bit n (0..7, in the instrument's bit order) as 1.0 or 0.0; 0.0 for any
// other n.
double AlarmBit(Ttorvane0& channel, std::int32_t n);
// The ITEST mux B code that connects the test signal to analog input n (1..8); 0 otherwise.
std::uint8_t AnalogInputMuxCode(std::int32_t n);

void RunPgaTest(ProductionRun& run);
void RunSignalsTest(ProductionRun& run);
void RunPeripheralsTest(ProductionRun& run);
void RunLogdacTest(ProductionRun& run);

// Groups 5, 6, 7 and 9: the current ranges' offsets, gains and linearity, and the DC limits.
// Each ends with the cell off, range 3 and 0 V, also when Abort stopped it.
void RunCrHighTest(ProductionRun& run);
void RunCrLowTest(ProductionRun& run);
void RunCrBistatTest(ProductionRun& run);
void RunDcTest(ProductionRun& run);

// Groups 8, 10, 11 and 12, built from stored test methods: a method the build does not carry
// stores nothing and keeps no scan, and the procedure goes on. The AC calibration test puts
// the calibration block back as it found it when Abort or an error ends it early, so that no
// partly fitted constants stay in the record.
void RunAcCalibrationTest(ProductionRun& run);
void RunAcTest(ProductionRun& run);
void RunTraceTest(ProductionRun& run);
void RunScanTest(ProductionRun& run);
