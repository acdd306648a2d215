#pragma once

#include <QGraphicsView>

class QGraphicsProxyWidget;

namespace hokc {

// Shows a fixed-size canvas widget at the top left of the window's client area. Where the area is
// smaller than the canvas, the whole canvas is scaled down uniformly so that nothing is cut off;
// it is never scaled up. Unscaled, the canvas is a plain child of the viewport, so that a change
// repaints only the widgets that changed; scaled, it is drawn through a proxy item of the scene,
// which repaints the bounding rectangle of all changes.
class ScaledCanvasView final : public QGraphicsView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScaledCanvasView)

public:
    // Takes ownership of canvas, whose size stays fixed from now on.
    ScaledCanvasView(QWidget* canvas, QWidget* parent = nullptr);

    QWidget* Canvas() const { return m_canvas; }
    double Scale() const { return m_scale; }
    // True while the canvas is shown through the scene (scaled down).
    bool CanvasInScene() const { return !m_direct; }

    // The scale for a client area of this size: at most 1, the same in both directions.
    static double ScaleFor(QSize canvas, QSize area);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateScale();
    void PlaceCanvas(bool direct);
    void MoveCanvasFocus(bool next);

    QWidget* m_canvas = nullptr;
    QGraphicsProxyWidget* m_proxy = nullptr;
    double m_scale = 1.0;
    bool m_direct = false;
};

}  // namespace hokc
