#include "ui/fields/focusedentry.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethod>
#include <QPointer>
#include <QWidget>

namespace kvo::ui {

void commitFocusedEntry()
{
    // A completion list open under the field keeps the field's focus-out to itself; it closes
    // first, as when the user clicks elsewhere.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    const QPointer<QWidget> field = QApplication::focusWidget();
    if (!field)
        return;
    // As when the user turns to another window and back: text an input method is composing goes
    // in first, then each field commits on its way out as it does whenever it is left, and takes
    // the focus back without selecting its text again.
    if (field->testAttribute(Qt::WA_InputMethodEnabled))
        QGuiApplication::inputMethod()->commit();
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(field, &out);
    // What the commit set off may have moved the focus on, which then reached the field for real.
    if (!field || QApplication::focusWidget() != field)
        return;
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(field, &in);
}

} // namespace kvo::ui
