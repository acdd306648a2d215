/*
 * Picks the desktop implementation at run time and supplies the defaults shared by every
 * implementation.
 */
#include "Desktop.h"

#include <QGuiApplication>

#include "ContextMenuCommands.h"
#include "DesktopFactories.h"
#include "FixedFrame.h"
#include "MouseTarget.h"

namespace hokc {

// The native desktop comes first; failing that, the do-nothing desktop, told to treat scan codes
// as evdev keycodes plus 8 only on a Wayland platform plugin.
std::unique_ptr<Desktop> CreateDesktop(std::function<QUrl(QStringView)> soundLookup) {
    if (auto native = CreateNativeDesktop(soundLookup)) {
        return native;
    }
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return CreateNullDesktop(soundLookup, wayland);
}

void Desktop::GuardSystemMenu(QWidget* window, std::function<bool()> guarded) {
    if (auto* menu = ContextMenuCommands::Of(window)) {
        menu->SetGuard(std::move(guarded));
    }
}

void Desktop::MakeDialogFrame(QWidget*) {}

void Desktop::MakeFixedFrame(QWidget* window, QSize size) {
    new FixedFrame(window, size);
}

void MoveMouseTo(Desktop& desktop, int x, int y) {
    const QSize screen = desktop.ScreenSize();
    // Converts a pixel position into the normalised target using the primary screen's size.
    const MouseTarget target = ComputeMouseTarget(x, y, screen.width(), screen.height());
    // mouse_event takes the values as 32-bit integers, unclamped.
    desktop.MouseEvent(static_cast<int>(target.Dx), static_cast<int>(target.Dy));
}

}  // namespace hokc
