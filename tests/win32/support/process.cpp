#include "tests/win32/support/process.h"

#include <stdexcept>

namespace testing_support {

std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    // Backslashes are literal except before a quote, where they come in pairs.
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring JoinArguments(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (const std::wstring& argument : arguments) {
        if (!line.empty()) {
            line += L' ';
        }
        line += QuoteArgument(argument);
    }
    return line;
}

std::wstring ThisProgramDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring WindowsPath(const std::string& buildPath) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, buildPath.data(),
                                          static_cast<int>(buildPath.size()), nullptr, 0);
    std::wstring path(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, buildPath.data(), static_cast<int>(buildPath.size()),
                        path.data(), units);
    if (!path.empty() && path[0] == L'/') {
        path = L"Z:" + path;
    }
    for (wchar_t& c : path) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return path;
}

ChildProcess::ChildProcess(const std::wstring& exePath, const StartOptions& options) {
    std::wstring commandLine = QuoteArgument(exePath);
    if (!options.arguments.empty()) {
        commandLine += L' ' + JoinArguments(options.arguments);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (options.showCommand >= 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(options.showCommand);
    }
    PROCESS_INFORMATION started{};
    const auto start = [&] {
        return CreateProcessW(
                   exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                   options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(),
                   &startup, &started) != FALSE;
    };
    // Under Wine on a loaded machine, a start has failed once with ERROR_INTERNAL_ERROR: the new
    // process ended before Wine reported it started, so before any code of the program ran.
    // One more try; a program that cannot start still fails the test.
    if (!start() && (GetLastError() != ERROR_INTERNAL_ERROR || !start())) {
        throw std::runtime_error("CreateProcessW failed with error " +
                                 std::to_string(GetLastError()));
    }
    CloseHandle(started.hThread);
    process_.reset(started.hProcess);
    id_ = started.dwProcessId;
}

ChildProcess::~ChildProcess() {
    if (process_ && !WaitForEnd(0)) {
        Terminate();
    }
}

bool ChildProcess::WaitForEnd(DWORD timeoutMs) const {
    return WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
}

DWORD ChildProcess::ExitCode() const {
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

void ChildProcess::Terminate() {
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), 10000);
}

} // namespace testing_support
