#include "inventory/title_list.h"

#include "inventory/window_scan.h"

#include <algorithm>
#include <cstdint>
#include <optional>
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

std::vector<std::u16string> DecodeTitleFile(const std::string& bytes,
                                            const desktop::AnsiCodePage& codePage) {
    if (StartsWith(bytes, "\xFF\xFE")) {
        return {UpToNul(DecodeUtf16(bytes, 2, false))};
    }
    if (StartsWith(bytes, "\xFE\xFF")) {
        return {UpToNul(DecodeUtf16(bytes, 2, true))};
    }
    std::u16string text;
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        // The mark says UTF-8: a damaged sequence must not turn the rest into ANSI.
        DecodeUtf8(bytes, 3, text);
        return {UpToNul(std::move(text))};
    }
    // A NUL ends the text before the encoding is judged, so bytes after it play no part.
    const std::string content = bytes.substr(0, bytes.find('\0'));
    if (!HasNonAscii(content)) {
        return {UpToNul(codePage.Decode(content))};
    }
    // Whole files are judged, not lines: an editor saves a file in one encoding, so bytes that
    // are invalid anywhere in one of them rule that one out for every line. The ANSI code page
    // goes first, as the file's own format (Notepad's default until Windows 10 1903): where both
    // readings of a line name a window, its window is the one such a file always found.
    std::optional<std::u16string> ansi = codePage.DecodeStrictly(content);
    const bool utf8 = DecodeUtf8(content, 0, text);
    std::vector<std::u16string> readings;
    if (ansi) {
        readings.push_back(UpToNul(std::move(*ansi)));
    }
    if (utf8) {
        readings.push_back(std::move(text));
    }
    if (readings.empty()) {
        readings.push_back(UpToNul(codePage.Decode(content)));
    }
    return readings;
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

// The titles looked up last in one pass, one per reading. A title looked up again finds the same
// window, which was missing or listed then, so it is passed over: a run of one line costs one
// lookup per reading, and a line that reads the same both ways costs one.
class RecentTitles {
  public:
    explicit RecentTitles(std::size_t count) : titles_(count) {}
    bool Contains(std::u16string_view title) const {
        return std::any_of(titles_.begin(), titles_.begin() + static_cast<std::ptrdiff_t>(used_),
                           [&](const std::u16string& recent) { return recent == title; });
    }
    // Keeps the title in place of the oldest; returns the kept copy.
    const std::u16string& Add(std::u16string_view title) {
        std::u16string& slot = titles_[next_];
        slot.assign(title);
        next_ = (next_ + 1) % titles_.size();
        used_ = std::min(used_ + 1, titles_.size());
        return slot;
    }

  private:
    std::vector<std::u16string> titles_;
    std::size_t next_ = 0;
    std::size_t used_ = 0;
};

} // namespace

void AddTitleListWindow(desktop::Desktop& desktop, TreeItems& items,
                        const std::u16string& exeDirectory) {
    const std::u16string path = TitleListPath(exeDirectory);
    std::vector<std::u16string> readings;
    if (desktop.FileExists(path)) {
        readings = DecodeTitleFile(desktop.ReadFile(path), desktop.CodePage());
    }
    // Any text yields at least one line, and readings are empty only together, so only an empty
    // first one leaves the list empty.
    if (readings.empty() || readings.front().empty()) {
        std::vector<std::u16string> defaults;
        FillDefaultTitles(defaults);
        for (const std::u16string& title : defaults) {
            if (AddWindowTitled(desktop, items, title)) {
                return;
            }
        }
        return;
    }
    // Line by line in file order, each line in every reading before the next line.
    std::vector<LineReader> readers(readings.begin(), readings.end());
    RecentTitles recent(readers.size());
    for (bool more = true; more;) {
        more = false;
        for (LineReader& reader : readers) {
            std::u16string_view line;
            if (!reader.Next(line)) {
                continue;
            }
            more = true;
            // An empty line names no window: almost every desktop has untitled helper windows,
            // and a blank line or a break at the end is how people write such files.
            if (line.empty() || recent.Contains(line)) {
                continue;
            }
            if (AddWindowTitled(desktop, items, recent.Add(line))) {
                return;
            }
        }
    }
}

void OpenTitleList(desktop::Desktop& desktop, const std::u16string& exeDirectory) {
    const std::u16string path = TitleListPath(exeDirectory);
    if (desktop.FileExists(path)) {
        desktop.ShellOpen(path);
    }
}
