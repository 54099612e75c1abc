// Building the window list: one entry for the main window of each running program, plus the
// first window named in the title list, sorted by text.
#pragma once

#include "desktop/desktop.h"
#include "inventory/toggle.h"
#include "inventory/tree_items.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// An unowned window that a search passed over: hidden, or visible but cloaked.
struct PassedWindow {
    desktop::WindowId window = 0;
    bool cloaked = false; // visible, but kept off the screen by the shell
};

// What a search for one process's main window carries through the window enumeration.
struct TProcessWindowSearch {
    desktop::ProcessId processId = 0;
    desktop::WindowId window = 0; // the first unowned window on the screen; 0 until one is met
    // The unowned windows met before it, none of them on the screen, top first.
    std::vector<PassedWindow> hidden;
};

bool HasNoOwner(desktop::Desktop& desktop, desktop::WindowId window);

// Enumeration step: returns false (stop) once the window is the process's first visible unowned
// one; hidden unowned windows are kept in the search meanwhile.
bool EnumProcessWindowProc(desktop::Desktop& desktop, desktop::WindowId window,
                           TProcessWindowSearch& search);

// A process's main window: its first unowned top-level window, in enumeration order, that is
// on the screen (visible, and not cloaked by the shell); if none is, the first that the toggle
// hid (one with a mark); else the first that is visible but cloaked (a program on another virtual
// desktop); else the first. 0 if the process has no unowned window. Programs keep hidden helper
// windows, and one made after the main window lies above it, so the first unowned window alone is
// often not the one the user knows.
desktop::WindowId FindProcessMainWindow(desktop::Desktop& desktop, desktop::ProcessId processId);

// What one walk of the desktop found.
struct DesktopWalk {
    // Each process's main window, as FindProcessMainWindow finds it.
    std::unordered_map<desktop::ProcessId, desktop::WindowId> mainWindows;
    // Every window with a mark, in the system's order.
    std::vector<MarkedWindow> marked;
};

// Every window of the process, owned or not, other than `except`, that the toggle hid as a
// ticked one and that is still hidden, top first. Nothing else would list a program's second
// window, or a dialog hidden through an entry of its own once its title has left the title list.
// Windows hidden with their owner are not among them: they come back with it.
std::vector<desktop::WindowId> HiddenTickedWindows(const DesktopWalk& walk,
                                                   desktop::ProcessId processId,
                                                   desktop::WindowId except);

// A process's windows to list: its main window, if it has one, then its HiddenTickedWindows.
std::vector<desktop::WindowId> ListedWindows(const DesktopWalk& walk, desktop::ProcessId processId);

// One enumeration of the desktop for every process at once.
DesktopWalk WalkDesktop(desktop::Desktop& desktop);

// The main window of every process that has one, from one enumeration.
std::unordered_map<desktop::ProcessId, desktop::WindowId>
FindMainWindows(desktop::Desktop& desktop);

// True for the fixed system processes and for the program's own file name; ASCII case folded.
bool IsExcludedProcess(const std::u16string& exeName, const std::u16string& ownExeName);

// Texts longer than maxLength bytes of the ANSI code page are cut to maxLength - 2 UTF-16
// units, one fewer where the cut would split a surrogate pair, and given "..": the test counts
// bytes, the cut counts characters, and only whole characters are kept.
std::u16string ShortenText(const desktop::AnsiCodePage& codePage, const std::u16string& text,
                           std::uint32_t maxLength);

std::u16string FormatEntryText(const desktop::AnsiCodePage& codePage, const std::u16string& exeName,
                               const std::u16string& title, desktop::ProcessId processId,
                               desktop::WindowId window);

// The file name after the last path delimiter, and the folder up to and including it.
std::u16string ExtractFileName(const std::u16string& path);
std::u16string ExtractFilePath(const std::u16string& path);

// Appends an entry per program with a main window (excluded ones and this program aside), and
// one for each other window of any program that the toggle hid as a ticked one, then settles the
// marks the walk found (SettleMarkedWindows), then adds the title-list entry, then sorts the whole
// list. Never clears it: an error from the title list leaves what was appended, unsorted.
void ScanProcessWindows(desktop::Desktop& desktop, TreeItems& items, const std::u16string& exePath,
                        ToggleMemory& memory);
// The same for a run that has toggled nothing yet.
void ScanProcessWindows(desktop::Desktop& desktop, TreeItems& items, const std::u16string& exePath);
