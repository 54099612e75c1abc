// What an end-to-end test leaves behind when it fails: a picture of the whole screen.
#pragma once

#include "tests/win32/e2e/driver.h"
#include "tests/win32/support/process.h"

#include <gtest/gtest.h>

#include <string>

namespace e2e {

// Saves the screen as e2e-<suite>.<test>.png beside the test program when the running test has
// failed; removes one an earlier run left, which would tell of a failure that is gone. Call it
// from TearDown, before the program under test is ended.
inline void KeepScreenshotIfFailed() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterised tests carry '/' in their names.
    for (char& c : name) {
        c = c == '/' ? '-' : c;
    }
    const std::wstring screenshot = testing_support::ThisProgramDirectory() + L"e2e-" +
                                    std::wstring(name.begin(), name.end()) + L".png";
    DeleteFileW(screenshot.c_str());
    if (testing::Test::HasFailure()) {
        SaveScreenshot(screenshot);
    }
}

} // namespace e2e
