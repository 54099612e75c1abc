// A folder of the test's own under the temporary folder, removed with everything in it.
#pragma once

#include <string>

namespace testing_support {

class TempDirectory {
  public:
    TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    ~TempDirectory();

    // Full path with a trailing backslash.
    const std::wstring& Path() const { return path_; }
    std::wstring File(const std::wstring& name) const { return path_ + name; }
    void Write(const std::wstring& name, const std::string& bytes) const;

  private:
    std::wstring path_;
};

} // namespace testing_support
