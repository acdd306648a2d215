#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/Clock.h"
#include "core/RegionalSettings.h"
#include "platform/FakeDesktop.h"
#include "results/ResultsRecorder.h"
#include "ui/MainWindow.h"

class QLineEdit;

namespace hokc::test {

// Small stand-ins for the test material.
WindowContent FakeContent();
AnswerKey FakeKey();

// Answers the modal dialogs that come up while `action` runs, one handler per dialog in order;
// returns how many came up.
int AnswerModalDialogs(const std::function<void()>& action,
                       std::vector<std::function<void(QWidget*)>> handlers = {});

// A shown main window on a fake desktop and a fake clock, its results in a temporary folder.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds and shows the window; resultsFolder empty: the temporary folder. `beforeWindow` runs
    // between the recorder's creation and the window's, as the program's start recovers there.
    void CreateWindow(std::filesystem::path resultsFolder = {},
                      const std::function<void(ResultsRecorder&)>& beforeWindow = {});

    // A key pressed on the main window, as the user types it.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void ChooseAboutItem();  // the system-menu item "О программе"
    void ClickOk();          // the About box's OK
    // From start-up to examinee entry with both fields filled.
    void EnterExamineeData(const QString& code, const QString& name);
    // From start-up through examinee entry to the instruction screen.
    void StartExamination(const QString& code = QStringLiteral("K-1"),
                          const QString& name = QStringLiteral("Петров П.П."));

    template <typename T>
    T* Control(const char* name) const {
        return m_window->Canvas()->findChild<T*>(QLatin1String(name));
    }
    QLineEdit* EditUser() const;
    QLineEdit* EditPassword() const;
    // The control that has the keyboard focus, looking into the window's canvas.
    QWidget* FocusedControl() const;
    // The text files of the results folder, other than the register.
    std::vector<std::filesystem::path> ReportFiles() const;
    static std::vector<std::string> ReadLines(const std::filesystem::path& file);

    std::unique_ptr<FakeDesktop> m_desktop;  // a fresh one for each window
    ManualClock m_clock;
    PatternRegionalSettings m_settings = PatternRegionalSettings::Russian();
    QTemporaryDir m_folder;
    std::unique_ptr<DurableFiles> m_files;  // the next window's files; the system's when null
    std::unique_ptr<ResultsRecorder> m_recorder;
    std::unique_ptr<MainWindow> m_window;
};

}  // namespace hokc::test
