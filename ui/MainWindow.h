#pragma once

#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "core/Examination.h"
#include "core/ResultsLog.h"
#include "ui/TestScreen.h"

class QLabel;
class QTimer;
class QWindow;

namespace hokc {

class AboutBox;
class Desktop;
class EntryPanel;
class InstructionScreen;
class ResultsRecorder;
class ScaledCanvasView;

// What the window shows that comes with the test material.
struct WindowContent {
    TaskPictureSource TaskPictures;
    // Asked for when the instruction screen is made.
    std::function<QImage()> ExamplePicture;
    QImage IconImage;  // 32 x 32, shown in the About box
    QIcon ProgramIcon;
};

// The program's one window, "Form1": it owns the examination and its results log, holds the three
// stacked panels (entry, instruction and end, test) with the one in front following the phase,
// previews every key for the examination's key dispatch, and changes the desktop while it runs.
class MainWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    static constexpr int kAboutCommand = 1025;
    static constexpr int kTwentyMinutesMs = 1200000;
    static constexpr QSize kCanvasSize{1024, 749};

    // recorder, when given, puts every report line on disk; it must outlive the window.
    MainWindow(Desktop& desktop, Clock& clock, const RegionalSettings& settings,
               const AnswerKey& key, WindowContent content, ResultsRecorder* recorder,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    const Examination& Exam() const { return m_exam; }
    const ResultsLog& Log() const { return m_log; }
    QWidget* Canvas() const { return m_canvas; }
    ScaledCanvasView* CanvasView() const { return m_view; }
    QWidget* FrontPanel() const;
    EntryPanel* Entry() const { return m_entry; }
    InstructionScreen* Instruction() const { return m_instruction; }
    TestScreen* Test() const { return m_test; }
    // The About box; made after the window's first frame, or here when asked for before.
    AboutBox* About();
    // Whether what is not on screen at start-up (the entry panel's controls, the instruction
    // screen, the About box) has all been made: after the first frame, or on first need.
    bool StartUpComplete() const;
    QTimer* Timer() const { return m_timer; }

    // The 20-minute period; tests shorten it.
    void SetTimerInterval(int milliseconds);

    // Told of every key-down the window previews, with what the key dispatch made of it.
    using KeyListener = std::function<void(int virtualKey, const KeyResult& result)>;
    void SetKeyListener(KeyListener listener) { m_keyListener = std::move(listener); }

    // The handlers, public so that the desktop layer and tests can drive them.
    void FormSysCommand(int command);
    void FormKeyDown(int virtualKey);
    void BtnEnterClick();
    void BtnExitClick();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildCanvas(WindowContent& content);
    void MakeNextWaitingPart();
    void StartExamination();
    void OKButtonClick();
    void bbTestClick();
    void FinishExamination();
    void TimerTimer();
    void SyncWithExamination();
    void BringToFront(QWidget* panel);
    QWidget* PanelForPhase(Phase phase) const;
    void OfferToSaveUnsavedResults();
    void ShowSaving();
    void ShowSavingState();

    Desktop& m_desktop;
    ResultsRecorder* m_recorder = nullptr;
    ResultsLog m_log;
    Examination m_exam;
    QTimer* m_timer = nullptr;
    QWidget* m_canvas = nullptr;
    ScaledCanvasView* m_view = nullptr;
    EntryPanel* m_entry = nullptr;
    InstructionScreen* m_instruction = nullptr;
    TestScreen* m_test = nullptr;
    AboutBox* m_about = nullptr;
    bool m_aboutFramed = false;
    QImage m_aboutIcon;  // until the About box is made
    bool m_minimized = false;
    KeyListener m_keyListener;
    QPointer<QWindow> m_previewedWindow;
    QLabel* m_saving = nullptr;  // shown while the close waits for the results to be written
    QLabel* m_savingState = nullptr;
    bool m_closing = false;
};

}  // namespace hokc
