// The main form made in this process and told that its DPI changed. WM_DPICHANGED carries a
// pointer to the rectangle that the system suggests, so only the window's own process can send
// it: the window must take that rectangle, and the controls, their font and the list's indent
// must follow the new scale.
#include "forms/Unit1.h"
#include "tests/win32/support/wait.h"
#include "tests/win32/support/windows.h"
#include "toolkit/application.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using testing_support::ClientSize;
using testing_support::WaitUntil;

namespace {

struct Box {
    int left, top, width, height;
};

bool operator==(const Box& a, const Box& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

void PrintTo(const Box& box, std::ostream* out) {
    *out << box.left << "," << box.top << " " << box.width << " x " << box.height;
}

Box BoxInParent(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

LONG FontHeight(HWND control) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    if (!font || GetObjectW(font, sizeof logFont, &logFont) != sizeof logFont) {
        return 0;
    }
    return logFont.lfHeight;
}

std::wstring FontFace(HWND control) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    GetObjectW(font, sizeof logFont, &logFont);
    return logFont.lfFaceName;
}

// The frame around the client area: what the suggested rectangles add to the client size.
RECT FrameOf(HWND window) {
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return {client.left - outer.left, client.top - outer.top, outer.right - client.right,
            outer.bottom - client.bottom};
}

// Returns once the window's rectangle has held still for a while: the window manager answers
// the first showing with configure events of its own, which Wine applies as messages arrive.
bool WaitUntilSteady(HWND window) {
    constexpr int kSteadyPolls = 10;
    RECT last{};
    int steady = 0;
    return WaitUntil([&] {
        RECT now{};
        GetWindowRect(window, &now);
        steady = EqualRect(&now, &last) ? steady + 1 : 0;
        last = now;
        return steady >= kSteadyPolls;
    });
}

class FormsDpiTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        toolkit::Application.Initialize();
        toolkit::Application.CreateForm(Form1);
        Form1->Show();
    }
};

} // namespace

TEST_F(FormsDpiTest, TheFormTakesTheSuggestedRectangleAndScalesItsControls) {
    const HWND main = Form1->Handle();
    ASSERT_TRUE(WaitUntilSteady(main));
    ASSERT_EQ(Form1->Dpi(), 96u) << "the test expects to start at 96 DPI";
    ASSERT_EQ(ClientSize(main).cx, 591);
    ASSERT_EQ(ClientSize(main).cy, 473);
    RECT atStart{};
    GetWindowRect(main, &atStart);
    const RECT frame = FrameOf(main);

    const HWND refresh = Form1->Button1.Handle(), tack = Form1->Button2.Handle(),
               tree = Form1->RzCheckTree1.Handle(), showHide = Form1->Button3.Handle(),
               about = Form1->Button4.Handle();
    struct Case {
        UINT dpi;
        POINT at; // where the suggested rectangle puts the window
        SIZE client;
        Box refresh, tack, tree, showHide, about;
        LONG fontHeight;
        UINT treeIndent;
    };
    // At 150 % every designed length is half as long again, rounded half away from zero; the
    // gaps to the anchored edges grow with it. Back at 96 DPI all is as designed.
    const Case cases[] = {
        {144,
         {40, 30},
         {887, 710},
         {762, 654, 113, 38},
         {12, 654, 113, 38},
         {12, 12, 860, 626},
         {642, 654, 113, 38},
         {132, 654, 113, 38},
         -17,
         29},
        {96,
         {atStart.left, atStart.top},
         {591, 473},
         {508, 436, 75, 25},
         {8, 436, 75, 25},
         {8, 8, 573, 417},
         {428, 436, 75, 25},
         {88, 436, 75, 25},
         -11,
         19},
    };
    // The frame is drawn at the DPI that the system gives the window, which a sent message does
    // not change: the client area is the suggested rectangle less the frame measured at start.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " DPI");
        RECT suggested{c.at.x, c.at.y, c.at.x + frame.left + c.client.cx + frame.right,
                       c.at.y + frame.top + c.client.cy + frame.bottom};
        EXPECT_EQ(SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                               reinterpret_cast<LPARAM>(&suggested)),
                  0);

        RECT taken{};
        GetWindowRect(main, &taken);
        EXPECT_TRUE(EqualRect(&taken, &suggested))
            << "window at " << taken.left << "," << taken.top << " - " << taken.right << ","
            << taken.bottom << ", suggested " << suggested.left << "," << suggested.top << " - "
            << suggested.right << "," << suggested.bottom;
        EXPECT_EQ(ClientSize(main).cx, c.client.cx);
        EXPECT_EQ(ClientSize(main).cy, c.client.cy);
        EXPECT_EQ(Form1->Dpi(), c.dpi);

        EXPECT_EQ(BoxInParent(refresh), c.refresh) << "Refresh";
        EXPECT_EQ(BoxInParent(tack), c.tack) << "Tack";
        EXPECT_EQ(BoxInParent(tree), c.tree) << "the list";
        EXPECT_EQ(BoxInParent(showHide), c.showHide) << "S/H";
        EXPECT_EQ(BoxInParent(about), c.about) << "About";
        for (HWND control : {refresh, tack, tree, showHide, about}) {
            EXPECT_EQ(FontHeight(control), c.fontHeight) << "control " << GetDlgCtrlID(control);
            EXPECT_EQ(FontFace(control), L"Arial") << "control " << GetDlgCtrlID(control);
        }
        EXPECT_EQ(SendMessageW(tree, TVM_GETINDENT, 0, 0), static_cast<LRESULT>(c.treeIndent));
    }
}

// The shell may open a file through a COM handler, which needs the program's one thread in a
// single-threaded apartment; once the application is initialised, asking for the other kind is
// refused.
TEST_F(FormsDpiTest, TheApplicationsThreadIsInASingleThreadedApartment) {
    const HRESULT multiThreaded = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(multiThreaded)) {
        CoUninitialize();
    }
    EXPECT_EQ(multiThreaded, RPC_E_CHANGED_MODE);
}
