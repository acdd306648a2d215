#pragma once

#include <cstdint>

// The Win32 calls of the Windows desktop, behind plain types so that no Qt header meets
// <windows.h>.
namespace hokc::win32 {

// Plays a WAVE image held in memory asynchronously; it must stay valid while it plays.
// nullptr stops what is playing. Nothing is played (no default beep) when the image is bad.
void PlayWave(const void* wave);
// "00000409", "00000419", ...: loaded and activated.
void LoadLayout(const char* identifier);
// Hides or shows the desktop taskbar (the window of class "Shell_TrayWnd").
void SetTaskbarVisible(bool visible);
// Appends a separator and the item `text` to the window's system menu, both with `command`.
void AppendToSystemMenu(std::uintptr_t window, unsigned command, const wchar_t* text);
// Whether `msg` (a MSG*) is a WM_SYSCOMMAND; if so, its window and its whole command value.
bool SystemCommandOf(const void* msg, std::uintptr_t* window, std::uintptr_t* command);
// mouse_event with MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE.
void MouseEvent(int dx, int dy);
int ScreenWidth();
int ScreenHeight();

}  // namespace hokc::win32
