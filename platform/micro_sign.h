#pragma once

#include <string>
#include <string_view>

namespace platform {

// The program-wide micro flag: true when the micro prefix is written "u" instead of the micro
// sign, which is the rule under a Korean system language. The instrument's range names and
// unit texts and the graph's axis labels all read this one object (Program()). It starts from
// the system language; tests set the value they need and call Reset() afterwards. GUI thread
// only.
class MicroSign {
public:
    // Start state: from the system language.
    MicroSign();

    static MicroSign& Program();

    bool AsU() const { return asU_; }
    void SetAsU(bool on) { asU_ = on; }
    // Sets the flag from a locale name such as "ko_KR.UTF-8".
    void SetFromLocale(std::string_view localeName);

    // Back to the start state.
    void Reset();

private:
    bool asU_ = false;
};

// True when the language of a locale name ("ko", "ko_KR", "ko_KR.UTF-8@x") is Korean.
bool IsKoreanLocale(std::string_view localeName);

// The locale name that decides the language of texts: LC_ALL, else LC_MESSAGES, else LANG,
// the first one set and not empty; "C" when none is.
std::string SystemLocaleName();

}  // namespace platform
