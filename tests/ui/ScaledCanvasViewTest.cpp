/*
 * Checks how the canvas view fits the fixed 1024 x 749 canvas into the window's client area. The
 * first test calls the static ScaleFor directly over a table of areas. The other tests resize a
 * WindowFixture window and turn the event loop so the view applies its new scale. They then map
 * scene points through the view to check where the canvas lands, and check that a mouse click at
 * the mapped point still reaches the scaled controls.
 */
#include <QLineEdit>
#include <QTest>

#include "WindowFixture.h"
#include "ui/ScaledCanvasView.h"

namespace hokc::test {
namespace {

TEST(ScaleForTest, ScalesDownUniformlyAndNeverUp) {
    const QSize canvas(1024, 749);
    struct Case {
        QSize Area;
        double Scale;
    };
    // Each expected scale is the smaller of the width and height ratios, and never above 1. For
    // 1366 x 738 the height ratio 738/749 is below 1366/1024, so it wins. For 800 x 600 the width
    // ratio 800/1024 (0.78) is below 600/749 (0.80). A zero area expects 1.0, not 0.
    const Case cases[] = {
        {QSize(1024, 749), 1.0},
        {QSize(1920, 1050), 1.0},
        {QSize(1366, 738), 738.0 / 749},  // a laptop with a title bar
        {QSize(1000, 749), 1000.0 / 1024},
        {QSize(800, 600), 800.0 / 1024},
        {QSize(0, 0), 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ScaledCanvasView::ScaleFor(canvas, c.Area), c.Scale) << c.Area.width();
}

using ScaledWindowTest = WindowFixture;

TEST_F(ScaledWindowTest, CanvasFitsASmallClientAreaAndStaysTopLeftOnALargeOne) {
    ScaledCanvasView* view = m_window->CanvasView();
    m_window->resize(1366, 738);
    // The resize reaches the view only through the event loop, so Scale would still be stale
    // without this turn.
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(view->Scale(), 738.0 / 749);
    const QPoint bottomRight = view->mapFromScene(QPointF(1024, 749));
    EXPECT_LE(bottomRight.y(), view->viewport()->height());
    EXPECT_LE(bottomRight.x(), view->viewport()->width());
    // The scene origin maps to the viewport origin, so a shrunken canvas is pinned top-left rather
    // than centred.
    EXPECT_EQ(view->mapFromScene(QPointF(0, 0)), QPoint(0, 0));

    m_window->resize(1600, 900);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(view->Scale(), 1.0);
    EXPECT_EQ(view->mapFromScene(QPointF(0, 0)), QPoint(0, 0));
    // At scale 1 on a larger area the mapping is the identity, with no offset.
    EXPECT_EQ(view->mapFromScene(QPointF(1024, 749)), QPoint(1024, 749));
}

TEST_F(ScaledWindowTest, ClicksAndTypingReachTheScaledControls) {
    m_window->resize(900, 660);
    QCoreApplication::processEvents();
    ScaledCanvasView* view = m_window->CanvasView();
    ASSERT_LT(view->Scale(), 1.0);
    ChooseAboutItem();
    ClickOk();
    QTest::keyClicks(EditUser(), QStringLiteral("K-9"));
    EditPassword()->setText(QStringLiteral("Котов К.К."));

    QWidget* enter = Control<QWidget>("BtnEnter");
    // The button's geometry is read as scene coordinates, and the view maps its centre to the
    // viewport point where the click must land.
    const QPoint centre = view->mapFromScene(QRectF(enter->geometry()).center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    // The phase reaches the instruction only if the click at the mapped point hit the scaled
    // button.
    EXPECT_EQ(m_window->Exam().GetPhase(), phInstruction);
    EXPECT_EQ(EditUser()->text(), QStringLiteral("K-9"));
}

}  // namespace
}  // namespace hokc::test
