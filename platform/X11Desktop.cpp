// The desktop on X11: keyboard groups through XKB (a Russian group added for the program's
// lifetime where the keymap has none), the panels (dock windows) unmapped while the program runs,
// the pointer warped, the system-menu item in the window's context menu.
#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

#include "ContextMenuCommands.h"
#include "DesktopFactories.h"
#include "DockWatchdog.h"
#include "SoundPlayer.h"
#include "VirtualKeys.h"
#include "X11Display.h"

namespace hokc {

namespace {

class X11Desktop final : public Desktop {
public:
    X11Desktop(const SoundLookup& soundLookup, const std::string& displayName)
        : m_sounds(soundLookup), m_display(displayName) {}

    ~X11Desktop() override {
        // The desktop must not stay without its panel when the window forgot to show it.
        ShowTaskbar();
        RestoreKeyboard();
    }

    bool IsOpen() const { return m_display.IsOpen(); }

    void PlaySound(const QString& name) override { m_sounds.Play(name); }

    void LoadKeyboardLayout(const QString& identifier) override {
        const QString id = identifier.toLower();
        if (id == QLatin1String("00000409")) {
            m_display.LockGroupOfLayout("us");
        } else if (id == QLatin1String("00000419")) {
            if (!m_display.LockGroupOfLayout("ru") && AddRussianGroup()) {
                m_display.LockGroupOfLayout("ru");
            }
        }
    }

    void HideTaskbar() override {
        const std::vector<unsigned long> docks = m_display.MappedDocks();
        if (docks.empty()) {
            return;
        }
        // The watchdog learns of them first, so that no moment leaves them hidden unwatched.
        if (m_watchdog.Start(m_display.Name())) {
            m_watchdog.Watch(docks);
        }
        m_display.Unmap(docks);
        for (const unsigned long dock : docks) {
            if (std::find(m_hidden.begin(), m_hidden.end(), dock) == m_hidden.end()) {
                m_hidden.push_back(dock);
            }
        }
    }

    void ShowTaskbar() override {
        if (m_hidden.empty()) {
            return;
        }
        m_display.MapDocks(m_hidden);
        m_hidden.clear();
        m_watchdog.Release();
    }

    void AppendSystemMenuItem(QWidget* window, int command, const QString& text,
                              std::function<void(int)> onCommand) override {
        if (auto* menu = ContextMenuCommands::For(window)) {
            menu->Append(command, text, std::move(onCommand));
        }
    }

    void MakeDialogFrame(QWidget* dialog) override {
        // Window managers offer a dialog minimize, and openbox ignores the Motif hints that
        // would take it away; a utility window gets no minimize or maximize. Qt's xcb plugin
        // reads the type from this property when the window's flags are applied.
        constexpr int kUtilityType = 0x20;
        dialog->winId();
        QWindow* window = dialog->windowHandle();
        if (window == nullptr) {
            return;
        }
        window->setProperty("_q_xcb_wm_window_type", kUtilityType);
        const Qt::WindowFlags flags = window->flags();
        window->setFlags(flags | Qt::WindowDoesNotAcceptFocus);
        window->setFlags(flags);
    }

    void MouseEvent(int dx, int dy) override {
        const QSize size = ScreenSize();
        const QPoint origin = ScreenOrigin();
        // The pixel the normalised position denotes, as the Windows mouse input maps it back.
        const long long x = (static_cast<long long>(dx) * size.width()) >> 16;
        const long long y = (static_cast<long long>(dy) * size.height()) >> 16;
        m_display.WarpPointer(origin.x() + static_cast<int>(x), origin.y() + static_cast<int>(y));
    }

    QSize ScreenSize() const override {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            return screen->size() * screen->devicePixelRatio();
        }
        const auto [width, height] = m_display.RootSize();
        return QSize(width, height);
    }

    int VirtualKey(const QKeyEvent& event) const override {
        if (event.nativeScanCode() != 0) {
            if (const int vk = VirtualKeyFromX11Keycode(event.nativeScanCode()); vk != 0) {
                return vk;
            }
        }
        return VirtualKeyFromQtKey(event.key(), event.modifiers());
    }

private:
    // Without a Russian group the examinee's name would come out in Latin letters: one is added
    // behind the user's own, and the user's keymap comes back at the end (or, after a crash,
    // through the watchdog).
    bool AddRussianGroup() {
        if (m_savedKeyboard) {
            return false;
        }
        const std::optional<KeyboardNames> names = m_display.ReadKeyboardNames();
        if (!names || names->Layout.empty() ||
            std::count(names->Layout.begin(), names->Layout.end(), ',') >= kMaxGroups - 1) {
            return false;
        }
        const KeyboardNames withRussian = WithRussianGroup(*names);
        if (m_watchdog.Start(m_display.Name())) {
            m_watchdog.WatchKeyboard(*names);
        }
        if (!m_display.LoadKeyboard(withRussian)) {
            m_watchdog.ReleaseKeyboard();
            return false;
        }
        m_savedKeyboard = *names;
        return true;
    }

    void RestoreKeyboard() {
        if (!m_savedKeyboard) {
            return;
        }
        m_display.LoadKeyboard(*m_savedKeyboard);
        m_savedKeyboard.reset();
        m_watchdog.ReleaseKeyboard();
    }

    static constexpr int kMaxGroups = 4;

    static QPoint ScreenOrigin() {
        // Qt keeps a screen's top-left corner in device pixels.
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen != nullptr ? screen->geometry().topLeft() : QPoint();
    }

    SoundPlayer m_sounds;
    X11Display m_display;
    DockWatchdog m_watchdog;
    std::vector<unsigned long> m_hidden;
    std::optional<KeyboardNames> m_savedKeyboard;
};

std::string QtDisplayName() {
    const auto* x11 = qGuiApp != nullptr
                          ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                          : nullptr;
    return x11 != nullptr ? X11Display::NameOf(x11->display()) : std::string();
}

}  // namespace

std::unique_ptr<Desktop> CreateNativeDesktop(const SoundLookup& soundLookup) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto desktop = std::make_unique<X11Desktop>(soundLookup, QtDisplayName());
    if (!desktop->IsOpen()) {
        return nullptr;
    }
    return desktop;
}

}  // namespace hokc
