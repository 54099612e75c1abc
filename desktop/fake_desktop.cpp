/*
 * Models a Windows desktop for tests: processes, top-level windows kept in z-order in a vector
 * with an id-to-position index, threads that can hang or answer late, marks, cloaking, files and
 * an iconv-backed ANSI code page. Time moves only inside AdvanceTo, which the waiting calls
 * (SetVisible, IsResponding, Pause) and AdvanceBy drive; it runs scheduled events and late
 * visibility answers in the order they fall due. A request to a late thread sits in the window's
 * delayed list until its answer time; one to a hung thread sits in its queued list until
 * SetThreadHung clears the hang. Apply is the single place a visibility change lands, recording it
 * and, while the watch is on, noting a window newly shown for DeliverShownWindows.
 */
#include "desktop/fake_desktop.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <optional>
#include <stdexcept>

namespace desktop {

namespace {

// One UTF-16 unit in upper case, one for one, as Windows compares window titles: ASCII,
// Latin-1, Latin Extended-A, Greek, Cyrillic and full-width Latin. Scripts without case, such
// as Chinese, stay as they are; a letter never turns into two (no "ß" to "SS").
char16_t UpperCase(char16_t c) {
    // Ranges whose capitals sit exactly 0x20 below: for example 'é' U+00E9 becomes U+00C9, and
    // Cyrillic U+0430 becomes U+0410; U+00F7 is the division sign and U+03C2 the final sigma, both
    // handled apart.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ||
        (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) || (c >= 0x430 && c <= 0x44F) ||
        (c >= 0xFF41 && c <= 0xFF5A)) {
        return static_cast<char16_t>(c - 0x20);
    }
    if (c == 0xFF) {
        return 0x178;
    }
    // Latin Extended-A pairs each capital with the next unit: capitals on even units below
    // U+0138 and from U+014A, on odd ones between. The Turkish dotted and dotless I (U+0130,
    // U+0131) pair with ASCII letters instead, and are left alone.
    const bool capitalOnEven =
        (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    // Worked example: U+0101 lies in an even-capital range and is odd, so it maps to U+0100;
    // U+013A lies in an odd-capital range and is even, so it maps to U+0139.
    const bool capitalOnOdd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((capitalOnEven && c % 2 == 1) || (capitalOnOdd && c % 2 == 0)) {
        return static_cast<char16_t>(c - 1);
    }
    switch (c) {
    case 0x3C2:
        return 0x3A3; // final sigma
    case 0x3AC:
        return 0x386;
    case 0x3AD:
    case 0x3AE:
    case 0x3AF:
        return static_cast<char16_t>(c - 0x25);
    case 0x3CC:
        return 0x38C;
    case 0x3CD:
    case 0x3CE:
        return static_cast<char16_t>(c - 0x3F);
    default:
        break;
    }
    // Cyrillic U+0450 to U+045F have their capitals 0x50 below, U+0400 to U+040F.
    if (c >= 0x450 && c <= 0x45F) {
        return static_cast<char16_t>(c - 0x50);
    }
    return c;
}

bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b) {
    // Compares unit by unit after upper-casing both sides, so titles of different lengths never
    // match, even where a full case mapping would make them equal.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return UpperCase(x) == UpperCase(y); });
}

// Converts with iconv, replacing what cannot be converted by '?' as Windows does; clears clean
// when it replaces anything.
std::string Convert(const std::string& from, const std::string& to, const std::string& input,
                    std::size_t unitSize, const std::string& replacement, bool& clean) {
    clean = true;
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("iconv cannot convert " + from + " to " + to);
    }
    std::string output;
    // A copy is taken because iconv needs a non-const pointer into the input, which it advances as
    // it converts.
    std::string in = input;
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // The output goes through a fixed buffer: on E2BIG the converted part is kept and the loop
        // runs again with an empty buffer from where iconv stopped.
        const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        output.append(buffer, outPtr);
        // EILSEQ (no such character) and EINVAL (input ends inside a character) both skip one unit
        // and add the replacement, so the loop always moves forward and ends.
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Skip one unit of input that cannot be converted or is incomplete.
            const std::size_t skip = std::min(unitSize, inLeft);
            inPtr += skip;
            inLeft -= skip;
            output += replacement;
            clean = false;
        }
    }
    iconv_close(cd);
    return output;
}

std::string ToBytes(const std::u16string& text) {
    // Produces UTF-16LE only on a little-endian host, since it copies the units' bytes as they lie
    // in memory.
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

std::u16string FromBytes(const std::string& bytes) {
    // An odd trailing byte is dropped: the length is rounded down to whole units.
    std::u16string text(bytes.size() / 2, u'\0');
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(text.size() * 2),
              reinterpret_cast<char*>(text.data()));
    return text;
}

// The probe's timeout, as the real desktop's.
constexpr std::chrono::microseconds kProbeTimeout{50000};

char16_t FoldCase(char16_t c) {
    // Folds ASCII letters only; CompareText uses it, so other letters compare by their code units.
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

} // namespace

// The name is picked before the check, but any code page other than the two named throws, so an
// object never holds the wrong name.
IconvCodePage::IconvCodePage(unsigned codePage) : name_(codePage == 936 ? "CP936" : "CP1252") {
    if (codePage != 936 && codePage != 1252) {
        throw std::invalid_argument("code page 936 or 1252 only");
    }
}

std::string IconvCodePage::Encode(const std::u16string& text) const {
    bool clean = true;
    // Unit size 2 skips one UTF-16 unit per failure and writes one '?' for it, as a single byte in
    // either code page.
    return Convert("UTF-16LE", name_, ToBytes(text), 2, "?", clean);
}

std::size_t IconvCodePage::ByteLength(const std::u16string& text) const {
    // Counts bytes of the encoded form, so each character the code page lacks counts as the one
    // byte of its '?'.
    return Encode(text).size();
}

std::u16string IconvCodePage::Decode(const std::string& bytes) const {
    bool clean = true;
    // Unit size 1: each byte that is no character, or a lead byte at the end without its trail, is
    // skipped alone and gives one replacement unit.
    return FromBytes(Convert(name_, "UTF-16LE", bytes, 1, std::string("\xFD\xFF", 2), clean));
}

std::optional<std::u16string> IconvCodePage::DecodeStrictly(const std::string& bytes) const {
    bool clean = true;
    std::u16string text =
        FromBytes(Convert(name_, "UTF-16LE", bytes, 1, std::string("\xFD\xFF", 2), clean));
    // The text is decoded in full either way; only the clean flag decides whether it is returned.
    if (!clean) {
        return std::nullopt;
    }
    return text;
}

FakeDesktop::FakeDesktop(unsigned codePage) : codePage_(codePage) {}

void FakeDesktop::AddProcess(ProcessId id, const std::u16string& exeName) {
    processes_.push_back({id, exeName});
}

WindowId FakeDesktop::AddWindow(ProcessId processId, const std::u16string& title, bool visible,
                                WindowId owner, ThreadId thread) {
    const WindowId id = nextWindow_;
    // Ids grow by a fixed step from nextWindow_ and are never reused, even after a window closes.
    nextWindow_ += 0x12;
    FakeWindow window;
    window.id = id;
    window.processId = processId;
    window.thread = thread != 0 ? thread : MainThread(processId);
    window.owner = owner;
    window.title = title;
    window.visible = visible;
    // Appended at the end, so a new window goes to the bottom of the z-order that EnumWindows
    // reports.
    windows_.push_back(std::move(window));
    windowIndex_[id] = windows_.size() - 1;
    return id;
}

void FakeDesktop::CloseWindow(WindowId window) {
    // Removing shifts later windows down, so the index must be rebuilt before any lookup.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [&](const FakeWindow& w) { return w.id == window; }),
                   windows_.end());
    Reindex();
}

void FakeDesktop::EndProcess(ProcessId id) {
    processes_.erase(std::remove_if(processes_.begin(), processes_.end(),
                                    [&](const ProcessEntry& p) { return p.id == id; }),
                     processes_.end());
    // Its windows go with the process; requests queued or delayed on them vanish with them.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [&](const FakeWindow& w) { return w.processId == id; }),
                   windows_.end());
    Reindex();
}

void FakeDesktop::Reindex() {
    windowIndex_.clear();
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        windowIndex_[windows_[i].id] = i;
    }
}

ThreadId FakeDesktop::AddThread(ProcessId) {
    // Thread ids only count up; the process argument is not recorded, so any window may be given
    // any such thread.
    return nextThread_++;
}

void FakeDesktop::SetThreadHung(ThreadId thread, bool hung) {
    // Removed first so that setting hung twice leaves a single entry and clearing it removes every
    // one.
    hung_.erase(std::remove(hung_.begin(), hung_.end(), thread), hung_.end());
    if (hung) {
        hung_.push_back(thread);
        return;
    }
    // The thread processes messages again: queued requests run in order, after the messages
    // sent meanwhile where they were posted.
    const std::chrono::microseconds lag = PostedLag(thread);
    for (FakeWindow& window : windows_) {
        if (window.thread == thread) {
            for (bool visible : window.queuedVisibility) {
                if (lag.count() > 0) {
                    // With a lag the queued requests become late answers, all due at the same
                    // moment now plus lag; AdvanceTo applies them in list order.
                    window.delayedVisibility.emplace_back(now_ + lag, visible);
                } else {
                    Apply(window, visible);
                }
            }
            window.queuedVisibility.clear();
        }
    }
}

void FakeDesktop::ChangeByItsProgram(WindowId window, bool visible) {
    if (FakeWindow* w = Find(window)) {
        Apply(*w, visible);
    }
}

void FakeDesktop::SetThreadResponseDelay(ThreadId thread, std::chrono::microseconds delay) {
    responseDelays_[thread] = delay;
}

std::chrono::microseconds FakeDesktop::ResponseDelay(ThreadId thread) const {
    const auto found = responseDelays_.find(thread);
    return found == responseDelays_.end() ? std::chrono::microseconds{} : found->second;
}

std::chrono::microseconds FakeDesktop::PostedLag(ThreadId thread) const {
    const auto found = postedLags_.find(thread);
    return found == postedLags_.end() ? std::chrono::microseconds{} : found->second;
}

std::chrono::microseconds FakeDesktop::AnswerTime(ThreadId thread) const {
    // Worked example: at now 10 ms with a 200 ms delay and a window whose last delayed answer is
    // at 300 ms with a 40 ms lag, the answer is max(210, 260) = 260 ms.
    std::chrono::microseconds answer = now_ + ResponseDelay(thread);
    // Every request on its way was posted: a sent message overtakes it by the lag.
    const std::chrono::microseconds lag = PostedLag(thread);
    for (const FakeWindow& window : windows_) {
        if (window.thread == thread && !window.delayedVisibility.empty()) {
            answer = std::max(answer, window.delayedVisibility.back().first - lag);
        }
    }
    return answer;
}

std::chrono::microseconds FakeDesktop::RequestAnswerTime(ThreadId thread) const {
    const auto inside = insideHideUntil_.find(thread);
    const std::chrono::microseconds answer = AnswerTime(thread);
    // A thread inside a held hide takes no new request until that hide ends, even if its delay is
    // shorter.
    return inside == insideHideUntil_.end() ? answer : std::max(answer, inside->second);
}

std::optional<std::chrono::microseconds>
FakeDesktop::HideHeldUntil(const FakeWindow& window, std::chrono::microseconds answer) const {
    if (!hideWaitsOnOwned_) {
        return std::nullopt;
    }
    std::chrono::microseconds until = answer;
    for (const FakeWindow& owned : windows_) {
        // Only visible owned windows served by another thread hold the hide; owned windows on the
        // same thread do not.
        if (owned.owner == window.id && owned.visible && owned.thread != window.thread) {
            until = std::max(until, AnswerTime(owned.thread));
        }
    }
    // Nothing when no owned thread answers later than the hide itself, so the caller treats it as
    // an ordinary request.
    return until > answer ? std::optional(until) : std::nullopt;
}

void FakeDesktop::Enqueue(FakeWindow& window, std::chrono::microseconds answer, bool visible) {
    // A hung program with nothing on its way keeps the request until it recovers; anything
    // else waits behind what is already on its way, and joins the hung queue when it falls due.
    if (IsThreadHung(window.thread) && window.delayedVisibility.empty()) {
        // Kept in the hung queue with no time; SetThreadHung replays it on recovery.
        window.queuedVisibility.push_back(visible);
        return;
    }
    // When the thread is hung but has answers on their way, the request joins them, keeping the
    // order of requests; AdvanceTo moves it to the hung queue when due.
    window.delayedVisibility.emplace_back(answer, visible);
}

void FakeDesktop::At(std::chrono::microseconds moment, std::function<void()> event) {
    scheduled_.push_back({moment, std::move(event)});
}

void FakeDesktop::Apply(FakeWindow& window, bool visible) {
    if (visible && !window.visible && watchingShown_) {
        // Recorded only on a change from hidden to visible while watching, so showing a window
        // already visible reports nothing.
        shownWindows_.push_back(window.id);
    }
    window.visible = visible;
    // Every applied change is logged, even one that leaves visibility as it was.
    visibilityChanges_.push_back(window.id);
}

void FakeDesktop::AdvanceTo(std::chrono::microseconds moment) {
    for (;;) {
        // The earliest of the scheduled events and the late answers that fall due by then.
        std::optional<std::chrono::microseconds> due;
        bool isEvent = false;
        std::size_t index = 0;
        for (std::size_t i = 0; i < scheduled_.size(); ++i) {
            // Strict comparisons settle ties: at equal moments the scheduled event with the lowest
            // index wins, and a late answer must be strictly earlier to beat it.
            if (scheduled_[i].moment <= moment && (!due || scheduled_[i].moment < *due)) {
                due = scheduled_[i].moment;
                isEvent = true;
                index = i;
            }
        }
        for (std::size_t i = 0; i < windows_.size(); ++i) {
            const auto& delayed = windows_[i].delayedVisibility;
            if (!delayed.empty() && delayed.front().first <= moment &&
                (!due || delayed.front().first < *due)) {
                due = delayed.front().first;
                isEvent = false;
                index = i;
            }
        }
        if (!due) {
            break;
        }
        // Never moves backwards: an event scheduled in the past runs at the current time.
        now_ = std::max(now_, *due);
        if (isEvent) {
            // Moved out and erased before running, so an event may schedule more events or call
            // back into the desktop without disturbing the list.
            const std::function<void()> run = std::move(scheduled_[index].event);
            scheduled_.erase(scheduled_.begin() + static_cast<std::ptrdiff_t>(index));
            run();
            // Each round rescans from the start, since an event may add events or requests due
            // before the target moment.
            continue;
        }
        FakeWindow& window = windows_[index];
        const bool visible = window.delayedVisibility.front().second;
        window.delayedVisibility.erase(window.delayedVisibility.begin());
        // A thread that hung after the request was made keeps it until it recovers.
        if (IsThreadHung(window.thread)) {
            window.queuedVisibility.push_back(visible);
        } else {
            Apply(window, visible);
        }
    }
    // Time reaches the target even when nothing fell due.
    now_ = std::max(now_, moment);
}

void FakeDesktop::PutFile(const std::u16string& path, const std::string& bytes, bool locked) {
    // Replaces any file or directory already at the same path; paths match exactly, case included.
    files_[path] = FakeFile{bytes, false, locked, false};
}

void FakeDesktop::PutFailingFile(const std::u16string& path, const std::string& bytes) {
    files_[path] = FakeFile{bytes, false, false, true};
}

void FakeDesktop::PutDirectory(const std::u16string& path) {
    files_[path] = FakeFile{{}, true, false, false};
}

const FakeWindow* FakeDesktop::Window(WindowId window) const {
    const auto found = windowIndex_.find(window);
    return found == windowIndex_.end() ? nullptr : &windows_[found->second];
}

FakeWindow* FakeDesktop::Find(WindowId window) {
    // Shares the const lookup; the cast is sound because the object itself is not const here.
    return const_cast<FakeWindow*>(static_cast<const FakeDesktop*>(this)->Window(window));
}

bool FakeDesktop::IsThreadHung(ThreadId thread) const {
    return std::find(hung_.begin(), hung_.end(), thread) != hung_.end();
}

// Every override here except HasVisibleStyle (counted through IsVisible), WatchShownWindows, Now
// and CodePage passes through this, so the hook can change the model before each of them.
void FakeDesktop::Count() {
    ++calls_;
    if (beforeCall_) {
        beforeCall_();
    }
}

std::vector<ProcessEntry> FakeDesktop::Processes() {
    Count();
    // A failed snapshot returns an empty list, as the interface states for the real one.
    return snapshotFails_ ? std::vector<ProcessEntry>{} : processes_;
}

void FakeDesktop::EnumWindows(const std::function<bool(WindowId)>& visit) {
    Count();
    // Taken first, as the system does, so windows closing meanwhile are still reported.
    std::vector<WindowId> ids;
    for (const FakeWindow& window : windows_) {
        ids.push_back(window.id);
    }
    for (WindowId id : ids) {
        // Ids of windows closed by the visitor are still visited; lookups on them then find
        // nothing.
        if (!visit(id)) {
            return;
        }
    }
}

WindowId FakeDesktop::Owner(WindowId window) {
    Count();
    const FakeWindow* w = Find(window);
    return w ? w->owner : 0;
}

ProcessId FakeDesktop::WindowProcessId(WindowId window) {
    Count();
    const FakeWindow* w = Find(window);
    return w ? w->processId : 0;
}

std::u16string FakeDesktop::WindowTitle(WindowId window) {
    Count();
    const FakeWindow* w = Find(window);
    return w ? w->title : std::u16string();
}

WindowId FakeDesktop::FindWindowByTitle(const std::u16string& title) {
    Count();
    // Searches in z-order, so the topmost window with a matching title wins.
    for (const FakeWindow& w : windows_) {
        if (EqualIgnoringCase(w.title, title)) {
            return w.id;
        }
    }
    return 0;
}

bool FakeDesktop::IsVisible(WindowId window) {
    Count();
    const FakeWindow* w = Find(window);
    return w && w->visible;
}

bool FakeDesktop::HasVisibleStyle(WindowId window) {
    // Every window here is a top-level one.
    return IsVisible(window);
}

bool FakeDesktop::SetVisible(WindowId window, bool visible) {
    // Recorded first, so that a hook run before the call sees that it is a request.
    requests_.push_back({window, visible, false, now_});
    Count();
    FakeWindow* w = Find(window);
    if (!w) {
        return false;
    }
    // Worked example: with a 200 ms delay and no lag, the answer is 200 ms after now, within the
    // 500 ms limit, so time advances to it and the change applies; with an 800 ms delay time
    // advances 500 ms, the call returns false and the change stays on its way.
    const std::chrono::microseconds answer = RequestAnswerTime(w->thread) + PostedLag(w->thread);
    // Queued behind what the thread had on its way before; the call waits for it, up to the
    // limit, and leaves it queued after that.
    Enqueue(*w, answer, visible);
    // Enqueued before this check, so the change still takes effect when the thread recovers.
    if (IsThreadHung(w->thread)) {
        // The system calls the thread hung: the wait gives up at once.
        ++blockingCallsOnHung_;
        return false;
    }
    const std::chrono::microseconds deadline = now_ + kVisibleWaitLimit;
    if (answer > deadline) {
        AdvanceTo(deadline);
        return false;
    }
    AdvanceTo(answer);
    const FakeWindow* done = Find(window);
    // True only when the window still exists and shows the asked state, which an event run during
    // the wait may have changed.
    return done && done->visible == visible;
}

void FakeDesktop::SetVisibleAsync(WindowId window, bool visible) {
    requests_.push_back({window, visible, true, now_});
    Count();
    FakeWindow* w = Find(window);
    if (!w) {
        return;
    }
    const std::chrono::microseconds answer = RequestAnswerTime(w->thread) + PostedLag(w->thread);
    // Only a hide can be held; a show always takes the ordinary path below.
    if (const auto held = visible ? std::nullopt : HideHeldUntil(*w, answer)) {
        // Begun when the thread gets to it, ended when the owned windows' threads answer.
        insideHideUntil_[w->thread] = *held;
        // The hide is applied by a scheduled event rather than the thread's delayed list, so it
        // takes effect even while that thread is hung.
        At(*held, [this, window] {
            if (FakeWindow* hidden = Find(window)) {
                Apply(*hidden, false);
            }
        });
        return;
    }
    // Applied at once only when the thread answers now and is not hung; otherwise it waits like a
    // late answer.
    if (answer > now_ || IsThreadHung(w->thread)) {
        Enqueue(*w, answer, visible);
        return;
    }
    Apply(*w, visible);
}

bool FakeDesktop::Activate(WindowId window) {
    Count();
    const FakeWindow* w = Find(window);
    // Refuses hidden or unknown windows; a cloaked window that is visible can still be activated
    // here.
    if (!w || !w->visible) {
        return false;
    }
    active_ = window;
    activatedAt_ = now_;
    Raise(window);
    return true;
}

WindowId FakeDesktop::ActiveWindow() {
    Count();
    return active_;
}

bool FakeDesktop::IsResponding(WindowId window) {
    Count();
    const FakeWindow* w = Find(window);
    if (!w || IsThreadHung(w->thread)) {
        return false; // a thread the system calls hung fails the probe at once
    }
    const std::chrono::microseconds answer = AnswerTime(w->thread);
    // Worked example: a 50 ms delay reaches the timeout and fails after spending 50 ms; 49 ms
    // passes and spends 49 ms.
    if (answer - now_ >= kProbeTimeout) {
        AdvanceTo(now_ + kProbeTimeout);
        return false;
    }
    AdvanceTo(answer);
    // Time spent waiting may run an event that closes the window, which then counts as not
    // responding.
    return Find(window) != nullptr;
}

void FakeDesktop::SetCloaked(WindowId window, bool cloaked) {
    if (FakeWindow* w = Find(window)) {
        w->cloaked = cloaked;
    }
}

void FakeDesktop::Raise(WindowId window) {
    const auto found = std::find_if(windows_.begin(), windows_.end(),
                                    [&](const FakeWindow& w) { return w.id == window; });
    if (found != windows_.end()) {
        // Rotating the prefix moves the window to the front and keeps the rest in their order;
        // positions change, hence the reindex.
        std::rotate(windows_.begin(), found, found + 1);
        Reindex();
    }
}

void FakeDesktop::DeliverShownWindows() {
    std::vector<WindowId> shown;
    // Swapped out first, so windows that handlers show are kept for the next delivery rather than
    // looped over now.
    shown.swap(shownWindows_);
    for (WindowId window : shown) {
        // The system stops reporting the moment the watch ends, also reports already queued.
        if (watchingShown_ && OnWindowShown) {
            OnWindowShown(window);
        }
    }
}

bool FakeDesktop::IsCloaked(WindowId window) {
    Count();
    const FakeWindow* w = Find(window);
    return w && w->cloaked;
}

void FakeDesktop::SetMarkRefused(ProcessId id, bool refused) {
    markRefused_.erase(std::remove(markRefused_.begin(), markRefused_.end(), id),
                       markRefused_.end());
    if (refused) {
        markRefused_.push_back(id);
    }
}

WindowMark FakeDesktop::Mark(WindowId window) {
    Count();
    const FakeWindow* w = Find(window);
    return w ? WindowMark(w->mark, w->markPlace) : WindowMark();
}

bool FakeDesktop::SetMark(WindowId window, WindowMark mark) {
    Count();
    FakeWindow* w = Find(window);
    if (!w ||
        std::find(markRefused_.begin(), markRefused_.end(), w->processId) != markRefused_.end()) {
        return false;
    }
    w->mark = mark.kind;
    // Worked example: a place of 70000 is stored as 0xFFFF; removing the mark stores place 0.
    w->markPlace = mark.kind == HiddenMark::none ? 0 : std::min(mark.place, kMaxMarkPlace);
    return true;
}

void FakeDesktop::Pause() {
    Count();
    ++pauses_;
    // Time moves by the pause length, so late answers and scheduled events due within it happen
    // here.
    AdvanceTo(now_ + pauseLength_);
}

int FakeDesktop::CompareText(const std::u16string& a, const std::u16string& b) {
    Count();
    // Like a locale comparison: letters compare without case first; lower case wins a tie.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            // Worked example: "ab" against "B" compares 'a' with 'b' and returns -1, case aside.
            return FoldCase(a[i]) < FoldCase(b[i]) ? -1 : 1;
        }
    }
    if (a.size() != b.size()) {
        // Only when one text is the other's prefix, case aside, does length decide: "ab" sorts
        // before "abc".
        return a.size() < b.size() ? -1 : 1;
    }
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) {
            // Reached only when both texts match case aside and have equal length, so "a" sorts
            // before "A".
            return a[i] > b[i] ? -1 : 1; // 'a' (0x61) before 'A' (0x41)
        }
    }
    return 0;
}

bool FakeDesktop::FileExists(const std::u16string& path) {
    Count();
    const auto found = files_.find(path);
    return found != files_.end() && !found->second.directory;
}

std::string FakeDesktop::ReadFile(const std::u16string& path) {
    Count();
    const auto found = files_.find(path);
    // A missing path and a directory give the same message as a locked file.
    if (found == files_.end() || found->second.directory || found->second.locked) {
        throw FileOpenError(u"Cannot open file \"" + path +
                            u"\". The process cannot access the file because it is being used "
                            u"by another process.");
    }
    if (found->second.readFails) {
        throw FileOpenError(u"Cannot open file \"" + path +
                            u"\". The request could not be performed because of an I/O device "
                            u"error.");
    }
    // Returned whole; nothing is read partially here, a failing file throws instead.
    return found->second.bytes;
}

void FakeDesktop::ShellOpen(const std::u16string& path) {
    Count();
    openedFiles_.push_back(path);
}

} // namespace desktop
