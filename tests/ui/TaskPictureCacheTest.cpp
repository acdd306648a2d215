#include <gtest/gtest.h>

#include <QPainter>

#include <map>
#include <random>
#include <vector>

#include "ui/TaskPictureCache.h"

namespace hokc {
namespace {

const QSize kShown(793, 562);

// Task n: odd tasks two-coloured (788 x 556, stretched, some pixels transparent), even tasks
// grey and already of the shown size; noise, so that every bit and every byte matters.
QImage Picture(int task) {
    std::mt19937 random{static_cast<unsigned>(task)};
    if (task % 2 == 0) {
        QImage grey(kShown, QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y) {
            uchar* line = grey.scanLine(y);
            for (int x = 0; x < grey.width(); ++x)
                line[x] = uchar(random() % 128 * 2);
        }
        return grey;
    }
    QImage picture(788, 556, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const unsigned r = random() % 3;
            line[x] = r == 0 ? qRgb(0, 0, 0) : r == 1 ? qRgb(255, 255, 255) : qRgba(0, 0, 0, 0);
        }
    }
    return picture;
}

// What the screen must show: the picture stretched over white, opaque.
QImage Expected(int task) {
    QImage shown(kShown, QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter(&shown).drawImage(QRect(QPoint(0, 0), kShown), Picture(task));
    return shown;
}

TEST(TaskPictureCacheTest, ShowsEveryPictureExactlyAndNeverChangesOneAlreadyHandedOut) {
    TaskPictureCache cache([](int task) { return Picture(task); }, kShown);
    std::map<int, QImage> expected;
    for (int task = 1; task <= 6; ++task)
        expected[task] = Expected(task);

    // Shown pictures are kept by their view while other tasks come and go in the ready slots.
    std::vector<std::pair<int, QImage>> handedOut;
    for (int task : {1, 2, 3, 4, 5, 6, 1, 2, 5, 3, 6, 4, 1}) {
        const QImage shown = cache.Display(task);
        ASSERT_EQ(shown.format(), QImage::Format_RGB32) << task;
        EXPECT_EQ(shown, expected[task]) << task;
        handedOut.emplace_back(task, shown);
        cache.Prefetch(task % 6 + 1);
    }
    for (const auto& [task, image] : handedOut)
        EXPECT_EQ(image, expected[task]) << task;
    EXPECT_EQ(cache.SourceCalls(), 6);
}

}  // namespace
}  // namespace hokc
