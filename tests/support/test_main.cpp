/*
 * Runs the linked tests, or exits with 1 before any starts if the locale is refused.
 */
#include <gmock/gmock.h>

#include "tests/support/test_locale.h"

int main(int argc, char** argv) {
    if (!SetLocaleFromEnvironment()) return 1;
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
