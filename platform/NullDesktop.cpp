// The desktop where the program cannot change the desktop (Wayland, the offscreen platform):
// sounds play, the system-menu item lives in the context menu, everything else does nothing.
#include <QGuiApplication>
#include <QScreen>

#include "ContextMenuCommands.h"
#include "DesktopFactories.h"
#include "SoundPlayer.h"
#include "VirtualKeys.h"

namespace hokc {

namespace {

class NullDesktop final : public Desktop {
public:
    NullDesktop(const SoundLookup& soundLookup, bool evdevKeycodes)
        : m_sounds(soundLookup), m_evdevKeycodes(evdevKeycodes) {}

    void PlaySound(const QString& name) override { m_sounds.Play(name); }
    void LoadKeyboardLayout(const QString&) override {}
    void HideTaskbar() override {}
    void ShowTaskbar() override {}
    void AppendSystemMenuItem(QWidget* window, int command, const QString& text,
                              std::function<void(int)> onCommand) override {
        // Without it there would be no way to the About box, and so none to an examination.
        if (auto* menu = ContextMenuCommands::For(window)) {
            menu->Append(command, text, std::move(onCommand));
        }
    }
    void MouseEvent(int, int) override {}

    QSize ScreenSize() const override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen != nullptr ? screen->size() * screen->devicePixelRatio() : QSize();
    }

    int VirtualKey(const QKeyEvent& event) const override {
        if (m_evdevKeycodes && event.nativeScanCode() != 0) {
            if (const int vk = VirtualKeyFromX11Keycode(event.nativeScanCode()); vk != 0) {
                return vk;
            }
        }
        return VirtualKeyFromQtKey(event.key(), event.modifiers());
    }

private:
    SoundPlayer m_sounds;
    bool m_evdevKeycodes;
};

}  // namespace

std::unique_ptr<Desktop> CreateNullDesktop(const SoundLookup& soundLookup, bool evdevKeycodes) {
    return std::make_unique<NullDesktop>(soundLookup, evdevKeycodes);
}

}  // namespace hokc
