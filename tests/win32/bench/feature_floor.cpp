// The floor for the start-up of Project1.exe: a Win32 program with the features the main window
// needs and nothing else. Under the same manifest (common controls 6), it opens one window with a
// check-box tree view of three items, adds a notification-area icon, shows the window and runs
// its message loop. Closing the window (WM_CLOSE) removes the icon and ends the loop.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <initializer_list>

namespace {

constexpr wchar_t kClassName[] = L"TarnwickFeatureFloor";
constexpr UINT kIconMessage = WM_APP + 1;

NOTIFYICONDATAW IconData(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = 1;
    return data;
}

LRESULT CALLBACK FloorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        NOTIFYICONDATAW data = IconData(window);
        Shell_NotifyIconW(NIM_DELETE, &data);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void AddItem(HWND tree, const wchar_t* text) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_STATE;
    insert.item.pszText = const_cast<wchar_t*>(text);
    insert.item.stateMask = TVIS_STATEIMAGEMASK;
    insert.item.state = INDEXTOSTATEIMAGEMASK(1);
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = FloorWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassW(&windowClass)) {
        return 1;
    }
    // The main window's size and place, so that both programs give the window system the same
    // work.
    const HWND window = CreateWindowW(kClassName, L"Feature floor", WS_OVERLAPPEDWINDOW, 318, 273,
                                      599, 508, nullptr, nullptr, instance, nullptr);
    if (!window) {
        return 1;
    }
    const HWND tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES |
                                          TVS_LINESATROOT | TVS_HASBUTTONS,
                                      8, 8, 573, 417, window, nullptr, instance, nullptr);
    SetWindowLongPtrW(tree, GWL_STYLE, GetWindowLongPtrW(tree, GWL_STYLE) | TVS_CHECKBOXES);
    for (const wchar_t* text : {L"One", L"Two", L"Three"}) {
        AddItem(tree, text);
    }

    NOTIFYICONDATAW data = IconData(window);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kIconMessage;
    data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    lstrcpynW(data.szTip, L"Feature floor", ARRAYSIZE(data.szTip));
    Shell_NotifyIconW(NIM_ADD, &data);

    ShowWindow(window, showCommand);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
