// One copy of the program per user session, whatever integrity level each start runs at. The
// first start holds a named mutex in the session's namespace and keeps a message-only window of a
// class of its own, where a later start finds it. A later start asks that copy to come to the
// front and ends before it makes any window or icon; only a start at a higher integrity level
// than the copy's (run as administrator while the copy runs normally) asks it to end instead and
// takes its place, since the normal copy cannot reach the elevated windows the user wants hidden.
// A copy that does not make way (an older version that does not know the request, or one busy
// for the whole wait) is ended by that start, if it runs this same program: it keeps nothing of
// its own that its end would lose, since the windows it hid carry their marks.
#pragma once

#include "desktop/win32_handles.h"

#include <windows.h>

#include <functional>
#include <optional>

namespace toolkit {

// Where another process stands against this one by integrity level.
enum class IntegrityRank {
    unknown, // not found, or its level could not be read
    lower,
    same,
    higher,
};

// How this process ranks another by its id: from the processes' tokens (TokenIntegrityLevel), or
// a stand-in that lets a test play an elevated start or copy, since Wine has no integrity levels.
using RankProcess = std::function<IntegrityRank(DWORD processId)>;

// The real one. A process that exists but whose token (or the process itself) is closed to this
// one ranks higher: that is what a process run as administrator shows to one of the same user run
// normally.
IntegrityRank RankByToken(DWORD processId);

// The rule RankByToken applies to the levels it read (SECURITY_MANDATORY_*_RID): a level it could
// not read is nullopt, with the error that refused it.
IntegrityRank RankOfLevels(std::optional<DWORD> own, std::optional<DWORD> theirs, DWORD error);

// Whether the process runs this same program: the same image path, letter case aside. False for
// a process this one may not ask, or that has gone.
bool RunsThisProgram(DWORD processId);

// Ends a copy that does not make way, as the system ends a process: it cannot refuse, and what
// it set on other programs' windows stays. Only a process that runs this same program, never
// this one; true once it has ended.
bool EndCopy(DWORD processId);

// What a start asks of the system about another copy. Each empty one is the real call; tests
// replace them, since they play every copy in their own process and Wine has no integrity levels
// and lets any start wait on a mutex, whatever its security says.
struct CopyCalls {
    RankProcess rank;                             // RankByToken
    std::function<bool(DWORD processId)> endCopy; // EndCopy
    // OpenMutexW(SYNCHRONIZE, FALSE, name): null, with the error set, when the mutex is closed
    // to this start (an elevated copy's grants a start run normally nothing at all).
    std::function<HANDLE(const wchar_t* name)> openMutexToWait;
};

class TRunningCopy {
  public:
    // `mutexName` in the Local\ namespace (one user session); `windowClass` a class name no
    // other program uses; both outlive the object.
    TRunningCopy(const wchar_t* mutexName, const wchar_t* windowClass, CopyCalls calls = {});
    TRunningCopy(const TRunningCopy&) = delete;
    TRunningCopy& operator=(const TRunningCopy&) = delete;

    // True when this process should go on starting as the one copy: it is the first; or it
    // outranks the running copy, asked it to end, and it ended, or was ended after `patienceMs`;
    // or the name stayed held for `patienceMs` by something that no copy's window answers for
    // (another program's object, or a copy stuck in its end), since a program that never starts
    // is worse. False when another copy runs and has been asked to come to the front (also one
    // that this start outranks but could not end): this process should end.
    bool StartOrHandOver(DWORD patienceMs);

    // Takes the copy's window away, for when the message loop has ended: a later start then
    // finds no copy to ask, waits for this process to end and takes its place. The mutex stays
    // held until the process ends.
    void StopAnswering();

    // Run in the one copy when a later start asks it to come to the front.
    std::function<void()> OnAnotherStart;
    // Run in the one copy when a later start at a higher integrity level takes its place: the
    // copy should end as it does on its own exit.
    std::function<void()> OnTakeOver;

  private:
    enum class MutexState { created, exists, nameTaken };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    MutexState OpenTheMutex();
    bool TakeTheMutex(DWORD waitMs);
    void BecomeTheCopy();
    bool Outranks(HWND copyWindow) const;
    bool AskTheCopyToFront(HWND copyWindow) const;
    bool AskTheCopyToEnd(HWND copyWindow) const;
    bool EndTheCopy(HWND copyWindow) const;
    void RunHandler(const std::function<void()>& handler) const;

    const wchar_t* mutexName_;
    const wchar_t* windowClass_;
    CopyCalls calls_;
    // Owned by this thread once it is the copy; the system releases it (abandoned) when the
    // process ends, however it ends, and the next start that waits on it takes over. A start
    // that another copy's mutex denies full access holds it for SYNCHRONIZE alone, or not at all.
    desktop::UniqueKernelHandle mutex_;
    desktop::UniqueWindow window_;
    MutexState mutexState_ = MutexState::created;
};

} // namespace toolkit
