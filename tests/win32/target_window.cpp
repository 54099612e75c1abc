// A program whose top-level windows the tests describe on its command line. The tests find its
// windows by title; it prints nothing.
//
//   target_window.exe [window options] --window TITLE ... [program options]
//
// Window options apply to the next --window only:
//   --hidden        the window is created without being shown
//   --owned         owned by the window created just before it
//   --owner HANDLE  owned by a window of another program (decimal handle)
//   --owned-by TITLE  owned by the window with this title made before it
//   --modal         an owned window that disables its owner, as a modal dialog does
//   --count N       N windows with this title
//   --later         made only when the --later-event is set, not at the start
//   --own-thread    each made and served by a thread of its own: a posted kBusyMessage keeps
//                   only that thread busy
// Program options:
//   --ready-event NAME    set once every window exists (but the later ones)
//   --later-event NAME    when set, the program makes its --later windows
//   --later-ready-event NAME  set once the later windows exist
//   --quit-event NAME     the program ends when it is set; it also ends on WM_CLOSE
//   --hang-event NAME     when set, the program stops processing messages
//   --hang-after MS       the program stops processing messages MS after its windows exist
//   --hung-event NAME     set by the program when it has stopped processing messages
//   --resume-event NAME   ends the stop when set
//   --hang-for MS         ends the stop after MS (without it, only --resume-event ends it)
//   --hold-hot-key        registers Alt+F12 for itself before it reports ready; exits with 4
//                         when the registration is refused
//   --hot-key-event NAME  set each time the held hot key arrives
//   --busy-started-event NAME, --busy-ended-event NAME
//                         set when the handling of a posted kBusyMessage begins and ends
// Messages:
//   kBusyMessage (posted, wParam MS)  its handling keeps the program busy for MS
//   kShowCountMessage (sent to a window)  how often it was hidden and shown: the number of
//                         WM_SHOWWINDOW that hid it in the high word, that showed it in the low
// Arguments arrive as UTF-16 (Wine converts a Unix shell's UTF-8).
#include "desktop/win32_handles.h"
#include "tests/win32/support/target_messages.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using UniqueEvent = desktop::UniqueKernelHandle;
using desktop::UniqueWindow;

struct LocalTraits {
    using Handle = LPWSTR*;
    static Handle Invalid() { return nullptr; }
    static void Release(Handle handle) { LocalFree(handle); }
};
using UniqueArgv = desktop::UniqueHandle<LocalTraits>;

// A hot key registered for the thread, by its identifier (0: none).
struct ThreadHotKeyTraits {
    using Handle = int;
    static Handle Invalid() { return 0; }
    static void Release(Handle id) { UnregisterHotKey(nullptr, id); }
};
using UniqueThreadHotKey = desktop::UniqueHandle<ThreadHotKeyTraits>;

constexpr wchar_t kWindowClass[] = L"TarnwickTestTarget";

struct WindowPlan {
    std::wstring title;
    bool visible = true;
    bool ownedByPrevious = false;
    HWND foreignOwner = nullptr;
    std::wstring ownerTitle;
    int count = 1;
    bool later = false;
    bool ownThread = false;
    bool modal = false;
};

// The hot key that the program under test registers, held here to show what happens when
// another program got it first.
constexpr int kHeldHotKeyId = 1;

struct Options {
    std::vector<WindowPlan> windows;
    std::wstring readyEvent, quitEvent, hangEvent, hungEvent, resumeEvent, hotKeyEvent;
    std::wstring busyStartedEvent, busyEndedEvent, laterEvent, laterReadyEvent;
    bool holdHotKey = false;
    DWORD hangAfterMs = INFINITE;
    DWORD hangForMs = INFINITE;
};

bool ParseOptions(int argc, wchar_t** argv, Options& options) {
    WindowPlan next;
    for (int i = 1; i < argc; ++i) {
        const std::wstring name = argv[i];
        if (name == L"--hidden") {
            next.visible = false;
            continue;
        }
        if (name == L"--owned") {
            next.ownedByPrevious = true;
            continue;
        }
        if (name == L"--later") {
            next.later = true;
            continue;
        }
        if (name == L"--own-thread") {
            next.ownThread = true;
            continue;
        }
        if (name == L"--modal") {
            next.modal = true;
            continue;
        }
        if (name == L"--hold-hot-key") {
            options.holdHotKey = true;
            continue;
        }
        if (i + 1 >= argc) {
            return false;
        }
        const wchar_t* value = argv[++i];
        if (name == L"--window") {
            next.title = value;
            options.windows.push_back(next);
            next = WindowPlan{};
        } else if (name == L"--owner") {
            next.foreignOwner = reinterpret_cast<HWND>(
                static_cast<INT_PTR>(static_cast<LONG>(std::wcstoul(value, nullptr, 10))));
        } else if (name == L"--owned-by") {
            next.ownerTitle = value;
        } else if (name == L"--count") {
            next.count = static_cast<int>(std::wcstol(value, nullptr, 10));
        } else if (name == L"--ready-event") {
            options.readyEvent = value;
        } else if (name == L"--quit-event") {
            options.quitEvent = value;
        } else if (name == L"--hang-event") {
            options.hangEvent = value;
        } else if (name == L"--hung-event") {
            options.hungEvent = value;
        } else if (name == L"--resume-event") {
            options.resumeEvent = value;
        } else if (name == L"--hot-key-event") {
            options.hotKeyEvent = value;
        } else if (name == L"--busy-started-event") {
            options.busyStartedEvent = value;
        } else if (name == L"--busy-ended-event") {
            options.busyEndedEvent = value;
        } else if (name == L"--later-event") {
            options.laterEvent = value;
        } else if (name == L"--later-ready-event") {
            options.laterReadyEvent = value;
        } else if (name == L"--hang-after") {
            options.hangAfterMs = std::wcstoul(value, nullptr, 10);
        } else if (name == L"--hang-for") {
            options.hangForMs = std::wcstoul(value, nullptr, 10);
        } else {
            return false;
        }
    }
    return true;
}

// Both sides may come first, so each opens the event or creates it.
UniqueEvent NamedEvent(const std::wstring& name, bool manualReset) {
    if (name.empty()) {
        return UniqueEvent();
    }
    return UniqueEvent(CreateEventW(nullptr, manualReset, FALSE, name.c_str()));
}

LRESULT CALLBACK TargetWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    case WM_SHOWWINDOW: {
        // The counts live in the window's user data: hides in the high word, shows in the low.
        const LONG_PTR counts = GetWindowLongPtrW(window, GWLP_USERDATA);
        SetWindowLongPtrW(window, GWLP_USERDATA, counts + (wParam ? 1 : 0x10000));
        break;
    }
    case testing_support::kShowCountMessage:
        return GetWindowLongPtrW(window, GWLP_USERDATA);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class Target {
  public:
    explicit Target(const Options& options)
        : options_(options), quit_(NamedEvent(options.quitEvent, true)),
          hang_(NamedEvent(options.hangEvent, false)), hung_(NamedEvent(options.hungEvent, false)),
          resume_(NamedEvent(options.resumeEvent, false)),
          hotKey_(NamedEvent(options.hotKeyEvent, false)),
          busyStarted_(NamedEvent(options.busyStartedEvent, true)),
          busyEnded_(NamedEvent(options.busyEndedEvent, true)),
          later_(NamedEvent(options.laterEvent, false)),
          laterReady_(NamedEvent(options.laterReadyEvent, true)) {}

    // The windows to make at the start, or the later ones.
    void CreateWindows(HINSTANCE instance, bool later = false) {
        for (const WindowPlan& plan : options_.windows) {
            if (plan.later != later) {
                continue;
            }
            for (int n = 0; n < plan.count; ++n) {
                HWND owner = plan.foreignOwner;
                if (plan.ownedByPrevious && !windows_.empty()) {
                    owner = windows_.back().get();
                }
                if (!plan.ownerTitle.empty()) {
                    owner = WindowTitled(plan.ownerTitle);
                }
                const int left = 40 + 20 * int(windows_.size() + helpers_.size());
                if (plan.ownThread) {
                    helpers_.push_back(
                        std::make_unique<Helper>(*this, plan, owner, left, instance));
                } else {
                    windows_.emplace_back(MakeWindow(plan, owner, left, instance));
                }
                // Here rather than on the window's own thread, which would wait for this one
                // to answer WM_ENABLE while this one waits for that window to exist.
                if (plan.modal && owner) {
                    EnableWindow(owner, FALSE);
                }
            }
        }
    }

    // Created hidden and shown without activation, so that a target never takes the foreground
    // from the program under test.
    static HWND MakeWindow(const WindowPlan& plan, HWND owner, int left, HINSTANCE instance) {
        HWND window = CreateWindowExW(0, kWindowClass, plan.title.c_str(), WS_OVERLAPPEDWINDOW,
                                      left, 40, 320, 160, owner, nullptr, instance, nullptr);
        if (window && plan.visible) {
            ShowWindow(window, SW_SHOWNOACTIVATE);
        }
        return window;
    }

    // One of this thread's windows made so far, or 0.
    HWND WindowTitled(const std::wstring& title) const {
        for (const UniqueWindow& window : windows_) {
            wchar_t text[256] = {};
            GetWindowTextW(window.get(), text, static_cast<int>(std::size(text)));
            if (title == text) {
                return window.get();
            }
        }
        return nullptr;
    }

    int Run(HINSTANCE instance) {
        if (UniqueEvent ready = NamedEvent(options_.readyEvent, true)) {
            SetEvent(ready.get());
        }
        const ULONGLONG start = GetTickCount64();
        bool hangAfterPending = options_.hangAfterMs != INFINITE;
        std::vector<HANDLE> handles;
        if (quit_) {
            handles.push_back(quit_.get());
        }
        if (hang_) {
            handles.push_back(hang_.get());
        }
        if (later_) {
            handles.push_back(later_.get());
        }
        for (;;) {
            DWORD timeout = INFINITE;
            if (hangAfterPending) {
                const ULONGLONG elapsed = GetTickCount64() - start;
                timeout = elapsed >= options_.hangAfterMs
                              ? 0
                              : static_cast<DWORD>(options_.hangAfterMs - elapsed);
            }
            const DWORD woken =
                MsgWaitForMultipleObjectsEx(static_cast<DWORD>(handles.size()), handles.data(),
                                            timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            if (woken < WAIT_OBJECT_0 + handles.size() && handles[woken] == quit_.get()) {
                return 0;
            }
            if (woken < WAIT_OBJECT_0 + handles.size() && handles[woken] == later_.get()) {
                CreateWindows(instance, true);
                if (laterReady_) {
                    SetEvent(laterReady_.get());
                }
                continue;
            }
            const bool hangNow = (woken < WAIT_OBJECT_0 + handles.size()) ||
                                 (woken == WAIT_TIMEOUT && hangAfterPending);
            if (hangNow) {
                hangAfterPending = false;
                if (StopProcessingMessages()) {
                    return 0;
                }
                continue;
            }
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT) {
                    return static_cast<int>(message.wParam);
                }
                if (message.message == WM_HOTKEY && hotKey_) {
                    SetEvent(hotKey_.get());
                }
                if (message.message == testing_support::kBusyMessage) {
                    BeBusy(static_cast<DWORD>(message.wParam));
                    continue;
                }
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }

  private:
    // A thread with one window of its own and a message loop of its own; it ends, and its window
    // with it, when the helper is destroyed.
    class Helper {
      public:
        Helper(Target& target, const WindowPlan& plan, HWND owner, int left, HINSTANCE instance)
            : target_(target), plan_(plan), owner_(owner), left_(left), instance_(instance),
              ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
            thread_.reset(CreateThread(nullptr, 0, &Helper::Main, this, 0, &threadId_));
            if (thread_ && ready_) {
                const HANDLE waits[] = {ready_.get(), thread_.get()};
                WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            }
        }
        Helper(const Helper&) = delete;
        Helper& operator=(const Helper&) = delete;
        ~Helper() {
            if (thread_) {
                PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
                WaitForSingleObject(thread_.get(), INFINITE);
            }
        }

      private:
        static DWORD WINAPI Main(LPVOID context) {
            Helper& helper = *static_cast<Helper*>(context);
            const UniqueWindow window(
                MakeWindow(helper.plan_, helper.owner_, helper.left_, helper.instance_));
            SetEvent(helper.ready_.get());
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                if (message.message == testing_support::kBusyMessage) {
                    helper.target_.BeBusy(static_cast<DWORD>(message.wParam));
                    continue;
                }
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            return 0;
        }

        Target& target_;
        const WindowPlan plan_;
        const HWND owner_;
        const int left_;
        const HINSTANCE instance_;
        UniqueEvent ready_;
        desktop::UniqueKernelHandle thread_;
        DWORD threadId_ = 0;
    };

    // A long computation in the handling of a message: nothing else is processed meanwhile.
    // The test resets both events before it posts the message.
    void BeBusy(DWORD ms) {
        if (busyStarted_) {
            SetEvent(busyStarted_.get());
        }
        Sleep(ms);
        if (busyEnded_) {
            SetEvent(busyEnded_.get());
        }
    }

    // Waits without touching the message queue, as a program busy in a long computation does.
    // Returns true when the program is to end.
    bool StopProcessingMessages() {
        if (hung_) {
            SetEvent(hung_.get());
        }
        std::vector<HANDLE> handles;
        if (quit_) {
            handles.push_back(quit_.get());
        }
        if (resume_) {
            handles.push_back(resume_.get());
        }
        if (handles.empty()) {
            Sleep(options_.hangForMs);
            return false;
        }
        const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(handles.size()),
                                                   handles.data(), FALSE, options_.hangForMs);
        return woken < WAIT_OBJECT_0 + handles.size() && handles[woken] == quit_.get();
    }

    const Options& options_;
    UniqueEvent quit_, hang_, hung_, resume_, hotKey_, busyStarted_, busyEnded_, later_,
        laterReady_;
    std::vector<UniqueWindow> windows_;
    // After the windows: their threads end first, before any owner of their windows goes.
    std::vector<std::unique_ptr<Helper>> helpers_;
};

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    UniqueArgv argv(CommandLineToArgvW(GetCommandLineW(), &argc));
    Options options;
    if (!argv || !ParseOptions(argc, argv.get(), options)) {
        return 2;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = TargetWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&windowClass)) {
        return 3;
    }
    // Registered for the thread rather than a window: WM_HOTKEY then arrives with no window.
    UniqueThreadHotKey heldHotKey;
    if (options.holdHotKey) {
        if (!RegisterHotKey(nullptr, kHeldHotKeyId, MOD_ALT, VK_F12)) {
            return 4;
        }
        heldHotKey.reset(kHeldHotKeyId);
    }
    Target target(options);
    target.CreateWindows(instance);
    return target.Run(instance);
}
