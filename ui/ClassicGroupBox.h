#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace hokc {

// A group box in the classic style: an etched frame with the caption, in the box's font and
// caption colour, cut into its top edge. A new caption repaints only where the captions stand.
class ClassicGroupBox final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClassicGroupBox)

public:
    explicit ClassicGroupBox(QWidget* parent = nullptr);
    ~ClassicGroupBox() override;

    // A box of the screens: its name, place and font, the caption in maroon.
    static ClassicGroupBox* Create(QWidget* parent, const QString& name, const QRect& geometry,
                                   const QFont& font, const QString& caption = {});

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    QColor CaptionColor() const { return m_captionColor; }
    void SetCaptionColor(const QColor& color);
    // A box that holds the focus keeps it on Tab, so the focus never wanders to a hidden panel.
    void SetKeepsFocus(bool keeps);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;

private:
    QRect CaptionStrip() const;

    QString m_caption;
    QColor m_captionColor = Qt::black;
    bool m_keepsFocus = false;
};

}  // namespace hokc
