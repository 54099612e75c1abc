// Owning wrappers for the Windows handles the program and its tests hold, one per kind.
#pragma once

#include "desktop/unique_handle.h"

#include <windows.h>

namespace desktop {

// Handles whose "none" is 0 and that one function releases.
template <typename T, BOOL(WINAPI* Close)(T)> struct NullableHandleTraits {
    using Handle = T;
    static Handle Invalid() { return nullptr; }
    static void Release(Handle handle) { Close(handle); }
};

// Files and snapshots: INVALID_HANDLE_VALUE means none.
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Release(Handle handle) { CloseHandle(handle); }
};

struct GdiObjectTraits {
    using Handle = HGDIOBJ;
    static Handle Invalid() { return nullptr; }
    static void Release(Handle handle) { DeleteObject(handle); }
};

// The screen's device context, from GetDC(nullptr).
struct ScreenDcTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static void Release(Handle dc) { ReleaseDC(nullptr, dc); }
};

struct GlobalAtomTraits {
    using Handle = ATOM;
    static Handle Invalid() { return 0; }
    static void Release(Handle atom) { GlobalDeleteAtom(atom); }
};

// Events, processes and threads.
using UniqueKernelHandle = UniqueHandle<NullableHandleTraits<HANDLE, &CloseHandle>>;
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;
using UniqueModule = UniqueHandle<NullableHandleTraits<HMODULE, &FreeLibrary>>;
using UniqueWindow = UniqueHandle<NullableHandleTraits<HWND, &DestroyWindow>>;
using UniqueIcon = UniqueHandle<NullableHandleTraits<HICON, &DestroyIcon>>;
using UniqueMenu = UniqueHandle<NullableHandleTraits<HMENU, &DestroyMenu>>;
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;
using UniqueGlobalAtom = UniqueHandle<GlobalAtomTraits>;
using UniqueScreenDc = UniqueHandle<ScreenDcTraits>;

} // namespace desktop
