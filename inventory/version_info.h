// Strings of a file's version resource, read from its raw bytes (a VS_VERSIONINFO tree, as
// GetFileVersionInfoW returns it), and the text the About box's version label shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The raw version resource of a file; nullopt when the file has none or its size could not
// be read.
using VersionResource = std::optional<std::vector<std::uint8_t>>;

// What the version label shows for a file without a version resource.
inline constexpr std::u16string_view kValueNotAvailable = u"Value Not Available";

// The string `key` (e.g. u"FileVersion") of the string table that the first Translation pair
// names, as stored, up to its terminating NUL. Keys and the table name match without regard to
// ASCII case, as VerQueryValueW matches them. Empty when there is no translation pair, no
// such table or no such key, and for bytes that do not form a version resource.
std::u16string VersionString(const std::vector<std::uint8_t>& resource, std::u16string_view key);

// The version label's text for the FileVersion field: the FileVersion string, or
// kValueNotAvailable when there is no resource at all.
std::u16string FileVersionLabelText(const VersionResource& resource);
