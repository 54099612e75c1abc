#include "forms/title_list.h"

#include "forms/window_scan.h"

#include <cstdint>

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

// Decodes UTF-8 from start; returns false (and leaves text partial) on any invalid sequence.
bool DecodeUtf8(const std::string& bytes, std::size_t start, std::u16string& text) {
    text.clear();
    text.reserve(bytes.size() - start);
    std::size_t i = start;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::uint32_t code = 0;
        std::size_t length = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            text.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F, length = 2, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F, length = 3, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07, length = 4, minimum = 0x10000;
        } else {
            return false;
        }
        if (i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return true;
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
        // Invalid sequences after a UTF-8 mark still leave the valid part readable.
        if (!DecodeUtf8(bytes, 3, text)) {
            text = codePage.Decode(bytes.substr(3));
        }
        return UpToNul(text);
    }
    // A NUL ends the text before the encoding is guessed, so bytes after it play no part.
    const std::string content = bytes.substr(0, bytes.find('\0'));
    if (HasNonAscii(content) && DecodeUtf8(content, 0, text)) {
        return text;
    }
    return UpToNul(codePage.Decode(content));
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.emplace_back(text, start, i - start);
            i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) {
        lines.emplace_back(text, start, text.size() - start);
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

void AddTitleListWindow(desktop::Desktop& desktop, TreeItems& items,
                        const std::u16string& exeDirectory) {
    const std::u16string path = TitleListPath(exeDirectory);
    std::vector<std::u16string> titles;
    if (desktop.FileExists(path)) {
        titles = SplitLines(DecodeTitleFile(desktop.ReadFile(path), desktop.CodePage()));
    }
    if (titles.empty()) {
        FillDefaultTitles(titles);
    }
    for (const std::u16string& title : titles) {
        const desktop::WindowId window = desktop.FindWindowByTitle(title);
        if (window == 0 || IsWindowListed(items, window)) {
            continue;
        }
        const desktop::ProcessId processId = desktop.WindowProcessId(window);
        std::u16string exeName;
        GetProcessExeName(desktop, processId, exeName);
        items.AddObject(FormatEntryText(desktop.CodePage(), exeName, title, processId, window),
                        window);
        return;
    }
}

void OpenTitleList(desktop::Desktop& desktop, const std::u16string& exeDirectory) {
    const std::u16string path = TitleListPath(exeDirectory);
    if (desktop.FileExists(path)) {
        desktop.ShellOpen(path);
    }
}
