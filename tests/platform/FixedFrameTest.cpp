#include "platform/FixedFrame.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace hokc {
namespace {

// Restored the window is held at its size; maximized it may fill the work area; a minimize
// keeps what the state before it had.
TEST(FixedFrame, HoldsTheRestoredSizeAndFreesTheMaximizedOne) {
    const QSize size(1024, 749);
    const QSize unbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QWidget window;
    window.resize(size);
    new FixedFrame(&window, size);
    // Not yet shown: nothing is fixed, so a window shown maximized is not refused.
    EXPECT_EQ(window.maximumSize(), unbounded);

    struct Step {
        Qt::WindowStates State;
        QSize Minimum;
        QSize Maximum;
    };
    const Step steps[] = {
        {Qt::WindowMaximized, QSize(0, 0), unbounded},
        {Qt::WindowMaximized | Qt::WindowMinimized, QSize(0, 0), unbounded},
        {Qt::WindowNoState, size, size},
        {Qt::WindowMinimized, size, size},
        {Qt::WindowNoState, size, size},
        {Qt::WindowFullScreen, QSize(0, 0), unbounded},
        {Qt::WindowNoState, size, size},
    };
    window.showMaximized();
    for (const Step& step : steps) {
        SCOPED_TRACE(int(step.State));
        window.setWindowState(step.State);
        EXPECT_EQ(window.minimumSize(), step.Minimum);
        EXPECT_EQ(window.maximumSize(), step.Maximum);
    }
    EXPECT_EQ(window.size(), size);
}

}  // namespace
}  // namespace hokc
