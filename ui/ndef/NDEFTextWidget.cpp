/*
 * Reads and writes a Text record's payload by hand: a status byte whose top bit chooses UTF-16 and
 * whose low bits give the language code's length, then the code, then the text. setData fills the
 * controls from a parsed message, getPayload builds the payload back from them, isValid bounds its
 * size, and getData wraps it in the record.
 */
#include "ui/ndef/NDEFTextWidget.h"

#include "apps/NDEF.h"

#include "ui_NDEFTextWidget.h"

namespace kvo::ui {

namespace {

constexpr uint8_t UTF16_FLAG = 0x80;
constexpr uint8_t LANGUAGE_LENGTH_MASK = 0x3F; // bit 6 is reserved; we write at most 31
constexpr int UTF8_INDEX = 0;
constexpr int UTF16_INDEX = 1;
const QString DEFAULT_LANGUAGE = QStringLiteral("en");

// Writes one two-byte unit per QChar, low byte first, so "é" (U+00E9) becomes E9 00 and a
// character outside the basic plane goes out as its two surrogate units.
QByteArray utf16LittleEndian(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// A leading byte-order mark chooses the byte order, otherwise little-endian; an odd last byte
// is no code unit and is dropped.
QString fromUtf16(const QByteArray &bytes)
{
    const qsizetype units = bytes.size() / 2;
    const auto unitAt = [&bytes](qsizetype i, bool bigEndian) {
        const auto first = uint8_t(bytes[2 * i]);
        const auto second = uint8_t(bytes[2 * i + 1]);
        return char16_t(bigEndian ? (first << 8 | second) : (second << 8 | first));
    };
    qsizetype start = 0;
    bool bigEndian = false;
    // For example, FE FF 00 41 is read as big-endian and gives "A", while FF FE 41 00 and 41 00
    // both give "A" as little-endian.
    if (units > 0 && unitAt(0, true) == 0xFEFF) {
        bigEndian = true;
        start = 1;
    } else if (units > 0 && unitAt(0, false) == 0xFEFF) {
        start = 1;
    }
    QString text;
    text.reserve(units - start);
    for (qsizetype i = start; i < units; ++i)
        text.append(QChar(unitAt(i, bigEndian)));
    return text;
}

} // namespace

NDEFTextWidget::NDEFTextWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::NDEFTextWidget>())
{
    m_ui->setupUi(this);
}

NDEFTextWidget::~NDEFTextWidget() = default;

void NDEFTextWidget::resetUI()
{
    m_ui->encoding->setCurrentIndex(UTF8_INDEX);
    m_ui->languageCode->setCurrentText(DEFAULT_LANGUAGE);
    m_ui->textEntered->clear();
}

bool NDEFTextWidget::setData(const QByteArray &message)
{
    resetUI();
    const auto [type, payload] = apps::NDEF::getMessageTypeAndPayload(message);
    if (type != apps::NDEF::Text)
        return false;

    // An empty payload reads as status 0: UTF-8, no language code and no text.
    const uint8_t status = payload.isEmpty() ? 0 : uint8_t(payload[0]);
    const bool utf16 = status & UTF16_FLAG;
    m_ui->encoding->setCurrentIndex(utf16 ? UTF16_INDEX : UTF8_INDEX);

    const qsizetype languageLength = status & LANGUAGE_LENGTH_MASK;
    if (languageLength != 0) {
        const QByteArray language = payload.mid(1, languageLength);
        // A stated length with no byte behind the status byte refuses the message, while a code
        // shorter than stated is taken as it is.
        if (language.isEmpty())
            return false;
        m_ui->languageCode->setCurrentText(QString::fromLatin1(language));
    }

    const QByteArray text = payload.mid(languageLength + 1);
    if (!text.isEmpty())
        m_ui->textEntered->setText(utf16 ? fromUtf16(text) : QString::fromUtf8(text));
    return true;
}

QByteArray NDEFTextWidget::getPayload() const
{
    const QByteArray language = m_ui->languageCode->currentText().left(MAX_LANGUAGE_CODE_SIZE).toLatin1();
    const bool utf16 = m_ui->encoding->currentIndex() != UTF8_INDEX;
    const QString text = m_ui->textEntered->text();

    QByteArray payload;
    // For example, "en", UTF-8 and "Hi" give 02 'e' 'n' 'H' 'i', five bytes. With UTF-16 the
    // status is 0x82 and the text is 'H' 00 'i' 00, seven bytes in all.
    payload.append(char(language.size() | (utf16 ? UTF16_FLAG : 0)));
    payload.append(language);
    payload.append(utf16 ? utf16LittleEndian(text) : text.toUtf8());
    return payload;
}

std::pair<bool, QString> NDEFTextWidget::isValid() const
{
    const qsizetype size = getPayload().size();
    // The limit keeps the payload length within the single length byte that getData writes.
    if (size <= MAX_PAYLOAD_SIZE)
        return {true, {}};
    return {false, tr("NDEF message too long: %1 bytes.\n\nMust be less or equal to 250 total bytes, please "
                      "shorten the message!")
                       .arg(size)};
}

QByteArray NDEFTextWidget::getData() const
{
    if (!isValid().first)
        return {};
    const QByteArray payload = getPayload();
    QByteArray message = QByteArray::fromHex("D101");
    message.append(char(payload.size()));
    message.append('T');
    message.append(payload);
    return message;
}

} // namespace kvo::ui
