#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <utility>

namespace kvo::apps {

// Builds and classifies NDEF messages of exactly one record: URI (web, tel, mailto), MIME media
// (vCard) and the empty message. Static functions only; the QObject gives the texts their context.
class NDEF : public QObject
{
    Q_OBJECT
public:
    // The kind of a message. The values 0 to 5 are also the indexes of the record editor's type list.
    enum MessageTypes : int32_t {
        Empty = 0,
        Text = 1,
        EMail = 2, // never produced by the classification: a mailto record is a URL
        Phone = 3,
        URL = 4,
        VCard = 5,
        Invalid = 6, // malformed: too short, a length past the end, TNF 3 to 7
        Unknown = 7, // well formed but not one of ours
    };
    Q_ENUM(MessageTypes)

    // Keys "mailto", "subject" and "body".
    using EmailFields = std::map<QString, QString>;

    NDEF() = default;

    // URI identifier codes with their prefixes, in ascending code order; code 0 has the empty
    // prefix. Codes 5 (tel:) and 6 (mailto:) are left out: the phone and e-mail records set them.
    static const std::map<int, QString> supportedURLPrefixes;

    [[nodiscard]] static QByteArray getEmptyNDEFMessage();
    // The text is encoded as UTF-8 behind the code byte; long record above 255 payload bytes.
    [[nodiscard]] static QByteArray createURINDEFMessage(uint8_t code, const QString &text);
    [[nodiscard]] static QByteArray createPhoneNDEFMessage(const QString &number);
    // Throws std::range_error for a MIME type of more than 255 bytes, which no record can hold.
    [[nodiscard]] static QByteArray createMediaNDEFMessage(const QString &mimeType,
                                                           const QByteArray &payload);
    // address?subject=...&body=..., with "%", "&", "?", "#" and "=" percent-encoded in subject and body.
    [[nodiscard]] static QByteArray createEmailNDEFMessage(EmailFields fields);
    // The first prefix of the table, in code order, that begins the URL is abbreviated, so "http://www."
    // wins over "http://"; the rest is taken as Latin-1. A rest of more than 254 characters gets a
    // long record rather than a length byte that wraps.
    [[nodiscard]] static QByteArray urlAsNdefMessage(const QString &url);

    // The payload is empty unless the kind is Text, Phone, URL or VCard. Lengths in the header are
    // checked against the bytes present: a record that runs past the end is Invalid.
    [[nodiscard]] static std::pair<MessageTypes, QByteArray>
    getMessageTypeAndPayload(const QByteArray &message);
    [[nodiscard]] static MessageTypes getMessageType(const QByteArray &message);
    [[nodiscard]] static QByteArray getMessagePayload(const QByteArray &message);

    // Empty unless the message is Phone.
    [[nodiscard]] static QString parsePhoneNDEFMessage(const QByteArray &message);
    // Empty unless the message is URL; subject and body are percent-decoded.
    [[nodiscard]] static EmailFields parseEmailNDEFMessage(const QByteArray &message);

    // Display text of a kind; values outside the enumeration get the text of Invalid.
    [[nodiscard]] static const QString &decodeMessageType(const MessageTypes &type);
};

} // namespace kvo::apps
