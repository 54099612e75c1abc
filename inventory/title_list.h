// The title list Config.txt beside the executable: windows the process walk misses, named by
// their exact titles, one per line. Read afresh at every scan, never written.
#pragma once

#include "desktop/desktop.h"
#include "inventory/tree_items.h"

#include <string>
#include <string_view>
#include <vector>

// The readings of a title-list file, in the order their lines are tried; always at least one.
// With a byte-order mark, UTF-16 (LE or BE) or UTF-8, one reading: the mark is dropped, after a
// UTF-8 mark each invalid sequence reads as U+FFFD, and an odd last byte of UTF-16 is dropped.
// Without a mark the bytes up to the first NUL are read. ASCII reads the same every way: once.
// Otherwise each encoding in which the bytes are valid gives a reading: the ANSI code page
// first, then UTF-8. Bytes valid in neither read in the ANSI code page, with stand-ins.
// A NUL ends each text. Breaks are ASCII in UTF-8, and no trail byte of a double-byte code page
// is one (trail bytes start at 0x40), so two readings have the same lines.
std::vector<std::u16string> DecodeTitleFile(const std::string& bytes,
                                            const desktop::AnsiCodePage& codePage);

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
// listed yet. An empty line names none; a file of nothing but breaks still uses no defaults.
// Where the file reads two ways, each line is tried in both readings, in their order, before the
// next line; the entry shows the line as the reading that matched gives it.
// Throws desktop::FileOpenError when the file exists but cannot be read.
void AddTitleListWindow(desktop::Desktop& desktop, TreeItems& items,
                        const std::u16string& exeDirectory);

// What "&Tack" does: opens the file in its editor when it exists, else nothing.
void OpenTitleList(desktop::Desktop& desktop, const std::u16string& exeDirectory);
