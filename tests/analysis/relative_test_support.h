#pragma once

#include <gtest/gtest.h>

#include <cmath>

namespace analysis_test {

// |actual - expected| within `relative` times |expected|.
inline bool NearRelative(long double actual, long double expected, long double relative) {
    return std::fabs(actual - expected) <= relative * std::fabs(expected);
}

}  // namespace analysis_test

// A relative comparison that prints all three values when it fails.
#define KELVO_EXPECT_RELATIVE(actual, expected, relative)                       \
    EXPECT_PRED3(analysis_test::NearRelative, static_cast<long double>(actual), \
                 static_cast<long double>(expected), static_cast<long double>(relative))
