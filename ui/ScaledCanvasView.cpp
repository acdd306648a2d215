#include "ui/ScaledCanvasView.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace hokc {

ScaledCanvasView::ScaledCanvasView(QWidget* canvas, QWidget* parent)
    : QGraphicsView(parent), m_canvas(canvas) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                   QPainter::SmoothPixmapTransform);
    setBackgroundRole(QPalette::Button);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);

    auto* scene = new QGraphicsScene(this);
    scene->setBackgroundBrush(palette().brush(QPalette::Button));
    m_canvas->setFixedSize(m_canvas->size());
    m_proxy = new QGraphicsProxyWidget;
    scene->addItem(m_proxy);
    m_proxy->setPos(0, 0);
    scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(m_canvas->size())));
    setScene(scene);
    // Unscaled until a resize asks for less.
    m_canvas->setParent(viewport());
    m_canvas->move(0, 0);
    m_canvas->show();
    m_direct = true;
    setFocusPolicy(Qt::NoFocus);
}

double ScaledCanvasView::ScaleFor(QSize canvas, QSize area) {
    if (canvas.isEmpty() || area.isEmpty())
        return 1.0;
    return std::min(
        {1.0, double(area.width()) / canvas.width(), double(area.height()) / canvas.height()});
}

bool ScaledCanvasView::event(QEvent* event) {
    // Tab and Shift+Tab go round the canvas's controls, as they would in a window of their own;
    // the scene alone would stop at the last one.
    if (event->type() == QEvent::KeyPress && !m_direct) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            MoveCanvasFocus(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QGraphicsView::event(event);
}

void ScaledCanvasView::MoveCanvasFocus(bool next) {
    QWidget* start = m_canvas->focusWidget() ? m_canvas->focusWidget() : m_canvas;
    QWidget* candidate = start;
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        const bool takesTab = (candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        if (candidate != m_canvas && takesTab && candidate->isVisible() && candidate->isEnabled()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    } while (candidate != start);
}

void ScaledCanvasView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    UpdateScale();
}

void ScaledCanvasView::UpdateScale() {
    const double scale = ScaleFor(m_canvas->size(), viewport()->size());
    if (scale != m_scale || transform().m11() != scale) {
        m_scale = scale;
        setTransform(QTransform::fromScale(scale, scale));
        // Whatever rounding leaves over must not scroll the canvas.
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    }
    PlaceCanvas(scale >= 1.0);
}

void ScaledCanvasView::PlaceCanvas(bool direct) {
    if (direct == m_direct)
        return;
    // The control that holds the focus within the canvas keeps it across the move.
    QWidget* focus = m_canvas->focusWidget();
    QWidget* appFocus = QApplication::focusWidget();
    const bool focused = appFocus == this || (appFocus && m_canvas->isAncestorOf(appFocus));
    m_direct = direct;
    if (direct) {
        m_proxy->setWidget(nullptr);
        m_canvas->setParent(viewport());
        m_canvas->move(0, 0);
        m_canvas->show();
        // The canvas's controls take the keys themselves; Tab goes round them as in any window.
        setFocusPolicy(Qt::NoFocus);
    } else {
        m_canvas->setParent(nullptr);
        m_proxy->setWidget(m_canvas);
        m_proxy->setPos(0, 0);
        // The canvas takes the keys that reach the view.
        scene()->setFocusItem(m_proxy);
        setFocusPolicy(Qt::StrongFocus);
    }
    if (!focused)
        return;
    if (!direct)
        setFocus();
    if (focus)
        focus->setFocus();
}

}  // namespace hokc
