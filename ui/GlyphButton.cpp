/*
 * Draws the check-mark glyphs into small transparent pixmaps and paints a push button whose glyph
 * and caption are centred together as one block. The constructor makes both pixmaps once through
 * DrawCheck, and paintEvent picks one by the enabled state. paintEvent lays out glyph, gap and
 * text by hand and leaves the bevel and the focus frame to the style.
 */
#include "ui/GlyphButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace hokc {

namespace {

constexpr int kGlyphSize = 18;

// The mark is a closed polygon in pixel coordinates spanning x 2..16 and y 3..14, so even the
// layer moved one pixel down-right (up to 17, 15) stays inside the 18 x 18 pixmap.
QPainterPath CheckMarkPath() {
    QPainterPath path;
    path.moveTo(2, 9);
    path.lineTo(4, 7);
    path.lineTo(7, 10);
    path.lineTo(14, 3);
    path.lineTo(16, 5);
    path.lineTo(7, 14);
    path.closeSubpath();
    return path;
}

// Layers are painted in list order, so a later layer covers an earlier one where they overlap. The
// pixmap starts transparent, so only the mark's pixels show on the button.
QPixmap DrawCheck(const QList<std::pair<QPoint, QColor>>& layers) {
    QPixmap pixmap(kGlyphSize, kGlyphSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    for (const auto& [offset, colour] : layers) {
        painter.setBrush(colour);
        painter.drawPath(CheckMarkPath().translated(offset));
    }
    return pixmap;
}

}  // namespace

GlyphButton::GlyphButton(const QString& text, const QColor& glyphColour, int gap, QWidget* parent)
    : QPushButton(text, parent),
      m_glyph(CheckMark(glyphColour)),
      m_disabledGlyph(GreyedCheckMark()),
      m_gap(gap) {
    // Only a click acts; Enter belongs to the window's key handling.
    setAutoDefault(false);
}

QPixmap GlyphButton::CheckMark(const QColor& colour) {
    return DrawCheck({{QPoint(0, 0), colour}});
}

QPixmap GlyphButton::GreyedCheckMark() {
    // Embossed in the 16-colour way: white a pixel down-right, dark grey on top.
    return DrawCheck({{QPoint(1, 1), QColor(Qt::white)}, {QPoint(0, 0), QColor(0x80, 0x80, 0x80)}});
}

void GlyphButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const QPixmap& glyph = Glyph(isEnabled());
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int contentWidth = glyph.width() + m_gap + textWidth;
    // The block is centred as a whole, and integer division drops the odd pixel: a 100 px button
    // with glyph 18, gap 4 and text 40 has content 62 wide starting at x 19.
    QRect content((width() - contentWidth) / 2, 0, contentWidth, height());
    // The pressed button shifts glyph and text one pixel down-right together, as a sunken look.
    if (isDown())
        content.translate(1, 1);
    // The glyph is centred vertically: on a 24 px high button, (24 - 18) / 2 puts its top at y 3.
    painter.drawPixmap(content.left(), content.top() + (content.height() - glyph.height()) / 2,
                       glyph);
    const QRect textRect(content.left() + glyph.width() + m_gap, content.top(), textWidth,
                         content.height());
    // With TextShowMnemonic an ampersand marks an underlined shortcut letter instead of being
    // drawn. The enabled flag makes the style draw disabled text greyed.
    painter.drawItemText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                         palette(), isEnabled(), text(), QPalette::ButtonText);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame's rectangle comes from the style for this option, not from the content
        // rectangle, so it does not follow the pressed offset.
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

}  // namespace hokc
