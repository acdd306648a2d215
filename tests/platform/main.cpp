#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The in-process tests need no display; the X11 tests start their own server and probe.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
