// The yardstick for the program's start-up: a bare Qt Widgets window that shows one task picture,
// maximized, and nothing else. With HOKC_FIRST_FRAME set it prints "first-frame <steady-clock ns>"
// at the end of its first painted frame and closes, as the program does.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <utility>

#include "content/Content.h"
#include "ui/FrameProbe.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QLabel window;
    window.setPixmap(QPixmap::fromImage(hokc::Content::TaskPicture(1)));
    window.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    window.resize(1024, 749);
    if (qEnvironmentVariableIsSet("HOKC_FIRST_FRAME")) {
        auto* probe = new hokc::FrameProbe(&window);
        probe->SetOnFrame([&window, done = false](hokc::FrameProbe::TimePoint end) mutable {
            if (std::exchange(done, true))
                return;
            std::printf("first-frame %lld\n",
                        static_cast<long long>(end.time_since_epoch().count()));
            std::fflush(stdout);
            QTimer::singleShot(0, &window, &QWidget::close);
        });
    }
    window.showMaximized();
    return app.exec();
}
