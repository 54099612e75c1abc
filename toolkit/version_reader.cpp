#include "toolkit/version_reader.h"

#include "desktop/win32_handles.h"
#include "desktop/win32_text.h"
#include "toolkit/newer_functions.h"

#include <windows.h>

namespace toolkit {

namespace {

using GetFileVersionInfoSizeWFunction = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
using GetFileVersionInfoWFunction = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);

template <typename Function> Function Export(HMODULE module, const char* name) {
    // Through void(*)(), the one function pointer type GCC lets any other convert to quietly.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

VersionResource ReadVersionResource(const std::u16string& path) {
    // version.dll is not a KnownDLL: imported, it would be looked for beside the program
    // first, where anyone who can write there could plant one. Only System32 is searched here.
    // https://learn.microsoft.com/windows/win32/dlls/dynamic-link-library-security
    const desktop::UniqueModule version =
        LoadSystemLibrary(NewerFunctions::OfThisWindows(), L"version.dll");
    if (!version) {
        return std::nullopt;
    }
    const auto getSize =
        Export<GetFileVersionInfoSizeWFunction>(version.get(), "GetFileVersionInfoSizeW");
    const auto getInfo = Export<GetFileVersionInfoWFunction>(version.get(), "GetFileVersionInfoW");
    if (getSize == nullptr || getInfo == nullptr) {
        return std::nullopt;
    }

    DWORD ignored = 0;
    const DWORD size = getSize(desktop::Wide(path), &ignored);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> resource(size);
    if (!getInfo(desktop::Wide(path), 0, size, resource.data())) {
        return std::nullopt;
    }
    return resource;
}

} // namespace toolkit
