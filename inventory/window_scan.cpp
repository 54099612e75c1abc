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

// Visible to the user: a window the shell cloaks reports visible but is not on the screen.
bool IsOnScreen(desktop::Desktop& desktop, WindowId window) {
    return desktop.IsVisible(window) && !desktop.IsCloaked(window);
}

// Takes an unowned window of the searched process into the search; true once it has its answer.
// Visibility is asked only of unowned windows: owned ones never count.
bool TakeWindow(desktop::Desktop& desktop, WindowId window, TProcessWindowSearch& search) {
    if (!HasNoOwner(desktop, window)) {
        return false;
    }
    if (IsOnScreen(desktop, window)) {
        search.window = window;
        search.hidden.clear();
        return true;
    }
    search.hidden.push_back(window);
    return false;
}

// The answer of a search that met no visible unowned window. The marks are read only here, once
// no visible window can win, and only until the first marked one.
WindowId HiddenMainWindow(desktop::Desktop& desktop, const TProcessWindowSearch& search) {
    for (WindowId window : search.hidden) {
        if (desktop.Mark(window).kind != desktop::HiddenMark::none) {
            return window;
        }
    }
    return search.hidden.empty() ? 0 : search.hidden.front();
}

// One process's search in the walk of all: the windows before its main one, with their marks.
struct WalkSearch {
    WindowId window = 0; // the first unowned window visible to the user; 0 until one is met
    std::vector<std::pair<WindowId, bool>> hidden; // unowned ones before it, and whether marked
};

WindowId MainWindowOf(const WalkSearch& search) {
    if (search.window != 0) {
        return search.window;
    }
    for (const auto& [window, marked] : search.hidden) {
        if (marked) {
            return window;
        }
    }
    return search.hidden.empty() ? 0 : search.hidden.front().first;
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
    return search.window != 0 ? search.window : HiddenMainWindow(desktop, search);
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
            search.hidden.emplace_back(window, isMarked);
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

std::vector<WindowId> ListedWindows(const DesktopWalk& walk, ProcessId processId) {
    const auto main = walk.mainWindows.find(processId);
    if (main == walk.mainWindows.end()) {
        return {};
    }
    std::vector<WindowId> listed{main->second};
    for (const MarkedWindow& m : walk.marked) {
        if (m.processId == processId && m.window != main->second && m.owner == 0 && !m.visible &&
            m.mark.kind == desktop::HiddenMark::ticked) {
            listed.push_back(m.window);
        }
    }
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
        if (IsExcludedProcess(process.exeName, ownExeName)) {
            continue;
        }
        for (const WindowId window : ListedWindows(walk, process.id)) {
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
