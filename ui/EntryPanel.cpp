/*
 * Creates the panel's two captioned fields and two glyph buttons on demand and hands them to the
 * main window. The constructor leaves the panel empty. MakeControls creates everything once,
 * hidden, and every non-const accessor or action calls it first, so members can be used in any
 * order. ControlsMade checks the last pointer set, so it reports true only once all six exist.
 * Code, Name and BothFilled read empty while nothing is made and create nothing.
 */
#include "ui/EntryPanel.h"

#include <QLineEdit>
#include <QProxyStyle>

#include <limits>

#include "ui/ClassicGroupBox.h"
#include "ui/GlyphButton.h"
#include "ui/ScreenStyle.h"

namespace hokc {

namespace {

const QColor kGreen(0x00, 0x80, 0x00);

// The name field hides what is typed behind asterisks until the switch to examinee mode.
class AsteriskStyle final : public QProxyStyle {
public:
    // Only the password echo character changes to an asterisk; every other hint comes from the
    // base style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

ClassicGroupBox* MakeGroupBox(const QString& name, const QRect& geometry, QWidget* parent) {
    auto* box =
        ClassicGroupBox::Create(parent, name, geometry, PixelFont("MS Sans Serif", 16, false));
    // Hidden until ShowControls, so the panel's first frame shows only its background.
    box->hide();
    return box;
}

QLineEdit* MakeEdit(const QString& name, ClassicGroupBox* box) {
    auto* edit = new QLineEdit(box);
    edit->setObjectName(name);
    // The same place inside either box, below the caption cut into the box's top edge.
    edit->setGeometry(16, 28, 305, 28);
    edit->setFont(PixelFont("MS Sans Serif", 16, false));
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, Qt::black);
    edit->setPalette(palette);
    // The largest int removes QLineEdit's default limit of 32767 characters.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

GlyphButton* MakeButton(const QString& name, const QString& text, const QColor& glyphColour,
                        int gap, const QRect& geometry, QWidget* parent) {
    auto* button = new GlyphButton(text, glyphColour, gap, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setFont(PixelFont("MS Sans Serif", 16, false));
    QPalette palette = button->palette();
    // The text takes the palette's window text colour; the glyph colour is passed separately.
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::WindowText));
    button->setPalette(palette);
    button->hide();
    return button;
}

}  // namespace

EntryPanel::EntryPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PaPassword"));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

void EntryPanel::MakeControls() {
    if (ControlsMade())
        return;
    // Created in tab order, all hidden.
    m_btnEnter = MakeButton(QStringLiteral("BtnEnter"), QStringLiteral("Enter - Ввод"), kGreen, 12,
                            QRect(272, 408, 145, 33), this);
    m_btnExit = MakeButton(QStringLiteral("BtnExit"), QStringLiteral("Esc - Выход"), kRed, 8,
                           QRect(528, 408, 145, 33), this);
    m_groupBoxUser = MakeGroupBox(QStringLiteral("GroupBoxUser"), QRect(303, 208, 338, 73), this);
    m_editUser = MakeEdit(QStringLiteral("EditUser"), m_groupBoxUser);
    m_groupBoxPasswrd =
        MakeGroupBox(QStringLiteral("GroupBoxPasswrd"), QRect(303, 296, 338, 73), this);
    m_editPassword = MakeEdit(QStringLiteral("EditPassword"), m_groupBoxPasswrd);
    // Parented to the field so it is deleted along with it, since setStyle does not take ownership
    // of the style.
    auto* asterisks = new AsteriskStyle;
    asterisks->setParent(m_editPassword);
    m_editPassword->setStyle(asterisks);
    // Masked from the start; UnmaskName switches the echo back to normal.
    m_editPassword->setEchoMode(QLineEdit::Password);

    // Tab runs Enter, Exit, code field, name field.
    setTabOrder(m_btnEnter, m_btnExit);
    setTabOrder(m_btnExit, m_editUser);
    setTabOrder(m_editUser, m_editPassword);

    connect(m_btnEnter, &QPushButton::clicked, this, &EntryPanel::enterClicked);
    connect(m_btnExit, &QPushButton::clicked, this, &EntryPanel::exitClicked);
}

QLineEdit* EntryPanel::EditUser() {
    MakeControls();
    return m_editUser;
}

QLineEdit* EntryPanel::EditPassword() {
    MakeControls();
    return m_editPassword;
}

GlyphButton* EntryPanel::BtnEnter() {
    MakeControls();
    return m_btnEnter;
}

GlyphButton* EntryPanel::BtnExit() {
    MakeControls();
    return m_btnExit;
}

void EntryPanel::ShowControls() {
    MakeControls();
    m_groupBoxUser->show();
    m_groupBoxPasswrd->show();
    m_btnExit->show();
    m_btnEnter->show();
}

bool EntryPanel::ControlsShown() const {
    // Checks each control's own hidden flag, so the result does not depend on whether the panel
    // itself is shown.
    return ControlsMade() && !m_groupBoxUser->isHidden() && !m_groupBoxPasswrd->isHidden() &&
           !m_btnEnter->isHidden() && !m_btnExit->isHidden();
}

void EntryPanel::UnmaskName() {
    MakeControls();
    m_editPassword->setEchoMode(QLineEdit::Normal);
}

void EntryPanel::ClearFields() {
    MakeControls();
    m_editPassword->clear();
    m_editUser->clear();
}

void EntryPanel::SetExamineeCaptions() {
    MakeControls();
    m_groupBoxUser->SetCaption(QStringLiteral("Введите код обследуемого"));
    m_groupBoxPasswrd->SetCaption(QStringLiteral("Введите Фамилию И.О. обследуемого"));
}

QString EntryPanel::Code() const {
    // Returns empty before the controls exist instead of making them, since a const member cannot
    // call MakeControls.
    return ControlsMade() ? m_editUser->text() : QString();
}

QString EntryPanel::Name() const {
    return ControlsMade() ? m_editPassword->text() : QString();
}

bool EntryPanel::BothFilled() const {
    return !Code().isEmpty() && !Name().isEmpty();
}

void EntryPanel::FocusCode() {
    MakeControls();
    // OtherFocusReason marks the focus as set from code rather than by Tab or a click.
    m_editUser->setFocus(Qt::OtherFocusReason);
}

void EntryPanel::FocusName() {
    MakeControls();
    m_editPassword->setFocus(Qt::OtherFocusReason);
}

}  // namespace hokc
