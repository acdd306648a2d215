/*
 * Draws one image at its own size, centred in the widget, repainting only the part an update
 * touched. An opaque view paints the area around the image white itself, because the opaque-paint
 * attribute set here tells Qt not to clear the widget before painting.
 */
#include "ui/PictureView.h"

#include <QPaintEvent>
#include <QPainter>

namespace hokc {

PictureView::PictureView(bool opaque, QWidget* parent) : QWidget(parent), m_opaque(opaque) {
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

PictureView::~PictureView() = default;

void PictureView::SetPicture(const QImage& picture) {
    // The same picture again (one shared image) needs no repaint.
    if (picture.cacheKey() == m_picture.cacheKey())
        return;
    m_picture = picture;
    update();
}

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect area = rect();
    // The offset is half the spare room, rounded toward zero. A 120-wide picture in a 100-wide
    // area starts at x -10, so it is cut evenly on both sides.
    const QRect place(
        QPoint((area.width() - m_picture.width()) / 2, (area.height() - m_picture.height()) / 2),
        m_picture.size());
    if (m_opaque) {
        const QRegion around = QRegion(event->rect()).subtracted(place);
        for (const QRect& r : around)
            p.fillRect(r, Qt::white);
    }
    if (!m_picture.isNull()) {
        const QRect dirty = event->rect().intersected(place);
        if (!dirty.isEmpty())
            p.drawImage(dirty.topLeft(), m_picture, dirty.translated(-place.topLeft()));
    }
}

}  // namespace hokc
