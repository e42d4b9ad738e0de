#include "ui/fields/HexMultiLineWidget.h"

#include <QBrush>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>

namespace kvo::ui {

namespace {

// What a key may type: hexadecimal digits, the space, and Return, Backspace and Delete.
const QString legalChars = QStringLiteral(" 0123456789abcdefABCDEF\r\b\x7f");
// Anything but a hexadecimal digit, a space or a carriage return.
const QRegularExpression noHexRegExp(QStringLiteral("[^0-9A-Fa-f \\r]"));

const QRegularExpression &wordSeparator()
{
    static const QRegularExpression separator(QStringLiteral("\\W"));
    return separator;
}

} // namespace

HexMultiLineWidget::HexMultiLineWidget(QWidget *parent)
    : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, &HexMultiLineWidget::commandLineChanged);
}

bool HexMultiLineWidget::setCommandList(const QString &text)
{
    setPlainText(text);
    return m_valid;
}

bool HexMultiLineWidget::setCommandList(const QList<QByteArray> &commands)
{
    QString text;
    for (const QByteArray &command : commands)
        text += QString::fromLatin1(command.toHex()) + QLatin1Char('\r');
    setPlainText(text);
    return m_valid;
}

bool HexMultiLineWidget::commandList(QString &text) const
{
    text = toPlainText();
    return !text.isEmpty();
}

bool HexMultiLineWidget::commandList(QList<QByteArray> &commands) const
{
    if (!m_valid)
        return false;
    QString text = toPlainText();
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
    return !noHexRegExp.match(text).hasMatch();
}

bool HexMultiLineWidget::checkForTwoCharPerByte(const QString &text) const
{
    const QStringList words = text.split(wordSeparator(), Qt::KeepEmptyParts);
    return std::all_of(words.cbegin(), words.cend(), [](const QString &word) { return word.size() % 2 == 0; });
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
    if (text.isEmpty() || legalChars.contains(text.front())) {
        event->ignore(); // the text edit accepts what it handles
        QPlainTextEdit::keyPressEvent(event);
    }
    // Any other key is swallowed: it inserts nothing and goes no further.
}

bool HexMultiLineWidget::canInsertFromMimeData(const QMimeData *source) const
{
    const QString text = source->text();
    if (!checkForLegalHexChar(text))
        return false;
    return checkForTwoCharPerByte(text);
}

void HexMultiLineWidget::insertFromMimeData(const QMimeData *source)
{
    if (canInsertFromMimeData(source))
        QPlainTextEdit::insertFromMimeData(source);
}

void HexMultiLineWidget::commandLineChanged()
{
    const bool valid = checkForTwoCharPerByte(toPlainText());
    if (valid == m_valid)
        return;
    m_valid = valid;
    QPalette colours = palette();
    colours.setBrush(QPalette::All, QPalette::Text, QBrush(valid ? Qt::black : Qt::red, Qt::SolidPattern));
    setPalette(colours);
}

} // namespace kvo::ui
