/*
 * Reads a file's version resource once per resolved path and pushes the chosen field's text to
 * every bound label. An empty path resolves to the running executable. Labels bind themselves when
 * constructed, and take their text at once if a read has already happened, otherwise on the next
 * read.
 */
#include "toolkit/version_label.h"

#include "toolkit/application.h"
#include "toolkit/version_reader.h"

namespace toolkit {

void TRzVersionInfo::SetFilePath(const std::u16string& path) {
    if (path == filePath_) {
        return;
    }
    filePath_ = path;
    Read();
}

void TRzVersionInfo::Loaded() {
    Read();
}

void TRzVersionInfo::Read() {
    const std::u16string path = filePath_.empty() ? Application.ExeName() : filePath_;
    // The running executable's path is what an empty path stood for: nothing new to read.
    if (read_ && path == readPath_) {
        return;
    }
    resource_ = ReadVersionResource(path);
    readPath_ = path;
    read_ = true;
    for (TRzVersionInfoStatus* label : labels_) {
        label->Update(*this);
    }
}

std::u16string TRzVersionInfo::FieldText(TRzVersionInfoField field) const {
    switch (field) {
    case TRzVersionInfoField::vifFileVersion:
        return FileVersionLabelText(resource_);
    }
    return {};
}

// A label bound before the first read gets its caption when Read runs.
void TRzVersionInfo::Bind(TRzVersionInfoStatus& label) {
    labels_.push_back(&label);
    if (read_) {
        label.Update(*this);
    }
}

TRzVersionInfoStatus::TRzVersionInfoStatus(TForm& form, TControl* parent, DesignRect rect,
                                           TRzVersionInfo& info, TRzVersionInfoField field)
    : TLabel(form, parent, rect, u"", false), field_(field) {
    info.Bind(*this);
}

void TRzVersionInfoStatus::Update(const TRzVersionInfo& info) {
    SetCaption(info.FieldText(field_));
}

} // namespace toolkit
