#pragma once

#include <string>
#include <string_view>

// Program-wide settings that the conversion rules and range names read: the micro flag and
// the AC amplitude factor. One object for the program (Program()); tests set the values they
// need and call Reset() afterwards. GUI thread only.
class ConversionSettings {
public:
    // Start state: the micro flag from the system language, ACfactor 1.
    ConversionSettings();

    static ConversionSettings& Program();

    // True when range names write the micro prefix as "u" instead of the micro sign, which
    // is the rule under a Korean system language.
    bool MicroSignAsU() const { return microSignAsU_; }
    void SetMicroSignAsU(bool on) { microSignAsU_ = on; }
    // Sets the micro flag from a locale name such as "ko_KR.UTF-8".
    void SetMicroSignFromLocale(std::string_view localeName);

    // Multiplier of the instrument's AC amplitude full scale, from the settings file.
    long double ACfactor() const { return acFactor_; }
    void SetACfactor(long double factor) { acFactor_ = factor; }

    // Back to the start state.
    void Reset();

private:
    bool microSignAsU_ = false;
    long double acFactor_ = 1.0L;
};

// True when the language of a locale name ("ko", "ko_KR", "ko_KR.UTF-8@x") is Korean.
bool IsKoreanLocale(std::string_view localeName);

// The locale name that decides the language of texts: LC_ALL, else LC_MESSAGES, else LANG,
// the first one set and not empty; "C" when none is.
std::string SystemLocaleName();
