#include "forms/Unit2.h"

using namespace toolkit;

TAboutBox* AboutBox = nullptr;

namespace {

FormSettings AboutBoxSettings() {
    FormSettings settings;
    settings.className = u"TAboutBox";
    settings.caption = u"About";
    settings.bounds = {0, 0, 298, 313};
    settings.border = BorderStyle::bsDialog;
    settings.position = Position::poScreenCenter;
    return settings;
}

} // namespace

TAboutBox::TAboutBox(TApplication& application)
    : TForm(application, AboutBoxSettings()),
      OKButton(*this, nullptr, {215, 280, 75, 25}, kAnchorsTopLeft, {u"确定(&Y)", true, mrOk}) {
    OnCreate = [this] { FormCreate(); };
}

void TAboutBox::FormCreate() {}
