// Entry point of the Windows test programs: they link with -municode, so main is wmain.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

// Every test program checks that it runs under the code page CTest started it for, since the
// Windows tests' expectations differ between code pages 936 and 1252.
TEST(Locale, RunsUnderTheAnsiCodePageItWasStartedFor) {
    const char* expected = std::getenv("EXPECTED_ANSI_CODE_PAGE");
    if (!expected) {
        GTEST_SKIP() << "EXPECTED_ANSI_CODE_PAGE is set by CTest";
    }
    EXPECT_EQ(GetACP(), std::strtoul(expected, nullptr, 10));
}

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
