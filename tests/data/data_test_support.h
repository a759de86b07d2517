#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// The counter as other programs on the folder raise it too: kept may run ahead of this
// program's count. Records the count each raise was asked with.
class SharedCounter : public ISequenceStore {
public:
    std::int32_t KeepRaised(std::int32_t known) override {
        asked.push_back(known);
        kept = NextSequencecount(std::max(kept, known));
        return kept;
    }

    std::int32_t kept = 0;
    std::vector<std::int32_t> asked;
};

}  // namespace data_test
