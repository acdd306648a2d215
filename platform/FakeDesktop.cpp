/*
 * Records each Desktop call as a line of text in m_calls and keeps the state tests check
 * afterwards: whether the taskbar is hidden, and the system-menu items, which
 * TriggerSystemMenuCommand later runs as if the user had chosen them.
 */
#include "FakeDesktop.h"

#include "ContextMenuCommands.h"
#include "VirtualKeys.h"

namespace hokc {

void FakeDesktop::PlaySound(const QString& name) {
    m_calls.append(QStringLiteral("PlaySound(%1)").arg(name));
}

void FakeDesktop::LoadKeyboardLayout(const QString& identifier) {
    m_calls.append(QStringLiteral("LoadKeyboardLayout(%1)").arg(identifier));
}

void FakeDesktop::HideTaskbar() {
    m_calls.append(QStringLiteral("HideTaskbar()"));
    m_taskbarHidden = true;
}

void FakeDesktop::ShowTaskbar() {
    m_calls.append(QStringLiteral("ShowTaskbar()"));
    m_taskbarHidden = false;
}

void FakeDesktop::AppendSystemMenuItem(QWidget* window, int command, const QString& text,
                                       std::function<void(int)> onCommand) {
    m_calls.append(QStringLiteral("AppendSystemMenuItem(%1, %2)").arg(command).arg(text));
    // onCommand is copied into the stored item here because it is moved into the context menu
    // next; the stored copy is what TriggerSystemMenuCommand calls.
    m_menuItems.push_back(MenuItem{window, command, text, onCommand});
    // The real stand-in menu as well, so that tests can right-click for it.
    if (auto* menu = ContextMenuCommands::For(window)) {
        menu->Append(command, text, std::move(onCommand));
    }
}

void FakeDesktop::MouseEvent(int dx, int dy) {
    m_calls.append(QStringLiteral("MouseEvent(%1, %2)").arg(dx).arg(dy));
    // The call is recorded before the hook runs, so the hook already sees it in Calls(); an empty
    // hook is skipped.
    if (m_mouseEventHook) {
        m_mouseEventHook();
    }
}

int FakeDesktop::VirtualKey(const QKeyEvent& event) const {
    return VirtualKeyFromQtKey(event.key(), event.modifiers());
}

bool FakeDesktop::TriggerSystemMenuCommand(int command) {
    // The first item with a matching command wins; a later item with the same command is never
    // reached.
    for (const MenuItem& item : m_menuItems) {
        if (item.Command == command) {
            // A copy: the handler may append items.
            const std::function<void(int)> onCommand = item.OnCommand;
            if (onCommand) {
                onCommand(command);
            }
            // True even when the stored handler is empty: the item exists.
            return true;
        }
    }
    return false;
}

}  // namespace hokc
