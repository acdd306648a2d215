/*
 * Tests ContextMenuCommands, which gives a window one context menu shared by the window and its
 * child widgets. A right click or the menu key opens it, showing a separator and then each
 * appended item; triggering an item hands its command id to the item's callback. A guard callback,
 * read at each request, lets only Ctrl-modified requests open the menu, and the edit field's own
 * menu stays shut too. For creates the commands object once and Of only looks it up. The last test
 * checks that the default desktop, under the offscreen platform, accepts every call quietly and
 * still offers the menu item.
 */
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/ContextMenuCommands.h"
#include "platform/Desktop.h"

namespace hokc {
namespace {

// A non-ASCII label, compared by value with the action text.
const QString kAbout = QStringLiteral("О программе");

class ContextMenuTest : public testing::Test {
protected:
    // Both windows are shown before each test. The edit sits at 10,10, so RightClick's point (5,5)
    // in its own coordinates lands inside it.
    ContextMenuTest() {
        m_window.resize(400, 300);
        m_edit = new QLineEdit(&m_window);
        m_edit->setGeometry(10, 10, 200, 24);
        m_other.resize(200, 100);
        m_window.show();
        m_other.show();
    }
    // An ASSERT that fails returns before menu->close(), so a popup may still be open here;
    // closing it keeps the next test's OpenMenu from finding it.
    ~ContextMenuTest() override {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    }

    // A right click as the window system reports it, delivered as the application would.
    static void RightClick(QWidget* widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                           QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse) {
        // sendEvent delivers synchronously, so the tests read the active popup right after this
        // call without processing events.
        QContextMenuEvent event(reason, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)), modifiers);
        QApplication::sendEvent(widget, &event);
    }

    // Null when no popup is open or the popup is not a QMenu.
    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

    QWidget m_window;
    QLineEdit* m_edit = nullptr;
    QWidget m_other;
    // Command ids handed to the item callbacks, in delivery order.
    std::vector<int> m_delivered;
};

TEST_F(ContextMenuTest, RightClickAnywhereInTheWindowOffersTheItem) {
    ContextMenuCommands::For(&m_window)->Append(
        1025, kAbout, [this](int command) { m_delivered.push_back(command); });

    // Over the edit field too, which has a menu of its own.
    for (QWidget* target : {&m_window, static_cast<QWidget*>(m_edit)}) {
        RightClick(target);
        QMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        // Exactly two actions over the edit field as well, so the edit's own entries are not
        // merged into the menu.
        ASSERT_EQ(actions.size(), 2);
        EXPECT_TRUE(actions[0]->isSeparator());
        EXPECT_EQ(actions[1]->text(), kAbout);
        actions[1]->trigger();
        menu->close();
    }
    EXPECT_EQ(m_delivered, std::vector<int>({1025, 1025}));
}

TEST_F(ContextMenuTest, WhileGuardedOnlyCtrlOpensTheMenu) {
    bool guarded = false;
    ContextMenuCommands::For(&m_window)->Append(1025, kAbout, nullptr);
    // Of returns the object For created on the line above; the guard captures by reference, so
    // each case only flips the flag.
    ContextMenuCommands::Of(&m_window)->SetGuard([&guarded] { return guarded; });
    struct Case {
        bool Guarded;
        Qt::KeyboardModifiers Modifiers;
        QContextMenuEvent::Reason Reason;
        bool Opens;
    };
    const Case cases[] = {
        {false, Qt::NoModifier, QContextMenuEvent::Mouse, true},
        {false, Qt::ControlModifier, QContextMenuEvent::Mouse, true},
        {true, Qt::NoModifier, QContextMenuEvent::Mouse, false},
        {true, Qt::ShiftModifier | Qt::AltModifier, QContextMenuEvent::Mouse, false},
        {true, Qt::ControlModifier, QContextMenuEvent::Mouse, true},
        {true, Qt::ControlModifier | Qt::ShiftModifier, QContextMenuEvent::Mouse, true},
        // The menu key of the keyboard is held to the same rule.
        {true, Qt::NoModifier, QContextMenuEvent::Keyboard, false},
        {true, Qt::ControlModifier, QContextMenuEvent::Keyboard, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Guarded << " " << c.Modifiers.toInt() << " " << c.Reason);
        guarded = c.Guarded;
        // Over the edit field too: while guarded, its own menu stays shut as well.
        for (QWidget* target : {&m_window, static_cast<QWidget*>(m_edit)}) {
            RightClick(target, c.Modifiers, c.Reason);
            QWidget* popup = QApplication::activePopupWidget();
            // While guarded, Ctrl decides alone: Shift|Alt keeps the menu shut, Ctrl|Shift opens
            // it.
            EXPECT_EQ(popup != nullptr, c.Opens);
            if (popup != nullptr) {
                // The popup is the window's menu even when the click lands on the edit field.
                EXPECT_EQ(popup, ContextMenuCommands::Of(&m_window)->Menu());
                popup->close();
            }
        }
    }
}

TEST_F(ContextMenuTest, OtherWindowsKeepTheirOwnMenus) {
    ContextMenuCommands::For(&m_window)->Append(1025, kAbout, nullptr);
    RightClick(&m_other);
    EXPECT_EQ(OpenMenu(), nullptr);
}

TEST_F(ContextMenuTest, OneMenuPerWindowAndItGoesWithTheWindow) {
    auto* window = new QWidget;
    // Of never creates an object, so it gives null before the first For.
    EXPECT_EQ(ContextMenuCommands::Of(window), nullptr);
    ContextMenuCommands* commands = ContextMenuCommands::For(window);
    EXPECT_EQ(ContextMenuCommands::For(window), commands);
    EXPECT_EQ(ContextMenuCommands::Of(window), commands);
    commands->Append(1025, kAbout, nullptr);
    commands->Append(1026, QStringLiteral("x"), nullptr);
    // Four actions for two Append calls: a separator and the item for each call, as in the first
    // test.
    EXPECT_EQ(commands->Menu()->actions().size(), 4);
    delete window;
    // The filter left with the window: a right click elsewhere still works as before.
    RightClick(&m_other);
    EXPECT_EQ(OpenMenu(), nullptr);
}

// Offscreen is neither X11 nor Windows: the do-nothing desktop, which still offers the item.
TEST_F(ContextMenuTest, DefaultDesktopChangesNothingButOffersTheItem) {
    // A sound that is not there, and one whose file is missing: both skipped without a word.
    std::unique_ptr<Desktop> desktop = CreateDesktop([](QStringView name) {
        // Only ID_Finish resolves, and only to a missing file; every other name gets an empty
        // QUrl.
        return name == QLatin1String("ID_Finish")
                   ? QUrl::fromLocalFile(QStringLiteral("/nonexistent/finish.wav"))
                   : QUrl();
    });
    ASSERT_NE(desktop, nullptr);
    desktop->PlaySound(QStringLiteral("ID_start"));
    desktop->PlaySound(QStringLiteral("ID_Finish"));
    desktop->PlaySound(QStringLiteral("ID_Finish"));
    // Lets any queued sound work run inside the test.
    QCoreApplication::processEvents();
    desktop->LoadKeyboardLayout(QStringLiteral("00000419"));
    desktop->HideTaskbar();
    desktop->ShowTaskbar();
    MoveMouseTo(*desktop, 1000, 120);
    EXPECT_FALSE(desktop->ScreenSize().isEmpty());

    desktop->AppendSystemMenuItem(&m_window, 1025, kAbout,
                                  [this](int command) { m_delivered.push_back(command); });
    RightClick(m_edit);
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    // The last action is the item, after its separator.
    menu->actions().constLast()->trigger();
    EXPECT_EQ(m_delivered, std::vector<int>({1025}));

    const QKeyEvent shiftOne(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier);
    // The event carries no text; Shift+! still gives 49, the code of the 1 key.
    EXPECT_EQ(desktop->VirtualKey(shiftOne), 49);
}

}  // namespace
}  // namespace hokc
