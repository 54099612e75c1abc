// Conversions at the Win32 edge: UTF-16 text and window handles.
#pragma once

#include "desktop/desktop.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace desktop {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

inline const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The characters of `text` for a function that fills them in. Text is kept in std::u16string,
// not std::wstring: the static exe then carries no copy of libstdc++'s prebuilt wstring.
inline wchar_t* WideBuffer(std::u16string& text) {
    return reinterpret_cast<wchar_t*>(text.data());
}

inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

inline std::u16string FromWide(const std::wstring& text) {
    return FromWide(text.data(), text.size());
}

// Window handles carry 32 significant bits and are sign-extended on 64-bit Windows.
inline HWND ToHwnd(WindowId window) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(window)));
}

inline WindowId FromHwnd(HWND window) {
    return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(window));
}

} // namespace desktop
