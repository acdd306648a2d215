#pragma once

#include <QAbstractButton>
#include <QColor>

class QPainter;
class QPixmap;

namespace hokc {

class SpeedButtonGroup;

// A button drawn in the classic raised style whose caption colour is its colour. In a group it
// has a down state: a click on an up button sets it down before the click is reported; a click on
// the down button releases it only where the group allows all up. Setting the down state from
// code never reports a click. Disabled, it is greyed and deaf to the mouse, but its down state and
// colour can still be set. Without a group it is a plain push button. It never takes the focus.
class SpeedButton final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpeedButton)

public:
    explicit SpeedButton(QWidget* parent = nullptr);
    ~SpeedButton() override;

    void SetGroup(SpeedButtonGroup* group);
    SpeedButtonGroup* Group() const { return m_group; }

    bool IsDownState() const { return m_down; }
    // As the group allows: up is refused for the down button of a group that never is all up.
    void SetDownState(bool down);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);

    // The group releases this button because another one went down.
    void ReleaseForGroup();

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override;

private:
    void ApplyDown(bool down);
    void PaintFace(QPainter& p) const;
    QPixmap FacePixmap() const;

    SpeedButtonGroup* m_group = nullptr;
    QColor m_color = Qt::black;
    bool m_down = false;
};

}  // namespace hokc
