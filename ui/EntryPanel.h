#pragma once

#include <QWidget>

class QLineEdit;

namespace hokc {

class ClassicGroupBox;
class GlyphButton;

// The entry panel "PaPassword": the examinee's code and name with the Enter and Exit buttons. All
// its controls stay hidden until the About box's OK shows them. What the Enter action does is the
// main window's business; the panel only holds the controls and their looks.
// The controls are made on first need or by MakeControls: the fields' text layout is the program's
// first use of the fonts, which the empty panel of the first frame does without.
class EntryPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryPanel)

public:
    explicit EntryPanel(QWidget* parent = nullptr);

    // Makes the controls, hidden, unless they are there; every member that needs them calls it.
    void MakeControls();
    bool ControlsMade() const { return m_editPassword != nullptr; }

    // GroupBoxUser, GroupBoxPasswrd, BtnExit and BtnEnter become visible, in this order.
    void ShowControls();
    bool ControlsShown() const;

    // The panel's steps of the switch to examinee mode, each one its own step of the switch.
    void UnmaskName();
    void ClearFields();  // EditPassword, then EditUser
    void SetExamineeCaptions();

    QString Code() const;
    QString Name() const;
    bool BothFilled() const;  // blanks count as text
    void FocusCode();
    void FocusName();

    QLineEdit* EditUser();
    QLineEdit* EditPassword();
    GlyphButton* BtnEnter();
    GlyphButton* BtnExit();

signals:
    void enterClicked();
    void exitClicked();

private:
    GlyphButton* m_btnEnter = nullptr;
    GlyphButton* m_btnExit = nullptr;
    ClassicGroupBox* m_groupBoxUser = nullptr;
    QLineEdit* m_editUser = nullptr;
    ClassicGroupBox* m_groupBoxPasswrd = nullptr;
    QLineEdit* m_editPassword = nullptr;
};

}  // namespace hokc
