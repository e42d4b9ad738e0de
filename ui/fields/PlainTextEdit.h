#pragma once

#include <QPlainTextEdit>

class QMimeData;

namespace kvo::ui {

// The base of every editable multi-line field. A paste or drop whose source holds no format at all
// (an X11 clipboard that nobody owns) is nothing to take: Qt 6.4's text control would read past the
// end of the source's empty format list and bring the tool down.
class PlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit PlainTextEdit(QWidget *parent = nullptr);

protected:
    // Whether a paste or drop of source is offered; a field that takes less narrows it.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    // Every paste path (keys, context menu, middle button, drop) ends here, and inserts only what
    // holds a format and what canInsertFromMimeData takes.
    void insertFromMimeData(const QMimeData *source) final;
};

} // namespace kvo::ui
