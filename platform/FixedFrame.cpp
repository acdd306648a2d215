/*
 * Holds a window at a fixed restored size: an event filter watches its state changes, and Apply
 * lifts or restores the size bounds to match the new state.
 */
#include "FixedFrame.h"

#include <QEvent>
#include <QWidget>

namespace hokc {

FixedFrame::FixedFrame(QWidget* window, QSize size)
    : QObject(window), m_window(window), m_size(size) {
    window->installEventFilter(this);
    if (window->isVisible())
        Apply();
}

bool FixedFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::WindowStateChange)
        Apply();
    // Returns false so the window still gets the event itself.
    return false;
}

void FixedFrame::Apply() {
    const Qt::WindowStates state = m_window->windowState();
    if (state & Qt::WindowMinimized)
        return;  // it comes back as it was
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        m_window->setMinimumSize(0, 0);
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        m_window->setFixedSize(m_size);
    }
}

}  // namespace hokc
