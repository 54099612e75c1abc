// Starting and ending the programs that the tests look at.
#pragma once

#include "tests/win32/support/handles.h"

#include <string>
#include <vector>

namespace testing_support {

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring QuoteArgument(const std::wstring& argument);
std::wstring JoinArguments(const std::vector<std::wstring>& arguments);

// The folder of the running test program, with a trailing backslash.
std::wstring ThisProgramDirectory();

// A path of the build tree as the tests see it. CMake gives Unix paths; Wine maps the Unix
// root to drive Z:.
std::wstring WindowsPath(const std::string& buildPath);

struct StartOptions {
    std::vector<std::wstring> arguments;
    // A show command passed through STARTUPINFO (SW_SHOWMINNOACTIVE...); -1 leaves it out.
    int showCommand = -1;
    std::wstring workingDirectory; // empty: the test's own
};

// A started program. Its destructor ends it if it still runs.
class ChildProcess {
  public:
    ChildProcess(const std::wstring& exePath, const StartOptions& options);
    ChildProcess(ChildProcess&&) = default;
    ChildProcess& operator=(ChildProcess&&) = default;
    ~ChildProcess();

    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_.get(); }
    // True once the program has ended, waiting at most timeoutMs.
    bool WaitForEnd(DWORD timeoutMs) const;
    DWORD ExitCode() const;
    void Terminate();

  private:
    UniqueKernelHandle process_;
    DWORD id_ = 0;
};

} // namespace testing_support
