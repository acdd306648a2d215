#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <vector>

class QPainter;

namespace hokc {

// A status bar of fixed-width panels, each with its text centred; the last panel reaches the
// right end. A new text repaints only its own panel.
class StatusPanels final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusPanels)

public:
    explicit StatusPanels(QWidget* parent = nullptr);
    ~StatusPanels() override;

    // Adds a panel of the given width with its text.
    void AddPanel(int width, const QString& text);
    int PanelCount() const { return int(m_panels.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    int PanelWidth(int index) const;
    QRect PanelRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap PanelPixmap(int index) const;
    void PaintPanel(QPainter& p, int index) const;

    struct Panel {
        int Width = 0;
        QString Text;
    };
    std::vector<Panel> m_panels;
};

}  // namespace hokc
