#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

namespace hokc {

class Examination;

// The picture of task 1..60, decoded (and cached) by whoever provides it.
using TaskPictureSource = std::function<QImage(int task)>;

// The test screen, panel "paTest": the task picture in its frame, the answer buttons, the task
// buttons, the finish and next-task buttons and the status bar. It runs the examination's answer
// and navigation commands itself and redraws from the examination afterwards; the finish is the
// main window's, which it asks for with finishRequested().
class TestScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TestScreen)

public:
    TestScreen(Examination& examination, TaskPictureSource pictures, QWidget* parent = nullptr);
    ~TestScreen() override;

    // Examination start, after StartExamination ran: the answer and task buttons made (or reset
    // as a first start leaves them), task button 1 blue and down, task 1's picture loaded, the
    // caption "  Задание 1  ", panel 1 "Ответ", the finish button disabled.
    void PrepareForExamination();
    // Test start, after StartTest ran: task button 1 down, panel 0 with the task number, panel 2
    // the answer hint, the keyboard focus on gbAnswer.
    void ShowTestStart();
    // A digit key 1..8: sets that answer button down, then runs sbAnswerSelectClick.
    void ChooseAnswerByKey(int option);
    // The Enter key: the same as a click on sbEnterTask.
    void sbEnterTaskClick();
    // The F1 key: the same as a click on btFinishTest, also while it is disabled.
    void btFinishTestClick();

    // How often the picture source was asked: once per task for the window's life.
    int PictureSourceCalls() const;
    // Whether pictures are still being prepared ahead in idle time.
    bool PreparingPictures() const;

signals:
    void finishRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sbAnswerSelectClick();
    void sbTaskSelectClick(int task);
    void ShowCurrentTask();
    void PaintNow();

    struct Private;
    std::unique_ptr<Private> m_d;
};

}  // namespace hokc
