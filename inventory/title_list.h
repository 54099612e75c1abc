// The title list Config.txt beside the executable: windows the process walk misses, named by
// their exact titles, one per line. Read afresh at every scan, never written.
#pragma once

#include "desktop/desktop.h"
#include "inventory/tree_items.h"

#include <string>
#include <string_view>
#include <vector>

// Text of a title-list file: UTF-16 (LE or BE) or UTF-8 with a byte-order mark, UTF-8 without
// one when the bytes up to the first NUL are valid UTF-8 with non-ASCII in them, else the ANSI
// code page. The mark is dropped, and a NUL ends the text. After a UTF-8 mark each invalid
// sequence reads as U+FFFD; an odd last byte of UTF-16 is no unit and is dropped.
std::u16string DecodeTitleFile(const std::string& bytes, const desktop::AnsiCodePage& codePage);

// Lines end at CR LF, a lone CR or a lone LF; a break at the very end adds no line; empty lines
// stay. Nothing is trimmed. Reads one line at a time, so a huge file never becomes a huge list.
class LineReader {
  public:
    explicit LineReader(std::u16string_view text) : text_(text) {}
    // The next line, a view into the text; false after the last one.
    bool Next(std::u16string_view& line);

  private:
    std::u16string_view text_;
    std::size_t position_ = 0;
};

std::vector<std::u16string> SplitLines(const std::u16string& text);

void FillDefaultTitles(std::vector<std::u16string>& titles);

bool IsWindowListed(const TreeItems& items, desktop::WindowId window);

// Leaves name as it is when no running process has that id.
void GetProcessExeName(desktop::Desktop& desktop, desktop::ProcessId processId,
                       std::u16string& name);

std::u16string TitleListPath(const std::u16string& exeDirectory);

// Appends at most one entry: the first line that names an existing top-level window not
// listed yet. Throws desktop::FileOpenError when the file exists but cannot be read.
void AddTitleListWindow(desktop::Desktop& desktop, TreeItems& items,
                        const std::u16string& exeDirectory);

// What "&Tack" does: opens the file in its editor when it exists, else nothing.
void OpenTitleList(desktop::Desktop& desktop, const std::u16string& exeDirectory);
