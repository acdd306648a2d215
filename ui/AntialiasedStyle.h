#pragma once

#include <QProxyStyle>

namespace hokc {

// The application's style with antialiased lines. The screens were first drawn only through a
// graphics view whose antialiasing reached every line of their controls; a control drawn by the
// style that is now also drawn directly keeps that look with this style.
class AntialiasedStyle final : public QProxyStyle {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AntialiasedStyle)

public:
    AntialiasedStyle();
    ~AntialiasedStyle() override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
};

}  // namespace hokc
