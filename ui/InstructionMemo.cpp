/*
 * A read-only plain-text memo that keeps the focus. SetLines and Lines convert between a string
 * list and the document's paragraphs. The event and focusNextPrevChild overrides keep Tab and
 * Backtab from moving the focus away or reaching the editor.
 */
#include "ui/InstructionMemo.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

namespace hokc {

InstructionMemo::InstructionMemo(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    document()->setDocumentMargin(2);
}

InstructionMemo::~InstructionMemo() = default;

QStringList InstructionMemo::Lines() const {
    QStringList lines;
    // Each text block is one paragraph. A document always has at least one block, so an empty memo
    // gives a list with one empty string.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

void InstructionMemo::SetLines(const QStringList& lines, Qt::Alignment alignment) {
    // Joining with newlines makes each entry one block. Selecting the whole document then merges
    // the alignment into every block at once, and moving the cursor to the start scrolls the view
    // back to the top.
    setPlainText(lines.join(QLatin1Char('\n')));
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(alignment);
    cursor.mergeBlockFormat(format);
    moveCursor(QTextCursor::Start);
}

bool InstructionMemo::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The key is consumed here, before the base event handling could use Tab to move the focus
        // along the chain.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

// Returning false refuses every request to pass the focus on, so the memo keeps it.
bool InstructionMemo::focusNextPrevChild(bool) {
    return false;
}

}  // namespace hokc
