#include <gmock/gmock.h>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <locale>
#include <stdexcept>

// Takes the process locale from the environment (LC_ALL), so that the German-locale run of
// each suite really formats and parses with a decimal comma wherever code wrongly asks the C
// or C++ library to. A locale that LC_ALL names but the machine lacks fails the run: falling
// back to "C" would let the German-locale run pass without testing anything.
int main(int argc, char** argv) {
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
    if (!set && demanded) {
        std::cerr << "the locale LC_ALL=" << wanted
                  << " is not available; generate it (tools/install_deps.sh does) or unset "
                     "LC_ALL\n";
        return 1;
    }
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
