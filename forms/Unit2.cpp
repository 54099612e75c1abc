#include "forms/Unit2.h"

#include "toolkit/application.h"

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
    settings.createWindowOnFirstShow = true;
    return settings;
}

// Twelve lines of about 21 characters, broken by hand to fit the memo.
constexpr char16_t kHelpText[] = u"本工具专为上班时聊天、玩游戏又怕被老板或\r\n"
                                 u"主管看见的朋友而做。它列出所有正在运行的\r\n"
                                 u"程序的主窗口。聊天窗口等也可以按标题指定：\r\n"
                                 u"按Tack，在打开的记事本里照任务栏上显示的\r\n"
                                 u"样子输入窗口标题，一行一个，保存后关闭。\r\n"
                                 u"再按Refresh，这些窗口就出现在列表里，勾选\r\n"
                                 u"其中一个或几个窗口，按S/H，勾选的窗口立刻\r\n"
                                 u"消失，再按一次又会回来。快捷键Alt+F12的作\r\n"
                                 u"用完全相同，在任何程序里按下都有效。最后\r\n"
                                 u"提醒一句：老板就在你身后，快藏好！按钮故意\r\n"
                                 u"用英文，一半也是为了让老板看不懂。祝你工作\r\n"
                                 u"顺利，心情愉快。";

constexpr char16_t kContactLine[] = u"欢迎联系作者 QQ：Tarnwick";

} // namespace

TAboutBox::TAboutBox(TApplication& application)
    : TForm(application, AboutBoxSettings()),
      Panel1(*this, nullptr, {8, 0, 281, 273}, kAnchorsTopLeft,
             {Bevel::bvLowered, Bevel::bvRaised}),
      ProgramIcon(*this, &Panel1, {8, 12, 65, 57}, L"ABOUTPICTURE"),
      OKButton(*this, nullptr, {215, 280, 75, 25}, kAnchorsTopLeft, {u"确定(&Y)", true, mrOk}),
      Memo1(*this, &Panel1, {8, 76, 265, 181}, kHelpText),
      Panel2(*this, &Panel1, {80, 12, 193, 57}, kAnchorsTopLeft, {Bevel::bvRaised, Bevel::bvNone}),
      ProductName(*this, &Panel2, {12, 12, 96, 14}, u"Tarnwick窗口管理器"),
      // The value is drawn 3 pixels in from the label's left edge.
      RzVersionInfoStatus1(*this, &Panel2, {108 + 3, 8, 73 - 3, 21}, RzVersionInfo1,
                           TRzVersionInfoField::vifFileVersion),
      Label1(*this, &Panel2, {12, 31, 139, 14}, kContactLine) {
    // The product name is sized to its text, which at some DPIs runs past its designed width:
    // the version beside it moves right rather than be drawn over.
    RzVersionInfoStatus1.PlaceAfter(ProductName);
    OnCreate = [this] { FormCreate(); };
}

void TAboutBox::Loaded() {
    RzVersionInfo1.Loaded();
}

void TAboutBox::FormCreate() {
    RzVersionInfo1.SetFilePath(Application().ExeName());
}
