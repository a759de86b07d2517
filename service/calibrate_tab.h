#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

class Ttorvane0;
namespace platform {
class IClock;
}

// The instrument-internal calibration routines the Calibrate page starts by number.
namespace calibration_routine {
inline constexpr std::uint16_t kOffsetTrim = 70;
inline constexpr std::uint16_t kElectrometer = 3;
inline constexpr std::uint16_t kBiStat = 18;
inline constexpr std::uint16_t kLinScan = 22;
}  // namespace calibration_routine

// The steps of the performance window's Calibrate page on the active channel's instrument:
// the DC, electrometer, second-electrode and linear-scan calibrations the instrument runs
// itself, the offset trim, the impedance calibration sequence and the exchange of the
// calibration block between instrument and record. Owned by the window; channel and clock
// outlive it. GUI thread only; the DC waits block without pumping.
class CalibrateTab {
public:
    CalibrateTab(Ttorvane0& channel, platform::IClock& clock);

    // Set by the window's "Abort"; cleared when a calibration begins.
    bool abort = false;

    // The window's busy state: caption text while busy, "Done" after; the window enables its
    // pages and "Close" exactly when not busy and pumps once. Skipped while unset.
    std::function<void(bool busy, std::string_view text)> OnBusy;
    // The main window sends its cell mode again (after the electrometer calibration).
    std::function<void()> ApplyCellMode;
    // The impedance calibration sequence of the calibration step library from the factory
    // options' defaults: its stored methods and fits into the record's calibration block,
    // stopping at an abort. False when it was refused before changing anything (the build
    // lacks a stored method; it has said so). While unset the impedance calibration cannot
    // run (ImpedanceAvailable).
    std::function<bool()> CalibrateFra;

    // "General DC calibration": routines 1, 11, 2 (not on a Mirlo), 12, 19, 22, 15 with 400 ms
    // before each after the first, then read-back and a tone; an abort seen before a step
    // leaves the rest out.
    void GeneralDc();
    void Electrometer();
    void BiStat();
    void LinScan();
    void OffsetTrim();
    bool ImpedanceAvailable() const { return static_cast<bool>(CalibrateFra); }
    // "Impedance  calibration": the sequence (factory options to their defaults and sent, the
    // fits), then the calibration block sent and a tone; a refused sequence sends nothing.
    void Impedance();
    // "Apply new values": the instrument's calibration into the record, checksum and identity.
    void ApplyNewValues();
    // "Set default": the record's calibration to its defaults, written to the instrument.
    void SetDefault();

    // Busy state around a step: the test-run flag follows it and a new calibration clears a
    // stale abort.
    void SetBusy(bool busy, std::string_view text);

private:
    void SingleRoutine(std::string_view text, std::uint16_t routine, std::uint16_t toneHz);

    Ttorvane0& channel_;       // not owned
    platform::IClock& clock_;  // not owned
};
