// One copy at a time, with the copies played by threads of this process: a mutex is owned by a
// thread, so a thread that holds one and serves a copy's window stands for a running program,
// and its end abandons the mutex as a process's end does. Each test has names of its own.
// - Integrity levels come from a stand-in (Wine has none): a start that outranks the copy asks it
//   to end and takes its place; any other start brings it to the front; a copy ends only for a
//   start that it sees above itself.
// - A mutex made with security that denies the start the full access CreateMutex asks for, as an
//   elevated copy's does to a start run normally (Wine checks an object's security as Windows
//   does): it counts as another copy, and the start waits for it to go.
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
#include <ostream>
#include <string>

using testing_support::UniqueKernelHandle;
using testing_support::UniqueName;
using testing_support::WaitUntil;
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
class CopyThread {
  public:
    CopyThread(const Names& names, IntegrityRank rankOfAStart, DWORD lingerMs = 0)
        : names_(names), rankOfAStart_(rankOfAStart), lingerMs_(lingerMs) {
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
    bool WaitForLoopEnd() const { return loopEnded_.Wait(); }

  private:
    static DWORD WINAPI Run(void* argument) {
        auto& self = *static_cast<CopyThread*>(argument);
        TRunningCopy copy(self.names_.mutex.c_str(), self.names_.windowClass.c_str(),
                          [&self](DWORD processId) {
                              self.rankedProcess_ = processId;
                              return self.rankOfAStart_;
                          });
        self.started_ = copy.StartOrHandOver(0);
        copy.OnAnotherStart = [&self] { ++self.anotherStarts_; };
        copy.OnTakeOver = [&self] {
            self.tookOver_ = true;
            PostQuitMessage(0);
        };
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
};

Start StartOnce(const Names& names, IntegrityRank rankOfTheCopy, DWORD patienceMs) {
    Start start;
    TRunningCopy copy(names.mutex.c_str(), names.windowClass.c_str(), [&](DWORD processId) {
        start.rankedProcess = processId;
        return rankOfTheCopy;
    });
    const DWORD began = GetTickCount();
    start.goesOn = copy.StartOrHandOver(patienceMs);
    start.tookMs = MsSince(began);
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

struct IntegrityCase {
    const char* name;
    IntegrityRank startSeesTheCopy;
    IntegrityRank copySeesTheStart;
    bool copyEnds;   // asked to end, and did
    bool handedOver; // the start brought the copy to the front and ends
};

void PrintTo(const IntegrityCase& c, std::ostream* out) {
    *out << c.name << " (start sees the copy " << Name(c.startSeesTheCopy) << ", copy sees "
         << Name(c.copySeesTheStart) << ")";
}

class IntegrityTest : public testing::TestWithParam<IntegrityCase> {};

constexpr DWORD kPatienceMs = 2000;

TEST_P(IntegrityTest, OnlyAStartAboveTheCopyTakesItsPlace) {
    const IntegrityCase& c = GetParam();
    Names names;
    CopyThread copy(names, c.copySeesTheStart);
    ASSERT_TRUE(copy.Started());

    const Start start = StartOnce(names, c.startSeesTheCopy, kPatienceMs);
    const bool copyEndedFirst = copy.LettingGo().IsSet();

    EXPECT_EQ(start.goesOn, !c.handedOver);
    EXPECT_EQ(start.rankedProcess, GetCurrentProcessId())
        << "ranked another process than the copy's";
    if (c.handedOver) {
        EXPECT_TRUE(WaitUntil([&] { return copy.AnotherStarts() == 1; }))
            << "the copy was asked to the front " << copy.AnotherStarts() << " times";
        EXPECT_LT(start.tookMs, kPatienceMs);
    } else {
        EXPECT_EQ(copy.AnotherStarts(), 0) << "the copy was asked to the front";
    }
    EXPECT_EQ(copy.TookOver(), c.copyEnds);
    if (c.copyEnds) {
        // It waited for the copy's end (the mutex), not for its patience to run out.
        EXPECT_TRUE(copyEndedFirst) << "the start went on while the copy still ran";
        EXPECT_LT(start.tookMs, kPatienceMs);
        EXPECT_EQ(copy.RankedProcess(), GetCurrentProcessId()) << "the start did not name itself";
    } else if (start.goesOn) {
        // A request the copy refused: the start goes on only once its patience is spent.
        EXPECT_FALSE(copyEndedFirst);
        EXPECT_GE(start.tookMs, kPatienceMs - 100);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranks, IntegrityTest,
    testing::Values(
        // Run as administrator over a copy run normally (from the Startup folder, say).
        IntegrityCase{"ElevatedStartOverNormalCopy", IntegrityRank::lower, IntegrityRank::higher,
                      true, false},
        IntegrityCase{"SameLevel", IntegrityRank::same, IntegrityRank::same, false, true},
        // Run normally over a copy run as administrator.
        IntegrityCase{"NormalStartOverElevatedCopy", IntegrityRank::higher, IntegrityRank::lower,
                      false, true},
        IntegrityCase{"LevelsUnreadable", IntegrityRank::unknown, IntegrityRank::unknown, false,
                      true},
        // The copy does not see the start above itself: a peer's request, refused.
        IntegrityCase{"CopyRefusesAPeer", IntegrityRank::lower, IntegrityRank::same, false, false},
        IntegrityCase{"CopyRefusesOneBelow", IntegrityRank::lower, IntegrityRank::lower, false,
                      false},
        IntegrityCase{"CopyRefusesAnUnreadableStart", IntegrityRank::lower, IntegrityRank::unknown,
                      false, false}),
    [](const testing::TestParamInfo<IntegrityCase>& info) { return std::string(info.param.name); });

// --- A mutex that denies the start full access ------------------------------------------------

struct DeniedCase {
    const char* name;
    const wchar_t* sddl;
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

    const Start start = StartOnce(names, IntegrityRank::higher, kPatienceMs);
    EXPECT_FALSE(start.goesOn) << "a second copy started beside the one that holds the mutex";
    EXPECT_TRUE(WaitUntil([&] { return copy.AnotherStarts() == 1; }))
        << "the copy was asked to the front " << copy.AnotherStarts() << " times";
}

TEST_P(DeniedMutexTest, TheStartWaitsForItsHolderToEndAndTakesItsPlace) {
    Names names;
    constexpr DWORD kHoldMs = 400;
    MutexHolder holder(names.mutex, GetParam().sddl, kHoldMs);
    ASSERT_TRUE(holder.Holds());
    ExpectDenied(names);

    const Start start = StartOnce(names, IntegrityRank::higher, 3 * kPatienceMs);
    EXPECT_TRUE(start.goesOn);
    EXPECT_TRUE(holder.LettingGo().IsSet()) << "the start went on while the mutex was still held";
    EXPECT_LT(start.tookMs, 2 * kPatienceMs) << "the start waited out its patience";
}

INSTANTIATE_TEST_SUITE_P(
    Security, DeniedMutexTest,
    testing::Values(
        // Everyone may wait on it (SYNCHRONIZE), nothing more.
        DeniedCase{"SynchronizeOnly", L"D:(A;;0x00100000;;;WD)"},
        // An empty access list: no one but its owner may even read its security.
        DeniedCase{"NothingGranted", L"D:"}),
    [](const testing::TestParamInfo<DeniedCase>& info) { return std::string(info.param.name); });

// --- No copy answers ---------------------------------------------------------------------------

// Another program's mutex of the same name: no copy's window ever comes, and after its patience
// the start goes on rather than never starting.
TEST(RunningCopyTest, ANameHeldWithNoCopysWindowDelaysTheStartButDoesNotStopIt) {
    Names names;
    MutexHolder holder(names.mutex, nullptr, INFINITE);
    ASSERT_TRUE(holder.Holds());

    TRunningCopy start(names.mutex.c_str(), names.windowClass.c_str(),
                       [](DWORD) { return IntegrityRank::same; });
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

// A program started suspended (target_window.exe), ended with the test; optionally made with a
// security descriptor (SDDL) for its process object.
class SuspendedChild {
  public:
    explicit SuspendedChild(const wchar_t* processSddl = nullptr) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (processSddl) {
            ConvertStringSecurityDescriptorToSecurityDescriptorW(processSddl, SDDL_REVISION_1,
                                                                 &descriptor, nullptr);
        }
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        std::wstring commandLine = testing_support::QuoteArgument(
            testing_support::ThisProgramDirectory() + testing_support::TargetProgram::kExeName);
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

} // namespace
