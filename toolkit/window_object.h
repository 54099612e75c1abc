// The object behind a window of the toolkit's own class.
#pragma once

#include <windows.h>

namespace toolkit {

// For a window procedure: the object handed to CreateWindowEx as its last argument, kept in the
// window's user data from WM_NCCREATE on and let go at WM_NCDESTROY (that message still gets
// it); null for the few messages that come before WM_NCCREATE.
template <class Object> Object* WindowObject(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* object =
            static_cast<Object*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    }
    auto* object = reinterpret_cast<Object*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    return object;
}

} // namespace toolkit
