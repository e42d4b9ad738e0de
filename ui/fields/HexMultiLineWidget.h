#pragma once

#include "ui/fields/PlainTextEdit.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QKeyEvent;
class QMimeData;
class QShowEvent;

namespace kvo::ui {

// A list of byte strings, one per line, written as pairs of hexadecimal digits; spaces only
// group the digits for the reader. Refuses characters that cannot belong to such text and draws
// the text red while a group has an odd number of digits. A list handed to a hidden editor is put
// into the document when the editor is first shown: a long one costs a load nothing until then.
class HexMultiLineWidget : public PlainTextEdit
{
    Q_OBJECT
public:
    explicit HexMultiLineWidget(QWidget *parent = nullptr);

    // Each returns whether the new text is well formed.
    bool setCommandList(const QString &text);
    bool setCommandList(const QList<QByteArray> &commands);
    // The plain text, also of a list not yet shown; true when it is not empty.
    bool commandList(QString &text) const;
    // Appends one byte string per non-empty line; false for malformed text or no line at all.
    [[nodiscard]] bool commandList(QList<QByteArray> &commands) const;

    [[nodiscard]] bool checkForLegalHexChar(const QString &text) const;
    [[nodiscard]] bool checkForTwoCharPerByte(const QString &text) const;
    // One line of digit pairs without separators; bytes is left alone on failure.
    [[nodiscard]] bool convertIntoBytes(const QString &hex, QByteArray &bytes) const;

    // The plain text that setPlainText(text) gives back: line breaks of every kind become line
    // feeds and a no-break space a space.
    [[nodiscard]] static QString plainTextOf(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Every paste path (keys, menu, middle button, drop) passes this check.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void showEvent(QShowEvent *event) override;

protected slots:
    void commandLineChanged();

private:
    [[nodiscard]] QString plainText() const;
    void setValid(bool valid);

    bool m_valid = true;              // every word has an even number of characters, as in the empty text
    std::optional<QString> m_pending; // a list for the document, set while the editor is hidden
};

} // namespace kvo::ui
