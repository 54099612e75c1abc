#include "inventory/window_scan.h"

#include "inventory/title_list.h"

#include <array>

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
    if (desktop.IsVisible(window)) {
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
        if (desktop.Mark(window) != desktop::HiddenMark::none) {
            return window;
        }
    }
    return search.hidden.empty() ? 0 : search.hidden.front();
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

std::unordered_map<ProcessId, WindowId> FindMainWindows(desktop::Desktop& desktop) {
    std::unordered_map<ProcessId, TProcessWindowSearch> searches;
    desktop.EnumWindows([&](WindowId window) {
        const ProcessId processId = desktop.WindowProcessId(window);
        TProcessWindowSearch& search =
            searches.try_emplace(processId, TProcessWindowSearch{processId, 0, {}}).first->second;
        // Once a process has a visible window, its later windows are skipped unasked.
        if (search.window == 0) {
            TakeWindow(desktop, window, search);
        }
        return true;
    });
    std::unordered_map<ProcessId, WindowId> mainWindows;
    for (const auto& [processId, search] : searches) {
        const WindowId window =
            search.window != 0 ? search.window : HiddenMainWindow(desktop, search);
        if (window != 0) {
            mainWindows.emplace(processId, window);
        }
    }
    return mainWindows;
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

void ScanProcessWindows(desktop::Desktop& desktop, TreeItems& items,
                        const std::u16string& exePath) {
    const std::u16string ownExeName = ExtractFileName(exePath);
    const auto processes = desktop.Processes();
    const auto mainWindows =
        processes.empty() ? decltype(FindMainWindows(desktop)){} : FindMainWindows(desktop);
    for (const desktop::ProcessEntry& process : processes) {
        const auto found = mainWindows.find(process.id);
        if (found == mainWindows.end() || IsExcludedProcess(process.exeName, ownExeName)) {
            continue;
        }
        const WindowId window = found->second;
        items.AddObject(FormatEntryText(desktop.CodePage(), process.exeName,
                                        desktop.WindowTitle(window), process.id, window),
                        window);
    }
    AddTitleListWindow(desktop, items, ExtractFilePath(exePath));
    items.AlphaSort([&](const std::u16string& a, const std::u16string& b) {
        return desktop.CompareText(a, b);
    });
}
