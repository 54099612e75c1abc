// The About box: picture, product name and file version, contact line and help text.
#pragma once

#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/version_label.h"

class TAboutBox : public toolkit::TForm {
  public:
    explicit TAboutBox(toolkit::TApplication& application);

    toolkit::TPanel Panel1;
    toolkit::TImage ProgramIcon;
    toolkit::TButton OKButton;
    toolkit::TMemo Memo1;
    toolkit::TRzVersionInfo RzVersionInfo1;
    toolkit::TPanel Panel2;
    toolkit::TLabel ProductName;
    toolkit::TRzVersionInfoStatus RzVersionInfoStatus1;
    toolkit::TLabel Label1;

    void FormCreate();

  protected:
    void Loaded() override;
};

extern TAboutBox* AboutBox;
