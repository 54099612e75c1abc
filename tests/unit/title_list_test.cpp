#include "inventory/title_list.h"

#include "desktop/fake_desktop.h"
#include "inventory/window_scan.h"
#include "tests/support/utf16_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

using desktop::FakeDesktop;
using desktop::WindowId;
using namespace std::string_literals;

namespace {

const std::u16string kExeDirectory = u"C:\\Tools\\";
const std::u16string kExePath = u"C:\\Tools\\Project1.exe";
const std::u16string kConfigPath = u"C:\\Tools\\Config.txt";
const std::u16string kFirstDefault = u"//在下面设置目标窗口标题,一行一个";

std::u16string Decimal(std::uint32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::vector<WindowId> Windows(const TreeItemList& items) {
    std::vector<WindowId> windows;
    for (const TreeItem& item : items.Items()) {
        windows.push_back(item.data);
    }
    return windows;
}

struct FileCase {
    const char* name;
    unsigned codePage;
    std::string bytes;
    std::vector<std::u16string> lines;
    // The lines of the UTF-8 reading tried after the ANSI one; none when the file reads one way.
    std::vector<std::u16string> utf8Lines = {};
};

} // namespace

TEST(TitleFile, ReadsLinesByTheRulesOfEachEncoding) {
    const std::string le = "\xFF\xFE", be = "\xFE\xFF", utf8 = "\xEF\xBB\xBF";
    const FileCase cases[] = {
        // Line rules.
        {"CR LF", 1252, "a\r\nb", {u"a", u"b"}},
        {"lone CR", 1252, "a\rb", {u"a", u"b"}},
        {"lone LF", 1252, "a\nb", {u"a", u"b"}},
        {"LF then CR is two breaks", 1252, "a\n\rb", {u"a", u"", u"b"}},
        {"CR then CR LF is two breaks", 1252, "a\r\r\nb", {u"a", u"", u"b"}},
        {"a break at the end adds no line", 1252, "a\r\n", {u"a"}},
        {"a lone CR at the end adds no line", 1252, "a\r", {u"a"}},
        {"two breaks at the end", 1252, "a\n\n", {u"a", u""}},
        {"empty lines stay", 1252, "a\n\r\n\nb", {u"a", u"", u"", u"b"}},
        {"only a break", 1252, "\r\n", {u""}},
        {"empty file", 1252, "", {}},
        {"a NUL ends the text", 1252, "a\nb\0c\nd"s, {u"a", u"b"}},
        {"a NUL first", 1252, "\0abc"s, {}},
        {"no trimming, no case folding", 1252, " Chat \t\nCHAT", {u" Chat \t", u"CHAT"}},
        // UTF-16 with its mark.
        {"UTF-16 LE", 936, le + Utf16(u"窗口\r\nOssaline", false), {u"窗口", u"Ossaline"}},
        {"UTF-16 BE", 936, be + Utf16(u"窗口\r\nOssaline", true), {u"窗口", u"Ossaline"}},
        {"UTF-16 LE: LF then CR", 936, le + Utf16(u"a\n\rb", false), {u"a", u"", u"b"}},
        // U+4E00 has a zero byte, which is no NUL unit.
        {"UTF-16 LE: a NUL unit ends the text",
         936,
         le + Utf16(u"一A\nB", false) + "\0\0"s + Utf16(u"C", false),
         {u"一A", u"B"}},
        {"UTF-16 BE: a NUL unit ends the text",
         936,
         be + Utf16(u"一", true) + "\0\0"s + Utf16(u"C", true),
         {u"一"}},
        {"UTF-16 LE: an odd last byte is dropped", 936, le + Utf16(u"ab", false) + "c", {u"ab"}},
        {"UTF-16 BE: an odd last byte is dropped", 936, be + Utf16(u"x", true) + "\n", {u"x"}},
        {"UTF-16 LE: the mark alone", 936, le, {}},
        {"UTF-16 LE: the mark and a byte", 936, le + "\n", {}},
        // UTF-8 with its mark.
        {"UTF-8 with mark", 936, utf8 + u8"窗口\nb", {u"窗口", u"b"}},
        {"UTF-8: the mark alone", 936, utf8, {}},
        {"UTF-8: the mark and a break", 936, utf8 + "\n", {u""}},
        {"UTF-8 with mark: an invalid byte", 936, utf8 + u8"窗" + "\xFF" + u8"口", {u"窗\uFFFD口"}},
        {"UTF-8 with mark: a sequence cut by a break",
         936,
         utf8 + "\xE7\xAA\nb",
         {u"\uFFFD", u"b"}},
        {"UTF-8 with mark: a sequence cut at the end", 936, utf8 + "a\xE7\xAA", {u"a\uFFFD"}},
        {"UTF-8 with mark: a sequence cut by a NUL", 936, utf8 + "a\xE7\0b"s, {u"a\uFFFD"}},
        {"UTF-8 with mark: an encoded surrogate",
         936,
         utf8 + "\xED\xA0\x80z",
         {u"\uFFFD\uFFFD\uFFFDz"}},
        {"UTF-8 with mark: an overlong form", 936, utf8 + "\xC0\xAFz", {u"\uFFFD\uFFFDz"}},
        {"UTF-8 with mark: a second mark is text", 936, utf8 + utf8 + "a", {u"\uFEFFa"}},
        // UTF-8 without a mark: valid and not ASCII; its bytes are often characters of the
        // ANSI code page too, which is then read first.
        {"UTF-8 without mark, also GBK", 936, u8"窗口\r\nx", {u"绐楀彛", u"x"}, {u"窗口", u"x"}},
        {"UTF-8 without mark, also 1252", 1252, "\xC3\xA9t\xC3\xA9", {u"Ã©tÃ©"}, {u"été"}},
        {"UTF-8 without mark: four bytes", 1252, u8"😀", {u"ðŸ˜€"}, {u"😀"}},
        {"UTF-8 without mark: accents, also GBK",
         936,
         u8"café\nCrème brûlée",
         {u"caf茅", u"Cr猫me br没l茅e"},
         {u"café", u"Crème brûlée"}},
        {"UTF-8 without mark: judged up to the NUL",
         936,
         u8"窗口" + "\0\xFF"s,
         {u"绐楀彛"},
         {u"窗口"}},
        // A lead byte before a break, or at the end, is no GBK character: UTF-8 alone.
        {"UTF-8 without mark, not GBK", 936, u8"窗\r\n口", {u"窗", u"口"}},
        {"UTF-8 without mark, not GBK at the end", 936, u8"x\n窗", {u"x", u"窗"}},
        // GBK whose bytes are valid UTF-8 too: everyday names (学习, 通知, 小说).
        {"GBK, also UTF-8",
         936,
         "\xD1\xA7\xCF\xB0\r\n\xCD\xA8\xD6\xAA\n\n\xD0\xA1\xCB\xB5",
         {u"学习", u"通知", u"", u"小说"},
         {u"\u0467\u03F0", u"\u0368\u05AA", u"", u"\u0421\u02F5"}},
        {"GBK, also UTF-8, up to the NUL",
         936,
         "\xD1\xA7\xCF\xB0\0\xB4"s,
         {u"学习"},
         {u"\u0467\u03F0"}},
        // One line that is no UTF-8 rules UTF-8 out for the whole file.
        {"GBK, one line no UTF-8", 936, "\xD1\xA7\xCF\xB0\n\xB4\xB0\xBF\xDA", {u"学习", u"窗口"}},
        {"ASCII in GBK's place reads once", 936, "Chat\r\n", {u"Chat"}},
        // The ANSI code page.
        {"ASCII", 936, "Chat\nOssaline", {u"Chat", u"Ossaline"}},
        {"ANSI 936", 936, "\xB4\xB0\xBF\xDA\r\nOssaline", {u"窗口", u"Ossaline"}},
        {"ANSI 1252, the same bytes", 1252, "\xB4\xB0\xBF\xDA", {u"´°¿Ú"}},
        {"ANSI 1252: not valid UTF-8", 1252, "\xE9t\xE9", {u"été"}},
        {"ANSI 1252: an overlong form is no UTF-8", 1252, "\xC0\xAF", {u"À¯"}},
        {"ANSI 1252: an encoded surrogate is no UTF-8", 1252, "\xED\xA0\x80", {u"í\u00A0€"}},
        {"ANSI 936: a NUL ends the text", 936, "\xB4\xB0\0\xBF\xDA"s, {u"窗"}},
    };
    for (const FileCase& c : cases) {
        const desktop::IconvCodePage ansi(c.codePage);
        const std::vector<std::u16string> readings = DecodeTitleFile(c.bytes, ansi);
        const std::size_t count = c.utf8Lines.empty() ? 1 : 2;
        EXPECT_EQ(readings.size(), count) << c.name;
        if (readings.size() != count) {
            continue;
        }
        EXPECT_EQ(SplitLines(readings[0]), c.lines) << c.name;
        if (count == 2) {
            EXPECT_EQ(SplitLines(readings[1]), c.utf8Lines) << c.name;
        }
    }
}

// Random bytes behind each mark: no line holds a break or a NUL, and the mark never shows.
TEST(TitleFile, RandomBytesGiveCleanLines) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    for (unsigned codePage : {936u, 1252u}) {
        const desktop::IconvCodePage ansi(codePage);
        for (const std::string& mark : {""s, "\xFF\xFE"s, "\xFE\xFF"s, "\xEF\xBB\xBF"s}) {
            for (int round = 0; round < 20; ++round) {
                std::string bytes = mark;
                for (int i = 0; i < 4096; ++i) {
                    const char next = static_cast<char>(byte(random));
                    // Half the rounds without NULs, so that the whole text is read.
                    bytes += (next == '\0' && round % 2 == 0) ? '\n' : next;
                }
                const std::vector<std::u16string> readings = DecodeTitleFile(bytes, ansi);
                ASSERT_FALSE(readings.empty());
                for (const std::u16string& text : readings) {
                    EXPECT_EQ(text.find(u'\0'), std::u16string::npos);
                    if (!mark.empty() && !text.empty() && text[0] == u'\uFEFF') {
                        EXPECT_EQ(bytes.compare(mark.size(), mark.size(), mark), 0) << "mark kept";
                    }
                    const std::vector<std::u16string> lines = SplitLines(text);
                    EXPECT_EQ(lines.size(), SplitLines(readings[0]).size());
                    for (const std::u16string& line : lines) {
                        EXPECT_EQ(line.find_first_of(u"\r\n"), std::u16string::npos);
                    }
                }
            }
        }
    }
}

class TitleListTest : public testing::Test {
  protected:
    void Add() { AddTitleListWindow(desktop, items, kExeDirectory); }
    std::u16string Entry(const std::u16string& exe, const std::u16string& title,
                         desktop::ProcessId processId, WindowId window) {
        return u"进程: " + exe + u", [" + title + u"], 进程ID：" + Decimal(processId) +
               u", 窗体ID:" + Decimal(window);
    }

    FakeDesktop desktop{936};
    TreeItemList items;
};

TEST_F(TitleListTest, DefaultsServeWhenTheFileGivesNoLine) {
    struct Case {
        const char* name;
        std::function<void(FakeDesktop&)> setUp;
    };
    const Case cases[] = {
        {"no file", [](FakeDesktop&) {}},
        {"an empty file", [](FakeDesktop& d) { d.PutFile(kConfigPath, ""); }},
        {"a NUL first", [](FakeDesktop& d) { d.PutFile(kConfigPath, "\0Chat\n"s); }},
        {"a mark alone", [](FakeDesktop& d) { d.PutFile(kConfigPath, "\xEF\xBB\xBF"); }},
        {"a directory", [](FakeDesktop& d) { d.PutDirectory(kConfigPath); }},
    };
    for (const Case& c : cases) {
        FakeDesktop fresh(936);
        fresh.AddProcess(10, u"chat.exe");
        fresh.AddWindow(10, u"Chat");
        const WindowId sample = fresh.AddWindow(10, u"Ossaline");
        c.setUp(fresh);
        TreeItemList list;
        AddTitleListWindow(fresh, list, kExeDirectory);
        ASSERT_EQ(list.Count(), 1u) << c.name;
        EXPECT_EQ(list.Item(0).text, Entry(u"chat.exe", u"Ossaline", 10, sample)) << c.name;
        EXPECT_EQ(list.Item(0).state, TRzCheckState::csUnchecked) << c.name;
    }
}

TEST_F(TitleListTest, TheFirstDefaultLineComesFirst) {
    desktop.AddProcess(10, u"chat.exe");
    desktop.AddWindow(10, u"Ossaline");
    const WindowId first = desktop.AddWindow(10, kFirstDefault);
    Add();
    EXPECT_EQ(Windows(items), std::vector<WindowId>{first});
    EXPECT_FALSE(desktop.FileExists(kConfigPath)); // nothing was written
}

// Untitled windows are everywhere (helper windows of the system and of programs): an empty line
// must not pick one of them, and a file of nothing but breaks is still a file, not the defaults.
TEST_F(TitleListTest, AnEmptyLineNamesNoWindow) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::u16string> added; // the title of the window added, if any
    };
    const Case cases[] = {
        {"a line break alone", "\r\n", std::nullopt},
        {"only breaks, every kind", "\n\r\n\r\r\n\n", std::nullopt},
        {"a comment, a blank line, a title", "// chats\r\n\r\nChat\r\n", u"Chat"},
        {"blank lines before the title", "\n\n\nChat", u"Chat"},
        {"breaks after the title", "Missing\r\n\r\nChat\r\n\r\n\r\n", u"Chat"},
        {"a line of spaces is still a title", "\r\n  \r\nChat", u"  "},
        {"UTF-16 with a mark", "\xFF\xFE\r\0\n\0\r\0\n\0C\0h\0a\0t\0"s, u"Chat"},
        {"UTF-8 with a mark and blank lines only", "\xEF\xBB\xBF\r\n\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        FakeDesktop fresh(936);
        fresh.AddProcess(10, u"chat.exe");
        // Above the named ones, as the system's helper windows stand.
        fresh.AddWindow(10, u"", false);
        fresh.AddWindow(10, u"");
        const WindowId chat = fresh.AddWindow(10, u"Chat");
        const WindowId spaces = fresh.AddWindow(10, u"  ");
        fresh.AddWindow(10, u"Ossaline");
        fresh.PutFile(kConfigPath, c.bytes);
        TreeItemList list;
        AddTitleListWindow(fresh, list, kExeDirectory);
        if (!c.added) {
            EXPECT_EQ(list.Count(), 0u) << c.name;
            continue;
        }
        ASSERT_EQ(list.Count(), 1u) << c.name;
        EXPECT_EQ(list.Item(0).data, *c.added == u"Chat" ? chat : spaces) << c.name;
        EXPECT_EQ(list.Item(0).text, Entry(u"chat.exe", *c.added, 10, list.Item(0).data)) << c.name;
    }
}

TEST_F(TitleListTest, OnlyTheFirstMatchingLineInFileOrderAddsAnEntry) {
    desktop.AddProcess(10, u"chat.exe");
    desktop.AddWindow(10, u"Alpha"); // first in z-order, but named later in the file
    const WindowId beta = desktop.AddWindow(10, u"Beta");
    desktop.PutFile(kConfigPath, "Missing\nBeta\nAlpha\n");
    Add();
    EXPECT_EQ(Windows(items), std::vector<WindowId>{beta});
}

TEST_F(TitleListTest, AListedWindowIsPassedOverForTheNextLine) {
    desktop.AddProcess(10, u"chat.exe");
    const WindowId beta = desktop.AddWindow(10, u"Beta");
    const WindowId alpha = desktop.AddWindow(10, u"Alpha");
    items.AddObject(u"listed by the walk", beta);
    desktop.PutFile(kConfigPath, "Beta\nAlpha");
    Add();
    EXPECT_EQ(Windows(items), (std::vector<WindowId>{beta, alpha}));
}

TEST_F(TitleListTest, TheSameTitleTwiceGivesOneEntry) {
    desktop.AddProcess(10, u"chat.exe");
    const WindowId beta = desktop.AddWindow(10, u"Beta");
    desktop.PutFile(kConfigPath, "Beta\nBeta\nOther\nBeta\n");
    Add();
    Add(); // without clearing: the window is listed now
    EXPECT_EQ(Windows(items), std::vector<WindowId>{beta});
}

TEST_F(TitleListTest, SpacesAroundALineCount) {
    desktop.AddProcess(10, u"chat.exe");
    desktop.AddWindow(10, u"Beta");
    desktop.AddWindow(10, u"Ossaline");
    desktop.PutFile(kConfigPath, "Beta \n Beta\nBet\nOssaline\t");
    Add();
    EXPECT_EQ(items.Count(), 0u);
}

// Case is the desktop's business: Windows finds "Beta" for "BETA", and the entry shows the line.
TEST_F(TitleListTest, ALineInAnotherCaseFindsTheWindowAndTheEntryShowsTheLine) {
    desktop.AddProcess(10, u"chat.exe");
    const WindowId beta = desktop.AddWindow(10, u"Beta");
    desktop.PutFile(kConfigPath, "Beta \nBETA\nBeta");
    Add();
    ASSERT_EQ(items.Count(), 1u);
    EXPECT_EQ(items.Item(0).text, Entry(u"chat.exe", u"BETA", 10, beta));
}

TEST_F(TitleListTest, TheEntryShowsTheLineShortened) {
    desktop.AddProcess(10, u"chat.exe");
    const std::u16string longTitle(120, u'x');
    const WindowId window = desktop.AddWindow(10, longTitle);
    desktop.PutFile(kConfigPath, std::string(120, 'x'));
    Add();
    ASSERT_EQ(items.Count(), 1u);
    EXPECT_EQ(items.Item(0).text, Entry(u"chat.exe", std::u16string(98, u'x') + u"..", 10, window));
}

TEST_F(TitleListTest, AnExcludedProcessStillGivesAnEntry) {
    desktop.AddProcess(4, u"Explorer.EXE");
    const WindowId notes = desktop.AddWindow(4, u"Notes");
    desktop.PutFile(kConfigPath, "Notes");
    Add();
    ASSERT_EQ(items.Count(), 1u);
    EXPECT_EQ(items.Item(0).text, Entry(u"Explorer.EXE", u"Notes", 4, notes));
}

TEST_F(TitleListTest, AWindowWhoseProcessHasGoneGetsNoExeName) {
    // The window is still there, but the process list no longer holds its process.
    const WindowId orphan = desktop.AddWindow(77, u"Orphan");
    desktop.PutFile(kConfigPath, "Orphan");
    Add();
    ASSERT_EQ(items.Count(), 1u);
    EXPECT_EQ(items.Item(0).text, u"进程: , [Orphan], 进程ID：77, 窗体ID:" + Decimal(orphan));
}

TEST_F(TitleListTest, TitlesInUtf16AndGbkFindTheirWindows) {
    desktop.AddProcess(10, u"chat.exe");
    const WindowId window = desktop.AddWindow(10, u"窗口");
    for (const std::string& bytes :
         {"\xFF\xFE"s + Utf16(u"窗口", false), "\xB4\xB0\xBF\xDA"s, "\xEF\xBB\xBF"s + u8"窗口"}) {
        items.Clear();
        desktop.PutFile(kConfigPath, bytes);
        Add();
        EXPECT_EQ(Windows(items), std::vector<WindowId>{window});
    }
}

TEST_F(TitleListTest, TheFileIsReadAfreshAtEveryScan) {
    desktop.AddProcess(10, u"chat.exe");
    const WindowId alpha = desktop.AddWindow(10, u"Alpha");
    const WindowId beta = desktop.AddWindow(10, u"Beta");
    desktop.PutFile(kConfigPath, "Alpha");
    Add();
    items.Clear();
    desktop.PutFile(kConfigPath, "Beta");
    Add();
    EXPECT_EQ(Windows(items), std::vector<WindowId>{beta});
    EXPECT_NE(alpha, beta);
}

TEST_F(TitleListTest, ScanEndsWithTheTitleListEntryAndSorts) {
    desktop.AddProcess(2, u"zeta.exe");
    desktop.AddProcess(1, u"alpha.exe");
    const WindowId zeta = desktop.AddWindow(2, u"Zeta");
    const WindowId alpha = desktop.AddWindow(1, u"Alpha");
    const WindowId chat = desktop.AddWindow(2, u"Chat"); // zeta's second window
    desktop.PutFile(kConfigPath, "Chat");
    ScanProcessWindows(desktop, items, kExePath);
    EXPECT_EQ(Windows(items), (std::vector<WindowId>{alpha, chat, zeta}));
}

// A file that cannot be read to its end ends the scan with the file-open error: nothing of the
// part read counts, entries already appended stay, and the sort does not run.
TEST(TitleListErrors, AFileThatCannotBeReadEndsTheScanUnsorted) {
    struct Case {
        const char* name;
        std::function<void(FakeDesktop&)> putFile;
        std::u16string reason;
    };
    const Case cases[] = {
        {"held open for writing by another program",
         [](FakeDesktop& d) { d.PutFile(kConfigPath, "Chat", /*locked=*/true); },
         u"The process cannot access the file because it is being used by another process."},
        {"reading fails partway",
         [](FakeDesktop& d) { d.PutFailingFile(kConfigPath, "Chat\r\nMissing"); },
         u"The request could not be performed because of an I/O device error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desktop(936);
        TreeItemList items;
        desktop.AddProcess(2, u"zeta.exe");
        desktop.AddProcess(1, u"alpha.exe");
        const WindowId zeta = desktop.AddWindow(2, u"Zeta");
        const WindowId alpha = desktop.AddWindow(1, u"Alpha");
        desktop.AddWindow(2, u"Chat"); // named by the file, never reached
        c.putFile(desktop);
        try {
            ScanProcessWindows(desktop, items, kExePath);
            ADD_FAILURE() << "the file-open error did not reach the caller";
        } catch (const desktop::FileOpenError& error) {
            EXPECT_EQ(error.Message(), u"Cannot open file \"C:\\Tools\\Config.txt\". " + c.reason);
        }
        EXPECT_EQ(Windows(items), (std::vector<WindowId>{zeta, alpha}));
    }
}

// 100 MB of line breaks before the one title that matches: read through, nothing left out.
TEST_F(TitleListTest, AHugeFileIsReadToItsEnd) {
    desktop.AddProcess(10, u"chat.exe");
    const WindowId target = desktop.AddWindow(10, u"Target");
    std::string bytes(100u << 20, '\n');
    for (std::size_t i = 1; i < bytes.size(); i += 2) {
        bytes[i] = '\r';
    }
    bytes += "Target";
    desktop.PutFile(kConfigPath, bytes);
    bytes.clear();
    Add();
    EXPECT_EQ(Windows(items), std::vector<WindowId>{target});
}

// A run of one line asks the desktop once, not once per line.
TEST_F(TitleListTest, ARunOfOneLineIsLookedUpOnce) {
    desktop.AddProcess(10, u"chat.exe");
    const WindowId target = desktop.AddWindow(10, u"Target");
    desktop.PutFile(kConfigPath, std::string(20000, '\n') + "Target");
    desktop.ResetCalls();
    Add();
    EXPECT_EQ(Windows(items), std::vector<WindowId>{target});
    EXPECT_LT(desktop.Calls(), 100u);
}

TEST_F(TitleListTest, AMegabyteLineIsOneTitle) {
    desktop.AddProcess(10, u"chat.exe");
    const std::u16string longTitle(1u << 20, u'w');
    const WindowId window = desktop.AddWindow(10, longTitle);
    desktop.PutFile(kConfigPath, "Missing\n" + std::string(1u << 20, 'w') + "\n");
    Add();
    ASSERT_EQ(items.Count(), 1u);
    EXPECT_EQ(items.Item(0).text, Entry(u"chat.exe", std::u16string(98, u'w') + u"..", 10, window));
}

namespace {

// The fake desktop, recording every title looked up.
class RecordingDesktop : public FakeDesktop {
  public:
    using FakeDesktop::FakeDesktop;
    WindowId FindWindowByTitle(const std::u16string& title) override {
        lookups.push_back(title);
        return FakeDesktop::FindWindowByTitle(title);
    }
    std::vector<std::u16string> lookups;
};

} // namespace

// Code page 936. Bytes that read both as GBK and as UTF-8: 学习 (D1 A7 CF B0) is also "ѧϰ" in
// UTF-8, and café in UTF-8 (63 61 66 C3 A9) is also "caf茅" in GBK.
TEST(TitleListReadings, EachLineIsTriedInEveryReadingInFileOrder) {
    const std::string xuexi = "\xD1\xA7\xCF\xB0", cafe = "caf\xC3\xA9";
    const std::u16string xuexiAsUtf8 = u"\u0467\u03F0";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::u16string> windows; // in z-order
        std::vector<std::u16string> listed;  // of those, the ones listed before
        std::vector<std::u16string> lookups; // in order
        std::optional<std::u16string> added; // the title its entry shows
    };
    const Case cases[] = {
        {"a GBK name that is valid UTF-8", xuexi, {u"学习"}, {}, {u"学习"}, u"学习"},
        {"a UTF-8 name that is valid GBK", cafe, {u"café"}, {}, {u"caf茅", u"café"}, u"café"},
        {"both readings name a window: the ANSI one's",
         cafe,
         {u"café", u"caf茅"},
         {},
         {u"caf茅"},
         u"caf茅"},
        {"the ANSI reading's window listed: the UTF-8 one's",
         cafe,
         {u"caf茅", u"café"},
         {u"caf茅"},
         {u"caf茅", u"café"},
         u"café"},
        {"an earlier line's UTF-8 reading before a later line's ANSI one",
         cafe + "\r\n" + xuexi,
         {u"学习", u"café"},
         {},
         {u"caf茅", u"café"},
         u"café"},
        {"each title looked up once in a run, ASCII once for both readings",
         "Missing\r\n" + xuexi + "\n" + xuexi + "\n\n\nMissing",
         {},
         {},
         {u"Missing", u"学习", xuexiAsUtf8, u"Missing"},
         std::nullopt},
        {"a file with a line that is no UTF-8 is not read as UTF-8",
         xuexi + "\n\xB4\xB0\xBF\xDA",
         {xuexiAsUtf8},
         {},
         {u"学习", u"窗口"},
         std::nullopt},
        {"a file with a line that is no GBK is not read as GBK",
         u8"窗\n" + cafe,
         {u"caf茅", u"café"},
         {},
         {u"窗", u"café"},
         u"café"},
    };
    for (const Case& c : cases) {
        RecordingDesktop fresh(936);
        fresh.AddProcess(10, u"chat.exe");
        TreeItemList list;
        std::optional<WindowId> expected;
        for (const std::u16string& title : c.windows) {
            const WindowId window = fresh.AddWindow(10, title);
            if (std::find(c.listed.begin(), c.listed.end(), title) != c.listed.end()) {
                list.AddObject(u"listed by the walk", window);
            }
            if (c.added == title) {
                expected = window;
            }
        }
        const std::size_t listedBefore = list.Count();
        fresh.PutFile(kConfigPath, c.bytes);
        AddTitleListWindow(fresh, list, kExeDirectory);
        EXPECT_EQ(fresh.lookups, c.lookups) << c.name;
        if (!expected) {
            EXPECT_EQ(list.Count(), listedBefore) << c.name;
            continue;
        }
        EXPECT_EQ(list.Count(), listedBefore + 1) << c.name;
        if (list.Count() != listedBefore + 1) {
            continue;
        }
        EXPECT_EQ(list.Item(listedBefore).data, *expected) << c.name;
        EXPECT_EQ(list.Item(listedBefore).text,
                  u"进程: chat.exe, [" + *c.added + u"], 进程ID：10, 窗体ID:" + Decimal(*expected))
            << c.name;
    }
}

TEST(OpenTitleList, OpensOnlyAnExistingFile) {
    struct Case {
        const char* name;
        std::function<void(FakeDesktop&)> setUp;
        bool opens;
    };
    const Case cases[] = {
        {"no file", [](FakeDesktop&) {}, false},
        {"a directory", [](FakeDesktop& d) { d.PutDirectory(kConfigPath); }, false},
        {"an empty file", [](FakeDesktop& d) { d.PutFile(kConfigPath, ""); }, true},
        {"a file", [](FakeDesktop& d) { d.PutFile(kConfigPath, "Chat"); }, true},
        {"a locked file", [](FakeDesktop& d) { d.PutFile(kConfigPath, "Chat", true); }, true},
    };
    for (const Case& c : cases) {
        FakeDesktop fresh(936);
        c.setUp(fresh);
        OpenTitleList(fresh, kExeDirectory);
        const std::vector<std::u16string> expected =
            c.opens ? std::vector<std::u16string>{kConfigPath} : std::vector<std::u16string>{};
        EXPECT_EQ(fresh.OpenedFiles(), expected) << c.name;
    }
}
