// Owning wrappers for the Windows handles the program and its tests hold, one per kind.
#pragma once

#include "desktop/unique_handle.h"

#include <windows.h>

#include <objbase.h>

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
using UniqueHook = UniqueHandle<NullableHandleTraits<HHOOK, &UnhookWindowsHookEx>>;
using UniqueWinEventHook = UniqueHandle<NullableHandleTraits<HWINEVENTHOOK, &UnhookWinEvent>>;

// The calling thread's membership of a single-threaded COM apartment, which the shell needs
// before ShellExecute: a file type may be opened by a COM handler. Left when this ends, and only
// when joining succeeded.
class ComApartment {
  public:
    ComApartment() = default;
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() { Leave(); }

    // S_FALSE (already a member) also counts: each successful call needs its own leave.
    bool Join() {
        Leave();
        joined_ =
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
        return joined_;
    }
    bool Joined() const { return joined_; }
    void Leave() {
        if (joined_) {
            CoUninitialize();
            joined_ = false;
        }
    }

  private:
    bool joined_ = false;
};

} // namespace desktop
