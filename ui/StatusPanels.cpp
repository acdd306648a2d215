#include "ui/StatusPanels.h"

#include <QPaintEvent>
#include <QPainter>

namespace hokc {

namespace {
constexpr int kGap = 2;  // between two panels and above them
}

StatusPanels::StatusPanels(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

StatusPanels::~StatusPanels() = default;

void StatusPanels::AddPanel(int width, const QString& text) {
    m_panels.push_back({width, text});
    update();
}

QString StatusPanels::PanelText(int index) const {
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
    if (panel.Text == text)
        return;
    panel.Text = text;
    update(PanelRect(index));
}

QRect StatusPanels::PanelRect(int index) const {
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += m_panels[std::size_t(i)].Width;
    const bool last = index == PanelCount() - 1;
    const int right = last ? width() : left + m_panels[std::size_t(index)].Width - kGap;
    return {left, kGap, right - left, height() - kGap};
}

void StatusPanels::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.setFont(font());
    for (int i = 0; i < PanelCount(); ++i) {
        const QRect r = PanelRect(i);
        if (!event->rect().intersects(r))
            continue;
        p.fillRect(r, pal.color(QPalette::Window));
        // Each panel is sunk by one pixel.
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.setPen(pal.color(QPalette::WindowText));
        p.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextSingleLine,
                   m_panels[std::size_t(i)].Text);
    }
}

}  // namespace hokc
