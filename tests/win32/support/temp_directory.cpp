#include "tests/win32/support/temp_directory.h"

#include "tests/win32/support/handles.h"
#include "tests/win32/support/wait.h"

#include <stdexcept>

namespace testing_support {

namespace {

struct FindTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Release(Handle handle) { FindClose(handle); }
};
using UniqueFind = desktop::UniqueHandle<FindTraits>;

void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    UniqueFind search(FindFirstFileW((folder + L"*").c_str(), &found));
    if (search) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path + L"\\");
            } else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search.get(), &found));
    }
    search.reset();
    RemoveDirectoryW(folder.c_str());
}

} // namespace

TempDirectory::TempDirectory() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) {
        throw std::runtime_error("no temporary folder");
    }
    // Wine hands out the same small process ids run after run, so an earlier run that could
    // not clean up may have left a folder of the same name.
    do {
        path_ = std::wstring(temp, length) + UniqueName(L"dir");
    } while (!CreateDirectoryW(path_.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
    if (GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    // The long form, as a program that asks for its own path sees it.
    wchar_t longPath[MAX_PATH * 2] = {};
    const DWORD longLength = GetLongPathNameW(path_.c_str(), longPath, MAX_PATH * 2);
    if (longLength > 0 && longLength < MAX_PATH * 2) {
        path_.assign(longPath, longLength);
    }
    path_ += L'\\';
}

TempDirectory::~TempDirectory() {
    RemoveTree(path_);
}

void TempDirectory::Write(const std::wstring& name, const std::string& bytes) const {
    UniqueFileHandle file(CreateFileW(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file ||
        !WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        throw std::runtime_error("cannot write a file in the temporary folder");
    }
}

} // namespace testing_support
