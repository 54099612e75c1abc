// The application object: the invisible application window that carries the task-bar button
// and owns every form, the forms themselves, the message loop and the error box.
#pragma once

#include "desktop/win32_handles.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace toolkit {

class TForm;

class TApplication {
  public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication();

    void Initialize();
    // Puts the program's one thread in the single-threaded COM apartment that the shell needs,
    // at the first call that succeeds; it stays there until the application ends. Start-up
    // uses no COM of its own.
    void JoinComApartment();
    void SetTitle(const std::u16string& title);
    const std::u16string& Title() const { return title_; }

    // Creates the form, its window and its controls, runs its create handler, and keeps it.
    // The first form created is the main form.
    template <typename Form> void CreateForm(Form*& reference) {
        auto form = std::make_unique<Form>(*this);
        reference = form.get();
        Adopt(std::move(form));
    }

    // Shows the main form (or goes straight to the minimised state when started so) and runs
    // the message loop until Terminate. Then destroys the forms, the latest created first.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }

    void Minimize();
    void Restore();
    bool IsMinimized() const;
    // Makes the form the user works in the foreground window: a modal form that is shown, else
    // the main form.
    void BringToFront();

    HWND Handle() const { return window_.get(); }
    HICON Icon() const { return icon_; }
    // The same icon at the size of a title bar, for window classes: a class given none would
    // have the system load it from the resource again for every class registered.
    HICON SmallIcon() const { return smallIcon_.get(); }
    std::u16string ExeName() const;
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Reports the exception being handled in a modal error box; call from a catch block.
    void HandleException();

    // Told when the message loop has ended, before the forms are destroyed.
    std::function<void()> OnTerminate;
    // Told when the application has been minimised or restored.
    std::function<void()> OnMinimize;
    std::function<void()> OnRestore;
    // Sees each message of the application window first, which as a top-level window hears the
    // system's broadcasts; returns true when it handled one, with the result to give.
    std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)>
        OnWindowMessage;

    // Lets the dialog manager handle keyboard navigation and access keys for the form that has
    // the message's window. Returns true when the message was handled.
    bool PreTranslate(MSG& message);

  private:
    void Adopt(std::unique_ptr<TForm> form);
    void DestroyForms();
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::u16string title_;
    HICON icon_ = nullptr;      // shared resource icon, not destroyed
    desktop::ComApartment com_; // left after every window and form is gone
    // Declared before the window, so that it outlives it.
    desktop::UniqueIcon smallIcon_;
    desktop::UniqueWindow window_;
    std::vector<std::unique_ptr<TForm>> forms_;
    std::vector<HWND> hiddenByMinimize_;
    bool mainFormPending_ = false;
    bool terminated_ = false;
};

// The program's one application object.
extern TApplication Application;

} // namespace toolkit
