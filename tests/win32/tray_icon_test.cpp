// The notification-area icon when the shell refuses it, at start or when it is added again after
// the task bar came back. A form of the test's own carries the icon in this process and a
// stand-in takes the shell's place, so that it can refuse; the application window, the form and
// the icon's window are real windows under Wine. The icon then turns itself off: minimising
// keeps the task-bar button, so the program can be restored from there; RestoreFromTray only
// restores the application; nothing is shown. A later re-created task bar is asked for the icon
// again, and once it takes it, the icon is on as before. A task bar that refuses the icon while
// the program is hidden in the notification area is asked again over the next seconds, and if
// it keeps refusing, the program gets its task-bar button back, still minimised. And the windows
// that hear the shell let its messages through the filter that shields a program run as
// administrator. The application object is one per process: CTest runs each test in a process of
// its own.
#include "tests/win32/support/wait.h"
#include "tests/win32/support/windows.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/popup_menu.h"
#include "toolkit/tray_icon.h"

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using testing_support::ClassName;
using testing_support::WaitUntil;
using testing_support::WindowText;
using toolkit::Application;

namespace {

using desktop::UniqueHook;

// Takes the shell's place: holds the icon it accepted, refuses adding one while told to, and
// keeps every request.
class StandInShell {
  public:
    BOOL Notify(DWORD message, const NOTIFYICONDATAW& data) {
        requests_.push_back(message);
        switch (message) {
        case NIM_ADD:
            iconWindow_ = data.hWnd;
            iconId_ = data.uID;
            callbackMessage_ = data.uCallbackMessage;
            if (refusing_ || holds_) {
                return FALSE;
            }
            if (addsToRefuse_ > 0) {
                --addsToRefuse_;
                return FALSE;
            }
            holds_ = true;
            return TRUE;
        case NIM_MODIFY:
            return holds_;
        case NIM_DELETE: {
            const bool held = holds_;
            holds_ = false;
            return held;
        }
        }
        return FALSE;
    }

    void SetRefusing(bool refusing) { refusing_ = refusing; }
    // Refuses the next adds, as a shell that is still starting, then takes the icon.
    void RefuseAdds(int count) { addsToRefuse_ = count; }
    // As a shell that started again: the icons of the one before are gone.
    void Restart() { holds_ = false; }
    bool Holds() const { return holds_; }
    std::size_t RequestCount() const { return requests_.size(); }
    std::vector<DWORD> RequestsSince(std::size_t first) const {
        return {requests_.begin() + static_cast<std::ptrdiff_t>(first), requests_.end()};
    }
    std::ptrdiff_t AddsSince(std::size_t first) const {
        const std::vector<DWORD> since = RequestsSince(first);
        return std::count(since.begin(), since.end(), static_cast<DWORD>(NIM_ADD));
    }

    // What the shell sends the icon's window on a left double-click on the icon.
    void DoubleClickOnTheIcon() const {
        SendMessageW(iconWindow_, callbackMessage_, iconId_, WM_LBUTTONDBLCLK);
    }
    HWND IconWindow() const { return iconWindow_; }
    UINT CallbackMessage() const { return callbackMessage_; }

  private:
    std::vector<DWORD> requests_;
    bool refusing_ = false;
    int addsToRefuse_ = 0;
    bool holds_ = false;
    HWND iconWindow_ = nullptr;
    UINT iconId_ = 0;
    UINT callbackMessage_ = 0;
};

// Takes the place of the message filter of User Interface Privilege Isolation, which Wine does
// not have (it accepts every change and reports none): keeps each message let through.
class StandInMessageFilter {
  public:
    struct Allowed {
        HWND window;
        UINT message;
        bool operator==(const Allowed& other) const {
            return window == other.window && message == other.message;
        }
    };

    BOOL Allow(HWND window, UINT message) {
        allowed_.push_back({window, message});
        return TRUE;
    }
    bool Allows(HWND window, UINT message) const {
        return std::find(allowed_.begin(), allowed_.end(), Allowed{window, message}) !=
               allowed_.end();
    }
    std::size_t Count() const { return allowed_.size(); }

  private:
    std::vector<Allowed> allowed_;
};

enum class AtStart { Accepted, Refused };

// A main form with the icon and its menu, as the program's main form has them.
template <AtStart atStart> class IconForm : public toolkit::TForm {
  public:
    explicit IconForm(toolkit::TApplication& application)
        : TForm(application, Settings()),
          Icon(
              *this, &Menu,
              [this](DWORD message, NOTIFYICONDATAW& data) { return Shell.Notify(message, data); },
              [this](HWND window, UINT message) { return Filter.Allow(window, message); }) {
        Shell.SetRefusing(atStart == AtStart::Refused);
        Menu.Add(RestoreItem);
    }

    StandInShell Shell; // before the icon, which uses them until it is gone
    StandInMessageFilter Filter;
    toolkit::TPopupMenu Menu;
    toolkit::TMenuItem RestoreItem{u"隐藏/还原(R)", [this] { Icon.RestoreFromTray(); }};
    toolkit::TRzTrayIcon Icon;

  protected:
    void Loaded() override { Icon.Loaded(); }

  private:
    static toolkit::FormSettings Settings() {
        toolkit::FormSettings settings;
        settings.className = u"TTrayIconTestForm";
        settings.caption = u"Tray icon test";
        settings.bounds = {200, 150, 320, 200};
        return settings;
    }
};

// The windows of this thread that the user could see: every top-level window made, and every
// dialog (a message box among them) that became active, which is closed at once so that the
// test goes on to report it.
class ShownWindows {
  public:
    ShownWindows()
        : hook_(SetWindowsHookExW(WH_CBT, &ShownWindows::Hook, nullptr, GetCurrentThreadId())) {
        current_ = this;
    }
    ~ShownWindows() { current_ = nullptr; }
    ShownWindows(const ShownWindows&) = delete;
    ShownWindows& operator=(const ShownWindows&) = delete;

    bool Watching() const { return static_cast<bool>(hook_); }

    // What shows now besides the windows expected, and every dialog that was opened.
    std::vector<std::wstring> Unexpected(const std::vector<HWND>& expected) const {
        std::vector<std::wstring> found;
        for (HWND window : topLevel_) {
            if (IsWindow(window) && IsWindowVisible(window) &&
                std::find(expected.begin(), expected.end(), window) == expected.end()) {
                found.push_back(ClassName(window) + L" \"" + WindowText(window) + L"\"");
            }
        }
        for (const std::wstring& dialog : dialogs_) {
            found.push_back(L"dialog \"" + dialog + L"\"");
        }
        return found;
    }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto window = reinterpret_cast<HWND>(wParam);
        if (current_ && code == HCBT_CREATEWND) {
            const CREATESTRUCTW& create = *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
            if (!(create.style & WS_CHILD) && create.hwndParent != HWND_MESSAGE) {
                current_->topLevel_.push_back(window);
            }
        } else if (current_ && code == HCBT_ACTIVATE && ClassName(window) == L"#32770") {
            current_->dialogs_.push_back(WindowText(window));
            PostMessageW(window, WM_COMMAND, IDOK, 0);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static ShownWindows* current_; // the hook procedure has no other way to it
    UniqueHook hook_;
    std::vector<HWND> topLevel_;
    std::vector<std::wstring> dialogs_;
};

ShownWindows* ShownWindows::current_ = nullptr;

std::wstring Listed(const std::vector<std::wstring>& texts) {
    std::wstring listed;
    for (const std::wstring& text : texts) {
        listed += text + L"\n";
    }
    return listed;
}

bool Visible(HWND window) {
    return IsWindowVisible(window) != FALSE;
}

// Another program's window in front, made in this process: a window that takes the foreground
// from it can only be the program's.
class OtherWindow {
  public:
    OtherWindow()
        : window_(CreateWindowExW(0, L"STATIC", L"Another program",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 400, 240, 120, nullptr,
                                  nullptr, nullptr, nullptr)) {}
    HWND Handle() const { return window_.get(); }
    bool BringToFront() const {
        SetForegroundWindow(Handle());
        return WaitUntil([&] { return GetForegroundWindow() == Handle(); });
    }

  private:
    desktop::UniqueWindow window_;
};

class TrayIconRefusedTest : public testing::Test {
  protected:
    // Starts the program's side as Application.Run would: the main form shown, then the
    // application window with the task-bar button.
    template <AtStart atStart> IconForm<atStart>* Start() {
        if (Application.MainForm()) {
            ADD_FAILURE() << "one test per process: the application object has its main form";
            return nullptr;
        }
        Application.Initialize();
        IconForm<atStart>* form = nullptr;
        Application.CreateForm(form);
        form->Show();
        ShowWindow(Application.Handle(), SW_SHOWNOACTIVATE);
        main_ = form->Handle();
        return form;
    }

    HWND ApplicationWindow() const { return Application.Handle(); }

    void Minimise() const {
        // What the minimise box of the main window sends.
        SendMessageW(main_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }

    // Minimised into the notification area: neither the window nor the task-bar button shows.
    void MinimiseToTheNotificationArea() const {
        Minimise();
        EXPECT_TRUE(IsIconic(ApplicationWindow()));
        EXPECT_FALSE(Visible(ApplicationWindow())) << "the task-bar button stayed";
        EXPECT_FALSE(Visible(main_));
    }

    void TaskbarCreated() const {
        SendMessageW(ApplicationWindow(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    }

    void ExpectNothingShown() const {
        const std::vector<std::wstring> unexpected =
            shown_.Unexpected({ApplicationWindow(), main_, other_.Handle()});
        EXPECT_TRUE(unexpected.empty()) << "shown:\n" << Listed(unexpected);
    }

    // What the icon does once it is off, whichever add the shell refused.
    template <AtStart atStart> void ExpectTheIconOff(IconForm<atStart>& form) {
        EXPECT_FALSE(form.Icon.Enabled());
        EXPECT_FALSE(form.Shell.Holds());
        const std::size_t requestsWhenOff = form.Shell.RequestCount();
        {
            SCOPED_TRACE("minimised, the task-bar button stays");
            Minimise();
            EXPECT_TRUE(IsIconic(ApplicationWindow()));
            EXPECT_TRUE(Visible(ApplicationWindow())) << "the task-bar button went";
            EXPECT_FALSE(Visible(main_));
            ExpectNothingShown();
        }
        {
            SCOPED_TRACE("restored from the task-bar button");
            // What a click on the button of a minimised window sends it.
            SendMessageW(ApplicationWindow(), WM_SYSCOMMAND, SC_RESTORE, 0);
            EXPECT_FALSE(IsIconic(ApplicationWindow()));
            EXPECT_TRUE(Visible(ApplicationWindow()));
            EXPECT_TRUE(Visible(main_));
        }
        {
            SCOPED_TRACE("RestoreFromTray while minimised restores the application");
            Minimise();
            ASSERT_TRUE(IsIconic(ApplicationWindow()));
            form.Icon.RestoreFromTray();
            EXPECT_FALSE(IsIconic(ApplicationWindow()));
            EXPECT_TRUE(Visible(main_));
        }
        {
            SCOPED_TRACE("RestoreFromTray while shown only restores the application: nothing");
            ASSERT_TRUE(other_.BringToFront());
            form.Icon.RestoreFromTray();
            EXPECT_EQ(GetForegroundWindow(), other_.Handle())
                << "brought to the front: " << WindowText(GetForegroundWindow());
            EXPECT_TRUE(Visible(main_));
        }
        ExpectNothingShown();
        EXPECT_EQ(form.Shell.RequestsSince(requestsWhenOff), std::vector<DWORD>{})
            << "the icon asked the shell while it was off";
    }

    // A re-created task bar that refuses too leaves the icon off; one that takes it turns it on
    // again, with minimising into the notification area and the way back.
    template <AtStart atStart> void ExpectTheIconBackWithTheTaskBar(IconForm<atStart>& form) {
        {
            SCOPED_TRACE("the task bar re-created, still refusing");
            const std::size_t before = form.Shell.RequestCount();
            form.Shell.Restart();
            TaskbarCreated();
            const std::vector<DWORD> requests = form.Shell.RequestsSince(before);
            ASSERT_FALSE(requests.empty()) << "the re-created task bar was not asked";
            EXPECT_EQ(requests.front(), static_cast<DWORD>(NIM_ADD));
            EXPECT_FALSE(form.Shell.Holds());
            EXPECT_FALSE(form.Icon.Enabled());
        }
        {
            SCOPED_TRACE("the task bar re-created, taking the icon now");
            const std::size_t before = form.Shell.RequestCount();
            form.Shell.Restart();
            form.Shell.SetRefusing(false);
            TaskbarCreated();
            const std::vector<DWORD> requests = form.Shell.RequestsSince(before);
            ASSERT_FALSE(requests.empty()) << "the re-created task bar was not asked";
            EXPECT_EQ(requests.front(), static_cast<DWORD>(NIM_ADD));
            EXPECT_TRUE(form.Shell.Holds()) << "the re-created task bar got no icon";
            EXPECT_TRUE(form.Icon.Enabled());
            ExpectNothingShown();
        }
        {
            SCOPED_TRACE("minimised, into the notification area again");
            Minimise();
            EXPECT_FALSE(Visible(ApplicationWindow())) << "the task-bar button stayed";
            EXPECT_FALSE(Visible(main_));
            form.Shell.DoubleClickOnTheIcon();
            EXPECT_TRUE(Visible(ApplicationWindow()));
            EXPECT_TRUE(Visible(main_));
            ASSERT_TRUE(other_.BringToFront());
            form.Icon.RestoreFromTray();
            EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main_; }))
                << "in front: " << WindowText(GetForegroundWindow());
            ExpectNothingShown();
        }
    }

    // The shell restarted and refuses the icon for good while the program is in the notification
    // area and another window is in front: after the tries, the program is a task-bar button.
    template <AtStart atStart> void RefuseForGood(IconForm<atStart>& form) {
        const std::size_t before = form.Shell.RequestCount();
        form.Shell.Restart();
        form.Shell.SetRefusing(true);
        const ULONGLONG refused = GetTickCount64();
        TaskbarCreated();
        EXPECT_FALSE(Visible(ApplicationWindow())) << "the button came back at the first refusal";
        ASSERT_TRUE(WaitUntil([&] { return Visible(ApplicationWindow()); }, 20000))
            << "still out of reach after " << form.Shell.AddsSince(before) << " refusals";
        const ULONGLONG back = GetTickCount64();
        EXPECT_GE(back - refused, 2000u) << "the shell had no time to get ready";
        EXPECT_GT(form.Shell.AddsSince(before), 2) << "the icon was not asked for again";
        EXPECT_FALSE(form.Icon.Enabled());
        // A task-bar button: a visible top-level window with no owner and not a tool window.
        EXPECT_EQ(GetWindow(ApplicationWindow(), GW_OWNER), nullptr);
        EXPECT_FALSE(GetWindowLongPtrW(ApplicationWindow(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
        // Not on the screen.
        EXPECT_TRUE(IsIconic(ApplicationWindow())) << "restored with the button";
        EXPECT_FALSE(Visible(main_)) << "the main window is on the screen";
        EXPECT_EQ(GetForegroundWindow(), other_.Handle())
            << "brought to the front: " << WindowText(GetForegroundWindow());
        ExpectNothingShown();
    }

    ShownWindows shown_;
    OtherWindow other_;
    HWND main_ = nullptr;
};

} // namespace

TEST_F(TrayIconRefusedTest, AtStart) {
    ASSERT_TRUE(shown_.Watching());
    IconForm<AtStart::Refused>* form = Start<AtStart::Refused>();
    ASSERT_NE(form, nullptr);
    const std::vector<DWORD> requests = form->Shell.RequestsSince(0);
    ASSERT_FALSE(requests.empty()) << "the icon asked the shell for nothing";
    EXPECT_EQ(requests.front(), static_cast<DWORD>(NIM_ADD));
    ExpectNothingShown();
    ExpectTheIconOff(*form);
    ExpectTheIconBackWithTheTaskBar(*form);
}

TEST_F(TrayIconRefusedTest, WhenAddedAgainAfterTheTaskBarCameBack) {
    ASSERT_TRUE(shown_.Watching());
    IconForm<AtStart::Accepted>* form = Start<AtStart::Accepted>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->Icon.Enabled());
    ASSERT_TRUE(form->Shell.Holds());
    {
        // While the icon is on, the same steps come out the other way.
        SCOPED_TRACE("the icon on");
        Minimise();
        EXPECT_FALSE(Visible(ApplicationWindow())) << "the task-bar button stayed";
        form->Shell.DoubleClickOnTheIcon();
        EXPECT_TRUE(Visible(ApplicationWindow()));
        EXPECT_TRUE(Visible(main_));
        ASSERT_TRUE(other_.BringToFront());
        form->Icon.RestoreFromTray();
        EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main_; }))
            << "in front: " << WindowText(GetForegroundWindow());
        const std::size_t before = form->Shell.RequestCount();
        form->Shell.Restart();
        TaskbarCreated();
        EXPECT_TRUE(form->Shell.Holds()) << "the re-created task bar got no icon";
        const std::vector<DWORD> requests = form->Shell.RequestsSince(before);
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.front(), static_cast<DWORD>(NIM_ADD));
    }

    form->Shell.Restart();
    form->Shell.SetRefusing(true);
    const std::size_t beforeRefusal = form->Shell.RequestCount();
    TaskbarCreated();
    ASSERT_FALSE(form->Shell.RequestsSince(beforeRefusal).empty())
        << "the re-created task bar was not asked for the icon";
    ExpectNothingShown();
    ExpectTheIconOff(*form);
    ExpectTheIconBackWithTheTaskBar(*form);
}

// Run as administrator, the program sits above the shell's integrity level, and the system drops
// the shell's messages above WM_USER unless the window that receives one lets it through: the
// task bar's "TaskbarCreated", which reaches the icon through the application window, and the
// icon's own mouse notifications, sent to its window. Whether the shell took the icon or not.
TEST_F(TrayIconRefusedTest, TheShellsMessagesAreLetThroughToTheWindowsThatReceiveThem) {
    IconForm<AtStart::Refused>* form = Start<AtStart::Refused>();
    ASSERT_NE(form, nullptr);
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    EXPECT_TRUE(form->Filter.Allows(ApplicationWindow(), taskbarCreated))
        << form->Filter.Count() << " messages let through";
    ASSERT_NE(form->Shell.IconWindow(), nullptr) << "the icon was never offered to the shell";
    EXPECT_TRUE(form->Filter.Allows(form->Shell.IconWindow(), form->Shell.CallbackMessage()))
        << form->Filter.Count() << " messages let through";
    // Both above WM_USER, which the filter blocks: messages below it pass anyway.
    EXPECT_GE(taskbarCreated, static_cast<UINT>(WM_USER));
    EXPECT_GE(form->Shell.CallbackMessage(), static_cast<UINT>(WM_USER));

    // The message let through is the one the icon listens to.
    form->Shell.SetRefusing(false);
    TaskbarCreated();
    EXPECT_TRUE(form->Shell.Holds());
}

// The shell restarted while the program was hidden in the notification area, and refuses the
// icon at first, as one that is still starting does: the icon is asked for again until the shell
// takes it, and the program stays where it was. Once the icon is back, nothing more is asked.
TEST_F(TrayIconRefusedTest, InTheNotificationAreaTheIconIsAskedForAgainUntilTheShellTakesIt) {
    ASSERT_TRUE(shown_.Watching());
    IconForm<AtStart::Accepted>* form = Start<AtStart::Accepted>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->Shell.Holds());
    MinimiseToTheNotificationArea();
    // Refused once, and as many times as the icon is asked again before the program gives up.
    for (const int refusals : {1, 5}) {
        SCOPED_TRACE(std::to_string(refusals) + " refusals");
        const std::size_t before = form->Shell.RequestCount();
        form->Shell.Restart();
        form->Shell.RefuseAdds(refusals);
        TaskbarCreated();
        EXPECT_TRUE(WaitUntil([&] { return form->Shell.Holds(); }, 15000))
            << "the icon was asked for " << form->Shell.AddsSince(before) << " times";
        EXPECT_EQ(form->Shell.AddsSince(before), refusals + 1);
        EXPECT_TRUE(form->Icon.Enabled());
        EXPECT_TRUE(IsIconic(ApplicationWindow()));
        EXPECT_FALSE(Visible(ApplicationWindow())) << "the task-bar button came back";
        EXPECT_FALSE(Visible(main_));
        ExpectNothingShown();
        const std::size_t taken = form->Shell.RequestCount();
        // Longer than the program waits between two tries.
        WaitUntil([] { return false; }, 2500);
        EXPECT_EQ(form->Shell.RequestsSince(taken), std::vector<DWORD>{})
            << "the shell was asked again after it took the icon";
    }
    // The icon it got back leads to the program.
    form->Shell.DoubleClickOnTheIcon();
    EXPECT_TRUE(Visible(ApplicationWindow()));
    EXPECT_TRUE(Visible(main_));
}

// A shell that goes on refusing while the program is hidden in the notification area: after a
// few tries over some seconds, the program gets its task-bar button back and nothing more. The
// main window, which names the windows the user hid, stays off the screen and the window in
// front keeps the keyboard, until the user opens the program from the button. The icon is then
// off, as when the shell refuses it while the program shows.
TEST_F(TrayIconRefusedTest, InTheNotificationAreaAndRefusedForGoodOnlyTheTaskBarButtonComesBack) {
    ASSERT_TRUE(shown_.Watching());
    IconForm<AtStart::Accepted>* form = Start<AtStart::Accepted>();
    ASSERT_NE(form, nullptr);
    MinimiseToTheNotificationArea();
    ASSERT_TRUE(other_.BringToFront());
    RefuseForGood(*form);
    ASSERT_FALSE(HasFatalFailure());
    ExpectTheIconOff(*form);
    ExpectTheIconBackWithTheTaskBar(*form);
}

// Left with its task-bar button by a shell that refused the icon for good, the program gets the
// icon back from the next task bar: minimised as it is, it goes back into the notification area
// and the icon leads to it, as before the refusal.
TEST_F(TrayIconRefusedTest, RefusedForGoodThenTakenTheProgramGoesBackIntoTheNotificationArea) {
    ASSERT_TRUE(shown_.Watching());
    IconForm<AtStart::Accepted>* form = Start<AtStart::Accepted>();
    ASSERT_NE(form, nullptr);
    MinimiseToTheNotificationArea();
    ASSERT_TRUE(other_.BringToFront());
    RefuseForGood(*form);
    ASSERT_FALSE(HasFatalFailure());

    form->Shell.Restart();
    form->Shell.SetRefusing(false);
    TaskbarCreated();
    EXPECT_TRUE(form->Shell.Holds()) << "the re-created task bar got no icon";
    EXPECT_TRUE(form->Icon.Enabled());
    EXPECT_TRUE(IsIconic(ApplicationWindow()));
    EXPECT_FALSE(Visible(ApplicationWindow())) << "the task-bar button stayed beside the icon";
    EXPECT_FALSE(Visible(main_));
    EXPECT_EQ(GetForegroundWindow(), other_.Handle())
        << "brought to the front: " << WindowText(GetForegroundWindow());

    form->Shell.DoubleClickOnTheIcon();
    EXPECT_FALSE(IsIconic(ApplicationWindow()));
    EXPECT_TRUE(Visible(ApplicationWindow()));
    EXPECT_TRUE(Visible(main_));
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main_; }))
        << "in front: " << WindowText(GetForegroundWindow());
    MinimiseToTheNotificationArea();
    form->Shell.DoubleClickOnTheIcon();
    EXPECT_TRUE(Visible(main_));
    ExpectNothingShown();
}
