#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace hokc {

// Keeps a top-level window's restored size fixed where the only way to tell the window manager
// "not resizable" is a minimum size equal to the maximum: restored, the window is held at its
// size; maximized (or full screen) the bounds are lifted so that it fills the work area. The
// bounds change only when the state does, so a window shown maximized is never fixed first
// (a window manager would then refuse to maximize it).
class FixedFrame final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FixedFrame)

public:
    FixedFrame(QWidget* window, QSize size);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();

    QWidget* m_window = nullptr;
    QSize m_size;
};

}  // namespace hokc
