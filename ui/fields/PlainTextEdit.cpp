#include "ui/fields/PlainTextEdit.h"

#include <QMimeData>

namespace kvo::ui {

namespace {

bool holdsFormat(const QMimeData *source)
{
    return source && !source->formats().isEmpty();
}

} // namespace

PlainTextEdit::PlainTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{}

bool PlainTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return holdsFormat(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void PlainTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source)
        return;
    // Plain text only: a field of plain text takes no other format, and Qt would put a source's
    // markdown in place of the text that was checked.
    QMimeData taken;
    taken.setText(source->text());
    // The paste key and the middle button do not ask canInsertFromMimeData first.
    if (canInsertFromMimeData(&taken))
        QPlainTextEdit::insertFromMimeData(&taken);
}

} // namespace kvo::ui
