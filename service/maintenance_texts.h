#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "instrument/envoptionfile.h"

// The texts of the device maintenance window, apart from the window.

inline constexpr std::string_view kNoDeviceAvailable = "No device available";
inline constexpr std::string_view kCouldNotStartFirmware = "Could not start firmware";
inline constexpr std::string_view kFraCalibrationQuestion =
    "Executing ac calibration will take several minutes to complete. Running calibration "
    "cannot be interrupted. Do you want to continue?";
// The FRA button of a build without the calibration steps that run it.
inline constexpr std::string_view kFraCalibrationMissing =
    "The frequency response calibration is not available in this build: its calibration steps "
    "are missing. Nothing was sent to the instrument.";

// "SN : " and the record's serial number.
std::string SerialLabel(std::string_view recordSerial);
// "Powermode : usb power" when bit value 4 of the identity word is set, else
// "Powermode : self powered".
std::string PowerModeLabel(std::uint16_t identityWord);
// The state the port's input lines tell: "Firmware running" (CTS set) with ", idle mode" or
// ", method mode" by DSR, or "No firmware" with ", upgrade mode" or ", startup mode".
std::string DeviceStateText(bool cts, bool dsr);
std::string SynchronizationText(bool synchronized);
// The instrument's designation from its record's flags: the model, its variants, its boosters
// and its options, joined without separators ("Torvane.Pellix.Ostrel20+BiStat+FRA").
std::string InstrumentDesignation(const DerivedFlags& flags);
