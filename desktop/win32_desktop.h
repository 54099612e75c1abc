// The desktop operations on the real Windows API (wide functions).
#pragma once

#include "desktop/desktop.h"
#include "desktop/win32_handles.h"

namespace desktop {

class Win32CodePage : public AnsiCodePage {
  public:
    std::size_t ByteLength(const std::u16string& text) const override;
    std::u16string Decode(const std::string& bytes) const override;
    std::optional<std::u16string> DecodeStrictly(const std::string& bytes) const override;
};

class Win32Desktop : public Desktop {
  public:
    // `isCloaked` asks the shell whether it keeps a window off the screen; empty where it
    // cannot be asked, which then cloaks nothing.
    explicit Win32Desktop(std::function<bool(HWND)> isCloaked = nullptr)
        : isCloaked_(std::move(isCloaked)) {}
    Win32Desktop(const Win32Desktop&) = delete;
    Win32Desktop& operator=(const Win32Desktop&) = delete;
    ~Win32Desktop() override;

    std::vector<ProcessEntry> Processes() override;
    void EnumWindows(const std::function<bool(WindowId)>& visit) override;
    WindowId Owner(WindowId window) override;
    ProcessId WindowProcessId(WindowId window) override;
    std::u16string WindowTitle(WindowId window) override;
    WindowId FindWindowByTitle(const std::u16string& title) override;
    bool IsVisible(WindowId window) override;
    bool HasVisibleStyle(WindowId window) override;
    bool SetVisible(WindowId window, bool visible) override;
    void SetVisibleAsync(WindowId window, bool visible) override;
    bool Activate(WindowId window) override;
    WindowId ActiveWindow() override;
    bool IsResponding(WindowId window) override;
    bool IsCloaked(WindowId window) override;
    WindowMark Mark(WindowId window) override;
    bool SetMark(WindowId window, WindowMark mark) override;
    void WatchShownWindows(bool on) override;
    std::chrono::microseconds Now() override;
    void Pause() override;
    int CompareText(const std::u16string& a, const std::u16string& b) override;
    const AnsiCodePage& CodePage() const override { return codePage_; }
    bool FileExists(const std::u16string& path) override;
    std::string ReadFile(const std::u16string& path) override;
    void ShellOpen(const std::u16string& path) override;

  private:
    static void CALLBACK WindowShown(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                     LONG child, DWORD thread, DWORD time);

    // One watch at a time in the process: the event procedure has no other way to it.
    static Win32Desktop* watching_;
    std::function<bool(HWND)> isCloaked_;
    UniqueWinEventHook shownHook_; // only while watched
    Win32CodePage codePage_;
    // Made at the first pause; stays empty where the system has no high-resolution timer.
    UniqueKernelHandle pauseTimer_;
    bool pauseTimerTried_ = false;
};

// The system's text for an error code, without the trailing line break.
std::u16string SystemErrorText(unsigned long error);

} // namespace desktop
