// The About box: product name, file version, help text and contact line.
#pragma once

#include "toolkit/controls.h"
#include "toolkit/form.h"

class TAboutBox : public toolkit::TForm {
  public:
    explicit TAboutBox(toolkit::TApplication& application);

    toolkit::TButton OKButton;

    void FormCreate();
};

extern TAboutBox* AboutBox;
