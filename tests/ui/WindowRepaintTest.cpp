#include <QTest>

#include <map>

#include "PaintCounter.h"
#include "WindowFixture.h"
#include "ui/ScaledCanvasView.h"

namespace hokc::test {
namespace {

class WindowRepaintTest : public WindowFixture {
protected:
    // Up to the test screen's first frame, so that its painting is not counted later.
    void StartTest() {
        StartExamination();
        PaintCounter first(m_window->Canvas());
        Key(Qt::Key_F1);
        ASSERT_EQ(m_window->Exam().GetPhase(), phTesting);
        ASSERT_TRUE(first.WaitForPaint(QStringLiteral("ImageTask")));
    }
};

// Unscaled, the window repaints the controls that changed and nothing around them (through the
// scene it would repaint everything within the rectangle that bounds the changes).
TEST_F(WindowRepaintTest, ASwitchAndAnAnswerRepaintOnlyTheControlsThatChange) {
    ASSERT_FALSE(m_window->CanvasView()->CanvasInScene());
    StartTest();
    PaintCounter painted(m_window->Canvas());
    Key(Qt::Key_Return);
    ASSERT_TRUE(painted.WaitForPaint(QStringLiteral("ImageTask")));
    EXPECT_EQ(m_window->Exam().CurrentTask(), 2);
    EXPECT_EQ(painted.Count(QStringLiteral("ImageTask")), 1);
    EXPECT_EQ(painted.Count(QStringLiteral("TaskButton1")), 1);
    EXPECT_EQ(painted.Count(QStringLiteral("TaskButton2")), 1);
    for (int task = 3; task <= TaskCount; ++task)
        EXPECT_EQ(painted.Count(QStringLiteral("TaskButton%1").arg(task)), 0) << task;
    for (int option = 1; option <= 8; ++option)
        EXPECT_EQ(painted.Count(QStringLiteral("AnswerButton%1").arg(option)), 0) << option;
    // The boxes behind the buttons neither: the buttons paint every pixel of their own.
    for (const char* unchanged : {"btFinishTest", "sbEnterTask", "gbActions", "gbAnswer"})
        EXPECT_EQ(painted.Count(QLatin1String(unchanged)), 0) << unchanged;

    painted.counts.clear();
    Key(Qt::Key_4);
    ASSERT_TRUE(painted.WaitForPaint(QStringLiteral("AnswerButton4")));
    EXPECT_EQ(painted.Count(QStringLiteral("AnswerButton4")), 1);
    EXPECT_EQ(painted.Count(QStringLiteral("TaskButton2")), 1);
    EXPECT_EQ(painted.Count(QStringLiteral("StatusBar1")), 1);
    for (const char* unchanged : {"ImageTask", "gbTask", "gbAnswer", "gbActions", "AnswerButton3",
                                  "AnswerButton5", "TaskButton1", "TaskButton3"})
        EXPECT_EQ(painted.Count(QLatin1String(unchanged)), 0) << unchanged;
}

// The canvas goes into the scene only to be scaled down, and back out when it fits again; the
// control with the focus keeps it and the keys go on working both ways.
TEST_F(WindowRepaintTest, TheCanvasIsScaledThroughTheSceneOnlyWhenItMustBe) {
    StartTest();
    QWidget* gbAnswer = Control<QWidget>("gbAnswer");
    ASSERT_EQ(FocusedControl(), gbAnswer);

    m_window->resize(900, 660);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_window->CanvasView()->CanvasInScene());
    EXPECT_EQ(FocusedControl(), gbAnswer);
    Key(Qt::Key_Return);
    EXPECT_EQ(m_window->Exam().CurrentTask(), 2);

    m_window->resize(1100, 800);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_window->CanvasView()->CanvasInScene());
    EXPECT_EQ(m_window->Canvas()->pos(), QPoint(0, 0));
    EXPECT_EQ(FocusedControl(), gbAnswer);
    Key(Qt::Key_Return);
    Key(Qt::Key_3);
    EXPECT_EQ(m_window->Exam().CurrentTask(), 3);
    EXPECT_EQ(m_window->Exam().Task(3).Answer, 3);
}

}  // namespace
}  // namespace hokc::test
