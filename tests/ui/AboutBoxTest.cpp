/*
 * Runs the main window's About box through gtest cases built on WindowFixture, which supplies the
 * window, a recording desktop, menu and key helpers, and access to the exam phase and log. One
 * group of cases checks the box itself: how it shows, where it sits, its fixed layout and what
 * Esc, closing, minimizing and maximizing do to it. Another group checks what the box's OK button
 * does in each exam phase. A last case checks when a plain right click, rather than a Ctrl right
 * click, may open the menu that holds the About item.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "WindowFixture.h"
#include "ui/AboutBox.h"
#include "ui/ClassicGroupBox.h"

namespace hokc::test {
namespace {

using AboutBoxTest = WindowFixture;

// Shown from the menu, the box must be non-modal, parented to the main window, fixed in size and
// centred on its screen. A second choice must neither re-centre it nor create another box.
TEST_F(AboutBoxTest, AboutItemShowsOneCentredBoxAndAgainChangesNothing) {
    AboutBox* box = m_window->About();
    ChooseAboutItem();
    ASSERT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->parentWidget(), m_window.get());  // stays above the main window
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(box->size(), QSize(298, 225));
    EXPECT_EQ(box->minimumSize(), box->maximumSize());
    const QPoint screenCentre = box->screen()->geometry().center();
    // A tolerance of two pixels in Manhattan distance allows for the rounding of an odd frame
    // width or height when halved.
    EXPECT_LE((box->frameGeometry().center() - screenCentre).manhattanLength(), 2);

    // The box is moved off centre first, so that a re-centring on the second choice would show up
    // as a changed position.
    box->move(box->pos() + QPoint(40, 30));
    const QPoint moved = box->pos();
    ChooseAboutItem();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->pos(), moved);
    EXPECT_EQ(m_window->findChildren<AboutBox*>().size(), 1);
    // The main window stays usable.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AboutBoxTest, ControlsShowTheTitleDescriptionVersionAndContacts) {
    AboutBox* box = m_window->About();
    struct Row {
        const char* Name;
        QRect Geometry;  // empty size: sized to its text
        QString Text;
    };
    // A default-constructed QString is null, so rows written with {} skip the text check in the
    // loop. Label6 is checked on its own after the loop.
    const Row rows[] = {
        {"Panel2", QRect(8, 8, 281, 185), {}},
        {"AppIcon", QRect(12, 8, 32, 32), {}},
        {"WebLabel", QRect(56, 10, 185, 15), QStringLiteral("HOKC-Pавен")},
        {"Label3", QRect(69, 28, 0, 0),
         QStringLiteral("Диагностика \nобразно-логического мышления\n\"Матрицы Равена\"")},
        {"Label1", QRect(13, 76, 0, 0), QStringLiteral(" Version 2.01")},
        {"Label2", QRect(13, 95, 0, 0), {}},
        {"Bevel1", QRect(5, 120, 271, 2), {}},
        {"Label4", QRect(16, 128, 250, 13), QStringLiteral("Contact points are: ")},
        {"Label5", QRect(16, 147, 250, 13), {}},
        {"Label6", QRect(8, 164, 250, 13), {}},
    };
    for (const Row& row : rows) {
        auto* control = box->findChild<QWidget*>(QLatin1String(row.Name));
        ASSERT_NE(control, nullptr) << row.Name;
        // Label3, Label1 and Label2 have zero width and height, so only their top-left corner is
        // compared. Bevel1, at 271 by 2, is not empty and gets a full geometry check.
        if (row.Geometry.isEmpty()) {
            EXPECT_EQ(control->pos(), row.Geometry.topLeft()) << row.Name;
        } else {
            EXPECT_EQ(control->geometry(), row.Geometry) << row.Name;
        }
        if (!row.Text.isNull()) {
            // Only rows that carry text reach this cast, and each of those names a QLabel.
            EXPECT_EQ(qobject_cast<QLabel*>(control)->text(), row.Text) << row.Name;
        }
    }
    EXPECT_TRUE(box->findChild<QLabel*>(QStringLiteral("WebLabel"))->font().bold());
    // Sized to its text in the form font's stand-in, as in the layout, so that the description
    // stands under the title's centre.
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("Label3"))->size(), QSize(165, 39));
    // The icon's pixmap must match the 32 by 32 geometry listed for AppIcon in the table above.
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("AppIcon"))->pixmap().size(), QSize(32, 32));
    // The contact lines name nobody real.
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("Label6"))->text(),
              QStringLiteral("lab@example.org"));

    QPushButton* ok = box->OKButton();
    EXPECT_EQ(ok->objectName(), QStringLiteral("OKButton"));
    EXPECT_EQ(ok->geometry(), QRect(111, 196, 75, 25));
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
}

// Esc leaves the box open, and closing it only hides it. Neither changes the phase or shows the
// examinee controls. Only OK does that, even after the box has been reopened.
TEST_F(AboutBoxTest, EscDoesNothingAndClosingOnlyHides) {
    AboutBox* box = m_window->About();
    ChooseAboutItem();
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(m_window->isVisible());

    box->close();
    EXPECT_FALSE(box->isVisible());
    // The fixture starts in operator entry, and a close must leave it there.
    EXPECT_EQ(m_window->Exam().GetPhase(), phOperatorEntry);
    EXPECT_FALSE(Control<QWidget>("GroupBoxUser")->isVisible());
    EXPECT_FALSE(Control<QWidget>("BtnEnter")->isVisible());

    // Opened again, its OK works as on the first time.
    ChooseAboutItem();
    ClickOk();
    EXPECT_EQ(m_window->Exam().GetPhase(), phExamineeEntry);
}

// Minimized or maximized by a window manager that offers it, the box comes back as it was; one
// minimized with the main window (which takes it along) waits for the main window and comes back
// with it.
TEST_F(AboutBoxTest, TheBoxComesBackFromMinimizeAndMaximize) {
    AboutBox* box = m_window->About();
    ChooseAboutItem();
    for (const Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
        SCOPED_TRACE(int(state));
        box->setWindowState(state);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return box->windowState() == Qt::WindowNoState; }, 600000));
        EXPECT_TRUE(box->isVisible());
    }
    // The main window is minimized before the box, so that the box is minimized along with it.
    m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
    box->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->isMinimized());
    EXPECT_FALSE(m_desktop->TaskbarHidden());
    // Restoring only the main window must be enough to bring the box back to its normal state.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->windowState() == Qt::WindowNoState; }, 600000));
    EXPECT_TRUE(box->isVisible());
}

TEST_F(AboutBoxTest, FirstOkSwitchesToExamineeEntry) {
    ChooseAboutItem();
    // Calls are cleared first, so the list holds only what OK itself asks of the desktop. That
    // must be exactly one keyboard-layout load.
    m_desktop->ClearCalls();
    ClickOk();

    EXPECT_FALSE(m_window->About()->isVisible());
    for (const char* name :
         {"GroupBoxUser", "GroupBoxPasswrd", "BtnExit", "BtnEnter", "EditUser", "EditPassword"})
        EXPECT_TRUE(Control<QWidget>(name)->isVisible()) << name;
    EXPECT_EQ(m_window->Exam().GetPhase(), phExamineeEntry);
    EXPECT_TRUE(m_window->Exam().ExamineeMode());
    EXPECT_EQ(m_desktop->Calls(), QStringList{QStringLiteral("LoadKeyboardLayout(00000419)")});
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("HOKC - Тест Матрицы Равена"));
    EXPECT_EQ(Control<ClassicGroupBox>("GroupBoxUser")->Caption(),
              QStringLiteral("Введите код обследуемого"));
    EXPECT_EQ(Control<ClassicGroupBox>("GroupBoxPasswrd")->Caption(),
              QStringLiteral("Введите Фамилию И.О. обследуемого"));
    EXPECT_TRUE(EditUser()->text().isEmpty());
    EXPECT_TRUE(EditPassword()->text().isEmpty());
    // The name field shows plain text in this phase.
    EXPECT_EQ(EditPassword()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(FocusedControl(), EditUser());
    // Switching to examinee entry writes nothing to the log.
    EXPECT_TRUE(m_window->Log().Lines().empty());
}

// The second OK comes with a code but an empty name. It keeps the phase and the typed code, and
// puts the focus back in the code field.
TEST_F(AboutBoxTest, OkWithAFieldEmptyLeavesTheFocusInTheCodeField) {
    ChooseAboutItem();
    ClickOk();
    EditUser()->setText(QStringLiteral("K-7"));
    ChooseAboutItem();
    ClickOk();
    EXPECT_EQ(m_window->Exam().GetPhase(), phExamineeEntry);
    EXPECT_EQ(EditUser()->text(), QStringLiteral("K-7"));
    EXPECT_EQ(FocusedControl(), EditUser());
}

// F1 moves the examination from instruction to testing. OK then re-starts it at the instruction
// screen with the timer stopped, and adds two log lines, the last naming the examinee.
TEST_F(AboutBoxTest, OkDuringTheTestStartsAgainWithTheSameCodeAndName) {
    StartExamination(QStringLiteral("K-2"), QStringLiteral("Сидоров С.С."));
    Key(Qt::Key_F1);
    ASSERT_EQ(m_window->Exam().GetPhase(), phTesting);
    ASSERT_TRUE(m_window->Timer()->isActive());
    const std::size_t linesBefore = m_window->Log().Lines().size();

    ChooseAboutItem();
    ClickOk();
    EXPECT_EQ(m_window->Exam().GetPhase(), phInstruction);
    EXPECT_EQ(m_window->FrontPanel()->objectName(), QStringLiteral("paInstr"));
    EXPECT_FALSE(m_window->Timer()->isActive());
    ASSERT_EQ(m_window->Log().Lines().size(), linesBefore + 2);
    EXPECT_NE(m_window->Log().Lines().back().find("Сидоров С.С."), std::string::npos);
    EXPECT_EQ(EditUser()->text(), QStringLiteral("K-2"));
    // The code field is behind the instruction screen: it must not hold the focus.
    EXPECT_NE(FocusedControl(), EditUser());
    // The focus may rest on no widget at all, but never on a hidden one.
    EXPECT_TRUE(FocusedControl() == nullptr || FocusedControl()->isVisible());
}

// The way to the About box, and so to a re-start, is shut to plain right clicks while the
// examinee reads the instruction or works; the operator holds Ctrl.
TEST_F(AboutBoxTest, WhileTheExamineeWorksOnlyCtrlRightClickOpensTheMenu) {
    // Reports whether a right click with the given modifiers opened a popup menu. When one opens,
    // it checks that the About item is last and closes the menu.
    const auto rightClickOpensMenu = [this](Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, modifiers, QPoint(300, 200));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return false;
        EXPECT_EQ(menu->actions().constLast()->text(), QStringLiteral("О программе"));
        menu->close();
        return true;
    };
    // Ctrl right click must open the menu in every phase, and no right click may open the box.
    const auto check = [&](bool plainOpens) {
        SCOPED_TRACE(testing::Message() << "phase " << m_window->Exam().GetPhase());
        EXPECT_EQ(rightClickOpensMenu(Qt::NoModifier), plainOpens);
        EXPECT_TRUE(rightClickOpensMenu(Qt::ControlModifier));
        EXPECT_FALSE(m_window->About()->isVisible());
    };
    // The phases go in order: operator entry, examinee entry, instruction, testing and finished.
    // Plain right clicks are refused only in instruction and testing.
    check(true);
    ChooseAboutItem();
    ClickOk();
    check(true);
    EditUser()->setText(QStringLiteral("K-1"));
    EditPassword()->setText(QStringLiteral("Петров П.П."));
    Key(Qt::Key_Return);
    ASSERT_EQ(m_window->Exam().GetPhase(), phInstruction);
    check(false);
    Key(Qt::Key_F1);
    ASSERT_EQ(m_window->Exam().GetPhase(), phTesting);
    check(false);

    // Chosen with Ctrl held, the item opens the box as ever.
    QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, Qt::ControlModifier,
                      QPoint(300, 200));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Triggering the action directly stands for choosing the item from the open menu.
    menu->actions().constLast()->trigger();
    menu->close();
    EXPECT_TRUE(m_window->About()->isVisible());
    // Opening the box alone leaves the test running; only its OK re-starts it.
    m_window->About()->hide();
    EXPECT_EQ(m_window->Exam().GetPhase(), phTesting);

    // F1 during testing finishes the examination, and plain right clicks work again from then on.
    Key(Qt::Key_F1);
    ASSERT_EQ(m_window->Exam().GetPhase(), phFinished);
    check(true);
}

}  // namespace
}  // namespace hokc::test
