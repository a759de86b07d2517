#pragma once

#include <gtest/gtest.h>

#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"

namespace data_test {

// The data settings and the parameter framework are program-wide; each test starts with the
// set factories installed (results need them) and ends with everything reset.
class ProgramStateTest : public testing::Test {
protected:
    void SetUp() override { InstallParameterSetFactories(ProgramParameterFramework()); }
    void TearDown() override {
        ProgramParameterFramework().Reset();
        ProgramChoiceLists().Reset();
        ProgramDataHandlingOptions().Reset();
        ProgramDataLibraryState().Reset();
    }
};

}  // namespace data_test
