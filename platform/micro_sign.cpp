/*
 * Derives one flag from the language part of a locale name, read from the environment at
 * construction and on Reset().
 */
#include "platform/micro_sign.h"

#include <cstdlib>

namespace platform {

MicroSign::MicroSign() { Reset(); }

MicroSign& MicroSign::Program() {
    static MicroSign flag;
    return flag;
}

void MicroSign::SetFromLocale(std::string_view localeName) { asU_ = IsKoreanLocale(localeName); }

void MicroSign::Reset() { SetFromLocale(SystemLocaleName()); }

bool IsKoreanLocale(std::string_view localeName) {
    // Without a separator, npos keeps the whole name; "kok_IN" gives "kok", which does not match.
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

}  // namespace platform
