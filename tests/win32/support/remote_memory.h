// Memory inside another process, for the structures and texts that messages to its controls
// point to (tree items, tooltip tools).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace testing_support {

class RemoteBuffer {
  public:
    // Throws when the memory cannot be had.
    RemoteBuffer(HANDLE process, std::size_t size);
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    ~RemoteBuffer();

    void* Address(std::size_t offset = 0) const { return static_cast<char*>(address_) + offset; }
    LPARAM Param() const { return reinterpret_cast<LPARAM>(address_); }

    // Throw when the other process's memory cannot be written or read.
    void Write(const void* data, std::size_t size, std::size_t offset = 0) const;
    void Read(void* data, std::size_t size, std::size_t offset = 0) const;

  private:
    HANDLE process_;
    void* address_;
};

// A NUL-terminated text at an address of the other process, at most maxUnits long. The address
// may be the control's own memory rather than a buffer of ours.
std::wstring ReadRemoteText(HANDLE process, const wchar_t* address, std::size_t maxUnits);

} // namespace testing_support
