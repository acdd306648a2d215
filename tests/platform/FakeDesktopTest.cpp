/*
 * Tests FakeDesktop, a Desktop that records each call as a text line in call order and tracks
 * whether the taskbar is hidden. It keeps the appended system menu items and fires their callbacks
 * by command id. Its screen size is settable and starts at 1024x768, and MoveMouseTo scales the
 * mouse target against it.
 */
#include "platform/FakeDesktop.h"

#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace hokc {
namespace {

const QString kAbout = QStringLiteral("О программе");

TEST(FakeDesktop, RecordsEveryCallInOrder) {
    FakeDesktop desktop;
    QWidget window;
    desktop.PlaySound(QStringLiteral("ID_start"));
    desktop.LoadKeyboardLayout(QStringLiteral("00000409"));
    desktop.AppendSystemMenuItem(&window, 1025, kAbout, nullptr);
    desktop.HideTaskbar();
    EXPECT_TRUE(desktop.TaskbarHidden());
    MoveMouseTo(desktop, 1000, 120);
    desktop.ShowTaskbar();
    EXPECT_FALSE(desktop.TaskbarHidden());

    EXPECT_EQ(desktop.Calls(), QStringList({
                                   QStringLiteral("PlaySound(ID_start)"),
                                   QStringLiteral("LoadKeyboardLayout(00000409)"),
                                   QStringLiteral("AppendSystemMenuItem(1025, О программе)"),
                                   QStringLiteral("HideTaskbar()"),
                                   QStringLiteral("MouseEvent(63999, 10240)"),
                                   QStringLiteral("ShowTaskbar()"),
                               }));
    desktop.ClearCalls();
    EXPECT_TRUE(desktop.Calls().isEmpty());
}

TEST(FakeDesktop, TriggersTheSystemMenuCommandOfItsItem) {
    FakeDesktop desktop;
    QWidget window;
    // With no item appended, an id finds nothing and the call returns false.
    EXPECT_FALSE(desktop.TriggerSystemMenuCommand(1025));

    std::vector<int> delivered;
    desktop.AppendSystemMenuItem(&window, 1025, kAbout,
                                 [&delivered](int command) { delivered.push_back(command); });
    ASSERT_EQ(desktop.MenuItems().size(), 1u);
    EXPECT_EQ(desktop.MenuItems()[0].Window, &window);
    EXPECT_EQ(desktop.MenuItems()[0].Text, kAbout);

    // A different id neither matches nor calls the callback.
    EXPECT_FALSE(desktop.TriggerSystemMenuCommand(1024));
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(desktop.TriggerSystemMenuCommand(1025));
    // An item is not used up by a trigger; each trigger delivers once more.
    EXPECT_TRUE(desktop.TriggerSystemMenuCommand(1025));
    EXPECT_EQ(delivered, std::vector<int>({1025, 1025}));
}

TEST(FakeDesktop, MouseTargetFollowsTheScreenSize) {
    FakeDesktop desktop;
    EXPECT_EQ(desktop.ScreenSize(), QSize(1024, 768));
    desktop.SetScreenSize(QSize(1280, 720));
    MoveMouseTo(desktop, 1000, 120);
    desktop.SetScreenSize(QSize(800, 600));
    MoveMouseTo(desktop, 1000, 120);
    MoveMouseTo(desktop, 0, 0);
    // At 1280x720, 120 * 65535 / 720 = 10922.5 ties to the even 10922. At 800x600, 1000 * 65535 /
    // 800 = 81918.75 gives 81919, beyond 65535. SetScreenSize affects only later calls.
    EXPECT_EQ(desktop.Calls(), QStringList({QStringLiteral("MouseEvent(51199, 10922)"),
                                            QStringLiteral("MouseEvent(81919, 13107)"),
                                            QStringLiteral("MouseEvent(0, 0)")}));
}

TEST(FakeDesktop, VirtualKeyOfSyntheticEvents) {
    const FakeDesktop desktop;
    const QKeyEvent shiftOne(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier,
                             QStringLiteral("!"));
    const QKeyEvent keypadOne(QEvent::KeyPress, Qt::Key_1, Qt::KeypadModifier, QStringLiteral("1"));
    const QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    EXPECT_EQ(desktop.VirtualKey(shiftOne), 49);
    // The keypad modifier gives 97, not the main-row 49.
    EXPECT_EQ(desktop.VirtualKey(keypadOne), 97);
    // F1 carries no text and still maps, to 112.
    EXPECT_EQ(desktop.VirtualKey(f1), 112);
}

}  // namespace
}  // namespace hokc
