/*
 * Tests how the examination window closes: with Esc in the entry phases, with the close button in
 * every phase, while a stalled disk writer is still busy, and when the finished results could not
 * be saved. ClosingTest walks a freshly created window to a chosen phase with the keys an examinee
 * would press. It then closes the window and checks the fake desktop's taskbar calls, the timer
 * and the report files. GatedFiles wraps the system file layer and holds every write until the
 * test opens it, so the close has to wait. UnsavedResultsTest points the results at a folder that
 * cannot be made and answers the dialogs that follow.
 */
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "platform/SystemDurableFiles.h"

#include "WindowFixture.h"

namespace hokc::test {
namespace {

class ClosingTest : public WindowFixture {
protected:
    // Brings the window into the given phase.
    void GoToPhase(Phase phase) {
        // The steps are cumulative and rely on the phase order: operator entry, examinee entry,
        // instruction, testing, finished. For phTesting the data is entered and Return and one F1
        // are pressed, and phFinished adds a second F1. phOperatorEntry runs none of them and only
        // checks the starting phase.
        if (phase >= phExamineeEntry)
            EnterExamineeData(QStringLiteral("K-5"), QStringLiteral("Орлов О.О."));
        if (phase >= phInstruction)
            Key(Qt::Key_Return);
        if (phase >= phTesting)
            Key(Qt::Key_F1);
        if (phase >= phFinished)
            Key(Qt::Key_F1);
        // As an ASSERT inside a helper, a mismatch ends only this helper; the calling test goes on
        // from whatever phase was reached.
        ASSERT_EQ(m_window->Exam().GetPhase(), phase);
    }
    // Closes the window and waits until it has gone: while the writer is still busy (a busy
    // machine), the close waits for it with "Сохранение…" and then goes on by itself.
    void CloseAndWait() {
        m_window->close();
        // qWaitFor keeps the event loop running, which the deferred close needs in order to
        // finish; the ten-minute timeout is only an upper bound.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_window->isVisible(); }, 600000));
    }
};

TEST_F(ClosingTest, EscClosesInTheEntryPhasesWithoutAQuestion) {
    for (Phase phase : {phOperatorEntry, phExamineeEntry}) {
        CreateWindow();
        GoToPhase(phase);
        // Clearing first leaves in Calls only what the Esc itself caused.
        m_desktop->ClearCalls();
        const int questions = AnswerModalDialogs([&] { Key(Qt::Key_Escape); });
        EXPECT_EQ(questions, 0) << phase;
        EXPECT_FALSE(m_window->isVisible()) << phase;
        EXPECT_EQ(m_desktop->Calls(), QStringList{QStringLiteral("ShowTaskbar()")}) << phase;
    }
}

// With the taskbar hidden a minimized window could not be brought back: the taskbar is there
// while it is minimized, in every phase, and goes again when the window comes back.
TEST_F(ClosingTest, AMinimizedWindowHasTheTaskbarToComeBackBy) {
    for (Phase phase : {phOperatorEntry, phInstruction, phTesting}) {
        CreateWindow();
        GoToPhase(phase);
        m_desktop->ClearCalls();
        m_window->setWindowState(Qt::WindowMinimized);
        EXPECT_FALSE(m_desktop->TaskbarHidden()) << phase;
        m_window->setWindowState(Qt::WindowMaximized);
        EXPECT_TRUE(m_desktop->TaskbarHidden()) << phase;
        // Maximized together with minimized still counts as minimized, so the taskbar comes back.
        // Leaving it for no state hides the taskbar again, which gives the last two expected
        // entries.
        m_window->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
        m_window->setWindowState(Qt::WindowNoState);
        EXPECT_EQ(m_desktop->Calls(),
                  (QStringList{QStringLiteral("ShowTaskbar()"), QStringLiteral("HideTaskbar()"),
                               QStringLiteral("ShowTaskbar()"), QStringLiteral("HideTaskbar()")}))
            << phase;
        EXPECT_EQ(m_window->Exam().GetPhase(), phase);
    }
}

TEST_F(ClosingTest, ClosingInAnyPhaseAsksNothingWhenAllWasSaved) {
    for (Phase phase : {phOperatorEntry, phExamineeEntry, phInstruction, phTesting, phFinished}) {
        CreateWindow();
        GoToPhase(phase);
        const int questions = AnswerModalDialogs([&] { CloseAndWait(); });
        EXPECT_EQ(questions, 0) << phase;
        EXPECT_FALSE(m_window->isVisible()) << phase;
        EXPECT_FALSE(m_desktop->TaskbarHidden()) << phase;
        // Closing also stops the window's timer in every phase.
        EXPECT_FALSE(m_window->Timer()->isActive()) << phase;
    }
    // The finished examination's report is complete on disk.
    EXPECT_FALSE(ReportFiles().empty());
}

// The system's files, every write held until the gate opens: a very slow disk.
class GatedFiles final : public DurableFiles {
public:
    // Each write waits here until Open has run. The predicate form of wait rechecks m_open after
    // every wakeup, so a spurious one lets nothing through. Once opened, the gate stays open.
    Status Write(const std::filesystem::path& file, Mode mode,
                 std::span<const std::string_view> pieces, bool sync, std::string& error) override {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_open; });
        return m_system->Write(file, mode, pieces, sync, error);
    }
    // Renames, folder syncs and locks go straight to the system layer; only writes are held.
    bool Replace(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::string& error) override {
        return m_system->Replace(from, to, error);
    }
    bool SyncFolder(const std::filesystem::path& folder, std::string& error) override {
        return m_system->SyncFolder(folder, error);
    }
    Status Lock(const std::filesystem::path& file, LockMode mode,
                std::unique_ptr<LockedFile>& locked, std::string& error) override {
        return m_system->Lock(file, mode, locked, error);
    }
    // The flag is set under the mutex before notifying, so a writer about to wait cannot miss it.
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    std::unique_ptr<DurableFiles> m_system = CreateSystemDurableFiles();
};

TEST_F(ClosingTest, ASlowDiskShowsSavingUntilTheResultsAreWritten) {
    auto files = std::make_unique<GatedFiles>();
    GatedFiles& gate = *files;
    // The fixture takes ownership, and gate stays valid while m_files holds the object. It must be
    // in place before CreateWindow so the window writes through it.
    m_files = std::move(files);
    CreateWindow();
    GoToPhase(phTesting);
    Key(Qt::Key_2);
    // Close without waiting: with the writes held, the window must still be showing afterwards.
    const int questions = AnswerModalDialogs([&] { m_window->close(); });
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(m_window->isVisible()) << "the close waits for the writer";
    auto* saving = m_window->findChild<QLabel*>(QStringLiteral("SavingLabel"));
    ASSERT_NE(saving, nullptr);
    EXPECT_TRUE(saving->isVisible());
    EXPECT_EQ(saving->text(), QStringLiteral("Сохранение…"));
    // Setting HOKC_UI_SHOTS to a folder saves a picture of the saving state there.
    if (const QByteArray shot = qgetenv("HOKC_UI_SHOTS"); !shot.isEmpty())
        m_window->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/saving.png"));
    const int answer = m_window->Exam().Task(1).Answer;
    // Key 3 would otherwise change task 1's answer.
    Key(Qt::Key_3);
    EXPECT_EQ(m_window->Exam().Task(1).Answer, answer) << "no more commands while closing";

    // Releasing the writes lets the waiting close finish on its own, and the report then holds
    // three lines.
    gate.Open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_window->isVisible(); }, 600000));
    EXPECT_FALSE(m_desktop->TaskbarHidden());
    ASSERT_EQ(ReportFiles().size(), 1u);
    EXPECT_EQ(ReadLines(ReportFiles()[0]).size(), 3u);
}

class UnsavedResultsTest : public ClosingTest {
protected:
    void SetUp() override {
        ClosingTest::SetUp();
        // A results folder that cannot be made: below a plain file.
        const std::filesystem::path blocker =
            std::filesystem::path(m_folder.path().toStdString()) / "blocker";
        // The temporary stream is destroyed at the end of this statement, so the file exists and
        // is closed before the window tries to make its folder.
        std::ofstream(blocker) << "x";
        CreateWindow(blocker / "results");
        GoToPhase(phFinished);
    }

    // Clicks the first button whose text matches exactly. With no match it records a failure and
    // closes the dialog, so the test is not left inside a modal loop.
    static void Press(QWidget* dialog, const QString& text) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        dialog->close();
    }
};

TEST_F(UnsavedResultsTest, OperatorMaySaveTheReportElsewhere) {
    const QString target = m_folder.filePath(QStringLiteral("saved-report.txt"));
    QString question;
    // The handlers take the dialogs in the order they appear: first the message box, whose text is
    // kept before saving is chosen, then the file dialog.
    const int dialogs = AnswerModalDialogs(
        [&] { CloseAndWait(); }, {[&](QWidget* dialog) {
                                      question = qobject_cast<QMessageBox*>(dialog)->text();
                                      Press(dialog, QStringLiteral("Сохранить..."));
                                  },
                                  [&](QWidget* dialog) {
                                      auto* files = qobject_cast<QFileDialog*>(dialog);
                                      ASSERT_NE(files, nullptr);
                                      files->selectFile(target);
                                      // QFileDialog declares accept protected. Calling it through
                                      // QDialog reaches the public declaration, while virtual
                                      // dispatch still runs the file dialog's own accept, which
                                      // takes the selected file.
                                      static_cast<QDialog*>(files)->accept();
                                  }});
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(question.contains(QStringLiteral("не удалось сохранить")));
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(m_desktop->TaskbarHidden());
    // The file saved elsewhere holds the window's whole log, line for line.
    EXPECT_EQ(ReadLines(target.toStdString()), m_window->Log().Lines());
}

TEST_F(UnsavedResultsTest, OperatorMayCloseWithoutSaving) {
    const int dialogs = AnswerModalDialogs([&] { CloseAndWait(); }, {[&](QWidget* dialog) {
                                               Press(dialog, QStringLiteral("Не сохранять"));
                                           }});
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(m_desktop->TaskbarHidden());
}

}  // namespace
}  // namespace hokc::test
