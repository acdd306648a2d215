// The desktop on Windows, the Qt side; the Win32 calls are in Win32Calls.cpp.
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QWidget>

#include <vector>

#include "DesktopFactories.h"
#include "SoundPlayer.h"
#include "VirtualKeys.h"
#include "Win32Calls.h"

namespace hokc {

namespace {

// Delivers the WM_SYSCOMMAND of an appended system-menu item; the command still goes on to the
// default handling, so the standard items keep working.
class SystemCommandFilter final : public QAbstractNativeEventFilter {
public:
    struct Item {
        std::uintptr_t Window;
        std::uintptr_t Command;
        std::function<void(int)> OnCommand;
    };

    void Add(Item item) { m_items.push_back(std::move(item)); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") {
            return false;
        }
        std::uintptr_t window = 0;
        std::uintptr_t command = 0;
        if (!win32::SystemCommandOf(message, &window, &command)) {
            return false;
        }
        for (const Item& item : m_items) {
            if (item.Window == window && item.Command == command && item.OnCommand) {
                // Run from the event loop, not inside the window procedure.
                QMetaObject::invokeMethod(
                    qApp,
                    [onCommand = item.OnCommand, value = static_cast<int>(command)] {
                        onCommand(value);
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    std::vector<Item> m_items;
};

class WindowsDesktop final : public Desktop {
public:
    explicit WindowsDesktop(const SoundLookup& soundLookup) : m_sounds(soundLookup) {}

    ~WindowsDesktop() override {
        if (m_filterInstalled && qApp != nullptr) {
            qApp->removeNativeEventFilter(&m_filter);
        }
    }

    void PlaySound(const QString& name) override { m_sounds.Play(name); }

    void LoadKeyboardLayout(const QString& identifier) override {
        win32::LoadLayout(identifier.toLatin1().constData());
    }

    void HideTaskbar() override { win32::SetTaskbarVisible(false); }
    void ShowTaskbar() override { win32::SetTaskbarVisible(true); }

    void AppendSystemMenuItem(QWidget* window, int command, const QString& text,
                              std::function<void(int)> onCommand) override {
        if (window == nullptr) {
            return;
        }
        const auto handle = static_cast<std::uintptr_t>(window->winId());
        win32::AppendToSystemMenu(handle, static_cast<unsigned>(command),
                                  text.toStdWString().c_str());
        m_filter.Add({handle, static_cast<std::uintptr_t>(command), std::move(onCommand)});
        if (!m_filterInstalled) {
            qApp->installNativeEventFilter(&m_filter);
            m_filterInstalled = true;
        }
    }

    void MakeFixedFrame(QWidget* window, QSize size) override {
        // A frame without the sizing border, as a single fixed-size frame has: Windows then
        // still maximizes the window to the work area, which a maximum size would forbid.
        window->setWindowFlags(window->windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
        window->resize(size);
    }

    void MouseEvent(int dx, int dy) override { win32::MouseEvent(dx, dy); }

    QSize ScreenSize() const override { return QSize(win32::ScreenWidth(), win32::ScreenHeight()); }

    int VirtualKey(const QKeyEvent& event) const override {
        if (const auto vk = static_cast<int>(event.nativeVirtualKey()); vk != 0) {
            return vk;
        }
        return VirtualKeyFromQtKey(event.key(), event.modifiers());
    }

private:
    SoundPlayer m_sounds;
    SystemCommandFilter m_filter;
    bool m_filterInstalled = false;
};

}  // namespace

std::unique_ptr<Desktop> CreateNativeDesktop(const SoundLookup& soundLookup) {
    if (QGuiApplication::platformName() != QLatin1String("windows")) {
        return nullptr;
    }
    return std::make_unique<WindowsDesktop>(soundLookup);
}

}  // namespace hokc
