// Owning wrappers for the kernel handles that the tests hold.
#pragma once

#include "desktop/unique_handle.h"

#include <windows.h>

namespace testing_support {

// Events, processes and threads: 0 means none.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static void Release(Handle handle) { CloseHandle(handle); }
};
using UniqueKernelHandle = desktop::UniqueHandle<KernelHandleTraits>;

// Files: INVALID_HANDLE_VALUE means none.
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Release(Handle handle) { CloseHandle(handle); }
};
using UniqueFileHandle = desktop::UniqueHandle<FileHandleTraits>;

struct WindowHandleTraits {
    using Handle = HWND;
    static Handle Invalid() { return nullptr; }
    static void Release(Handle handle) { DestroyWindow(handle); }
};
using UniqueWindow = desktop::UniqueHandle<WindowHandleTraits>;

} // namespace testing_support
