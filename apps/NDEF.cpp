/*
 * Builds and parses single-record NDEF messages. Every record written has both message-begin and
 * message-end set, and uses the short or long length form depending on the payload size. URI
 * records (well-known type "U") carry a prefix code byte before the text. Phone numbers and mailto
 * addresses reuse them with their own codes, and mailto subject and body are percent-escaped.
 * getMessageTypeAndPayload() is the single parser: it checks header bounds with 64-bit sizes and
 * classifies the record by its type name format and type. The type, payload, phone and e-mail
 * accessors all go through it.
 */
#include "apps/NDEF.h"

#include "apps/logging.h"

#include <charconv>
#include <optional>
#include <stdexcept>

namespace kvo::apps {

namespace {

// Record header flags and type name formats.
constexpr uint8_t MB = 0x80;
constexpr uint8_t ME = 0x40;
constexpr uint8_t SR = 0x10;
constexpr uint8_t IL = 0x08;
constexpr uint8_t TNF_MASK = 0x07;
constexpr uint8_t TNF_EMPTY = 0;
constexpr uint8_t TNF_WELL_KNOWN = 1;
constexpr uint8_t TNF_MIME = 2;

// An IL flag adds one ID length byte to either header size.
constexpr qsizetype SHORT_HEADER_SIZE = 3; // header, type length, payload length
constexpr qsizetype LONG_HEADER_SIZE = 6;  // header, type length, 4 bytes of payload length
constexpr qsizetype MAX_SHORT_PAYLOAD = 255;
constexpr qsizetype MAX_TYPE_LENGTH = 255;

constexpr uint8_t CODE_NONE = 0x00;
constexpr uint8_t CODE_TEL = 0x05;
constexpr uint8_t CODE_MAILTO = 0x06;

const QString MAILTO_KEY = QStringLiteral("mailto");
const QString SUBJECT_KEY = QStringLiteral("subject");
const QString BODY_KEY = QStringLiteral("body");

// One record with MB and ME set; short or long by the payload's size.
QByteArray record(uint8_t tnf, const QByteArray &type, const QByteArray &payload)
{
    // Example: a 300-byte payload takes the long form, and its length goes out as 00 00 01 2C.
    const bool isShort = payload.size() <= MAX_SHORT_PAYLOAD;
    QByteArray message;
    message.reserve((isShort ? SHORT_HEADER_SIZE : LONG_HEADER_SIZE) + type.size() + payload.size());
    message.append(char(MB | ME | (isShort ? SR : 0) | tnf));
    // The type length must fit one byte: createMediaNDEFMessage() rejects longer types, and the
    // other callers pass "U".
    message.append(char(type.size()));
    const auto length = quint32(payload.size());
    if (!isShort) {
        message.append(char(length >> 24));
        message.append(char(length >> 16));
        message.append(char(length >> 8));
    }
    message.append(char(length & 0xFF));
    message.append(type);
    message.append(payload);
    return message;
}

QByteArray uriRecord(uint8_t code, const QByteArray &rest)
{
    // The code byte leads the payload, so the parsers read the text from offset 1.
    return record(TNF_WELL_KNOWN, QByteArrayLiteral("U"), char(code) + rest);
}

// Mailto header values: the characters that would end or split a value, and the escape itself.
QString percentEncodeValue(const QString &value)
{
    // Only the value is escaped; the mailto address itself is written unchanged. For example,
    // "a&b" becomes "a%26b".
    QString encoded;
    encoded.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '%':
            encoded += QLatin1String("%25");
            break;
        case '&':
            encoded += QLatin1String("%26");
            break;
        case '?':
            encoded += QLatin1String("%3F");
            break;
        case '#':
            encoded += QLatin1String("%23");
            break;
        case '=':
            encoded += QLatin1String("%3D");
            break;
        default:
            encoded += c;
        }
    }
    return encoded;
}

// The byte of a well-formed "%XX" escape starting at `at`; nothing for a stray "%".
std::optional<char> escapedByte(const QByteArray &text, qsizetype at)
{
    // Requires two characters after the "%": at index 0 of a three-byte text, at + 2 is 2, which
    // is below 3, so it passes.
    if (text[at] != '%' || at + 2 >= text.size())
        return std::nullopt;
    const char *digits = text.constData() + at + 1;
    unsigned value = 0;
    // from_chars has to consume both characters: "%4G" stops after "4" and is left as it stands.
    const auto [end, error] = std::from_chars(digits, digits + 2, value, 16);
    if (error != std::errc() || end != digits + 2)
        return std::nullopt;
    return char(value);
}

// Records written without escapes read as they always did: a stray "%" stays.
QString percentDecodeValue(const QString &value)
{
    // Decodes at the byte level and converts back from UTF-8 at the end, so a character escaped as
    // several "%XX" groups is rebuilt as one.
    const QByteArray utf8 = value.toUtf8();
    QByteArray decoded;
    decoded.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (const std::optional<char> byte = escapedByte(utf8, i)) {
            decoded.append(*byte);
            // Skips the two hex digits that were consumed together with the "%".
            i += 2;
        } else {
            decoded.append(utf8[i]);
        }
    }
    return QString::fromUtf8(decoded);
}

// The value of "key=" at its first occurrence, up to the next "&"; nothing when the key is absent.
void takeField(const QString &text, const QString &key, NDEF::EmailFields &fields)
{
    const QString marker = key + QLatin1Char('=');
    // Searches the whole text, the address included, and takes the first match. In
    // "x@y?subject=Hi&body=a%26b", subject is "Hi" and body is "a&b".
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return;
    const qsizetype start = at + marker.size();
    const qsizetype end = text.indexOf(QLatin1Char('&'), start);
    // Without a following "&", the value runs to the end of the text.
    fields[key] = percentDecodeValue(text.mid(start, end < 0 ? -1 : end - start));
}

} // namespace

const std::map<int, QString> NDEF::supportedURLPrefixes = {
    {0x00, QString()},
    {0x01, QStringLiteral("http://www.")},
    {0x02, QStringLiteral("https://www.")},
    {0x03, QStringLiteral("http://")},
    {0x04, QStringLiteral("https://")},
    {0x07, QStringLiteral("ftp://anonymous:anonymous@")},
    {0x08, QStringLiteral("ftp://ftp.")},
    {0x09, QStringLiteral("ftps://")},
    {0x0A, QStringLiteral("sftp://")},
    {0x0B, QStringLiteral("smb://")},
    {0x0C, QStringLiteral("nfs://")},
    {0x0D, QStringLiteral("ftp://")},
    {0x0F, QStringLiteral("news:")},
    {0x1D, QStringLiteral("file://")},
};

QByteArray NDEF::getEmptyNDEFMessage()
{
    // Its size is the minimum that getMessageTypeAndPayload() accepts for any message.
    return QByteArray::fromHex("D00000");
}

QByteArray NDEF::createURINDEFMessage(uint8_t code, const QString &text)
{
    return uriRecord(code, text.toUtf8());
}

QByteArray NDEF::createPhoneNDEFMessage(const QString &number)
{
    return createURINDEFMessage(CODE_TEL, number);
}

QByteArray NDEF::createMediaNDEFMessage(const QString &mimeType, const QByteArray &payload)
{
    const QByteArray type = mimeType.toLocal8Bit();
    if (type.size() > MAX_TYPE_LENGTH)
        throw std::range_error("A MIME type of more than 255 bytes does not fit an NDEF record");
    return record(TNF_MIME, type, payload);
}

QByteArray NDEF::createEmailNDEFMessage(EmailFields fields)
{
    // Subject and body are always written, empty or not. A missing key is inserted empty by
    // operator[] on this copy of the fields.
    const QString text = fields[MAILTO_KEY] + QLatin1String("?subject=") +
                         percentEncodeValue(fields[SUBJECT_KEY]) + QLatin1String("&body=") +
                         percentEncodeValue(fields[BODY_KEY]);
    return createURINDEFMessage(CODE_MAILTO, text);
}

QByteArray NDEF::urlAsNdefMessage(const QString &url)
{
    for (const auto &[code, prefix] : supportedURLPrefixes) {
        // The empty prefix of code 0x00 is skipped here, because every URL starts with it; it
        // serves only as the fallback below.
        if (!prefix.isEmpty() && url.startsWith(prefix))
            return uriRecord(uint8_t(code), url.mid(prefix.size()).toLatin1());
    }
    return uriRecord(CODE_NONE, url.toLatin1());
}

std::pair<NDEF::MessageTypes, QByteArray> NDEF::getMessageTypeAndPayload(const QByteArray &message)
{
    const qsizetype emptySize = getEmptyNDEFMessage().size();
    if (message.size() < emptySize) {
        qCWarning(lcApps).noquote() << QStringLiteral(
                                           "Invalid NDEF message size: %1. Must be at least %2 bytes!")
                                           .arg(message.size())
                                           .arg(emptySize);
        return {Invalid, {}};
    }
    const auto byteAt = [&message](qsizetype i) { return quint64(uint8_t(message[i])); };

    const uint8_t header = uint8_t(message[0]);
    // Only single-record messages are read; anything else is Unknown, not Invalid.
    if ((header & (MB | ME)) != (MB | ME))
        return {Unknown, {}};

    const bool isShort = header & SR;
    const bool hasId = header & IL;
    // The ID length byte is the last header byte, which is why it is read at headerSize - 1.
    const qsizetype headerSize = (isShort ? SHORT_HEADER_SIZE : LONG_HEADER_SIZE) + (hasId ? 1 : 0);
    if (message.size() < headerSize)
        return {Invalid, {}};

    // 64 bits: a long record's 32-bit length plus the header cannot wrap.
    const quint64 typeLength = byteAt(1);
    const quint64 payloadLength =
        isShort ? byteAt(2) : (byteAt(2) << 24) | (byteAt(3) << 16) | (byteAt(4) << 8) | byteAt(5);
    const quint64 idLength = hasId ? byteAt(headerSize - 1) : 0;
    const quint64 payloadStart = quint64(headerSize) + typeLength + idLength;
    // Any type, ID and payload that would run past the message's end is Invalid, before anything
    // is sliced.
    if (payloadStart + payloadLength > quint64(message.size()))
        return {Invalid, {}};

    const QByteArray type = message.mid(headerSize, qsizetype(typeLength));
    const QByteArray payload = message.mid(qsizetype(payloadStart), qsizetype(payloadLength));

    // The type name format decides the kind: an empty one is Empty whatever its lengths say, and
    // formats other than the three handled are Invalid.
    switch (header & TNF_MASK) {
    case TNF_EMPTY:
        return {Empty, {}};
    case TNF_WELL_KNOWN:
        if (type == "T")
            return {Text, payload};
        if (type != "U")
            return {Unknown, {}};
        if (payload.isEmpty())
            return {Empty, {}};
        // Codes in the prefix table and the mailto code both count as URL; the payload keeps its
        // code byte.
        if (const int code = uint8_t(payload[0]); supportedURLPrefixes.count(code) || code == CODE_MAILTO)
            return {URL, payload};
        if (uint8_t(payload[0]) == CODE_TEL)
            return {Phone, payload};
        return {Unknown, {}};
    case TNF_MIME: {
        const QString mimeType = QString::fromUtf8(type);
        // "text/vcard" must match exactly, while "text/x-vcard" is compared in lower case.
        if (mimeType == QLatin1String("text/vcard") || mimeType.toLower() == QLatin1String("text/x-vcard"))
            return {VCard, payload};
        return {Unknown, {}};
    }
    default:
        return {Invalid, {}};
    }
}

NDEF::MessageTypes NDEF::getMessageType(const QByteArray &message)
{
    return getMessageTypeAndPayload(message).first;
}

QByteArray NDEF::getMessagePayload(const QByteArray &message)
{
    return getMessageTypeAndPayload(message).second;
}

QString NDEF::parsePhoneNDEFMessage(const QByteArray &message)
{
    const auto [type, payload] = getMessageTypeAndPayload(message);
    if (type != Phone)
        return {};
    // Drops the code byte that leads the payload.
    return QString::fromUtf8(payload.mid(1));
}

NDEF::EmailFields NDEF::parseEmailNDEFMessage(const QByteArray &message)
{
    const auto [type, payload] = getMessageTypeAndPayload(message);
    if (type != URL)
        return {};
    const QString text = QString::fromUtf8(payload.mid(1));
    const qsizetype question = text.indexOf(QLatin1Char('?'));
    if (question < 0)
        return {{MAILTO_KEY, text}};
    EmailFields fields{{MAILTO_KEY, text.left(question)}};
    takeField(text, SUBJECT_KEY, fields);
    takeField(text, BODY_KEY, fields);
    return fields;
}

const QString &NDEF::decodeMessageType(const MessageTypes &type)
{
    static const std::map<MessageTypes, QString> messageTypes = {
        {Empty, tr("Empty")}, {Text, tr("Text")},   {EMail, tr("EMail")},     {Phone, tr("Phone")},
        {URL, tr("URL")},     {VCard, tr("vCard")}, {Invalid, tr("Unknown")}, {Unknown, tr("Unknown")},
    };
    const auto found = messageTypes.find(type);
    // Invalid and Unknown share the same text, and any value not in the map falls back to it. The
    // reference points into a static map, so it stays valid.
    return found != messageTypes.end() ? found->second : messageTypes.at(Invalid);
}

} // namespace kvo::apps
