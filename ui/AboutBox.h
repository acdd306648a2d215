#pragma once

#include <QDialog>
#include <QImage>

class QPushButton;

namespace hokc {

// The About box: title, description, version and contact lines. Modeless and created once; its
// OK is also the way into examinee entry, which the main window does on okClicked().
class AboutBox final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutBox)

public:
    AboutBox(const QImage& appIcon, QWidget* parent);

    // Makes the box visible, centred on the screen; a box already shown stays as it is.
    void ShowBox();

    QPushButton* OKButton() const { return m_okButton; }

signals:
    // OK was chosen; the box has hidden itself already.
    void okClicked();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OKButtonClick();
    // Centres the box with its frame; false while the frame is not known yet.
    bool CentreOnScreen();
    void KeepNormalState();

    QPushButton* m_okButton = nullptr;
    bool m_centreWhenFramed = false;
};

}  // namespace hokc
