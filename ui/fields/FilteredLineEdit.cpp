#include "ui/fields/FilteredLineEdit.h"

#include "ui/fields/WaveAmplitudeValidator.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>

namespace kvo::ui {

FilteredLineEdit::FilteredLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setValidator(new WaveAmplitudeValidator(this));
}

FilteredLineEdit::~FilteredLineEdit() = default;

bool FilteredLineEdit::entersField(Qt::FocusReason reason)
{
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

void FilteredLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!entersField(event->reason()))
        return;
    // A mouse press that brought the focus places the cursor after this handler; selecting once
    // control is back in the event loop wins over it.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void FilteredLineEdit::commitText()
{
    // Fixed up first, as Enter does: 150 stores 100% whichever way the user leaves the field.
    QString text = this->text();
    int position = cursorPosition();
    if (validator()->validate(text, position) != QValidator::Acceptable) {
        validator()->fixup(text);
        if (text != this->text())
            setText(text);
    }
    emit returnPressed();
}

void FilteredLineEdit::focusOutEvent(QFocusEvent *event)
{
    setCursorPosition(0);
    commitText();
    QLineEdit::focusOutEvent(event);
}

void FilteredLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (!event->matches(QKeySequence::Paste) || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // As Qt's line edit does: under X11, Ctrl+Shift+Insert pastes the selection.
    const bool selection = QGuiApplication::clipboard()->supportsSelection() &&
                           event->key() == Qt::Key_Insert &&
                           event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    pasteFrom(selection ? QClipboard::Selection : QClipboard::Clipboard);
    event->accept();
}

void FilteredLineEdit::pasteFrom(QClipboard::Mode mode)
{
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (text.isEmpty())
        return;
    // An undo step of its own, as Qt's paste: joined neither to the typing before it nor to that
    // after it. Text put in place of a selection begins a step by itself; a selection still there
    // after the insert is one the validator refused to replace, the field as it was.
    if (!hasSelectedText())
        endUndoStep();
    insert(text); // the validator refuses what the field does not take, as on Qt's paste
    if (!hasSelectedText())
        endUndoStep();
}

void FilteredLineEdit::endUndoStep()
{
    // QLineEdit has no public call for it, but ends a step where its cursor moves, and where it
    // is cleared, which leaves an empty field as it is and signals nothing.
    if (text().isEmpty()) {
        clear();
        return;
    }
    const int at = cursorPosition();
    setCursorPosition(at > 0 ? at - 1 : at + 1);
    setCursorPosition(at);
}

} // namespace kvo::ui
