#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QWidget;
class QWindow;

namespace hokc {

// Tells when a repaint of a top-level widget is done: Qt has painted the dirty widgets and
// flushed the window's backing store to the screen (or, on the offscreen platform, to memory).
// It watches the two events that make Qt repaint a window, the update request and the expose
// event, runs each one itself and reports its end if anything was painted during it. For the
// start-up measurement and the benchmarks; it changes nothing that is shown.
class FrameProbe final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FrameProbe)

public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit FrameProbe(QWidget* window);
    ~FrameProbe() override;

    // Called at the end of every frame, with the time it ended.
    void SetOnFrame(std::function<void(TimePoint)> onFrame) { m_onFrame = std::move(onFrame); }
    int Frames() const { return m_frames; }
    TimePoint LastFrameStart() const { return m_lastFrameStart; }
    TimePoint LastFrameEnd() const { return m_lastFrameEnd; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchWindowHandle();
    bool RunAndReport(QObject* watched, QEvent* event);

    QWidget* m_window = nullptr;
    QPointer<QWindow> m_handle;
    std::function<void(TimePoint)> m_onFrame;
    TimePoint m_lastFrameStart{};
    TimePoint m_lastFrameEnd{};
    int m_frames = 0;
    bool m_running = false;
    bool m_painted = false;
};

}  // namespace hokc
