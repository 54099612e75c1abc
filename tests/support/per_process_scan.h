// The scan done the simple way: one window enumeration per process, as FindProcessMainWindow
// does it. Quadratic in the size of the desktop, so the program does not use it; the tests take
// it as the reference answer and the benchmark counts its desktop calls.
#pragma once

#include "desktop/desktop.h"
#include "inventory/title_list.h"
#include "inventory/tree_items.h"
#include "inventory/window_scan.h"

#include <string>
#include <vector>

// Every other window of the process, owned or not, that the toggle hid as a ticked one and that is
// still hidden, top first: one more enumeration, asking each window all there is to ask.
inline std::vector<desktop::WindowId> OtherHiddenTickedWindows(desktop::Desktop& desktop,
                                                               desktop::ProcessId processId,
                                                               desktop::WindowId main) {
    std::vector<desktop::WindowId> windows;
    desktop.EnumWindows([&](desktop::WindowId window) {
        if (window != main && desktop.WindowProcessId(window) == processId &&
            !desktop.IsVisible(window) &&
            desktop.Mark(window).kind == desktop::HiddenMark::ticked) {
            windows.push_back(window);
        }
        return true;
    });
    return windows;
}

// Everything else (titles, the title list, the sort) is done as ScanProcessWindows does it, so
// that the two differ only in how the windows to list are found. It leaves the marks as they are.
inline void ScanProcessWindowsPerProcess(desktop::Desktop& desktop, TreeItems& items,
                                         const std::u16string& exePath) {
    const std::u16string ownExeName = ExtractFileName(exePath);
    for (const desktop::ProcessEntry& process : desktop.Processes()) {
        // An excluded program lists only the windows the toggle hid; its main window is not one
        // of the others then.
        const bool excluded = IsExcludedProcess(process.exeName, ownExeName);
        const desktop::WindowId window = excluded ? 0 : FindProcessMainWindow(desktop, process.id);
        std::vector<desktop::WindowId> listed;
        if (window != 0) {
            listed.push_back(window);
        }
        const auto others = OtherHiddenTickedWindows(desktop, process.id, window);
        listed.insert(listed.end(), others.begin(), others.end());
        for (const desktop::WindowId w : listed) {
            items.AddObject(FormatEntryText(desktop.CodePage(), process.exeName,
                                            desktop.WindowTitle(w), process.id, w),
                            w);
        }
    }
    AddTitleListWindow(desktop, items, ExtractFilePath(exePath));
    items.AlphaSort([&](const std::u16string& a, const std::u16string& b) {
        return desktop.CompareText(a, b);
    });
}
