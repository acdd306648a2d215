/*
 * Tests the main window at start-up: its panels, the hidden entry controls, fonts, glyphs and
 * caption colours, the desktop calls made at creation, and the message about a set-aside journal.
 * It also covers the deferred making of controls that are not on screen and Qt's Russian
 * translations. Most tests use WindowFixture's window and its helpers (Control, EditUser,
 * EditPassword, ChooseAboutItem, and the FakeDesktop call log). One test tears the fixture's
 * window down and builds its own, to catch the window before its start-up completes. Another waits
 * on PaintCounter until each caption has been painted, then counts pixels in a screen grab.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyleOption>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <filesystem>
#include <fstream>

#include "PaintCounter.h"
#include "WindowFixture.h"
#include "platform/SystemDurableFiles.h"
#include "ui/AboutBox.h"
#include "ui/ClassicGroupBox.h"
#include "ui/GlyphButton.h"
#include "ui/InstructionScreen.h"
#include "ui/QtRussian.h"

namespace hokc::test {
namespace {

using StartUpTest = WindowFixture;

// Qt's standard dialogs and buttons speak Russian: from the system's Qt on Linux, from inside the
// static program on Windows.
TEST(QtRussianTest, StandardButtonsSpeakRussian) {
    // InstallQtRussian adds translators as children of the application.
    ASSERT_TRUE(InstallQtRussian(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    // Every QTranslator child is removed and deleted, so tests run after this one see no
    // translation left behind.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

TEST_F(StartUpTest, WindowStartsInOperatorEntryWithNothingToType) {
    EXPECT_EQ(m_window->objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("НОКС - Матрицы Равена"));
    EXPECT_EQ(m_window->Exam().GetPhase(), phOperatorEntry);
    EXPECT_FALSE(m_window->Exam().ExamineeMode());

    // The expected list fixes both which panels are on the canvas and their child order.
    QStringList panels;
    for (QObject* child : m_window->Canvas()->children())
        panels << child->objectName();
    EXPECT_EQ(panels, (QStringList{QStringLiteral("PaPassword"), QStringLiteral("paInstr"),
                                   QStringLiteral("paTest")}));
    EXPECT_EQ(m_window->FrontPanel()->objectName(), QStringLiteral("PaPassword"));
    EXPECT_TRUE(m_window->FrontPanel()->isVisible());

    // The entry controls exist from the start but none of them is visible yet.
    for (const char* name :
         {"BtnEnter", "BtnExit", "GroupBoxUser", "GroupBoxPasswrd", "EditUser", "EditPassword"}) {
        QWidget* control = Control<QWidget>(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_FALSE(control->isVisible()) << name;
    }
    // Nothing on the canvas can take Enter or Space.
    QWidget* focused = FocusedControl();
    // A null focus passes, and so does a focus on a widget outside the canvas.
    EXPECT_TRUE(focused == nullptr || !m_window->Canvas()->isAncestorOf(focused));
}

// A journal found at start that cannot be replayed is set aside and named on the entry panel, in
// the window's language, with its line and why, over the panel from the first frame on.
TEST_F(StartUpTest, AJournalSetAsideAtStartIsNamedInRussianOnTheEntryPanel) {
    const std::filesystem::path folder(m_folder.path().toStdString());
    std::ofstream(folder / "K-1.journal", std::ios::binary)
        << "HOKC-Raven journal 2\n"
           "start\t2024-03-05T09:30:00.000@5000\tK-1\tПетров П.П.\n"
           "test\t2024-03-05T09:30:01.000@4000\n";
    // The hook receives the recorder. Recovery replays none (0), because the only journal cannot
    // be replayed and is set aside, renamed with .damaged as the label shows.
    CreateWindow({}, [](ResultsRecorder& recorder) {
        EXPECT_EQ(recorder.RecoverInterrupted(FakeKey()), 0);
        recorder.Flush();
    });
    auto* label = m_window->findChild<QLabel*>(QStringLiteral("SavingStateLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    // childAt returns the label itself only if nothing is stacked over it at that point, so this
    // fails if the canvas covers the label.
    EXPECT_EQ(m_window->childAt(label->geometry().center()), label) << "not under the canvas";
    EXPECT_EQ(label->text(),
              QStringLiteral("Журнал отложен, не прочитан: K-1.journal.damaged: строка 3: "
                             "невозможное показание часов: монотонный счёт 4000 мс идёт назад: "
                             "на 1000 мс меньше предыдущего"));
}

TEST_F(StartUpTest, CreationChangesTheDesktopInOrder) {
    // The fake desktop records each call as text in the order made, so this list pins both the
    // calls and their order.
    EXPECT_EQ(m_desktop->Calls(),
              (QStringList{QStringLiteral("PlaySound(ID_start)"),
                           QStringLiteral("LoadKeyboardLayout(00000409)"),
                           QStringLiteral("AppendSystemMenuItem(1025, О программе)"),
                           QStringLiteral("HideTaskbar()")}));
    EXPECT_TRUE(m_desktop->TaskbarHidden());
    ASSERT_EQ(m_desktop->MenuItems().size(), 1u);
    // The single system menu item must belong to this very window.
    EXPECT_EQ(m_desktop->MenuItems()[0].Window, m_window.get());

    QTimer* timer = m_window->Timer();
    EXPECT_EQ(timer->objectName(), QStringLiteral("Timer"));
    EXPECT_EQ(timer->interval(), 1200000);
    // The timer is made and configured at start but not yet running.
    EXPECT_FALSE(timer->isActive());

    EXPECT_FALSE(m_window->About()->isVisible());
    // Exactly one About box exists once the fixture's start-up has finished; the deferred test
    // below sees none before it.
    EXPECT_EQ(m_window->findChildren<AboutBox*>().size(), 1);
}

// What is not on screen at start-up is made after the first frame; an operator who starts at
// once, before it is made, loses no key and none goes astray. The keys are sent straight to the
// native window, as the platform delivers them, with no turn of the event loop in between.
TEST_F(StartUpTest, WhatWaitsForTheFirstFrameIsMadeWhenNeededSooner) {
    // The window is released before the recorder because it was handed the recorder's raw pointer.
    // Both are then rebuilt by hand, without the fixture's start-up, so the window can be examined
    // before its first frame.
    m_window.reset();
    m_recorder.reset();
    m_desktop = std::make_unique<FakeDesktop>();
    m_recorder =
        std::make_unique<ResultsRecorder>(std::filesystem::path(m_folder.path().toStdString()),
                                          m_settings, CreateSystemDurableFiles(), 7);
    m_window = std::make_unique<MainWindow>(*m_desktop, m_clock, m_settings, FakeKey(),
                                            FakeContent(), m_recorder.get());
    // Before show there are no line edits, no gbInstr and no About box: these are the parts made
    // after the first frame.
    EXPECT_EQ(m_window->Canvas()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(m_window->Canvas()->findChild<QWidget*>(QStringLiteral("gbInstr")), nullptr);
    EXPECT_TRUE(m_window->findChildren<AboutBox*>().isEmpty());
    EXPECT_FALSE(m_window->StartUpComplete());
    m_window->show();

    QWindow* native = m_window->windowHandle();
    ASSERT_NE(native, nullptr);
    // sendEvent delivers each key down and up synchronously to the native QWindow, so nothing is
    // queued and the event loop never runs between keys.
    auto press = [native](Qt::Key key, const QString& text = {}) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(native, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(native, &up);
    };
    auto type = [&press](const QString& text) {
        // For Latin letters, digits, '-', '.' and space, the Qt::Key value equals the upper-case
        // character code; for example 'a' gives Qt::Key_A.
        for (const QChar c : text)
            press(Qt::Key(c.toUpper().unicode()), QString(c));  // Latin letters, digits, signs
    };
    // The About box is still pending here, so Return must leave the phase at operator entry.
    press(Qt::Key_Return);  // before the About box's OK: nothing
    EXPECT_EQ(m_window->Exam().GetPhase(), phOperatorEntry);
    ChooseAboutItem();
    m_window->About()->OKButton()->click();
    // Closing the About box and typing into the entry fields has not yet made the instruction
    // controls.
    EXPECT_FALSE(m_window->Instruction()->ControlsMade());
    type(QStringLiteral("A-01"));
    press(Qt::Key_Return);
    // The window is not active yet: the control that will have the focus when it is.
    EXPECT_EQ(m_window->focusWidget(), EditPassword());
    type(QStringLiteral("Petrov P."));
    EXPECT_FALSE(m_window->Instruction()->ControlsMade());
    // This Return moves to the instruction phase, so the instruction controls must be made at this
    // point, on demand, before the first frame would have made them.
    press(Qt::Key_Return);

    ASSERT_EQ(m_window->Exam().GetPhase(), phInstruction);
    EXPECT_EQ(EditUser()->text(), QStringLiteral("A-01"));
    EXPECT_EQ(EditPassword()->text(), QStringLiteral("Petrov P."));
    EXPECT_EQ(m_window->FrontPanel()->objectName(), QStringLiteral("paInstr"));
    for (const char* name : {"gbInstr", "mInstruction", "paExample", "bbTest"})
        EXPECT_TRUE(Control<QWidget>(name)->isVisible()) << name;
    EXPECT_EQ(m_window->focusWidget(), Control<QWidget>("mInstruction"));
    // F1 from the instruction starts the test.
    press(Qt::Key_F1);
    EXPECT_EQ(m_window->Exam().GetPhase(), phTesting);
    // The digit key '3' answers task 1, which shows that keys reach the test screen in the same
    // synchronous run.
    type(QStringLiteral("3"));
    EXPECT_EQ(m_window->Exam().Task(1).Answer, 3);
    ASSERT_FALSE(m_window->Log().Lines().empty());
    EXPECT_NE(m_window->Log().Lines()[1].find("A-01"), std::string::npos);
    EXPECT_NE(m_window->Log().Lines()[1].find("Petrov P."), std::string::npos);
}

// Holds one control's expected look: its geometry relative to its parent, its font's pixel size,
// and its button text where it has one.
struct ControlLook {
    const char* Name;
    QRect Geometry;
    int PixelSize;
    QString Text;
};

TEST_F(StartUpTest, EntryControlsStandWhereTheFormPutsThem) {
    const QColor maroon(0x80, 0x00, 0x00);
    const ControlLook looks[] = {
        {"BtnEnter", QRect(272, 408, 145, 33), 16, QStringLiteral("Enter - Ввод")},
        {"BtnExit", QRect(528, 408, 145, 33), 16, QStringLiteral("Esc - Выход")},
        {"GroupBoxUser", QRect(303, 208, 338, 73), 16, {}},
        {"GroupBoxPasswrd", QRect(303, 296, 338, 73), 16, {}},
        {"EditUser", QRect(16, 28, 305, 28), 16, {}},
        {"EditPassword", QRect(16, 28, 305, 28), 16, {}},
    };
    // The two edits share one rectangle because each one's geometry is relative to its own group
    // box.
    for (const ControlLook& look : looks) {
        QWidget* control = Control<QWidget>(look.Name);
        ASSERT_NE(control, nullptr) << look.Name;
        EXPECT_EQ(control->geometry(), look.Geometry) << look.Name;
        EXPECT_EQ(control->font().pixelSize(), look.PixelSize) << look.Name;
        EXPECT_EQ(control->font().family(), QStringLiteral("MS Sans Serif")) << look.Name;
        // Each per-type check runs only when the control actually is that type.
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(button->text(), look.Text) << look.Name;
        }
        if (auto* box = qobject_cast<ClassicGroupBox*>(control)) {
            EXPECT_EQ(box->Caption(), QString()) << look.Name;
            EXPECT_EQ(box->CaptionColor(), maroon) << look.Name;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::black)) << look.Name;
        }
    }
    EXPECT_EQ(EditUser()->parentWidget()->objectName(), QStringLiteral("GroupBoxUser"));
    EXPECT_EQ(EditPassword()->parentWidget()->objectName(), QStringLiteral("GroupBoxPasswrd"));
}

// The field named EditPassword is the one masked; EditUser stays plain.
TEST_F(StartUpTest, NameFieldIsMaskedWithAsterisks) {
    QLineEdit* name = EditPassword();
    EXPECT_EQ(name->echoMode(), QLineEdit::Password);
    QStyleOptionFrame option;
    option.initFrom(name);
    // The style reports the mask character as its int code.
    EXPECT_EQ(name->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, name),
              int('*'));
    EXPECT_EQ(EditUser()->echoMode(), QLineEdit::Normal);
}

TEST_F(StartUpTest, ButtonGlyphsAreGreenAndRedCheckMarks) {
    auto* enter = Control<GlyphButton>("BtnEnter");
    auto* exit = Control<GlyphButton>("BtnExit");
    EXPECT_EQ(enter->Gap(), 12);
    EXPECT_EQ(exit->Gap(), 8);
    // Glyph(true) is the enabled glyph and Glyph(false) the greyed one.
    const QImage green = enter->Glyph(true).toImage();
    const QImage red = exit->Glyph(true).toImage();
    const QImage greyed = enter->Glyph(false).toImage();
    EXPECT_EQ(green.size(), QSize(18, 18));
    EXPECT_EQ(greyed.size(), QSize(18, 18));
    // A point on the stroke, and the transparent corner.
    EXPECT_EQ(green.pixelColor(7, 12).rgb(), QColor(0x00, 0x80, 0x00).rgb());
    EXPECT_EQ(red.pixelColor(7, 12).rgb(), QColor(0xFF, 0x00, 0x00).rgb());
    EXPECT_EQ(greyed.pixelColor(7, 12).rgb(), QColor(0x80, 0x80, 0x80).rgb());
    EXPECT_EQ(green.pixelColor(0, 0).alpha(), 0);
}

// The captions' colour as it reaches the screen: the pixels of the window's grab, not the palette.
TEST_F(StartUpTest, InstructionCaptionsReachTheScreenInMaroon) {
    const char* captions[] = {"stPicture", "stFragment", "gbInstr"};
    // The counter is installed before the examination starts so that the first paints of the
    // captions are counted.
    PaintCounter painted(m_window->Canvas());
    StartExamination();
    for (const char* name : captions)
        ASSERT_TRUE(painted.WaitForPaint(QLatin1String(name))) << name;
    // The pixels are read from the screen grab only after every caption has been painted, so they
    // show what reached the screen.
    const QImage grab = m_window->screen()->grabWindow(m_window->winId()).toImage();
    ASSERT_FALSE(grab.isNull());
    const QRgb maroon = qRgb(0x80, 0x00, 0x00);
    for (const char* name : captions) {
        SCOPED_TRACE(name);
        QWidget* caption = Control<QWidget>(name);
        // The caption's rectangle is mapped to window coordinates, matching the grab's origin.
        QRect area(caption->mapTo(m_window.get(), QPoint(0, 0)), caption->size());
        // For gbInstr only the top 20 rows are counted, because the box's body holds other
        // content.
        if (qstrcmp(name, "gbInstr") == 0)
            area.setHeight(20);  // the group box's caption only
        int maroonPixels = 0;
        int blackPixels = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb pixel = grab.pixel(x, y);
                maroonPixels += pixel == maroon ? 1 : 0;
                // A pixel counts as near black when its channels sum to less than 40. Any such
                // pixel in the area fails the test, which catches a caption drawn in black.
                blackPixels += qRed(pixel) + qGreen(pixel) + qBlue(pixel) < 40 ? 1 : 0;
            }
        }
        // More than 20 exact maroon pixels show that the caption was drawn in maroon and not
        // merely set so in the palette.
        EXPECT_GT(maroonPixels, 20);
        EXPECT_EQ(blackPixels, 0);
    }
}

}  // namespace
}  // namespace hokc::test
