#include "tests/win32/support/without_newer_functions.h"

#include <windows.h>

#include <cstring>

namespace testing_support {

namespace {

// The functions that toolkit::NewerFunctions looks up: Windows 7 SP1 has none of them.
constexpr const char* kNewerFunctions[] = {"GetDpiForWindow", "AdjustWindowRectExForDpi",
                                           "SetDefaultDllDirectories"};

using GetProcAddressFunction = FARPROC(WINAPI*)(HMODULE, LPCSTR);

// What the replaced import pointed to.
GetProcAddressFunction realGetProcAddress = nullptr;

FARPROC WINAPI GetProcAddressOfWindows7(HMODULE module, LPCSTR name) {
    if (!IS_INTRESOURCE(name)) {
        for (const char* newer : kNewerFunctions) {
            if (std::strcmp(name, newer) == 0) {
                SetLastError(ERROR_PROC_NOT_FOUND);
                return nullptr;
            }
        }
    }
    return realGetProcAddress(module, name);
}

template <typename T> T* At(BYTE* base, DWORD offset) {
    return reinterpret_cast<T*>(base + offset);
}

} // namespace

bool HideNewerFunctions() {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = At<const IMAGE_NT_HEADERS>(base, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return false;
    }
    for (auto* dll = At<IMAGE_IMPORT_DESCRIPTOR>(base, imports.VirtualAddress); dll->Name; ++dll) {
        if (lstrcmpiA(At<const char>(base, dll->Name), "kernel32.dll") != 0 ||
            !dll->OriginalFirstThunk) {
            continue;
        }
        auto* name = At<IMAGE_THUNK_DATA>(base, dll->OriginalFirstThunk);
        auto* slot = At<IMAGE_THUNK_DATA>(base, dll->FirstThunk);
        for (; name->u1.AddressOfData; ++name, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                At<const IMAGE_IMPORT_BY_NAME>(base, static_cast<DWORD>(name->u1.AddressOfData));
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "GetProcAddress") != 0) {
                continue;
            }
            DWORD previous = 0;
            if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE,
                                &previous)) {
                return false;
            }
            realGetProcAddress = reinterpret_cast<GetProcAddressFunction>(slot->u1.Function);
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(&GetProcAddressOfWindows7);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, previous, &previous);
            return true;
        }
    }
    return false;
}

} // namespace testing_support
