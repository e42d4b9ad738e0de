#pragma once

#include <QPlainTextEdit>

class QMimeData;

namespace kvo::ui {

// The base of every editable multi-line field. A paste or drop reads its source once: an X11
// clipboard owner may answer differently at a second look, or be gone and hold no format at all,
// which Qt 6.4's text control cannot take (it reads past the end of an empty format list).
class PlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit PlainTextEdit(QWidget *parent = nullptr);

protected:
    // Whether a paste or drop of source is offered; a field that takes less narrows it.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    // Every paste path (keys, context menu, middle button, drop) ends here. The source's plain
    // text is copied once into a source of the field's own; that copy is checked with
    // canInsertFromMimeData and is all Qt is given, so what was checked is what goes in.
    void insertFromMimeData(const QMimeData *source) final;
};

} // namespace kvo::ui
