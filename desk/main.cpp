// hokc-raven-desk: the psychologist's desk over a results folder.

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "content/Content.h"
#include "desk/window/DeskWindow.h"
#include "platform/SystemDurableFiles.h"
#include "platform/SystemRegionalSettings.h"
#include "results/ResultsFolder.h"
#include "sheet/ProgramVersion.h"
#include "ui/FrameProbe.h"
#include "ui/QtRussian.h"

namespace {

// Printed for --help or -h.
constexpr const char* kUsage =
    "usage: hokc-raven-desk [FOLDER]\n"
    "The psychologist's desk of HOKC-Raven: the examinations of a results folder (by default the\n"
    "last one opened, else HOKC-Raven in the documents folder), their sheets, reports and tasks,\n"
    "client cards and history, and the examinations running now in that folder.\n";

std::filesystem::path PathOf(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The text goes through UTF-8 into a u8string, so a folder name with Cyrillic letters reaches
    // std::filesystem intact whatever the narrow encoding is.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version are answered and the program exits before QApplication is constructed,
    // so neither starts the GUI.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("hokc-raven-desk %s\n", hokc::ProgramVersion().c_str());
            return 0;
        }
    }
    QApplication app(argc, argv);
    hokc::InstallQtRussian(app);
    QApplication::setOrganizationName(QStringLiteral("HOKC-Raven"));
    QApplication::setApplicationName(QStringLiteral("hokc-raven-desk"));
    QApplication::setApplicationDisplayName(QStringLiteral("HOKC-Raven — кабинет психолога"));
    QApplication::setWindowIcon(hokc::Content::ProgramIcon());

    QString folder;
    const QStringList args = QApplication::arguments();
    // Any argument that does not start with '-' is taken as the folder; if there are several, the
    // last one wins.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (!args[i].startsWith(QLatin1Char('-')))
            folder = args[i];
    }
    if (folder.isEmpty())
        folder = QSettings().value(QStringLiteral("folder")).toString();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                 QStringLiteral("/HOKC-Raven");

    // Files and settings are owned here. services holds only raw pointers to them, and these
    // unique_ptrs are declared before window, so they are destroyed after it.
    const std::unique_ptr<hokc::DurableFiles> files = hokc::CreateSystemDurableFiles();
    const std::unique_ptr<hokc::RegionalSettings> settings = hokc::CreateSystemRegionalSettings();
    hokc::DeskServices services;
    services.Files = files.get();
    services.Settings = settings.get();
    services.BankEdition = hokc::Content::BankEdition();
    // The built-in key is loaded only when the desk calls this, not at start-up.
    services.BuiltInKey = []() -> std::optional<hokc::AnswerKey> {
        return hokc::Content::LoadAnswerKey().Key;
    };
    if (qEnvironmentVariableIsSet("HOKC_TRACE_DESK")) {
        // Each trace line is flushed at once, so the lines appear in order even if the desk stops
        // abruptly.
        services.Trace = [](const std::string& line) {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        };
    }
    hokc::DeskWindow window(std::move(services), PathOf(folder));
    // With HOKC_FIRST_FRAME set, as for the examinee program: the end of the first painted frame
    // goes to stdout ("first-frame <ns>") and the desk closes (the package check).
    if (qEnvironmentVariableIsSet("HOKC_FIRST_FRAME")) {
        // The probe's parent is the window, so Qt deletes it together with the window.
        auto* probe = new hokc::FrameProbe(&window);
        // done is a mutable init-capture. std::exchange returns its previous value, so only the
        // first frame is printed.
        probe->SetOnFrame([&window, done = false](hokc::FrameProbe::TimePoint end) mutable {
            if (std::exchange(done, true))
                return;
            std::printf("first-frame %lld\n",
                        static_cast<long long>(end.time_since_epoch().count()));
            std::fflush(stdout);
            // The close is queued with a zero-delay timer instead of being called inside the frame
            // callback, so the window closes after the paint has finished.
            QTimer::singleShot(0, &window, &QWidget::close);
        });
    }
    window.showMaximized();
    // Runs until the window closes, whether by the user or by the first-frame check.
    return QApplication::exec();
}
