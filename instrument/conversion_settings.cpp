#include "instrument/conversion_settings.h"

#include <cstdlib>

ConversionSettings::ConversionSettings() { Reset(); }

ConversionSettings& ConversionSettings::Program() {
    static ConversionSettings settings;
    return settings;
}

void ConversionSettings::SetMicroSignFromLocale(std::string_view localeName) {
    microSignAsU_ = IsKoreanLocale(localeName);
}

void ConversionSettings::Reset() {
    SetMicroSignFromLocale(SystemLocaleName());
    acFactor_ = 1.0L;
}

bool IsKoreanLocale(std::string_view localeName) {
    const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
    return language == "ko";
}

std::string SystemLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}
