// The main form made in this process and told that its DPI changed. WM_DPICHANGED carries a
// pointer to the rectangle that the system suggests, so only the window's own process can send
// it: the window must take that rectangle, and the controls, their font and the list's indent
// must follow the new scale. CTest runs it on screens of 96 and 120 DPI (EXPECTED_DPI), each
// with the functions of this Windows and once more as Windows 7 SP1 without them
// (WITHOUT_NEWER_FUNCTIONS), where the form reads the DPI and its frame the older way. A DPI
// change moves and sizes the window once, straight to the suggested rectangle, which is shrunk
// only where it is larger than the monitor's work area; the form opens inside the work area of
// a screen too small for it, at 240 DPI (250 %) and on a 640 x 480 screen.
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "tests/win32/support/wait.h"
#include "tests/win32/support/windows.h"
#include "tests/win32/support/without_newer_functions.h"
#include "toolkit/application.h"
#include "toolkit/newer_functions.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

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

// The size the control's text takes in the control's own font.
SIZE TextExtent(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    const HDC dc = GetDC(control);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), length, &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size;
}

Box BoxOf(const RECT& rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

Box WindowBox(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return BoxOf(rect);
}

RECT WorkAreaOf(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

// Every place and size the window takes while it is watched, one for each
// WM_WINDOWPOSCHANGED that changed either.
class RectChanges {
  public:
    explicit RectChanges(HWND window) : window_(window), last_(WindowBox(window)) {
        SetWindowSubclass(window_, &RectChanges::Proc, kId, reinterpret_cast<DWORD_PTR>(this));
    }
    ~RectChanges() { RemoveWindowSubclass(window_, &RectChanges::Proc, kId); }
    RectChanges(const RectChanges&) = delete;
    RectChanges& operator=(const RectChanges&) = delete;

    const std::vector<Box>& Taken() const { return taken_; }
    int SizeChanges() const { return sizeChanges_; }

  private:
    static constexpr UINT_PTR kId = 1;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR self) {
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        if (message == WM_WINDOWPOSCHANGED) {
            reinterpret_cast<RectChanges*>(self)->Seen(WindowBox(window));
        }
        return result;
    }
    void Seen(const Box& now) {
        if (now == last_) {
            return;
        }
        if (now.width != last_.width || now.height != last_.height) {
            ++sizeChanges_;
        }
        taken_.push_back(now);
        last_ = now;
    }

    HWND window_;
    Box last_;
    std::vector<Box> taken_;
    int sizeChanges_ = 0;
};

// Where the window went while it handled a DPI change with this suggested rectangle.
struct Moves {
    std::vector<Box> taken;
    int sizeChanges;
};

Moves ChangeDpi(HWND window, UINT dpi, RECT suggested) {
    const RectChanges changes(window);
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    return {changes.Taken(), changes.SizeChanges()};
}

std::string Listed(const std::vector<Box>& boxes) {
    std::string listed;
    for (const Box& box : boxes) {
        listed += std::to_string(box.left) + "," + std::to_string(box.top) + " " +
                  std::to_string(box.width) + " x " + std::to_string(box.height) + "\n";
    }
    return listed;
}

bool Overlap(const Box& a, const Box& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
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

// Where the form and its controls are at a DPI, every length worked out by hand from the
// designed ones (at 96 DPI), rounded half away from zero; the gaps to the anchored edges grow
// with the scale.
struct Layout {
    SIZE client;
    Box refresh, tack, tree, showHide, about;
    LONG fontHeight;
    UINT treeIndent;
};

const Layout* LayoutAt(UINT dpi) {
    static const Layout at96{{591, 473},
                             {508, 436, 75, 25},
                             {8, 436, 75, 25},
                             {8, 8, 573, 417},
                             {428, 436, 75, 25},
                             {88, 436, 75, 25},
                             -11,
                             19};
    // 125 %: 591 x 473 is 738.75 x 591.25; a button 93.75 x 31.25; the gap of 8 is 10.
    static const Layout at120{{739, 591},
                              {635, 545, 94, 31},
                              {10, 545, 94, 31},
                              {10, 10, 716, 521},
                              {535, 545, 94, 31},
                              {110, 545, 94, 31},
                              -14,
                              24};
    static const Layout at144{{887, 710},
                              {762, 654, 113, 38},
                              {12, 654, 113, 38},
                              {12, 12, 860, 626},
                              {642, 654, 113, 38},
                              {132, 654, 113, 38},
                              -17,
                              29};
    switch (dpi) {
    case 96:
        return &at96;
    case 120:
        return &at120;
    case 144:
        return &at144;
    }
    return nullptr;
}

UINT ExpectedDpi() {
    const char* dpi = std::getenv("EXPECTED_DPI");
    return dpi ? static_cast<UINT>(std::strtoul(dpi, nullptr, 10)) : 96u;
}

bool WithoutNewerFunctions() {
    const char* without = std::getenv("WITHOUT_NEWER_FUNCTIONS");
    return without && std::string(without) == "1";
}

void ExpectLayout(const Layout& layout) {
    const HWND main = Form1->Handle();
    EXPECT_EQ(ClientSize(main).cx, layout.client.cx);
    EXPECT_EQ(ClientSize(main).cy, layout.client.cy);
    EXPECT_EQ(BoxInParent(Form1->Button1.Handle()), layout.refresh) << "Refresh";
    EXPECT_EQ(BoxInParent(Form1->Button2.Handle()), layout.tack) << "Tack";
    EXPECT_EQ(BoxInParent(Form1->RzCheckTree1.Handle()), layout.tree) << "the list";
    EXPECT_EQ(BoxInParent(Form1->Button3.Handle()), layout.showHide) << "S/H";
    EXPECT_EQ(BoxInParent(Form1->Button4.Handle()), layout.about) << "About";
    for (HWND control :
         {Form1->Button1.Handle(), Form1->Button2.Handle(), Form1->RzCheckTree1.Handle(),
          Form1->Button3.Handle(), Form1->Button4.Handle()}) {
        EXPECT_EQ(FontHeight(control), layout.fontHeight) << "control " << GetDlgCtrlID(control);
        EXPECT_EQ(FontFace(control), L"Arial") << "control " << GetDlgCtrlID(control);
    }
    EXPECT_EQ(SendMessageW(Form1->RzCheckTree1.Handle(), TVM_GETINDENT, 0, 0),
              static_cast<LRESULT>(layout.treeIndent));
}

class FormsDpiTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (WithoutNewerFunctions()) {
            hidden_ = testing_support::HideNewerFunctions();
        }
        toolkit::Application.Initialize();
        toolkit::Application.CreateForm(Form1);
        toolkit::Application.CreateForm(AboutBox);
        Form1->Show();
    }

    static bool hidden_;
};

bool FormsDpiTest::hidden_ = false;

// The main form's least client area at 96 DPI: four buttons and a few rows of the list.
constexpr SIZE kLeastClient{8 + 4 * 75 + 3 * 5 + 8, 8 + 80 + 48};

} // namespace

// Before any DPI change: where its designed size fits the work area of its screen on an axis,
// the window has that size there and lies inside the work area; where it does not, it fills the
// work area on that axis, or is as small as its controls allow if that is larger still. At
// 250 % the designed 591 x 473 is 1478 x 1183, more than the session's 1280 x 1024 screen; the
// form's height is more than a 640 x 480 screen's at 96 DPI.
TEST_F(FormsDpiTest, TheMainFormOpensInsideTheWorkAreaOfItsScreen) {
    const HWND main = Form1->Handle();
    // Read where the form put its window, before this thread handles the window manager's
    // answer to the first showing: openbox moves a window as tall as the screen up by its
    // border's pixel.
    const Box window = WindowBox(main);
    const SIZE client = ClientSize(main);
    const RECT frame = FrameOf(main);
    const RECT work = WorkAreaOf(main);
    const UINT dpi = ExpectedDpi();
    ASSERT_EQ(Form1->Dpi(), dpi);
    const struct Axis {
        const char* name;
        LONG start, size, clientSize, frame, designed, least, workStart, workSize;
    } axes[] = {{"width", window.left, window.width, client.cx, frame.left + frame.right,
                 toolkit::ScaleForDpi(591, dpi), toolkit::ScaleForDpi(kLeastClient.cx, dpi),
                 work.left, work.right - work.left},
                {"height", window.top, window.height, client.cy, frame.top + frame.bottom,
                 toolkit::ScaleForDpi(473, dpi), toolkit::ScaleForDpi(kLeastClient.cy, dpi),
                 work.top, work.bottom - work.top}};
    for (const Axis& axis : axes) {
        SCOPED_TRACE(axis.name);
        if (axis.frame + axis.designed <= axis.workSize) {
            EXPECT_EQ(axis.clientSize, axis.designed);
            EXPECT_GE(axis.start, axis.workStart);
            EXPECT_LE(axis.start + axis.size, axis.workStart + axis.workSize);
        } else {
            EXPECT_EQ(axis.start, axis.workStart);
            EXPECT_EQ(axis.size, std::max(axis.workSize, axis.frame + axis.least));
            EXPECT_GE(axis.clientSize, axis.least) << "smaller than its controls allow";
        }
    }
}

TEST_F(FormsDpiTest, TheFormTakesTheSuggestedRectangleAndScalesItsControls) {
    const HWND main = Form1->Handle();
    const toolkit::NewerFunctions& newer = toolkit::NewerFunctions::OfThisWindows();
    if (WithoutNewerFunctions()) {
        ASSERT_TRUE(hidden_) << "GetProcAddress could not be replaced";
        ASSERT_EQ(newer.getDpiForWindow, nullptr);
        ASSERT_EQ(newer.adjustWindowRectExForDpi, nullptr);
    } else {
        ASSERT_NE(newer.getDpiForWindow, nullptr);
    }
    ASSERT_TRUE(WaitUntilSteady(main));
    const UINT systemDpi = ExpectedDpi();
    const Layout* atStart = LayoutAt(systemDpi);
    ASSERT_NE(atStart, nullptr) << "no layout worked out for " << systemDpi << " DPI";
    // Laid out for the screen's DPI from the start.
    EXPECT_EQ(Form1->Dpi(), systemDpi);
    {
        SCOPED_TRACE("at start");
        ExpectLayout(*atStart);
    }
    RECT startRect{};
    GetWindowRect(main, &startRect);
    const RECT frame = FrameOf(main);

    struct Case {
        UINT dpi;
        POINT at; // where the suggested rectangle puts the window
    };
    // Up to 150 %, then back to the screen's DPI, where all is as at the start.
    const Case cases[] = {{144, {40, 30}}, {systemDpi, {startRect.left, startRect.top}}};
    // The frame is drawn at the DPI that the system gives the window, which a sent message does
    // not change: the client area is the suggested rectangle less the frame measured at start.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " DPI");
        const Layout& layout = *LayoutAt(c.dpi);
        RECT suggested{c.at.x, c.at.y, c.at.x + frame.left + layout.client.cx + frame.right,
                       c.at.y + frame.top + layout.client.cy + frame.bottom};
        EXPECT_EQ(SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                               reinterpret_cast<LPARAM>(&suggested)),
                  0);

        RECT taken{};
        GetWindowRect(main, &taken);
        EXPECT_TRUE(EqualRect(&taken, &suggested))
            << "window at " << taken.left << "," << taken.top << " - " << taken.right << ","
            << taken.bottom << ", suggested " << suggested.left << "," << suggested.top << " - "
            << suggested.right << "," << suggested.bottom;
        EXPECT_EQ(Form1->Dpi(), c.dpi);
        ExpectLayout(layout);
    }
}

namespace {

// What a join of the multithreaded kind of COM apartment gets on this thread; a join that
// succeeds is left again at once.
HRESULT JoinMultithreadedApartment() {
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(joined)) {
        CoUninitialize();
    }
    return joined;
}

} // namespace

// The shell may open a file through a COM handler, which needs the program's one thread in a
// single-threaded apartment. Start-up leaves the thread out of every apartment, so that the
// other kind can still be joined; "&Tack" joins the single-threaded one, and from then on the
// other kind is refused, after a second "&Tack" too.
TEST_F(FormsDpiTest, TackPutsTheThreadInASingleThreadedApartment) {
    EXPECT_EQ(JoinMultithreadedApartment(), S_OK) << "in an apartment before the first Tack";
    for (int press = 1; press <= 2; ++press) {
        SendMessageW(Form1->Button2.Handle(), BM_CLICK, 0, 0);
        EXPECT_EQ(JoinMultithreadedApartment(), RPC_E_CHANGED_MODE) << "after Tack " << press;
    }
}

// The About box's labels take the size of their texts at every DPI, not their designed size
// scaled: the font does not grow exactly with the scale. None runs into a neighbour or over the
// panel's bevel.
TEST_F(FormsDpiTest, TheAboutBoxLabelsFitTheirTextsAfterEveryDpiChange) {
    AboutBox->Show();
    const HWND box = AboutBox->Handle();
    ASSERT_TRUE(WaitUntilSteady(box));
    const RECT frame = FrameOf(box);
    RECT start{};
    GetWindowRect(box, &start);
    const HWND name = AboutBox->ProductName.Handle();
    const HWND version = AboutBox->RzVersionInfoStatus1.Handle();
    const HWND contact = AboutBox->Label1.Handle();
    const UINT systemDpi = ExpectedDpi();
    // Up to 150 %, then back to the screen's DPI.
    for (const UINT dpi : {144u, systemDpi}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        const auto scaled = [dpi](int length) { return toolkit::ScaleForDpi(length, dpi); };
        RECT suggested{start.left, start.top, start.left + frame.left + scaled(298) + frame.right,
                       start.top + frame.top + scaled(313) + frame.bottom};
        SendMessageW(box, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        ASSERT_EQ(AboutBox->Dpi(), dpi);

        for (const HWND label : {name, contact}) {
            SCOPED_TRACE(label == name ? "product name" : "contact line");
            EXPECT_EQ(FontHeight(label), LayoutAt(dpi)->fontHeight);
            const SIZE text = TextExtent(label);
            const Box placed = BoxInParent(label);
            EXPECT_GE(placed.width, text.cx) << "the text is cut";
            EXPECT_GE(placed.height, text.cy) << "the text is cut";
        }
        const Box nameBox = BoxInParent(name), versionBox = BoxInParent(version),
                  contactBox = BoxInParent(contact);
        EXPECT_EQ(nameBox.left, scaled(12));
        EXPECT_EQ(nameBox.top, scaled(12));
        EXPECT_EQ(contactBox.left, scaled(12));
        EXPECT_EQ(contactBox.top, scaled(31));
        EXPECT_LE(nameBox.left + nameBox.width, versionBox.left)
            << "the product name runs into the version";
        EXPECT_FALSE(Overlap(nameBox, contactBox));
        EXPECT_FALSE(Overlap(versionBox, contactBox));
        RECT panel{};
        GetClientRect(AboutBox->Panel2.Handle(), &panel);
        // The panel's raised bevel takes its outermost pixel on each side.
        for (const Box& placed : {nameBox, versionBox, contactBox}) {
            EXPECT_LE(placed.left + placed.width, panel.right - 1) << "over the panel's bevel";
            EXPECT_LE(placed.top + placed.height, panel.bottom - 1) << "over the panel's bevel";
        }
    }
    AboutBox->Hide();
}

// Sized down as far as it goes, at the screen's DPI and at 150 %: the four buttons side by side
// without overlapping, and the list still shows a few whole rows, with both its scroll bars.
TEST_F(FormsDpiTest, TheMainFormCannotBeMadeTooSmallForItsControls) {
    const HWND main = Form1->Handle();
    const HWND tree = Form1->RzCheckTree1.Handle();
    for (int i = 0; i < 12; ++i) {
        Form1->RzCheckTree1.AddObject(u"进程: a program with a long file name.exe, [a window "
                                      u"title long enough to scroll sideways], 进程ID：1234, "
                                      u"窗体ID:5678",
                                      0);
    }
    const RECT frame = FrameOf(main);
    RECT start{};
    GetWindowRect(main, &start);
    const UINT systemDpi = ExpectedDpi();
    for (const UINT dpi : {systemDpi, 144u, systemDpi}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        const auto scaled = [dpi](int length) { return toolkit::ScaleForDpi(length, dpi); };
        const Layout& layout = *LayoutAt(dpi);
        RECT suggested{start.left, start.top,
                       start.left + frame.left + layout.client.cx + frame.right,
                       start.top + frame.top + layout.client.cy + frame.bottom};
        SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        ASSERT_EQ(Form1->Dpi(), dpi);

        // What dragging the frame down to 180 x 120 asks for.
        SetWindowPos(main, nullptr, 0, 0, 180, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The four buttons of 75 and the margins of 8 with gaps of 5 between them; the margins
        // of 8 above the list and 48 below it, around the list's own minimum of 80.
        const SIZE least{scaled(8 + 4 * 75 + 3 * 5 + 8), scaled(8 + 80 + 48)};
        const SIZE client = ClientSize(main);
        if (dpi == systemDpi) {
            // The frame a sent DPI change leaves as it was matches the DPI only here.
            EXPECT_EQ(client.cx, least.cx);
            EXPECT_EQ(client.cy, least.cy);
        } else {
            EXPECT_GE(client.cx, least.cx);
            EXPECT_GE(client.cy, least.cy);
        }
        const HWND buttons[] = {Form1->Button1.Handle(), Form1->Button2.Handle(),
                                Form1->Button3.Handle(), Form1->Button4.Handle()};
        for (std::size_t i = 0; i < std::size(buttons); ++i) {
            for (std::size_t j = i + 1; j < std::size(buttons); ++j) {
                EXPECT_FALSE(Overlap(BoxInParent(buttons[i]), BoxInParent(buttons[j])))
                    << "buttons " << i << " and " << j;
            }
            EXPECT_FALSE(Overlap(BoxInParent(buttons[i]), BoxInParent(tree))) << "button " << i;
        }
        EXPECT_GE(SendMessageW(tree, TVM_GETVISIBLECOUNT, 0, 0), 3)
            << "item height " << SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0) << ", list "
            << BoxInParent(tree).height;
    }
    Form1->RzCheckTree1.Clear();
}

// A DPI change moves and sizes the window once, to the suggested rectangle as it is: here one of
// a size the user chose, not the designed one, then ones that cross an edge of the work area
// but fit it (dragged half onto the next monitor, the window is suggested so), each of another
// size, and then back to the start.
TEST_F(FormsDpiTest, ADpiChangeTakesTheSuggestedRectangleInOneMove) {
    const HWND main = Form1->Handle();
    ASSERT_TRUE(WaitUntilSteady(main));
    const RECT frame = FrameOf(main);
    RECT start{};
    GetWindowRect(main, &start);
    const RECT work = WorkAreaOf(main);
    const UINT systemDpi = ExpectedDpi();
    // A window of this client size with its corner at x, y.
    const auto at = [&](LONG x, LONG y, LONG clientWidth, LONG clientHeight) {
        return RECT{x, y, x + frame.left + clientWidth + frame.right,
                    y + frame.top + clientHeight + frame.bottom};
    };
    struct Case {
        const char* name;
        UINT dpi;
        RECT suggested;
    };
    const Case cases[] = {
        {"inside", 144, at(40, 30, 960, 760)},
        {"across the right edge", 144, at(work.right - 300, work.top + 20, 900, 700)},
        {"across the left and top edges", 144, at(work.left - 120, work.top - 40, 840, 640)},
        {"across the bottom edge", 144, at(work.left + 100, work.bottom - 200, 780, 600)},
        {"back", systemDpi, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.dpi) + " DPI");
        const Box suggested = BoxOf(c.suggested);
        ASSERT_LE(suggested.width, work.right - work.left) << "does not fit the work area";
        ASSERT_LE(suggested.height, work.bottom - work.top) << "does not fit the work area";
        const Moves moves = ChangeDpi(main, c.dpi, c.suggested);
        EXPECT_EQ(moves.taken.size(), 1u) << "the window went to:\n" << Listed(moves.taken);
        EXPECT_EQ(moves.sizeChanges, 1);
        EXPECT_EQ(WindowBox(main), BoxOf(c.suggested));
        EXPECT_EQ(Form1->Dpi(), c.dpi);
    }
}

// A suggested rectangle larger than the work area of its monitor is shrunk to it, in the same
// one move, but never below the smallest size the controls allow: at 250 % the designed size is
// larger than the screen both ways; at 500 % even the least width is.
TEST_F(FormsDpiTest, ADpiChangeToARectangleLargerThanTheWorkAreaShrinksItThere) {
    const HWND main = Form1->Handle();
    ASSERT_TRUE(WaitUntilSteady(main));
    const RECT frame = FrameOf(main);
    RECT start{};
    GetWindowRect(main, &start);
    const RECT work = WorkAreaOf(main);
    const Box workBox = BoxOf(work);
    for (const UINT dpi : {240u, 480u}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        const auto scaled = [dpi](int length) { return toolkit::ScaleForDpi(length, dpi); };
        RECT suggested{start.left, start.top, start.left + frame.left + scaled(591) + frame.right,
                       start.top + frame.top + scaled(473) + frame.bottom};
        ASSERT_GT(suggested.right - suggested.left, workBox.width);
        ASSERT_GT(suggested.bottom - suggested.top, workBox.height);
        const Moves moves = ChangeDpi(main, dpi, suggested);
        EXPECT_EQ(moves.taken.size(), 1u) << "the window went to:\n" << Listed(moves.taken);
        const Box window = WindowBox(main);
        const SIZE client = ClientSize(main);
        EXPECT_EQ(window.left, workBox.left);
        EXPECT_EQ(window.top, workBox.top);
        EXPECT_EQ(window.height, workBox.height);
        EXPECT_GE(client.cy, scaled(kLeastClient.cy));
        if (frame.left + scaled(kLeastClient.cx) + frame.right <= workBox.width) {
            EXPECT_EQ(window.width, workBox.width);
        } else {
            EXPECT_GE(client.cx, scaled(kLeastClient.cx)) << "smaller than its controls allow";
        }
    }
    // Back as it was.
    ChangeDpi(main, ExpectedDpi(), start);
    EXPECT_EQ(WindowBox(main), BoxOf(start));
}

// A maximised window overhangs its work area by its frame on purpose, and the rectangle the
// system suggests for it does the same: it takes that rectangle as it is, and stays maximised.
TEST_F(FormsDpiTest, ADpiChangeOnAMaximisedWindowTakesTheSuggestedRectangleAsItIs) {
    const HWND main = Form1->Handle();
    ASSERT_TRUE(WaitUntilSteady(main));
    RECT start{};
    GetWindowRect(main, &start);
    const RECT frame = FrameOf(main);
    ShowWindow(main, SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(main));
    ASSERT_TRUE(WaitUntilSteady(main));
    // Where Windows puts a maximised window: its sizing border beyond each edge of the work area.
    RECT suggested = WorkAreaOf(main);
    InflateRect(&suggested, frame.left, frame.bottom);
    for (const UINT dpi : {144u, ExpectedDpi()}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        const Moves moves = ChangeDpi(main, dpi, suggested);
        EXPECT_EQ(WindowBox(main), BoxOf(suggested)) << "the window went to:\n"
                                                     << Listed(moves.taken);
        EXPECT_LE(moves.taken.size(), 1u) << "the window went to:\n" << Listed(moves.taken);
        EXPECT_TRUE(IsZoomed(main));
        EXPECT_EQ(Form1->Dpi(), dpi);
    }
    ShowWindow(main, SW_RESTORE);
    ASSERT_FALSE(IsZoomed(main));
    ChangeDpi(main, ExpectedDpi(), start);
    EXPECT_EQ(WindowBox(main), BoxOf(start));
}

// A minimised window stays where it is: the rectangle it comes back to keeps its corner and takes
// the size of its client area at the new scale (scaled from the one before, so within a pixel
// of the designed one scaled).
TEST_F(FormsDpiTest, ADpiChangeOnAMinimisedWindowScalesTheRectangleItComesBackTo) {
    AboutBox->Show();
    const HWND box = AboutBox->Handle();
    ASSERT_TRUE(WaitUntilSteady(box));
    RECT start{};
    GetWindowRect(box, &start);
    ShowWindow(box, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(box));
    ASSERT_TRUE(WaitUntilSteady(box));
    const Box minimised = WindowBox(box);
    WINDOWPLACEMENT before{};
    before.length = sizeof before;
    ASSERT_TRUE(GetWindowPlacement(box, &before));
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE));
    const toolkit::NewerFunctions& newer = toolkit::NewerFunctions::OfThisWindows();
    Box restoreTo = BoxOf(start);
    for (const UINT dpi : {144u, ExpectedDpi()}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        const auto scaled = [dpi](int length) { return toolkit::ScaleForDpi(length, dpi); };
        // Suggested where the minimised window is, at the size of the window at the new scale.
        const RECT outer =
            toolkit::WindowRectForClient(newer, scaled(298), scaled(313), style, exStyle, dpi);
        RECT suggested{minimised.left, minimised.top, minimised.left + outer.right - outer.left,
                       minimised.top + outer.bottom - outer.top};
        const Moves moves = ChangeDpi(box, dpi, suggested);
        EXPECT_TRUE(moves.taken.empty()) << "the window went to:\n" << Listed(moves.taken);
        EXPECT_TRUE(IsIconic(box));
        EXPECT_TRUE(IsWindowVisible(box));
        EXPECT_EQ(AboutBox->Dpi(), dpi);
        WINDOWPLACEMENT after{};
        after.length = sizeof after;
        ASSERT_TRUE(GetWindowPlacement(box, &after));
        const Box normal = BoxOf(after.rcNormalPosition);
        EXPECT_EQ(normal.left, before.rcNormalPosition.left);
        EXPECT_EQ(normal.top, before.rcNormalPosition.top);
        EXPECT_NEAR(normal.width, outer.right - outer.left, 1);
        EXPECT_NEAR(normal.height, outer.bottom - outer.top, 1);
        restoreTo = normal;
    }
    ShowWindow(box, SW_RESTORE);
    ASSERT_FALSE(IsIconic(box));
    EXPECT_EQ(WindowBox(box), restoreTo) << "not back where it was minimised from";
    AboutBox->Hide();
}
