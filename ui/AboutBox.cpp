#include "ui/AboutBox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "ui/ScreenStyle.h"

namespace hokc {

namespace {

// A raised inner bevel inside a lowered outer one, one pixel each.
class BevelPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette& p = palette();
        const QRect outer = rect().adjusted(0, 0, -1, -1);
        const QRect inner = outer.adjusted(1, 1, -1, -1);
        DrawFrame(painter, outer, p.color(QPalette::Dark), p.color(QPalette::Light));
        DrawFrame(painter, inner, p.color(QPalette::Light), p.color(QPalette::Dark));
    }

private:
    static void DrawFrame(QPainter& painter, const QRect& r, const QColor& topLeft,
                          const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
};

// A sunken line along the top edge.
class TopLineBevel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, 0, width() - 1, 0);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, 1, width() - 1, 1);
    }
};

// A label drawn over a copy of itself in the highlight colour, one pixel right and down.
class ShadowLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(rect().translated(1, 1), flags, text());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), flags, text());
    }
};

QLabel* MakeLabel(QLabel* label, const QString& name, const QString& text, QWidget* parent) {
    label->setParent(parent);
    label->setObjectName(name);
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A label sized to its text, standing at left, top.
QLabel* AutoSizeLabel(const QString& name, const QString& text, int left, int top,
                      Qt::Alignment alignment, QWidget* parent) {
    QLabel* label = MakeLabel(new QLabel, name, text, parent);
    label->setAlignment(alignment);
    label->adjustSize();
    label->move(left, top);
    return label;
}

QLabel* FixedLabel(QLabel* label, const QString& name, const QString& text, const QRect& geometry,
                   QWidget* parent) {
    MakeLabel(label, name, text, parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

}  // namespace

AboutBox::AboutBox(const QImage& appIcon, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setModal(false);
    setFixedSize(298, 225);
    setFont(PixelFont("MS Sans Serif", 11, false));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Closing the main window ends the program whether or not the box is shown.
    setAttribute(Qt::WA_QuitOnClose, false);
    // A box minimized together with the main window comes back with it.
    if (parent != nullptr)
        parent->window()->installEventFilter(this);

    auto* panel = new BevelPanel(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    panel->setGeometry(8, 8, 281, 185);

    auto* icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("AppIcon"));
    icon->setGeometry(12, 8, 32, 32);
    icon->setPixmap(QPixmap::fromImage(appIcon.scaled(32, 32)));

    QLabel* title = FixedLabel(new ShadowLabel, QStringLiteral("WebLabel"),
                               QStringLiteral("HOKC-Pавен"), QRect(56, 10, 185, 15), panel);
    title->setFont(PixelFont("MS Sans Serif", 11, true));
    title->setWordWrap(true);

    AutoSizeLabel(QStringLiteral("Label3"),
                  QStringLiteral("Диагностика ") + QLatin1Char('\n') +
                      QStringLiteral("образно-логического мышления") + QLatin1Char('\n') +
                      QLatin1Char('"') + QStringLiteral("Матрицы Равена") + QLatin1Char('"'),
                  69, 28, Qt::AlignHCenter | Qt::AlignTop, panel);
    AutoSizeLabel(QStringLiteral("Label1"), QStringLiteral(" Version 2.01"), 13, 76,
                  Qt::AlignLeft | Qt::AlignTop, panel);
    AutoSizeLabel(QStringLiteral("Label2"), QStringLiteral("Психологическая лаборатория"), 13, 95,
                  Qt::AlignLeft | Qt::AlignTop, panel);

    auto* bevel = new TopLineBevel(panel);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setGeometry(5, 120, 271, 2);

    FixedLabel(new QLabel, QStringLiteral("Label4"), QStringLiteral("Contact points are: "),
               QRect(16, 128, 250, 13), panel);
    FixedLabel(new QLabel, QStringLiteral("Label5"), QStringLiteral("ул. Примерная, д. 1"),
               QRect(16, 147, 250, 13), panel);
    FixedLabel(new QLabel, QStringLiteral("Label6"), QStringLiteral("lab@example.org"),
               QRect(8, 164, 250, 13), panel)
        ->setWordWrap(true);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setGeometry(111, 196, 75, 25);
    m_okButton->setDefault(true);
    setTabOrder(m_okButton, panel);
    m_okButton->setFocus();
    connect(m_okButton, &QPushButton::clicked, this, &AboutBox::OKButtonClick);
}

void AboutBox::ShowBox() {
    if (isVisible())
        return;
    show();
    // Centred with its frame. The window manager adds the frame a moment after the box is shown:
    // until then the main window's frame stands in for it, and the box is centred again once its
    // own is known.
    m_centreWhenFramed = !CentreOnScreen();
    m_okButton->setFocus();
    raise();
    activateWindow();
}

bool AboutBox::CentreOnScreen() {
    const QScreen* screen = this->screen();
    const QWindow* window = windowHandle();
    if (screen == nullptr || window == nullptr)
        return true;
    QMargins margins = window->frameMargins();
    const bool framed = !margins.isNull();
    if (!framed && parentWidget() != nullptr && parentWidget()->windowHandle() != nullptr)
        margins = parentWidget()->windowHandle()->frameMargins();
    QRect frame = geometry().marginsAdded(margins);
    frame.moveCenter(screen->geometry().center());
    move(frame.topLeft());
    return framed;
}

bool AboutBox::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowStateChange)
        KeepNormalState();
    if (m_centreWhenFramed && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        windowHandle() != nullptr && !windowHandle()->frameMargins().isNull()) {
        m_centreWhenFramed = false;
        CentreOnScreen();
    }
    return handled;
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && parentWidget() != nullptr &&
        watched == parentWidget()->window())
        KeepNormalState();
    return QDialog::eventFilter(watched, event);
}

void AboutBox::KeepNormalState() {
    // A window manager that offers the box minimize or maximize anyway: it comes back at once.
    // Where minimizing took the main window along (the main window is minimized too), both stay
    // until the main window is brought back, which the taskbar offers meanwhile; then the box
    // comes back too, whichever of the two the window manager reported minimized first.
    auto displaced = [this] {
        const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        return isVisible() && windowState() != Qt::WindowNoState &&
               !(isMinimized() && owner != nullptr && owner->isMinimized());
    };
    if (displaced()) {
        QMetaObject::invokeMethod(
            this,
            [this, displaced] {
                if (displaced())
                    showNormal();
            },
            Qt::QueuedConnection);
    }
}

void AboutBox::keyPressEvent(QKeyEvent* event) {
    // There is no cancel button: Esc does nothing.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AboutBox::OKButtonClick() {
    hide();
    emit okClicked();
}

}  // namespace hokc
