#include "ui/FrameProbe.h"

#include "ui/FlushSettler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace hokc {

FrameProbe::FrameProbe(QWidget* window) : QObject(window), m_window(window) {
    m_window->installEventFilter(this);
    WatchWindowHandle();
}

FrameProbe::~FrameProbe() = default;

void FrameProbe::WatchWindowHandle() {
    QWindow* handle = m_window->windowHandle();
    if (handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    if (m_handle)
        m_handle->installEventFilter(this);
}

bool FrameProbe::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (m_running) {
        // Only while a repaint runs: did it paint anything at all?
        if (type == QEvent::Paint)
            m_painted = true;
        return false;
    }
    if (watched == m_window) {
        if (type == QEvent::WinIdChange || type == QEvent::Show)
            WatchWindowHandle();
        if (type == QEvent::UpdateRequest)
            return RunAndReport(watched, event);
    } else if (watched == m_handle) {
        if (type == QEvent::Expose || type == QEvent::UpdateRequest)
            return RunAndReport(watched, event);
    }
    return false;
}

bool FrameProbe::RunAndReport(QObject* watched, QEvent* event) {
    m_running = true;
    m_painted = false;
    const TimePoint start = std::chrono::steady_clock::now();
    // The paint events go to the widgets inside the window; watch them all while this runs.
    QCoreApplication::instance()->installEventFilter(this);
    // Deliver the event now, through every filter and the window's own handling, then stamp; the
    // original delivery is dropped.
    QCoreApplication::sendEvent(watched, event);
    QCoreApplication::instance()->removeEventFilter(this);
    m_running = false;
    // The settling repaint of one unchanged pixel is no frame of the window's.
    if (m_painted && !m_window->property(FlushSettler::kSettlingProperty).toBool()) {
        m_lastFrameStart = start;
        m_lastFrameEnd = std::chrono::steady_clock::now();
        ++m_frames;
        if (m_onFrame)
            m_onFrame(m_lastFrameEnd);
    }
    return true;
}

}  // namespace hokc
