// Compiles only where the core headers, included before <windows.h>, leave it nothing to
// clash with.

// clang-format off
#include "tests/win32/CoreHeaders.h"
// clang-format on
#include <gtest/gtest.h>
#include <windows.h>

namespace ruroviz {
namespace {

TEST(HeaderHygiene, WindowsHBuildsAfterTheCoreHeaders) {
    static_assert(kStatusSuccess == 0);
    EXPECT_EQ(sizeof(::FILETIME), sizeof(ruroviz::FILETIME));
}

}  // namespace
}  // namespace ruroviz
