/*
 * Gives a window one right-click command menu, found again later as the window's direct child. The
 * instance filters every event in the application and swallows any context-menu request from a
 * widget inside its window, so a child's own menu never appears; the menu opens only while it has
 * items and the guard allows it.
 */
#include "ContextMenuCommands.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWidget>

namespace hokc {

// Null gives null, and an existing menu is reused, so a window never gets a second filter.
ContextMenuCommands* ContextMenuCommands::For(QWidget* window) {
    if (window == nullptr) {
        return nullptr;
    }
    if (auto* existing = Of(window)) {
        return existing;
    }
    return new ContextMenuCommands(window);
}

ContextMenuCommands* ContextMenuCommands::Of(QWidget* window) {
    return window != nullptr
               ? window->findChild<ContextMenuCommands*>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
}

ContextMenuCommands::ContextMenuCommands(QWidget* window)
    : QObject(window), m_window(window), m_menu(new QMenu(window)) {
    m_menu->setObjectName(QStringLiteral("SystemMenu"));
    // Child widgets (an edit field has its own menu) see the event after the application's filters.
    qApp->installEventFilter(this);
}

void ContextMenuCommands::Append(int command, const QString& text,
                                 std::function<void(int)> onCommand) {
    m_menu->addSeparator();
    QAction* action = m_menu->addAction(text);
    connect(action, &QAction::triggered, this, [command, onCommand = std::move(onCommand)] {
        if (onCommand) {
            onCommand(command);
        }
    });
}

bool ContextMenuCommands::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ContextMenu || m_window == nullptr || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    // Events from other top-level windows, or while the menu is still empty, pass on untouched.
    if (widget->window() != m_window || m_menu->isEmpty()) {
        return false;
    }
    auto* request = static_cast<QContextMenuEvent*>(event);
    const bool allowed =
        !m_guarded || !m_guarded() || request->modifiers().testFlag(Qt::ControlModifier);
    if (allowed) {
        m_menu->popup(request->globalPos());
    }
    // Accepted and consumed even when the guard blocks the popup, so nothing opens at all.
    event->accept();
    return true;
}

}  // namespace hokc
