// What the Windows end-to-end test cannot see from outside Wine, asked of Windows itself:
//   win_probe window TITLE    "x y w h zoomed" of the window's client area on the screen
//   win_probe sysmenu TITLE   the window's system menu, one item a line ("-" for a separator)
//   win_probe layout TITLE    the keyboard layout of the window's thread ("00000419")
//   win_probe taskbar         "visible", "hidden" or "absent" (the Shell_TrayWnd window)
//   win_probe syscommand TITLE N   posts WM_SYSCOMMAND N to the window
//   win_probe close TITLE     posts WM_CLOSE to the window
//   win_probe hold FILE FLAG  holds FILE open as a spreadsheet that shows it does (read access,
//                             others may only read), prints "held", and lets it go ("released")
//                             once the file FLAG exists
// Exit status 1 when the window is not there.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void PrintUtf8(const wchar_t* text) {
    char utf8[1024];
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::fwrite(utf8, 1, n > 0 ? std::size_t(n - 1) : 0, stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 2;
    const std::wstring what = argv[1];
    if (what == L"taskbar") {
        const HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
        std::puts(tray == nullptr ? "absent" : IsWindowVisible(tray) ? "visible" : "hidden");
        return 0;
    }
    if (what == L"hold" && argc > 3) {
        const HANDLE file = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 1;
        std::puts("held");
        std::fflush(stdout);
        while (GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES)
            Sleep(100);
        CloseHandle(file);
        std::puts("released");
        std::fflush(stdout);
        return 0;
    }
    if (argc < 3)
        return 2;
    const HWND window = FindWindowW(nullptr, argv[2]);
    if (window == nullptr)
        return 1;
    if (what == L"window") {
        RECT client{};
        GetClientRect(window, &client);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        std::printf("%ld %ld %ld %ld %d\n", origin.x, origin.y, client.right, client.bottom,
                    IsZoomed(window) ? 1 : 0);
    } else if (what == L"sysmenu") {
        const HMENU menu = GetSystemMenu(window, FALSE);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[256] = L"-";
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE | MIIM_ID;
            GetMenuItemInfoW(menu, UINT(i), TRUE, &info);
            if (!(info.fType & MFT_SEPARATOR))
                GetMenuStringW(menu, UINT(i), text, 256, MF_BYPOSITION);
            wchar_t line[300];
            std::swprintf(line, 300, L"%u %ls", info.wID, text);
            PrintUtf8(line);
        }
    } else if (what == L"layout") {
        const DWORD thread = GetWindowThreadProcessId(window, nullptr);
        std::printf("%08lX\n", static_cast<unsigned long>(LOWORD(GetKeyboardLayout(thread))));
    } else if (what == L"syscommand" && argc > 3) {
        PostMessageW(window, WM_SYSCOMMAND, WPARAM(std::wcstoul(argv[3], nullptr, 10)), 0);
    } else if (what == L"close") {
        PostMessageW(window, WM_CLOSE, 0, 0);
    } else {
        return 2;
    }
    return 0;
}
