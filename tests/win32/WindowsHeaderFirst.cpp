// Compiles only where <windows.h>, included first, rewrites no name of a core header (its
// macros: STATUS_*, PROCESS_*, VER_PLATFORM_*, min, max, MessageBox, ...). The tests below
// also see the project's constants with their own values.

#include <windows.h>
// clang-format off
#include "tests/win32/CoreHeaders.h"
// clang-format on

#include <gtest/gtest.h>

namespace ruroviz {
namespace {

TEST(HeaderHygiene, TheProjectsConstantsKeepTheirValuesAfterWindowsH) {
    static_assert(kStatusInvalidHandle == 0xC0000008);
    static_assert(kProcessVmRead == PROCESS_VM_READ);
    static_assert(kProcessQueryInformation == PROCESS_QUERY_INFORMATION);
    static_assert(kVerPlatformWin32Nt == VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(sizeof(ruroviz::FILETIME), 8u);
}

}  // namespace
}  // namespace ruroviz
