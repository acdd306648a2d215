// The examinee's screen under load: the real main window with the embedded test material, driven
// by synthetic key and mouse events as the window system would deliver them; the start-up of the
// real program in processes of its own; the peak memory of a whole examination.
//
// Each figure is printed as "figure <name> <value>", the rest is commentary. What "done" means
// for a repaint is told in bench/README.md.
#include <QApplication>
#include <QEventLoop>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "content/Content.h"
#include "platform/Desktop.h"
#include "platform/SystemClock.h"
#include "platform/SystemDurableFiles.h"
#include "platform/SystemRegionalSettings.h"
#include "results/ResultsRecorder.h"
#include "sheet/ExaminationSheet.h"
#include "ui/AboutBox.h"
#include "ui/EntryPanel.h"
#include "ui/FrameProbe.h"
#include "ui/MainWindow.h"
#include "ui/ScaledCanvasView.h"
#include "ui/SpeedButton.h"

// After the program's headers: <windows.h> defines the VK_ names as macros.
#ifdef _WIN32
#include <windows.h>

#include <psapi.h>  // after <windows.h>, which it needs
#undef CreateDesktop
#endif

#ifndef _WIN32
// Declared for posix_spawn, which is given this process's environment, so the variables StartUp
// sets with qputenv reach the child.
extern char** environ;
#endif

namespace hokc {
namespace {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;
using namespace std::chrono_literals;

// Under a profiler (valgrind runs the program some fifty times slower) every wait is longer.
int g_slowdown = 1;
// No further frame for this long: the repaint is complete.
SteadyClock::duration Quiet() {
    // With the default slowdown of 1 this is 3 ms; --slowdown 50 makes it 150 ms.
    return 3ms * g_slowdown;
}
SteadyClock::duration GiveUp() {
    // How long WaitFor keeps trying before it reports failure: 2 s, scaled by --slowdown.
    return 2s * g_slowdown;
}

// Converts a duration of any steady-clock unit to fractional milliseconds, the unit of every
// printed figure.
double Ms(SteadyClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// One sample set, summarised in milliseconds; n is the sample count, and all figures stay 0 when
// there are no samples.
struct Stats {
    double p50 = 0, p99 = 0, max = 0;
    std::size_t n = 0;
};

// Nearest-rank percentiles.
Stats Summarize(std::vector<double> samples) {
    Stats s;
    s.n = samples.size();
    if (samples.empty())
        return s;
    // samples is taken by value, so this sort does not reorder the caller's vector.
    std::sort(samples.begin(), samples.end());
    auto rank = [&](double p) {
        // Nearest rank over n samples is ceil(p·n) − 1. For 10 samples, p = 0.99 gives ceil(9.9) −
        // 1 = 9, the largest, and p = 0.50 gives 5 − 1 = 4, the fifth. The min keeps the index
        // inside the vector.
        const auto i = std::size_t(std::ceil(p * double(samples.size()))) - 1;
        return samples[std::min(i, samples.size() - 1)];
    };
    s.p50 = rank(0.50);
    s.p99 = rank(0.99);
    s.max = samples.back();
    return s;
}

// Lines of the form "figure <name> <value>" are the results meant for machine reading. Flushing
// puts each figure in the output as soon as it is known.
void Figure(const char* name, double value) {
    std::printf("figure %s %.3f\n", name, value);
    std::fflush(stdout);
}

// Always prints the summary line. With a prefix it also emits three figures; for example, "switch"
// gives switch_p50_ms, switch_p99_ms and switch_max_ms.
void Report(const char* what, const char* prefix, const Stats& s) {
    std::printf("%s: n %zu, p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", what, s.n, s.p50, s.p99,
                s.max);
    if (!prefix)
        return;
    Figure((std::string(prefix) + "_p50_ms").c_str(), s.p50);
    Figure((std::string(prefix) + "_p99_ms").c_str(), s.p99);
    Figure((std::string(prefix) + "_max_ms").c_str(), s.max);
}

// The peak resident memory of this process in KB.
long PeakResidentKb() {
#ifdef _WIN32
    // The peak working set comes in bytes and is converted to kB; the function returns −1 when the
    // query fails.
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return long(counters.PeakWorkingSetSize / 1024);
#else
    // The VmHWM line holds the resident high-water mark already in kB, for example "VmHWM:
    // 123456 kB". stol skips the spaces and stops before "kB". The result is −1 if no such line is
    // read.
    std::ifstream status("/proc/self/status");
    const std::string field = "VmHWM:";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size()));
    }
    return -1;
#endif
}

// With --paint-profile: the time spent in each event, without the events nested in it, by
// receiver (the paint events by widget).
class PaintProfile {
public:
    // Each delivery pushes an accumulator for the events nested inside it. When a delivery
    // returns, its total time is added to its parent's accumulator, so every event keeps only its
    // exclusive time. For example, a 5 ms key event that triggers a 3 ms paint is booked as 2 ms
    // to the key event and 3 ms to the paint.
    bool Deliver(QObject* receiver, QEvent* event, const std::function<bool()>& deliver) {
        const TimePoint start = SteadyClock::now();
        m_nested.push_back({});
        const bool result = deliver();
        const auto total = SteadyClock::now() - start;
        const auto nested = m_nested.back();
        m_nested.pop_back();
        if (!m_nested.empty())
            m_nested.back() += total;
        // Receivers are grouped: all task buttons share one entry, and so do all answer buttons.
        // Unnamed objects fall back to their class name, and any event that is not a paint is
        // booked separately by event type and receiver.
        QString name = receiver->objectName();
        if (name.startsWith(QLatin1String("TaskButton")))
            name = QStringLiteral("TaskButton*");
        if (name.startsWith(QLatin1String("AnswerButton")))
            name = QStringLiteral("AnswerButton*");
        if (name.isEmpty())
            name = QString::fromLatin1(receiver->metaObject()->className());
        if (event->type() != QEvent::Paint)
            name = QStringLiteral("[event %1 to %2]").arg(int(event->type())).arg(name);
        auto& entry = m_times[name];
        entry.first += total - nested;
        entry.second += 1;
        return result;
    }
    // Dividing by samples turns each total into the mean per measured key.
    void Print(int samples) const {
        std::printf("events per measured key (exclusive time):\n");
        for (const auto& [name, entry] : m_times)
            std::printf("  %-40s %8.4f ms  %6.2f calls\n", qPrintable(name),
                        Ms(entry.first) / samples, double(entry.second) / samples);
    }
    void Clear() { m_times.clear(); }

private:
    std::vector<SteadyClock::duration> m_nested;
    // Maps a receiver name to its exclusive time and call count; std::map keeps the printout
    // sorted by name.
    std::map<QString, std::pair<SteadyClock::duration, int>> m_times;
};

// Every event of the process passes through notify. While a PaintProfile is set, each delivery is
// timed by it; otherwise Qt's own delivery runs unchanged.
class BenchApplication final : public QApplication {
public:
    using QApplication::QApplication;
    PaintProfile* profile = nullptr;
    bool notify(QObject* receiver, QEvent* event) override {
        if (profile) {
            return profile->Deliver(receiver, event,
                                    [&] { return QApplication::notify(receiver, event); });
        }
        return QApplication::notify(receiver, event);
    }
};

class UiBench {
public:
    // Builds the real main window as main() does, with results going to m_folder's temporary
    // directory. Without an answer key the bench ends at once with status 1.
    UiBench() {
        const auto loaded = Content::LoadAnswerKey();
        if (!loaded.Key) {
            std::fprintf(stderr, "bench_ui: no answer key\n");
            std::exit(1);
        }
        m_key = *loaded.Key;
        m_clock = CreateSystemClock();
        m_settings = CreateSystemRegionalSettings();
        m_recorder = std::make_unique<ResultsRecorder>(
            std::filesystem::path(m_folder.path().toStdString()), *m_settings,
            CreateSystemDurableFiles(), Content::BankEdition());
        // As the program does: each finished examination gets its sheet on the writer thread
        // (switched off for some end-screen rounds, for comparison).
        m_recorder->SetSheetWriter([this](const CompletedExamination& done) {
            // With m_sheetOn false, no sheet is drawn and an empty string is returned. m_sheetOn
            // is atomic because this lambda runs on the writer thread while EndScreens changes it
            // on the window's thread.
            if (!m_sheetOn)
                return std::string();
            return WriteSheetBesideReport(done.ReportFile, done.ReportLines,
                                          std::to_string(Content::BankEdition()));
        });
        m_desktop = CreateDesktop(&Content::SoundUrl);
        WindowContent content{
            [](int task) { return Content::TaskPicture(task); },
            &Content::ExamplePicture,
            Content::IconImage(),
            Content::ProgramIcon(),
        };
        m_window = std::make_unique<MainWindow>(*m_desktop, *m_clock, *m_settings, *m_key,
                                                std::move(content), m_recorder.get());
        // Runs for each key the window handles. m_lastHandled is the time Measure reads as
        // "handled", and during HeldEnter each handling time is appended to m_burstHandled in
        // order.
        m_window->SetKeyListener([this](int, const KeyResult&) {
            ++m_keysHandled;
            m_lastHandled = SteadyClock::now();
            if (m_burst)
                m_burstHandled.push_back(SteadyClock::now());
        });
        m_probe = new FrameProbe(m_window.get());
        // Runs at the end of every painted frame. While Measure runs, it keeps the first frame's
        // start and the summed painting time; during HeldEnter it keeps each frame's end, in
        // increasing order, for the lower_bound below.
        m_probe->SetOnFrame([this](TimePoint end) {
            if (m_measuring) {
                if (m_frameCount++ == 0)
                    m_firstFrameStart = m_probe->LastFrameStart();
                m_paintTime += end - m_probe->LastFrameStart();
            }
            if (m_burst)
                m_burstFrames.push_back(end);
        });
    }

    // The window is destroyed before the recorder it writes to, and both go before m_folder,
    // declared earlier, removes the results directory.
    ~UiBench() {
        m_window.reset();
        m_recorder.reset();
    }

    void SetPaintProfile(bool on) { m_paintProfile = on; }
    void SetShotFolder(const QString& folder) { m_shots = folder; }
    void SetIdleGap(std::chrono::milliseconds gap) { m_idleGap = gap; }
    void SetEndScreens(int rounds) { m_endScreens = rounds; }

    // The steps must run in this order: a first frame before any measurement, StartTest bringing
    // the test to its testing phase before any switch, and FinishTest before EndScreens, which
    // restarts from the finished screen. With --shots or --paint-profile, only that part runs.
    void Run(int switches) {
        // The offscreen screen is smaller than the window's canvas; there the restored window
        // (a 1024 x 749 client area) is shown, as on a screen of 1280 x 1024.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            m_window->show();
        else
            m_window->showMaximized();
        // Waits for the first frame, then lets the start-up repaints die down for 200 ms so they
        // do not count against the first measurement.
        WaitFor([this] { return m_probe->Frames() > 0; });
        Settle(200ms);
        std::printf("platform %s, window %dx%d, canvas scale %.3f\n",
                    qPrintable(QGuiApplication::platformName()), m_window->width(),
                    m_window->height(), m_window->CanvasView()->Scale());

        if (!m_shots.isEmpty()) {
            TakeShots();
            return;
        }
        StartTest();
        if (m_paintProfile) {
            ProfilePaints();
            return;
        }
        RunExamination(switches);
        HeldEnter(120, 30.0);
        FinishTest();
        const long hwm = PeakResidentKb();
        std::printf("peak resident memory over the examination: %ld kB\n", hwm);
        // When the peak cannot be read, hwm is −1, and the figure prints as −0.001.
        Figure("peak_rss_mb", double(hwm) / 1024.0);
        EndScreens(m_endScreens);
        const long after = PeakResidentKb();
        std::printf("peak resident memory after %d more examinations with their sheets: %ld kB\n",
                    m_endScreens, after);
        Figure("peak_rss_with_sheets_mb", double(after) / 1024.0);
    }

private:
    // Events are posted to the QWindow rather than to a widget, so Qt routes them to the focused
    // widget, or to the one under the pointer, as it does for real input.
    QWindow* Handle() const { return m_window->windowHandle(); }

    template <typename T>
    T* Control(const QString& name) const {
        // Finds a control by object name among the canvas's descendants; the result is nullptr
        // when no such name exists.
        return m_window->Canvas()->findChild<T*>(name);
    }

    // Runs the event loop until done() or the time is up.
    bool WaitFor(const std::function<bool()>& done, SteadyClock::duration limit = GiveUp()) {
        // Keeps processing events without blocking, so done() is checked after every pass; the
        // result is false only on timeout.
        const TimePoint end = SteadyClock::now() + limit;
        while (!done()) {
            if (SteadyClock::now() > end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return true;
    }

    // Runs the event loop until no frame has come for `quiet`.
    void Settle(SteadyClock::duration quiet = Quiet()) {
        // The quiet time counts from the latest frame, and each new frame restarts it. A repaint
        // spread over several frames is therefore waited out in full.
        int frames = m_probe->Frames();
        TimePoint last = SteadyClock::now();
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const TimePoint now = SteadyClock::now();
            if (m_probe->Frames() != frames) {
                frames = m_probe->Frames();
                last = now;
            } else if (now - last >= quiet) {
                return;
            }
        }
    }

    // No modifiers are set, and the text is what the widgets see: Enter is sent as "\r" and digits
    // as their character.
    void PostKey(Qt::Key key, const QString& text) {
        QCoreApplication::postEvent(Handle(),
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    }
    void PostKeyRelease(Qt::Key key, const QString& text) {
        QCoreApplication::postEvent(Handle(),
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }

    // The centre of a control on the canvas, in the window's coordinates.
    QPointF WindowPos(QWidget* control) const {
        // The canvas is shown scaled inside a QGraphicsView, so the centre is mapped from canvas
        // to scene to viewport to window to land on the control as drawn.
        const QPoint onCanvas = control->mapTo(m_window->Canvas(), control->rect().center());
        QGraphicsView* view = m_window->CanvasView();
        const QPoint onViewport = view->mapFromScene(QPointF(onCanvas));
        return QPointF(view->viewport()->mapTo(m_window.get(), onViewport));
    }
    void PostMouse(QEvent::Type type, QPointF pos) {
        // The button that caused the event is always left; it is also the held button on a press
        // and absent on a release.
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QCoreApplication::postEvent(
            Handle(), new QMouseEvent(type, pos, pos, QPointF(m_window->mapToGlobal(pos)),
                                      Qt::LeftButton, buttons, Qt::NoModifier));
    }

    // Posts the event, then runs the event loop until the repaint it caused is complete;
    // returns the time from the post to the end of its last frame.
    double Measure(const std::function<void()>& post) {
        // Settling first keeps the frames of earlier events out of this sample. The optional idle
        // gap leaves the loop idle, as between an examinee's keystrokes, before the post.
        Settle();
        if (m_idleGap.count() > 0)
            std::this_thread::sleep_for(m_idleGap);
        const int before = m_probe->Frames();
        m_measuring = true;
        m_frameCount = 0;
        m_paintTime = {};
        const TimePoint start = SteadyClock::now();
        // Starting at the post time means an event the window does not report as handled adds zero
        // to the "post to handled" sum.
        m_lastHandled = start;
        post();
        // At least one new frame must follow the event; otherwise the bench stops with status 1.
        if (!WaitFor([&] { return m_probe->Frames() > before; })) {
            std::fprintf(stderr, "bench_ui: no frame came after an event\n");
            std::exit(1);
        }
        Settle();
        m_measuring = false;
        // Where the time went, summed for the commentary.
        m_breakdown.samples += 1;
        m_breakdown.toHandled += m_lastHandled - start;
        m_breakdown.toFirstFrame += m_firstFrameStart - start;
        m_breakdown.painting += m_paintTime;
        m_breakdown.frames += m_frameCount;
        // The sample runs from the post to the end of the last frame of the repaint, not the
        // first.
        const double ms = Ms(m_probe->LastFrameEnd() - start);
        // A stall gets told apart: waiting to be handled, before its frame, or in the frames.
        if (ms > 20) {
            std::printf(
                "stall of %.1f ms: post to handled %.1f ms, to first frame %.1f ms, "
                "painting %.1f ms in %d frames\n",
                ms, Ms(m_lastHandled - start), Ms(m_firstFrameStart - start), Ms(m_paintTime),
                m_frameCount);
        }
        return ms;
    }

    double MeasureKey(Qt::Key key, const QString& text) {
        const double ms = Measure([&] { PostKey(key, text); });
        // The release is posted after the timing ends, so its frames, if any, are absorbed by the
        // next Measure's Settle.
        PostKeyRelease(key, text);
        return ms;
    }

    // The press and its repaint are settled untimed; only the release is measured.
    double MeasureClick(QWidget* control) {
        const QPointF pos = WindowPos(control);
        PostMouse(QEvent::MouseButtonPress, pos);
        Settle();
        // The command runs on the release.
        return Measure([&] { PostMouse(QEvent::MouseButtonRelease, pos); });
    }

    void StartTest() {
        // Opens the About box through the system-menu command and confirms it, then fills the
        // entry panel's two fields directly; Enter submits them.
        m_window->FormSysCommand(MainWindow::kAboutCommand);
        QCoreApplication::processEvents();
        m_window->About()->OKButton()->click();
        Settle();
        m_window->Entry()->EditUser()->setText(QStringLiteral("B-1"));
        m_window->Entry()->EditPassword()->setText(QStringLiteral("Бенч Б.Б."));
        if (!m_shots.isEmpty())
            Shot("01b-entry-filled");
        MeasureKey(Qt::Key_Return, QStringLiteral("\r"));
        if (!m_shots.isEmpty())
            Shot("01c-instruction");
        // The examinee reads the instruction meanwhile; the pictures are prepared in the
        // background while the loop is idle.
        const TimePoint start = SteadyClock::now();
        // Waits, up to 20 s scaled by --slowdown, until the picture source has been called for
        // every task, so switches are measured with the pictures prepared.
        WaitFor([this] { return m_window->Test()->PictureSourceCalls() >= TaskCount; },
                20s * g_slowdown);
        std::printf("all %d pictures prepared in the background in %.1f ms\n",
                    m_window->Test()->PictureSourceCalls(), Ms(SteadyClock::now() - start));
        // F1 starts the test; any phase other than testing afterwards ends the bench with status
        // 1.
        MeasureKey(Qt::Key_F1, QString());
        if (m_window->Exam().GetPhase() != phTesting) {
            std::fprintf(stderr, "bench_ui: the test did not start\n");
            std::exit(1);
        }
    }

    // At least `switches` task switches: Enter alone, a digit then Enter, task-button clicks,
    // each through 60 tasks (so Enter wraps from 60 to 1 again and again).
    // The window as it is on the screen (the backing store), to compare two builds pixel by pixel.
    void Shot(const char* name) {
        // Twenty frame-free milliseconds first, so the grab shows the finished repaint as the
        // screen has it.
        Settle(20ms);
        const QImage image = m_window->screen()->grabWindow(m_window->winId()).toImage();
        image.save(m_shots + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }

    // Enter moves to the next task and wraps from the last to the first. The loop ends only for a
    // task from 1 to TaskCount.
    void GoTo(int task) {
        while (m_window->Exam().CurrentTask() != task)
            MeasureKey(Qt::Key_Return, QStringLiteral("\r"));
    }

    // Screenshots at fixed points of one run, numbered in order so two builds' files can be
    // paired. The second click on TaskButton25 clicks the current task's own button.
    void TakeShots() {
        Shot("01-start-up");
        StartTest();
        Shot("02-test-first-view");
        MeasureKey(Qt::Key_3, QStringLiteral("3"));
        Shot("03-task1-answered");
        MeasureKey(Qt::Key_Return, QStringLiteral("\r"));
        Shot("04-task2");
        GoTo(24);
        MeasureKey(Qt::Key_5, QStringLiteral("5"));
        Shot("05-task24-answered");
        GoTo(25);
        MeasureKey(Qt::Key_7, QStringLiteral("7"));
        Shot("06-task25-answered-7");
        GoTo(60);
        Shot("07-task60");
        MeasureKey(Qt::Key_Return, QStringLiteral("\r"));
        Shot("08-task1-again");
        MeasureClick(Control<SpeedButton>(QStringLiteral("TaskButton25")));
        Shot("09-task25-by-click");
        MeasureClick(Control<SpeedButton>(QStringLiteral("TaskButton25")));
        Shot("10-own-button-released");
        MeasureClick(Control<SpeedButton>(QStringLiteral("TaskButton3")));
        Shot("11-task3-by-click");
        FinishTest();
        Shot("12-end-screen");
    }

    void ProfilePaints() {
        PaintProfile profile;
        // The cast holds because main creates a BenchApplication. Setting profile routes every
        // event through PaintProfile until it is cleared at the end.
        auto* app = static_cast<BenchApplication*>(qApp);
        app->profile = &profile;
        for (int i = 0; i < TaskCount; ++i)
            MeasureKey(Qt::Key_Return, QStringLiteral("\r"));
        std::printf("Enter:\n");
        profile.Print(TaskCount);
        PrintBreakdown("Enter");
        profile.Clear();
        for (int i = 0; i < TaskCount; ++i) {
            const int task = m_window->Exam().CurrentTask();
            // For a task with 6 options, task 5 at i = 2 gives (15 + 2) mod 6 + 1 = 6; Qt::Key_0 +
            // 6 is the key for "6".
            const int option = (task * 3 + i) % OptionCount(task) + 1;
            MeasureKey(Qt::Key(Qt::Key_0 + option), QString::number(option));
        }
        std::printf("answer key:\n");
        profile.Print(TaskCount);
        PrintBreakdown("answer");
        profile.Clear();
        for (int i = 0; i < TaskCount; ++i)
            MeasureClick(Control<SpeedButton>(QStringLiteral("TaskButton%1").arg(i * 7 % 60 + 1)));
        std::printf("task-button click (press and release):\n");
        profile.Print(TaskCount);
        PrintBreakdown("click");
        app->profile = nullptr;
    }

    // Prints the means over the samples since the last print, then resets the sums so each group
    // of measurements is reported on its own.
    void PrintBreakdown(const char* what) {
        const Breakdown& b = m_breakdown;
        if (b.samples == 0)
            return;
        std::printf(
            "  %s, means: post to handled %.3f ms, post to first frame %.3f ms, "
            "painting and flushing %.3f ms in %.2f frames\n",
            what, Ms(b.toHandled) / b.samples, Ms(b.toFirstFrame) / b.samples,
            Ms(b.painting) / b.samples, double(b.frames) / b.samples);
        m_breakdown = {};
    }

    // Each round is three passes of TaskCount measurements: Enter alone, a digit followed by
    // Enter, and clicks on pseudo-randomly chosen task buttons. Rounds repeat until at least
    // `switches` switches are measured; with 60 tasks a round adds 180, so the default 2400 takes
    // 14 rounds and 2520 switches.
    void RunExamination(int switches) {
        std::map<std::string, std::vector<double>> switchesBy;
        std::vector<double> all;
        std::vector<double> answers;
        unsigned random = 12345;
        // A fixed-seed linear congruential generator, so every run clicks the same sequence; bits
        // 16 and up reduced mod 60 give a task from 1 to 60.
        auto next = [&random] {
            random = random * 1103515245u + 12345u;
            return int((random >> 16) % 60u) + 1;
        };
        while (int(all.size()) < switches) {
            for (int i = 0; i < TaskCount; ++i) {
                const double ms = MeasureKey(Qt::Key_Return, QStringLiteral("\r"));
                switchesBy["Enter"].push_back(ms);
                all.push_back(ms);
            }
            PrintBreakdown("Enter");
            for (int i = 0; i < TaskCount; ++i) {
                const int task = m_window->Exam().CurrentTask();
                // (task·7 + i) mod the option count, plus 1, is always a valid option. The digit
                // is timed as an answer, and the following Enter as a switch.
                const int option = (task * 7 + i) % OptionCount(task) + 1;
                const auto key = Qt::Key(Qt::Key_0 + option);
                answers.push_back(MeasureKey(key, QString::number(option)));
                const double ms = MeasureKey(Qt::Key_Return, QStringLiteral("\r"));
                switchesBy["digit + Enter"].push_back(ms);
                all.push_back(ms);
            }
            PrintBreakdown("digit, Enter");
            for (int i = 0; i < TaskCount; ++i) {
                auto* button = Control<SpeedButton>(QStringLiteral("TaskButton%1").arg(next()));
                const double ms = MeasureClick(button);
                switchesBy["task-button click"].push_back(ms);
                all.push_back(ms);
            }
            PrintBreakdown("click");
        }
        for (const auto& [how, samples] : switchesBy)
            Report(("  switch by " + how).c_str(), nullptr, Summarize(samples));
        // All switches pooled give the "switch" figures, and the answer keys give the "answer"
        // figures.
        Report("task switch, key-down to repaint done", "switch", Summarize(all));
        Report("answer key, key-down to repaint done", "answer", Summarize(answers));
    }

    // Enter held down: key-downs posted from another thread at a steady rate, as the window
    // system delivers auto-repeats, while the window's loop runs as it does in the program.
    void HeldEnter(int keys, double perSecond) {
        // Posting from a second thread keeps the pace steady whatever the window's thread is
        // doing, and postEvent may be called from any thread. At 30 per second the period is about
        // 33.3 ms, so 120 keys span about 3.97 s.
        Settle(50ms);
        const auto period = std::chrono::duration_cast<SteadyClock::duration>(
            std::chrono::duration<double>(1.0 / perSecond));
        std::vector<TimePoint> posted(static_cast<std::size_t>(keys));
        std::atomic<bool> allPosted{false};
        m_burstHandled.clear();
        m_burstFrames.clear();
        m_burst = true;
        QWindow* handle = Handle();
        // The first key-down comes 20 ms later, once the loop below is running. Each post is
        // scheduled from start, not from the previous post, so delays do not accumulate.
        const TimePoint start = SteadyClock::now() + 20ms;
        std::thread poster([&] {
            for (int i = 0; i < keys; ++i) {
                std::this_thread::sleep_until(start + i * period);
                posted[std::size_t(i)] = SteadyClock::now();
                // The trailing true marks these key-downs as auto-repeats; only one release
                // follows the whole burst.
                QCoreApplication::postEvent(
                    handle, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                                          QStringLiteral("\r"), true));
            }
            allPosted = true;
            QCoreApplication::postEvent(
                handle, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier,
                                      QStringLiteral("\r")));
        });
        QTimer wake;  // so that the loop looks at the flags now and then
        wake.start(10);
        // WaitForMoreEvents blocks until something arrives, and the 10 ms timer makes sure the
        // loop wakes to recheck. The loop ends only when the window has reported one handling per
        // key.
        while (!(allPosted && int(m_burstHandled.size()) >= keys))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        poster.join();
        // m_burst stays on through this settle, so the frames of the last key are still recorded.
        Settle(20ms);
        m_burst = false;

        // Each key-down: to its handling, and to the end of the first frame after it.
        double worstHandling = 0;
        double worstShown = 0;
        int backlog = 0;
        // Pairs the i-th recorded handling with the i-th posted key-down, in posting order.
        for (int i = 0; i < keys; ++i) {
            const TimePoint handled = m_burstHandled[std::size_t(i)];
            worstHandling = std::max(worstHandling, Ms(handled - posted[std::size_t(i)]));
            // m_burstFrames is in time order, so lower_bound finds the first frame ending at or
            // after the handling; when no frame followed, the handling time is used.
            const auto frame =
                std::lower_bound(m_burstFrames.begin(), m_burstFrames.end(), handled);
            const TimePoint shown = frame == m_burstFrames.end() ? handled : *frame;
            worstShown = std::max(worstShown, Ms(shown - posted[std::size_t(i)]));
            // Backlog: the next key-down came before this one was on the screen.
            if (i + 1 < keys && shown > posted[std::size_t(i + 1)])
                ++backlog;
        }
        std::printf(
            "held Enter, %d key-downs at %.0f/s: largest lag to handling %.3f ms, to "
            "repaint done %.3f ms; keys still on the way at the next key-down: %d\n",
            keys, perSecond, worstHandling, worstShown, backlog);
        // The worst post-to-repaint lag is the headline figure. Backlog counts key-downs not yet
        // shown when the next was posted; at 30 per second, a key shown 40 ms after its post
        // counts.
        Figure("held_enter_lag_ms", worstShown);
        Figure("held_enter_handling_lag_ms", worstHandling);
        Figure("held_enter_backlog", backlog);
    }

    void FinishTest() {
        // F1 while testing finishes the test. Flush lets the writer thread finish its work before
        // memory is read.
        MeasureKey(Qt::Key_F1, QString());
        if (m_window->Exam().GetPhase() != phFinished) {
            std::fprintf(stderr, "bench_ui: the test did not finish\n");
            std::exit(1);
        }
        m_recorder->Flush();
    }

    // The end screen: F1 to its repaint done, with the sheet drawn on the writer thread and
    // without, alternating over `rounds` re-started examinations; and F1 to the sheet on disk.
    void EndScreens(int rounds) {
        std::vector<double> with, without, written;
        for (int round = 0; round < rounds; ++round) {
            // Even rounds draw the sheet and odd rounds skip it, so both kinds meet the same state
            // of the process; 20 rounds give 10 of each.
            m_sheetOn = round % 2 == 0;
            m_window->FormSysCommand(MainWindow::kAboutCommand);
            QCoreApplication::processEvents();
            m_window->About()->OKButton()->click();
            Settle();
            MeasureKey(Qt::Key_F1, QString());
            if (m_window->Exam().GetPhase() != phTesting) {
                std::fprintf(stderr, "bench_ui: a re-started test did not start\n");
                std::exit(1);
            }
            // Twelve tasks are answered with digit (task mod 6) + 1; task 6, for example, gives
            // "1", and Key_1 + task % 6 is that digit's key. Enter then moves on.
            for (int task = 1; task <= 12; ++task) {
                MeasureKey(Qt::Key(Qt::Key_1 + task % 6), QString::number(task % 6 + 1));
                MeasureKey(Qt::Key_Return, QStringLiteral("\r"));
            }
            // ms runs from F1 to the end screen's repaint, and onDisk runs on to Flush's return,
            // so onDisk includes ms.
            const TimePoint start = SteadyClock::now();
            const double ms = MeasureKey(Qt::Key_F1, QString());
            m_recorder->Flush();
            const double onDisk = Ms(SteadyClock::now() - start);
            if (m_window->Exam().GetPhase() != phFinished) {
                std::fprintf(stderr, "bench_ui: a re-started test did not finish\n");
                std::exit(1);
            }
            (m_sheetOn ? with : without).push_back(ms);
            if (m_sheetOn)
                written.push_back(onDisk);
        }
        // The sheet writer is switched back on for anything that follows.
        m_sheetOn = true;
        // Zero rounds leave nothing to summarise.
        if (with.empty())
            return;
        const Stats a = Summarize(with), b = Summarize(without), c = Summarize(written);
        Report("F1 to the end screen, sheet drawn on the writer thread", nullptr, a);
        Report("F1 to the end screen, no sheet", nullptr, b);
        Report("F1 to report, register row and sheet on disk", nullptr, c);
        Figure("end_screen_p50_ms", a.p50);
        Figure("end_screen_max_ms", a.max);
        Figure("end_screen_nosheet_p50_ms", b.p50);
        Figure("end_screen_nosheet_max_ms", b.max);
        Figure("sheet_on_disk_p50_ms", c.p50);
    }

    std::atomic<bool> m_sheetOn{true};
    int m_endScreens = 20;
    QTemporaryDir m_folder;
    std::optional<AnswerKey> m_key;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<RegionalSettings> m_settings;
    std::unique_ptr<ResultsRecorder> m_recorder;
    std::unique_ptr<Desktop> m_desktop;
    std::unique_ptr<MainWindow> m_window;
    FrameProbe* m_probe = nullptr;
    bool m_paintProfile = false;
    std::chrono::milliseconds m_idleGap{0};
    QString m_shots;
    int m_keysHandled = 0;
    TimePoint m_lastHandled{};
    bool m_measuring = false;
    // m_frameCount and m_firstFrameStart are written by the frame callback only while m_measuring
    // is set.
    int m_frameCount = 0;
    TimePoint m_firstFrameStart{};
    SteadyClock::duration m_paintTime{};
    // Sums since the last PrintBreakdown, which divides them by samples and then clears them.
    struct Breakdown {
        int samples = 0;
        SteadyClock::duration toHandled{}, toFirstFrame{}, painting{};
        int frames = 0;
    } m_breakdown;
    // While true, the key and frame callbacks append every time to m_burstHandled and
    // m_burstFrames.
    bool m_burst = false;
    std::vector<TimePoint> m_burstHandled;
    std::vector<TimePoint> m_burstFrames;
};

// Start-up: from just before the program's process is made to the end of its first frame,
// which the program itself reports when HOKC_FIRST_FRAME is set.
#ifdef _WIN32
// Runs the program with its standard output in a pipe; `start` is taken just before the process
// is made. Returns what it printed.
std::string RunProgram(const char* program, TimePoint& start) {
    // Only the write end is inherited, as the child's standard output. The parent closes its own
    // copy after the child is created, so ReadFile ends when the child closes its side.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        std::exit(1);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    std::string command = std::string("\"") + program + "\"";
    // start is taken just before the process is created, so the figure includes process creation.
    start = SteadyClock::now();
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "bench_ui: cannot start %s\n", program);
        std::exit(1);
    }
    CloseHandle(writeEnd);
    std::string text;
    char buffer[256];
    // Reads until ReadFile fails or returns no bytes, which happens once the child's output end is
    // closed.
    for (DWORD n = 0; ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0;)
        text.append(buffer, n);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return text;
}
#else
std::string RunProgram(const char* program, TimePoint& start) {
    // Copies environ's pointers, so the variables just set with qputenv reach the child.
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and its copy of the read end is closed.
    // Once the parent also closes its write end, read returns 0 when the child exits.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    start = SteadyClock::now();
    if (posix_spawn(&pid, program, &actions, nullptr, argv, envp.data()) != 0) {
        std::fprintf(stderr, "bench_ui: cannot start %s\n", program);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    // Reaps the child after its output has ended; its exit status is not looked at.
    waitpid(pid, &status, 0);
    return text;
}
#endif

// The program's start-up and, when given, the bare window's, run by turns so that both meet the
// same load on a shared machine.
void StartUp(const char* program, const char* bare, int runs) {
    // Both variables go into this process's environment so each child inherits them: the
    // first-frame report, and a results folder apart from the default one, removed with `results`.
    QTemporaryDir results;
    qputenv("HOKC_FIRST_FRAME", "1");
    qputenv("HOKC_RESULTS_DIR", results.path().toLocal8Bit());

    auto measure = [](const char* exe) {
        TimePoint start;
        const std::string text = RunProgram(exe, start);
        const auto at = text.find("first-frame ");
        if (at == std::string::npos) {
            std::fprintf(stderr, "bench_ui: %s reported no first frame\n", exe);
            std::exit(1);
        }
        // 12 is the length of "first-frame ". The child's steady-clock count becomes a time point
        // on this process's steady clock; this relies on both processes reading the same clock.
        const long long end = std::stoll(text.substr(at + 12));
        return Ms(TimePoint(SteadyClock::duration(end)) - start);
    };
    std::vector<double> samples;
    std::vector<double> bareSamples;
    for (int run = 0; run < runs; ++run) {
        samples.push_back(measure(program));
        if (bare)
            bareSamples.push_back(measure(bare));
    }
    qunsetenv("HOKC_FIRST_FRAME");
    qunsetenv("HOKC_RESULTS_DIR");
    auto report = [runs](std::vector<double>& values, const char* what, const char* figure) {
        std::sort(values.begin(), values.end());
        std::printf("%s start-up to first painted frame, %d runs:", what, runs);
        for (double s : values)
            std::printf(" %.1f", s);
        std::printf(" ms\n");
        // The median is the mean of the two middle values: for 10 runs, sorted indices 4 and 5;
        // for an odd count both indices coincide.
        Figure(figure, (values[(values.size() - 1) / 2] + values[values.size() / 2]) / 2);
    };
    report(samples, "program", "startup_median_ms");
    if (bare)
        report(bareSamples, "bare window", "bare_startup_median_ms");
}

}  // namespace
}  // namespace hokc

// Unknown arguments, and options missing their value, are skipped without a message. Start-up runs
// happen before this process creates its own QApplication.
int main(int argc, char* argv[]) {
    // bench_ui [--switches N] [--startup PROGRAM [--bare BARE] [--runs N]] [--no-window]
    //          [--end-screens N] [--slowdown N]
    int switches = 2400;
    const char* program = nullptr;
    const char* bare = nullptr;
    int runs = 10;
    bool window = true;
    bool paintProfile = false;
    int idleMs = 0;
    int endScreens = 20;
    QString shots;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--switches" && i + 1 < argc)
            switches = std::atoi(argv[++i]);
        else if (arg == "--startup" && i + 1 < argc)
            program = argv[++i];
        else if (arg == "--bare" && i + 1 < argc)
            bare = argv[++i];
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--no-window")
            window = false;
        else if (arg == "--idle-ms" && i + 1 < argc)
            idleMs = std::atoi(argv[++i]);
        else if (arg == "--end-screens" && i + 1 < argc)
            endScreens = std::atoi(argv[++i]);
        else if (arg == "--slowdown" && i + 1 < argc)
            hokc::g_slowdown = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--paint-profile")
            paintProfile = true;
        else if (arg == "--shots" && i + 1 < argc)
            shots = QString::fromLocal8Bit(argv[++i]);
    }
    if (program)
        hokc::StartUp(program, bare, runs);
    if (!window)
        return 0;
    // ProfilePaints casts qApp to BenchApplication, so that must be the application class here.
    hokc::BenchApplication app(argc, argv);
    hokc::UiBench bench;
    bench.SetPaintProfile(paintProfile);
    bench.SetShotFolder(shots);
    bench.SetIdleGap(std::chrono::milliseconds(idleMs));
    bench.SetEndScreens(endScreens);
    bench.Run(switches);
    return 0;
}
