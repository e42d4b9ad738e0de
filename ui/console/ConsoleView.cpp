#include "ui/console/ConsoleView.h"

#include "ui/console/ConsoleBuffer.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace kvo::ui {

ConsoleView::ConsoleView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // Edits come from the buffer alone; an undo history would keep every dropped line.
    document()->setUndoRedoEnabled(false);
}

void ConsoleView::refresh(ConsoleBuffer &buffer, QScrollBar *scrollBar, bool scrollToEnd)
{
    const ConsoleBuffer::Update update = buffer.updateSince(m_version, m_end);
    const int before = scrollBar ? scrollBar->value() : 0;
    if (update.reset) {
        setPlainText(update.text);
    } else {
        // Two edits, not one block of them: the document reports a single change from its first
        // changed character to its last, which the layout would then go through whole.
        QTextCursor cursor(document());
        if (update.first != m_first) {
            cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, int(update.first - m_first));
            cursor.removeSelectedText();
        }
        if (!update.text.isEmpty()) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(update.text);
        }
    }
    m_version = update.version;
    m_first = update.first;
    m_end = update.end;
    if (scrollBar)
        scrollBar->setValue(scrollToEnd ? scrollBar->maximum() : before);
}

} // namespace kvo::ui
