// The desktop operations the program relies on, behind one narrow interface so that the
// window inventory and the toggle build and run without Windows (tests use a fake desktop).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace desktop {

// A top-level window handle as the desktop gives it: a 32-bit value (64-bit Windows keeps
// window handles within 32 significant bits).
using WindowId = std::uint32_t;
using ProcessId = std::uint32_t;

struct ProcessEntry {
    ProcessId id = 0;
    std::u16string exeName; // bare file name as the process list gives it, case kept
};

// Raised when a file exists but cannot be opened or read to its end; carries the message the
// user sees:
// Cannot open file "<full path>". <the system's error text>
class FileOpenError : public std::runtime_error {
  public:
    explicit FileOpenError(std::u16string message)
        : std::runtime_error("Cannot open file"), message_(std::move(message)) {}
    const std::u16string& Message() const { return message_; }

  private:
    std::u16string message_;
};

// Text rules that count bytes of the user's ANSI code page.
class AnsiCodePage {
  public:
    virtual ~AnsiCodePage() = default;
    // Length of the text converted to the ANSI code page, in bytes.
    virtual std::size_t ByteLength(const std::u16string& text) const = 0;
    // Bytes of the ANSI code page converted to UTF-16.
    virtual std::u16string Decode(const std::string& bytes) const = 0;
    // The same, or nothing when some bytes are no character of the code page (a lead byte
    // without its trail, an unassigned pair), where Decode would put a stand-in.
    virtual std::optional<std::u16string> DecodeStrictly(const std::string& bytes) const = 0;
};

// The longest that a synchronous change of a window (Desktop::SetVisible) waits for the thread
// that serves the window. Callers ask it of threads that have just answered, so it is reached
// only by one that stopped since; a thread that is merely slow under load (mapping a window on
// a busy X server can take tens of milliseconds) still finishes within it.
constexpr std::chrono::milliseconds kVisibleWaitLimit{500};

// What the toggle leaves on a window it hides, as a property of the window itself: every later run
// of the program reads it there, and it goes away with the window.
enum class HiddenMark {
    none,
    ticked,    // hidden as a ticked window
    withOwner, // hidden along with a window that owns it, to come back with that window
};

struct WindowMark {
    WindowMark(HiddenMark kind = HiddenMark::none, std::uint32_t place = 0)
        : kind(kind), place(place) {}
    HiddenMark kind;
    // For a window hidden with its owner: where it stood among the windows hidden with it, 0 the
    // topmost. Hiding the active one makes the system raise another, so the order they stand in
    // while hidden is not the order the user left them in.
    std::uint32_t place;
};

// The largest place a mark carries; windows further down share it.
constexpr std::uint32_t kMaxMarkPlace = 0xFFFF;

class Desktop {
  public:
    virtual ~Desktop() = default;

    // Process snapshot, in snapshot order; empty when no snapshot can be taken.
    virtual std::vector<ProcessEntry> Processes() = 0;
    // Calls visit for each top-level window in the system's order until it returns false.
    virtual void EnumWindows(const std::function<bool(WindowId)>& visit) = 0;
    virtual WindowId Owner(WindowId window) = 0;             // 0 when none
    virtual ProcessId WindowProcessId(WindowId window) = 0;  // 0 when no such window
    virtual std::u16string WindowTitle(WindowId window) = 0; // empty on failure
    // The first window whose whole title equals this one, case aside; 0 if none.
    virtual WindowId FindWindowByTitle(const std::u16string& title) = 0;
    virtual bool IsVisible(WindowId window) = 0;
    // The window's own visible style, its parents' aside: for a window that EnumWindows reports
    // (a top-level one), the same as IsVisible, at half the cost on a busy desktop.
    virtual bool HasVisibleStyle(WindowId window) = 0;
    // A window shown by these goes on top of the others without being activated: a press
    // activates only the one window it means to (Activate).
    // Hides or shows the window and waits until the thread that serves it has done so, up to
    // kVisibleWaitLimit: false when it has not by then (the change stays queued, and takes
    // effect when that thread next processes messages), and at once when the system already
    // calls that thread hung. Never waits longer on another program.
    virtual bool SetVisible(WindowId window, bool visible) = 0;
    // Queues the change; it takes effect when the window's program next processes messages.
    virtual void SetVisibleAsync(WindowId window, bool visible) = 0;
    // Brings a window on the screen to the front and gives it the keyboard. The system lets only
    // the program the user last gave input to do so: false when it refuses, or when the window is
    // not on the screen.
    virtual bool Activate(WindowId window) = 0;
    // The window that has the keyboard (the foreground window); 0 when none has.
    virtual WindowId ActiveWindow() = 0;
    // False when the window's program does not answer within a short time.
    virtual bool IsResponding(WindowId window) = 0;
    // True when the shell keeps a window with the visible style off the screen (Windows 8 and
    // later "cloak" suspended apps, windows on another virtual desktop, shell hosts); false
    // where the system cannot tell, which then cloaks nothing.
    virtual bool IsCloaked(WindowId window) = 0;
    // The window's mark; none also when there is no such window.
    virtual WindowMark Mark(WindowId window) = 0;
    // Sets the mark, or removes it (none). False when the system refuses (no such window, or a
    // window of a program at a higher integrity level).
    virtual bool SetMark(WindowId window, WindowMark mark) = 0;
    // While on, each window that the system reports shown by another program is handed to
    // OnWindowShown, some time later, on the caller's thread while it takes messages (which
    // may be inside a wait of this desktop's: a handler with work to do posts it to itself).
    // Windows raises these reports; Wine 8 raises none.
    virtual void WatchShownWindows(bool on) = 0;
    std::function<void(WindowId)> OnWindowShown;

    // A steady clock for bounding waits.
    virtual std::chrono::microseconds Now() = 0;
    // Lets about a millisecond pass, or the shortest wait the system keeps to. Takes no message
    // from the caller's queue, so a click or hot key that arrives meanwhile runs after the caller
    // has returned, never inside it; uses no processor while it waits.
    virtual void Pause() = 0;

    // Locale comparison of two texts (negative, zero, positive), case-sensitive.
    virtual int CompareText(const std::u16string& a, const std::u16string& b) = 0;
    virtual const AnsiCodePage& CodePage() const = 0;

    virtual bool FileExists(const std::u16string& path) = 0; // a file, not a directory
    // The whole file, or throws FileOpenError when it exists but cannot be opened, or when
    // reading it fails partway (what was read before is no file).
    virtual std::string ReadFile(const std::u16string& path) = 0;
    // Opens the file with the shell's default action; failures pass in silence.
    virtual void ShellOpen(const std::u16string& path) = 0;
};

} // namespace desktop
