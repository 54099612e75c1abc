// The scan done the simple way: one window enumeration per process, as FindProcessMainWindow
// does it. Quadratic in the size of the desktop, so the program does not use it; the tests take
// it as the reference answer and the benchmark counts its desktop calls.
#pragma once

#include "desktop/desktop.h"
#include "inventory/title_list.h"
#include "inventory/tree_items.h"
#include "inventory/window_scan.h"

#include <string>

// Everything else (titles, the title list, the sort) is done as ScanProcessWindows does it, so
// that the two differ only in how the main windows are found.
inline void ScanProcessWindowsPerProcess(desktop::Desktop& desktop, TreeItems& items,
                                         const std::u16string& exePath) {
    const std::u16string ownExeName = ExtractFileName(exePath);
    for (const desktop::ProcessEntry& process : desktop.Processes()) {
        const desktop::WindowId window = FindProcessMainWindow(desktop, process.id);
        if (window == 0 || IsExcludedProcess(process.exeName, ownExeName)) {
            continue;
        }
        items.AddObject(FormatEntryText(desktop.CodePage(), process.exeName,
                                        desktop.WindowTitle(window), process.id, window),
                        window);
    }
    AddTitleListWindow(desktop, items, ExtractFilePath(exePath));
    items.AlphaSort([&](const std::u16string& a, const std::u16string& b) {
        return desktop.CompareText(a, b);
    });
}
