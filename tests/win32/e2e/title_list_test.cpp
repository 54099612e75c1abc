// The title list Config.txt and "&Tack" in the real Project1.exe, driven from this process: a
// window the scan misses, named in the file in each encoding; Refresh reading the file afresh;
// a file another program holds open; and opening the file in its editor.
#include "desktop/win32_desktop.h"
#include "desktop/win32_text.h"
#include "tests/win32/e2e/driver.h"
#include "tests/win32/e2e/failure_screenshot.h"
#include "tests/win32/support/target.h"
#include "tests/win32/support/temp_directory.h"
#include "tests/win32/support/windows.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>

using namespace e2e;
using namespace testing_support;

namespace {

constexpr const wchar_t* kTargetClass = L"TarnwickTestTarget"; // target_window.exe's windows
constexpr const wchar_t* kEditorCaption = L"Config.txt - 记事本";
// Long enough for an editor that was going to open to show its window.
constexpr DWORD kQuietMs = 4000;

std::size_t CountFor(const std::vector<TreeEntry>& entries, HWND window) {
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [&](const TreeEntry& entry) {
            return entry.data == static_cast<LPARAM>(desktop::FromHwnd(window));
        }));
}

const TreeEntry* EntryFor(const std::vector<TreeEntry>& entries, HWND window) {
    for (const TreeEntry& entry : entries) {
        if (entry.data == static_cast<LPARAM>(desktop::FromHwnd(window))) {
            return &entry;
        }
    }
    return nullptr;
}

// The first entry out of the locale's order, or -1 when the list is sorted.
int FirstUnsorted(const std::vector<TreeEntry>& entries) {
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (CompareStringW(LOCALE_USER_DEFAULT, 0, entries[i - 1].text.c_str(), -1,
                           entries[i].text.c_str(), -1) == CSTR_GREATER_THAN) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The window of a target program that a process walk takes as its main window (the first
// unowned one in the system's order), and the program's other windows, which it passes over;
// read straight from EnumWindows. The system's hidden "Default IME" window is none of them.
//
// The targets here create their other windows hidden and the main one last: a new window goes
// on top, and a window manager that hands the focus to a shown window (when a test's windows
// close, say) can only raise that one, so the order holds still between this look and the
// program's scan.
struct ScanView {
    HWND listed = nullptr;
    std::vector<HWND> missed;
};

ScanView ViewOf(const TargetProgram& target) {
    ScanView view;
    for (HWND window : TopLevelWindowsOf(target.ProcessId())) {
        if (GetWindow(window, GW_OWNER)) {
            continue;
        }
        if (!view.listed) {
            view.listed = window;
        } else if (ClassName(window) == kTargetClass) {
            view.missed.push_back(window);
        }
    }
    if (view.listed && ClassName(view.listed) != kTargetClass) {
        throw std::runtime_error("a process walk would list a window the target did not make");
    }
    return view;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// --- Encodings of a file's text ---------------------------------------------------------------

enum class Encoding { Gbk, Utf8WithMark, Utf8, Utf16LeWithMark, Utf16BeWithMark };

const wchar_t kMainTitle[] = L"标题清单 主窗口";
const wchar_t kChatTitle[] = L"标题清单 聊天窗口";
const wchar_t kNoSuchTitle[] = L"不存在的窗口";
// Everyday names whose GBK bytes are valid UTF-8 too (学习 is also "ѧϰ"), and accented Latin
// whose UTF-8 bytes are valid GBK too ("Crème" is also "Cr猫me").
const wchar_t kGbkAlsoUtf8Title[] = L"学习 通知";
const wchar_t kGbkAlsoUtf8Other[] = L"小说";
const wchar_t kUtf8AlsoGbkTitle[] = L"Crème brûlée";
const wchar_t kUtf8AlsoGbkOther[] = L"café au lait";

// Code page 936 bytes of the titles above, as an editor on a Chinese Windows saves them; written
// out rather than converted, so that the program's decoding is not checked against itself.
std::string GbkBytes(const std::wstring& text) {
    struct Known {
        const wchar_t* text;
        const char* bytes;
    };
    static const Known known[] = {
        {kMainTitle, "\xB1\xEA\xCC\xE2\xC7\xE5\xB5\xA5 \xD6\xF7\xB4\xB0\xBF\xDA"},
        {kChatTitle, "\xB1\xEA\xCC\xE2\xC7\xE5\xB5\xA5 \xC1\xC4\xCC\xEC\xB4\xB0\xBF\xDA"},
        {kNoSuchTitle, "\xB2\xBB\xB4\xE6\xD4\xDA\xB5\xC4\xB4\xB0\xBF\xDA"},
        {kGbkAlsoUtf8Title, "\xD1\xA7\xCF\xB0 \xCD\xA8\xD6\xAA"},
        {kGbkAlsoUtf8Other, "\xD0\xA1\xCB\xB5"},
    };
    for (const Known& entry : known) {
        if (text == entry.text) {
            return entry.bytes;
        }
    }
    throw std::logic_error("no GBK bytes written out for this title");
}

// True when the bytes decode with no invalid sequence in the code page.
bool ValidIn(UINT codePage, const std::string& bytes) {
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                               static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

std::string Utf16Bytes(const std::wstring& text, bool bigEndian) {
    std::string bytes;
    for (wchar_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>((unit >> 8) & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// The lines, each ended by CR LF, in the encoding, with its byte-order mark if it has one.
std::string EncodeFile(const std::vector<std::wstring>& lines, Encoding encoding) {
    std::wstring text;
    for (const std::wstring& line : lines) {
        text += line + L"\r\n";
    }
    switch (encoding) {
    case Encoding::Gbk: {
        std::string bytes;
        for (const std::wstring& line : lines) {
            bytes += GbkBytes(line) + "\r\n";
        }
        return bytes;
    }
    case Encoding::Utf8WithMark:
        return "\xEF\xBB\xBF" + Utf8Bytes(text);
    case Encoding::Utf8:
        return Utf8Bytes(text);
    case Encoding::Utf16LeWithMark:
        return "\xFF\xFE" + Utf16Bytes(text, false);
    case Encoding::Utf16BeWithMark:
        return "\xFE\xFF" + Utf16Bytes(text, true);
    }
    throw std::logic_error("unknown encoding");
}

// --- The editor that "&Tack" opens -------------------------------------------------------------

std::wstring ExeNameOf(DWORD processId) {
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = snapshot ? Process32FirstW(snapshot.get(), &entry) : FALSE; more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == processId) {
            return entry.szExeFile;
        }
    }
    return {};
}

std::vector<HWND> VisibleTopLevelWindows() {
    std::vector<HWND> visible;
    for (HWND window : TopLevelWindows()) {
        if (IsWindowVisible(window)) {
            visible.push_back(window);
        }
    }
    return visible;
}

std::vector<HWND> EditorWindows() {
    std::vector<HWND> editors;
    for (HWND window : VisibleTopLevelWindows()) {
        if (WindowText(window) == kEditorCaption) {
            editors.push_back(window);
        }
    }
    return editors;
}

std::wstring DescribeWindows(const std::vector<HWND>& windows) {
    std::wstring description;
    for (HWND window : windows) {
        description += L"  \"" + WindowText(window) + L"\" (" + ClassName(window) + L", " +
                       ExeNameOf(ProcessOf(window)) + L")\n";
    }
    return description;
}

// Closes the editors a test opened, so that the next test starts on a clean desktop.
void CloseEditors() {
    for (HWND editor : EditorWindows()) {
        const DWORD processId = ProcessOf(editor);
        PostMessageW(editor, WM_CLOSE, 0, 0);
        if (!WaitUntil([&] { return !IsWindow(editor); })) {
            UniqueKernelHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
            if (process) {
                TerminateProcess(process.get(), 1);
            }
        }
    }
}

bool TextFilesHaveAnEditor() {
    wchar_t type[64] = {};
    DWORD size = sizeof type;
    return RegGetValueW(HKEY_CLASSES_ROOT, L".txt", nullptr, RRF_RT_REG_SZ, nullptr, type, &size) ==
               ERROR_SUCCESS &&
           type[0] != L'\0';
}

// --- The fixture -------------------------------------------------------------------------------

class TitleListTest : public testing::Test {
  protected:
    void TearDown() override {
        KeepScreenshotIfFailed();
        CloseEditors();
        program_.reset();
    }

    // A copy of Project1.exe in a folder of the test's own, so that the Config.txt beside it is
    // the test's. The folder outlives the program.
    std::wstring CopyProgram() {
        folder_.emplace();
        const std::wstring exe = folder_->File(L"Project1.exe");
        if (!CopyFileW(ProgramPath().c_str(), exe.c_str(), FALSE)) {
            throw std::runtime_error("cannot copy Project1.exe");
        }
        return exe;
    }
    const TempDirectory& Folder() const { return *folder_; }
    std::wstring ConfigPath() const { return folder_->File(L"Config.txt"); }

    Program& Start(const std::wstring& exe) {
        program_.emplace(ProgramOptions{exe});
        program_->WaitForMainWindow();
        program_->WaitUntilIdle();
        return *program_;
    }

    // Presses the button and waits for its handler; false if it did not finish (a modal box
    // may be waiting for an answer).
    bool ClickAndWait(const wchar_t* caption) {
        const HWND button = program_->Button(caption);
        DWORD_PTR ignored = 0;
        return button &&
               SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, kPatienceMs, &ignored) != 0;
    }

    std::optional<TempDirectory> folder_;
    std::optional<Program> program_;
};

struct EncodingCase {
    const char* name;
    Encoding encoding;
    UINT onlyInCodePage; // 0: any code page reads it
    // The title of the window the scan misses, named on the first line, and a second line.
    const wchar_t* missedTitle = kChatTitle;
    const wchar_t* otherLine = kNoSuchTitle;
    // The bytes are valid UTF-8 and valid in the ANSI code page, so they read both ways.
    bool readsBothWays = false;
};

class TitleListEncodingTest : public TitleListTest,
                              public testing::WithParamInterface<EncodingCase> {};

} // namespace

TEST_P(TitleListEncodingTest, AddsTheWindowTheScanMissesByItsTitleInTheFile) {
    const EncodingCase& encodingCase = GetParam();
    TargetProgram target({{encodingCase.missedTitle, false}, {kMainTitle}});
    const ScanView view = ViewOf(target);
    ASSERT_NE(view.listed, nullptr);
    ASSERT_EQ(view.missed.size(), 1u);
    const HWND missed = view.missed.front();
    const std::wstring missedTitle = WindowText(missed);
    ASSERT_EQ(missedTitle, encodingCase.missedTitle);

    const std::wstring exe = CopyProgram();
    // The title on the first line: a mark left in front of it would keep it from matching.
    const std::string file =
        EncodeFile({missedTitle, encodingCase.otherLine}, encodingCase.encoding);
    if (encodingCase.readsBothWays) {
        ASSERT_TRUE(ValidIn(CP_UTF8, file) && ValidIn(CP_ACP, file))
            << "the file does not read both ways in code page " << GetACP();
    }
    Folder().Write(L"Config.txt", file);
    Program& program = Start(exe);
    const std::vector<TreeEntry> list = program.List().Entries();

    EXPECT_EQ(CountFor(list, view.listed), 1u) << Describe(list);
    const bool readable =
        encodingCase.onlyInCodePage == 0 || encodingCase.onlyInCodePage == GetACP();
    if (readable) {
        ASSERT_EQ(CountFor(list, missed), 1u) << Describe(list);
        EXPECT_EQ(EntryFor(list, missed)->text,
                  EntryText(TargetProgram::kExeName, missedTitle, target.ProcessId(), missed));
        EXPECT_EQ(EntryFor(list, missed)->stateImage, 1);
    } else {
        EXPECT_EQ(CountFor(list, missed), 0u) << "bytes of another code page matched:\n"
                                              << Describe(list);
    }
    EXPECT_EQ(FirstUnsorted(list), -1) << Describe(list);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, TitleListEncodingTest,
    testing::Values(
        EncodingCase{"Gbk", Encoding::Gbk, 936},
        EncodingCase{"Utf8WithMark", Encoding::Utf8WithMark, 0},
        EncodingCase{"Utf8", Encoding::Utf8, 0},
        EncodingCase{"Utf16LeWithMark", Encoding::Utf16LeWithMark, 0},
        EncodingCase{"Utf16BeWithMark", Encoding::Utf16BeWithMark, 0},
        EncodingCase{"GbkAlsoUtf8", Encoding::Gbk, 936, kGbkAlsoUtf8Title, kGbkAlsoUtf8Other, true},
        EncodingCase{"Utf8AlsoGbk", Encoding::Utf8, 0, kUtf8AlsoGbkTitle, kUtf8AlsoGbkOther, true}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

TEST_F(TitleListTest, OnlyTheFirstLineThatAddsAWindowCountsAndRefreshReadsTheFileAgain) {
    TargetProgram target({{L"Title list window A", false},
                          {L"Title list window B", false},
                          {L"Title list window C"}});
    const ScanView view = ViewOf(target);
    ASSERT_NE(view.listed, nullptr);
    ASSERT_EQ(view.missed.size(), 2u);
    enum Role { kListed, kMissedA, kMissedB, kNothing, kMissedAWithSpace };
    const HWND windows[] = {view.listed, view.missed[0], view.missed[1]};
    std::string titles[5];
    for (int role = kListed; role <= kMissedB; ++role) {
        const std::wstring text = WindowText(windows[role]);
        titles[role].assign(text.begin(), text.end());
    }
    titles[kNothing] = "No window has this title";
    titles[kMissedAWithSpace] = titles[kMissedA] + " ";

    struct Step {
        const char* what;
        std::vector<Role> lines;
        Role added; // kNothing: no window from the file
    };
    const Step steps[] = {
        {"two windows named: the first line's", {kMissedA, kMissedB}, kMissedA},
        {"the file edited: the other order", {kMissedB, kMissedA}, kMissedB},
        {"lines naming nothing or a listed window are passed over",
         {kNothing, kListed, kMissedA, kMissedB},
         kMissedA},
        {"the same title twice gives one entry", {kMissedB, kMissedB}, kMissedB},
        {"a space after the title names no window", {kMissedAWithSpace}, kNothing},
        {"back to a name: the next Refresh adds it", {kMissedB}, kMissedB},
    };

    const std::wstring exe = CopyProgram();
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.what);
        std::vector<std::string> lines;
        for (Role role : step.lines) {
            lines.push_back(titles[role]);
        }
        Folder().Write(L"Config.txt", Join(lines));
        if (i == 0) {
            Start(exe);
        } else {
            ASSERT_TRUE(ClickAndWait(kRefresh)) << "Refresh did not finish";
        }
        ASSERT_FALSE(program_->FindMessageBox().has_value());
        const std::vector<TreeEntry> list = program_->List().Entries();
        EXPECT_EQ(CountFor(list, view.listed), 1u) << Describe(list);
        for (Role role : {kMissedA, kMissedB}) {
            EXPECT_EQ(CountFor(list, windows[role]), step.added == role ? 1u : 0u)
                << "window " << titles[role] << "\n"
                << Describe(list);
        }
        EXPECT_EQ(FirstUnsorted(list), -1) << Describe(list);
    }
}

// Untitled helper windows are on every desktop (the shell's, every program's): an empty line
// must pick none of them, however the file's lines are broken.
TEST_F(TitleListTest, BlankLinesNameNoWindowAndAFileOfThemUsesNoDefaults) {
    TargetProgram target({{L"Blank line chat", false}, {L"Ossaline", false}, {L"Blank line main"}});
    const ScanView view = ViewOf(target);
    ASSERT_NE(view.listed, nullptr);
    ASSERT_EQ(view.missed.size(), 2u);
    const HWND chat = target.Window(L"Blank line chat");
    const HWND sample = target.Window(L"Ossaline"); // a default title
    ASSERT_TRUE(chat && sample);

    struct Step {
        const char* what;
        std::string file;
        HWND added; // nullptr: no window from the file
    };
    const Step steps[] = {
        {"a comment, a blank line, then the title",
         "// \xC1\xC4\xCC\xEC\r\n\r\nBlank line chat\r\n", chat},
        {"nothing but breaks: no window, and no defaults either", "\r\n\r\n\n\r", nullptr},
        {"a break at the very end, after a missing title", "No such window\r\n\r\n", nullptr},
    };
    const std::wstring exe = CopyProgram();
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.what);
        Folder().Write(L"Config.txt", step.file);
        if (i == 0) {
            Start(exe);
        } else {
            ASSERT_TRUE(ClickAndWait(kRefresh)) << "Refresh did not finish";
        }
        const std::vector<TreeEntry> list = program_->List().Entries();
        EXPECT_EQ(CountFor(list, view.listed), 1u) << Describe(list);
        EXPECT_EQ(CountFor(list, chat), step.added == chat ? 1u : 0u) << Describe(list);
        EXPECT_EQ(CountFor(list, sample), 0u) << Describe(list);
        for (const TreeEntry& entry : list) {
            EXPECT_EQ(entry.text.find(L", [], "), std::wstring::npos)
                << "an untitled window was listed:\n"
                << Describe(list);
        }
    }
}

TEST_F(TitleListTest, AFileHeldOpenByAnotherProgramShowsTheErrorAndTheProgramGoesOn) {
    TargetProgram target({{L"Locked list chat", false}, {L"Locked list main"}});
    const ScanView view = ViewOf(target);
    ASSERT_EQ(view.missed.size(), 1u);
    const HWND missed = view.missed.front();
    const std::wstring missedTitle = WindowText(missed);
    const std::wstring exe = CopyProgram();
    Folder().Write(L"Config.txt", Join({std::string(missedTitle.begin(), missedTitle.end())}));
    Program& program = Start(exe);
    ASSERT_EQ(CountFor(program.List().Entries(), missed), 1u);
    const std::wstring expectedText =
        L"Cannot open file \"" + ConfigPath() + L"\". " +
        std::wstring(desktop::Wide(desktop::SystemErrorText(ERROR_SHARING_VIOLATION)));

    struct Lock {
        const char* what;
        DWORD access, share;
        bool keepsTheProgramOut;
    };
    // The program reads and lets others read, but not write, while it has the file open.
    const Lock locks[] = {
        {"read, shared with nobody", GENERIC_READ, 0, true},
        {"written, shared for reading", GENERIC_WRITE, FILE_SHARE_READ, true},
        {"written, shared for reading and writing", GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"read, shared for reading", GENERIC_READ, FILE_SHARE_READ, false},
    };
    for (const Lock& lock : locks) {
        SCOPED_TRACE(lock.what);
        UniqueFileHandle held(CreateFileW(ConfigPath().c_str(), lock.access, lock.share, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        if (!lock.keepsTheProgramOut) {
            ASSERT_TRUE(ClickAndWait(kRefresh)) << "Refresh did not finish";
            EXPECT_FALSE(program.FindMessageBox().has_value());
            EXPECT_EQ(CountFor(program.List().Entries(), missed), 1u);
            continue;
        }

        program.PostClick(kRefresh);
        const MessageBoxInfo box = program.WaitForMessageBox();
        EXPECT_EQ(box.caption, kApplicationTitle);
        EXPECT_EQ(box.text, expectedText);
        program.CloseMessageBox(box);

        // The error ended the scan at the title list: the process walk's entries are there.
        ASSERT_FALSE(program.HasEnded());
        program.WaitUntilIdle();
        EXPECT_TRUE(IsWindowVisible(program.MainWindow()));
        const std::vector<TreeEntry> afterError = program.List().Entries();
        EXPECT_EQ(CountFor(afterError, view.listed), 1u) << Describe(afterError);
        EXPECT_EQ(CountFor(afterError, missed), 0u) << Describe(afterError);

        // Once the other program lets go, the next Refresh reads the file.
        held.reset();
        ASSERT_TRUE(ClickAndWait(kRefresh)) << "Refresh did not finish";
        EXPECT_FALSE(program.FindMessageBox().has_value());
        const std::vector<TreeEntry> list = program.List().Entries();
        ASSERT_EQ(CountFor(list, missed), 1u) << Describe(list);
        EXPECT_EQ(EntryFor(list, missed)->text,
                  EntryText(TargetProgram::kExeName, missedTitle, target.ProcessId(), missed));
        EXPECT_EQ(FirstUnsorted(list), -1) << Describe(list);
    }
}

struct NoFileCase {
    const char* name;
    bool folderOfThatName;
};

class TackTest : public TitleListTest, public testing::WithParamInterface<NoFileCase> {};

TEST_P(TackTest, OpensTheFileInItsEditorOnlyWhenTheFileExists) {
    ASSERT_TRUE(TextFilesHaveAnEditor())
        << "this Wine prefix has no program for .txt files (scripts/lib/wine-session.sh adds one)";
    ASSERT_TRUE(EditorWindows().empty()) << "an editor is open already";
    const std::wstring exe = CopyProgram();
    if (GetParam().folderOfThatName) {
        ASSERT_TRUE(CreateDirectoryW(ConfigPath().c_str(), nullptr));
    }
    Program& program = Start(exe);

    const std::vector<HWND> before = VisibleTopLevelWindows();
    ASSERT_TRUE(ClickAndWait(kTack)) << "Tack did not finish";
    std::vector<HWND> appeared;
    WaitUntil(
        [&] {
            appeared.clear();
            for (HWND window : VisibleTopLevelWindows()) {
                if (std::find(before.begin(), before.end(), window) == before.end()) {
                    appeared.push_back(window);
                }
            }
            return !appeared.empty();
        },
        kQuietMs);
    EXPECT_TRUE(appeared.empty()) << "new windows:\n" << DescribeWindows(appeared);
    EXPECT_FALSE(program.FindMessageBox().has_value());
    const DWORD attributes = GetFileAttributesW(ConfigPath().c_str());
    if (GetParam().folderOfThatName) {
        EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    } else {
        EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES) << "Tack created the file";
    }

    // Once there is a file, even an empty one, the same click opens it.
    if (GetParam().folderOfThatName) {
        ASSERT_TRUE(RemoveDirectoryW(ConfigPath().c_str()));
        Folder().Write(L"Config.txt", "Ossaline\r\n");
    } else {
        Folder().Write(L"Config.txt", "");
    }
    ASSERT_TRUE(ClickAndWait(kTack)) << "Tack did not finish";
    std::vector<HWND> editors;
    ASSERT_TRUE(WaitUntil([&] { return !(editors = EditorWindows()).empty(); }))
        << "no window \"Config.txt - 记事本\"; visible windows:\n"
        << DescribeWindows(VisibleTopLevelWindows());
    EXPECT_EQ(editors.size(), 1u);
    EXPECT_NE(ProcessOf(editors.front()), program.ProcessId());
    EXPECT_FALSE(program.FindMessageBox().has_value());
    // The program does not wait for the editor: it answers while the editor is open.
    DWORD_PTR ignored = 0;
    EXPECT_NE(SendMessageTimeoutW(program.MainWindow(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG,
                                  kPatienceMs, &ignored),
              0);
}

INSTANTIATE_TEST_SUITE_P(NoFile, TackTest,
                         testing::Values(NoFileCase{"NoFile", false},
                                         NoFileCase{"FolderNamedConfigTxt", true}),
                         [](const testing::TestParamInfo<NoFileCase>& info) {
                             return info.param.name;
                         });
