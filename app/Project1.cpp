// Program start-up: the application object, the main window, the About box, the message loop.
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "toolkit/application.h"
#include "toolkit/newer_functions.h"
#include "toolkit/running_copy.h"

#include <windows.h>

namespace {

// How long a later start waits for a copy that holds the mutex but shows no window: it is making
// its window at that moment, or ending; and how long a start run as administrator waits for a
// copy run normally to make way. After that the start goes on: the name is held by something
// that is no copy of this program, or by a copy that does not end; a copy that did not make way
// is ended.
constexpr DWORD kPatienceWithTheCopyMs = 5000;

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // DLLs that are loaded later, by the system's code too, come from System32 only, never
    // from the folder the program was started from.
    toolkit::KeepDllSearchInSystemFolder(toolkit::NewerFunctions::OfThisWindows());
    // One copy per user session: a second one would lose Alt+F12 to the first and show a list
    // whose ticks the hot key never sees. A later start brings this copy to the front and ends
    // before it makes a window or an icon; a later start run as administrator over a copy run
    // normally ends the copy instead and takes its place, asking first, and ending it outright
    // when it has not gone after the wait (an older version, or one that is busy).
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
    // As on exit from the menu: the windows hidden stay hidden and marked, for the new copy.
    runningCopy.OnTakeOver = [] { Application.Terminate(); };
    // From the end of the loop on, a later start waits for this process to end and takes over,
    // rather than asking a copy whose forms are going.
    Application.OnTerminate = [&runningCopy] { runningCopy.StopAnswering(); };
    Application.Run();
    return 0;
}
