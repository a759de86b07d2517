#include <gmock/gmock.h>

#include <QApplication>
#include <cstdlib>

#include "tests/support/test_locale.h"

// Window tests run without a display unless the caller chose a platform.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!SetLocaleFromEnvironment()) return 1;
    QApplication app(argc, argv);
    // QApplication sets the process locale from the environment again; keep the one checked
    // above so that a missing locale still fails the run.
    if (!SetLocaleFromEnvironment()) return 1;
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
