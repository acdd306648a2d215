#include "ui/MainWindow.h"

#include <utility>

#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <filesystem>

#include "platform/Desktop.h"
#include "results/ResultsRecorder.h"
#include "ui/AboutBox.h"
#include "ui/EntryPanel.h"
#include "ui/FlushSettler.h"
#include "ui/FrameProbe.h"
#include "ui/InstructionScreen.h"
#include "ui/ScaledCanvasView.h"
#include "ui/ScreenStyle.h"
#include "ui/TestScreen.h"

namespace hokc {

MainWindow::MainWindow(Desktop& desktop, Clock& clock, const RegionalSettings& settings,
                       const AnswerKey& key, WindowContent content, ResultsRecorder* recorder,
                       QWidget* parent)
    : QWidget(parent),
      m_desktop(desktop),
      m_recorder(recorder),
      m_exam(key, clock, settings, m_log) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("НОКС - Матрицы Равена"));
    setWindowIcon(content.ProgramIcon);
    setBackgroundRole(QPalette::Button);
    setFont(PixelFont("MS Sans Serif", 11, false));
    // The restored window: client area 1024 x 749 at 281, 116.
    resize(kCanvasSize);
    move(281, 116);
    m_desktop.MakeFixedFrame(this, kCanvasSize);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer"));
    connect(m_timer, &QTimer::timeout, this, &MainWindow::TimerTimer);

    BuildCanvas(content);
    FormCreate();
    new FlushSettler(this);

    // What is not on screen at start-up is made once the first frame is painted: the first frame
    // shows the empty entry panel, which needs neither the fonts nor the pictures.
    m_aboutIcon = std::move(content.IconImage);
    auto* firstFrame = new FrameProbe(this);
    firstFrame->SetOnFrame([this, firstFrame, done = false](FrameProbe::TimePoint) mutable {
        if (std::exchange(done, true))
            return;
        firstFrame->deleteLater();
        QTimer::singleShot(0, this, &MainWindow::MakeNextWaitingPart);
    });
}

void MainWindow::MakeNextWaitingPart() {
    // One part a turn of the event loop, so that a key or a click in between waits for one part
    // at most; a part needed before its turn is made when it is needed.
    if (!isVisible())
        return;  // closed meanwhile
    if (!m_entry->ControlsMade())
        m_entry->MakeControls();
    else if (!m_instruction->ControlsMade())
        m_instruction->MakeControls();
    else if (m_about == nullptr)
        About();
    if (!StartUpComplete())
        QTimer::singleShot(0, this, &MainWindow::MakeNextWaitingPart);
}

bool MainWindow::StartUpComplete() const {
    return m_entry->ControlsMade() && m_instruction->ControlsMade() && m_about != nullptr;
}

AboutBox* MainWindow::About() {
    if (m_about == nullptr) {
        m_about = new AboutBox(m_aboutIcon, this);
        m_about->hide();
        connect(m_about, &AboutBox::okClicked, this, &MainWindow::OKButtonClick);
        m_aboutIcon = QImage();
    }
    return m_about;
}

MainWindow::~MainWindow() {
    if (m_recorder)
        m_recorder->SetStateListener(nullptr);
}

void MainWindow::BuildCanvas(WindowContent& content) {
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("Canvas"));
    m_canvas->resize(kCanvasSize);
    m_canvas->setFont(font());
    m_canvas->setBackgroundRole(QPalette::Button);
    m_canvas->setAutoFillBackground(true);

    // Created in tab order; each fills the client area.
    m_entry = new EntryPanel(m_canvas);
    m_instruction = new InstructionScreen(std::move(content.ExamplePicture), m_canvas);
    m_instruction->setObjectName(QStringLiteral("paInstr"));
    m_test = new TestScreen(m_exam, std::move(content.TaskPictures), m_canvas);
    m_test->setObjectName(QStringLiteral("paTest"));
    for (QWidget* panel : {static_cast<QWidget*>(m_entry), static_cast<QWidget*>(m_instruction),
                           static_cast<QWidget*>(m_test)}) {
        panel->setGeometry(QRect(QPoint(0, 0), kCanvasSize));
    }

    connect(m_entry, &EntryPanel::enterClicked, this, &MainWindow::BtnEnterClick);
    connect(m_entry, &EntryPanel::exitClicked, this, &MainWindow::BtnExitClick);
    connect(m_instruction, &InstructionScreen::startTestRequested, this, &MainWindow::bbTestClick);
    connect(m_test, &TestScreen::finishRequested, this, &MainWindow::FinishExamination);

    // What the operator is told about the results folder (register rows waiting, journals set
    // aside); shown on the entry panel and the end screen, never while the examinee works.
    m_savingState = new QLabel(this);
    m_savingState->setObjectName(QStringLiteral("SavingStateLabel"));
    m_savingState->setWordWrap(true);
    m_savingState->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_savingState->setTextFormat(Qt::PlainText);
    m_savingState->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_savingState->setAutoFillBackground(true);
    m_savingState->hide();
    if (m_recorder) {
        // Told on the writer thread; shown on the window's.
        m_recorder->SetStateListener([this] {
            QMetaObject::invokeMethod(this, &MainWindow::ShowSavingState, Qt::QueuedConnection);
        });
    }

    m_view = new ScaledCanvasView(m_canvas, this);
    m_view->setObjectName(QStringLiteral("CanvasView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

void MainWindow::FormCreate() {
    m_desktop.PlaySound(QStringLiteral("ID_start"));
    m_desktop.LoadKeyboardLayout(QStringLiteral("00000409"));
    // ExamineeMode is false and the phase 0 from the examination's creation on.
    m_timer->setInterval(kTwentyMinutesMs);
    BringToFront(m_entry);
    m_desktop.AppendSystemMenuItem(this, kAboutCommand, QStringLiteral("О программе"),
                                   [this](int command) { FormSysCommand(command); });
    // The About box's OK re-starts the examination: while the examinee reads the instruction or
    // works, a stray right click must not lead there.
    m_desktop.GuardSystemMenu(this, [this] {
        const Phase phase = m_exam.GetPhase();
        return phase == phInstruction || phase == phTesting;
    });
    m_desktop.HideTaskbar();
    if (m_recorder)
        m_recorder->Attach(m_exam, m_log);
    ShowSavingState();  // what the start found: journals set aside, rows still waiting
}

void MainWindow::SetTimerInterval(int milliseconds) {
    m_timer->setInterval(milliseconds);
}

QWidget* MainWindow::FrontPanel() const {
    for (QWidget* panel : {static_cast<QWidget*>(m_entry), static_cast<QWidget*>(m_instruction),
                           static_cast<QWidget*>(m_test)}) {
        if (!panel->isHidden())
            return panel;
    }
    return nullptr;
}

QWidget* MainWindow::PanelForPhase(Phase phase) const {
    switch (phase) {
        case phOperatorEntry:
        case phExamineeEntry:
            return m_entry;
        case phInstruction:
        case phFinished:
            return m_instruction;
        case phTesting:
            return m_test;
    }
    return m_entry;
}

void MainWindow::BringToFront(QWidget* panel) {
    // The panels behind are hidden, not only covered, so that no control of theirs can hold the
    // focus and act on a key.
    panel->show();
    for (QWidget* other : {static_cast<QWidget*>(m_entry), static_cast<QWidget*>(m_instruction),
                           static_cast<QWidget*>(m_test)}) {
        if (other != panel)
            other->hide();
    }
}

void MainWindow::SyncWithExamination() {
    QWidget* front = PanelForPhase(m_exam.GetPhase());
    if (FrontPanel() != front)
        BringToFront(front);
    if (m_exam.TimerRunning() && !m_timer->isActive())
        m_timer->start();
    else if (!m_exam.TimerRunning() && m_timer->isActive())
        m_timer->stop();
    ShowSavingState();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Along the bottom edge of the window, over the screens' empty lower part.
    m_savingState->setGeometry(8, height() - 48, width() - 16, 40);
}

void MainWindow::ShowSavingState() {
    const QString text = m_recorder ? QString::fromStdString(m_recorder->StateText()) : QString();
    const Phase phase = m_exam.GetPhase();
    const bool operatorScreen = phase != phInstruction && phase != phTesting;
    m_savingState->setText(text);
    m_savingState->setVisible(operatorScreen && !text.isEmpty());
    // Over the canvas view, made after it; also before the window is first shown, when
    // isVisible() is still false.
    m_savingState->raise();
}

void MainWindow::FormSysCommand(int command) {
    if (command != kAboutCommand)
        return;
    // The frame is set when the box is first needed: making its native window in the constructor
    // would make the main window's too, before the window is shown.
    if (!std::exchange(m_aboutFramed, true))
        m_desktop.MakeDialogFrame(About());
    About()->ShowBox();
}

void MainWindow::FormKeyDown(int virtualKey) {
    const KeyResult result = m_exam.HandleKey(virtualKey);
    if (m_keyListener)
        m_keyListener(virtualKey, result);
    switch (result.Command) {
        case kcNone:
            break;
        case kcEntryEnter:
            // Before the About box's OK the fields are not there yet: Enter does nothing.
            if (m_entry->ControlsShown())
                BtnEnterClick();
            break;
        case kcExit:
            BtnExitClick();
            break;
        case kcStartTest:
            bbTestClick();
            break;
        case kcChooseAnswer:
            m_test->ChooseAnswerByKey(result.Option);
            break;
        case kcNextTask:
            m_test->sbEnterTaskClick();
            break;
        case kcFinishTest:
            m_test->btFinishTestClick();
            break;
    }
    SyncWithExamination();
}

void MainWindow::BtnEnterClick() {
    if (m_exam.ExamineeMode()) {
        if (m_entry->BothFilled())
            StartExamination();
        else
            m_entry->FocusName();
    } else {
        m_desktop.LoadKeyboardLayout(QStringLiteral("00000419"));
        m_exam.EnterExamineeMode();
        m_entry->UnmaskName();
        m_entry->ClearFields();
        m_entry->FocusCode();
        setWindowTitle(QStringLiteral("HOKC - Тест Матрицы Равена"));
        m_entry->SetExamineeCaptions();
    }
    SyncWithExamination();
}

void MainWindow::StartExamination() {
    m_exam.StartExamination(m_entry->Code().toStdString(), m_entry->Name().toStdString());
    if (m_exam.GetPhase() != phInstruction)
        return;
    m_test->PrepareForExamination();
    // In front first, so that the instruction screen can take the focus.
    BringToFront(m_instruction);
    m_instruction->ShowInstruction();
    MoveMouseTo(m_desktop, 1000, 120);
    m_exam.StartInstructionTime();
}

void MainWindow::BtnExitClick() {
    close();
}

void MainWindow::OKButtonClick() {
    m_entry->ShowControls();
    BtnEnterClick();
    // After a new start the entry panel is behind the instruction screen; its field must not
    // take the focus there.
    if (FrontPanel() == m_entry)
        m_entry->FocusCode();
    activateWindow();
}

void MainWindow::bbTestClick() {
    if (m_exam.GetPhase() != phInstruction)
        return;
    m_exam.StartTest();
    BringToFront(m_test);
    m_test->ShowTestStart();
    SyncWithExamination();
}

void MainWindow::FinishExamination() {
    if (m_exam.GetPhase() != phTesting)
        return;
    m_exam.FinishTest();
    m_desktop.PlaySound(QStringLiteral("ID_Finish"));
    BringToFront(m_instruction);
    m_instruction->ShowEndScreen();
    MoveMouseTo(m_desktop, 0, 0);
    SyncWithExamination();
}

void MainWindow::TimerTimer() {
    m_exam.CountN20();
    SyncWithExamination();
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The key preview sits on the native window, so it sees each key once and before the
    // focused control, whichever control that is.
    if (QWindow* window = windowHandle(); window && window != m_previewedWindow) {
        if (m_previewedWindow)
            m_previewedWindow->removeEventFilter(this);
        window->installEventFilter(this);
        m_previewedWindow = window;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_previewedWindow && event->type() == QEvent::KeyPress && !m_saving)
        FormKeyDown(m_desktop.VirtualKey(*static_cast<QKeyEvent*>(event)));
    return false;
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || isMinimized() == m_minimized)
        return;
    // With the taskbar hidden a minimized window has no way back: while it is minimized the
    // taskbar is there to bring it back.
    m_minimized = isMinimized();
    if (m_minimized)
        m_desktop.ShowTaskbar();
    else
        m_desktop.HideTaskbar();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Register rows still waiting get one more try before the program goes.
    if (m_recorder && !std::exchange(m_closing, true))
        m_recorder->Closing();
    // A slow disk: the window says so and goes on painting until the writer is done.
    if (m_recorder && !m_recorder->WaitUntilWritten(std::chrono::milliseconds(50))) {
        event->ignore();
        ShowSaving();
        return;
    }
    if (isVisible())
        OfferToSaveUnsavedResults();
    m_timer->stop();
    if (m_about != nullptr)
        m_about->hide();
    m_desktop.ShowTaskbar();
    event->accept();
}

void MainWindow::ShowSaving() {
    if (m_saving)
        return;
    m_view->setEnabled(false);  // no more commands: the window is closing
    m_saving = new QLabel(QStringLiteral("Сохранение…"), this);
    m_saving->setObjectName(QStringLiteral("SavingLabel"));
    m_saving->setFont(PixelFont("MS Sans Serif", 24, true));
    m_saving->setAlignment(Qt::AlignCenter);
    m_saving->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_saving->setAutoFillBackground(true);
    m_saving->resize(240, 64);
    m_saving->move((width() - m_saving->width()) / 2, (height() - m_saving->height()) / 2);
    m_saving->show();
    m_saving->raise();
    setCursor(Qt::WaitCursor);
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (m_recorder->WaitUntilWritten(std::chrono::milliseconds(0))) {
            poll->stop();
            close();
        }
    });
    poll->start(20);
}

void MainWindow::OfferToSaveUnsavedResults() {
    if (!m_recorder || !m_recorder->HasUnsavedResults())
        return;
    QString problem = QString::fromStdString(m_recorder->FailureText());
    for (;;) {
        QMessageBox question(QMessageBox::Warning, windowTitle(),
                             QStringLiteral("Результаты обследования не удалось сохранить.\n%1\n\n"
                                            "Сохранить отчёт в другое место?")
                                 .arg(problem),
                             QMessageBox::Save | QMessageBox::Discard, this);
        question.setObjectName(QStringLiteral("UnsavedResultsQuestion"));
        question.button(QMessageBox::Save)->setText(QStringLiteral("Сохранить..."));
        question.button(QMessageBox::Discard)->setText(QStringLiteral("Не сохранять"));
        question.setDefaultButton(QMessageBox::Save);
        if (question.exec() != QMessageBox::Save)
            return;
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить отчёт"), QString(),
                                         QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)"));
        if (path.isEmpty())
            continue;
        if (m_recorder->SaveReportTo(std::filesystem::path(path.toStdU16String())))
            return;
        problem = QStringLiteral("Файл %1 записать не удалось.").arg(path);
    }
}

}  // namespace hokc
