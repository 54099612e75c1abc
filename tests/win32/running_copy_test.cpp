// One copy at a time, with the copies played by threads of this process: a mutex is owned by a
// thread, so a thread that holds one and serves a copy's window stands for a running program,
// and its end abandons the mutex as a process's end does. Each test has names of its own.
// - Integrity levels come from a stand-in (Wine has none): a start that outranks the copy asks it
//   to end and takes its place; any other start brings it to the front; a copy ends only for a
//   start that it sees above itself and that runs this same program. A copy that does not make
//   way (it refuses, or does not know the request) is ended by the start, through a stand-in for
//   the end of its process (here the test's own); where it cannot be, it is brought to the
//   front instead. Never do two copies remain.
// - The rule that ranks two integrity levels, and which processes run this same program.
// - A mutex made with security that denies the start the full access CreateMutex asks for, as an
//   elevated copy's does to a start run normally (Wine checks an object's security as Windows
//   does): it counts as another copy, and the start waits for it to go. Wine lets any start wait
//   on it, whatever its security; a mutex that grants a start not even that (an elevated copy's,
//   on Windows) is played through a stand-in for the open.
// - A name held with no copy's window, and a start while the copy ends.
// - The real ranking by token: Wine has one level for all, but checks who may open a process or
//   its token as Windows does.
#include "tests/win32/support/process.h"
#include "tests/win32/support/target.h"
#include "tests/win32/support/wait.h"
#include "toolkit/running_copy.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

using testing_support::UniqueKernelHandle;
using testing_support::UniqueName;
using testing_support::WaitUntil;
using toolkit::CopyCalls;
using toolkit::IntegrityRank;
using toolkit::TRunningCopy;

namespace {

const char* Name(IntegrityRank rank) {
    switch (rank) {
    case IntegrityRank::unknown:
        return "unknown";
    case IntegrityRank::lower:
        return "lower";
    case IntegrityRank::same:
        return "same";
    case IntegrityRank::higher:
        return "higher";
    }
    return "?";
}

// The mutex and window class of one test, shared by its copies and starts.
struct Names {
    std::wstring mutex = L"Local\\" + UniqueName(L"running-copy-test");
    std::wstring windowClass = UniqueName(L"RunningCopyTest");
};

// What a start posts to a copy it outranks, with its process id in wParam: what copies of any
// version say to each other (toolkit/running_copy.cpp).
constexpr UINT kMakeWay = WM_APP + 2;

// The calls of a copy or start that ranks other processes as the test says; the rest are real.
CopyCalls RankingBy(toolkit::RankProcess rank) {
    CopyCalls calls;
    calls.rank = std::move(rank);
    return calls;
}

// The copies' windows that answer now.
int CopiesAnswering(const Names& names) {
    int copies = 0;
    for (HWND window = nullptr;
         (window = FindWindowExW(HWND_MESSAGE, window, names.windowClass.c_str(), nullptr));) {
        ++copies;
    }
    return copies;
}

DWORD MsSince(DWORD start) {
    return GetTickCount() - start;
}

// A manual-reset event that one thread sets and another reads.
class Flag {
  public:
    void Set() const { SetEvent(event_.get()); }
    bool IsSet() const { return WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0; }
    bool Wait(DWORD timeoutMs = testing_support::kPatienceMs) const {
        return WaitForSingleObject(event_.get(), timeoutMs) == WAIT_OBJECT_0;
    }

  private:
    UniqueKernelHandle event_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

UniqueKernelHandle StartThread(LPTHREAD_START_ROUTINE run, void* argument, DWORD* id = nullptr) {
    UniqueKernelHandle thread(CreateThread(nullptr, 0, run, argument, 0, id));
    if (!thread) {
        ADD_FAILURE() << "CreateThread failed: " << GetLastError();
    }
    return thread;
}

// A running copy: a thread that became the copy and serves its window until its loop ends, as
// the program's does, then stays `lingerMs` more, holding the mutex, as a program that is ending.
// One that does not know the request to make way (an older version) ranks the start that asks
// and goes on.
class CopyThread {
  public:
    CopyThread(const Names& names, IntegrityRank rankOfAStart, DWORD lingerMs = 0,
               bool knowsTheRequest = true)
        : names_(names), rankOfAStart_(rankOfAStart), lingerMs_(lingerMs),
          knowsTheRequest_(knowsTheRequest) {
        thread_ = StartThread(&CopyThread::Run, this, &threadId_);
        ready_.Wait();
    }
    CopyThread(const CopyThread&) = delete;
    CopyThread& operator=(const CopyThread&) = delete;
    ~CopyThread() {
        EndLoop();
        WaitForSingleObject(thread_.get(), testing_support::kPatienceMs);
    }

    bool Started() const { return started_; }
    int AnotherStarts() const { return anotherStarts_; }
    bool TookOver() const { return tookOver_; }
    // The process ids that the copy ranked: those the starts named.
    DWORD RankedProcess() const { return rankedProcess_; }
    // Set just before the thread ends, which abandons the mutex.
    const Flag& LettingGo() const { return lettingGo_; }
    // As the program's exit: its message loop ends.
    void EndLoop() const { PostThreadMessageW(threadId_, WM_QUIT, 0, 0); }
    // As the end of its process: the thread goes, its window with it, and the mutex is abandoned.
    bool End() const {
        EndLoop();
        return WaitForSingleObject(thread_.get(), testing_support::kPatienceMs) == WAIT_OBJECT_0;
    }
    bool WaitForLoopEnd() const { return loopEnded_.Wait(); }

  private:
    static DWORD WINAPI Run(void* argument) {
        auto& self = *static_cast<CopyThread*>(argument);
        TRunningCopy copy(self.names_.mutex.c_str(), self.names_.windowClass.c_str(),
                          RankingBy([&self](DWORD processId) {
                              self.rankedProcess_ = processId;
                              return self.rankOfAStart_;
                          }));
        self.started_ = copy.StartOrHandOver(0);
        copy.OnAnotherStart = [&self] { ++self.anotherStarts_; };
        if (self.knowsTheRequest_) {
            copy.OnTakeOver = [&self] {
                self.tookOver_ = true;
                PostQuitMessage(0);
            };
        }
        self.ready_.Set();
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            DispatchMessageW(&message);
        }
        copy.StopAnswering();
        self.loopEnded_.Set();
        Sleep(self.lingerMs_);
        self.lettingGo_.Set();
        return 0;
    }

    Names names_;
    IntegrityRank rankOfAStart_;
    DWORD lingerMs_;
    bool knowsTheRequest_;
    Flag ready_;
    Flag loopEnded_;
    Flag lettingGo_;
    UniqueKernelHandle thread_;
    DWORD threadId_ = 0;
    std::atomic<bool> started_{false};
    std::atomic<int> anotherStarts_{0};
    std::atomic<bool> tookOver_{false};
    std::atomic<DWORD> rankedProcess_{0};
};

// A later start on this thread, which sees every other process at one rank.
struct Start {
    bool goesOn = false;
    DWORD tookMs = 0;
    DWORD rankedProcess = 0;
    int endsAsked = 0;        // times it would have ended a copy's process
    DWORD endedProcess = 0;   // the process it named
    int copiesAfterwards = 0; // copies' windows answering once it decided, its own included
};

// How the start's stand-in ends a copy's process, which is the test's own: none given ends none.
using EndCopy = std::function<bool(DWORD processId)>;

Start StartOnce(const Names& names, IntegrityRank rankOfTheCopy, DWORD patienceMs,
                const EndCopy& endCopy = nullptr, CopyCalls calls = {}) {
    Start start;
    calls.rank = [&](DWORD processId) {
        start.rankedProcess = processId;
        return rankOfTheCopy;
    };
    calls.endCopy = [&](DWORD processId) {
        ++start.endsAsked;
        start.endedProcess = processId;
        return endCopy && endCopy(processId);
    };
    TRunningCopy copy(names.mutex.c_str(), names.windowClass.c_str(), std::move(calls));
    const DWORD began = GetTickCount();
    start.goesOn = copy.StartOrHandOver(patienceMs);
    start.tookMs = MsSince(began);
    start.copiesAfterwards = CopiesAnswering(names);
    return start;
}

// A named mutex that a thread of its own creates with the given security (SDDL; null: the
// default), owns, and holds with no copy's window for `holdMs`, or until the holder is destroyed.
class MutexHolder {
  public:
    MutexHolder(const std::wstring& name, const wchar_t* sddl, DWORD holdMs)
        : name_(name), sddl_(sddl), holdMs_(holdMs) {
        thread_ = StartThread(&MutexHolder::Run, this);
        ready_.Wait();
    }
    MutexHolder(const MutexHolder&) = delete;
    MutexHolder& operator=(const MutexHolder&) = delete;
    ~MutexHolder() {
        letGo_.Set();
        WaitForSingleObject(thread_.get(), testing_support::kPatienceMs);
    }

    bool Holds() const { return holds_; }
    // Set just before the thread ends, which abandons the mutex and closes its handle.
    const Flag& LettingGo() const { return lettingGo_; }

  private:
    static DWORD WINAPI Run(void* argument) {
        auto& self = *static_cast<MutexHolder*>(argument);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (self.sddl_ && !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                              self.sddl_, SDDL_REVISION_1, &descriptor, nullptr)) {
            self.ready_.Set();
            return 1;
        }
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        UniqueKernelHandle mutex(CreateMutexW(&attributes, TRUE, self.name_.c_str()));
        self.holds_ = mutex && GetLastError() != ERROR_ALREADY_EXISTS;
        LocalFree(descriptor);
        self.ready_.Set();
        self.letGo_.Wait(self.holdMs_);
        self.lettingGo_.Set();
        mutex.reset();
        return 0;
    }

    std::wstring name_;
    const wchar_t* sddl_;
    DWORD holdMs_;
    Flag ready_;
    Flag letGo_;
    Flag lettingGo_;
    UniqueKernelHandle thread_;
    std::atomic<bool> holds_{false};
};

// --- Integrity levels -------------------------------------------------------------------------

// What comes of a start over a running copy.
enum class Outcome {
    copyMakesWay,     // asked to end, it does, and the start takes its place
    startEndsTheCopy, // asked to end, it does not, and the start ends its process and goes on
    handedOver,       // the start brought the copy to the front and ends
};

struct IntegrityCase {
    const char* name;
    IntegrityRank startSeesTheCopy;
    IntegrityRank copySeesTheStart;
    Outcome outcome;
    bool copyKnowsTheRequest = true; // false: an older version
};

void PrintTo(const IntegrityCase& c, std::ostream* out) {
    *out << c.name << " (start sees the copy " << Name(c.startSeesTheCopy) << ", copy sees "
         << Name(c.copySeesTheStart) << (c.copyKnowsTheRequest ? "" : ", older copy") << ")";
}

class IntegrityTest : public testing::TestWithParam<IntegrityCase> {};

constexpr DWORD kPatienceMs = 2000;

TEST_P(IntegrityTest, OnlyAStartAboveTheCopyTakesItsPlaceAndNeverBeside) {
    const IntegrityCase& c = GetParam();
    Names names;
    CopyThread copy(names, c.copySeesTheStart, 0, c.copyKnowsTheRequest);
    ASSERT_TRUE(copy.Started());

    const Start start =
        StartOnce(names, c.startSeesTheCopy, kPatienceMs, [&copy](DWORD) { return copy.End(); });
    const bool copyEndedFirst = copy.LettingGo().IsSet();

    EXPECT_EQ(start.goesOn, c.outcome != Outcome::handedOver);
    EXPECT_EQ(start.copiesAfterwards, 1) << "copies answering once the start went on or ended";
    EXPECT_EQ(start.rankedProcess, GetCurrentProcessId())
        << "ranked another process than the copy's";
    if (c.outcome == Outcome::handedOver) {
        EXPECT_TRUE(WaitUntil([&] { return copy.AnotherStarts() == 1; }))
            << "the copy was asked to the front " << copy.AnotherStarts() << " times";
        EXPECT_LT(start.tookMs, kPatienceMs);
        EXPECT_FALSE(copyEndedFirst);
    } else {
        EXPECT_EQ(copy.AnotherStarts(), 0) << "the copy was asked to the front";
        EXPECT_TRUE(copyEndedFirst) << "the start went on while the copy still ran";
        EXPECT_EQ(copy.RankedProcess(), GetCurrentProcessId())
            << "the start did not ask the copy to make way, naming itself";
    }
    EXPECT_EQ(copy.TookOver(), c.outcome == Outcome::copyMakesWay);
    if (c.outcome == Outcome::copyMakesWay) {
        // It waited for the copy's end (the mutex), not for its patience to run out.
        EXPECT_LT(start.tookMs, kPatienceMs);
    }
    if (c.outcome == Outcome::startEndsTheCopy) {
        EXPECT_EQ(start.endsAsked, 1);
        EXPECT_EQ(start.endedProcess, GetCurrentProcessId()) << "ended another process";
    } else {
        EXPECT_EQ(start.endsAsked, 0) << "ended a copy's process";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranks, IntegrityTest,
    testing::Values(
        // Run as administrator over a copy run normally (from the Startup folder, say).
        IntegrityCase{"ElevatedStartOverNormalCopy", IntegrityRank::lower, IntegrityRank::higher,
                      Outcome::copyMakesWay},
        IntegrityCase{"SameLevel", IntegrityRank::same, IntegrityRank::same, Outcome::handedOver},
        // Run normally over a copy run as administrator.
        IntegrityCase{"NormalStartOverElevatedCopy", IntegrityRank::higher, IntegrityRank::lower,
                      Outcome::handedOver},
        IntegrityCase{"LevelsUnreadable", IntegrityRank::unknown, IntegrityRank::unknown,
                      Outcome::handedOver},
        // The copy does not see the start above itself: a peer's request, refused; the start,
        // above it, ends it rather than run beside it.
        IntegrityCase{"CopyRefusesAPeer", IntegrityRank::lower, IntegrityRank::same,
                      Outcome::startEndsTheCopy},
        IntegrityCase{"CopyRefusesOneBelow", IntegrityRank::lower, IntegrityRank::lower,
                      Outcome::startEndsTheCopy},
        IntegrityCase{"CopyRefusesAnUnreadableStart", IntegrityRank::lower, IntegrityRank::unknown,
                      Outcome::startEndsTheCopy},
        // An older version run normally, which does not know the request to make way.
        IntegrityCase{"ElevatedStartOverOlderCopy", IntegrityRank::lower, IntegrityRank::higher,
                      Outcome::startEndsTheCopy, false}),
    [](const testing::TestParamInfo<IntegrityCase>& info) { return std::string(info.param.name); });

// A copy that does not make way and cannot be ended (its process closed to the start, or it
// runs another program): the start brings it to the front and ends, rather than run beside it.
TEST(RunningCopyTest, ACopyThatCannotBeEndedIsBroughtToTheFrontInstead) {
    Names names;
    CopyThread copy(names, IntegrityRank::higher, 0, false);
    ASSERT_TRUE(copy.Started());

    const Start start =
        StartOnce(names, IntegrityRank::lower, kPatienceMs, [](DWORD) { return false; });
    EXPECT_EQ(start.endsAsked, 1) << "the start did not try to end the copy";
    EXPECT_FALSE(start.goesOn) << "a second copy started beside the one it could not end";
    EXPECT_EQ(start.copiesAfterwards, 1);
    EXPECT_TRUE(WaitUntil([&] { return copy.AnotherStarts() == 1; }))
        << "the copy was asked to the front " << copy.AnotherStarts() << " times";
    EXPECT_FALSE(copy.LettingGo().IsSet());
}

// --- A mutex that denies the start full access ------------------------------------------------

struct DeniedCase {
    const char* name;
    const wchar_t* sddl;
    // Windows refuses even SYNCHRONIZE for this security, and Wine grants it: the start's open
    // for the wait is played by a stand-in that refuses as Windows does.
    bool waitRefused;
};

void PrintTo(const DeniedCase& c, std::ostream* out) {
    *out << c.name;
}

class DeniedMutexTest : public testing::TestWithParam<DeniedCase> {
  protected:
    // The start's CreateMutex meets the holder's mutex as a normal start meets an elevated
    // copy's: refused with ERROR_ACCESS_DENIED.
    static void ExpectDenied(const Names& names) {
        const UniqueKernelHandle mutex(CreateMutexW(nullptr, FALSE, names.mutex.c_str()));
        const DWORD error = GetLastError();
        EXPECT_FALSE(mutex);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }

    // The start's open of the mutex for the wait: the real one, or one refused.
    CopyCalls Calls() {
        CopyCalls calls;
        if (GetParam().waitRefused) {
            calls.openMutexToWait = [this](const wchar_t*) -> HANDLE {
                ++refusedOpens_;
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            };
        }
        return calls;
    }

    // The start met a mutex closed to it for the wait as well, where the case has one.
    void ExpectTheWaitRefused() const {
        if (GetParam().waitRefused) {
            EXPECT_GE(refusedOpens_, 1) << "the start did not try to open the mutex for the wait";
        }
    }

  private:
    int refusedOpens_ = 0;
};

TEST_P(DeniedMutexTest, CountsAsAnotherCopyThatIsAskedToTheFront) {
    Names names;
    MutexHolder holder(names.mutex, GetParam().sddl, INFINITE);
    ASSERT_TRUE(holder.Holds());
    ExpectDenied(names);
    // The copy's window, on a thread that holds a mutex of another name: the one this start
    // meets is the holder's.
    Names windowOnly;
    windowOnly.windowClass = names.windowClass;
    CopyThread copy(windowOnly, IntegrityRank::same);
    ASSERT_TRUE(copy.Started());

    const Start start = StartOnce(names, IntegrityRank::higher, kPatienceMs, nullptr, Calls());
    ExpectTheWaitRefused();
    EXPECT_FALSE(start.goesOn) << "a second copy started beside the one that holds the mutex";
    EXPECT_EQ(start.copiesAfterwards, 1);
    EXPECT_TRUE(WaitUntil([&] { return copy.AnotherStarts() == 1; }))
        << "the copy was asked to the front " << copy.AnotherStarts() << " times";
}

TEST_P(DeniedMutexTest, TheStartWaitsForItsHolderToEndAndTakesItsPlace) {
    Names names;
    constexpr DWORD kHoldMs = 400;
    MutexHolder holder(names.mutex, GetParam().sddl, kHoldMs);
    ASSERT_TRUE(holder.Holds());
    ExpectDenied(names);

    const Start start = StartOnce(names, IntegrityRank::higher, 3 * kPatienceMs, nullptr, Calls());
    ExpectTheWaitRefused();
    EXPECT_TRUE(start.goesOn);
    EXPECT_TRUE(holder.LettingGo().IsSet()) << "the start went on while the mutex was still held";
    EXPECT_LT(start.tookMs, 2 * kPatienceMs) << "the start waited out its patience";
}

INSTANTIATE_TEST_SUITE_P(
    Security, DeniedMutexTest,
    testing::Values(
        // Everyone may wait on it (SYNCHRONIZE), nothing more.
        DeniedCase{"SynchronizeOnly", L"D:(A;;0x00100000;;;WD)", false},
        // An empty access list: no one but its owner may even read its security. What an
        // elevated copy's default security grants a start run normally.
        DeniedCase{"NothingGranted", L"D:", true}),
    [](const testing::TestParamInfo<DeniedCase>& info) { return std::string(info.param.name); });

// --- No copy answers ---------------------------------------------------------------------------

// Another program's mutex of the same name: no copy's window ever comes, and after its patience
// the start goes on rather than never starting.
TEST(RunningCopyTest, ANameHeldWithNoCopysWindowDelaysTheStartButDoesNotStopIt) {
    Names names;
    MutexHolder holder(names.mutex, nullptr, INFINITE);
    ASSERT_TRUE(holder.Holds());

    TRunningCopy start(names.mutex.c_str(), names.windowClass.c_str(),
                       RankingBy([](DWORD) { return IntegrityRank::same; }));
    const DWORD began = GetTickCount();
    EXPECT_TRUE(start.StartOrHandOver(kPatienceMs));
    EXPECT_GE(MsSince(began), kPatienceMs - 100);
    // It answers a later start as the copy.
    EXPECT_NE(FindWindowExW(HWND_MESSAGE, nullptr, names.windowClass.c_str(), nullptr), nullptr);
}

// A start that comes while the copy is ending, after its loop and before its process has gone:
// it finds no window to ask, waits for the mutex, and takes the copy's place.
TEST(RunningCopyTest, AStartWhileTheCopyEndsTakesItsPlace) {
    Names names;
    constexpr DWORD kEndingMs = 500;
    CopyThread copy(names, IntegrityRank::same, kEndingMs);
    ASSERT_TRUE(copy.Started());
    copy.EndLoop();
    ASSERT_TRUE(copy.WaitForLoopEnd());

    const Start start = StartOnce(names, IntegrityRank::same, 3 * kPatienceMs);
    EXPECT_TRUE(start.goesOn) << "the start was lost to the copy that was ending";
    EXPECT_TRUE(copy.LettingGo().IsSet())
        << "the start went on while the copy still held the mutex";
    EXPECT_EQ(copy.AnotherStarts(), 0);
    EXPECT_LT(start.tookMs, 2 * kPatienceMs) << "the start waited out its patience";
}

// --- The real ranking --------------------------------------------------------------------------

std::wstring TargetExePath() {
    return testing_support::ThisProgramDirectory() + testing_support::TargetProgram::kExeName;
}

std::wstring ThisExePath() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// A program started suspended (target_window.exe unless named), ended with the test; optionally
// made with a security descriptor (SDDL) for its process object.
class SuspendedChild {
  public:
    explicit SuspendedChild(const wchar_t* processSddl = nullptr,
                            const std::wstring& exePath = TargetExePath()) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (processSddl) {
            ConvertStringSecurityDescriptorToSecurityDescriptorW(processSddl, SDDL_REVISION_1,
                                                                 &descriptor, nullptr);
        }
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        std::wstring commandLine = testing_support::QuoteArgument(exePath);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (CreateProcessW(nullptr, commandLine.data(), processSddl ? &attributes : nullptr,
                           nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                           &started)) {
            process_.reset(started.hProcess);
            CloseHandle(started.hThread);
            id_ = started.dwProcessId;
        }
        LocalFree(descriptor);
    }
    ~SuspendedChild() {
        if (process_) {
            TerminateProcess(process_.get(), 0);
        }
    }
    SuspendedChild(const SuspendedChild&) = delete;
    SuspendedChild& operator=(const SuspendedChild&) = delete;

    DWORD Id() const { return id_; }
    bool Running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }
    DWORD ExitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return code;
    }
    // Empties the access list of its token: no one may open it any more.
    bool CloseToken() const {
        HANDLE token = nullptr;
        if (!OpenProcessToken(process_.get(), WRITE_DAC, &token)) {
            return false;
        }
        const UniqueKernelHandle owned(token);
        ACL empty{};
        return InitializeAcl(&empty, sizeof empty, ACL_REVISION) &&
               SetSecurityInfo(token, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                               &empty, nullptr) == ERROR_SUCCESS;
    }

  private:
    UniqueKernelHandle process_;
    DWORD id_ = 0;
};

TEST(RankByTokenTest, ReadsProcessesOfThisLevelAsTheSameAndNoProcessAsUnknown) {
    EXPECT_EQ(Name(toolkit::RankByToken(GetCurrentProcessId())), Name(IntegrityRank::same));
    const SuspendedChild child;
    ASSERT_NE(child.Id(), 0u);
    EXPECT_EQ(Name(toolkit::RankByToken(child.Id())), Name(IntegrityRank::same));
    // Process ids are multiples of 4: this one never names a process.
    EXPECT_EQ(Name(toolkit::RankByToken(0xFFFFFFF1u)), Name(IntegrityRank::unknown));
}

// What a process run as administrator shows to one run normally: its process or its token is
// closed (Wine checks both as Windows does); it ranks above.
TEST(RankByTokenTest, AProcessClosedToThisOneRanksHigher) {
    const SuspendedChild closedProcess(L"D:");
    ASSERT_NE(closedProcess.Id(), 0u);
    ASSERT_FALSE(UniqueKernelHandle(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, closedProcess.Id())));
    EXPECT_EQ(Name(toolkit::RankByToken(closedProcess.Id())), Name(IntegrityRank::higher));

    const SuspendedChild closedToken;
    ASSERT_TRUE(closedToken.CloseToken());
    EXPECT_EQ(Name(toolkit::RankByToken(closedToken.Id())), Name(IntegrityRank::higher));
}

// --- The rule that ranks two levels -----------------------------------------------------------

struct LevelsCase {
    const char* name;
    std::optional<DWORD> own;
    std::optional<DWORD> theirs;
    DWORD error; // why theirs (or its own) could not be read
    IntegrityRank rank;
};

void PrintTo(const LevelsCase& c, std::ostream* out) {
    *out << c.name;
}

class RankOfLevelsTest : public testing::TestWithParam<LevelsCase> {};

TEST_P(RankOfLevelsTest, RanksTheOtherProcessAgainstThisOne) {
    const LevelsCase& c = GetParam();
    EXPECT_EQ(Name(toolkit::RankOfLevels(c.own, c.theirs, c.error)), Name(c.rank));
}

constexpr DWORD kMedium = SECURITY_MANDATORY_MEDIUM_RID;
constexpr DWORD kHigh = SECURITY_MANDATORY_HIGH_RID;
// SECURITY_MANDATORY_MEDIUM_PLUS_RID, which MinGW's headers lack.
constexpr DWORD kMediumPlus = kMedium + 0x100;

INSTANTIATE_TEST_SUITE_P(
    Levels, RankOfLevelsTest,
    testing::Values(
        // This one run normally, the other as administrator, and the other way round.
        LevelsCase{"Higher", kMedium, kHigh, ERROR_SUCCESS, IntegrityRank::higher},
        LevelsCase{"Lower", kHigh, kMedium, ERROR_SUCCESS, IntegrityRank::lower},
        LevelsCase{"Same", kMedium, kMedium, ERROR_SUCCESS, IntegrityRank::same},
        // Levels between the named ones count as they are.
        LevelsCase{"JustAbove", kMedium, kMediumPlus, ERROR_SUCCESS, IntegrityRank::higher},
        LevelsCase{"JustBelow", kMediumPlus, kMedium, ERROR_SUCCESS, IntegrityRank::lower},
        // Closed to this one: what a process run as administrator shows to one run normally.
        LevelsCase{"ClosedToThisOne", kMedium, std::nullopt, ERROR_ACCESS_DENIED,
                   IntegrityRank::higher},
        LevelsCase{"Unreadable", kMedium, std::nullopt, ERROR_INVALID_PARAMETER,
                   IntegrityRank::unknown},
        LevelsCase{"OwnUnreadable", std::nullopt, kMedium, ERROR_ACCESS_DENIED,
                   IntegrityRank::unknown}),
    [](const testing::TestParamInfo<LevelsCase>& info) { return std::string(info.param.name); });

// --- Which process runs this same program -----------------------------------------------------

enum class Process {
    anotherCopy,    // a process of this test program
    anotherProgram, // a process of target_window.exe
    thisOne,
    closedCopy, // a process of this test program closed to this one
    none,
};

struct ProcessCase {
    const char* name;
    Process process;
    bool runsThisProgram;
    bool ended;
};

void PrintTo(const ProcessCase& c, std::ostream* out) {
    *out << c.name;
}

class ProcessOfThisProgramTest : public testing::TestWithParam<ProcessCase> {};

// Process ids are multiples of 4: this one never names a process.
constexpr DWORD kNoProcess = 0xFFFFFFF1u;

TEST_P(ProcessOfThisProgramTest, OnlyAnotherProcessOfThisProgramIsEnded) {
    const ProcessCase& c = GetParam();
    std::optional<SuspendedChild> child;
    DWORD id = kNoProcess;
    switch (c.process) {
    case Process::anotherCopy:
        id = child.emplace(nullptr, ThisExePath()).Id();
        break;
    case Process::anotherProgram:
        id = child.emplace().Id();
        break;
    case Process::thisOne:
        id = GetCurrentProcessId();
        break;
    case Process::closedCopy:
        id = child.emplace(L"D:", ThisExePath()).Id();
        ASSERT_FALSE(UniqueKernelHandle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id)))
            << "the process is open to this one";
        break;
    case Process::none:
        break;
    }
    ASSERT_NE(id, 0u) << "the child did not start";

    EXPECT_EQ(toolkit::RunsThisProgram(id), c.runsThisProgram);
    EXPECT_EQ(toolkit::EndCopy(id), c.ended);
    if (child) {
        EXPECT_EQ(child->Running(), !c.ended);
        if (c.ended) {
            EXPECT_EQ(child->ExitCode(), 1u) << "not the exit code of a copy a later start ended";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Processes, ProcessOfThisProgramTest,
    testing::Values(ProcessCase{"AnotherCopy", Process::anotherCopy, true, true},
                    ProcessCase{"AnotherProgram", Process::anotherProgram, false, false},
                    ProcessCase{"ThisOne", Process::thisOne, true, false},
                    ProcessCase{"ClosedToThisOne", Process::closedCopy, false, false},
                    ProcessCase{"NoProcess", Process::none, false, false}),
    [](const testing::TestParamInfo<ProcessCase>& info) { return std::string(info.param.name); });

// The request to make way names a process. A copy that sees it above itself (any process, here)
// ends only when it runs this same program: no program ends the copy by naming some elevated
// process.
struct NamedCase {
    const char* name;
    Process named; // anotherProgram, thisOne or none
    bool copyEnds;
};

void PrintTo(const NamedCase& c, std::ostream* out) {
    *out << c.name;
}

class RequestNamingTest : public testing::TestWithParam<NamedCase> {};

TEST_P(RequestNamingTest, TheCopyEndsOnlyForAProcessOfThisProgram) {
    const NamedCase& c = GetParam();
    Names names;
    CopyThread copy(names, IntegrityRank::higher);
    ASSERT_TRUE(copy.Started());
    const HWND window = FindWindowExW(HWND_MESSAGE, nullptr, names.windowClass.c_str(), nullptr);
    ASSERT_NE(window, nullptr);
    const SuspendedChild otherProgram;
    ASSERT_NE(otherProgram.Id(), 0u);
    const DWORD named = c.named == Process::anotherProgram ? otherProgram.Id()
                        : c.named == Process::thisOne      ? GetCurrentProcessId()
                                                           : kNoProcess;

    ASSERT_TRUE(PostMessageW(window, kMakeWay, named, 0));
    ASSERT_TRUE(WaitUntil([&] { return copy.RankedProcess() == named; }))
        << "the copy did not read the request";
    if (c.copyEnds) {
        EXPECT_TRUE(copy.WaitForLoopEnd()) << "the copy goes on";
    } else {
        // Handled after the request: the copy has decided by then.
        SendMessageW(window, WM_NULL, 0, 0);
        EXPECT_EQ(CopiesAnswering(names), 1) << "the copy went";
    }
    EXPECT_EQ(copy.TookOver(), c.copyEnds);
}

INSTANTIATE_TEST_SUITE_P(
    Named, RequestNamingTest,
    testing::Values(NamedCase{"AProcessOfThisProgram", Process::thisOne, true},
                    NamedCase{"AProcessOfAnotherProgram", Process::anotherProgram, false},
                    NamedCase{"NoProcess", Process::none, false}),
    [](const testing::TestParamInfo<NamedCase>& info) { return std::string(info.param.name); });

} // namespace
