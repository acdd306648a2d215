#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>

namespace {

using namespace std::chrono_literals;

// Polls until done; the deadline is ctest's own, so a busy machine only makes the wait longer.
// A wait still going after a minute says what it waits for (onSlow), so that a run stopped by
// ctest's timeout shows where it stood.
bool WaitFor(const std::function<bool()>& done, const std::function<void()>& onSlow = {},
             std::chrono::milliseconds timeout = 600s) {
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + timeout;
    bool told = false;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        if (!told && onSlow && std::chrono::steady_clock::now() - start > 60s) {
            told = true;
            onSlow();
        }
        QThread::msleep(50);
    }
    return done();
}

QStringList ReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::vector<int> AnswerKeyEntries() {
    std::vector<int> key;
    for (const QString& line : ReadLines(QStringLiteral(HOKC_KEY_FILE))) {
        for (const QString& item : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            key.push_back(item.toInt());
    }
    return key;
}

// Screen positions of the test screen's buttons within the window (the canvas at its top left).
QPoint AnswerButtonCentre(int option) {
    const int left = option <= 4 ? 136 * option - 80 : 136 * option - 624;
    return {88 + left + 48, 600 + (option <= 4 ? 24 : 72) + 16};
}

QPoint TaskButtonCentre(int task) {
    return {824 + 32 * ((task - 1) % 5) + 16 + 14, 176 + 32 * ((task - 1) / 5) + 25 + 13};
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        }
        ASSERT_TRUE(home.isValid());
        // A display of its own: tests running side by side must not share a server, so the
        // lock file has to name this test's Xvfb. HOKC_E2E_DISPLAYS ("111-119") keeps them to
        // the numbers given.
        int first = 96;
        int last = 999;
        int step = 100;
        if (const QStringList range = qEnvironmentVariable("HOKC_E2E_DISPLAYS").split(u'-');
            range.size() == 2) {
            first = range[0].toInt();
            last = range[1].toInt();
            step = 1;
        }
        for (int number = first; number <= last && display.isEmpty(); number += step) {
            const QString candidate = QStringLiteral(":%1").arg(number);
            const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(number);
            if (QFile::exists(lock))
                continue;
            xvfb.start(QStringLiteral("Xvfb"),
                       {candidate, QStringLiteral("-noreset"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            ASSERT_TRUE(xvfb.waitForStarted());
            const QString ownPid = QString::number(xvfb.processId());
            auto ownsLock = [&] {
                QFile file(lock);
                return file.open(QIODevice::ReadOnly) &&
                       QString::fromLatin1(file.readAll()).trimmed() == ownPid;
            };
            // waitForFinished also notices the exit of a server that found its number taken.
            if (WaitFor([&] { return ownsLock() || xvfb.waitForFinished(10); }) && ownsLock()) {
                display = candidate;
            } else {
                xvfb.kill();
                xvfb.waitForFinished(2000);
            }
        }
        ASSERT_FALSE(display.isEmpty());
        ASSERT_TRUE(WaitFor([&] {
                        return Succeeds(QStringLiteral("xprop"), {QStringLiteral("-root")}) ||
                               xvfb.waitForFinished(10);
                    }) &&
                    xvfb.state() == QProcess::Running)
            << "the display does not answer";
        // A window manager, as on a desktop, so that the window is maximized. It is there once
        // it has named itself on the root window.
        if (!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            windowManager.setProcessEnvironment(Environment());
            windowManager.start(QStringLiteral("openbox"), {});
            windowManager.waitForStarted();
            // An openbox that gave up (it does now and then on a busy machine) leaves the test to
            // run without a window manager, as it did before.
            WaitFor([&] {
                return Run(QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                           .contains(QStringLiteral("window id")) ||
                       windowManager.waitForFinished(10);
            });
        }
        QDir().mkpath(QStringLiteral(HOKC_ARTEFACTS));
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(5000))
                program.kill();
            program.waitForFinished(2000);
        }
        if (windowManager.state() != QProcess::NotRunning) {
            windowManager.terminate();
            windowManager.waitForFinished(5000);
        }
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            xvfb.waitForFinished(5000);
        }
    }
    QString LockFile() const { return QStringLiteral("/tmp/.X%1-lock").arg(display.mid(1)); }
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }
    QString Run(const QString& tool, const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(tool, args);
        p.waitForFinished(-1);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    bool Succeeds(const QString& tool, const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(tool, args);
        return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // What a slow wait prints: what it waits for and the end of the program's trace.
    std::function<void()> Slow(const QString& what) const {
        return [this, what] {
            QStringList tail = Trace(traceFile);
            tail = tail.mid(std::max(0, int(tail.size()) - 12));
            std::fprintf(stderr, "still waiting after 60 s for %s; the trace ends:\n  %s\n",
                         qPrintable(what), qPrintable(tail.join(QStringLiteral("\n  "))));
            std::fflush(stderr);
        };
    }
    // The program's trace (HOKC_TRACE_KEYS): a line per key it previewed, a line per frame.
    QStringList Trace(const QString& file) const { return ReadLines(file); }
    // Keys the window previewed, without the modifiers xdotool presses around them.
    int KeysSeen() const {
        int keys = 0;
        for (const QString& line : Trace(traceFile)) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.size() > 1 && words[0] == QLatin1String("key") &&
                !QStringList{QStringLiteral("16"), QStringLiteral("17"), QStringLiteral("18"),
                             QStringLiteral("144")}
                     .contains(words[1]))
                ++keys;
        }
        return keys;
    }
    int FramesIn(const QString& file) const {
        return int(Trace(file).count(QStringLiteral("frame")));
    }
    // Waits until the window has handled `count` more keys than `before`.
    void WaitForKeys(int before, int count) const {
        ASSERT_TRUE(WaitFor([&] { return KeysSeen() >= before + count; },
                            Slow(QStringLiteral("%1 keys").arg(count))))
            << "the window saw " << KeysSeen() - before << " of " << count << " keys";
    }
    int VisibleWindows() const {
        return int(Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--pid"), QString::number(program.processId())})
                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                       .size());
    }
    QString Xdo(const QStringList& args) const { return Run(QStringLiteral("xdotool"), args); }
    // Keys for the main window, each one handled before this returns.
    void Keys(const QStringList& keys) const {
        const int before = KeysSeen();
        KeysElsewhere(keys);
        WaitForKeys(before, int(keys.size()));
    }
    // Keys for a menu or the About box, which the main window's trace does not see.
    void KeysElsewhere(const QStringList& keys) const {
        Xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} +
            keys);
    }
    void Type(const QString& text) const {
        const int before = KeysSeen();
        Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
        WaitForKeys(before, int(text.size()));
    }
    // A click that changes what the window shows: it returns once a frame has been painted since.
    void ClickAt(QPoint p) const {
        const int before = FramesIn(traceFile);
        Xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
             QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"),
             QStringLiteral("1")});
        EXPECT_TRUE(
            WaitFor([&] { return FramesIn(traceFile) > before; },
                    Slow(QStringLiteral("a frame after a click at %1,%2").arg(p.x()).arg(p.y()))));
    }
    QString FindWindow(const QString& name) const {
        QString id;
        WaitFor(
            [&] {
                id = Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), name})
                         .section(QLatin1Char('\n'), 0, 0);
                return !id.isEmpty();
            },
            Slow(QStringLiteral("the window ") + name));
        return id;
    }
    void Focus(const QString& id) const {
        // Without a window manager nobody hands a new window the focus; the harness does.
        Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    }
    void Screenshot(const QString& name) const {
        // The last keys drawn: a frame after the last key the window handled. Other lines (a
        // library's warning) may follow that frame.
        EXPECT_TRUE(WaitFor(
            [&] {
                const QStringList trace = Trace(traceFile);
                const auto lastKey = std::find_if(
                    trace.rbegin(), trace.rend(),
                    [](const QString& l) { return l.startsWith(QLatin1String("key ")); });
                const auto lastFrame =
                    std::find(trace.rbegin(), trace.rend(), QStringLiteral("frame"));
                return lastFrame != trace.rend() && lastFrame < lastKey;
            },
            Slow(QStringLiteral("a frame before the screenshot ") + name)));
        // The window's 1024 x 749 layout at its top left.
        Run(QStringLiteral("import"),
            {QStringLiteral("-display"), display, QStringLiteral("-window"), window,
             QStringLiteral("-crop"), QStringLiteral("1024x749+0+0"), QStringLiteral("+repage"),
             QStringLiteral(HOKC_ARTEFACTS "/") + name});
    }
    // Starts the program and waits for its first frame (its recovery of earlier examinations
    // is done before the window is made).
    void StartProgram() {
        traceFile = home.path() + QStringLiteral("/trace-%1.log").arg(++starts);
        QProcessEnvironment env = Environment();
        env.insert(QStringLiteral("HOKC_TRACE_KEYS"), QStringLiteral("1"));
        program.setProcessEnvironment(env);
        program.setStandardErrorFile(traceFile);
        program.start(QStringLiteral(HOKC_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted());
        // A program that ended at its start ends the wait too, with what it said.
        const QString title = QStringLiteral("НОКС - Матрицы Равена");
        WaitFor(
            [&] {
                window = Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--name"), title})
                             .section(QLatin1Char('\n'), 0, 0);
                return !window.isEmpty() || program.state() == QProcess::NotRunning;
            },
            Slow(QStringLiteral("the window ") + title));
        ASSERT_FALSE(window.isEmpty())
            << "the program ended: " << qPrintable(Trace(traceFile).join(u'\n'));
        ASSERT_TRUE(WaitFor([&] { return FramesIn(traceFile) > 0; },
                            Slow(QStringLiteral("the first frame"))))
            << "no first frame";
    }
    // A right click in the window, with a modifier key held when one is named; when it opens
    // the menu, it returns once the menu is there.
    void RightClick(const QString& modifier, bool opensMenu = true) const {
        const int shown = VisibleWindows();
        // Another spot for the click with a modifier: a second right click on the same spot soon
        // after the first is a double click, which opens no menu.
        QStringList args{QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                         modifier.isEmpty() ? QStringLiteral("500") : QStringLiteral("620"),
                         QStringLiteral("100")};
        if (!modifier.isEmpty())
            args << QStringLiteral("keydown") << modifier;
        args << QStringLiteral("click") << QStringLiteral("3");
        if (!modifier.isEmpty())
            args << QStringLiteral("keyup") << modifier;
        Xdo(args);
        if (opensMenu) {
            EXPECT_TRUE(
                WaitFor([&] { return VisibleWindows() > shown; }, Slow(QStringLiteral("the menu"))))
                << "no menu";
        }
    }
    // The menu's item, the About box and its OK; returns once the box has gone.
    void AboutOk() {
        KeysElsewhere({QStringLiteral("Down"), QStringLiteral("Return")});
        const QString about = FindWindow(QStringLiteral("^About$"));
        ASSERT_FALSE(about.isEmpty());
        Focus(about);
        KeysElsewhere({QStringLiteral("Return")});
        ASSERT_TRUE(WaitFor(
            [&] {
                return Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                            QStringLiteral("--name"), QStringLiteral("^About$")})
                    .isEmpty();
            },
            Slow(QStringLiteral("the About box to close"))));
        Focus(window);
    }
    // The About path: the window's menu by a right click, its item, OK; then code and name.
    void EnterExaminee(const QString& code, const QString& name) {
        RightClick(QString());
        AboutOk();
        ASSERT_FALSE(FindWindow(QStringLiteral("HOKC - Тест Матрицы Равена")).isEmpty());
        Type(code);
        Keys({QStringLiteral("Return")});
        Type(name);
        Keys({QStringLiteral("Return")});
    }
    // The text of the examination sheet beside a report, once it is there.
    QString SheetText(const QString& report) const {
        QString sheet = report;
        sheet.replace(sheet.size() - 4, 4, QStringLiteral(".pdf"));
        if (!WaitFor([&] { return QFile(sheet).size() > 1000; }, Slow(QStringLiteral("the sheet"))))
            return {};
        return Run(QStringLiteral("pdftotext"), {sheet, QStringLiteral("-")});
    }
    // The About box's OK again, in the middle of an examination: a re-start.
    void ReStart() {
        // During the instruction and the test the menu opens only with Ctrl held.
        RightClick(QStringLiteral("ctrl"));
        AboutOk();
    }
    QString ResultsFolder() const {
        QDirIterator it(home.path(), {QStringLiteral("HOKC-Raven")}, QDir::Dirs,
                        QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }
    QStringList Files(const QString& pattern) const {
        const QString folder = ResultsFolder();
        if (folder.isEmpty())
            return {};
        QStringList files;
        for (const QString& f : QDir(folder).entryList({pattern}, QDir::Files))
            files << folder + QLatin1Char('/') + f;
        return files;
    }

    QTemporaryDir home;
    QString traceFile;
    int starts = 0;
    QString display;
    QString window;
    QProcess xvfb;
    QProcess windowManager;
    QProcess program;
};

// One report line of a task: answer, time, key.
struct TaskLine {
    int answer = 0;
    double time = 0;
    int key = 0;
};

TaskLine ParseTaskLine(QString line) {
    const QStringList parts = line.replace(QLatin1Char(','), QLatin1Char('.'))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return {};
    return {parts[0].toInt(), parts[1].toDouble(), parts[2].toInt()};
}

TEST_F(EndToEndTest, AWholeExaminationFromTheAboutBoxToTheReport) {
    const std::vector<int> key = AnswerKeyEntries();
    ASSERT_EQ(key.size(), 60u);
    StartProgram();
    // Latin letters: xdotool types a letter missing from the keymap by remapping a spare key
    // on the fly, which loses letters now and then. Cyrillic names are covered by the report
    // and register tests.
    EnterExaminee(QStringLiteral("E2E-1"), QStringLiteral("Ivanov I.I."));
    Screenshot(QStringLiteral("instruction.png"));
    Keys({QStringLiteral("F1")});

    // Every task once in order: most answered right, some wrong, some left; by key or by click;
    // the keypad's digits do nothing; some moves by a click on the next task's button.
    std::map<int, int> expected;
    for (int task = 1; task <= 60; ++task) {
        const int options = task >= 25 ? 8 : 6;
        const int right = key[std::size_t(task - 1)];
        const int wrong = right % options + 1;
        if (task % 5 == 2)
            Keys({QStringLiteral("KP_%1").arg(wrong)});
        if (task % 10 != 3) {
            const int option = task % 4 == 0 ? wrong : right;
            if (task % 3 == 0)
                ClickAt(AnswerButtonCentre(option));
            else
                Keys({QString::number(option)});
            expected[task] = option;
        }
        if (task == 1)
            Screenshot(QStringLiteral("task-6-options.png"));
        if (task == 30)
            Screenshot(QStringLiteral("task-8-options.png"));
        if (task % 7 == 0 && task < 60)
            ClickAt(TaskButtonCentre(task + 1));
        else
            Keys({QStringLiteral("Return")});
    }
    // Back to two tasks: one answered anew, one left for the first time answered.
    ClickAt(TaskButtonCentre(4));
    Keys({QString::number(key[3])});
    expected[4] = key[3];
    ClickAt(TaskButtonCentre(13));
    Keys({QString::number(key[12])});
    expected[13] = key[12];

    // During the test a plain right click opens no menu: Down and Return then only move on to
    // the next task. With Ctrl held the operator gets the menu and its About box.
    RightClick(QString(), false);
    Keys({QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_TRUE(Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), QStringLiteral("^About$")})
                    .isEmpty());
    RightClick(QStringLiteral("ctrl"));
    KeysElsewhere({QStringLiteral("Down"), QStringLiteral("Return")});
    const QString about = FindWindow(QStringLiteral("^About$"));
    ASSERT_FALSE(about.isEmpty());
    // Closed, not confirmed: the examination goes on.
#ifdef HOKC_X11_PROBE
    // As its title bar's close button asks: with or without a window manager (an openbox that
    // gave up would leave Alt+F4 to nobody).
    Run(QStringLiteral(HOKC_X11_PROBE), {QStringLiteral("close"), about});
#else
    Focus(about);
    KeysElsewhere({QStringLiteral("alt+F4")});
#endif
    ASSERT_TRUE(WaitFor(
        [&] {
            return Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), QStringLiteral("^About$")})
                .isEmpty();
        },
        Slow(QStringLiteral("the About box to close"))));
    Focus(window);
    Keys({QStringLiteral("F1")});
    Screenshot(QStringLiteral("end-screen.png"));
    // No key acts on the end screen.
    Keys({QStringLiteral("F1"), QStringLiteral("Return"), QStringLiteral("1")});

    QStringList reports;
    ASSERT_TRUE(WaitFor([&] {
        reports = Files(QStringLiteral("*.txt"));
        return reports.size() == 1 && ReadLines(reports[0]).size() == 67;
    })) << "no finished report in "
        << home.path().toStdString();
    const QStringList lines = ReadLines(reports[0]);
    int correct = 0;
    for (int task = 1; task <= 60; ++task) {
        SCOPED_TRACE(task);
        const TaskLine line = ParseTaskLine(lines[6 + task]);
        const auto answer = expected.find(task);
        EXPECT_EQ(line.answer, answer == expected.end() ? -1 : answer->second);
        EXPECT_EQ(line.key, key[std::size_t(task - 1)]);
        EXPECT_GE(line.time, 0.0);
        correct += line.answer == line.key ? 1 : 0;
    }
    EXPECT_TRUE(lines[4].contains(QStringLiteral("N общее = %1").arg(correct, 2)))
        << lines[4].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Ivanov I.I."))) << lines[1].toStdString();
    EXPECT_TRUE(Files(QStringLiteral("*.journal")).isEmpty());
    const QStringList register_ = ReadLines(ResultsFolder() + QStringLiteral("/results.csv"));
    ASSERT_EQ(register_.size(), 2);
    EXPECT_TRUE(register_[1].contains(QStringLiteral("E2E-1")));
    // The printable sheet beside the report.
    const QString sheet = SheetText(reports[0]);
    EXPECT_TRUE(sheet.contains(QStringLiteral("E2E-1"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("%1 из 60").arg(expected.size())))
        << sheet.toStdString();
    EXPECT_FALSE(sheet.contains(QStringLiteral("Обследование прервано")));
}

TEST_F(EndToEndTest, AKilledProgramLeavesAReportWithEveryAnswerGiven) {
    const std::vector<int> key = AnswerKeyEntries();
    ASSERT_EQ(key.size(), 60u);
    StartProgram();
    EnterExaminee(QStringLiteral("E2E-2"), QStringLiteral("Petrova A.B."));
    Keys({QStringLiteral("F1")});
    for (int task = 1; task <= 10; ++task)
        Keys({QString::number(task % 6 + 1), QStringLiteral("Return")});
    // The journal is written as the examinee goes; wait until all ten answers are in it.
    ASSERT_TRUE(WaitFor([&] {
        const QStringList journals = Files(QStringLiteral("*.journal"));
        return journals.size() == 1 && ReadLines(journals[0]).size() >= 20;
    }));
    program.kill();
    program.waitForFinished(5000);

    StartProgram();
    QStringList reports;
    ASSERT_TRUE(WaitFor([&] {
        reports = Files(QStringLiteral("*.txt"));
        return reports.size() == 1 && ReadLines(reports[0]).size() >= 67 &&
               Files(QStringLiteral("*.journal")).isEmpty();
    }));
    const QStringList lines = ReadLines(reports[0]);
    for (int task = 1; task <= 60; ++task) {
        SCOPED_TRACE(task);
        const TaskLine line = ParseTaskLine(lines[6 + task]);
        EXPECT_EQ(line.answer, task <= 10 ? task % 6 + 1 : -1);
        EXPECT_EQ(line.key, key[std::size_t(task - 1)]);
    }
    const QString sheet = SheetText(reports[0]);
    EXPECT_TRUE(sheet.contains(QStringLiteral("E2E-2"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("Обследование прервано"))) << sheet.toStdString();
}

// SIGTERM (a logout, a shutdown) ends the program as closing its window does: during the test the
// journal is kept and the next start completes the report from it; right after the finish the
// report, the row and the sheet are all written before it ends. Either way it exits normally.
TEST_F(EndToEndTest, SigtermEndsTheProgramAsClosingItsWindowDoes) {
    auto terminated = [&] {
        program.terminate();
        return program.waitForFinished(600'000) && program.exitStatus() == QProcess::NormalExit &&
               program.exitCode() == 0;
    };
    StartProgram();
    EnterExaminee(QStringLiteral("E2E-T"), QStringLiteral("Termin T.T."));
    Keys({QStringLiteral("F1")});
    for (int task = 1; task <= 4; ++task)
        Keys({QString::number(task), QStringLiteral("Return")});
    ASSERT_TRUE(WaitFor([&] {
        const QStringList journals = Files(QStringLiteral("*.journal"));
        return journals.size() == 1 && ReadLines(journals[0]).size() >= 11;
    }));
    ASSERT_TRUE(terminated()) << "during the test";
    ASSERT_EQ(Files(QStringLiteral("*.journal")).size(), 1) << "kept for the next start";

    StartProgram();
    ASSERT_TRUE(WaitFor([&] {
        const QStringList reports = Files(QStringLiteral("*.txt"));
        return reports.size() == 1 && ReadLines(reports[0]).size() == 68 &&
               Files(QStringLiteral("*.journal")).isEmpty();
    }));
    EnterExaminee(QStringLiteral("E2E-U"), QStringLiteral("Termin U.U."));
    Keys({QStringLiteral("F1"), QStringLiteral("2"), QStringLiteral("F1")});
    // As soon as the report is whole: the register row, the sheet and the journal's removal
    // are still to come.
    QStringList reports;
    ASSERT_TRUE(WaitFor([&] {
        reports = Files(QStringLiteral("*E2E-U.txt"));
        return reports.size() == 1 && ReadLines(reports[0]).size() == 67;
    }));
    ASSERT_TRUE(terminated()) << "at the finish";
    EXPECT_TRUE(Files(QStringLiteral("*.journal")).isEmpty());
    EXPECT_EQ(Files(QStringLiteral("*.pdf")).size(), 2);
    EXPECT_EQ(ReadLines(ResultsFolder() + QStringLiteral("/results.csv")).size(), 3);
}

// A re-start is no crash: the abandoned examination keeps its three lines and gets no row, now
// and after the next start.
TEST_F(EndToEndTest, AReStartLeavesTheAbandonedExaminationAsItWas) {
    StartProgram();
    EnterExaminee(QStringLiteral("E2E-3"), QStringLiteral("Sidorov S.S."));
    Keys({QStringLiteral("F1")});
    for (int task = 1; task <= 3; ++task)
        Keys({QString::number(task), QStringLiteral("Return")});
    ReStart();
    Keys({QStringLiteral("F1"), QStringLiteral("1"), QStringLiteral("Return"), QStringLiteral("2"),
          QStringLiteral("F1")});

    // The abandoned report first, the finished one second.
    QStringList reports;
    ASSERT_TRUE(WaitFor([&] {
        reports = Files(QStringLiteral("*.txt"));
        if (reports.size() == 2 && ReadLines(reports[0]).size() == 67)
            reports.swapItemsAt(0, 1);
        // The finished one's journal goes last, once its sheet is written.
        return reports.size() == 2 && ReadLines(reports[1]).size() == 67 &&
               Files(QStringLiteral("*.journal")).size() == 1;
    })) << "no finished second report";
    auto check = [&] {
        EXPECT_EQ(ReadLines(reports[0]).size(), 3);
        const QStringList journals = Files(QStringLiteral("*.journal"));
        ASSERT_EQ(journals.size(), 1);
        EXPECT_TRUE(journals[0].endsWith(QStringLiteral(".abandoned.journal")));
        const QStringList register_ = ReadLines(ResultsFolder() + QStringLiteral("/results.csv"));
        ASSERT_EQ(register_.size(), 2);
        // ...;status;station: finished, on this machine.
        const QStringList fields = register_[1].chopped(1).split(QLatin1Char(';'));
        ASSERT_GE(fields.size(), 2);
        EXPECT_EQ(fields[fields.size() - 2], QStringLiteral("finished"));
        EXPECT_EQ(fields.last(), QSysInfo::machineHostName());
        EXPECT_TRUE(register_[1].contains(QFileInfo(reports[1]).fileName()));
    };
    check();
    program.terminate();
    program.waitForFinished(5000);
    StartProgram();
    check();
}

// Two programs on one results folder: the second one's start leaves the first one's running
// examination alone, which then finishes with its one row.
TEST_F(EndToEndTest, ASecondProgramLeavesTheFirstOnesExaminationAlone) {
    StartProgram();
    EnterExaminee(QStringLiteral("E2E-4"), QStringLiteral("Orlova O.O."));
    Keys({QStringLiteral("F1")});
    for (int task = 1; task <= 5; ++task)
        Keys({QString::number(task % 6 + 1), QStringLiteral("Return")});
    QStringList journals;
    ASSERT_TRUE(WaitFor([&] {
        journals = Files(QStringLiteral("*.journal"));
        return journals.size() == 1 && ReadLines(journals[0]).size() >= 13;
    }));
    const QStringList journal = ReadLines(journals[0]);
    const QString report = Files(QStringLiteral("*.txt")).value(0);

    QProcess second;
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("HOKC_TRACE_KEYS"), QStringLiteral("1"));
    second.setProcessEnvironment(env);
    const QString secondTrace = home.path() + QStringLiteral("/trace-second.log");
    second.setStandardErrorFile(secondTrace);
    second.start(QStringLiteral(HOKC_PROGRAM), {});
    ASSERT_TRUE(second.waitForStarted());
    // Its start-up, recovery included, is over with its first frame.
    ASSERT_TRUE(WaitFor([&] { return FramesIn(secondTrace) > 0; }));
    EXPECT_EQ(second.state(), QProcess::Running);
    EXPECT_EQ(ReadLines(journals[0]), journal);
    EXPECT_EQ(ReadLines(report).size(), 3);
    EXPECT_FALSE(QFile::exists(ResultsFolder() + QStringLiteral("/results.csv")));
    second.terminate();
    second.waitForFinished(5000);

    Focus(window);
    Keys({QStringLiteral("1"), QStringLiteral("F1")});
    // The journal goes last, once the sheet is written.
    ASSERT_TRUE(WaitFor([&] {
        return ReadLines(report).size() == 67 && Files(QStringLiteral("*.journal")).isEmpty();
    }));
    const QStringList register_ = ReadLines(ResultsFolder() + QStringLiteral("/results.csv"));
    ASSERT_EQ(register_.size(), 2);
    EXPECT_TRUE(register_[1].contains(QStringLiteral("E2E-4")));
    const QStringList lines = ReadLines(report);
    for (int task = 1; task <= 5; ++task)
        EXPECT_EQ(ParseTaskLine(lines[6 + task]).answer, task % 6 + 1) << task;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
