// The About box shown modally over the main form, both made in this process, and closed as the
// user closes it. A modal box gives the keyboard back to the window it disabled: the main form is
// enabled and made the active window while the box is still on the screen, as Windows' own
// dialog boxes hand it to their owner. Left to the system, the activation would go to the next
// window in line once the box is hidden: its owner, the application window, which has no area
// on the screen, or another program's window. The order is watched through a CBT hook on this
// thread; the window manager's own choice under Wine, which follows later and outside this
// process, is no part of it.
#include "desktop/win32_handles.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "tests/win32/support/windows.h"
#include "toolkit/application.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using testing_support::WindowText;

namespace {

// One activation on this thread: the window, and whether the box and the window were then on
// the screen and enabled.
struct Activation {
    HWND window;
    bool boxVisible;
    bool windowEnabled;
};

// Watches this thread's activations while the box is shown modally; acts on the box once it has
// become active.
class ModalShowing {
  public:
    explicit ModalShowing(std::function<void()> act)
        : act_(std::move(act)),
          hook_(SetWindowsHookExW(WH_CBT, &ModalShowing::Hook, nullptr, GetCurrentThreadId())) {
        current_ = this;
    }
    ~ModalShowing() { current_ = nullptr; }
    ModalShowing(const ModalShowing&) = delete;
    ModalShowing& operator=(const ModalShowing&) = delete;

    bool Watching() const { return static_cast<bool>(hook_); }
    // Activations from the one that follows the act on.
    const std::vector<Activation>& AfterTheAct() const { return afterAct_; }
    bool Acted() const { return acted_; }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (current_ && code == HCBT_ACTIVATE) {
            current_->Activated(reinterpret_cast<HWND>(wParam));
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    void Activated(HWND window) {
        const HWND box = AboutBox->Handle();
        if (acted_) {
            afterAct_.push_back(
                {window, IsWindowVisible(box) != FALSE, IsWindowEnabled(window) != FALSE});
        } else if (window == box) {
            // Posted: it is handled by the box's own loop, as the user's click would be.
            acted_ = true;
            act_();
        }
    }

    static ModalShowing* current_; // the hook procedure has no other way to it
    std::function<void()> act_;
    desktop::UniqueHook hook_;
    bool acted_ = false;
    std::vector<Activation> afterAct_;
};

ModalShowing* ModalShowing::current_ = nullptr;

class AboutBoxModalTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        toolkit::Application.Initialize();
        toolkit::Application.CreateForm(Form1);
        toolkit::Application.CreateForm(AboutBox);
        Form1->Show();
        ShowWindow(toolkit::Application.Handle(), SW_SHOWNOACTIVATE);
    }
};

} // namespace

TEST_F(AboutBoxModalTest, ClosedItHandsTheKeyboardBackToTheMainFormBeforeItGoes) {
    const HWND main = Form1->Handle();
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"OK clicked", [] { PostMessageW(AboutBox->OKButton.Handle(), BM_CLICK, 0, 0); }},
        // What the close box, the window menu's Close and Alt+F4 send.
        {"closed from its title bar",
         [] { PostMessageW(AboutBox->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetForegroundWindow(main);
        ASSERT_EQ(GetForegroundWindow(), main);
        ASSERT_EQ(GetActiveWindow(), main);
        ModalShowing showing(c.close);
        ASSERT_TRUE(showing.Watching());
        AboutBox->ShowModal();
        ASSERT_TRUE(showing.Acted()) << "the box never became active";
        ASSERT_FALSE(IsWindowVisible(AboutBox->Handle()));

        const std::vector<Activation>& after = showing.AfterTheAct();
        ASSERT_FALSE(after.empty()) << "nothing was activated when the box closed";
        const Activation& first = after.front();
        EXPECT_EQ(first.window, main) << "first activated: \"" << WindowText(first.window) << "\"";
        EXPECT_TRUE(first.boxVisible) << "activated only once the box had gone";
        EXPECT_TRUE(first.windowEnabled) << "activated while still disabled";
        EXPECT_EQ(GetForegroundWindow(), main)
            << "in front: \"" << WindowText(GetForegroundWindow()) << "\"";
        EXPECT_TRUE(IsWindowEnabled(main));
    }
}
