// Reading a module's resources as data, and a copy of the program without its version resource.
#pragma once

#include "desktop/win32_handles.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using UniqueLibrary = desktop::UniqueModule;

// The file mapped for its resources only: none of its code runs.
UniqueLibrary LoadAsData(const std::wstring& path);

// The bytes of one resource, or empty when it is not there.
std::vector<std::uint8_t> ResourceBytes(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);

// A resource type or name: a number or a string, kept beyond the enumeration that found it.
struct ResourceId {
    WORD number = 0;
    std::wstring text;

    explicit ResourceId(LPCWSTR id);
    LPCWSTR Get() const { return text.empty() ? MAKEINTRESOURCEW(number) : text.c_str(); }
    bool Is(LPCWSTR numbered) const;
};

struct Resource {
    ResourceId type, name;
    WORD language;
};

std::vector<Resource> AllResources(HMODULE module);

// Copies the program without its version resource; false if a step failed. Windows (and Wine)
// cannot delete a single resource, so the copy is emptied and every other resource written back.
bool CopyWithoutVersionResource(const std::wstring& from, const std::wstring& to);

} // namespace testing_support
