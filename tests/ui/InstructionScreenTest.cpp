/*
 * Tests InstructionScreen on its own, hosted in a plain 1024 by 749 widget and given a made-up
 * example picture. The fixture makes the controls only after the host is shown and active. The
 * tests check each control's place, parent, font and colours, and the 21 instruction lines. They
 * also check that only bbTest emits startTestRequested, that the example picture is drawn
 * unscaled, and the end screen and the way back from it. Throughout, the memo keeps the focus and
 * ignores typing.
 */
#include <gtest/gtest.h>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include "ui/ClassicGroupBox.h"
#include "ui/InstructionMemo.h"
#include "ui/InstructionScreen.h"
#include "ui/PictureView.h"
#include "ui/SpeedButton.h"

namespace hokc {
namespace {

// The lines are compared exactly, including trailing spaces, blank lines and the hyphen that
// splits a word across two lines, so any change to the screen's text must be copied here.
const QStringList kInstruction = {
    QStringLiteral(
        "Вам необходимо прорешать 60 заданий. Каждое задание включает в себя рисунок, из которого"),
    QStringLiteral(
        "удален фрагмент, и набор фрагментов - вариантов ответа. Вам необходимо просмотреть все "),
    QStringLiteral(
        "варианты фрагментов и выбрать тот, который соответствует рисунку. Каждое задание имеет"),
    QStringLiteral(
        "только одно правильное решение. Задания расположены по степени возрастания сложности."),
    QStringLiteral(""),
    QStringLiteral("Для ответа с помощью \"мыши\" либо клавиш клавиатуры выберете номер варианта "
                   "фрагмента на"),
    QStringLiteral(
        "панели [Выбор ответа], который соответствует рисунку задания. Вы всегда можете изменить"),
    QStringLiteral(
        "свой выбор. Для перехода к следующему заданию используйте клавишу [Enter] или кнопку"),
    QStringLiteral(
        "[Enter-Переход]. Вы можете пропускать задания (важно время выполнения теста). Используя"),
    QStringLiteral(
        "кнопки на панели [Выбор задания], Вы можете всегда вернуться к любому заданию и попыта-"),
    QStringLiteral("ться решить его вновь."),
    QStringLiteral(""),
    QStringLiteral(
        "Помните, Вы должны работать быстро и решить правильно как можно большее число заданий! В"),
    QStringLiteral(
        "тесте контролируется общее время выполнения и число правильно решенных задач. Когда Вы"),
    QStringLiteral(
        "закончите решение заданий, нажмите на клавишу [F1] или кнопку [F1-Завершение теста]."),
    QStringLiteral(""),
    QStringLiteral(
        "В приведенном ниже примере из рисунка удален фрагмент. Сопоставление представленных "),
    QStringLiteral("вариантов указывает, что только 3-й фрагмент соответствует рисунку."),
    QStringLiteral(""),
    QStringLiteral(
        "Если Вы готовы, нажмите на клавишу [F1] или кнопку [F1-Тест] и приступайте к решению"),
    QStringLiteral("заданий. С нажатием [F1] начинается отсчет времени выполнения теста."),
};

// Seven lines, the first two empty, compared as exactly as the instruction.
const QStringList kEnd = {
    QStringLiteral(""),
    QStringLiteral(""),
    QStringLiteral("Тест закончен. Спасибо за работу."),
    QStringLiteral(""),
    QStringLiteral("Спокойно сидите в кресле, пока не получите новых инструкций от психолога."),
    QStringLiteral(""),
    QStringLiteral("Внимание! Просьба не разговаривать и не вертеться."),
};

const QColor kMaroon(128, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

// Same size as Image1: white with one black 20 by 20 square at 100, 50, so single pixels show
// whether the picture was scaled or moved.
QImage FakeExample() {
    QImage picture(385, 280, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(100, 50, 20, 20, Qt::black);
    return picture;
}

class InstructionScreenTest : public ::testing::Test {
protected:
    InstructionScreenTest() {
        host.resize(1024, 749);
        // The host is the screen's Qt parent and deletes it with itself.
        screen = new InstructionScreen(&FakeExample, &host);
        screen->setGeometry(0, 0, 1024, 749);
        host.show();
        host.activateWindow();
        // The focus checks in the tests depend on the host being the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host, 600000));
        // Made on a screen already shown, as when the window needs it before its turn.
        EXPECT_FALSE(screen->ControlsMade());
        screen->MakeControls();
    }
    template <typename T>
    T* Find(const QString& name) const {
        // EXPECT_NE records a failure naming the widget, but the function still returns, possibly
        // null.
        T* widget = screen->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    InstructionMemo* Memo() const { return Find<InstructionMemo>(QStringLiteral("mInstruction")); }
    QString Caption() const { return Find<ClassicGroupBox>(QStringLiteral("gbInstr"))->Caption(); }
    QWidget* Example() const { return Find<QWidget>(QStringLiteral("paExample")); }
    std::vector<Qt::Alignment> Alignments() const {
        std::vector<Qt::Alignment> result;
        // One alignment per text block, that is, per line of the memo's text.
        for (QTextBlock b = Memo()->document()->begin(); b.isValid(); b = b.next())
            result.push_back(b.blockFormat().alignment());
        return result;
    }
    void ExpectInstruction() const {
        EXPECT_EQ(Caption(), QStringLiteral("Инструкция"));
        EXPECT_EQ(Memo()->Lines(), kInstruction);
        EXPECT_EQ(Memo()->font().family(), QStringLiteral("Courier New"));
        EXPECT_EQ(Memo()->font().pixelSize(), 19);
        EXPECT_FALSE(Memo()->font().bold());
        // The instruction takes the screen's own text colour; the end screen sets blue instead.
        EXPECT_EQ(Memo()->palette().color(QPalette::Text),
                  screen->palette().color(QPalette::WindowText));
        for (Qt::Alignment a : Alignments())
            EXPECT_EQ(a & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        EXPECT_TRUE(Example()->isVisible());
    }

    QWidget host;
    InstructionScreen* screen = nullptr;
};

struct Placement {
    const char* name;
    const char* parent;
    QRect geometry;
};

// Each geometry is relative to the parent named beside it, so paExample's children are measured
// from paExample, not from the screen.
TEST_F(InstructionScreenTest, ControlsStandWhereTheFormPutsThem) {
    const Placement placements[] = {
        {"gbInstr", "paInstr", {2, 2, 1018, 343}},
        {"mInstruction", "gbInstr", {8, 24, 1001, 311}},
        {"paExample", "paInstr", {0, 352, 1025, 393}},
        {"Image1", "paExample", {160, 3, 385, 280}},
        {"stPicture", "paExample", {48, 98, 91, 31}},
        {"stFragment", "paExample", {24, 210, 120, 31}},
        {"GroupBox1", "paExample", {160, 292, 385, 93}},
        {"GroupBox2", "paExample", {582, 25, 358, 104}},
        {"BitBtn96", "paExample", {712, 153, 201, 30}},
        {"BitBtn1", "paExample", {552, 359, 150, 26}},
        {"bbTest", "paExample", {840, 337, 145, 40}},
        {"BitBtn68", "GroupBox1", {40, 28, 57, 24}},
        {"BitBtn70", "GroupBox1", {120, 28, 57, 24}},
        {"BitBtn72", "GroupBox1", {208, 28, 57, 24}},
        {"BitBtn74", "GroupBox1", {296, 28, 57, 24}},
        {"BitBtn69", "GroupBox1", {40, 60, 57, 24}},
        {"BitBtn71", "GroupBox1", {120, 60, 57, 24}},
        {"BitBtn73", "GroupBox1", {208, 60, 57, 24}},
        {"BitBtn75", "GroupBox1", {296, 60, 57, 24}},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        QWidget* w = Find<QWidget>(QString::fromLatin1(p.name));
        EXPECT_EQ(w->geometry(), p.geometry);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(p.parent));
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_EQ(screen->objectName(), QStringLiteral("paInstr"));

    struct Look {
        const char* name;
        const char* family;
        int pixels;
        bool bold;
    };
    // BitBtn68 alone stands for the eight answer buttons here; their captions and state are
    // checked below.
    const Look looks[] = {
        {"gbInstr", "Arial", 19, false},
        {"mInstruction", "Courier New", 19, false},
        {"stPicture", "Times New Roman", 24, false},
        {"stFragment", "Times New Roman", 24, false},
        {"GroupBox1", "Arial", 16, true},
        {"GroupBox2", "Arial", 16, true},
        {"BitBtn96", "Times New Roman", 19, true},
        {"BitBtn1", "Times New Roman", 19, true},
        {"bbTest", "Times New Roman", 24, true},
        {"BitBtn68", "MS Sans Serif", 16, true},
    };
    for (const Look& l : looks) {
        SCOPED_TRACE(l.name);
        const QFont font = Find<QWidget>(QString::fromLatin1(l.name))->font();
        EXPECT_EQ(font.family(), QString::fromLatin1(l.family));
        EXPECT_EQ(font.pixelSize(), l.pixels);
        EXPECT_EQ(font.bold(), l.bold);
    }
    for (const char* box : {"gbInstr", "GroupBox1", "GroupBox2"})
        EXPECT_EQ(Find<ClassicGroupBox>(QString::fromLatin1(box))->CaptionColor(), kMaroon);
    EXPECT_EQ(Find<ClassicGroupBox>(QStringLiteral("GroupBox1"))->Caption(),
              QStringLiteral("Выбор ответа"));
    EXPECT_EQ(Find<ClassicGroupBox>(QStringLiteral("GroupBox2"))->Caption(),
              QStringLiteral("Выбор задания (Первые 20 заданий теста)"));
    EXPECT_EQ(Find<QLabel>(QStringLiteral("stPicture"))->text(), QStringLiteral("Рисунок"));
    EXPECT_EQ(Find<QLabel>(QStringLiteral("stFragment"))->text(), QStringLiteral("Фрагменты"));
    EXPECT_EQ(Find<QLabel>(QStringLiteral("stPicture"))->palette().color(QPalette::WindowText),
              kMaroon);

    struct Action {
        const char* name;
        QString caption;
        bool enabled;
    };
    // On the example the finish and next buttons are disabled; only bbTest can be pressed.
    const Action actions[] = {{"BitBtn96", QStringLiteral("F1-Завершение теста"), false},
                              {"BitBtn1", QStringLiteral("Enter-Переход"), false},
                              {"bbTest", QStringLiteral("F1 - Тест"), true}};
    for (const Action& a : actions) {
        SCOPED_TRACE(a.name);
        auto* b = Find<SpeedButton>(QString::fromLatin1(a.name));
        EXPECT_EQ(b->text(), a.caption);
        EXPECT_EQ(b->isEnabled(), a.enabled);
        EXPECT_EQ(b->Color(), kMaroon);
    }

    // Indexed by option number minus one. The first four names are the top row, at y 28, and the
    // last four the second row, at y 60.
    const char* answers[] = {"BitBtn68", "BitBtn70", "BitBtn72", "BitBtn74",
                             "BitBtn69", "BitBtn71", "BitBtn73", "BitBtn75"};
    for (int option = 1; option <= 8; ++option) {
        SCOPED_TRACE(option);
        auto* b = Find<SpeedButton>(QString::fromLatin1(answers[option - 1]));
        EXPECT_EQ(b->text(), QString::number(option));
        // Option 3 is red, the fragment the instruction names as the example's answer, and options
        // 7 and 8 are disabled.
        EXPECT_EQ(b->Color(), option == 3 ? kRed : kBlack);
        EXPECT_EQ(b->isEnabled(), option <= 6);
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    }
    auto* tasks = Find<QWidget>(QStringLiteral("GroupBox2"));
    const QList<SpeedButton*> mockTasks = tasks->findChildren<SpeedButton*>();
    ASSERT_EQ(mockTasks.size(), 20);
    for (SpeedButton* b : mockTasks) {
        const int k = b->text().toInt();
        SCOPED_TRACE(k);
        // Ten buttons to a row, 32 pixels apart. For button 13, (13 - 1) % 10 is 2 and (13 - 1) /
        // 10 is 1, giving x 24 + 64 = 88 and y 33 + 32 = 65.
        EXPECT_EQ(b->geometry(), QRect(24 + 32 * ((k - 1) % 10), 33 + 32 * ((k - 1) / 10), 28, 26));
        EXPECT_EQ(b->font().pixelSize(), 21);
        EXPECT_TRUE(b->font().bold());
        // The caption plus three pixels on each side must fit within the button's width.
        EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 2 * 3, b->width());
        // Only task 1 is red; the other nineteen take the screen's text colour.
        EXPECT_EQ(b->Color(), k == 1 ? kRed : screen->palette().color(QPalette::WindowText));
    }
}

TEST_F(InstructionScreenTest, MemoHoldsThe21LinesReadOnlyAndScrollable) {
    screen->ShowInstruction();
    ExpectInstruction();
    InstructionMemo* memo = Memo();
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->palette().color(QPalette::Base), QColor(Qt::white));
    // Every line of the text is one line on the screen: the memo is wide enough for 88 chars.
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        EXPECT_LE(b.layout()->lineCount(), 1) << b.text().toStdString();
    // A positive maximum means the 21 lines overflow the memo's height, so it can scroll.
    EXPECT_GT(memo->verticalScrollBar()->maximum(), 0);

    EXPECT_EQ(QApplication::focusWidget(), memo);
    // None of these keys changes the read-only text, which the check below compares with the
    // original lines.
    QTest::keyClicks(memo, QStringLiteral("abc"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClick(memo, Qt::Key_Delete);
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->Lines(), kInstruction);
    QTest::keyClick(memo, Qt::Key_PageDown);
    // PageDown still scrolls the read-only memo.
    EXPECT_GT(memo->verticalScrollBar()->value(), 0);
    // The memo takes Tab itself: the focus stays.
    QTest::keyClick(memo, Qt::Key_Tab);
    QTest::keyClick(memo, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), memo);
}

TEST_F(InstructionScreenTest, OnlyBbTestStartsTheTest) {
    screen->ShowInstruction();
    QSignalSpy starts(screen, &InstructionScreen::startTestRequested);
    const QList<SpeedButton*> buttons = Example()->findChildren<SpeedButton*>();
    // The 8 answer buttons, the 20 task buttons and the 3 action buttons.
    ASSERT_EQ(buttons.size(), 8 + 20 + 3);
    for (SpeedButton* b : buttons) {
        if (b->objectName() == QStringLiteral("bbTest"))
            continue;
        const QColor before = b->Color();
        QTest::mouseClick(b, Qt::LeftButton);
        // Clicking changes no button's colour and leaves none held down.
        EXPECT_EQ(b->Color(), before) << b->objectName().toStdString();
        EXPECT_FALSE(b->IsDownState());
    }
    EXPECT_EQ(starts.count(), 0);
    ExpectInstruction();
    EXPECT_EQ(QApplication::focusWidget(), Memo());

    // Enter and Space reach the memo, which has the focus, and start nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(starts.count(), 0);

    // A mouse click on bbTest starts the test exactly once, and the focus stays in the memo.
    QTest::mouseClick(Find<QWidget>(QStringLiteral("bbTest")), Qt::LeftButton);
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), Memo());
}

TEST_F(InstructionScreenTest, ExamplePictureIsShownUnscaled) {
    const QImage drawn = Find<QWidget>(QStringLiteral("Image1"))->grab().toImage();
    ASSERT_EQ(drawn.size(), QSize(385, 280));
    // Inside the square stays black. One pixel right of its last column at x 119, and one pixel up
    // and left of its corner, stay white, so it was neither scaled nor moved.
    EXPECT_EQ(drawn.pixel(110, 60), qRgb(0, 0, 0));
    EXPECT_EQ(drawn.pixel(121, 60), qRgb(255, 255, 255));
    EXPECT_EQ(drawn.pixel(99, 49), qRgb(255, 255, 255));
}

TEST_F(InstructionScreenTest, EndScreen) {
    screen->ShowInstruction();
    QSignalSpy starts(screen, &InstructionScreen::startTestRequested);
    screen->ShowEndScreen();
    EXPECT_EQ(Caption(), QStringLiteral("Задание выполнено"));
    EXPECT_EQ(Memo()->Lines(), kEnd);
    EXPECT_FALSE(Example()->isVisible());
    const QFont font = Memo()->font();
    EXPECT_EQ(font.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(font.pixelSize(), 32);
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(Memo()->palette().color(QPalette::Text), kBlue);
    // On the end screen every line is centred, where the instruction's lines are left-aligned.
    for (Qt::Alignment a : Alignments())
        EXPECT_EQ(a & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(Memo()->isReadOnly());
    EXPECT_EQ(Memo()->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Memo()->lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_EQ(QApplication::focusWidget(), Memo());
    // Not even F1 or Return starts the test from the end screen, and the text stays unchanged.
    for (int key : {Qt::Key_F1, Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape, Qt::Key_1})
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    EXPECT_EQ(starts.count(), 0);
    EXPECT_EQ(Memo()->Lines(), kEnd);
    EXPECT_EQ(QApplication::focusWidget(), Memo());
}

TEST_F(InstructionScreenTest, ShowInstructionRestoresItAfterTheEndScreen) {
    // ShowEndScreen runs first here, so ShowInstruction must set back the caption, text, font,
    // colour, alignment and example panel, and bbTest must start the test again.
    screen->ShowEndScreen();
    screen->ShowInstruction();
    ExpectInstruction();
    EXPECT_EQ(QApplication::focusWidget(), Memo());
    QSignalSpy starts(screen, &InstructionScreen::startTestRequested);
    QTest::mouseClick(Find<QWidget>(QStringLiteral("bbTest")), Qt::LeftButton);
    EXPECT_EQ(starts.count(), 1);
}

}  // namespace
}  // namespace hokc
