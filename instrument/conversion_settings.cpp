/*
 * Holds the one program-wide settings object, which the first Program() call creates.
 */
#include "instrument/conversion_settings.h"

ConversionSettings::ConversionSettings() { Reset(); }

ConversionSettings& ConversionSettings::Program() {
    static ConversionSettings settings;
    return settings;
}

void ConversionSettings::Reset() { acFactor_ = 1.0L; }
