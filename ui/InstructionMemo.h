#pragma once

#include <QTextEdit>

namespace hokc {

// The read-only memo of the instruction and end screens. It takes the Tab key itself, so Tab
// neither moves the focus on nor edits anything.
class InstructionMemo final : public QTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstructionMemo)

public:
    explicit InstructionMemo(QWidget* parent = nullptr);
    ~InstructionMemo() override;

    // The memo's lines, one per paragraph.
    QStringList Lines() const;
    // Replaces the text by these lines, all with the given alignment.
    void SetLines(const QStringList& lines, Qt::Alignment alignment);

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
};

}  // namespace hokc
