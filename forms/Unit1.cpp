#include "forms/Unit1.h"

#include "forms/Unit2.h"
#include "inventory/title_list.h"
#include "inventory/toggle.h"
#include "inventory/window_scan.h"
#include "toolkit/application.h"

using namespace toolkit;

TForm1* Form1 = nullptr;

namespace {

// Posted to the main window by the report of a window shown by its program, so that bringing
// back the windows hidden with it never runs inside another command's wait.
constexpr UINT kWindowShownMessage = WM_APP + 1;

// Posted at creation: a start that does not show the window (minimised, to the notification area)
// fills the list all the same, and brings back what an earlier run left hidden with windows that
// are on the screen again.
constexpr UINT kStartScanMessage = WM_APP + 2;

// While a press waits to activate the window it showed, it looks again this often.
constexpr UINT_PTR kActivationTimer = 1;
constexpr UINT kActivationCheckMs = 50;

// Three rows of the list at 96 DPI, with its border and a horizontal scroll bar.
constexpr int kListMinHeight = 80;

FormSettings MainFormSettings() {
    FormSettings settings;
    settings.className = u"TForm1";
    settings.caption = u"Tarnwick Quobble";
    settings.bounds = {318, 273, 591, 473};
    // No narrower than the four buttons side by side with the designed gaps between them, and
    // no lower than the list with a few rows above the buttons.
    settings.minClientWidth = 8 + 75 + 5 + 75 + 5 + 75 + 5 + 75 + 8;
    settings.minClientHeight = 8 + kListMinHeight + 48;
    return settings;
}

} // namespace

TForm1::TForm1(TApplication& application)
    : TForm(application, MainFormSettings()),
      Button1(*this, nullptr, {508, 436, 75, 25}, akRight | akBottom, {u"&Refresh"}),
      Button2(*this, nullptr, {8, 436, 75, 25}, akLeft | akBottom, {u"&Tack"}),
      RzCheckTree1(*this, nullptr, {8, 8, 573, 417}, akLeft | akTop | akRight | akBottom, {19}),
      Button3(*this, nullptr, {428, 436, 75, 25}, akRight | akBottom, {u"&S/H"}),
      RzTrayIcon1(*this, &PopupMenu1), N1{u"隐藏/还原(R)", [this] { N1Click(); }},
      N2{u"-", nullptr}, X1{u"退出(&X)", [this] { X1Click(); }},
      Button4(*this, nullptr, {88, 436, 75, 25}, akLeft | akBottom, {u"&About"}) {
    Button1.OnClick = [this] { Button1Click(); };
    Button2.OnClick = [this] { Button2Click(); };
    Button3.OnClick = [this] { Button3Click(); };
    Button4.OnClick = [this] { Button4Click(); };
    PopupMenu1.Add(N1);
    PopupMenu1.Add(N2);
    PopupMenu1.Add(X1);
    OnCreate = [this] { FormCreate(); };
    OnShow = [this] { FormShow(); };
    OnDestroy = [this] { FormDestroy(); };
    // Windows reports every window shown on the desktop, tooltips and menus mostly: only one
    // that windows hidden with it wait for costs a message.
    desktop_.OnWindowShown = [this](desktop::WindowId window) {
        if (HasWindowsHiddenWith(FToggleMemory, window)) {
            PostMessageW(Handle(), kWindowShownMessage, window, 0);
        }
    };
}

std::u16string TForm1::ExeDirectory() const {
    return ExtractFilePath(Application().ExeName());
}

void TForm1::ScanProcessWindows() {
    // Set first: a title list that cannot be read ends the scan with what it listed, and a
    // second start-up scan would list the programs twice.
    FListScanned = true;
    ::ScanProcessWindows(desktop_, RzCheckTree1, Application().ExeName(), FToggleMemory);
}

void TForm1::Button1Click() {
    RzCheckTree1.Clear();
    ScanProcessWindows();
}

void TForm1::Loaded() {
    // The tip from the icon's first moment: a program started minimised is never shown before
    // the user looks for it in the notification area, and a screen reader names the icon by it.
    RzTrayIcon1.SetHint(Caption());
    RzTrayIcon1.Loaded();
}

void TForm1::FormShow() {
    FillListOnce();
}

void TForm1::FillListOnce() {
    // Whichever comes first, the window's first show or the scan posted at creation: a start that
    // shows no window fills the list all the same.
    if (!FListScanned) {
        ScanProcessWindows();
    }
}

void TForm1::Button3Click() {
    ToggleTickedWindows(desktop_, RzCheckTree1, FToggleMemory);
    // Windows of busy programs come back later: the one to activate waits for them.
    if (FToggleMemory.activation) {
        SetTimer(Handle(), kActivationTimer, kActivationCheckMs, nullptr);
    } else {
        KillTimer(Handle(), kActivationTimer);
    }
}

void TForm1::Button2Click() {
    // The shell may hand the file to a COM handler. Joined here, at the first use: nothing
    // before it needs COM, the first list least of all.
    Application().JoinComApartment();
    OpenTitleList(desktop_, ExeDirectory());
}

void TForm1::FormCreate() {
    // Alt+F12 reaches this window from any program. A refused registration (another program
    // holds the key) passes in silence: "&S/H" still works. Without MOD_NOREPEAT a held key
    // would toggle again with every auto-repeat.
    FHotKeyAtom.reset(GlobalAddAtomW(L"hotkey"));
    RegisterHotKey(Handle(), FHotKeyAtom.get(), kHotKeyModifiers | MOD_NOREPEAT, kHotKeyVirtualKey);
    // A start that shows the window scans before it appears, and this finds the list filled.
    PostMessageW(Handle(), kStartScanMessage, 0, 0);
}

void TForm1::FormDestroy() {
    FHotKeyAtom.reset();
}

void TForm1::X1Click() {
    Application().Terminate();
}

void TForm1::N1Click() {
    RzTrayIcon1.RestoreFromTray();
}

void TForm1::Button4Click() {
    AboutBox->ShowModal();
}

void TForm1::WMHotKey(WPARAM, LPARAM lParam) {
    if (!IsToggleHotKey(static_cast<std::uintptr_t>(lParam))) {
        return;
    }
    // Wine 8 ignores MOD_NOREPEAT and sends the hot key again for each auto-repeat of a held
    // F12; only a press after F12 went up toggles. The release can go unheard on Windows (the
    // hook removed, an elevated window or the secure desktop has the keyboard), and every later
    // hot key comes with F12 down: one later than the keyboard repeats is a new press all the
    // same. Its time is the key's, not the moment this thread got to it. Watched from before
    // the toggle, so that a release while it runs counts.
    const bool released = FHotKeyReleased.Released();
    if (!FHotKeyRepeats.IsNewPress(static_cast<std::uint32_t>(GetMessageTime()), released,
                                   SystemKeyRepeatTiming())) {
        return;
    }
    FHotKeyReleased.Watch();
    Button3Click();
}

void TForm1::WindowShownByItsProgram(desktop::WindowId window) {
    ReturnWindowsHiddenWith(desktop_, FToggleMemory, window);
}

bool TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_HOTKEY) {
        WMHotKey(wParam, lParam);
        result = 0;
        return true;
    }
    if (message == WM_TIMER && wParam == kActivationTimer) {
        if (!FinishActivation(desktop_, FToggleMemory)) {
            KillTimer(Handle(), kActivationTimer);
        }
        result = 0;
        return true;
    }
    if (message == kStartScanMessage) {
        FillListOnce();
        result = 0;
        return true;
    }
    if (message == kWindowShownMessage) {
        WindowShownByItsProgram(static_cast<desktop::WindowId>(wParam));
        result = 0;
        return true;
    }
    return false;
}
