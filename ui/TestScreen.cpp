/*
 * Builds the test screen's group boxes, picture view, finish and next buttons and status bar. The
 * eight answer buttons and the task buttons are made on the first PrepareForExamination call.
 * ShowTestStart, the key entry points and Enter do nothing until then. Each click or key first
 * changes the Examination, and ShowCurrentTask then redraws the screen from it. PaintNow paints
 * the result at once. Two zero-interval timers use idle time: one prepares every task's compact
 * picture, and the other makes the next task's picture ready only after the new picture has been
 * painted, which the event filter on the picture view detects.
 */
#include "ui/TestScreen.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QTimer>
#include <array>

#include "core/Examination.h"
#include "ui/ClassicGroupBox.h"
#include "ui/PictureView.h"
#include "ui/ScreenStyle.h"
#include "ui/SpeedButton.h"
#include "ui/SpeedButtonGroup.h"
#include "ui/StatusPanels.h"
#include "ui/TaskPictureCache.h"

namespace hokc {

namespace {

constexpr int kOptions = 8;
constexpr int kStatusHeight = 24;
// Used both as the cache's stretch size and as the picture view's size, so pictures are drawn
// unscaled.
const QSize kPictureSize(793, 562);

QString AnswerHint() {
    return QStringLiteral(
        "Для выбора ответа используйте клавиши либо кнопки панели [Выбор ответа]");
}

QString NextTaskHint() {
    return QStringLiteral(
        "Для перехода к следующему заданию используйте клавишу [Enter] или кнопки панели "
        "[Выбор задания]");
}

QString TaskCaption(int task) {
    return QString::asprintf("  Задание %d  ", task);
}

QString TaskNumberText(int task) {
    return QString::asprintf("%d-я задача из 60", task);
}

}  // namespace

struct TestScreen::Private {
    Private(Examination& exam, TaskPictureSource source)
        : examination(exam), pictures(std::move(source), kPictureSize) {}

    // Option 1..8 maps to index 0..7, with no range check.
    SpeedButton* Answer(int option) const { return answerButtons[std::size_t(option - 1)]; }
    SpeedButton* TaskButton(int task) const { return taskButtons[std::size_t(task - 1)]; }
    void ReleaseAnswerButtons();
    void SetPanelTexts(const QString& number, const QString& answer, const QString& hint);

    Examination& examination;
    TaskPictureCache pictures;
    ClassicGroupBox* gbTask = nullptr;
    PictureView* imageTask = nullptr;
    ClassicGroupBox* gbAnswer = nullptr;
    ClassicGroupBox* gbActions = nullptr;
    SpeedButton* btFinishTest = nullptr;
    SpeedButton* sbEnterTask = nullptr;
    StatusPanels* statusBar = nullptr;
    SpeedButtonGroup answerGroup{false};
    SpeedButtonGroup taskGroup{true};
    std::array<SpeedButton*, kOptions> answerButtons{};
    std::array<SpeedButton*, TaskCount> taskButtons{};
    // Set by the first PrepareForExamination; until then the button arrays hold null pointers.
    bool buttonsMade = false;
    // Both run only when the event loop is idle, after the repaint they must not delay.
    QTimer prepareTimer;   // the compact pictures of all tasks, one per turn
    QTimer prefetchTimer;  // the next task's picture ready to draw
    // The prefetch waits for the new picture's paint: started before it, it would run first.
    bool prefetchAfterPaint = false;
};

// All-up is switched on only while every button is set black and up.
void TestScreen::Private::ReleaseAnswerButtons() {
    answerGroup.SetAllowAllUp(true);
    for (int option = 1; option <= kOptions; ++option) {
        Answer(option)->SetColor(kBlack);
        Answer(option)->SetDownState(false);
    }
    answerGroup.SetAllowAllUp(false);
}

void TestScreen::Private::SetPanelTexts(const QString& number, const QString& answer,
                                        const QString& hint) {
    statusBar->SetPanelText(0, number);
    statusBar->SetPanelText(1, answer);
    statusBar->SetPanelText(2, hint);
}

TestScreen::TestScreen(Examination& examination, TaskPictureSource pictures, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>(examination, std::move(pictures))) {
    setObjectName(QStringLiteral("paTest"));
    setAutoFillBackground(true);

    auto groupBox = [this](const char* name, const QString& caption, QRect geometry) {
        return ClassicGroupBox::Create(this, QString::fromLatin1(name), geometry,
                                       PixelFont("Arial", 16, true), caption);
    };
    m_d->gbTask = groupBox("gbTask", TaskCaption(1), {7, 2, 810, 589});
    m_d->gbAnswer = groupBox("gbAnswer", QStringLiteral("Выбор ответа"), {88, 600, 633, 113});
    m_d->gbActions = groupBox("gbActions", QStringLiteral("Выбор задания"), {824, 176, 185, 417});
    // The keys reach the focused control after the window has acted on them; on this screen
    // that is gbAnswer, which does nothing with them and keeps the focus on Tab.
    m_d->gbAnswer->setFocusPolicy(Qt::ClickFocus);
    m_d->gbAnswer->SetKeepsFocus(true);

    m_d->imageTask = new PictureView(true, m_d->gbTask);
    m_d->imageTask->setObjectName(QStringLiteral("ImageTask"));
    m_d->imageTask->setGeometry(QRect(QPoint(8, 18), kPictureSize));
    m_d->imageTask->setEnabled(false);
    // Lets the screen see the view's paint events, which start the prefetch.
    m_d->imageTask->installEventFilter(this);

    auto actionButton = [this](const char* name, const QString& caption, QRect geometry) {
        auto* button = new SpeedButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        button->setFont(PixelFont("Times New Roman", 19, true));
        button->SetColor(kMaroon);
        button->setGeometry(geometry);
        return button;
    };
    m_d->btFinishTest =
        actionButton("btFinishTest", QStringLiteral("F1-Завершение теста"), {819, 600, 195, 30});
    // Enabled later from the examination's FinishAvailable.
    m_d->btFinishTest->setEnabled(false);
    m_d->sbEnterTask =
        actionButton("sbEnterTask", QStringLiteral("Enter - Переход"), {729, 683, 160, 30});
    connect(m_d->btFinishTest, &SpeedButton::clicked, this, &TestScreen::btFinishTestClick);
    connect(m_d->sbEnterTask, &SpeedButton::clicked, this, &TestScreen::sbEnterTaskClick);

    m_d->statusBar = new StatusPanels(this);
    m_d->statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_d->statusBar->AddPanel(200, QStringLiteral("Номер задачи"));
    m_d->statusBar->AddPanel(200, QStringLiteral("Ответ"));
    m_d->statusBar->AddPanel(50, QStringLiteral("Инструкция"));
    // Anchored to the bottom edge, and resizeEvent keeps it there.
    m_d->statusBar->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);

    m_d->prepareTimer.setInterval(0);
    // Fires on every idle turn until PrepareNext reports all tasks prepared, then stops itself.
    connect(&m_d->prepareTimer, &QTimer::timeout, this, [this] {
        if (!m_d->pictures.PrepareNext())
            m_d->prepareTimer.stop();
    });
    m_d->prefetchTimer.setInterval(0);
    m_d->prefetchTimer.setSingleShot(true);
    connect(&m_d->prefetchTimer, &QTimer::timeout, this, [this] {
        const int task = m_d->examination.CurrentTask();
        // Uses the current task when it fires and wraps after the last task, e.g. task 60
        // prefetches 1 and task 5 prefetches 6.
        m_d->pictures.Prefetch(task == TaskCount ? 1 : task + 1);
    });
}

TestScreen::~TestScreen() = default;

void TestScreen::resizeEvent(QResizeEvent* event) {
    m_d->statusBar->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
    QWidget::resizeEvent(event);
}

bool TestScreen::eventFilter(QObject* watched, QEvent* event) {
    // Only the first paint after the flag is set starts the prefetch. The event is not swallowed,
    // so the view still paints.
    if (watched == m_d->imageTask && event->type() == QEvent::Paint && m_d->prefetchAfterPaint) {
        m_d->prefetchAfterPaint = false;
        m_d->prefetchTimer.start();
    }
    return QWidget::eventFilter(watched, event);
}

int TestScreen::PictureSourceCalls() const {
    return m_d->pictures.SourceCalls();
}

bool TestScreen::PreparingPictures() const {
    return m_d->prepareTimer.isActive();
}

void TestScreen::PrepareForExamination() {
    Private& d = *m_d;
    if (!d.buttonsMade) {
        d.buttonsMade = true;
        for (int option = 1; option <= kOptions; ++option) {
            auto* button = new SpeedButton(d.gbAnswer);
            button->setObjectName(QStringLiteral("AnswerButton%1").arg(option));
            button->setText(QString::number(option));
            button->setFont(PixelFont("MS Sans Serif", 19, false));
            button->SetColor(kBlack);
            button->SetGroup(&d.answerGroup);
            const bool upperRow = option <= 4;
            // Both rows use the same four columns, x = 56, 192, 328 and 464, e.g. option 2 is at
            // (192, 24) and option 6 at (192, 72).
            button->setGeometry(upperRow ? 136 * option - 80 : 136 * option - 624,
                                upperRow ? 24 : 72, 97, 33);
            // Options 7 and 8 start disabled, and ShowCurrentTask enables them for an eight-option
            // task.
            button->setEnabled(option <= 6);
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &SpeedButton::clicked, this, &TestScreen::sbAnswerSelectClick);
            button->show();
            d.answerButtons[std::size_t(option - 1)] = button;
        }
        const QFont taskNumberFont = TaskNumberFont();
        for (int task = 1; task <= TaskCount; ++task) {
            auto* button = new SpeedButton(d.gbActions);
            button->setObjectName(QStringLiteral("TaskButton%1").arg(task));
            button->setText(QString::number(task));
            button->setFont(taskNumberFont);
            button->SetColor(kBlack);
            button->SetGroup(&d.taskGroup);
            button->resize(28, 26);
            // Each lambda captures its own task number.
            connect(button, &SpeedButton::clicked, this, [this, task] { sbTaskSelectClick(task); });
            d.taskButtons[std::size_t(task - 1)] = button;
        }
        for (int task = 1; task <= TaskCount; ++task) {
            // Five columns by rows of five, e.g. task 7 is in row 1 and column 1, at (48, 57).
            const int row = (task - 1) / 5;
            const int column = (task - 1) % 5;
            d.TaskButton(task)->move(32 * column + 16, 32 * row + 25);
            d.TaskButton(task)->show();
        }
    } else {
        // A new examination begins with the buttons as a first start leaves them.
        d.ReleaseAnswerButtons();
        for (int option = 1; option <= kOptions; ++option)
            d.Answer(option)->setEnabled(option <= 6);
        for (int task = 1; task <= TaskCount; ++task) {
            d.TaskButton(task)->SetDownState(false);
            d.TaskButton(task)->SetColor(kBlack);
        }
    }
    d.TaskButton(1)->SetColor(kBlue);
    d.TaskButton(1)->SetDownState(true);
    // On the first examination this asks the source for task 1.
    d.imageTask->SetPicture(d.pictures.Display(1));

    d.gbTask->SetCaption(TaskCaption(1));
    d.SetPanelTexts(QStringLiteral("Номер задачи"), QStringLiteral("Ответ"),
                    QStringLiteral("Инструкция"));
    d.btFinishTest->setEnabled(d.examination.FinishAvailable());
    // Restarting is harmless, since PrepareNext skips tasks already prepared.
    d.prepareTimer.start();
}

void TestScreen::ShowTestStart() {
    Private& d = *m_d;
    if (!d.buttonsMade)
        return;
    d.TaskButton(1)->SetDownState(true);
    d.statusBar->SetPanelText(0, TaskNumberText(d.examination.CurrentTask()));
    d.statusBar->SetPanelText(2, AnswerHint());
    d.gbAnswer->setFocus();
}

void TestScreen::ChooseAnswerByKey(int option) {
    if (!m_d->buttonsMade || option < 1 || option > kOptions)
        return;
    SpeedButton* button = m_d->Answer(option);
    // Keys 7 and 8 on a six-option task choose nothing, just as their buttons take no click.
    if (!button->isEnabled())
        return;
    // The handler reads the down states, so the button must be down first.
    button->SetDownState(true);
    sbAnswerSelectClick();
}

void TestScreen::sbAnswerSelectClick() {
    Private& d = *m_d;
    // Ends as the last down option, or 0 when none is down.
    int chosen = 0;
    for (int option = 1; option <= kOptions; ++option) {
        SpeedButton* button = d.Answer(option);
        if (button->IsDownState()) {
            button->SetColor(kRed);
            chosen = option;
        } else {
            button->SetColor(kBlack);
        }
    }
    d.examination.ChooseAnswer(chosen);
    const int task = d.examination.CurrentTask();
    d.TaskButton(task)->SetColor(kRed);
    d.statusBar->SetPanelText(1,
                              QString::asprintf("Ответ: %d", int(d.examination.Task(task).Answer)));
    d.statusBar->SetPanelText(2, NextTaskHint());
    PaintNow();
}

void TestScreen::sbTaskSelectClick(int task) {
    // The clicked button is down unless the click released the current task's own button.
    m_d->examination.SelectTask(m_d->TaskButton(task)->IsDownState() ? task : 0);
    ShowCurrentTask();
    PaintNow();
}

void TestScreen::PaintNow() {
    // What a key or a click changed is painted now, not a turn of the event loop later.
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
}

void TestScreen::sbEnterTaskClick() {
    if (!m_d->buttonsMade)
        return;
    m_d->examination.NextTask();
    // The new current task's button is set down, because Enter leaves the task buttons untouched.
    m_d->TaskButton(m_d->examination.CurrentTask())->SetDownState(true);
    ShowCurrentTask();
    PaintNow();
}

void TestScreen::btFinishTestClick() {
    emit finishRequested();
}

void TestScreen::ShowCurrentTask() {
    Private& d = *m_d;
    const int task = d.examination.CurrentTask();
    d.gbTask->SetCaption(TaskCaption(task));
    // If Display returns the image already shown, its cache key stays the same and no repaint
    // follows.
    const qint64 shown = d.imageTask->Picture().cacheKey();
    d.imageTask->SetPicture(d.pictures.Display(task));
    const bool repaints = d.imageTask->Picture().cacheKey() != shown && d.imageTask->isVisible();
    d.statusBar->SetPanelText(0, TaskNumberText(task));
    d.ReleaseAnswerButtons();
    const int answer = d.examination.Task(task).Answer;
    // An answer of -1 leaves the task unanswered, with a blue button. Any other value marks it
    // red, and only 1..8 presses an answer button.
    if (answer == -1) {
        d.statusBar->SetPanelText(1, QStringLiteral("Ответ:"));
        d.TaskButton(task)->SetColor(kBlue);
    } else {
        d.statusBar->SetPanelText(1, QString::asprintf("Ответ: %d", answer));
        d.TaskButton(task)->SetColor(kRed);
        if (answer >= 1 && answer <= kOptions) {
            d.Answer(answer)->SetColor(kRed);
            d.Answer(answer)->SetDownState(true);
        }
    }
    d.statusBar->SetPanelText(2, AnswerHint());
    // Only ever enables the button here; it is never disabled again.
    if (d.examination.FinishAvailable())
        d.btFinishTest->setEnabled(true);
    const bool eightOptions = OptionCount(task) == 8;
    d.Answer(7)->setEnabled(eightOptions);
    d.Answer(8)->setEnabled(eightOptions);
    // The flag defers the prefetch to the view's next paint. Without a repaint, the timer starts
    // at once.
    d.prefetchAfterPaint = repaints;
    if (!repaints)
        d.prefetchTimer.start();
}

}  // namespace hokc
