#include "ui/FlushSettler.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace hokc {

FlushSettler::FlushSettler(QWidget* window) : QObject(window), m_window(window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &FlushSettler::Settle);
    m_window->installEventFilter(this);
}

bool FlushSettler::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::UpdateRequest && !m_settling)
        m_idle.start();
    return false;
}

void FlushSettler::Settle() {
    if (!m_window->isVisible() || m_window->isMinimized())
        return;
    // The top right corner is the background of whichever panel is in front, right of the task
    // picture and above the task buttons: no answer or task switch paints it. Qt waits for the
    // server only before it paints over pixels it has sent and not yet waited for, so the corner
    // is sent (should the last wait have been elsewhere) and painted again, which waits; from then
    // on the corner alone is pending, and the next frame, painting other pixels, does not wait.
    const QPoint corner(m_window->width() - 1, 0);
    QWidget* under = m_window->childAt(corner);
    if (under == nullptr)
        under = m_window;
    const QRect pixel(under->mapFrom(m_window, corner), QSize(1, 1));
    m_settling = true;
    m_window->setProperty(kSettlingProperty, true);
    under->repaint(pixel);
    under->repaint(pixel);
    m_window->setProperty(kSettlingProperty, false);
    m_settling = false;
}

}  // namespace hokc
