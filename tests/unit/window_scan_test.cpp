#include "inventory/window_scan.h"

#include "desktop/fake_desktop.h"
#include "tests/support/per_process_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using desktop::FakeDesktop;
using desktop::ProcessId;
using desktop::WindowId;

namespace {

const std::u16string kExePath = u"C:\\Tools\\Tarnwick.exe";

std::u16string Digits(std::uint32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The display text written out by hand, so that the tests do not build it with the code they
// check.
std::u16string EntryText(const std::u16string& exeName, const std::u16string& shownTitle,
                         ProcessId processId, WindowId window) {
    return u"进程: " + exeName + u", [" + shownTitle + u"], 进程ID：" + Digits(processId) +
           u", 窗体ID:" + Digits(window);
}

std::u16string Repeat(const std::u16string& piece, std::size_t count) {
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

std::vector<TreeItem> Scan(FakeDesktop& desk, TreeItemList& list) {
    ScanProcessWindows(desk, list, kExePath);
    return list.Items();
}

std::vector<TreeItem> Scan(FakeDesktop& desk) {
    TreeItemList list;
    return Scan(desk, list);
}

std::vector<WindowId> Windows(const std::vector<TreeItem>& items) {
    std::vector<WindowId> windows;
    for (const TreeItem& item : items) {
        windows.push_back(item.data);
    }
    return windows;
}

} // namespace

TEST(IsExcludedProcess, FoldsOnlyAsciiLetters) {
    struct Case {
        std::u16string exeName;
        std::u16string ownExeName;
        bool excluded;
    };
    const Case cases[] = {
        {u"Explorer.EXE", u"Tarnwick.exe", true},
        {u"SVCHOST.EXE", u"Tarnwick.exe", true},
        {u"System", u"Tarnwick.exe", true},
        {u"[System Process]", u"Tarnwick.exe", true},
        {u"LSASS.exe", u"Tarnwick.exe", true},
        {u"alg.exe", u"Tarnwick.exe", true},
        {u"smss.exe", u"Tarnwick.exe", true},
        {u"ctfmon.exe", u"Tarnwick.exe", true},
        // The client/server runtime is listed by its real name.
        {u"csrss.exe", u"Tarnwick.exe", true},
        {u"CSRSS.EXE", u"Tarnwick.exe", true},
        {u"crss.exe", u"Tarnwick.exe", false},
        // Whole names only: no prefix, suffix or trimming.
        {u"explorer", u"Tarnwick.exe", false},
        {u"explorer.exe ", u"Tarnwick.exe", false},
        {u"my explorer.exe", u"Tarnwick.exe", false},
        {u"notepad.exe", u"Tarnwick.exe", false},
        // Our own file name, in any ASCII case.
        {u"Tarnwick.exe", u"Tarnwick.exe", true},
        {u"TARNWICK.EXE", u"Tarnwick.exe", true},
        {u"tarnwick.exe", u"TarnWick.Exe", true},
        {u"Tarnwick.exe.bak", u"Tarnwick.exe", false},
        // Non-ASCII letters keep their case: É is not é, and the long s is not an s.
        {u"CAFÉ.EXE", u"café.exe", false},
        {u"CAFé.EXE", u"café.exe", true},
        {u"ſmſſ.exe", u"Tarnwick.exe", false},
        {u"ＥＸＰＬＯＲＥＲ.ＥＸＥ", u"Tarnwick.exe", false},
        // In code page 936 丄 is 81 41 and 乤 is 81 61: a byte-wise fold of the ANSI name
        // would wrongly take the one for the other.
        {u"丄.exe", u"乤.exe", false},
        {u"丄.EXE", u"丄.exe", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsExcludedProcess(c.exeName, c.ownExeName), c.excluded)
            << std::string(c.exeName.begin(), c.exeName.end());
    }
}

TEST(ScanProcessWindows, PassesOverSystemProcessesAndEveryCopyOfItself) {
    FakeDesktop desk;
    const struct {
        ProcessId id;
        std::u16string exeName;
    } processes[] = {{0, u"[System Process]"}, {4, u"System"},        {620, u"csrss.exe"},
                     {1500, u"Explorer.EXE"},  {900, u"SVCHOST.EXE"}, {3000, u"Tarnwick.exe"},
                     {3004, u"TARNWICK.EXE"},  {2044, u"notepad.exe"}};
    WindowId notepad = 0;
    for (const auto& process : processes) {
        desk.AddProcess(process.id, process.exeName);
        const WindowId window = desk.AddWindow(process.id, u"Main");
        if (process.id == 2044) {
            notepad = window;
        }
    }
    const auto items = Scan(desk);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].data, notepad);
    EXPECT_EQ(items[0].text, EntryText(u"notepad.exe", u"Main", 2044, notepad));
    EXPECT_EQ(items[0].state, TRzCheckState::csUnchecked);
}

// One process's windows, top first, among windows of another program; which one is listed as
// its main window, and which others are listed beside it: every other unowned window that the
// toggle hid as a ticked one, so that nothing it hid drops out of reach.
TEST(ScanProcessWindows, ListsTheFirstVisibleUnownedWindowElseTheFirstMarkedElseTheFirst) {
    using desktop::HiddenMark;
    enum Owner { kUnowned, kOwnedByPrevious, kOwnedByOtherProgram };
    struct Window {
        std::u16string title;
        bool visible = true;
        Owner owner = kUnowned;
        HiddenMark mark = HiddenMark::none;
        bool otherProgram = false;
        bool cloaked = false;
    };
    struct Case {
        const char* name;
        std::vector<Window> windows;
        std::u16string listed; // the title of the editor's main window; empty: none
        std::vector<std::u16string> others = {}; // the editor's other entries, top first
    };
    const HiddenMark ticked = HiddenMark::ticked;
    const Case cases[] = {
        {"visible below hidden", {{u"Helper", false}, {u"Main", true}}, u"Main"},
        {"visible below hidden ones of its own and another program's",
         {{u"Helper", false},
          {u"Other", true, kUnowned, HiddenMark::none, true},
          {u"Helper two", false},
          {u"Main", true},
          {u"Later", true}},
         u"Main"},
        {"hidden only", {{u"Only", false}}, u"Only"},
        {"hidden ones only, none marked: the first",
         {{u"First", false}, {u"Second", false}},
         u"First"},
        {"a marked hidden window below an unmarked one",
         {{u"Helper", false}, {u"Hidden by the toggle", false, kUnowned, ticked}},
         u"Hidden by the toggle"},
        {"the first of two marked ones, and the second beside it",
         {{u"Helper", false},
          {u"First marked", false, kUnowned, ticked},
          {u"Second marked", false, kUnowned, ticked}},
         u"First marked",
         {u"Second marked"}},
        {"a window hidden along with its owner counts as hidden by the toggle",
         {{u"Helper", false}, {u"Came apart", false, kUnowned, HiddenMark::withOwner}},
         u"Came apart"},
        {"a visible window below a marked one, listed beside it",
         {{u"Hidden by the toggle", false, kUnowned, ticked}, {u"Shown", true}},
         u"Shown",
         {u"Hidden by the toggle"}},
        {"two marked windows beside a visible one",
         {{u"Shown", true},
          {u"First hidden", false, kUnowned, ticked},
          {u"Helper", false},
          {u"Second hidden", false, kUnowned, ticked}},
         u"Shown",
         {u"First hidden", u"Second hidden"}},
        {"a marked window on the screen again is listed only if it is the main one",
         {{u"Shown", true}, {u"Shown again", true, kUnowned, ticked}},
         u"Shown"},
        {"a window hidden with its owner is never listed beside the main one",
         {{u"Shown", true}, {u"Came apart", false, kUnowned, HiddenMark::withOwner}},
         u"Shown"},
        {"a cloaked window above a visible one",
         {{u"On another desktop", true, kUnowned, HiddenMark::none, false, true}, {u"Shown", true}},
         u"Shown"},
        {"a cloaked window below a marked one: the marked one",
         {{u"Helper", false},
          {u"Hidden by the toggle", false, kUnowned, ticked},
          {u"On another desktop", true, kUnowned, HiddenMark::none, false, true}},
         u"Hidden by the toggle"},
        // A program on another virtual desktop: its windows are visible but cloaked, and a
        // hidden helper above them is none the user knows.
        {"a hidden helper above a cloaked window: the cloaked one",
         {{u"Helper", false},
          {u"On another desktop", true, kUnowned, HiddenMark::none, false, true}},
         u"On another desktop"},
        {"hidden helpers around a cloaked window, another program's between",
         {{u"Helper", false},
          {u"Other", true, kUnowned, HiddenMark::none, true},
          {u"On another desktop", true, kUnowned, HiddenMark::none, false, true},
          {u"Helper two", false}},
         u"On another desktop"},
        {"a cloaked window above a marked one: the marked one",
         {{u"On another desktop", true, kUnowned, HiddenMark::none, false, true},
          {u"Helper", false},
          {u"Hidden by the toggle", false, kUnowned, ticked}},
         u"Hidden by the toggle"},
        {"a cloaked window above one hidden with its owner: the marked one",
         {{u"On another desktop", true, kUnowned, HiddenMark::none, false, true},
          {u"Came apart", false, kUnowned, HiddenMark::withOwner}},
         u"Came apart"},
        {"cloaked windows only: the first",
         {{u"On another desktop", true, kUnowned, HiddenMark::none, false, true},
          {u"Also there", true, kUnowned, HiddenMark::none, false, true}},
         u"On another desktop"},
        {"the first of two visible ones", {{u"First", true}, {u"Second", true}}, u"First"},
        // Owned windows never count, whatever they are.
        {"a visible owned window above a hidden main one",
         {{u"Other", true, kUnowned, HiddenMark::none, true},
          {u"Find", true, kOwnedByOtherProgram},
          {u"Hidden main", false}},
         u"Hidden main"},
        {"a visible owned window below a hidden main one",
         {{u"Hidden main", false}, {u"Find", true, kOwnedByPrevious}},
         u"Hidden main"},
        {"a marked owned window",
         {{u"Helper", false},
          {u"Hidden main", false},
          {u"Dialog", false, kOwnedByPrevious, HiddenMark::withOwner}},
         u"Helper"},
        // A window hidden through an entry of its own is listed, owned or not, while it is
        // hidden with the ticked mark: once its title leaves the title list nothing else would.
        {"an owned hidden window with the ticked mark, beside its owner",
         {{u"Shown", true}, {u"Find", false, kOwnedByPrevious, ticked}},
         u"Shown",
         {u"Find"}},
        {"an owned hidden window with the ticked mark, owned by another program's window",
         {{u"Shown", true}, {u"Find", false, kOwnedByOtherProgram, ticked}},
         u"Shown",
         {u"Find"}},
        {"an owned hidden window with the ticked mark, its hidden owner marked too",
         {{u"Helper", false},
          {u"Hidden main", false, kUnowned, ticked},
          {u"Find", false, kOwnedByPrevious, ticked}},
         u"Hidden main",
         {u"Find"}},
        {"an owned hidden window with the ticked mark, and no unowned window",
         {{u"Other", true, kUnowned, HiddenMark::none, true},
          {u"Find", false, kOwnedByOtherProgram, ticked}},
         u"",
         {u"Find"}},
        {"an owned window hidden with its owner comes back with it, unlisted",
         {{u"Shown", true}, {u"Dialog", false, kOwnedByPrevious, HiddenMark::withOwner}},
         u"Shown"},
        {"an owned window with the ticked mark on the screen again",
         {{u"Shown", true}, {u"Find", true, kOwnedByPrevious, ticked}},
         u"Shown"},
        {"owned windows only",
         {{u"Other", true, kUnowned, HiddenMark::none, true},
          {u"Dialog", true, kOwnedByOtherProgram}},
         u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desk;
        desk.AddProcess(10, u"editor.exe");
        desk.AddProcess(20, u"other.exe");
        const WindowId otherOwner = desk.AddWindow(20, u"Other owner", false);
        WindowId previous = 0;
        std::map<std::u16string, WindowId> editorWindows;
        for (const Window& w : c.windows) {
            const WindowId owner = w.owner == kOwnedByPrevious       ? previous
                                   : w.owner == kOwnedByOtherProgram ? otherOwner
                                                                     : 0;
            previous = desk.AddWindow(w.otherProgram ? 20 : 10, w.title, w.visible, owner);
            ASSERT_TRUE(desk.SetMark(previous, w.mark));
            desk.SetCloaked(previous, w.cloaked);
            if (!w.otherProgram) {
                editorWindows[w.title] = previous;
            }
        }
        const WindowId listed = c.listed.empty() ? 0 : editorWindows.at(c.listed);
        // The search of one process and the search of all give the same main window.
        EXPECT_EQ(FindProcessMainWindow(desk, 10), listed);
        const auto mainWindows = FindMainWindows(desk);
        EXPECT_EQ(mainWindows.count(10) ? mainWindows.at(10) : 0, listed);

        std::vector<std::u16string> expected;
        if (!c.listed.empty()) {
            expected.push_back(c.listed);
        }
        expected.insert(expected.end(), c.others.begin(), c.others.end());
        std::vector<std::u16string> editorEntries;
        for (const TreeItem& item : Scan(desk)) {
            if (item.text.rfind(u"进程: editor.exe", 0) == 0) {
                const auto title = std::find_if(expected.begin(), expected.end(), [&](auto& t) {
                    return item.data == editorWindows.at(t);
                });
                ASSERT_NE(title, expected.end()) << "listed window " << item.data;
                EXPECT_EQ(item.text, EntryText(u"editor.exe", *title, 10, item.data));
                editorEntries.push_back(*title);
            }
        }
        // The entries are sorted by text; the windows' titles decide among them here.
        std::sort(expected.begin(), expected.end());
        std::sort(editorEntries.begin(), editorEntries.end());
        EXPECT_EQ(editorEntries, expected);
    }
}

// A window of an excluded program, or of this program, can be hidden through the title list:
// while it is hidden with the ticked mark it is listed, and nothing else of its program is.
TEST(ScanProcessWindows, ListsTheWindowsTheToggleHidOfExcludedPrograms) {
    using desktop::HiddenMark;
    FakeDesktop desk;
    desk.AddProcess(1500, u"Explorer.EXE");
    desk.AddProcess(3000, u"Tarnwick.exe");
    desk.AddWindow(1500, u"Desktop");
    const WindowId folder = desk.AddWindow(1500, u"Documents", false);
    ASSERT_TRUE(desk.SetMark(folder, HiddenMark::ticked));
    const WindowId withOwner = desk.AddWindow(1500, u"Properties", false, folder);
    ASSERT_TRUE(desk.SetMark(withOwner, HiddenMark::withOwner));
    const WindowId own = desk.AddWindow(3000, u"About", false);
    ASSERT_TRUE(desk.SetMark(own, HiddenMark::ticked));
    desk.AddWindow(3000, u"Tarnwick Quobble");
    const auto items = Scan(desk);
    EXPECT_EQ(Windows(items), (std::vector<WindowId>{folder, own}));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, EntryText(u"Explorer.EXE", u"Documents", 1500, folder));
    EXPECT_EQ(items[1].text, EntryText(u"Tarnwick.exe", u"About", 3000, own));
}

// A dialog hidden through its own entry whose title is still in the title list: one entry.
TEST(ScanProcessWindows, AHiddenTickedWindowNamedInTheTitleListIsListedOnce) {
    FakeDesktop desk;
    desk.AddProcess(77, u"chat.exe");
    const WindowId main = desk.AddWindow(77, u"Chat");
    // A default name of the title list, which applies when there is no file.
    const WindowId dialog = desk.AddWindow(77, u"Ossaline", false, main);
    ASSERT_TRUE(desk.SetMark(dialog, desktop::HiddenMark::ticked));
    const auto items = Scan(desk);
    EXPECT_EQ(Windows(items), (std::vector<WindowId>{main, dialog}));
    // Shown again, it is listed by the title list alone.
    desk.SetVisible(dialog, true);
    EXPECT_EQ(Windows(Scan(desk)), (std::vector<WindowId>{main, dialog}));
}

TEST(ScanProcessWindows, ProcessesWithoutAnUnownedWindowGiveNoEntry) {
    FakeDesktop desk;
    desk.AddProcess(10, u"owner.exe");
    desk.AddProcess(20, u"owned.exe");
    desk.AddProcess(30, u"service.exe"); // no windows at all
    const WindowId owner = desk.AddWindow(10, u"Owner");
    desk.AddWindow(20, u"Dialog", true, owner);
    desk.AddWindow(20, u"Tool", false, owner);
    desk.AddWindow(20, u"Gone owner", true, 0xDEAD0); // an owner that no longer exists
    const auto items = Scan(desk);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].data, owner);
}

TEST(FormatEntryText, GivesTheDisplayBytesInCodePage936) {
    const desktop::IconvCodePage cp936(936);
    struct Case {
        std::u16string exeName, title;
        ProcessId processId;
        WindowId window;
        std::string bytes;
    };
    // GBK: 进程 = BD F8 B3 CC, full-width colon = A3 BA, 窗体 = B4 B0 CC E5.
    const Case cases[] = {
        {u"notepad.exe", u"Untitled - Notepad", 2044, 1576,
         "\xBD\xF8\xB3\xCC: notepad.exe, [Untitled - Notepad], \xBD\xF8\xB3\xCC"
         "ID\xA3\xBA"
         "2044, \xB4\xB0\xCC\xE5"
         "ID:1576"},
        {u"NotePad.EXE", u"", 0, 0xFFFFFFFFu,
         "\xBD\xF8\xB3\xCC: NotePad.EXE, [], \xBD\xF8\xB3\xCC"
         "ID\xA3\xBA"
         "0, \xB4\xB0\xCC\xE5"
         "ID:4294967295"},
        {u"记事本.exe", u"无标题", 7, 65552,
         "\xBD\xF8\xB3\xCC: \xBC\xC7\xCA\xC2\xB1\xBE.exe, [\xCE\xDE\xB1\xEA\xCC\xE2], "
         "\xBD\xF8\xB3\xCC"
         "ID\xA3\xBA"
         "7, \xB4\xB0\xCC\xE5"
         "ID:65552"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp936.Encode(FormatEntryText(cp936, c.exeName, c.title, c.processId, c.window)),
                  c.bytes)
            << c.processId;
    }
}

TEST(ShortenText, MeasuresBytesAndCutsCharacters) {
    struct Case {
        unsigned codePage;
        std::u16string text;
        std::uint32_t maxLength;
        std::u16string expected;
    };
    const Case cases[] = {
        {936, u"", 0, u""},
        {936, u"abc", 3, u"abc"},
        {936, u"abcd", 3, u"a.."},
        {936, u"abcd", 2, u".."},
        {936, u"abcd", 1, u".."}, // nothing kept: maxLength - 2 does not wrap around
        {936, u"abcd", 0xFFFFFFFFu, u"abcd"},
        {936, u"汉汉汉", 6, u"汉汉汉"},
        // More bytes than maxLength, but no more than maxLength - 2 characters: all kept.
        {936, u"汉汉汉", 5, u"汉汉汉.."},
        {936, u"汉汉汉汉", 5, u"汉汉汉.."},
        {936, u"汉汉汉", 4, u"汉汉.."},
        {936, u"a汉b", 3, u"a.."},
        {1252, u"ééé", 3, u"ééé"},
        {1252, u"éééé", 3, u"é.."},
        {936, u"ééé", 5, u"ééé.."}, // é takes two bytes in GBK
        // A character written as two units (beyond U+FFFF) is kept whole or left out.
        {936, u"ab😀cd", 5, u"ab.."},
        {936, u"a😀bcd", 5, u"a😀.."},
        {936, u"😀😀😀", 3, u".."},
        {1252, u"ab😀cd", 5, u"ab.."},
    };
    for (const Case& c : cases) {
        const desktop::IconvCodePage codePage(c.codePage);
        EXPECT_EQ(ShortenText(codePage, c.text, c.maxLength), c.expected)
            << c.codePage << " max " << c.maxLength << " size " << c.text.size();
    }
}

TEST(ScanProcessWindows, ShortensLongTitlesOnBytesOfTheCodePage) {
    struct Case {
        unsigned codePage;
        std::u16string title;
        std::u16string shown;
    };
    const std::u16string x98 = Repeat(u"x", 98);
    const Case cases[] = {
        {936, u"", u""},
        {936, Repeat(u"x", 100), Repeat(u"x", 100)},
        {936, Repeat(u"x", 101), x98 + u".."},
        {936, Repeat(u"汉", 50), Repeat(u"汉", 50)},         // 100 bytes
        {936, Repeat(u"汉", 51), Repeat(u"汉", 51) + u".."}, // 102 bytes, 51 characters
        {936, Repeat(u"汉", 60), Repeat(u"汉", 60) + u".."}, // 120 bytes
        {936, Repeat(u"汉", 99), Repeat(u"汉", 98) + u".."},
        {936, x98 + u"x汉", x98 + u".."}, // 101 bytes: the cut is on characters
        {936, Repeat(u"x", 97) + u"汉汉", Repeat(u"x", 97) + u"汉.."}, // 101 bytes out
        {936, Repeat(u"é", 60), Repeat(u"é", 60) + u".."},
        // An emoji across the cut at 98 units is left out whole.
        {936, Repeat(u"x", 97) + u"😀yy", Repeat(u"x", 97) + u".."},
        {1252, Repeat(u"é", 60), Repeat(u"é", 60)},
        {1252, Repeat(u"é", 100), Repeat(u"é", 100)},
        {1252, Repeat(u"é", 101), Repeat(u"é", 98) + u".."},
        {1252, Repeat(u"x", 101), x98 + u".."},
        // Characters the code page lacks count as the one '?' byte each they become.
        {1252, Repeat(u"汉", 60), Repeat(u"汉", 60)},
    };
    for (const Case& c : cases) {
        FakeDesktop desk(c.codePage);
        desk.AddProcess(5, u"t.exe");
        const WindowId window = desk.AddWindow(5, c.title);
        const auto items = Scan(desk);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].text, EntryText(u"t.exe", c.shown, 5, window))
            << c.codePage << " title of " << c.title.size() << " units";
    }
}

TEST(ScanProcessWindows, SortsByTheLocaleComparisonOfTheTexts) {
    FakeDesktop desk;
    // Same executable and title: the process id decides as text, so 10 comes before 9.
    desk.AddProcess(9, u"same.exe");
    desk.AddProcess(10, u"same.exe");
    const WindowId nine = desk.AddWindow(9, u"Same");
    const WindowId ten = desk.AddWindow(10, u"Same");
    // Letters compare without case (byte order would put B and C before a).
    desk.AddProcess(40, u"B.exe");
    desk.AddProcess(41, u"a.exe");
    desk.AddProcess(42, u"C.exe");
    const WindowId b = desk.AddWindow(40, u"t");
    const WindowId a = desk.AddWindow(41, u"t");
    const WindowId c = desk.AddWindow(42, u"t");
    EXPECT_EQ(Windows(Scan(desk)), (std::vector<WindowId>{a, b, c, ten, nine}));
}

TEST(ScanProcessWindows, ASecondScanWithoutClearingListsEveryWindowTwiceSideBySide) {
    FakeDesktop desk;
    desk.AddProcess(300, u"zeta.exe");
    desk.AddProcess(100, u"alpha.exe");
    desk.AddProcess(200, u"mid.exe");
    const WindowId zeta = desk.AddWindow(300, u"Z");
    const WindowId alpha = desk.AddWindow(100, u"A");
    const WindowId mid = desk.AddWindow(200, u"M");
    TreeItemList list;
    Scan(desk, list);
    list.SetState(0, TRzCheckState::csChecked); // ticks of the first scan stay on its entries
    const auto items = Scan(desk, list);
    EXPECT_EQ(Windows(items), (std::vector<WindowId>{alpha, alpha, mid, mid, zeta, zeta}));
    EXPECT_EQ(items[0].text, items[1].text);
    EXPECT_EQ(items[0].state, TRzCheckState::csChecked);
    EXPECT_EQ(items[1].state, TRzCheckState::csUnchecked);
}

TEST(ScanProcessWindows, FailedSnapshotGivesNoProcessEntryButStillAddsAndSorts) {
    FakeDesktop desk;
    desk.AddProcess(10, u"a.exe");
    desk.AddWindow(10, u"A");
    desk.AddProcess(77, u"chat.exe");
    const WindowId chat = desk.AddWindow(77, u"Ossaline"); // a default title of the title list
    desk.SetSnapshotFails(true);
    TreeItemList list;
    list.AddObject(u"zzz", 1);
    list.AddObject(u"aaa", 2);
    const auto items = Scan(desk, list);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, u"aaa");
    EXPECT_EQ(items[1].text, u"zzz");
    // Without a snapshot the title-list entry has no executable name.
    EXPECT_EQ(items[2].text, EntryText(u"", u"Ossaline", 77, chat));
    EXPECT_EQ(items[2].data, chat);
}

// Closes a window, or ends its process, just before the n-th desktop call of a scan, for every
// n, and checks that the scan copes with it at every point.
TEST(ScanProcessWindows, CopesWithAWindowVanishingAtAnyPointOfTheScan) {
    struct Desk {
        FakeDesktop desk;
        WindowId alphaOne = 0, alphaTwo = 0, beta = 0, gammaOwned = 0, gamma = 0;
        Desk() {
            desk.AddProcess(100, u"alpha.exe");
            desk.AddProcess(200, u"beta.exe");
            desk.AddProcess(300, u"gamma.exe");
            beta = desk.AddWindow(200, u"Beta");
            gammaOwned = desk.AddWindow(300, u"Gamma tool", true, beta);
            alphaOne = desk.AddWindow(100, u"Alpha one");
            alphaTwo = desk.AddWindow(100, u"Alpha two");
            gamma = desk.AddWindow(300, u"Gamma");
        }
    };
    Desk undisturbed;
    const auto before = Scan(undisturbed.desk);
    const std::size_t callsPerScan = undisturbed.desk.Calls();
    ASSERT_EQ(before.size(), 3u);

    const auto entryOf = [](const std::vector<TreeItem>& items, const std::u16string& exeName) {
        std::vector<TreeItem> found;
        for (const TreeItem& item : items) {
            if (item.text.find(exeName) != std::u16string::npos) {
                found.push_back(item);
            }
        }
        return found;
    };
    for (bool endProcess : {false, true}) {
        std::set<std::u16string> outcomes;
        for (std::size_t n = 1; n <= callsPerScan + 1; ++n) {
            Desk d;
            std::size_t calls = 0;
            d.desk.SetBeforeCall([&] {
                if (++calls == n) {
                    endProcess ? d.desk.EndProcess(100) : d.desk.CloseWindow(d.alphaOne);
                }
            });
            const auto items = Scan(d.desk);
            SCOPED_TRACE(testing::Message() << (endProcess ? "process ends" : "window closes")
                                            << " before call " << n);
            // The other programs are listed as if nothing happened.
            EXPECT_EQ(entryOf(items, u"beta.exe").at(0).text, entryOf(before, u"beta.exe")[0].text);
            EXPECT_EQ(entryOf(items, u"gamma.exe").at(0).text,
                      entryOf(before, u"gamma.exe")[0].text);
            // Alpha: no entry, or one for a window it had, titled as it was or empty.
            const auto alpha = entryOf(items, u"alpha.exe");
            ASSERT_LE(alpha.size(), 1u);
            const std::set<std::u16string> allowed = {
                EntryText(u"alpha.exe", u"Alpha one", 100, d.alphaOne),
                EntryText(u"alpha.exe", u"", 100, d.alphaOne),
                EntryText(u"alpha.exe", u"Alpha two", 100, d.alphaTwo),
                EntryText(u"alpha.exe", u"", 100, d.alphaTwo)};
            if (!alpha.empty()) {
                EXPECT_EQ(allowed.count(alpha[0].text), 1u);
                outcomes.insert(alpha[0].text);
            } else {
                outcomes.insert(u"none");
            }
            if (n == 1) {
                // Gone before the scan began.
                EXPECT_EQ(alpha.empty() ? u"none" : alpha[0].text,
                          endProcess ? u"none"
                                     : EntryText(u"alpha.exe", u"Alpha two", 100, d.alphaTwo));
            }
            if (n == callsPerScan + 1) {
                EXPECT_EQ(items.size(), 3u);
                EXPECT_EQ(alpha.at(0).text, EntryText(u"alpha.exe", u"Alpha one", 100, d.alphaOne));
            }
        }
        // Gone between being found and having its title read: listed with an empty title.
        EXPECT_EQ(outcomes.count(EntryText(u"alpha.exe", u"", 100, undisturbed.alphaOne)), 1u)
            << "endProcess " << endProcess;
    }
}

namespace {

// A small desktop drawn at random: a few processes (some with excluded names, our own name,
// or none of their windows), windows of listed and unlisted processes in random z-order,
// owners that are other windows, missing windows or none, random visibility, cloaking, titles and
// marks.
void FillRandomDesktop(FakeDesktop& desk, std::mt19937& random) {
    const std::u16string names[] = {u"a.exe",       u"A.exe",        u"b.exe",     u"Tarnwick.exe",
                                    u"svchost.exe", u"Explorer.EXE", u"记事本.exe"};
    const std::u16string titles[] = {u"", u"Main", u"main", u"汉字标题", u"Ossaline"};
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    std::vector<ProcessId> ids(20);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ids[i] = static_cast<ProcessId>(i * 4);
    }
    std::shuffle(ids.begin(), ids.end(), random);
    const std::size_t processCount = pick(9);
    for (std::size_t i = 0; i < processCount; ++i) {
        desk.AddProcess(ids[i], names[pick(std::size(names))]);
    }
    std::vector<WindowId> windows;
    const std::size_t windowCount = pick(26);
    for (std::size_t i = 0; i < windowCount; ++i) {
        // Mostly windows of listed processes; now and then one of a process not in the list.
        const ProcessId processId = ids[pick(processCount + 2)];
        WindowId owner = 0;
        const std::size_t ownerKind = pick(10);
        if (ownerKind < 3 && !windows.empty()) {
            owner = windows[pick(windows.size())];
        } else if (ownerKind == 3) {
            owner = 0xBAD0;
        }
        windows.push_back(
            desk.AddWindow(processId, titles[pick(std::size(titles))], pick(2) == 0, owner));
        // Now and then one on another virtual desktop.
        desk.SetCloaked(windows.back(), pick(5) == 0);
        // Now and then a window that a toggle hid; visible ones too, as their program may have
        // shown them again since.
        const std::size_t markKind = pick(8);
        desk.SetMark(windows.back(), markKind == 0   ? desktop::HiddenMark::ticked
                                     : markKind == 1 ? desktop::HiddenMark::withOwner
                                                     : desktop::HiddenMark::none);
    }
}

} // namespace

TEST(FindMainWindows, AgreesWithTheSearchOfEachProcessOnRandomDesktops) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        FakeDesktop desk;
        FillRandomDesktop(desk, random);
        const auto mainWindows = FindMainWindows(desk);
        std::set<ProcessId> processIds;
        for (ProcessId id = 0; id < 100; id += 4) {
            processIds.insert(id); // every id the desktop may use, and some it does not
        }
        for (ProcessId processId : processIds) {
            const auto found = mainWindows.find(processId);
            const WindowId single = found == mainWindows.end() ? 0 : found->second;
            ASSERT_EQ(single, FindProcessMainWindow(desk, processId))
                << "round " << round << ", process " << processId;
        }
    }
}

TEST(ScanProcessWindows, ListsWhatTheSearchOfEachProcessListsOnRandomDesktops) {
    std::mt19937 random(77);
    for (int round = 0; round < 300; ++round) {
        FakeDesktop desk;
        FillRandomDesktop(desk, random);
        TreeItemList reference;
        ScanProcessWindowsPerProcess(desk, reference, kExePath);
        const auto items = Scan(desk);
        ASSERT_EQ(items.size(), reference.Count()) << "round " << round;
        for (std::size_t i = 0; i < items.size(); ++i) {
            ASSERT_EQ(items[i].text, reference.Item(i).text) << "round " << round;
            ASSERT_EQ(items[i].data, reference.Item(i).data) << "round " << round;
        }
    }
}
