/*
 * Sets the C library's locale first, then the C++ global one, and fails only when LC_ALL is set
 * and not empty.
 */
#include "tests/support/test_locale.h"

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <locale>
#include <stdexcept>

bool SetLocaleFromEnvironment() {
    const char* wanted = std::getenv("LC_ALL");
    const bool demanded = wanted != nullptr && *wanted != '\0';
    bool set = std::setlocale(LC_ALL, "") != nullptr;
    if (set) {
        try {
            std::locale::global(std::locale(""));
        } catch (const std::runtime_error&) {
            set = false;
        }
    }
    // A locale named only by LANG, say, may be missing: the run then goes on without it.
    if (!set && demanded) {
        std::cerr << "the locale LC_ALL=" << wanted
                  << " is not available; generate it (tools/install_deps.sh does) or unset "
                     "LC_ALL\n";
        return false;
    }
    return true;
}
