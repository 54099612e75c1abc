// Owning wrappers for the Win32 handles the toolkit and the forms create.
#pragma once

#include "desktop/unique_handle.h"

#include <windows.h>

namespace toolkit {

template <typename T, BOOL(WINAPI* Close)(T)> struct CloseTraits {
    using Handle = T;
    static Handle Invalid() { return nullptr; }
    static void Release(Handle handle) { Close(handle); }
};

struct GdiTraits {
    using Handle = HGDIOBJ;
    static Handle Invalid() { return nullptr; }
    static void Release(Handle handle) { DeleteObject(handle); }
};

struct AtomTraits {
    using Handle = ATOM;
    static Handle Invalid() { return 0; }
    static void Release(Handle atom) { GlobalDeleteAtom(atom); }
};

using UniqueWindow = desktop::UniqueHandle<CloseTraits<HWND, &DestroyWindow>>;
using UniqueIcon = desktop::UniqueHandle<CloseTraits<HICON, &DestroyIcon>>;
using UniqueMenu = desktop::UniqueHandle<CloseTraits<HMENU, &DestroyMenu>>;
using UniqueModule = desktop::UniqueHandle<CloseTraits<HMODULE, &FreeLibrary>>;
using UniqueGdiObject = desktop::UniqueHandle<GdiTraits>;
using UniqueGlobalAtom = desktop::UniqueHandle<AtomTraits>;

} // namespace toolkit
