// Program start-up: the application object, the main window, the About box, the message loop.
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "toolkit/application.h"
#include "toolkit/newer_functions.h"
#include "toolkit/running_copy.h"

#include <windows.h>

namespace {

// How long a later start waits for a copy that holds the mutex but shows no window yet: it is
// making its window at that moment, or ending.
constexpr DWORD kPatienceWithTheCopyMs = 5000;

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // DLLs that are loaded later, by the system's code too, come from System32 only, never
    // from the folder the program was started from.
    toolkit::KeepDllSearchInSystemFolder(toolkit::NewerFunctions::OfThisWindows());
    // One copy per user session: a second one would lose Alt+F12 to the first and show a list
    // whose ticks the hot key never sees. A later start brings this copy to the front and ends
    // before it makes a window or an icon.
    toolkit::TRunningCopy runningCopy(L"Local\\Tarnwick-Quobble-Running", L"TarnwickQuobbleCopy");
    if (!runningCopy.StartOrHandOver(kPatienceWithTheCopyMs)) {
        return 0;
    }
    using toolkit::Application;
    Application.Initialize();
    Application.SetTitle(u"Tarnwick - Quobble");
    Application.CreateForm(Form1);
    Application.CreateForm(AboutBox);
    runningCopy.OnAnotherStart = [] {
        // The forms are gone once the message loop has ended.
        if (Application.MainForm()) {
            Form1->N1Click();
            Application.BringToFront();
        }
    };
    Application.Run();
    return 0;
}
