#include "ui/fields/FilteredLineEdit.h"

#include "ui/fields/WaveAmplitudeValidator.h"

#include <QFocusEvent>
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

} // namespace kvo::ui
