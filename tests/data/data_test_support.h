#pragma once

#include <gtest/gtest.h>

#include "data/data_library_state.h"
#include "data/datahandoptions.h"

namespace data_test {

// The data settings are program-wide; each test that touches them ends with them reset.
class ProgramStateTest : public testing::Test {
protected:
    void TearDown() override {
        ProgramDataHandlingOptions().Reset();
        ProgramDataLibraryState().Reset();
    }
};

}  // namespace data_test
