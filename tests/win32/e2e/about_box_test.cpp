// The About box of the real Project1.exe, driven from this process: opened by "&About", its
// texts and layout, the keys and buttons that close it or not, where it opens, the hot key
// while it is shown, and a copy of the program without a version resource.
#include "desktop/win32_text.h"
#include "tests/win32/e2e/driver.h"
#include "tests/win32/e2e/failure_screenshot.h"
#include "tests/win32/support/resources.h"
#include "tests/win32/support/target.h"
#include "tests/win32/support/temp_directory.h"
#include "tests/win32/support/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

using namespace e2e;
using namespace testing_support;

namespace {

constexpr const wchar_t* kAboutClass = L"TAboutBox";
constexpr const wchar_t* kAboutCaption = L"About";
constexpr const wchar_t* kProductName = L"Tarnwick窗口管理器";
constexpr const wchar_t* kFileVersion = L"1.0.0.8";
constexpr const wchar_t* kProductVersion = L"1.0.0.0";
constexpr const wchar_t* kContactLine = L"欢迎联系作者 QQ：Tarnwick";
constexpr const wchar_t* kOk = L"确定(&Y)";
constexpr int kHelpLines = 12;

// The box and its controls, found by their classes and their order within each parent.
struct AboutBox {
    HWND box = nullptr;
    HWND panel1 = nullptr, picture = nullptr, memo = nullptr, ok = nullptr;
    HWND panel2 = nullptr, productName = nullptr, version = nullptr, contact = nullptr;
};

std::vector<HWND> DirectChildren(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

// The index-th direct child of this class, in creation order.
HWND ChildOfClass(HWND parent, const wchar_t* className, int index = 0) {
    for (HWND child : DirectChildren(parent)) {
        if (lstrcmpiW(ClassName(child).c_str(), className) == 0 && index-- == 0) {
            return child;
        }
    }
    return nullptr;
}

AboutBox ControlsOf(HWND box) {
    AboutBox about;
    about.box = box;
    about.panel1 = ChildOfClass(box, L"TPanel");
    about.ok = ChildOfClass(box, WC_BUTTONW);
    about.picture = ChildOfClass(about.panel1, L"TImage");
    about.memo = ChildOfClass(about.panel1, WC_EDITW);
    about.panel2 = ChildOfClass(about.panel1, L"TPanel");
    about.productName = ChildOfClass(about.panel2, WC_STATICW, 0);
    about.version = ChildOfClass(about.panel2, WC_STATICW, 1);
    about.contact = ChildOfClass(about.panel2, WC_STATICW, 2);
    for (HWND control : {about.panel1, about.ok, about.picture, about.memo, about.panel2,
                         about.productName, about.version, about.contact}) {
        if (!control) {
            throw std::runtime_error("the About box lacks a control");
        }
    }
    return about;
}

// The text as the control itself answers it (an edit control keeps its own).
std::wstring ControlText(HWND control) {
    const auto length = static_cast<std::size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    const auto copied = static_cast<std::size_t>(
        SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    text.resize(copied);
    return text;
}

RECT WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// A control's rectangle in its parent's client area.
RECT RectInParent(HWND control) {
    RECT rect = WindowRect(control);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT ClientRect(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

DWORD Style(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

// Where a character of a multi-line edit control is drawn, in its client area.
POINT CharacterPosition(HWND edit, int index) {
    const LRESULT position = SendMessageW(edit, EM_POSFROMCHAR, index, 0);
    return {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
}

// The clipboard, open for this thread until the end of the scope. Another program may hold it
// for a moment, so opening waits.
class OpenedClipboard {
  public:
    OpenedClipboard() {
        WaitUntil([this] { return open_ = OpenClipboard(nullptr) != FALSE; });
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    ~OpenedClipboard() {
        if (open_) {
            CloseClipboard();
        }
    }
    explicit operator bool() const { return open_; }

  private:
    bool open_ = false;
};

struct GlobalMemoryTraits {
    using Handle = HGLOBAL;
    static Handle Invalid() { return nullptr; }
    static void Release(Handle memory) { GlobalFree(memory); }
};
using UniqueGlobalMemory = desktop::UniqueHandle<GlobalMemoryTraits>;

bool PutOnClipboard(const std::wstring& text) {
    UniqueGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t)));
    if (!memory) {
        return false;
    }
    void* bytes = GlobalLock(memory.get());
    std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(bytes));
    GlobalUnlock(memory.get());
    const OpenedClipboard clipboard;
    if (!clipboard || !EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, memory.get())) {
        return false;
    }
    memory.release(); // the clipboard owns it now
    return true;
}

std::optional<std::wstring> ClipboardText() {
    const OpenedClipboard clipboard;
    const HANDLE data = clipboard ? GetClipboardData(CF_UNICODETEXT) : nullptr;
    if (!data) {
        return std::nullopt;
    }
    std::wstring text(static_cast<const wchar_t*>(GlobalLock(data)));
    GlobalUnlock(data);
    return text;
}

class AboutBoxTest : public testing::Test {
  protected:
    void TearDown() override {
        KeepScreenshotIfFailed();
        program_.reset();
    }

    Program& Start(const ProgramOptions& options = {}) {
        program_.emplace(options);
        main_ = program_->WaitForMainWindow();
        program_->WaitUntilIdle();
        return *program_;
    }

    // The box exists, hidden, from the start.
    HWND Box() const {
        for (HWND window : TopLevelWindowsOf(program_->ProcessId())) {
            if (ClassName(window) == kAboutClass) {
                return window;
            }
        }
        return nullptr;
    }

    // Presses "&About" and waits until the box is on the screen and has the keyboard.
    AboutBox Open() const {
        // Posted: the button's handler returns only when the box has closed.
        program_->PostClick(kAbout);
        HWND box = nullptr;
        if (!WaitUntil([&] { return (box = Box()) && IsWindowVisible(box); })) {
            throw std::runtime_error("the About box did not open");
        }
        const AboutBox about = ControlsOf(box);
        // Keys sent before the box is stably in front could go to the main window, or lose Alt.
        if (!MakeSteadyForeground(box) || !WaitUntil([&] { return FocusOf(box) != nullptr; })) {
            throw std::runtime_error("the About box did not come to the front");
        }
        return about;
    }

    // True once the box is hidden and the main window usable again.
    bool WaitUntilClosed(const AboutBox& about) const {
        return WaitUntil([&] { return !IsWindowVisible(about.box) && IsWindowEnabled(main_); });
    }

    void CloseWithOk(const AboutBox& about) const {
        if (IsWindowVisible(about.box)) {
            PostMessageW(about.ok, BM_CLICK, 0, 0);
            WaitUntilClosed(about);
        }
    }

    std::optional<Program> program_;
    HWND main_ = nullptr;
};

} // namespace

TEST_F(AboutBoxTest, OpensModallyWithItsTextsAndTheFocusOnTheMemo) {
    Start();
    // The box exists from start-up but makes its window only when first shown.
    EXPECT_EQ(Box(), nullptr) << "no About window before the first showing";
    EXPECT_TRUE(IsWindowEnabled(main_));

    const AboutBox about = Open();
    EXPECT_EQ(WindowText(about.box), kAboutCaption);
    EXPECT_EQ(GetWindow(about.box, GW_OWNER), program_->ApplicationWindow());
    EXPECT_EQ(ControlText(about.productName), kProductName);
    EXPECT_EQ(ControlText(about.version), kFileVersion);
    EXPECT_EQ(ControlText(about.contact), kContactLine);
    EXPECT_EQ(ControlText(about.ok), kOk);
    EXPECT_EQ(Style(about.ok) & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));

    EXPECT_EQ(SendMessageW(about.memo, EM_GETLINECOUNT, 0, 0), kHelpLines);
    const std::wstring help = ControlText(about.memo);
    std::size_t breaks = 0;
    for (std::size_t at = help.find(L"\r\n"); at != std::wstring::npos;
         at = help.find(L"\r\n", at + 2)) {
        ++breaks;
    }
    EXPECT_EQ(breaks, static_cast<std::size_t>(kHelpLines - 1)) << "lines broken by hand";
    for (const wchar_t* named : {L"Tack", L"Refresh", L"S/H", L"Alt+F12"}) {
        EXPECT_NE(help.find(named), std::wstring::npos) << named;
    }

    // The product version is in the resource but shown nowhere.
    for (HWND control : ChildWindows(about.box)) {
        EXPECT_EQ(ControlText(control).find(kProductVersion), std::wstring::npos)
            << ControlText(control);
    }

    EXPECT_EQ(FocusOf(about.box), about.memo);
    EXPECT_FALSE(IsWindowEnabled(main_)) << "the main window is still enabled under the box";
    EXPECT_TRUE(IsWindowEnabled(about.box));

    CloseWithOk(about);
    EXPECT_FALSE(IsWindowVisible(about.box));
    EXPECT_TRUE(IsWindowEnabled(main_));
    EXPECT_EQ(Box(), about.box) << "hidden, not destroyed";
}

TEST_F(AboutBoxTest, IsAFixedDialogWithItsControlsWhereDesigned) {
    Start();
    const AboutBox about = Open();

    const DWORD style = Style(about.box);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(GetWindowLongPtrW(about.box, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    EXPECT_EQ(ClientRect(about.box).right, 298);
    EXPECT_EQ(ClientRect(about.box).bottom, 313);

    struct Case {
        const char* name;
        HWND control;
        RECT designed; // left, top, right, bottom in the parent's client area
    };
    const Case cases[] = {
        {"Panel1", about.panel1, {8, 0, 8 + 281, 273}},
        {"ProgramIcon", about.picture, {8, 12, 8 + 65, 12 + 57}},
        {"Memo1", about.memo, {8, 76, 8 + 265, 76 + 181}},
        {"Panel2", about.panel2, {80, 12, 80 + 193, 12 + 57}},
        {"OKButton", about.ok, {215, 280, 215 + 75, 280 + 25}},
        // The value is drawn 3 pixels in from the label's left edge at 108.
        {"RzVersionInfoStatus1", about.version, {108 + 3, 8, 108 + 73, 8 + 21}},
    };
    for (const Case& c : cases) {
        const RECT actual = RectInParent(c.control);
        EXPECT_TRUE(EqualRect(&actual, &c.designed))
            << c.name << ": " << actual.left << "," << actual.top << " - " << actual.right << ","
            << actual.bottom;
    }

    // The labels take the size of their texts: on their designed line, clear of their
    // neighbours and inside the panel.
    const RECT productName = RectInParent(about.productName);
    const RECT version = RectInParent(about.version);
    const RECT contact = RectInParent(about.contact);
    const RECT panel2 = ClientRect(about.panel2);
    EXPECT_EQ(productName.left, 12);
    EXPECT_EQ(productName.top, 12);
    EXPECT_LE(productName.right, version.left) << "the product name runs into the version";
    EXPECT_EQ(contact.left, 12);
    EXPECT_EQ(contact.top, 31);
    EXPECT_LE(contact.right, panel2.right - 2) << "the contact line runs over the bevel";
    EXPECT_LE(contact.bottom, panel2.bottom - 2);

    // No scroll bars, and all twelve lines in sight: none wraps, the last is not cut off.
    EXPECT_FALSE(Style(about.memo) & (WS_VSCROLL | WS_HSCROLL));
    EXPECT_EQ(SendMessageW(about.memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    const auto lastLine =
        static_cast<int>(SendMessageW(about.memo, EM_LINEINDEX, kHelpLines - 1, 0));
    const int lineHeight =
        CharacterPosition(about.memo, lastLine).y -
        CharacterPosition(
            about.memo, static_cast<int>(SendMessageW(about.memo, EM_LINEINDEX, kHelpLines - 2, 0)))
            .y;
    EXPECT_GT(lineHeight, 0);
    EXPECT_LE(CharacterPosition(about.memo, lastLine).y + lineHeight,
              ClientRect(about.memo).bottom);

    // The memo, then OK: the only stops of Tab.
    EXPECT_EQ(GetNextDlgTabItem(about.box, about.memo, FALSE), about.ok);
    EXPECT_EQ(GetNextDlgTabItem(about.box, about.ok, FALSE), about.memo);
    CloseWithOk(about);
}

TEST_F(AboutBoxTest, MemoCannotBeEditedButItsTextCanBeCopied) {
    Start();
    const AboutBox about = Open();
    const std::wstring help = ControlText(about.memo);
    EXPECT_TRUE(Style(about.memo) & ES_READONLY);
    EXPECT_TRUE(Style(about.memo) & ES_MULTILINE);

    constexpr wchar_t kOnClipboard[] = L"pasted into the help text";
    ASSERT_TRUE(PutOnClipboard(kOnClipboard));
    const std::vector<std::vector<WORD>> edits = {
        {'X'}, {VK_RETURN}, {VK_BACK}, {VK_DELETE}, {VK_CONTROL, 'V'}, {VK_SHIFT, VK_INSERT}};
    for (const std::vector<WORD>& keys : edits) {
        PressKeys(keys);
    }
    // Keys are handled in order: once the caret has gone to the end, the edits have been tried.
    PressKeys({VK_CONTROL, VK_END});
    const auto end = static_cast<DWORD>(help.size());
    EXPECT_TRUE(WaitUntil([&] {
        return SendMessageW(about.memo, EM_GETSEL, 0, 0) ==
               static_cast<LRESULT>(MAKELONG(end, end));
    }));
    EXPECT_EQ(ControlText(about.memo), help);
    EXPECT_TRUE(IsWindowVisible(about.box));

    // Select everything with the keyboard and copy it.
    PressKeys({VK_CONTROL, VK_HOME});
    PressKeys({VK_CONTROL, VK_SHIFT, VK_END});
    EXPECT_TRUE(WaitUntil([&] {
        return SendMessageW(about.memo, EM_GETSEL, 0, 0) == static_cast<LRESULT>(MAKELONG(0, end));
    }));
    PressKeys({VK_CONTROL, 'C'});
    EXPECT_TRUE(WaitUntil([&] { return ClipboardText() == help; }))
        << "clipboard: " << ClipboardText().value_or(L"(no text)");
    CloseWithOk(about);
}

TEST_F(AboutBoxTest, OkAndTheTitleBarCloseItButEscapeAndEnterInTheMemoDoNot) {
    Start();
    struct Case {
        const char* name;
        HWND AboutBox::*focus; // the control that has the focus when it acts
        std::function<void(const AboutBox&)> act;
        bool closes;
    };
    const auto keys = [](std::vector<WORD> pressed) {
        return [pressed](const AboutBox&) { PressKeys(pressed); };
    };
    const Case cases[] = {
        {"Escape in the memo", &AboutBox::memo, keys({VK_ESCAPE}), false},
        {"Escape on OK", &AboutBox::ok, keys({VK_ESCAPE}), false},
        {"Enter in the memo", &AboutBox::memo, keys({VK_RETURN}), false},
        {"Enter on OK", &AboutBox::ok, keys({VK_RETURN}), true},
        {"Space on OK", &AboutBox::ok, keys({VK_SPACE}), true},
        // Tab onto the memo takes the default look off OK; Enter on OK must still press it.
        {"Enter on OK after Tab went round", &AboutBox::ok,
         [](const AboutBox&) {
             PressKeys({VK_TAB});
             PressKeys({VK_TAB});
             PressKeys({VK_RETURN});
         },
         true},
        {"Alt+Y in the memo", &AboutBox::memo, keys({VK_MENU, 'Y'}), true},
        {"Alt+F4 in the memo", &AboutBox::memo, keys({VK_MENU, VK_F4}), true},
        {"Alt+F4 on OK", &AboutBox::ok, keys({VK_MENU, VK_F4}), true},
        {"OK clicked", &AboutBox::memo,
         [](const AboutBox& about) { PostMessageW(about.ok, BM_CLICK, 0, 0); }, true},
        // What the close box and the window menu's Close send.
        {"close box", &AboutBox::ok,
         [](const AboutBox& about) { PostMessageW(about.box, WM_SYSCOMMAND, SC_CLOSE, 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AboutBox about = Open();
        // The box opens with the control that had the focus when it closed; Tab goes round the
        // memo and OK.
        const HWND focus = about.*c.focus;
        const HWND other = focus == about.memo ? about.ok : about.memo;
        if (FocusOf(about.box) != focus) {
            PressKeys({VK_TAB});
            ASSERT_TRUE(WaitUntil([&] { return FocusOf(about.box) == focus; }))
                << "Tab did not move the focus";
        }
        c.act(about);
        if (c.closes) {
            EXPECT_TRUE(WaitUntilClosed(about));
            continue;
        }
        // Keys are handled in order: once Tab has moved the focus, the key before it has been.
        PressKeys({VK_TAB});
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(about.box) == other; }));
        EXPECT_TRUE(IsWindowVisible(about.box));
        EXPECT_FALSE(IsWindowEnabled(main_));
        CloseWithOk(about);
        ASSERT_FALSE(IsWindowVisible(about.box));
    }
}

TEST_F(AboutBoxTest, OpensCentredTheFirstTimeAndLaterWhereItWasLeft) {
    Start();
    AboutBox about = Open();
    // The window manager answers a showing or a move with configure events that Wine applies
    // as the program reads them: wait for the place expected, then compare.
    RECT first{};
    const auto centred = [&] {
        first = WindowRect(about.box);
        return first.left == (GetSystemMetrics(SM_CXSCREEN) - (first.right - first.left)) / 2 &&
               first.top == (GetSystemMetrics(SM_CYSCREEN) - (first.bottom - first.top)) / 2;
    };
    EXPECT_TRUE(WaitUntil(centred)) << "at " << first.left << "," << first.top;
    const int width = first.right - first.left, height = first.bottom - first.top;
    const POINT left{97, 61};
    const RECT leftThere{left.x, left.y, left.x + width, left.y + height};
    RECT again{};
    const auto leftWhereItWas = [&] {
        again = WindowRect(about.box);
        return EqualRect(&again, &leftThere) != FALSE;
    };

    // Moved as its title bar would move it, then closed and opened again.
    SetWindowPos(about.box, nullptr, left.x, left.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitUntil(leftWhereItWas));
    CloseWithOk(about);
    about = Open();
    EXPECT_TRUE(WaitUntil(leftWhereItWas));
    EXPECT_EQ(again.left, left.x);
    EXPECT_EQ(again.top, left.y);
    EXPECT_EQ(again.right - again.left, width);
    EXPECT_EQ(again.bottom - again.top, height);

    // Closed by the title bar this time: the same.
    PostMessageW(about.box, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(WaitUntilClosed(about));
    about = Open();
    EXPECT_TRUE(WaitUntil(leftWhereItWas));
    EXPECT_EQ(again.left, left.x);
    EXPECT_EQ(again.top, left.y);
    CloseWithOk(about);
}

TEST_F(AboutBoxTest, HotKeyTogglesTickedWindowsWhileTheBoxIsOpen) {
    TargetProgram target({{L"Hidden from under the About box"}});
    const HWND targetWindow = target.Window(L"Hidden from under the About box");
    ASSERT_NE(targetWindow, nullptr);
    Start();
    const RemoteTree tree = program_->List();
    const std::vector<TreeEntry> entries = tree.Entries();
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const TreeEntry& e) {
        return e.data == static_cast<LPARAM>(desktop::FromHwnd(targetWindow));
    });
    ASSERT_NE(entry, entries.end()) << Describe(entries);
    tree.SetStateImage(entry->item, 2);
    ASSERT_EQ(tree.StateImage(entry->item), 2);

    const AboutBox about = Open();
    ASSERT_FALSE(IsWindowEnabled(main_));
    PressKeys({VK_MENU, VK_F12});
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(targetWindow); }));
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == about.box; }));
    PressKeys({VK_MENU, VK_F12});
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(targetWindow) != FALSE; }));

    EXPECT_TRUE(IsWindowVisible(about.box)) << "the hot key closed the box";
    EXPECT_FALSE(IsWindowEnabled(main_));
    CloseWithOk(about);
    EXPECT_TRUE(IsWindowEnabled(main_));
}

TEST_F(AboutBoxTest, WithoutAVersionResourceTheLabelReadsValueNotAvailable) {
    const TempDirectory folder;
    const std::wstring copy = folder.File(L"Project1.exe");
    ASSERT_TRUE(CopyWithoutVersionResource(ProgramPath(), copy));
    Start({copy});

    AboutBox about = Open();
    EXPECT_EQ(ControlText(about.version), L"Value Not Available");
    EXPECT_EQ(ControlText(about.productName), kProductName) << "fixed text, not the resource's";
    EXPECT_EQ(FocusOf(about.box), about.memo);
    PostMessageW(about.box, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(WaitUntilClosed(about));

    about = Open();
    EXPECT_EQ(ControlText(about.version), L"Value Not Available");
    PostMessageW(about.ok, BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntilClosed(about));
    program_->End();
    EXPECT_TRUE(program_->HasEnded());
}

TEST_F(AboutBoxTest, ProgramToldToEndWhileTheBoxIsOpenEnds) {
    Start();
    Open();
    // What the task bar's Close sends to the application window.
    PostMessageW(program_->ApplicationWindow(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return program_->HasEnded(); }));
    DWORD exitCode = 1;
    GetExitCodeProcess(program_->ProcessHandle(), &exitCode);
    EXPECT_EQ(exitCode, 0u);
}

// The box gives the keyboard back to the main window it disabled, whichever way it closes, not to
// the program that stands below.
TEST_F(AboutBoxTest, ClosedItGivesTheKeyboardBackToTheMainWindow) {
    TargetProgram below({{L"Stands below"}});
    Start();
    ASSERT_TRUE(MakeSteadyForeground(main_));
    const std::vector<std::pair<const char*, std::function<void(const AboutBox&)>>> closes = {
        {"OK clicked", [](const AboutBox& about) { PostMessageW(about.ok, BM_CLICK, 0, 0); }},
        {"Alt+Y",
         [](const AboutBox&) {
             PressKeys({VK_MENU, 'Y'});
         }},
        {"close box",
         [](const AboutBox& about) { PostMessageW(about.box, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& [name, close] : closes) {
        SCOPED_TRACE(name);
        const AboutBox about = Open();
        close(about);
        ASSERT_TRUE(WaitUntilClosed(about));
        EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main_; }))
            << "the active window is \"" << Utf8Bytes(WindowText(GetForegroundWindow())) << "\"";
        // And it stays there: nothing hands it on a moment later.
        Sleep(300);
        EXPECT_EQ(GetForegroundWindow(), main_)
            << "the active window is \"" << Utf8Bytes(WindowText(GetForegroundWindow())) << "\"";
    }
}
