// The version reader and the label that shows one string of its file's version resource.
#pragma once

#include "inventory/version_info.h"
#include "toolkit/controls.h"

#include <string>
#include <vector>

namespace toolkit {

enum class TRzVersionInfoField { vifFileVersion };

class TRzVersionInfoStatus;

class TRzVersionInfo {
  public:
    // An empty path means the running executable.
    void SetFilePath(const std::u16string& path);
    const std::u16string& FilePath() const { return filePath_; }
    // Reads the file's version resource; the form calls it once it has been loaded.
    void Loaded();
    std::u16string FieldText(TRzVersionInfoField field) const;
    void Bind(TRzVersionInfoStatus& label);

  private:
    void Read();

    std::u16string filePath_;
    std::u16string readPath_;
    VersionResource resource_;
    bool read_ = false;
    std::vector<TRzVersionInfoStatus*> labels_;
};

// Its window text is what it shows, so UI automation reads the version as it is drawn.
class TRzVersionInfoStatus : public TLabel {
  public:
    TRzVersionInfoStatus(TForm& form, TControl* parent, DesignRect rect, TRzVersionInfo& info,
                         TRzVersionInfoField field);
    void Update(const TRzVersionInfo& info);

  private:
    TRzVersionInfoField field_;
};

} // namespace toolkit
