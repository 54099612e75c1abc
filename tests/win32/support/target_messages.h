// Messages that target_window.exe answers, shared with the tests that drive it.
#pragma once

#include <windows.h>

namespace testing_support {

// Posted to the program, wParam a time in ms: handling it keeps the program busy that long.
constexpr UINT kBusyMessage = WM_APP + 1;
// Sent to one of its windows: how often the window has been hidden (high word) and shown (low
// word), counted from its WM_SHOWWINDOW messages.
constexpr UINT kShowCountMessage = WM_APP + 2;

} // namespace testing_support
