// Drives the real Project1.exe from another process, as a user and the desktop would: starts
// it, finds its windows and controls, reads and ticks its list, clicks, types, and ends it.
#pragma once

#include "tests/win32/support/process.h"
#include "tests/win32/support/wait.h"

#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

inline constexpr const wchar_t* kMainCaption = L"Tarnwick Quobble";
inline constexpr const wchar_t* kApplicationTitle = L"Tarnwick - Quobble";
inline constexpr const wchar_t* kRefresh = L"&Refresh";
inline constexpr const wchar_t* kTack = L"&Tack";
inline constexpr const wchar_t* kShowHide = L"&S/H";
inline constexpr const wchar_t* kAbout = L"&About";

// The Project1.exe of this build tree.
std::wstring ProgramPath();

// One item of the program's list as the tree view holds it.
struct TreeEntry {
    HTREEITEM item = nullptr;
    std::wstring text;
    LPARAM data = 0;
    int stateImage = 0; // 1 unticked, 2 ticked
};

bool operator==(const TreeEntry& a, const TreeEntry& b); // text, data and state image
// The text of the entry of a window whose title is short enough to be shown whole.
std::wstring EntryText(const std::wstring& exe, const std::wstring& title, DWORD processId,
                       HWND window);
std::wstring Describe(const std::vector<TreeEntry>& entries);

// A tree view of another process (of the same bitness), read and changed through messages
// with their structures in memory allocated inside that process.
class RemoteTree {
  public:
    explicit RemoteTree(HWND tree);

    HWND Handle() const { return tree_; }
    int Count() const;
    std::vector<TreeEntry> Entries() const;
    void SetStateImage(HTREEITEM item, int image) const;
    int StateImage(HTREEITEM item) const;
    // The centre of the item's check box, in screen coordinates.
    POINT CheckBoxCentre(HTREEITEM item) const;

  private:
    HWND tree_;
    testing_support::UniqueKernelHandle process_;
};

struct MessageBoxInfo {
    HWND window = nullptr;
    std::wstring caption;
    std::wstring text;
};

struct ProgramOptions {
    std::wstring exePath = ProgramPath();
    int showCommand = -1; // STARTUPINFO.wShowWindow; -1: none given
};

// Makes the window the foreground window and waits until it has stayed so for a while: Wine can
// drop an injected Alt when the foreground changes in the middle of a key sequence.
bool MakeSteadyForeground(HWND window);

// A running Project1.exe. The destructor ends it.
class Program {
  public:
    explicit Program(const ProgramOptions& options = {});
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    DWORD ProcessId() const { return process_.Id(); }
    HANDLE ProcessHandle() const { return process_.Handle(); }

    // The top-level window captioned "Tarnwick Quobble", or 0 before it exists.
    HWND MainWindow() const;
    // Waits until the main window exists and, if asked, is visible; throws after the patience.
    HWND WaitForMainWindow(bool visible = true) const;
    // The top-level window titled "Tarnwick - Quobble" (the task-bar entry), or 0.
    HWND ApplicationWindow() const;

    HWND Button(const std::wstring& caption) const; // a BUTTON child of the main window
    HWND Tree() const;                              // the SysTreeView32 child
    RemoteTree List() const { return RemoteTree(Tree()); }

    // Presses the button and returns when its handler has finished.
    void Click(const std::wstring& caption) const;
    // Presses the button without waiting: for handlers that open a modal box.
    void PostClick(const std::wstring& caption) const;
    // Presses the button and waits up to the time for its handler: false when it has not
    // finished by then (it goes on meanwhile).
    bool ClickWithin(const std::wstring& caption, DWORD timeoutMs) const;

    // Returns once the program waits for input with nothing left to do.
    void WaitUntilIdle() const;
    // Makes the window the foreground window and waits until it has stayed so for a while.
    bool BringToFront(HWND window) const { return MakeSteadyForeground(window); }

    // A message box (#32770 dialog) of the program that is on the screen.
    std::optional<MessageBoxInfo> FindMessageBox() const;
    MessageBoxInfo WaitForMessageBox() const;
    void CloseMessageBox(const MessageBoxInfo& box) const;

    // Closes the main window and waits for the program to end; ends it by force otherwise.
    void End();
    bool HasEnded() const { return process_.WaitForEnd(0); }

  private:
    testing_support::ChildProcess process_;
};

// Keys pressed in order and released in reverse, through SendInput, as the keyboard would.
void PressKeys(const std::vector<WORD>& keys);

// Linux programs on the same X display: Wine starts them (an ELF file given to CreateProcess)
// but hands back no process to wait for, so the shell reports its end in a file.
class LinuxShell {
  public:
    static bool Available(); // under Wine
    static std::string UnixPath(const std::wstring& windowsPath);
    // Runs `sh -c command` and returns its exit status; -1 if it did not end in time.
    static int Run(const std::string& command, DWORD timeoutMs = testing_support::kPatienceMs);
};

// A real left click at a screen point (xdotool).
bool ClickWithMouse(POINT screen);
// The whole X screen into a PNG file (ImageMagick's import).
bool SaveScreenshot(const std::wstring& path);

} // namespace e2e
