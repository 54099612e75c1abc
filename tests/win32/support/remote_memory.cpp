#include "tests/win32/support/remote_memory.h"

#include <stdexcept>

namespace testing_support {

RemoteBuffer::RemoteBuffer(HANDLE process, std::size_t size)
    : process_(process),
      address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
    if (!address_) {
        throw std::runtime_error("VirtualAllocEx failed with error " +
                                 std::to_string(GetLastError()));
    }
}

RemoteBuffer::~RemoteBuffer() {
    VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
}

void RemoteBuffer::Write(const void* data, std::size_t size, std::size_t offset) const {
    if (!WriteProcessMemory(process_, Address(offset), data, size, nullptr)) {
        throw std::runtime_error("WriteProcessMemory failed");
    }
}

void RemoteBuffer::Read(void* data, std::size_t size, std::size_t offset) const {
    if (!ReadProcessMemory(process_, Address(offset), data, size, nullptr)) {
        throw std::runtime_error("ReadProcessMemory failed");
    }
}

std::wstring ReadRemoteText(HANDLE process, const wchar_t* address, std::size_t maxUnits) {
    std::wstring text;
    wchar_t unit = 0;
    while (text.size() < maxUnits &&
           ReadProcessMemory(process, address + text.size(), &unit, sizeof unit, nullptr) &&
           unit != L'\0') {
        text += unit;
    }
    return text;
}

} // namespace testing_support
