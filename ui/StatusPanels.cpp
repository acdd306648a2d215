/*
 * Draws a row of sunken text panels laid out left to right by their widths, the last one stretched
 * to the widget's right edge. A text change repaints only that panel's rectangle. Painting copies
 * a pixmap cached for each panel size, palette, font and text, or draws the panel directly while
 * the painter is scaled down.
 */
#include "ui/StatusPanels.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace hokc {

namespace {
// This is both the space kept free at the top of the widget and the strip left blank at the right
// of each panel but the last.
constexpr int kGap = 2;  // between two panels and above them
}

StatusPanels::StatusPanels(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

StatusPanels::~StatusPanels() = default;

void StatusPanels::AddPanel(int width, const QString& text) {
    // Panels are only ever appended; a new one takes the next place to the right.
    m_panels.push_back({width, text});
    update();
}

QString StatusPanels::PanelText(int index) const {
    // An index out of range gives empty text, just as PanelWidth gives 0 for one.
    if (index < 0 || index >= PanelCount())
        return {};
    return m_panels[std::size_t(index)].Text;
}

int StatusPanels::PanelWidth(int index) const {
    return index >= 0 && index < PanelCount() ? m_panels[std::size_t(index)].Width : 0;
}

void StatusPanels::SetPanelText(int index, const QString& text) {
    if (index < 0 || index >= PanelCount())
        return;
    Panel& panel = m_panels[std::size_t(index)];
    // Setting the same text again costs no repaint.
    if (panel.Text == text)
        return;
    panel.Text = text;
    update(PanelRect(index));
}

QRect StatusPanels::PanelRect(int index) const {
    // Expects an index within range. With widths 100, 200 and 150 on a widget 500 wide and 20
    // high, the panels run from x 0 (98 wide), 100 (198 wide) and 300 (stretched to 200 wide),
    // each starting at y 2 and 18 high.
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += m_panels[std::size_t(i)].Width;
    const bool last = index == PanelCount() - 1;
    const int right = last ? width() : left + m_panels[std::size_t(index)].Width - kGap;
    return {left, kGap, right - left, height() - kGap};
}

void StatusPanels::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Unscaled, a panel is drawn once for each of its texts and copied from then on: laying out
    // and drawing the long hint anew was most of an answer's repaint. Scaled down (the canvas in
    // the scene) it is drawn, so that its lines stay one pixel wide.
    const bool copy = p.deviceTransform().type() <= QTransform::TxTranslate;
    for (int i = 0; i < PanelCount(); ++i) {
        const QRect r = PanelRect(i);
        // Panels outside the dirty area are skipped, so SetPanelText's update redraws just its own
        // panel.
        if (!event->rect().intersects(r))
            continue;
        if (copy)
            p.drawPixmap(r.topLeft(), PanelPixmap(i));
        else
            PaintPanel(p, i);
    }
}

QPixmap StatusPanels::PanelPixmap(int index) const {
    const QRect r = PanelRect(index);
    const qreal ratio = devicePixelRatioF();
    const QPalette& pal = palette();
    // The key holds no index or position, so panels of equal size, font, palette and text share
    // one pixmap.
    QString key = QStringLiteral("hokc-status-panel ") + QString::number(r.width()) +
                  QLatin1Char('x') + QString::number(r.height()) + QLatin1Char('@') +
                  QString::number(ratio) + QLatin1Char(' ') + font().key();
    for (QPalette::ColorRole role :
         {QPalette::Window, QPalette::Dark, QPalette::Light, QPalette::WindowText})
        key += QLatin1Char(' ') + QString::number(pal.color(role).rgba(), 16);
    key += QLatin1Char(' ') + m_panels[std::size_t(index)].Text;
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap((QSizeF(r.size()) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    {
        QPainter p(&pixmap);
        // PaintPanel works in widget coordinates through PanelRect; this shift makes the panel
        // land at the pixmap's origin.
        p.translate(-r.topLeft());
        PaintPanel(p, index);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void StatusPanels::PaintPanel(QPainter& p, int index) const {
    const QPalette& pal = palette();
    const QRect r = PanelRect(index);
    p.fillRect(r, pal.color(QPalette::Window));
    // Each panel is sunk by one pixel.
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.setFont(font());
    p.setPen(pal.color(QPalette::WindowText));
    // The text is centred on one line, inset 2 pixels from the sides and 1 from the top and
    // bottom.
    p.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextSingleLine,
               m_panels[std::size_t(index)].Text);
}

}  // namespace hokc
