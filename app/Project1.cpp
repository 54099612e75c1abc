// Program start-up: the application object, the main window, the About box, the message loop.
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "toolkit/application.h"
#include "toolkit/newer_functions.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // DLLs that are loaded later, by the system's code too, come from System32 only, never
    // from the folder the program was started from.
    toolkit::KeepDllSearchInSystemFolder(toolkit::NewerFunctions::OfThisWindows());
    using toolkit::Application;
    Application.Initialize();
    Application.SetTitle(u"Tarnwick - Quobble");
    Application.CreateForm(Form1);
    Application.CreateForm(AboutBox);
    Application.Run();
    return 0;
}
