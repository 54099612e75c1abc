// The owning handle wrappers the tests use, under the tests' namespace.
#pragma once

#include "desktop/win32_handles.h"

namespace testing_support {

using desktop::UniqueFileHandle;
using desktop::UniqueKernelHandle;
using desktop::UniqueWindow;

} // namespace testing_support
