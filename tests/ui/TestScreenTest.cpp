/*
 * Drives TestScreen, the screen of the test phase, against a real Examination with a manual clock,
 * fake task pictures and a host widget. The fixture builds the examination and the screen, shows
 * the host, and replays the main window's moves. StartExamination calls PrepareForExamination,
 * StartTest calls ShowTestStart, and Key passes a key to the examination and forwards the
 * resulting command to the screen. Helpers read back which task and answer buttons are down, their
 * colours, the status panels, the task caption and the shown picture. The tests cover layout,
 * answering by click and key, moving between tasks, task timing, finishing, re-start, asking for
 * pictures once, and which widgets repaint.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <map>

#include "core/Examination.h"
#include "tests/core/ExaminationFixture.h"
#include "ui/ClassicGroupBox.h"
#include "ui/PictureView.h"
#include "ui/ScreenStyle.h"
#include "ui/SpeedButton.h"
#include "ui/StatusPanels.h"
#include "ui/TestScreen.h"

#include "PaintCounter.h"

namespace hokc {
namespace {

using hokc::testing::TestKey;

// Panel 2 shows this hint while a task has no answer chosen since it was shown, and shows
// kNextTaskHint once one is chosen.
const QString kAnswerHint =
    QStringLiteral("Для выбора ответа используйте клавиши либо кнопки панели [Выбор ответа]");
const QString kNextTaskHint = QStringLiteral(
    "Для перехода к следующему заданию используйте клавишу [Enter] или кнопки панели [Выбор "
    "задания]");

// Task buttons are black when unvisited, blue when visited without an answer and red when
// answered. The chosen answer button is red and the others black; the captions, btFinishTest and
// sbEnterTask are maroon.
const QColor kMaroon(128, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

// Task n's fake picture: transparent, with a black column whose place tells the task. Tasks 24
// and 25 are grey pictures already of the shown size, as in the item bank.
QImage FakePicture(int task) {
    // Each grey pixel is (x + task) % 128 * 2. ShowsPictureOf reads pixel (100, 100), which for
    // task 24 gives 124 * 2 = 248.
    if (task == 24 || task == 25) {
        QImage grey(793, 562, QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y) {
            uchar* line = grey.scanLine(y);
            for (int x = 0; x < grey.width(); ++x)
                line[x] = uchar((x + task) % 128 * 2);
        }
        return grey;
    }
    QImage picture(788, 556, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    // Task n's column is 6 pixels wide starting at x = 10n; for task 7 it covers x = 70 to 75.
    p.fillRect(10 * task, 0, 6, 556, Qt::black);
    return picture;
}

// The column of task n's fake picture, stretched to 793 pixels.
int ColumnOf(int task) {
    // Takes the column's centre 10n + 3 and scales it by 793/788 in integer arithmetic. For task
    // 7, 73 * 793 / 788 = 57889 / 788, which truncates to 73; for task 60, 603 * 793 / 788
    // truncates to 606.
    return (10 * task + 3) * 793 / 788;
}

class TestScreenTest : public ::testing::Test {
protected:
    TestScreenTest() {
        // The clock is set before the examination reads it; after this the tests move time only
        // with Advance.
        clock.Set({{2026, 3, 5, 9, 5, 7, 250}, 1'000'000});
        host.resize(1024, 749);
        // The host gets the main window's font so that the fonts the screen's widgets inherit
        // match the real window.
        host.setFont(PixelFont("MS Sans Serif", 11, false));  // the main window's font
        // The picture source counts the requests for each task in pictureRequests, which
        // PictureIsStretchedOpaqueAndAskedForOnce checks.
        screen = new TestScreen(
            exam,
            [this](int task) {
                ++pictureRequests[task];
                return FakePicture(task);
            },
            &host);
        screen->setGeometry(0, 0, 1024, 749);
        host.show();
        host.activateWindow();
        // The host must be the active window so that the focus checks on gbAnswer see a real focus
        // widget.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host, 600000));
    }

    void StartExamination() {
        // Examinee mode is entered only from operator entry, so a re-start after FinishTest goes
        // straight to StartExamination.
        if (exam.GetPhase() == phOperatorEntry)
            exam.EnterExamineeMode();
        exam.StartExamination("A-17", "Петров П.П.");
        screen->PrepareForExamination();
    }
    void StartTest() {
        StartExamination();
        exam.StartTest();
        screen->ShowTestStart();
    }
    // What the main window does with a key-down in the test (its key preview, in miniature).
    void Key(int code) {
        // The examination decides what the key means. Any command other than these three leaves
        // the screen untouched, as a disabled option or an ignored key does.
        const KeyResult result = exam.HandleKey(code);
        if (result.Command == kcChooseAnswer)
            screen->ChooseAnswerByKey(result.Option);
        else if (result.Command == kcNextTask)
            screen->sbEnterTaskClick();
        else if (result.Command == kcFinishTest)
            screen->btFinishTestClick();
    }
    template <typename T>
    T* Find(const QString& name) const {
        T* widget = screen->findChild<T*>(name);
        // A missing widget fails the test and reports its name.
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    SpeedButton* AnswerButton(int option) const {
        return Find<SpeedButton>(QStringLiteral("AnswerButton%1").arg(option));
    }
    SpeedButton* TaskButton(int task) const {
        return Find<SpeedButton>(QStringLiteral("TaskButton%1").arg(task));
    }
    // Panel 0 holds the task number, panel 1 the answer and panel 2 the hint.
    QString Panel(int index) const {
        return Find<StatusPanels>(QStringLiteral("StatusBar1"))->PanelText(index);
    }
    QString Caption() const { return Find<ClassicGroupBox>(QStringLiteral("gbTask"))->Caption(); }
    QImage Shown() const { return Find<PictureView>(QStringLiteral("ImageTask"))->Picture(); }
    static void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    // The click on the task button must make that task current, or the test stops here.
    void GoTo(int task) {
        Click(TaskButton(task));
        ASSERT_EQ(exam.CurrentTask(), task);
    }
    // Which task buttons are down, and which answer buttons.
    std::vector<int> DownTasks() const {
        std::vector<int> down;
        for (int task = 1; task <= TaskCount; ++task) {
            if (TaskButton(task)->IsDownState())
                down.push_back(task);
        }
        return down;
    }
    std::vector<int> DownAnswers() const {
        std::vector<int> down;
        for (int option = 1; option <= 8; ++option) {
            if (AnswerButton(option)->IsDownState())
                down.push_back(option);
        }
        return down;
    }
    // A chosen value of 0 expects no button down. Options 1 to 6 are always enabled, while 7 and 8
    // are enabled only when eightOptions is true.
    void ExpectAnswerButtons(int chosen, bool eightOptions) const {
        for (int option = 1; option <= 8; ++option) {
            SCOPED_TRACE(option);
            EXPECT_EQ(AnswerButton(option)->IsDownState(), option == chosen);
            EXPECT_EQ(AnswerButton(option)->Color(), option == chosen ? kRed : kBlack);
            EXPECT_EQ(AnswerButton(option)->isEnabled(), option <= 6 || eightOptions);
        }
    }
    bool ShowsPictureOf(int task) const {
        const QImage shown = Shown();
        // The size is checked first so that the pixel reads below stay inside the image.
        if (shown.size() != QSize(793, 562))
            return false;
        if (task == 24 || task == 25)
            return shown.pixel(100, 100) ==
                   qRgb((100 + task) % 128 * 2, (100 + task) % 128 * 2, (100 + task) % 128 * 2);
        // Only task n's picture is black at ColumnOf(n), and the white 20 pixels to its right
        // shows that the transparent area was filled white.
        return shown.pixel(ColumnOf(task), 300) == qRgb(0, 0, 0) &&
               shown.pixel(ColumnOf(task) + 20, 300) == qRgb(255, 255, 255);
    }
    // The first view of the test, in the first examination or after any re-start.
    void ExpectFirstView() const {
        // The caption is padded with two spaces on each side.
        EXPECT_EQ(Caption(), QStringLiteral("  Задание 1  "));
        EXPECT_TRUE(ShowsPictureOf(1));
        EXPECT_EQ(Panel(0), QStringLiteral("1-я задача из 60"));
        EXPECT_EQ(Panel(1), QStringLiteral("Ответ"));
        EXPECT_EQ(Panel(2), kAnswerHint);
        ExpectAnswerButtons(0, false);
        EXPECT_EQ(DownTasks(), std::vector<int>{1});
        for (int task = 1; task <= TaskCount; ++task)
            EXPECT_EQ(TaskButton(task)->Color(), task == 1 ? kBlue : kBlack) << task;
        EXPECT_FALSE(Find<SpeedButton>(QStringLiteral("btFinishTest"))->isEnabled());
        // After the first view the focus rests on the answer group box.
        EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(QStringLiteral("gbAnswer")));
    }

    // Members are initialised in declaration order, so exam must stay after key, clock, settings
    // and log, which it takes. The screen is parented to host, which owns it through Qt's parent,
    // so the pointer is never deleted here.
    ManualClock clock;
    PatternRegionalSettings settings = PatternRegionalSettings::Russian();
    ResultsLog log;
    AnswerKey key = TestKey();
    Examination exam{key, clock, settings, log};
    std::map<int, int> pictureRequests;
    QWidget host;
    TestScreen* screen = nullptr;
};

// Holds one fixed control's expected geometry, font family, pixel size and boldness.
struct Placement {
    const char* name;
    QRect geometry;
    const char* family;
    int pixels;
    bool bold;
};

TEST_F(TestScreenTest, FixedControlsStandWhereTheFormPutsThem) {
    StartTest();
    const Placement placements[] = {
        {"gbTask", {7, 2, 810, 589}, "Arial", 16, true},
        {"gbAnswer", {88, 600, 633, 113}, "Arial", 16, true},
        {"gbActions", {824, 176, 185, 417}, "Arial", 16, true},
        {"btFinishTest", {819, 600, 195, 30}, "Times New Roman", 19, true},
        {"sbEnterTask", {729, 683, 160, 30}, "Times New Roman", 19, true},
    };
    // Each of these five controls is a direct child of the screen.
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        QWidget* w = Find<QWidget>(QString::fromLatin1(p.name));
        EXPECT_EQ(w->geometry(), p.geometry);
        EXPECT_EQ(w->font().family(), QString::fromLatin1(p.family));
        EXPECT_EQ(w->font().pixelSize(), p.pixels);
        EXPECT_EQ(w->font().bold(), p.bold);
        EXPECT_EQ(w->parentWidget(), screen);
    }
    EXPECT_EQ(Find<ClassicGroupBox>(QStringLiteral("gbAnswer"))->Caption(),
              QStringLiteral("Выбор ответа"));
    EXPECT_EQ(Find<ClassicGroupBox>(QStringLiteral("gbActions"))->Caption(),
              QStringLiteral("Выбор задания"));
    for (const char* box : {"gbTask", "gbAnswer", "gbActions"})
        EXPECT_EQ(Find<ClassicGroupBox>(QString::fromLatin1(box))->CaptionColor(), kMaroon);
    EXPECT_EQ(Find<SpeedButton>(QStringLiteral("btFinishTest"))->text(),
              QStringLiteral("F1-Завершение теста"));
    EXPECT_EQ(Find<SpeedButton>(QStringLiteral("sbEnterTask"))->text(),
              QStringLiteral("Enter - Переход"));
    EXPECT_EQ(Find<SpeedButton>(QStringLiteral("btFinishTest"))->Color(), kMaroon);
    EXPECT_EQ(Find<SpeedButton>(QStringLiteral("sbEnterTask"))->Color(), kMaroon);
    EXPECT_TRUE(Find<SpeedButton>(QStringLiteral("sbEnterTask"))->isEnabled());

    auto* image = Find<PictureView>(QStringLiteral("ImageTask"));
    EXPECT_EQ(image->parentWidget(), Find<QWidget>(QStringLiteral("gbTask")));
    EXPECT_EQ(image->geometry(), QRect(8, 18, 793, 562));
    EXPECT_FALSE(image->isEnabled());

    auto* status = Find<StatusPanels>(QStringLiteral("StatusBar1"));
    // The status bar is 24 pixels high along the bottom edge and follows the screen's resize, as
    // the check after the resize to 1280 x 900 shows.
    EXPECT_EQ(status->geometry(), QRect(0, 749 - 24, 1024, 24));
    ASSERT_EQ(status->PanelCount(), 3);
    EXPECT_EQ(status->PanelWidth(0), 200);
    EXPECT_EQ(status->PanelWidth(1), 200);
    // The first two panels are 200 pixels wide, and the last one stretches to column 1023.
    EXPECT_EQ(status->PanelRect(2).right(), 1023);  // the last panel reaches the right end
    // Both hints whole within the last panel, inside its 2-pixel text margins.
    for (const QString& hint : {kAnswerHint, kNextTaskHint})
        EXPECT_LE(QFontMetrics(status->font()).horizontalAdvance(hint),
                  status->PanelRect(2).width() - 4);
    screen->resize(1280, 900);
    EXPECT_EQ(status->geometry(), QRect(0, 900 - 24, 1280, 24));
}

TEST_F(TestScreenTest, AnswerAndTaskButtonsAreMadeAtTheExaminationStart) {
    // The answer and task buttons do not exist before the examination starts.
    EXPECT_EQ(screen->findChild<SpeedButton*>(QStringLiteral("TaskButton1")), nullptr);
    StartExamination();
    QWidget* gbAnswer = Find<QWidget>(QStringLiteral("gbAnswer"));
    for (int option = 1; option <= 8; ++option) {
        SCOPED_TRACE(option);
        SpeedButton* b = AnswerButton(option);
        // The first row uses 136 * option - 80, giving 56 for option 1 and 464 for option 4. The
        // second row uses 136 * option - 624, giving 56 for option 5 and 464 for option 8, so it
        // lines up under the first.
        const int left = option <= 4 ? 136 * option - 80 : 136 * option - 624;
        EXPECT_EQ(b->geometry(), QRect(left, option <= 4 ? 24 : 72, 97, 33));
        EXPECT_EQ(b->parentWidget(), gbAnswer);
        EXPECT_EQ(b->text(), QString::number(option));
        EXPECT_EQ(b->font().family(), QStringLiteral("MS Sans Serif"));
        EXPECT_EQ(b->font().pixelSize(), 19);
        EXPECT_FALSE(b->font().bold());
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(b->isVisible());
    }
    EXPECT_EQ(AnswerButton(5)->pos(), QPoint(56, 72));
    EXPECT_EQ(AnswerButton(8)->pos(), QPoint(464, 72));
    QWidget* gbActions = Find<QWidget>(QStringLiteral("gbActions"));
    for (int task = 1; task <= TaskCount; ++task) {
        SCOPED_TRACE(task);
        SpeedButton* b = TaskButton(task);
        // There are five columns and rows 32 pixels apart. Task 60 has (59 % 5) = 4 giving x =
        // 144, and 59 / 5 = 11 giving y = 377.
        EXPECT_EQ(b->geometry(),
                  QRect(32 * ((task - 1) % 5) + 16, 32 * ((task - 1) / 5) + 25, 28, 26));
        EXPECT_EQ(b->parentWidget(), gbActions);
        EXPECT_EQ(b->text(), QString::number(task));
        // "System", or a narrower bold face where that one is too wide: two digits stand clear of
        // the button's edges.
        EXPECT_EQ(b->font().pixelSize(), 21);
        EXPECT_TRUE(b->font().bold());
        // Two digits plus a 3-pixel margin on each side must fit in the button's 28-pixel width.
        EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 2 * 3, b->width());
        EXPECT_EQ(b->cursor().shape(), Qt::ArrowCursor);
    }
    EXPECT_EQ(TaskButton(5)->pos(), QPoint(144, 25));
    EXPECT_EQ(TaskButton(60)->pos(), QPoint(144, 377));
    // Behind the instruction screen: task 1 ready, the status bar as the form stores it.
    EXPECT_EQ(DownTasks(), std::vector<int>{1});
    EXPECT_EQ(TaskButton(1)->Color(), kBlue);
    EXPECT_TRUE(ShowsPictureOf(1));
    // Before ShowTestStart the panels still hold the form's stored texts.
    EXPECT_EQ(Panel(0), QStringLiteral("Номер задачи"));
    EXPECT_EQ(Panel(1), QStringLiteral("Ответ"));
    EXPECT_EQ(Panel(2), QStringLiteral("Инструкция"));
}

TEST_F(TestScreenTest, FirstViewOfTheTest) {
    StartTest();
    ExpectFirstView();
}

TEST_F(TestScreenTest, AnsweringByClickMarksButtonsAndStatus) {
    StartTest();
    Click(AnswerButton(3));
    // A click records the answer at once and leaves the current task unchanged.
    EXPECT_EQ(exam.Task(1).Answer, 3);
    ExpectAnswerButtons(3, false);
    EXPECT_EQ(TaskButton(1)->Color(), kRed);
    EXPECT_EQ(Panel(1), QStringLiteral("Ответ: 3"));
    EXPECT_EQ(Panel(2), kNextTaskHint);
    EXPECT_EQ(exam.CurrentTask(), 1);

    Click(AnswerButton(5));
    EXPECT_EQ(exam.Task(1).Answer, 5);
    ExpectAnswerButtons(5, false);
    EXPECT_EQ(Panel(1), QStringLiteral("Ответ: 5"));

    // The chosen button again: it stays down and red, the answer is recorded once more.
    Key(VK_ENTER);
    // Enter moved the test to task 2. Coming back to task 1 shows the answer hint again although
    // task 1 is answered.
    GoTo(1);
    EXPECT_EQ(Panel(2), kAnswerHint);
    Click(AnswerButton(5));
    ExpectAnswerButtons(5, false);
    EXPECT_EQ(exam.Task(1).Answer, 5);
    EXPECT_EQ(Panel(2), kNextTaskHint);
    EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(QStringLiteral("gbAnswer")));
}

TEST_F(TestScreenTest, AnsweringByKeySetsTheButtonDownFirst) {
    StartTest();
    // Key codes for digits are their character codes, so '4' chooses option 4.
    Key('4');
    EXPECT_EQ(exam.Task(1).Answer, 4);
    ExpectAnswerButtons(4, false);
    EXPECT_EQ(TaskButton(1)->Color(), kRed);
    EXPECT_EQ(Panel(1), QStringLiteral("Ответ: 4"));
    EXPECT_EQ(Panel(2), kNextTaskHint);
    Key('2');
    ExpectAnswerButtons(2, false);
    EXPECT_EQ(exam.Task(1).Answer, 2);
    // The keypad's digits, 9 and 0 choose nothing.
    for (int code : {96 + 3, 105, int('9'), int('0')}) {
        Key(code);
        ExpectAnswerButtons(2, false);
        EXPECT_EQ(exam.Task(1).Answer, 2);
    }
}

// Tasks from 25 onward offer eight options; earlier tasks offer six.
TEST_F(TestScreenTest, OptionsSevenAndEightLiveOnlyFromTask25) {
    StartTest();
    for (int task : {1, 13, 24, 25, 40, 60}) {
        SCOPED_TRACE(task);
        GoTo(task);
        const bool eight = task >= 25;
        ExpectAnswerButtons(0, eight);
        Click(AnswerButton(7));  // a disabled button ignores the mouse
        Key('8');
        if (eight) {
            EXPECT_EQ(exam.Task(task).Answer, 8);
            ExpectAnswerButtons(8, true);
            EXPECT_EQ(TaskButton(task)->Color(), kRed);
        } else {
            // An answer of -1 means the task is unanswered, so the task button stays blue.
            EXPECT_EQ(exam.Task(task).Answer, -1);
            ExpectAnswerButtons(0, false);
            EXPECT_EQ(Panel(1), QStringLiteral("Ответ:"));
            EXPECT_EQ(TaskButton(task)->Color(), kBlue);
        }
    }
    // Even asked directly, the screen chooses no disabled option.
    GoTo(1);
    // Calling the screen directly bypasses the examination's key check, and the screen still
    // refuses option 7 on a six-option task.
    screen->ChooseAnswerByKey(7);
    EXPECT_EQ(exam.Task(1).Answer, -1);
    ExpectAnswerButtons(0, false);
}

// Leaving task 31 with answer 7 for task 3 releases the button and disables 7 and 8; returning to
// 31 restores both.
TEST_F(TestScreenTest, LeavingAnAnswerSevenForAnEarlyTaskReleasesAndDisablesIt) {
    StartTest();
    GoTo(31);
    Key('7');
    ExpectAnswerButtons(7, true);
    GoTo(3);
    ExpectAnswerButtons(0, false);
    EXPECT_FALSE(AnswerButton(7)->isEnabled());
    EXPECT_FALSE(AnswerButton(8)->isEnabled());
    GoTo(31);
    ExpectAnswerButtons(7, true);
    EXPECT_EQ(Panel(1), QStringLiteral("Ответ: 7"));
}

TEST_F(TestScreenTest, ComingBackShowsWhatWasRecorded) {
    StartTest();
    // Enter moves to task 2, '4' answers it and Enter moves to task 3. That leaves task 2 red,
    // task 3 blue and current, and task 4 black and unvisited.
    Key(VK_ENTER);
    Key('4');
    Key(VK_ENTER);
    EXPECT_EQ(TaskButton(2)->Color(), kRed);
    EXPECT_EQ(TaskButton(3)->Color(), kBlue);
    EXPECT_EQ(TaskButton(4)->Color(), kBlack);
    GoTo(2);
    EXPECT_EQ(Caption(), QStringLiteral("  Задание 2  "));
    EXPECT_TRUE(ShowsPictureOf(2));
    ExpectAnswerButtons(4, false);
    EXPECT_EQ(Panel(0), QStringLiteral("2-я задача из 60"));
    EXPECT_EQ(Panel(1), QStringLiteral("Ответ: 4"));
    EXPECT_EQ(Panel(2), kAnswerHint);
    EXPECT_EQ(DownTasks(), std::vector<int>{2});
    GoTo(3);
    ExpectAnswerButtons(0, false);
    EXPECT_EQ(Panel(1), QStringLiteral("Ответ:"));
    EXPECT_EQ(TaskButton(3)->Color(), kBlue);
    // Within one examination a task button never goes back from red.
    GoTo(2);
    // Changing a recorded answer keeps the task button red.
    Key('1');
    EXPECT_EQ(TaskButton(2)->Color(), kRed);
}

// The task arguments of the SelectTask commands that ran.
class SelectRecorder final : public ExaminationObserver {
public:
    // Records the Argument of every Select command and ignores all other kinds.
    void CommandRan(const Examination&, const ExaminationEvent& event) override {
        if (event.Kind == CommandKind::Select)
            selected.push_back(event.Argument);
    }
    std::vector<int> selected;
};

// Time keeps counting on the current task while its button is up. Task 3 reaches 3.0 s at the
// release, 5.0 s at the re-select and 6.0 s at Enter. Each release records a Select of 0 and the
// re-select records 3, so the list is {0, 3, 0}.
TEST_F(TestScreenTest, ClickOnTheCurrentTasksDownButtonReleasesItAndKeepsTheTask) {
    SelectRecorder recorder;
    exam.SetObserver(&recorder);
    StartTest();
    Key(VK_ENTER);
    Key(VK_ENTER);
    ASSERT_EQ(exam.CurrentTask(), 3);
    Key('2');
    // The clock advances in milliseconds, so 3000 becomes 3.0 seconds of task time.
    clock.Advance(3000);
    Click(TaskButton(3));
    EXPECT_EQ(exam.CurrentTask(), 3);
    EXPECT_TRUE(DownTasks().empty());
    EXPECT_DOUBLE_EQ(exam.Task(3).Time, 3.0);
    EXPECT_EQ(Caption(), QStringLiteral("  Задание 3  "));
    ExpectAnswerButtons(2, false);
    EXPECT_EQ(Panel(2), kAnswerHint);

    clock.Advance(2000);
    Click(TaskButton(3));
    EXPECT_EQ(exam.CurrentTask(), 3);
    EXPECT_EQ(DownTasks(), std::vector<int>{3});
    EXPECT_DOUBLE_EQ(exam.Task(3).Time, 5.0);

    Click(TaskButton(3));
    clock.Advance(1000);
    Key(VK_ENTER);
    EXPECT_EQ(exam.CurrentTask(), 4);
    EXPECT_EQ(DownTasks(), std::vector<int>{4});
    EXPECT_DOUBLE_EQ(exam.Task(3).Time, 6.0);
    EXPECT_EQ(recorder.selected, (std::vector<int>{0, 3, 0}));
    exam.SetObserver(nullptr);
}

TEST_F(TestScreenTest, EnterOnTask60ShowsTask1) {
    StartTest();
    Key('6');
    GoTo(60);
    // Enter on task 60 wraps to task 1. Task 60 stays blue because it was visited without an
    // answer.
    Key(VK_ENTER);
    EXPECT_EQ(exam.CurrentTask(), 1);
    EXPECT_EQ(Caption(), QStringLiteral("  Задание 1  "));
    EXPECT_TRUE(ShowsPictureOf(1));
    EXPECT_EQ(Panel(0), QStringLiteral("1-я задача из 60"));
    EXPECT_EQ(Panel(1), QStringLiteral("Ответ: 6"));
    EXPECT_EQ(Panel(2), kAnswerHint);
    EXPECT_EQ(DownTasks(), std::vector<int>{1});
    ExpectAnswerButtons(6, false);
    EXPECT_EQ(TaskButton(60)->Color(), kBlue);
}

// The finish button is enabled once task 60 has been reached and stays enabled afterwards, while
// F1 requests a finish at any time.
TEST_F(TestScreenTest, FinishButtonFromTask60OnAndF1Always) {
    StartTest();
    auto* finish = Find<SpeedButton>(QStringLiteral("btFinishTest"));
    QSignalSpy finishes(screen, &TestScreen::finishRequested);
    Click(finish);  // disabled: deaf to the mouse
    EXPECT_EQ(finishes.count(), 0);
    Key(VK_F1);  // F1 finishes while the button is still disabled
    EXPECT_EQ(finishes.count(), 1);

    GoTo(59);
    EXPECT_FALSE(finish->isEnabled());
    Key(VK_ENTER);
    EXPECT_TRUE(finish->isEnabled());
    GoTo(3);
    Key(VK_ENTER);
    EXPECT_TRUE(finish->isEnabled());
    Click(finish);
    EXPECT_EQ(finishes.count(), 2);
    // Requesting a finish by click does not move the current task.
    EXPECT_EQ(exam.CurrentTask(), 4);
}

TEST_F(TestScreenTest, NextTaskButtonIsEnter) {
    StartTest();
    // 1500 ms of clock time becomes 1.5 seconds on task 1 when sbEnterTask moves on.
    clock.Advance(1500);
    Click(Find<SpeedButton>(QStringLiteral("sbEnterTask")));
    EXPECT_EQ(exam.CurrentTask(), 2);
    EXPECT_DOUBLE_EQ(exam.Task(1).Time, 1.5);
    EXPECT_EQ(DownTasks(), std::vector<int>{2});
    EXPECT_EQ(TaskButton(2)->Color(), kBlue);
    EXPECT_EQ(Panel(0), QStringLiteral("2-я задача из 60"));
    EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(QStringLiteral("gbAnswer")));
}

// The first examination leaves answers on tasks 1, 25 and 60, the finish button enabled and no
// task button down. The re-start must clear all of this.
TEST_F(TestScreenTest, ReStartResetsTheScreenAsAFirstStartLeavesIt) {
    StartTest();
    Key('3');
    GoTo(60);
    Key('8');
    GoTo(25);
    Key('7');
    GoTo(3);
    Click(TaskButton(3));  // none down
    exam.FinishTest();

    // After StartExamination alone the screen shows the form's panel text and a disabled finish
    // button, as before the first test.
    StartExamination();
    EXPECT_EQ(Caption(), QStringLiteral("  Задание 1  "));
    EXPECT_EQ(Panel(1), QStringLiteral("Ответ"));
    EXPECT_FALSE(Find<SpeedButton>(QStringLiteral("btFinishTest"))->isEnabled());
    exam.StartTest();
    screen->ShowTestStart();
    ExpectFirstView();
    // The buttons are reused, not made again.
    EXPECT_EQ(screen->findChildren<SpeedButton*>().size(), 8u + 60u + 2u);
    Key('5');
    EXPECT_EQ(exam.Task(1).Answer, 5);
    ExpectAnswerButtons(5, false);
}

TEST_F(TestScreenTest, PictureIsStretchedOpaqueAndAskedForOnce) {
    StartTest();
    // Tasks 2, 1 and 60 are visited more than once so that repeated visits would show up as extra
    // requests.
    for (int task : {2, 3, 24, 25, 2, 1, 60, 1})
        GoTo(task);
    Key(VK_ENTER);
    Key(VK_ENTER);
    // Idle time: pictures are prepared ahead.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->PreparingPictures(); }, 600000));
    // Each task was asked for exactly once, whether it was shown, revisited or prepared ahead.
    for (const auto& [task, requests] : pictureRequests)
        EXPECT_EQ(requests, 1) << task;
    EXPECT_EQ(screen->PictureSourceCalls(), int(pictureRequests.size()));

    GoTo(24);
    EXPECT_TRUE(ShowsPictureOf(24));
    GoTo(7);
    EXPECT_TRUE(ShowsPictureOf(7));
    // On the screen: the black column stretched, the transparent rest white.
    const QImage drawn = Find<QWidget>(QStringLiteral("ImageTask"))->grab().toImage();
    ASSERT_EQ(drawn.size(), QSize(793, 562));
    EXPECT_EQ(drawn.pixel(ColumnOf(7), 10), qRgb(0, 0, 0));
    EXPECT_EQ(drawn.pixel(ColumnOf(7) + 20, 10), qRgb(255, 255, 255));
    // The bottom-right corner is transparent in the fake picture and must come out white, which
    // shows the picture is drawn opaque.
    EXPECT_EQ(drawn.pixel(792, 561), qRgb(255, 255, 255));
}

TEST_F(TestScreenTest, AKeyRepaintsOnlyWhatItChanges) {
    {
        // The first counter only waits for the initial paint and is destroyed at the end of its
        // scope, so the second counter sees only repaints caused by the keys.
        test::PaintCounter start(screen);
        StartTest();
        ASSERT_TRUE(start.WaitForPaint(QStringLiteral("ImageTask")));
    }
    test::PaintCounter painted(screen);
    // '3' changes only answer button 3 and task button 1, which turns red, so each of them
    // repaints once and nothing else repaints.
    Key('3');
    ASSERT_TRUE(painted.WaitForPaint(QStringLiteral("AnswerButton3")));
    EXPECT_EQ(painted.counts.count(QStringLiteral("ImageTask")), 0u);
    EXPECT_EQ(painted.counts.count(QStringLiteral("TaskButton2")), 0u);
    EXPECT_EQ(painted.counts.count(QStringLiteral("AnswerButton4")), 0u);
    EXPECT_EQ(painted.counts.count(QStringLiteral("btFinishTest")), 0u);
    EXPECT_EQ(painted.counts.count(QStringLiteral("AnswerButton3")), 1u);
    EXPECT_EQ(painted.counts.count(QStringLiteral("TaskButton1")), 1u);

    painted.counts.clear();
    // Enter repaints the picture and changes only task buttons 1 and 2, so task buttons 3 to 60
    // and sbEnterTask must not repaint.
    Key(VK_ENTER);
    ASSERT_TRUE(painted.WaitForPaint(QStringLiteral("ImageTask")));
    EXPECT_EQ(painted.counts.count(QStringLiteral("ImageTask")), 1u);
    for (int task = 3; task <= TaskCount; ++task)
        EXPECT_EQ(painted.counts.count(QStringLiteral("TaskButton%1").arg(task)), 0u) << task;
    EXPECT_EQ(painted.counts.count(QStringLiteral("sbEnterTask")), 0u);
}

TEST_F(TestScreenTest, TaskButtonGroupAndAnswerGroupBehaviour) {
    StartTest();
    // Setting a task button down from code releases the other and reports no click.
    QSignalSpy clicks(TaskButton(9), &SpeedButton::clicked);
    // Setting a task button down from code releases the other task button, emits no clicked signal
    // and leaves the current task unchanged.
    TaskButton(9)->SetDownState(true);
    EXPECT_EQ(DownTasks(), std::vector<int>{9});
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(exam.CurrentTask(), 1);
    // The answer group is never all up: the down button refuses to go up.
    Key('2');
    // The answer group always keeps one button down, so the chosen button refuses to go up.
    AnswerButton(2)->SetDownState(false);
    EXPECT_EQ(DownAnswers(), std::vector<int>{2});
    // A disabled button's down state and colour can still be set.
    AnswerButton(8)->SetDownState(true);
    AnswerButton(8)->SetColor(kRed);
    EXPECT_EQ(DownAnswers(), std::vector<int>{8});
    EXPECT_EQ(AnswerButton(8)->Color(), kRed);
    EXPECT_FALSE(AnswerButton(8)->isEnabled());
}

}  // namespace
}  // namespace hokc
