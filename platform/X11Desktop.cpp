// The desktop on X11: keyboard groups through XKB (a Russian group added for the program's
// lifetime where the keymap has none), the panels (dock windows) unmapped while the program runs,
// the pointer warped, the system-menu item in the window's context menu.
#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "ContextMenuCommands.h"
#include "DesktopFactories.h"
#include "DockWatchdog.h"
#include "KeyboardGroupKeeper.h"
#include "SoundPlayer.h"
#include "VirtualKeys.h"
#include "X11Display.h"

namespace hokc {

namespace {

class X11Desktop final : public Desktop {
public:
    X11Desktop(const SoundLookup& soundLookup, const std::string& displayName)
        : m_sounds(soundLookup), m_display(displayName) {
        // Panels that appear later and group changes by other programs are reported on our
        // connection and answered from the event loop.
        if (m_display.WatchDesktop()) {
            m_reports =
                std::make_unique<QSocketNotifier>(m_display.Socket(), QSocketNotifier::Read);
            QObject::connect(m_reports.get(), &QSocketNotifier::activated, m_reports.get(),
                             [this] { AnswerChanges(); });
        }
        m_settle.setInterval(kSettlePollMs);
        QObject::connect(&m_settle, &QTimer::timeout, &m_settle, [this] { SettleSwitch(); });
    }

    ~X11Desktop() override {
        // The desktop must not stay without its panel when the window forgot to show it.
        ShowTaskbar();
        RestoreKeyboard();
    }

    bool IsOpen() const { return m_display.IsOpen(); }

    void PlaySound(const QString& name) override { m_sounds.Play(name); }

    void LoadKeyboardLayout(const QString& identifier) override {
        // What came before this switch is answered first, and no earlier hold answers it.
        m_keeper.Release();
        AnswerChanges();
        const QString id = identifier.toLower();
        std::optional<int> group;
        if (id == QLatin1String("00000409")) {
            group = m_display.LockGroupOfLayout("us");
        } else if (id == QLatin1String("00000419")) {
            group = m_display.LockGroupOfLayout("ru");
            if (!group && AddRussianGroup()) {
                AnswerChanges();  // our own new keymap
                group = m_display.LockGroupOfLayout("ru");
            }
        }
        if (group) {
            m_keeper.Hold(*group);
            m_settlePolls = 0;
            SettleSwitch();
        }
    }

    void HideTaskbar() override {
        m_keepTaskbarHidden = true;
        HideMappedDocks();
        AnswerChanges();
    }

    void ShowTaskbar() override {
        m_keepTaskbarHidden = false;
        if (m_hidden.empty()) {
            return;
        }
        m_display.MapDocks(m_hidden);
        m_hidden.clear();
        m_watchdog.Release();
        AnswerChanges();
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
        AnswerChanges();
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
    void HideMappedDocks() {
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

    // Reads what the server reported and answers it: a panel mapped while the taskbar is to be
    // hidden (one started or mapped by the window manager after ours looked) is hidden too; the
    // keeper of a group switch learns who changed the group. Replies to our own requests read
    // reports too, so this runs after each of them as well as when the socket has data.
    void AnswerChanges() {
        if (std::exchange(m_answering, true)) {
            return;
        }
        for (X11Display::Changes changes = m_display.ReadChanges(); !changes.Empty();
             changes = m_display.ReadChanges()) {
            if (changes.KeymapReplaced) {
                m_keeper.Release();
            }
            for (const X11Display::GroupChange& change : changes.Groups) {
                m_keeper.GroupChanged(change.ByKey);
            }
            if (changes.WindowMapped && m_keepTaskbarHidden) {
                HideMappedDocks();
            }
        }
        m_answering = false;
    }

    // Once no key is held, the switch is checked: a program that sent the key which made the
    // window switch (and read the group before the switch) has put its group back by then.
    void SettleSwitch() {
        AnswerChanges();
        if (!m_keeper.Holding()) {
            m_settle.stop();
            return;
        }
        // A key held for long (or stuck) does not keep the check waiting for good.
        if (m_display.AnyKeyDown() && ++m_settlePolls < kMaxSettlePolls) {
            if (!m_settle.isActive()) {
                m_settle.start();
            }
            return;
        }
        m_settle.stop();
        AnswerChanges();
        if (const std::optional<int> relock = m_keeper.Settle(m_display.LockedGroup())) {
            m_display.LockGroup(*relock);
        }
        AnswerChanges();
    }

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
    bool m_keepTaskbarHidden = false;
    std::optional<KeyboardNames> m_savedKeyboard;
    KeyboardGroupKeeper m_keeper;
    bool m_answering = false;
    static constexpr int kSettlePollMs = 10;
    static constexpr int kMaxSettlePolls = 1000;
    int m_settlePolls = 0;
    // Made after the display and gone before it.
    QTimer m_settle;
    std::unique_ptr<QSocketNotifier> m_reports;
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
