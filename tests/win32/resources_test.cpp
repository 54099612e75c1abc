// The resources of the built Project1.exe as Windows reads them: the version resource through
// version.dll (and ReadVersionResource), the icon group and the About picture.
#include "desktop/win32_text.h"
#include "inventory/version_info.h"
#include "tests/win32/support/process.h"
#include "tests/win32/support/resources.h"
#include "tests/win32/support/temp_directory.h"
#include "toolkit/version_reader.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace testing_support;

namespace {

constexpr WORD kChineseSimplified = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

std::wstring ProgramPath() {
    return WindowsPath(PROJECT1_EXE);
}

std::u16string U16(const std::wstring& path) {
    return desktop::FromWide(path);
}

std::wstring QueryString(const std::vector<std::uint8_t>& resource, const std::wstring& path) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(resource.data(), path.c_str(), &value, &length) || !value) {
        return L"(none)";
    }
    return std::wstring(static_cast<const wchar_t*>(value),
                        wcsnlen(static_cast<const wchar_t*>(value), length));
}

struct ExpectedString {
    const char16_t* key;
    const char16_t* value;
};
const ExpectedString kStrings[] = {
    {u"CompanyName", u"Tarnwick小工具"},
    {u"FileDescription", u"Tarnwick窗口管理器"},
    {u"FileVersion", u"1.0.0.8"},
    {u"InternalName", u"Tarnwick窗口管理器"},
    {u"LegalCopyright", u"Tarnwick小工具"},
    {u"LegalTrademarks", u"Tarnwick小工具"},
    {u"OriginalFilename", u"Tarnwick小工具"},
    {u"ProductName", u"Tarnwick窗口管理器"},
    {u"ProductVersion", u"1.0.0.0"},
};

std::wstring Wide(const char16_t* text) {
    return std::wstring(reinterpret_cast<const wchar_t*>(text));
}

} // namespace

TEST(VersionResource, StringsReadBackAsWritten) {
    const VersionResource resource = toolkit::ReadVersionResource(U16(ProgramPath()));
    ASSERT_TRUE(resource.has_value());
    EXPECT_EQ(FileVersionLabelText(resource), u"1.0.0.8");
    for (const ExpectedString& expected : kStrings) {
        EXPECT_EQ(VersionString(*resource, expected.key), expected.value) << Wide(expected.key);
        // version.dll's own reading of the same bytes agrees with ours.
        EXPECT_EQ(QueryString(*resource, L"\\StringFileInfo\\080403a8\\" + Wide(expected.key)),
                  Wide(expected.value));
    }
    EXPECT_EQ(QueryString(*resource, L"\\StringFileInfo\\080403a8\\Comments"), L"(none)");
    EXPECT_EQ(VersionString(*resource, u"Comments"), u"");
}

TEST(VersionResource, FixedPartAndTranslation) {
    const VersionResource resource = toolkit::ReadVersionResource(U16(ProgramPath()));
    ASSERT_TRUE(resource.has_value());

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(resource->data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00000008u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00000008u);
    EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed.dwFileFlags, 0u);
    EXPECT_EQ(fixed.dwFileOS, 4u);
    EXPECT_EQ(fixed.dwFileType, 1u);
    EXPECT_EQ(fixed.dwFileSubtype, 0u);
    EXPECT_EQ(fixed.dwFileDateMS, 0u);
    EXPECT_EQ(fixed.dwFileDateLS, 0u);

    ASSERT_TRUE(VerQueryValueW(resource->data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    const auto* pair = static_cast<const WORD*>(value);
    EXPECT_EQ(pair[0], 0x0804);
    EXPECT_EQ(pair[1], 0x03A8);
}

TEST(VersionResource, OneResourceInChineseSimplified) {
    const UniqueLibrary program = LoadAsData(ProgramPath());
    ASSERT_TRUE(program);
    std::vector<WORD> languages;
    for (const Resource& resource : AllResources(program.get())) {
        if (resource.type.Is(RT_VERSION)) {
            EXPECT_EQ(resource.name.number, 1);
            languages.push_back(resource.language);
        }
    }
    EXPECT_EQ(languages, std::vector<WORD>{kChineseSimplified});
}

// The manifest names the program's own version, the one the version resource gives, and asks for
// what the program relies on from Windows 7 SP1 on.
TEST(Manifest, CarriesTheFileVersionCommonControlsSixAndWindowsSeven) {
    const UniqueLibrary program = LoadAsData(ProgramPath());
    ASSERT_TRUE(program);
    const std::vector<std::uint8_t> bytes =
        ResourceBytes(program.get(), RT_MANIFEST, MAKEINTRESOURCEW(1),
                      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    const std::string manifest(bytes.begin(), bytes.end());
    const char* expected[] = {
        R"(<assemblyIdentity type="win32" name="Tarnwick.Quobble" version="1.0.0.8")",
        R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
        R"(<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)", // Windows 7
        R"(<requestedExecutionLevel level="asInvoker")",
        "PerMonitorV2",
    };
    for (const char* part : expected) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part << "\nin:\n" << manifest;
    }
}

TEST(MainIcon, FourImagesOfTwoSizesAndTwoDepthsWithMasks) {
    const UniqueLibrary program = LoadAsData(ProgramPath());
    ASSERT_TRUE(program);
    const std::vector<std::uint8_t> group =
        ResourceBytes(program.get(), RT_GROUP_ICON, L"MAINICON", kChineseSimplified);
    ASSERT_GE(group.size(), 6u);
    WORD count = 0;
    std::memcpy(&count, group.data() + 4, 2);
    ASSERT_EQ(count, 4);
    ASSERT_EQ(group.size(), 6u + 14u * count);

    std::set<std::pair<int, int>> sizesAndDepths;
    for (WORD i = 0; i < count; ++i) {
        const std::uint8_t* entry = group.data() + 6 + 14 * i;
        const int width = entry[0], height = entry[1], colours = entry[2];
        WORD bits = 0, id = 0;
        std::memcpy(&bits, entry + 6, 2);
        std::memcpy(&id, entry + 12, 2);
        EXPECT_EQ(width, height);
        EXPECT_EQ(colours, bits == 4 ? 16 : 0);
        sizesAndDepths.insert({width, bits});

        const std::vector<std::uint8_t> image =
            ResourceBytes(program.get(), RT_ICON, MAKEINTRESOURCEW(id), kChineseSimplified);
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER)) << id;
        BITMAPINFOHEADER header{};
        std::memcpy(&header, image.data(), sizeof header);
        EXPECT_EQ(header.biWidth, width);
        EXPECT_EQ(header.biHeight, 2 * width) << "colour bits and a mask";
        EXPECT_EQ(header.biBitCount, bits);
        const std::size_t colourRow = ((width * bits + 31) / 32) * 4;
        const std::size_t maskRow = ((width + 31) / 32) * 4;
        EXPECT_EQ(image.size(), sizeof header + 4u * (1u << bits) + (colourRow + maskRow) * width);
    }
    EXPECT_EQ(sizesAndDepths, (std::set<std::pair<int, int>>{{16, 4}, {16, 8}, {32, 4}, {32, 8}}));

    // The shell and the tray take it by name at their sizes.
    for (const int size : {16, 32}) {
        HANDLE icon = LoadImageW(program.get(), L"MAINICON", IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr) << size;
        if (icon) {
            DestroyIcon(static_cast<HICON>(icon));
        }
    }
}

TEST(AboutPicture, ThirtyTwoSquareWithTheSixteenStandardColours) {
    const UniqueLibrary program = LoadAsData(ProgramPath());
    ASSERT_TRUE(program);
    const std::vector<std::uint8_t> bitmap =
        ResourceBytes(program.get(), RT_BITMAP, L"ABOUTPICTURE", kChineseSimplified);
    ASSERT_GE(bitmap.size(), sizeof(BITMAPINFOHEADER) + 16 * 4);
    BITMAPINFOHEADER header{};
    std::memcpy(&header, bitmap.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 32);
    EXPECT_EQ(header.biHeight, 32);
    EXPECT_EQ(header.biBitCount, 4);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(bitmap.size(), sizeof header + 16u * 4 + 16u * 32);

    const COLORREF standard[16] = {
        RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
        RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
        RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
        RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t* quad = bitmap.data() + sizeof header + 4 * i;
        EXPECT_EQ(RGB(quad[2], quad[1], quad[0]), standard[i]) << i;
    }
}

TEST(ReadVersionResource, FilesWithoutOneGiveNoResource) {
    const TempDirectory folder;
    const std::wstring stripped = folder.File(L"Project1.exe");
    ASSERT_TRUE(CopyWithoutVersionResource(ProgramPath(), stripped));
    const std::wstring text = folder.File(L"notes.txt");
    folder.Write(L"notes.txt", "not a program");

    for (const std::wstring& path : {stripped, text, folder.File(L"missing.exe")}) {
        const VersionResource resource = toolkit::ReadVersionResource(U16(path));
        EXPECT_FALSE(resource.has_value()) << path;
        EXPECT_EQ(FileVersionLabelText(resource), u"Value Not Available");
    }

    // Only the version resource went: the copy keeps its icon.
    const UniqueLibrary copy = LoadAsData(stripped);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(ResourceBytes(copy.get(), RT_GROUP_ICON, L"MAINICON", kChineseSimplified).empty());
}
