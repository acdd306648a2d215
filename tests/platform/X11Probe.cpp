// A small program on the real X11 platform that the platform tests drive line by line through
// its standard input: it does what a command asks of the desktop and answers on its output.
//   hide | show | layout <identifier> | mouse <x> <y> | screen | window | menu <text> | quit
// After "window" it shows a focused window and reports each key press as "key <virtual key>".
// After "menu" it shows a window with an edit field and the system-menu item <text>; it reports
// an opened popup menu as "popup <its items>" and a chosen item as "command <command>".
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/Desktop.h"

namespace {

void Answer(const QString& text) {
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

class KeyWindow final : public QWidget {
public:
    explicit KeyWindow(const hokc::Desktop& desktop) : m_desktop(desktop) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_Meta:
            case Qt::Key_NumLock:
            case Qt::Key_AltGr:
                return;
            default:
                Answer(QStringLiteral("key %1").arg(m_desktop.VirtualKey(*event)));
        }
    }

private:
    const hokc::Desktop& m_desktop;
};

}  // namespace

int main(int argc, char** argv) {
    // The tests end it with SIGSEGV on purpose: no core file for that.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    QApplication app(argc, argv);
    std::unique_ptr<hokc::Desktop> desktop =
        hokc::CreateDesktop([](QStringView) { return QUrl(); });
    KeyWindow window(*desktop);
    QWidget menuWindow;
    QTimer popupWatch;
    popupWatch.setInterval(10);
    QObject::connect(&popupWatch, &QTimer::timeout, &app, [&popupWatch] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            popupWatch.stop();
            QStringList items;
            for (const QAction* action : menu->actions()) {
                items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            }
            Answer(QStringLiteral("popup ") + items.join(QLatin1Char('|')));
        }
    });

    std::string pending;
    const auto run = [&](const QString& line) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString command = words.value(0);
        if (command == QLatin1String("hide")) {
            desktop->HideTaskbar();
        } else if (command == QLatin1String("show")) {
            desktop->ShowTaskbar();
        } else if (command == QLatin1String("layout")) {
            desktop->LoadKeyboardLayout(words.value(1));
        } else if (command == QLatin1String("mouse")) {
            hokc::MoveMouseTo(*desktop, words.value(1).toInt(), words.value(2).toInt());
        } else if (command == QLatin1String("screen")) {
            const QSize size = desktop->ScreenSize();
            Answer(QStringLiteral("%1 %2").arg(size.width()).arg(size.height()));
            return;
        } else if (command == QLatin1String("window")) {
            window.setGeometry(0, 0, 300, 200);
            window.show();
            window.activateWindow();
            if (!QTest::qWaitForWindowActive(&window, 600000)) {
                Answer(QStringLiteral("inactive"));
                return;
            }
        } else if (command == QLatin1String("menu")) {
            menuWindow.setGeometry(0, 0, 400, 300);
            auto* edit = new QLineEdit(&menuWindow);
            edit->setGeometry(50, 50, 200, 30);
            desktop->AppendSystemMenuItem(
                &menuWindow, 1025, line.section(QLatin1Char(' '), 1),
                [](int chosen) { Answer(QStringLiteral("command %1").arg(chosen)); });
            menuWindow.show();
            menuWindow.activateWindow();
            if (!QTest::qWaitForWindowActive(&menuWindow, 600000)) {
                Answer(QStringLiteral("inactive"));
                return;
            }
            popupWatch.start();
        } else if (command == QLatin1String("quit")) {
            QCoreApplication::exit(0);
        } else {
            Answer(QStringLiteral("unknown"));
            return;
        }
        Answer(QStringLiteral("ok"));
    };

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[256];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        pending.append(chunk, static_cast<std::size_t>(got));
        for (std::size_t end = pending.find('\n'); end != std::string::npos;
             end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            run(QString::fromStdString(line));
        }
    });
    Answer(QStringLiteral("ready"));
    return app.exec();
}
