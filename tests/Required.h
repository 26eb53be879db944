#pragma once
// What a test needs from the machine (offscreen GL ES 3, an OpenAL loopback device). Where it is
// missing the test is skipped with a note; under CI (CI=true) it fails instead, so a build machine
// that lost its GL or audio cannot make the suite go green with less coverage.
#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

namespace tilt_test {

inline bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && (std::string_view(ci) == "true" || std::string_view(ci) == "1");
}

}  // namespace tilt_test

// In a test body or SetUp: `if (!available) SKIP_OR_FAIL_UNDER_CI("no OpenAL loopback device");`
#define SKIP_OR_FAIL_UNDER_CI(why)                                                       \
    do {                                                                                 \
        if (::tilt_test::UnderCi()) GTEST_FAIL() << why << " (required when CI=true)";   \
        else GTEST_SKIP() << why;                                                        \
    } while (0)
