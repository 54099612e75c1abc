// Reads a file's raw version resource through version.dll, which is loaded from the system
// folder when needed instead of being imported.
#pragma once

#include "inventory/version_info.h"

#include <string>

namespace toolkit {

// The VS_VERSIONINFO bytes of the file at `path`, as GetFileVersionInfoW returns them; nullopt
// when the file has no version resource, its size cannot be read, or version.dll cannot be
// loaded from the system folder.
VersionResource ReadVersionResource(const std::u16string& path);

} // namespace toolkit
