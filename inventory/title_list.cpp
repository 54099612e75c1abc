#include "inventory/title_list.h"

#include "inventory/window_scan.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

bool StartsWith(const std::string& bytes, std::string_view prefix) {
    return bytes.compare(0, prefix.size(), prefix) == 0;
}

std::u16string DecodeUtf16(const std::string& bytes, std::size_t start, bool bigEndian) {
    std::u16string text;
    text.reserve((bytes.size() - start) / 2);
    // An odd last byte is no whole unit and is dropped.
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(
            static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
    }
    return text;
}

// The range the byte after a lead byte must fall in, by the well-formed UTF-8 table: it keeps
// out overlong forms, surrogates and code points above U+10FFFF.
struct Utf8Lead {
    std::size_t length; // 0 for a byte that cannot start a sequence
    unsigned char low, high;
};

Utf8Lead ClassifyLead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (lead == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (lead == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (lead == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (lead == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {0, 0, 0};
}

// Decodes UTF-8 from start, putting one U+FFFD in place of each invalid sequence (its longest
// valid beginning, as Windows and most editors do), so the valid text around it stays readable.
// Returns false when anything was replaced.
bool DecodeUtf8(const std::string& bytes, std::size_t start, std::u16string& text) {
    text.clear();
    text.reserve(bytes.size() - start);
    bool valid = true;
    std::size_t i = start;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            text.push_back(lead);
            ++i;
            continue;
        }
        const Utf8Lead kind = ClassifyLead(lead);
        std::uint32_t code = lead & (0x7F >> kind.length);
        std::size_t taken = 1;
        while (taken < kind.length && i + taken < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[i + taken]);
            const bool fits =
                taken == 1 ? (next >= kind.low && next <= kind.high) : (next & 0xC0) == 0x80;
            if (!fits) {
                break;
            }
            code = (code << 6) | (next & 0x3F);
            ++taken;
        }
        i += taken;
        if (kind.length == 0 || taken < kind.length) {
            text.push_back(u'\uFFFD');
            valid = false;
        } else if (code >= 0x10000) {
            code -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(code));
        }
    }
    return valid;
}

bool HasNonAscii(const std::string& bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

std::u16string UpToNul(std::u16string text) {
    const std::size_t nul = text.find(u'\0');
    if (nul != std::u16string::npos) {
        text.resize(nul);
    }
    return text;
}

} // namespace

std::u16string DecodeTitleFile(const std::string& bytes, const desktop::AnsiCodePage& codePage) {
    if (StartsWith(bytes, "\xFF\xFE")) {
        return UpToNul(DecodeUtf16(bytes, 2, false));
    }
    if (StartsWith(bytes, "\xFE\xFF")) {
        return UpToNul(DecodeUtf16(bytes, 2, true));
    }
    std::u16string text;
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        // The mark says UTF-8: a damaged sequence must not turn the rest into ANSI.
        DecodeUtf8(bytes, 3, text);
        return UpToNul(std::move(text));
    }
    // A NUL ends the text before the encoding is guessed, so bytes after it play no part.
    const std::string content = bytes.substr(0, bytes.find('\0'));
    if (HasNonAscii(content) && DecodeUtf8(content, 0, text)) {
        return text;
    }
    return UpToNul(codePage.Decode(content));
}

bool LineReader::Next(std::u16string_view& line) {
    if (position_ >= text_.size()) {
        return false;
    }
    const std::size_t end = std::min(text_.find_first_of(u"\r\n", position_), text_.size());
    line = text_.substr(position_, end - position_);
    const bool crLf = end + 1 < text_.size() && text_[end] == u'\r' && text_[end + 1] == u'\n';
    position_ = end + (crLf ? 2 : 1);
    return true;
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    LineReader reader(text);
    std::u16string_view line;
    while (reader.Next(line)) {
        lines.emplace_back(line);
    }
    return lines;
}

void FillDefaultTitles(std::vector<std::u16string>& titles) {
    titles.assign({u"//在下面设置目标窗口标题,一行一个", u"Ossaline"});
}

bool IsWindowListed(const TreeItems& items, desktop::WindowId window) {
    for (std::size_t i = 0; i < items.Count(); ++i) {
        if (items.Item(i).data == window) {
            return true;
        }
    }
    return false;
}

void GetProcessExeName(desktop::Desktop& desktop, desktop::ProcessId processId,
                       std::u16string& name) {
    for (const desktop::ProcessEntry& process : desktop.Processes()) {
        if (process.id == processId) {
            name = process.exeName;
            return;
        }
    }
}

std::u16string TitleListPath(const std::u16string& exeDirectory) {
    return exeDirectory + u"Config.txt";
}

namespace {

// Adds the window that has this exact title, when there is one and it is not listed yet.
bool AddWindowTitled(desktop::Desktop& desktop, TreeItems& items, const std::u16string& title) {
    const desktop::WindowId window = desktop.FindWindowByTitle(title);
    if (window == 0 || IsWindowListed(items, window)) {
        return false;
    }
    const desktop::ProcessId processId = desktop.WindowProcessId(window);
    std::u16string exeName;
    GetProcessExeName(desktop, processId, exeName);
    items.AddObject(FormatEntryText(desktop.CodePage(), exeName, title, processId, window), window);
    return true;
}

} // namespace

void AddTitleListWindow(desktop::Desktop& desktop, TreeItems& items,
                        const std::u16string& exeDirectory) {
    const std::u16string path = TitleListPath(exeDirectory);
    std::u16string text;
    if (desktop.FileExists(path)) {
        text = DecodeTitleFile(desktop.ReadFile(path), desktop.CodePage());
    }
    // Any text yields at least one line, so only an empty one leaves the list empty.
    if (text.empty()) {
        std::vector<std::u16string> defaults;
        FillDefaultTitles(defaults);
        for (const std::u16string& title : defaults) {
            if (AddWindowTitled(desktop, items, title)) {
                return;
            }
        }
        return;
    }
    LineReader reader(text);
    std::u16string_view line;
    std::u16string title;
    bool lookedUp = false;
    while (reader.Next(line)) {
        // The same title as the line before finds the same window, which was missing or listed,
        // so a run of one line (a file of nothing but breaks, say) costs one lookup.
        if (lookedUp && line == title) {
            continue;
        }
        title.assign(line);
        lookedUp = true;
        if (AddWindowTitled(desktop, items, title)) {
            return;
        }
    }
}

void OpenTitleList(desktop::Desktop& desktop, const std::u16string& exeDirectory) {
    const std::u16string path = TitleListPath(exeDirectory);
    if (desktop.FileExists(path)) {
        desktop.ShellOpen(path);
    }
}
