/*
 * Wraps the application's current style so that every primitive, control and complex control is
 * drawn with antialiasing on. Each of the three draw calls sets the hint through a scoped guard
 * and passes the call to the proxied style. When the call returns, the guard puts back the
 * painter's earlier hint, so the painter keeps its own setting for other drawing.
 */
#include "ui/AntialiasedStyle.h"

#include <QApplication>
#include <QPainter>

namespace hokc {

namespace {

class Antialiased final {
public:
    explicit Antialiased(QPainter* painter)
        : m_painter(painter), m_was(painter->testRenderHint(QPainter::Antialiasing)) {
        m_painter->setRenderHint(QPainter::Antialiasing);
    }
    ~Antialiased() { m_painter->setRenderHint(QPainter::Antialiasing, m_was); }
    Antialiased(const Antialiased&) = delete;
    Antialiased& operator=(const Antialiased&) = delete;

private:
    QPainter* m_painter;
    bool m_was;
};

}  // namespace

// Proxies a new style made from the name of the style in use at construction, so it must be built
// after that style is set.
AntialiasedStyle::AntialiasedStyle() : QProxyStyle(QApplication::style()->name()) {}

AntialiasedStyle::~AntialiasedStyle() = default;

void AntialiasedStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                     QPainter* painter, const QWidget* widget) const {
    Antialiased on(painter);
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AntialiasedStyle::drawControl(ControlElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
    Antialiased on(painter);
    QProxyStyle::drawControl(element, option, painter, widget);
}

void AntialiasedStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const {
    Antialiased on(painter);
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

}  // namespace hokc
