// The main window: the window list, its four buttons and the global hot key.
#pragma once

#include "desktop/win32_desktop.h"
#include "inventory/hot_key_repeat.h"
#include "inventory/toggle.h"
#include "toolkit/check_tree.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/key_release_watch.h"
#include "toolkit/newer_functions.h"
#include "toolkit/popup_menu.h"
#include "toolkit/tray_icon.h"

class TForm1 : public toolkit::TForm {
  public:
    explicit TForm1(toolkit::TApplication& application);

    toolkit::TButton Button1;
    toolkit::TButton Button2;
    toolkit::TRzCheckTree RzCheckTree1;
    toolkit::TButton Button3;
    toolkit::TRzTrayIcon RzTrayIcon1;
    toolkit::TPopupMenu PopupMenu1;
    toolkit::TMenuItem N1;
    toolkit::TMenuItem N2;
    toolkit::TMenuItem X1;
    toolkit::TButton Button4;

    void Button1Click();
    void FormShow();
    void Button3Click();
    void Button2Click();
    void FormCreate();
    void FormDestroy();
    void X1Click();
    void N1Click();
    void Button4Click();

  protected:
    void Loaded() override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  private:
    void WMHotKey(WPARAM wParam, LPARAM lParam);
    void WindowShownByItsProgram(desktop::WindowId window);
    void ScanProcessWindows();
    void FillListOnce();
    std::u16string ExeDirectory() const;

    toolkit::CloakedWindows FCloakedWindows{toolkit::NewerFunctions::OfThisWindows()};
    desktop::Win32Desktop desktop_{
        [this](HWND window) { return FCloakedWindows.IsCloaked(window); }};
    desktop::UniqueGlobalAtom FHotKeyAtom;
    // F12 has gone up since the last hot key that toggled: a hot key before that is the
    // keyboard's auto-repeat of the same press, unless it comes later than the keyboard repeats.
    toolkit::KeyReleaseWatch FHotKeyReleased{kHotKeyVirtualKey};
    HotKeyRepeatFilter FHotKeyRepeats;
    // What the toggle asked of windows whose programs had not done it yet, and the windows hidden
    // with their owners; a "&Refresh" keeps the first and reads the second again.
    ToggleMemory FToggleMemory;
    // The list has been filled once: by the window's first show, or by a start that showed none.
    bool FListScanned = false;
};

extern TForm1* Form1;
