#pragma once

#include <QPixmap>
#include <QPushButton>

namespace hokc {

// A push button with a small picture left of its caption, the two centred together with a fixed
// gap between them. The glyph holds the normal picture and a greyed one for the disabled button.
class GlyphButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlyphButton)

public:
    GlyphButton(const QString& text, const QColor& glyphColour, int gap, QWidget* parent = nullptr);

    const QPixmap& Glyph(bool enabled) const { return enabled ? m_glyph : m_disabledGlyph; }
    int Gap() const { return m_gap; }

    // The check mark, 18 x 18 on a transparent background.
    static QPixmap CheckMark(const QColor& colour);
    static QPixmap GreyedCheckMark();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_glyph;
    QPixmap m_disabledGlyph;
    int m_gap = 0;
};

}  // namespace hokc
