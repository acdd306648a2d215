#include <QApplication>
#include <QMessageBox>
#include <QSysInfo>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "ShutdownSignals.h"
#include "content/Content.h"
#include "platform/Desktop.h"
#include "platform/DocumentsFolder.h"
#include "platform/SystemClock.h"
#include "platform/SystemDurableFiles.h"
#include "platform/SystemRegionalSettings.h"
#include "results/ResultsRecorder.h"
#include "sheet/ExaminationSheet.h"
#include "sheet/ProgramVersion.h"
#include "sheet/ReportRow.h"
#include "ui/FrameProbe.h"
#include "ui/MainWindow.h"
#include "ui/QtRussian.h"

namespace {

std::filesystem::path ResultsFolder() {
    // The end-to-end tests keep their results apart from the user's.
    if (const QString folder = qEnvironmentVariable("HOKC_RESULTS_DIR"); !folder.isEmpty())
        return std::filesystem::path(folder.toStdU16String());
    return std::filesystem::path(
        (hokc::DocumentsFolder() + QStringLiteral("/HOKC-Raven")).toStdU16String());
}

// With HOKC_TRACE_KEYS set, every key the window previews is written to stderr, for the
// end-to-end tests: "key <virtual-key> command <KeyCommand> option <option>"; so is the end of
// every frame the window paints ("frame"), so that they wait for what they look at.
void TraceKey(int virtualKey, const hokc::KeyResult& result) {
    std::fprintf(stderr, "key %d command %d option %d\n", virtualKey, int(result.Command),
                 result.Option);
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("HOKC-Raven"));
    hokc::InstallQtRussian(app);
    const QIcon programIcon = hokc::Content::ProgramIcon();
    QApplication::setWindowIcon(programIcon);

    // A test with a wrong key would give wrong results: without a sound key there is no test.
    const auto loaded = hokc::Content::LoadAnswerKey();
    if (!loaded.Key) {
        const QString message =
            QStringLiteral("Ключ ответов повреждён, тест не может быть проведён.\n%1")
                .arg(loaded.Error);
        std::fprintf(stderr, "hokc-raven: %s\n", qPrintable(message));
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QMessageBox::critical(nullptr, QApplication::applicationName(), message);
        return 1;
    }

    const std::unique_ptr<hokc::Clock> clock = hokc::CreateSystemClock();
    const std::unique_ptr<hokc::RegionalSettings> settings = hokc::CreateSystemRegionalSettings();
    hokc::ResultsRecorder recorder(ResultsFolder(), *settings, hokc::CreateSystemDurableFiles(),
                                   hokc::Content::BankEdition());
    // Each completed examination also gets its printable sheet, drawn on the writer thread.
    recorder.SetSheetWriter([](const hokc::CompletedExamination& done) {
        const int edition = done.Edition > 0 ? done.Edition : hokc::Content::BankEdition();
        return hokc::WriteSheetBesideReport(done.ReportFile, done.ReportLines,
                                            std::to_string(edition));
    });
    recorder.SetStation({QSysInfo::machineHostName().toStdString(), hokc::ProgramVersion()});
    // A whole report found at start is the most complete record of its examination.
    recorder.SetReportReader(&hokc::RegisterRowFromReport);
    recorder.RecoverInterrupted(*loaded.Key);

    const std::unique_ptr<hokc::Desktop> desktop = hokc::CreateDesktop(&hokc::Content::SoundUrl);
    hokc::WindowContent content{
        [](int task) { return hokc::Content::TaskPicture(task); },
        &hokc::Content::ExamplePicture,
        hokc::Content::IconImage(),
        programIcon,
    };
    hokc::MainWindow window(*desktop, *clock, *settings, *loaded.Key, std::move(content),
                            &recorder);
    if (qEnvironmentVariableIsSet("HOKC_TRACE_KEYS")) {
        window.SetKeyListener(TraceKey);
        auto* frames = new hokc::FrameProbe(&window);
        frames->SetOnFrame([](hokc::FrameProbe::TimePoint) {
            std::fputs("frame\n", stderr);
            std::fflush(stderr);
        });
    }
    // With HOKC_FIRST_FRAME set, the start-up benchmark: the steady-clock time at the end of the
    // first painted frame goes to stdout ("first-frame <ns>") and the program closes.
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
    // A logout, a shutdown or a kill -TERM closes the window as the operator would.
    hokc::ShutdownSignals shutdown([&window] {
        if (window.isVisible())
            window.close();
    });
    window.showMaximized();
    return app.exec();
}
