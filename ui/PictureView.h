#pragma once

#include <QImage>
#include <QWidget>

namespace hokc {

// Shows one picture centred in its area, as it is (no scaling: whoever sets it scales it). An
// opaque view fills the area around the picture with white; a transparent one lets its parent
// show through the picture's transparent parts.
class PictureView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureView)

public:
    explicit PictureView(bool opaque, QWidget* parent = nullptr);
    ~PictureView() override;

    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    bool m_opaque;
};

}  // namespace hokc
