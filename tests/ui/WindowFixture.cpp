#include "WindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <fstream>

#include "platform/SystemDurableFiles.h"
#include "ui/AboutBox.h"
#include "ui/ScaledCanvasView.h"

namespace hokc::test {

WindowContent FakeContent() {
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(Qt::darkBlue);
    QImage example(60, 40, QImage::Format_RGB32);
    example.fill(Qt::gray);
    return WindowContent{
        [](int task) {
            QImage picture(40, 30, QImage::Format_RGB32);
            // Each task gets its own hue, six degrees apart; task 10, for example, is filled with
            // hue 60.
            picture.fill(QColor::fromHsv(task * 6, 200, 200));
            return picture;
        },
        [example] { return example; },
        icon,
        QIcon(QPixmap::fromImage(icon)),
    };
}

AnswerKey FakeKey() {
    std::array<std::uint8_t, TaskCount> entries{};
    for (int task = 1; task <= TaskCount; ++task)
        entries[std::size_t(task - 1)] = std::uint8_t(task % OptionCount(task) + 1);
    return AnswerKey(entries);
}

int AnswerModalDialogs(const std::function<void()>& action,
                       std::vector<std::function<void(QWidget*)>> handlers) {
    int seen = 0;
    QWidget* last = nullptr;
    QTimer poll;
    poll.setInterval(5);
    // The timer keeps firing inside the nested event loop of each modal dialog that `action`
    // opens. Comparing with `last` hands each dialog to only one handler, and any dialog beyond
    // the supplied handlers is closed.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == last)
            return;
        last = modal;
        const std::size_t index = std::size_t(seen++);
        if (index < handlers.size())
            handlers[index](modal);
        else
            modal->close();
    });
    poll.start();
    action();
    // The count includes dialogs that had no handler and were closed.
    return seen;
}

void WindowFixture::SetUp() {
    ASSERT_TRUE(m_folder.isValid());
    m_clock.Set(ClockReading{LocalDateTime{2024, 3, 5, 9, 30, 0, 0}, 1'000'000});
    CreateWindow();
}

void WindowFixture::TearDown() {
    // The window was given the recorder's raw pointer, so it is destroyed before the recorder.
    m_window.reset();
    m_recorder.reset();
}

void WindowFixture::CreateWindow(std::filesystem::path resultsFolder,
                                 const std::function<void(ResultsRecorder&)>& beforeWindow) {
    m_window.reset();
    m_recorder.reset();
    if (resultsFolder.empty())
        resultsFolder = std::filesystem::path(m_folder.path().toStdString());
    m_desktop = std::make_unique<FakeDesktop>();
    m_recorder = std::make_unique<ResultsRecorder>(
        resultsFolder, m_settings, m_files ? std::move(m_files) : CreateSystemDurableFiles(), 7);
    // A test can seed or inspect the recorder here before the window reads it at start-up.
    if (beforeWindow)
        beforeWindow(*m_recorder);
    m_window = std::make_unique<MainWindow>(*m_desktop, m_clock, m_settings, FakeKey(),
                                            FakeContent(), m_recorder.get());
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get(), 600000));
    // What waits for the first frame is there before a test looks for it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->StartUpComplete(); }, 600000));
}

void WindowFixture::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(m_window->windowHandle(), key, modifiers);
}

void WindowFixture::ChooseAboutItem() {
    ASSERT_TRUE(m_desktop->TriggerSystemMenuCommand(MainWindow::kAboutCommand));
}

void WindowFixture::ClickOk() {
    ASSERT_TRUE(m_window->About()->isVisible());
    QTest::mouseClick(m_window->About()->OKButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get(), 600000));
}

void WindowFixture::EnterExamineeData(const QString& code, const QString& name) {
    ChooseAboutItem();
    ClickOk();
    EditUser()->setText(code);
    EditPassword()->setText(name);
}

void WindowFixture::StartExamination(const QString& code, const QString& name) {
    EnterExamineeData(code, name);
    Key(Qt::Key_Return);
    ASSERT_EQ(m_window->Exam().GetPhase(), phInstruction);
}

QLineEdit* WindowFixture::EditUser() const {
    return Control<QLineEdit>("EditUser");
}

QLineEdit* WindowFixture::EditPassword() const {
    return Control<QLineEdit>("EditPassword");
}

QWidget* WindowFixture::FocusedControl() const {
    // The canvas sits in a graphics view: the application's focus widget is the view, and the
    // control within the canvas holds the focus behind it.
    QWidget* focused = QApplication::focusWidget();
    // Any focus outside the canvas view is returned as is.
    if (focused != static_cast<QWidget*>(m_window->CanvasView()))
        return focused;
    QWidget* inner = m_window->Canvas()->focusWidget();
    // The canvas remembers its last focused child even when that child has lost focus, so the
    // child counts only if it still reports hasFocus.
    return inner != nullptr && inner->hasFocus() ? inner : nullptr;
}

std::vector<std::filesystem::path> WindowFixture::ReportFiles() const {
    // Flushing first puts pending results on disk before the folder is listed.
    if (m_recorder)
        m_recorder->Flush();
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(m_folder.path().toStdString()))) {
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path());
    }
    return files;
}

std::vector<std::string> WindowFixture::ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace hokc::test
