#pragma once

#include <QKeyEvent>
#include <QSize>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace hokc {

// What the window asks of the desktop it runs on. One implementation per platform, a do-nothing
// default and a fake for tests; no call reports failure.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Plays a sound by name ("ID_start", "ID_Finish") asynchronously; a failure is silent.
    virtual void PlaySound(const QString& name) = 0;
    // Activates a keyboard layout by identifier: "00000409" (US English), "00000419" (Russian).
    virtual void LoadKeyboardLayout(const QString& identifier) = 0;
    virtual void HideTaskbar() = 0;
    virtual void ShowTaskbar() = 0;
    // Appends a separator and the item `text` with `command` to the window's system menu; choosing
    // the item calls onCommand(command) (on X11: the window's context menu, right click anywhere in
    // it).
    virtual void AppendSystemMenuItem(QWidget* window, int command, const QString& text,
                                      std::function<void(int)> onCommand) = 0;
    // While guarded() is true, the context menu that stands in for the system menu opens only on
    // a right click with Ctrl held, so that a stray click cannot reach its items. A real system
    // menu (Windows) is out of the user's way and stays as it is.
    virtual void GuardSystemMenu(QWidget* window, std::function<bool()> guarded);
    // Gives a dialog the frame a dialog has on Windows: a caption with a close button only.
    // Where a window manager offers more (minimize takes the main window along), it is told less.
    virtual void MakeDialogFrame(QWidget* dialog);
    // Gives the main window a single fixed-size frame: restored, its client area stays `size` and
    // cannot be resized by dragging; maximized, it fills the work area. Call before it is shown.
    virtual void MakeFixedFrame(QWidget* window, QSize size);
    // Moves the pointer to the normalised absolute position dx, dy (0..65535 scale, not clamped).
    virtual void MouseEvent(int dx, int dy) = 0;
    virtual QSize ScreenSize() const = 0;  // primary screen in pixels
    // The Windows virtual-key code of a key-down: by physical key; 0 when none.
    virtual int VirtualKey(const QKeyEvent& event) const = 0;
};

// Chosen by CMake per OS and at run time by Qt's platform plugin (xcb -> X11, else do-nothing).
// soundLookup maps a sound name to a URL QSoundEffect can play (a qrc: URL); empty when unknown.
std::unique_ptr<Desktop> CreateDesktop(std::function<QUrl(QStringView)> soundLookup);

// Places the pointer on screen pixel x, y of the primary screen.
void MoveMouseTo(Desktop& desktop, int x, int y);

}  // namespace hokc
