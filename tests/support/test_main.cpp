#include <clocale>
#include <locale>

#include <gmock/gmock.h>

// Takes the process locale from the environment (LC_ALL), so that the German-locale run of
// each suite really formats and parses with a decimal comma wherever code wrongly asks the C
// or C++ library to.
int main(int argc, char** argv) {
    if (std::setlocale(LC_ALL, "") != nullptr) {
        try {
            std::locale::global(std::locale(""));
        } catch (const std::runtime_error&) {
            // The C locale is set; the C++ global locale stays "C".
        }
    }
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
