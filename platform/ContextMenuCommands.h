#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace hokc {

// Stands in for the window's system menu where the window manager owns that menu: a context
// menu that opens on a right click anywhere in the window, over its child widgets too.
class ContextMenuCommands final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContextMenuCommands)

public:
    // Lives as long as `window` (it is the window's child).
    static ContextMenuCommands* For(QWidget* window);
    // The window's menu if it has one, else nullptr.
    static ContextMenuCommands* Of(QWidget* window);

    void Append(int command, const QString& text, std::function<void(int)> onCommand);
    // While guarded() is true, only a right click with Ctrl held opens the menu; any other opens
    // nothing at all, not even a child widget's own menu.
    void SetGuard(std::function<bool()> guarded) { m_guarded = std::move(guarded); }
    QMenu* Menu() const { return m_menu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ContextMenuCommands(QWidget* window);

    QPointer<QWidget> m_window;
    QMenu* m_menu = nullptr;
    std::function<bool()> m_guarded;
};

}  // namespace hokc
