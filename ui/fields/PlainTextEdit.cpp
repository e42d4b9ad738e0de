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
    // The paste key and the middle button do not ask canInsertFromMimeData first.
    if (holdsFormat(source) && canInsertFromMimeData(source))
        QPlainTextEdit::insertFromMimeData(source);
}

} // namespace kvo::ui
