/*
 * Implements a classic raised or sunken button. Its group down state is kept in m_down, apart from
 * QAbstractButton's mouse-pressed state, and changes go through its SpeedButtonGroup: going down
 * releases the group's other buttons, and going up needs the group to allow all up. Every face is
 * painted by PaintFace. It draws straight onto the widget when the painter is scaled, and
 * otherwise into a pixmap shared through QPixmapCache under a key made of everything the face
 * depends on.
 */
#include "ui/SpeedButton.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include "ui/SpeedButtonGroup.h"

namespace hokc {

SpeedButton::SpeedButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

SpeedButton::~SpeedButton() = default;

bool SpeedButton::event(QEvent* event) {
    // The base class handles the event first; the attribute is set again afterwards, so a polish
    // cannot leave it cleared.
    const bool handled = QAbstractButton::event(event);
    // The style's polish (Fusion's) makes every button transparent, so that the box behind was
    // painted too at each repaint of the button; this one paints every pixel of its own.
    if (event->type() == QEvent::Polish)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return handled;
}

void SpeedButton::SetGroup(SpeedButtonGroup* group) {
    m_group = group;
    if (group)
        group->Add(this);
}

void SpeedButton::SetDownState(bool down) {
    // Without a group there is no down state. A request for the state the button already has
    // changes nothing and does not repaint.
    if (!m_group || down == m_down)
        return;
    if (!down && !m_group->AllowAllUp())
        return;
    ApplyDown(down);
}

void SpeedButton::ReleaseForGroup() {
    // This only ever sets the button up, so it never calls back into the group's ReleaseOthers.
    // That is why releasing the other buttons cannot loop.
    if (m_down)
        ApplyDown(false);
}

void SpeedButton::ApplyDown(bool down) {
    m_down = down;
    // The others are released before the repaint, which keeps at most one button of the group
    // down.
    if (down && m_group)
        m_group->ReleaseOthers(this);
    update();
}

void SpeedButton::SetColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void SpeedButton::nextCheckState() {
    // QAbstractButton runs this when a click completes, ahead of the clicked signal. A plain push
    // button without a group keeps no state.
    if (!m_group)
        return;
    if (!m_down)
        ApplyDown(true);
    else if (m_group->AllowAllUp())
        ApplyDown(false);
}

bool SpeedButton::hitButton(const QPoint& pos) const {
    // The whole rectangle counts as the button.
    return rect().contains(pos);
}

QSize SpeedButton::sizeHint() const {
    return {75, 25};
}

void SpeedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Unscaled, each face (size, state, colour, caption) is drawn once and copied from then on:
    // the caption's layout was most of an answer's repaint. Scaled down (the canvas in the scene)
    // it is drawn, so that its lines stay one pixel wide.
    if (p.deviceTransform().type() <= QTransform::TxTranslate)
        p.drawPixmap(0, 0, FacePixmap());
    else
        PaintFace(p);
}

QPixmap SpeedButton::FacePixmap() const {
    const qreal ratio = devicePixelRatioF();
    const QPalette& pal = palette();
    // The key holds every input of PaintFace. For a 75 x 25 black button that its group holds
    // down, not pressed by the mouse and enabled, at ratio 1, it begins "hokc-speed-button
    // 75x25@1", then the font key, then "101 ff000000".
    QString key = QStringLiteral("hokc-speed-button ") + QString::number(width()) +
                  QLatin1Char('x') + QString::number(height()) + QLatin1Char('@') +
                  QString::number(ratio) + QLatin1Char(' ') + font().key() + QLatin1Char(' ') +
                  QString::number(int(m_down)) + QString::number(int(isDown())) +
                  QString::number(int(isEnabled())) + QLatin1Char(' ') +
                  QString::number(m_color.rgba(), 16);
    for (QPalette::ColorRole role :
         {QPalette::Button, QPalette::Light, QPalette::Dark, QPalette::Shadow})
        key += QLatin1Char(' ') + QString::number(pal.color(role).rgba(), 16);
    key += QLatin1Char(' ') + text();
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // The pixmap is sized in device pixels: at ratio 2 a 75 x 25 button gets 150 x 50. PaintFace
    // fills all of it, so the uninitialised contents never show.
    pixmap = QPixmap((QSizeF(size()) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    {
        QPainter p(&pixmap);
        PaintFace(p);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void SpeedButton::PaintFace(QPainter& p) const {
    const QPalette& pal = palette();
    const QRect r = rect();
    const bool sunken = m_down || isDown();
    const int w = r.width();
    const int h = r.height();

    p.fillRect(r, pal.color(QPalette::Button));
    // While the mouse holds the button, the plain sunken face is shown instead of the dithered
    // one.
    if (m_down && !isDown()) {
        // A button held down by its group shows the classic dithered face.
        p.fillRect(r.adjusted(2, 2, -2, -2), QBrush(pal.color(QPalette::Light), Qt::Dense4Pattern));
    }

    const QColor light = pal.color(QPalette::Light);
    const QColor mid = pal.color(QPalette::Dark);
    const QColor dark = pal.color(QPalette::Shadow);
    // The top and left edges stop one pixel short of the far corners. Those corners therefore take
    // the bottom-right colour.
    auto frame = [&p](int x, int y, int fw, int fh, const QColor& topLeft,
                      const QColor& bottomRight) {
        p.setPen(topLeft);
        p.drawLine(x, y, x + fw - 2, y);
        p.drawLine(x, y, x, y + fh - 2);
        p.setPen(bottomRight);
        p.drawLine(x + fw - 1, y, x + fw - 1, y + fh - 1);
        p.drawLine(x, y + fh - 1, x + fw - 1, y + fh - 1);
    };
    // Two nested frames make the bevel. Sunken swaps the outer pair to shadow over light, and the
    // inner pair to dark over button colour.
    if (sunken) {
        frame(0, 0, w, h, dark, light);
        frame(1, 1, w - 2, h - 2, mid, pal.color(QPalette::Button));
    } else {
        frame(0, 0, w, h, light, dark);
        frame(1, 1, w - 2, h - 2, pal.color(QPalette::Button), mid);
    }

    p.setFont(font());
    // A sunken caption moves one pixel right and down, as if pressed in.
    const QRect textRect = sunken ? r.translated(1, 1) : r;
    if (isEnabled()) {
        p.setPen(m_color);
        p.drawText(textRect, Qt::AlignCenter, text());
    } else {
        // Disabled, the colour is ignored: a light copy offset by one pixel under a dark caption
        // gives an etched look.
        p.setPen(light);
        p.drawText(textRect.translated(1, 1), Qt::AlignCenter, text());
        p.setPen(mid);
        p.drawText(textRect, Qt::AlignCenter, text());
    }
}

}  // namespace hokc
