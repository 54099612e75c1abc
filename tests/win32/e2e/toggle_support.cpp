#include "tests/win32/e2e/toggle_support.h"

#include "tests/win32/e2e/failure_screenshot.h"
#include "tests/win32/support/windows.h"

#include <algorithm>
#include <stdexcept>

using testing_support::TopLevelWindows;
using testing_support::WaitUntil;

namespace e2e {

namespace {

HTREEITEM Selection(HWND tree) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

} // namespace

bool Visible(HWND window) {
    return IsWindowVisible(window) != FALSE;
}

bool EnumeratedBefore(HWND first, HWND second) {
    const std::vector<HWND> windows = TopLevelWindows();
    const auto at = [&](HWND window) { return std::find(windows.begin(), windows.end(), window); };
    return at(first) < at(second) && at(second) != windows.end();
}

bool HasHiddenMark(HWND window) {
    return GetPropW(window, L"Tarnwick Quobble hidden") != nullptr;
}

LPARAM EntryData(HWND window) {
    return reinterpret_cast<LPARAM>(window);
}

std::optional<TreeEntry> EntryOf(const std::vector<TreeEntry>& entries, HWND window) {
    for (const TreeEntry& entry : entries) {
        if (entry.data == EntryData(window)) {
            return entry;
        }
    }
    return std::nullopt;
}

void TickWindows(const RemoteTree& tree, const std::vector<HWND>& windows) {
    const std::vector<TreeEntry> entries = tree.Entries();
    for (HWND window : windows) {
        const std::optional<TreeEntry> entry = EntryOf(entries, window);
        if (!entry) {
            throw std::runtime_error("a window to tick is not listed");
        }
        tree.SetStateImage(entry->item, 2);
        if (tree.StateImage(entry->item) != 2) {
            throw std::runtime_error("an entry did not take its tick");
        }
    }
}

bool WaitForPostedMessages(const Program& program) {
    const HWND tree = program.Tree();
    const auto first =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    if (!first) {
        throw std::runtime_error("the list is empty: nothing to select behind the messages");
    }
    // A sent message is handled before anything posted, so the selection is gone at once; the
    // posted one is handled after the messages already in the queue.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, 0);
    if (Selection(tree)) {
        throw std::runtime_error("the list kept its selection");
    }
    PostMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
    return WaitUntil([&] { return Selection(tree) == first; });
}

void ProgramTest::TearDown() {
    KeepScreenshotIfFailed();
    program_.reset();
}

Program& ProgramTest::Start() {
    program_.emplace();
    program_->WaitForMainWindow();
    program_->WaitUntilIdle();
    return *program_;
}

} // namespace e2e
