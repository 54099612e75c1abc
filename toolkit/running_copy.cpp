#include "toolkit/running_copy.h"

#include "toolkit/application.h"
#include "toolkit/window_object.h"

#include <optional>
#include <vector>

namespace toolkit {

namespace {

// Posted, never sent: a copy that has stopped responding must not hold up the start that asks.
constexpr UINT kComeToFront = WM_APP + 1;
// Posted by a start that outranks the copy, with its process id in wParam: end, and let it in.
constexpr UINT kMakeWay = WM_APP + 2;
// How often a start that found the copy without its window yet looks again.
constexpr DWORD kPollMs = 50;
// How long an ended copy may take to go: the system ends its threads and closes its handles.
constexpr DWORD kEndingMs = 5000;
// The exit code of a copy that a later start ended.
constexpr UINT kEndedByALaterStart = 1;

// The level of the process's token (a SECURITY_MANDATORY_*_RID), or nullopt with the error.
std::optional<DWORD> IntegrityLevelOf(HANDLE process, DWORD& error) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        error = GetLastError();
        return std::nullopt;
    }
    const desktop::UniqueKernelHandle tokenHandle(token);
    // The label is one SID of the mandatory label authority whose last sub-authority is the level.
    union {
        TOKEN_MANDATORY_LABEL label;
        BYTE bytes[sizeof(TOKEN_MANDATORY_LABEL) + SECURITY_MAX_SID_SIZE];
    } buffer;
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenIntegrityLevel, &buffer, sizeof buffer, &size)) {
        error = GetLastError();
        return std::nullopt;
    }
    const PSID sid = buffer.label.Label.Sid;
    const UCHAR subAuthorities = *GetSidSubAuthorityCount(sid);
    if (subAuthorities == 0) {
        error = ERROR_INVALID_SID;
        return std::nullopt;
    }
    return *GetSidSubAuthority(sid, subAuthorities - 1u);
}

// The full path of the process's executable, or empty. It needs no more than
// PROCESS_QUERY_LIMITED_INFORMATION, the least a process can ask of another. A vector, not a
// std::wstring: the wide string would link the whole of its library code into the exe.
std::vector<wchar_t> ImagePathOf(HANDLE process) {
    // Paths longer than MAX_PATH exist; the longest a path can be is 32767 characters.
    std::vector<wchar_t> path(32768);
    DWORD size = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
        return {};
    }
    path.resize(size);
    return path;
}

bool IsThisProgram(HANDLE process) {
    const std::vector<wchar_t> own = ImagePathOf(GetCurrentProcess());
    const std::vector<wchar_t> theirs = ImagePathOf(process);
    // File names compare as the file system does: by code point, letter case aside.
    return !own.empty() &&
           CompareStringOrdinal(own.data(), static_cast<int>(own.size()), theirs.data(),
                                static_cast<int>(theirs.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

IntegrityRank RankByToken(DWORD processId) {
    DWORD error = ERROR_SUCCESS;
    const std::optional<DWORD> own = IntegrityLevelOf(GetCurrentProcess(), error);
    if (!own) {
        return IntegrityRank::unknown;
    }
    // PROCESS_QUERY_LIMITED_INFORMATION (Windows Vista and later) is the least a process can ask
    // of another, and all that OpenProcessToken needs.
    const desktop::UniqueKernelHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    std::optional<DWORD> theirs;
    if (process) {
        theirs = IntegrityLevelOf(process.get(), error);
    } else {
        error = GetLastError();
    }
    return RankOfLevels(own, theirs, error);
}

IntegrityRank RankOfLevels(std::optional<DWORD> own, std::optional<DWORD> theirs, DWORD error) {
    if (!own) {
        return IntegrityRank::unknown;
    }
    if (!theirs) {
        // A process run as administrator grants the user's normal processes little or nothing
        // of itself and its token; one that exists but is closed to this one is above it.
        return error == ERROR_ACCESS_DENIED ? IntegrityRank::higher : IntegrityRank::unknown;
    }
    if (*theirs == *own) {
        return IntegrityRank::same;
    }
    return *theirs > *own ? IntegrityRank::higher : IntegrityRank::lower;
}

bool RunsThisProgram(DWORD processId) {
    const desktop::UniqueKernelHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return process && IsThisProgram(process.get());
}

bool EndCopy(DWORD processId) {
    if (processId == GetCurrentProcessId()) {
        return false;
    }
    // One handle for the check and the end: while it is open, the id cannot pass to another
    // process.
    const desktop::UniqueKernelHandle process(OpenProcess(
        PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
    if (!process || !IsThisProgram(process.get()) ||
        !TerminateProcess(process.get(), kEndedByALaterStart)) {
        return false;
    }
    // The end is asynchronous; once the process is signalled, its mutex is abandoned and its
    // hot key and windows are gone.
    return WaitForSingleObject(process.get(), kEndingMs) == WAIT_OBJECT_0;
}

TRunningCopy::TRunningCopy(const wchar_t* mutexName, const wchar_t* windowClass, CopyCalls calls)
    : mutexName_(mutexName), windowClass_(windowClass), calls_(std::move(calls)) {
    if (!calls_.rank) {
        calls_.rank = &RankByToken;
    }
    if (!calls_.endCopy) {
        calls_.endCopy = &EndCopy;
    }
    if (!calls_.openMutexToWait) {
        calls_.openMutexToWait = [](const wchar_t* name) {
            return OpenMutexW(SYNCHRONIZE, FALSE, name);
        };
    }
    mutexState_ = OpenTheMutex();
}

TRunningCopy::MutexState TRunningCopy::OpenTheMutex() {
    // Asking for ownership in the same call makes the first of two simultaneous starts the
    // copy: the kernel creates the mutex once, and only its creator owns it.
    mutex_.reset(CreateMutexW(nullptr, TRUE, mutexName_));
    const DWORD error = GetLastError();
    if (mutex_) {
        return error == ERROR_ALREADY_EXISTS ? MutexState::exists : MutexState::created;
    }
    if (error != ERROR_ACCESS_DENIED) {
        // The name belongs to an object of another kind (ERROR_INVALID_HANDLE).
        return MutexState::nameTaken;
    }
    // A copy at a higher integrity level made it: its default security denies a start at a
    // lower level the full access that CreateMutex asks for. A wait needs only SYNCHRONIZE,
    // which may still be granted; without it, the start looks for the name to come free.
    mutex_.reset(calls_.openMutexToWait(mutexName_));
    return MutexState::exists;
}

bool TRunningCopy::StartOrHandOver(DWORD patienceMs) {
    // The first start; also a start that could not open the mutex (its name taken by an object
    // of another kind), which rather starts than refuses the user.
    if (mutexState_ != MutexState::exists) {
        BecomeTheCopy();
        return true;
    }
    bool askedToEnd = false;
    for (DWORD waited = 0; waited < patienceMs; waited += kPollMs) {
        const HWND copy =
            askedToEnd ? nullptr : FindWindowExW(HWND_MESSAGE, nullptr, windowClass_, nullptr);
        if (copy) {
            if (Outranks(copy)) {
                askedToEnd = AskTheCopyToEnd(copy);
            } else if (AskTheCopyToFront(copy)) {
                return false;
            }
        }
        // The copy may still be starting (no window yet), ending (window gone, mutex not yet
        // released) or making way for this start: once it has ended, this start takes its place.
        if (TakeTheMutex(kPollMs)) {
            BecomeTheCopy();
            return true;
        }
    }
    // The copy asked to end is still there: an older version that does not know the request,
    // or one busy all this time. Two copies would split the hot key and the list, so it is ended
    // (it loses nothing: the windows it hid keep their marks, and this start lists them), or,
    // where it cannot be, brought to the front instead of this start.
    const HWND copy = FindWindowExW(HWND_MESSAGE, nullptr, windowClass_, nullptr);
    if (copy && askedToEnd && Outranks(copy)) {
        if (EndTheCopy(copy)) {
            for (DWORD waited = 0; waited < patienceMs && !TakeTheMutex(kPollMs);
                 waited += kPollMs) {
            }
            BecomeTheCopy();
            return true;
        }
    }
    if (copy && AskTheCopyToFront(copy)) {
        return false;
    }
    // No copy answered: the name is held by another program, or by a copy stuck in its end.
    BecomeTheCopy();
    return true;
}

bool TRunningCopy::TakeTheMutex(DWORD waitMs) {
    if (!mutex_) {
        // Denied even SYNCHRONIZE: the name comes free when the copy has ended, and this start
        // then creates the mutex anew, owning it.
        Sleep(waitMs);
        mutexState_ = OpenTheMutex();
        if (mutexState_ != MutexState::exists) {
            return true;
        }
        if (!mutex_) {
            return false;
        }
        waitMs = 0;
    }
    const DWORD result = WaitForSingleObject(mutex_.get(), waitMs);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

bool TRunningCopy::Outranks(HWND copyWindow) const {
    DWORD processId = 0;
    GetWindowThreadProcessId(copyWindow, &processId);
    return calls_.rank(processId) == IntegrityRank::lower;
}

bool TRunningCopy::AskTheCopyToFront(HWND copyWindow) const {
    // This start was just launched by the user, so it may set the foreground window; it hands
    // that right to the copy, which brings itself to the front when it reads the message.
    DWORD processId = 0;
    GetWindowThreadProcessId(copyWindow, &processId);
    AllowSetForegroundWindow(processId);
    // Only a window that has just gone (the copy is ending) is worth looking for again.
    return PostMessageW(copyWindow, kComeToFront, 0, 0) || IsWindow(copyWindow);
}

bool TRunningCopy::EndTheCopy(HWND copyWindow) const {
    DWORD processId = 0;
    GetWindowThreadProcessId(copyWindow, &processId);
    return processId != 0 && calls_.endCopy(processId);
}

bool TRunningCopy::AskTheCopyToEnd(HWND copyWindow) const {
    // Down the integrity levels, which User Interface Privilege Isolation lets through as is.
    return PostMessageW(copyWindow, kMakeWay, GetCurrentProcessId(), 0) != FALSE;
}

void TRunningCopy::BecomeTheCopy() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TRunningCopy::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = windowClass_;
    RegisterClassExW(&windowClass);
    // Message-only: cheap to make, never on the screen, and found by FindWindowEx(HWND_MESSAGE).
    window_.reset(CreateWindowExW(0, windowClass_, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), this));
    // A copy run as administrator still hears a start at the user's normal level, which User
    // Interface Privilege Isolation would otherwise keep from posting to it. kMakeWay stays
    // behind the filter: no start at a lower level may end the copy.
    ChangeWindowMessageFilterEx(window_.get(), kComeToFront, MSGFLT_ALLOW, nullptr);
}

void TRunningCopy::StopAnswering() {
    window_.reset();
}

void TRunningCopy::RunHandler(const std::function<void()>& handler) const {
    // An exception must not unwind through the system's frames: report it and go on.
    try {
        if (handler) {
            handler();
        }
    } catch (...) {
        Application.HandleException();
    }
}

LRESULT CALLBACK TRunningCopy::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* copy = WindowObject<TRunningCopy>(window, message, lParam);
    if (copy && message == kComeToFront) {
        copy->RunHandler(copy->OnAnotherStart);
        return 0;
    }
    if (copy && message == kMakeWay) {
        // A posted message does not say who sent it. Privilege Isolation lets this one through
        // only from the copy's integrity level or above, and a process at the same level could
        // end the copy anyway; the start names itself, and the copy ends only for one that is
        // above it and runs this same program, never for a peer's request or for some other
        // elevated process that a request names.
        const auto processId = static_cast<DWORD>(wParam);
        if (copy->calls_.rank(processId) == IntegrityRank::higher && RunsThisProgram(processId)) {
            copy->RunHandler(copy->OnTakeOver);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace toolkit
