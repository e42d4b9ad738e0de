#include "ui/fields/HexMultiLineWidget.h"

#include "model/utils.h"

#include <QBrush>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <utility>

namespace kvo::ui {

namespace {

// What a key may type: hexadecimal digits, the space, and Return, Backspace and Delete.
const QString legalChars = QStringLiteral(" 0123456789abcdefABCDEF\r\b\x7f");
// Anything but a hexadecimal digit, a space or a carriage return.
const QRegularExpression noHexRegExp(QStringLiteral("[^0-9A-Fa-f \\r]"));

// The text edit's own editing keys. Under X11 a key with Ctrl carries a control character as its
// text (Ctrl+V: U+0016), yet it edits and types nothing; its paste passes canInsertFromMimeData.
constexpr QKeySequence::StandardKey EDITING_KEYS[] = {
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::Cut,
    QKeySequence::Copy,
    QKeySequence::Paste,
    QKeySequence::SelectAll,
    QKeySequence::Deselect,
    QKeySequence::Delete,
    QKeySequence::Backspace,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::DeleteEndOfLine,
    QKeySequence::DeleteCompleteLine,
    QKeySequence::MoveToNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::MoveToNextLine,
    QKeySequence::MoveToPreviousLine,
    QKeySequence::MoveToNextPage,
    QKeySequence::MoveToPreviousPage,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::MoveToStartOfBlock,
    QKeySequence::MoveToEndOfBlock,
    QKeySequence::MoveToStartOfDocument,
    QKeySequence::MoveToEndOfDocument,
    QKeySequence::SelectNextChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
    QKeySequence::SelectNextLine,
    QKeySequence::SelectPreviousLine,
    QKeySequence::SelectNextPage,
    QKeySequence::SelectPreviousPage,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectEndOfLine,
    QKeySequence::SelectStartOfBlock,
    QKeySequence::SelectEndOfBlock,
    QKeySequence::SelectStartOfDocument,
    QKeySequence::SelectEndOfDocument,
};

bool isEditingKey(const QKeyEvent &event)
{
    return std::any_of(std::begin(EDITING_KEYS), std::end(EDITING_KEYS),
                       [&event](QKeySequence::StandardKey key) { return event.matches(key); });
}

// A character of a word: as the pattern \w without Unicode properties, an ASCII letter or digit
// or the underscore.
bool isWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
}

} // namespace

HexMultiLineWidget::HexMultiLineWidget(QWidget *parent)
    : PlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, &HexMultiLineWidget::commandLineChanged);
}

bool HexMultiLineWidget::setCommandList(const QString &text)
{
    if (isVisible()) {
        m_pending.reset();
        setPlainText(text);
        return m_valid;
    }
    m_pending = plainTextOf(text);
    setValid(checkForTwoCharPerByte(*m_pending));
    return m_valid;
}

bool HexMultiLineWidget::setCommandList(const QList<QByteArray> &commands)
{
    QString text;
    for (const QByteArray &command : commands)
        text += QString::fromLatin1(command.toHex()) + QLatin1Char('\r');
    return setCommandList(text);
}

bool HexMultiLineWidget::commandList(QString &text) const
{
    text = plainText();
    return !text.isEmpty();
}

QString HexMultiLineWidget::plainText() const
{
    return m_pending ? *m_pending : toPlainText();
}

bool HexMultiLineWidget::commandList(QList<QByteArray> &commands) const
{
    if (!m_valid)
        return false;
    QString text = plainText();
    text.remove(QLatin1Char(' '));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return false;
    for (const QString &line : lines) {
        QByteArray bytes;
        if (!convertIntoBytes(line, bytes))
            return false;
        commands.append(bytes);
    }
    return true;
}

bool HexMultiLineWidget::checkForLegalHexChar(const QString &text) const
{
    // The expression finds no match in text that is not valid UTF-16 (a lone surrogate), which
    // holds a character outside the set all the same.
    return text.isValidUtf16() && !noHexRegExp.match(text).hasMatch();
}

// One pass over the text, without splitting it: the check runs at every change of the text.
bool HexMultiLineWidget::checkForTwoCharPerByte(const QString &text) const
{
    bool odd = false; // the word at hand has an odd number of characters so far
    for (const QChar c : text) {
        if (isWordCharacter(c)) {
            odd = !odd;
        } else if (odd) {
            return false;
        }
    }
    return !odd;
}

bool HexMultiLineWidget::convertIntoBytes(const QString &hex, QByteArray &bytes) const
{
    static const QRegularExpression hexDigits(QStringLiteral("\\A[0-9A-Fa-f]*\\z"));
    if (hex.size() % 2 != 0 || !hexDigits.match(hex).hasMatch())
        return false;
    bytes = QByteArray::fromHex(hex.toLatin1());
    return true;
}

void HexMultiLineWidget::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || legalChars.contains(text.front()) || isEditingKey(*event)) {
        event->ignore(); // the text edit accepts what it handles
        PlainTextEdit::keyPressEvent(event);
    }
    // Any other key is swallowed: it inserts nothing and goes no further.
}

bool HexMultiLineWidget::canInsertFromMimeData(const QMimeData *source) const
{
    // An empty text, also that of a clipboard holding nothing, is nothing to take.
    const QString text = source->text();
    if (text.isEmpty() || !checkForLegalHexChar(text))
        return false;
    return checkForTwoCharPerByte(text);
}

QString HexMultiLineWidget::plainTextOf(const QString &text)
{
    return kvo::model::plainEditorText(text);
}

void HexMultiLineWidget::showEvent(QShowEvent *event)
{
    if (m_pending) {
        const QString text = *std::exchange(m_pending, std::nullopt);
        setPlainText(text);
    }
    QPlainTextEdit::showEvent(event);
}

void HexMultiLineWidget::commandLineChanged()
{
    m_pending.reset(); // the document's own text now, whoever set it
    setValid(checkForTwoCharPerByte(toPlainText()));
}

void HexMultiLineWidget::setValid(bool valid)
{
    if (valid == m_valid)
        return;
    m_valid = valid;
    QPalette colours = palette();
    colours.setBrush(QPalette::All, QPalette::Text, QBrush(valid ? Qt::black : Qt::red, Qt::SolidPattern));
    setPalette(colours);
}

} // namespace kvo::ui
