// Fuzzes the reading of Config.txt: any bytes through DecodeTitleFile and the line reader, under
// both ANSI code pages, checking what must hold for every file rather than fixed answers: among
// them, that a file without a mark is offered in every encoding its bytes are valid in.
#include "desktop/fake_desktop.h"
#include "inventory/title_list.h"
#include "tests/support/utf16_bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kMarks[] = {"\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"};
constexpr std::size_t kUtf8Mark = 2;

void Check(bool condition, const char* broken) {
    if (!condition) {
        std::fprintf(stderr, "title list invariant broken: %s\n", broken);
        std::abort();
    }
}

// Index into kMarks of the mark the bytes begin with, or -1.
int MarkOf(const std::string& bytes) {
    for (std::size_t i = 0; i < std::size(kMarks); ++i) {
        if (bytes.compare(0, kMarks[i].size(), kMarks[i]) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// False for a lone surrogate, which no UTF-8 decoding may produce.
bool EncodeUtf8(const std::u16string& text, std::string& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            return false;
        }
        if (code < 0x80) {
            bytes += static_cast<char>(code);
        } else if (code < 0x800) {
            bytes += static_cast<char>(0xC0 | (code >> 6));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += static_cast<char>(0xE0 | (code >> 12));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (code >> 18));
            bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return true;
}

// The lines, joined by LF, give the text with every break written as LF, less a final break;
// and there is one line per break, plus one for text after the last break.
void CheckLines(const std::u16string& text, const std::vector<std::u16string>& lines) {
    std::u16string normal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            normal += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
        } else {
            normal += text[i];
        }
    }
    std::size_t breaks = 0;
    for (char16_t c : normal) {
        breaks += c == u'\n';
    }
    const bool endsWithBreak = !normal.empty() && normal.back() == u'\n';
    Check(lines.size() == breaks + (normal.empty() || endsWithBreak ? 0 : 1), "line count");
    if (endsWithBreak) {
        normal.pop_back();
    }
    std::u16string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Check(lines[i].find_first_of(std::u16string(u"\r\n\0", 3)) == std::u16string::npos,
              "a line holds CR, LF or NUL");
        joined += (i ? u"\n" : u"") + lines[i];
    }
    Check(joined == normal, "the lines do not give back the text");
}

// False for bytes that are no well-formed UTF-8; text then holds what they gave.
bool DecodesAsUtf8(const std::string& bytes, std::u16string& text) {
    text = DecodeTitleFile("\xEF\xBB\xBF" + bytes, desktop::IconvCodePage(1252)).front();
    std::string encoded;
    return EncodeUtf8(text, encoded) && encoded == bytes;
}

void CheckReading(const std::string& bytes, const desktop::AnsiCodePage& ansi,
                  const std::u16string& text, int mark) {
    Check(text.find(u'\0') == std::u16string::npos, "a NUL in the text");
    if (!text.empty() && text[0] == u'\uFEFF') {
        // Only a second mark after the first may show, as text.
        Check(mark >= 0, "U+FEFF from a file without a mark");
        const std::string& m = kMarks[mark];
        Check(bytes.compare(m.size(), m.size(), m) == 0, "the mark is part of the first line");
    }
    // The same text saved as UTF-16 with a mark reads back unchanged, one way only.
    const std::vector<std::u16string> le = DecodeTitleFile(kMarks[0] + Utf16(text, false), ansi);
    const std::vector<std::u16string> be = DecodeTitleFile(kMarks[1] + Utf16(text, true), ansi);
    Check(le.size() == 1 && le[0] == text, "UTF-16 LE round trip");
    Check(be.size() == 1 && be[0] == text, "UTF-16 BE round trip");
    CheckLines(text, SplitLines(text));
}

void CheckDecoding(const std::string& bytes, const desktop::AnsiCodePage& ansi,
                   std::vector<std::u16string>& readings) {
    readings = DecodeTitleFile(bytes, ansi);
    Check(!readings.empty() && readings.size() <= 2, "one or two readings");
    const int mark = MarkOf(bytes);
    for (const std::u16string& text : readings) {
        CheckReading(bytes, ansi, text, mark);
    }
    // Two readings have the same lines, so that a line of one stands beside the same line of the
    // other.
    if (readings.size() == 2) {
        Check(SplitLines(readings[0]).size() == SplitLines(readings[1]).size(),
              "two readings of different line counts");
    }

    if (mark == static_cast<int>(kUtf8Mark)) {
        Check(readings.size() == 1, "a UTF-8 mark read two ways");
        std::string encoded;
        Check(EncodeUtf8(readings[0], encoded), "a lone surrogate from UTF-8");
        if (readings[0].find(u'\uFFFD') == std::u16string::npos) {
            const std::string body = bytes.substr(3, bytes.find('\0', 3) - 3);
            Check(encoded == body, "valid UTF-8 after the mark did not read back");
        }
    }
    if (mark >= 0) {
        Check(readings.size() == 1, "a marked file read two ways");
        return;
    }

    const std::string upToNul = bytes.substr(0, bytes.find('\0'));
    bool ascii = true;
    for (char c : upToNul) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    if (ascii) {
        Check(readings.size() == 1, "ASCII read two ways");
        Check(readings[0] == std::u16string(upToNul.begin(), upToNul.end()), "ASCII changed");
        return;
    }
    // No window named by a valid reading is missed: every encoding the bytes are valid in gives
    // its reading, the ANSI code page first; bytes valid in neither still give the ANSI one.
    std::u16string utf8;
    const bool validUtf8 = DecodesAsUtf8(upToNul, utf8);
    const std::optional<std::u16string> strictAnsi = ansi.DecodeStrictly(upToNul);
    std::vector<std::u16string> expected;
    if (strictAnsi) {
        expected.push_back(*strictAnsi);
    }
    if (validUtf8) {
        expected.push_back(utf8);
    }
    if (expected.empty()) {
        expected.push_back(ansi.Decode(upToNul));
    }
    Check(readings == expected, "not every valid reading, or not in order");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const desktop::IconvCodePage gbk(936);
    static const desktop::IconvCodePage western(1252);
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::vector<std::u16string> asGbk, asWestern;
    CheckDecoding(bytes, gbk, asGbk);
    CheckDecoding(bytes, western, asWestern);
    // With a mark the code page plays no part.
    if (MarkOf(bytes) >= 0) {
        Check(asGbk == asWestern, "a marked file read differently by code page");
    }
    return 0;
}
