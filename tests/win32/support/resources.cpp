#include "tests/win32/support/resources.h"

#include <utility>

namespace testing_support {

namespace {

BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR list) {
    reinterpret_cast<std::vector<Resource>*>(list)->push_back(
        Resource{ResourceId(type), ResourceId(name), language});
    return TRUE;
}

BOOL CALLBACK AddName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR list) {
    EnumResourceLanguagesW(module, type, name, AddLanguage, list);
    return TRUE;
}

BOOL CALLBACK AddType(HMODULE module, LPWSTR type, LONG_PTR list) {
    EnumResourceNamesW(module, type, AddName, list);
    return TRUE;
}

struct ResourceUpdateTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    // Reached only on a failed step: discard the half-made changes.
    static void Release(Handle update) { EndUpdateResourceW(update, TRUE); }
};
using UniqueResourceUpdate = desktop::UniqueHandle<ResourceUpdateTraits>;

} // namespace

UniqueLibrary LoadAsData(const std::wstring& path) {
    return UniqueLibrary(LoadLibraryExW(path.c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

std::vector<std::uint8_t> ResourceBytes(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    HRSRC found = FindResourceExW(module, type, name, language);
    if (!found) {
        return {};
    }
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
    return std::vector<std::uint8_t>(data, data + SizeofResource(module, found));
}

ResourceId::ResourceId(LPCWSTR id) {
    if (IS_INTRESOURCE(id)) {
        number = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(id));
    } else {
        text = id;
    }
}

bool ResourceId::Is(LPCWSTR numbered) const {
    return text.empty() && number == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(numbered));
}

std::vector<Resource> AllResources(HMODULE module) {
    std::vector<Resource> resources;
    EnumResourceTypesW(module, AddType, reinterpret_cast<LONG_PTR>(&resources));
    return resources;
}

bool CopyWithoutVersionResource(const std::wstring& from, const std::wstring& to) {
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) {
        return false;
    }
    std::vector<std::pair<Resource, std::vector<std::uint8_t>>> kept;
    {
        const UniqueLibrary source = LoadAsData(from);
        if (!source) {
            return false;
        }
        for (const Resource& resource : AllResources(source.get())) {
            if (!resource.type.Is(RT_VERSION)) {
                kept.emplace_back(resource, ResourceBytes(source.get(), resource.type.Get(),
                                                          resource.name.Get(), resource.language));
            }
        }
    }
    UniqueResourceUpdate update(BeginUpdateResourceW(to.c_str(), TRUE));
    if (!update) {
        return false;
    }
    for (auto& [resource, bytes] : kept) {
        if (!UpdateResourceW(update.get(), resource.type.Get(), resource.name.Get(),
                             resource.language, bytes.data(), static_cast<DWORD>(bytes.size()))) {
            return false;
        }
    }
    return EndUpdateResourceW(update.release(), FALSE) != FALSE;
}

} // namespace testing_support
