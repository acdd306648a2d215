// The Win32 side of the Windows desktop: user32 and winmm, nothing of Qt.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After <windows.h>, which it needs.
#include <mmsystem.h>

#include "Win32Calls.h"

namespace hokc::win32 {

void PlayWave(const void* wave) {
    if (wave == nullptr) {
        PlaySoundA(nullptr, nullptr, 0);
        return;
    }
    PlaySoundA(static_cast<LPCSTR>(wave), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

void LoadLayout(const char* identifier) {
    LoadKeyboardLayoutA(identifier, KLF_ACTIVATE);
}

void SetTaskbarVisible(bool visible) {
    if (HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr)) {
        ShowWindow(taskbar, visible ? SW_SHOW : SW_HIDE);
    }
}

void AppendToSystemMenu(std::uintptr_t window, unsigned command, const wchar_t* text) {
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window), FALSE);
    if (menu == nullptr) {
        return;
    }
    // The wide call: the item reads right whatever the system's ANSI code page is.
    InsertMenuW(menu, 0xFFFF, MF_SEPARATOR, command, L"");
    InsertMenuW(menu, 0xFFFF, MF_BYPOSITION | MF_STRING, command, text);
}

bool SystemCommandOf(const void* msg, std::uintptr_t* window, std::uintptr_t* command) {
    const MSG* message = static_cast<const MSG*>(msg);
    if (message == nullptr || message->message != WM_SYSCOMMAND) {
        return false;
    }
    *window = reinterpret_cast<std::uintptr_t>(message->hwnd);
    *command = static_cast<std::uintptr_t>(message->wParam);
    return true;
}

void MouseEvent(int dx, int dy) {
    mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE, static_cast<DWORD>(dx),
                static_cast<DWORD>(dy), 0, 0);
}

int ScreenWidth() {
    return GetSystemMetrics(SM_CXSCREEN);
}

int ScreenHeight() {
    return GetSystemMetrics(SM_CYSCREEN);
}

}  // namespace hokc::win32
