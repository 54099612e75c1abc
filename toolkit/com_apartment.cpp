#include "toolkit/com_apartment.h"

#include "toolkit/newer_functions.h"

#include <objbase.h>

namespace toolkit {

namespace {

using CoInitializeExFunction = HRESULT(WINAPI*)(LPVOID, DWORD);

template <typename Function> Function Export(HMODULE module, const char* name) {
    // Through void(*)(), the one function pointer type GCC lets any other convert to quietly.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

bool ComApartment::Join() {
    Leave();
    if (!ole32_) {
        ole32_ = LoadSystemLibrary(NewerFunctions::OfThisWindows(), L"ole32.dll");
    }
    if (!ole32_) {
        return false;
    }
    const auto initialize = Export<CoInitializeExFunction>(ole32_.get(), "CoInitializeEx");
    uninitialize_ = Export<CoUninitializeFunction>(ole32_.get(), "CoUninitialize");
    joined_ = initialize && uninitialize_ &&
              SUCCEEDED(initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    return joined_;
}

void ComApartment::Leave() {
    if (joined_) {
        uninitialize_();
        joined_ = false;
    }
}

} // namespace toolkit
