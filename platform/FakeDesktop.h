#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "Desktop.h"

namespace hokc {

// A desktop for tests: changes nothing, records every call in order as text, e.g.
// "PlaySound(ID_start)", "LoadKeyboardLayout(00000409)", "HideTaskbar()", "ShowTaskbar()",
// "AppendSystemMenuItem(1025, О программе)", "MouseEvent(63999, 10240)". The system-menu item is
// also put in the window's context menu, as on X11.
class FakeDesktop final : public Desktop {
public:
    struct MenuItem {
        QPointer<QWidget> Window;
        int Command = 0;
        QString Text;
        std::function<void(int)> OnCommand;
    };

    FakeDesktop() = default;

    void PlaySound(const QString& name) override;
    void LoadKeyboardLayout(const QString& identifier) override;
    void HideTaskbar() override;
    void ShowTaskbar() override;
    void AppendSystemMenuItem(QWidget* window, int command, const QString& text,
                              std::function<void(int)> onCommand) override;
    void MouseEvent(int dx, int dy) override;
    QSize ScreenSize() const override { return m_screenSize; }
    int VirtualKey(const QKeyEvent& event) const override;

    const QStringList& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    const std::vector<MenuItem>& MenuItems() const { return m_menuItems; }
    // Chooses the system-menu item with this command as the user would; false when there is none.
    bool TriggerSystemMenuCommand(int command);
    void SetScreenSize(QSize size) { m_screenSize = size; }
    // Runs after each MouseEvent call is recorded, e.g. to let time pass there.
    void SetMouseEventHook(std::function<void()> hook) { m_mouseEventHook = std::move(hook); }
    bool TaskbarHidden() const { return m_taskbarHidden; }

private:
    QStringList m_calls;
    std::vector<MenuItem> m_menuItems;
    std::function<void()> m_mouseEventHook;
    QSize m_screenSize{1024, 768};
    bool m_taskbarHidden = false;
};

}  // namespace hokc
