// The fake desktop where tests rely on it behaving as Windows does. The same table runs
// against the real desktop layer under Wine (tests/win32/desktop_test.cpp).
#include "desktop/fake_desktop.h"
#include "tests/support/find_window_cases.h"

#include <gtest/gtest.h>

#include <map>

namespace {

std::string Utf8(const std::u16string& text) {
    return desktop::IconvCodePage(936).Encode(text); // readable in a failure message
}

} // namespace

TEST(FakeDesktop, FindWindowByTitleMatchesTheWholeTitleWithoutRegardToCase) {
    desktop::FakeDesktop fake;
    fake.AddProcess(10, u"target_window.exe");
    std::map<std::u16string, desktop::WindowId> windows;
    for (const std::u16string& title : FindWindowTitles()) {
        windows[title] = fake.AddWindow(10, title);
    }
    for (const FindWindowCase& c : FindWindowCases()) {
        const desktop::WindowId expected =
            c.expectedTitle.empty() ? 0 : windows.at(c.expectedTitle);
        EXPECT_EQ(fake.FindWindowByTitle(c.searched), expected) << Utf8(c.searched);
    }
}

TEST(FakeDesktop, FindWindowByTitleGivesTheTopmostOfWindowsThatDifferOnlyInCase) {
    desktop::FakeDesktop fake;
    fake.AddProcess(10, u"target_window.exe");
    const desktop::WindowId upper = fake.AddWindow(10, u"REPORT");
    fake.AddWindow(10, u"report");
    EXPECT_EQ(fake.FindWindowByTitle(u"Report"), upper);
}
