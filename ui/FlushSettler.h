#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

namespace hokc {

// On X11 Qt hands a frame's pixels to the X server through shared memory and, before it paints
// over any of them again, waits for the server to have taken them: a round trip, which the next
// key's frame would pay. After each frame, once the event loop is idle, this repaints one pixel
// that answers and task switches never change, so that the wait happens then and the next frame
// finds nothing pending. Elsewhere it does nothing.
class FlushSettler final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlushSettler)

public:
    // Set on the window while the settling repaint runs, so that a frame probe can leave it out.
    static constexpr const char* kSettlingProperty = "hokcFlushSettling";

    explicit FlushSettler(QWidget* window);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Settle();

    QWidget* m_window;
    QTimer m_idle;
    bool m_settling = false;
};

}  // namespace hokc
