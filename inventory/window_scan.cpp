#include "inventory/window_scan.h"

#include "inventory/title_list.h"

#include <array>
#include <optional>
#include <utility>

using desktop::ProcessId;
using desktop::WindowId;

namespace {

// "csrss.exe" is the Windows client/server runtime; an older list misspelt it "crss.exe".
constexpr std::array<std::u16string_view, 9> kExcludedProcesses = {
    u"system",  u"svchost.exe", u"[system process]", u"explorer.exe", u"lsass.exe",
    u"alg.exe", u"smss.exe",    u"csrss.exe",        u"ctfmon.exe"};

std::u16string FoldAsciiCase(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return text;
}

std::u16string Decimal(std::uint32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

bool IsPathDelimiter(char16_t c) {
    return c == u'\\' || c == u'/' || c == u':';
}

std::size_t AfterLastDelimiter(const std::u16string& path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsPathDelimiter(path[i - 1])) {
            return i;
        }
    }
    return 0;
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

bool HasNoOwner(desktop::Desktop& desktop, WindowId window) {
    return desktop.Owner(window) == 0;
}

namespace {

// Takes an unowned window of the searched process into the search; true once it has its answer.
// Visibility is asked only of unowned windows: owned ones never count.
bool TakeWindow(desktop::Desktop& desktop, WindowId window, TProcessWindowSearch& search) {
    if (!HasNoOwner(desktop, window)) {
        return false;
    }
    const bool visible = desktop.IsVisible(window);
    if (visible && !desktop.IsCloaked(window)) {
        search.window = window;
        search.hidden.clear();
        return true;
    }
    search.hidden.push_back({window, visible});
    return false;
}

// The answer of a search that met no unowned window on the screen, from the windows it passed
// over, top first: the first the toggle hid (isMarked(i) for the i-th), else the first visible
// but cloaked, else the first. A program on another virtual desktop keeps its windows visible but
// cloaked, and a hidden helper above them is none the user knows. Marks are asked only until the
// first marked.
template <typename Passed, typename IsMarked>
WindowId ChooseAmongPassed(const std::vector<Passed>& passed, IsMarked isMarked) {
    for (std::size_t i = 0; i < passed.size(); ++i) {
        if (isMarked(i)) {
            return passed[i].window;
        }
    }
    for (const Passed& p : passed) {
        if (p.cloaked) {
            return p.window;
        }
    }
    return passed.empty() ? 0 : passed.front().window;
}

// A window that the walk passed over, and whether it carries a mark.
struct WalkPassed : PassedWindow {
    bool marked = false;
};

// One process's search in the walk of all: the windows before its main one, with their marks.
struct WalkSearch {
    WindowId window = 0;            // the first unowned window on the screen; 0 until one is met
    std::vector<WalkPassed> hidden; // unowned ones before it
};

WindowId MainWindowOf(const WalkSearch& search) {
    if (search.window != 0) {
        return search.window;
    }
    return ChooseAmongPassed(search.hidden, [&](std::size_t i) { return search.hidden[i].marked; });
}

} // namespace

bool EnumProcessWindowProc(desktop::Desktop& desktop, WindowId window,
                           TProcessWindowSearch& search) {
    return desktop.WindowProcessId(window) != search.processId ||
           !TakeWindow(desktop, window, search);
}

WindowId FindProcessMainWindow(desktop::Desktop& desktop, ProcessId processId) {
    TProcessWindowSearch search{processId, 0, {}};
    desktop.EnumWindows(
        [&](WindowId window) { return EnumProcessWindowProc(desktop, window, search); });
    if (search.window != 0) {
        return search.window;
    }
    return ChooseAmongPassed(search.hidden, [&](std::size_t i) {
        return desktop.Mark(search.hidden[i].window).kind != desktop::HiddenMark::none;
    });
}

DesktopWalk WalkDesktop(desktop::Desktop& desktop) {
    std::unordered_map<ProcessId, WalkSearch> searches;
    DesktopWalk walk;
    desktop.EnumWindows([&](WindowId window) {
        const ProcessId processId = desktop.WindowProcessId(window);
        WalkSearch& search = searches[processId];
        // Marks are rare, and most windows come after their process's main one: such a window
        // is asked for its mark, and only a marked one for more. The main window itself is not
        // asked: a window on the screen shows nothing of the toggle's to bring back.
        const bool beforeMain = search.window == 0;
        const WindowId owner = beforeMain ? desktop.Owner(window) : 0;
        std::optional<bool> visible;
        if (beforeMain && owner == 0) {
            visible = desktop.IsVisible(window);
            if (*visible && !desktop.IsCloaked(window)) {
                search.window = window;
                return true;
            }
        }
        const desktop::WindowMark mark = desktop.Mark(window);
        const bool isMarked = mark.kind != desktop::HiddenMark::none;
        if (visible) {
            search.hidden.push_back({{window, *visible}, isMarked});
        }
        if (isMarked) {
            const WindowId markedOwner = beforeMain ? owner : desktop.Owner(window);
            walk.marked.push_back({window, processId, markedOwner,
                                   visible ? *visible : desktop.IsVisible(window), mark});
        }
        return true;
    });
    for (const auto& [processId, search] : searches) {
        if (const WindowId main = MainWindowOf(search); main != 0) {
            walk.mainWindows.emplace(processId, main);
        }
    }
    return walk;
}

std::vector<WindowId> HiddenTickedWindows(const DesktopWalk& walk, ProcessId processId,
                                          WindowId except) {
    std::vector<WindowId> windows;
    for (const MarkedWindow& m : walk.marked) {
        if (m.processId == processId && m.window != except && !m.visible &&
            m.mark.kind == desktop::HiddenMark::ticked) {
            windows.push_back(m.window);
        }
    }
    return windows;
}

std::vector<WindowId> ListedWindows(const DesktopWalk& walk, ProcessId processId) {
    const auto main = walk.mainWindows.find(processId);
    if (main == walk.mainWindows.end()) {
        return HiddenTickedWindows(walk, processId, 0);
    }
    std::vector<WindowId> listed{main->second};
    const std::vector<WindowId> others = HiddenTickedWindows(walk, processId, main->second);
    listed.insert(listed.end(), others.begin(), others.end());
    return listed;
}

std::unordered_map<ProcessId, WindowId> FindMainWindows(desktop::Desktop& desktop) {
    return WalkDesktop(desktop).mainWindows;
}

bool IsExcludedProcess(const std::u16string& exeName, const std::u16string& ownExeName) {
    const std::u16string name = FoldAsciiCase(exeName);
    for (std::u16string_view excluded : kExcludedProcesses) {
        if (name == excluded) {
            return true;
        }
    }
    return name == FoldAsciiCase(ownExeName);
}

std::u16string ShortenText(const desktop::AnsiCodePage& codePage, const std::u16string& text,
                           std::uint32_t maxLength) {
    if (maxLength >= codePage.ByteLength(text)) {
        return text;
    }
    std::size_t keep = maxLength >= 2 ? maxLength - 2 : 0;
    // A character beyond U+FFFF (an emoji, say) takes two units: keep both or neither.
    if (keep > 0 && keep < text.size() && IsHighSurrogate(text[keep - 1]) &&
        IsLowSurrogate(text[keep])) {
        --keep;
    }
    return text.substr(0, keep) + u"..";
}

std::u16string FormatEntryText(const desktop::AnsiCodePage& codePage, const std::u16string& exeName,
                               const std::u16string& title, ProcessId processId, WindowId window) {
    return u"进程: " + exeName + u", [" + ShortenText(codePage, title, 100) + u"], 进程ID：" +
           Decimal(processId) + u", 窗体ID:" + Decimal(window);
}

std::u16string ExtractFileName(const std::u16string& path) {
    return path.substr(AfterLastDelimiter(path));
}

std::u16string ExtractFilePath(const std::u16string& path) {
    return path.substr(0, AfterLastDelimiter(path));
}

void ScanProcessWindows(desktop::Desktop& desktop, TreeItems& items, const std::u16string& exePath,
                        ToggleMemory& memory) {
    const std::u16string ownExeName = ExtractFileName(exePath);
    const auto processes = desktop.Processes();
    const DesktopWalk walk = processes.empty() ? DesktopWalk{} : WalkDesktop(desktop);
    for (const desktop::ProcessEntry& process : processes) {
        // An excluded program's window hidden through the title list is still listed, to be
        // brought back.
        const std::vector<WindowId> listed = IsExcludedProcess(process.exeName, ownExeName)
                                                 ? HiddenTickedWindows(walk, process.id, 0)
                                                 : ListedWindows(walk, process.id);
        for (const WindowId window : listed) {
            items.AddObject(FormatEntryText(desktop.CodePage(), process.exeName,
                                            desktop.WindowTitle(window), process.id, window),
                            window);
        }
    }
    SettleMarkedWindows(desktop, memory, walk.marked);
    AddTitleListWindow(desktop, items, ExtractFilePath(exePath));
    items.AlphaSort([&](const std::u16string& a, const std::u16string& b) {
        return desktop.CompareText(a, b);
    });
}

void ScanProcessWindows(desktop::Desktop& desktop, TreeItems& items,
                        const std::u16string& exePath) {
    ToggleMemory memory;
    ScanProcessWindows(desktop, items, exePath, memory);
}
