#include "ui/ClassicGroupBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "ui/ScreenStyle.h"

namespace hokc {

namespace {
constexpr int kCaptionLeft = 8;
}

ClassicGroupBox::ClassicGroupBox(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

ClassicGroupBox::~ClassicGroupBox() = default;

ClassicGroupBox* ClassicGroupBox::Create(QWidget* parent, const QString& name,
                                         const QRect& geometry, const QFont& font,
                                         const QString& caption) {
    auto* box = new ClassicGroupBox(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setFont(font);
    box->SetCaptionColor(kMaroon);
    box->SetCaption(caption);
    return box;
}

void ClassicGroupBox::SetCaption(const QString& caption) {
    if (caption == m_caption)
        return;
    // Not on screen (as at start-up): it is painted whole when shown, and measuring the caption
    // now would load the font before the window's first frame.
    if (!isVisible()) {
        m_caption = caption;
        return;
    }
    const QRect before = CaptionStrip();
    m_caption = caption;
    update(before.united(CaptionStrip()));
}

void ClassicGroupBox::SetCaptionColor(const QColor& color) {
    if (color == m_captionColor)
        return;
    m_captionColor = color;
    if (isVisible())
        update(CaptionStrip());
}

void ClassicGroupBox::SetKeepsFocus(bool keeps) {
    m_keepsFocus = keeps;
}

bool ClassicGroupBox::focusNextPrevChild(bool next) {
    if (m_keepsFocus && hasFocus())
        return true;
    return QWidget::focusNextPrevChild(next);
}

void ClassicGroupBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

QRect ClassicGroupBox::CaptionStrip() const {
    // The caption with the frame lines behind it, and a margin for glyphs that reach past their
    // advance; the rest of the top edge does not change with the caption.
    const QFontMetrics metrics(font());
    const int margin = metrics.averageCharWidth();
    return {kCaptionLeft - margin, 0, metrics.horizontalAdvance(m_caption) + 2 * margin,
            metrics.height() + 2};
}

void ClassicGroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics metrics(font());
    const int lineY = metrics.height() / 2;
    const QPalette& pal = palette();
    const int w = width();
    const int h = height();

    // Etched frame: a shadow line with a light line inside and under it.
    p.setPen(pal.color(QPalette::Dark));
    p.drawRect(0, lineY, w - 2, h - lineY - 2);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(1, lineY + 1, w - 3, lineY + 1);
    p.drawLine(1, lineY + 1, 1, h - 3);
    p.drawLine(0, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, lineY, w - 1, h - 1);

    if (!m_caption.isEmpty()) {
        const int textWidth = metrics.horizontalAdvance(m_caption);
        const QRect textRect(kCaptionLeft, 0, textWidth, metrics.height());
        p.fillRect(textRect, pal.color(backgroundRole()));
        p.setFont(font());
        p.setPen(m_captionColor);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_caption);
    }
}

}  // namespace hokc
