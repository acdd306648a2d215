#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

namespace hokc {

// The example picture, decoded by whoever provides it when the screen is first made.
using ExamplePictureSource = std::function<QImage()>;

// Panel "paInstr": the instruction with its worked example, and after the finish the end screen.
// Its controls are made on first need or by MakeControls, not with the panel: nothing of it is on
// screen at start-up.
class InstructionScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstructionScreen)

public:
    explicit InstructionScreen(ExamplePictureSource examplePicture, QWidget* parent = nullptr);
    ~InstructionScreen() override;

    // Makes the controls with the instruction on them unless they are there.
    void MakeControls();
    bool ControlsMade() const;

    // The instruction screen as the form defines it: caption "Инструкция", the 21 lines in
    // Courier New 19 px, left-aligned, the example panel shown; the focus on the memo.
    void ShowInstruction();
    // The end screen's own steps: the example hidden, the caption "Задание выполнено", the memo
    // emptied, restyled (32 px bold blue, centred) and given the 7 end lines; focus on the memo.
    void ShowEndScreen();

signals:
    // bbTest was clicked.
    void startTestRequested();

private:
    void RestoreInstruction();

    struct Private;
    std::unique_ptr<Private> m_d;
};

}  // namespace hokc
