// The functions newer than Windows 7 SP1 and their fallbacks, each way on the real Windows API:
// as this Windows has them (Wine exports them all) and as a Windows 7 SP1 without updates,
// which has none of them. CTest runs it on screens of 96 and 120 DPI (EXPECTED_DPI).
#include "toolkit/newer_functions.h"
#include "tests/win32/support/process.h"
#include "tests/win32/support/temp_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

using toolkit::NewerFunctions;

namespace {

struct Variant {
    const char* name;
    NewerFunctions functions;
};

Variant ThisWindows() {
    return {"ThisWindows", NewerFunctions::OfThisWindows()};
}

Variant Windows7() {
    return {"Windows7", NewerFunctions{}};
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return text;
}

std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, length);
}

std::wstring CurrentFolder() {
    wchar_t folder[MAX_PATH];
    return std::wstring(folder, GetCurrentDirectoryW(MAX_PATH, folder));
}

bool LoadsByBareName(const wchar_t* name) {
    return static_cast<bool>(desktop::UniqueModule(LoadLibraryW(name)));
}

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH];
    return std::wstring(folder, GetSystemDirectoryW(folder, MAX_PATH));
}

// The DPI the screen was set to for this run.
UINT ExpectedDpi() {
    const char* dpi = std::getenv("EXPECTED_DPI");
    return dpi ? static_cast<UINT>(std::strtoul(dpi, nullptr, 10)) : 96u;
}

class NewerFunctionsTest : public testing::TestWithParam<Variant> {};

} // namespace

TEST(NewerFunctions, ThisWindowsHasThemAll) {
    // Otherwise the "ThisWindows" cases below would test the fallbacks twice.
    const NewerFunctions& functions = NewerFunctions::OfThisWindows();
    EXPECT_NE(functions.getDpiForWindow, nullptr);
    EXPECT_NE(functions.adjustWindowRectExForDpi, nullptr);
    EXPECT_NE(functions.setDefaultDllDirectories, nullptr);
}

TEST_P(NewerFunctionsTest, WindowGetsTheClientSizeAskedForInEveryFrameStyle) {
    struct Style {
        DWORD style, exStyle;
    };
    // The two kinds of form: a sizeable main window and a dialog-framed box.
    const Style styles[] = {
        {WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT},
        {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
         WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME},
        {WS_POPUP, 0},
    };
    const NewerFunctions& functions = GetParam().functions;
    for (const Style& style : styles) {
        const desktop::UniqueWindow window(CreateWindowExW(style.exStyle, L"STATIC", L"frame",
                                                           style.style, 10, 10, 50, 50, nullptr,
                                                           nullptr, nullptr, nullptr));
        ASSERT_TRUE(window);
        const UINT dpi = toolkit::DpiOfWindow(functions, window.get());
        EXPECT_GE(dpi, 96u);
        const RECT outer =
            toolkit::WindowRectForClient(functions, 321, 203, style.style, style.exStyle, dpi);
        SetWindowPos(window.get(), nullptr, 0, 0, outer.right - outer.left,
                     outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client{};
        GetClientRect(window.get(), &client);
        EXPECT_EQ(client.right, 321) << std::hex << style.style;
        EXPECT_EQ(client.bottom, 203) << std::hex << style.style;
        if (style.style & WS_CAPTION) {
            EXPECT_LT(outer.top, 0) << "a caption above the client area";
        }
    }
}

TEST_P(NewerFunctionsTest, DpiAgreesWithThePerWindowOneOnASingleScreen) {
    const desktop::UniqueWindow window(CreateWindowExW(0, L"STATIC", L"dpi", WS_OVERLAPPEDWINDOW, 0,
                                                       0, 50, 50, nullptr, nullptr, nullptr,
                                                       nullptr));
    ASSERT_TRUE(window);
    EXPECT_EQ(toolkit::DpiOfWindow(GetParam().functions, window.get()),
              NewerFunctions::OfThisWindows().getDpiForWindow(window.get()));
}

TEST_P(NewerFunctionsTest, DpiIsTheOneTheScreenIsSetTo) {
    const desktop::UniqueWindow window(CreateWindowExW(0, L"STATIC", L"dpi", WS_OVERLAPPEDWINDOW, 0,
                                                       0, 50, 50, nullptr, nullptr, nullptr,
                                                       nullptr));
    ASSERT_TRUE(window);
    EXPECT_EQ(toolkit::DpiOfWindow(GetParam().functions, window.get()), ExpectedDpi());
}

TEST_P(NewerFunctionsTest, SystemLibraryComesFromTheSystemFolder) {
    const desktop::UniqueModule version =
        toolkit::LoadSystemLibrary(GetParam().functions, L"version.dll");
    ASSERT_TRUE(version);
    EXPECT_EQ(Lower(ModulePath(version.get())), Lower(SystemFolder() + L"\\version.dll"));
    EXPECT_NE(GetProcAddress(version.get(), "GetFileVersionInfoSizeW"), nullptr);
}

TEST_P(NewerFunctionsTest, DllBesideTheProgramIsNeverLoaded) {
    // tarnwick_planted.dll lies beside this test, as a planted DLL would beside the program:
    // a search by bare name finds it, the system folder has none. (It is unloaded again first:
    // a loaded module answers any later load of its bare name.)
    ASSERT_TRUE(LoadsByBareName(L"tarnwick_planted.dll")) << "the planted DLL is missing";
    EXPECT_FALSE(toolkit::LoadSystemLibrary(GetParam().functions, L"tarnwick_planted.dll"));
}

// Wine's shell cloaks nothing: the question is asked of the system's dwmapi.dll, which then stays
// loaded, and answered no for a window and for no window at all.
TEST_P(NewerFunctionsTest, CloakedWindowsAsksTheSystemsDwmapi) {
    const desktop::UniqueWindow window(CreateWindowExW(0, L"STATIC", L"Cloak", WS_OVERLAPPEDWINDOW,
                                                       0, 0, 50, 50, nullptr, nullptr, nullptr,
                                                       nullptr));
    ASSERT_TRUE(window);
    toolkit::CloakedWindows cloaked(GetParam().functions);
    EXPECT_FALSE(cloaked.IsCloaked(window.get()));
    EXPECT_FALSE(cloaked.IsCloaked(nullptr));
    const HMODULE dwmapi = GetModuleHandleW(L"dwmapi.dll");
    ASSERT_NE(dwmapi, nullptr) << "dwmapi.dll was not asked";
    EXPECT_EQ(Lower(ModulePath(dwmapi)), Lower(SystemFolder() + L"\\dwmapi.dll"));
}

// What is asked of the shell, through a stand-in for DwmGetWindowAttribute: the documented
// DWMWA_CLOAKED (14) of the window, into a DWORD. Any reason for cloaking (the app, the shell, an
// owner's) is cloaked; a refused question (Windows 7 knows no such attribute) is not.
TEST(CloakedWindows, AsksTheShellForTheCloakedAttributeOfTheWindow) {
    constexpr DWORD kDwmwaCloaked = 14; // DWMWA_CLOAKED in Microsoft's dwmapi.h
    struct Case {
        const char* name;
        HRESULT result;
        DWORD written; // what the stand-in writes, whatever it returns
        bool cloaked;
    };
    const Case cases[] = {
        {"not cloaked", S_OK, 0, false},
        {"cloaked by its app", S_OK, 0x1 /* DWM_CLOAKED_APP */, true},
        {"cloaked by the shell (another virtual desktop)", S_OK, 0x2 /* DWM_CLOAKED_SHELL */, true},
        {"cloaked with its owner", S_OK, 0x4 /* DWM_CLOAKED_INHERITED */, true},
        {"the attribute refused", E_INVALIDARG, 0x2, false},
        {"the question failed", E_FAIL, 0x1, false},
    };
    const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x12340));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Asked {
            HWND window;
            DWORD attribute;
            DWORD size;
        };
        std::vector<Asked> asked;
        toolkit::CloakedWindows cloaked(
            [&](HWND hwnd, DWORD attribute, PVOID value, DWORD size) -> HRESULT {
                asked.push_back({hwnd, attribute, size});
                if (value && size >= sizeof(DWORD)) {
                    *static_cast<DWORD*>(value) = c.written;
                }
                return c.result;
            });
        EXPECT_EQ(cloaked.IsCloaked(window), c.cloaked);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].window, window);
        EXPECT_EQ(asked[0].attribute, kDwmwaCloaked);
        EXPECT_EQ(asked[0].size, sizeof(DWORD));
    }
}

INSTANTIATE_TEST_SUITE_P(Each, NewerFunctionsTest, testing::Values(ThisWindows(), Windows7()),
                         [](const testing::TestParamInfo<Variant>& info) {
                             return std::string(info.param.name);
                         });

// What start-up does to the DLL search lasts for the rest of the process: CTest runs this in a
// test program of its own. Only the way with SetDefaultDllDirectories is tested: Wine 8 keeps
// searching the current folder after the fallback's SetDllDirectoryW(L"") (seen here), which on
// Windows takes it out of the search.
TEST(DllSearch, NeitherTheCurrentFolderNorTheProgramsOneIsSearchedAfterStartUp) {
    testing_support::TempDirectory current;
    ASSERT_TRUE(
        CopyFileW((testing_support::ThisProgramDirectory() + L"tarnwick_planted.dll").c_str(),
                  current.File(L"tarnwick_current.dll").c_str(), FALSE));
    const std::wstring previous = CurrentFolder();
    ASSERT_TRUE(SetCurrentDirectoryW(current.Path().c_str()));
    const bool currentBefore = LoadsByBareName(L"tarnwick_current.dll");
    const bool besideBefore = LoadsByBareName(L"tarnwick_planted.dll");

    toolkit::KeepDllSearchInSystemFolder(NewerFunctions::OfThisWindows());

    const bool currentAfter = LoadsByBareName(L"tarnwick_current.dll");
    const bool besideAfter = LoadsByBareName(L"tarnwick_planted.dll");
    SetCurrentDirectoryW(previous.c_str());
    EXPECT_TRUE(currentBefore) << "the current folder is searched by default";
    EXPECT_TRUE(besideBefore) << "the program's folder is searched by default";
    EXPECT_FALSE(currentAfter);
    EXPECT_FALSE(besideAfter);
}
