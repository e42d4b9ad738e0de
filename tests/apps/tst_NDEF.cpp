/*
 * Tests the static NDEF helpers: building single-record messages (URI, phone, e-mail, media,
 * empty), classifying raw bytes into a message type and payload, and parsing phone numbers and
 * e-mail fields back out of messages. Each check compares exact bytes written as hex, using the
 * NDEF record layout: a header byte with the MB, ME, SR and IL flags and the TNF, then the type
 * length, a one-byte payload length (SR set) or a four-byte one (SR clear), an optional ID length,
 * the type, the ID and the payload. Builder output is often fed straight into the classifier and
 * parsers, so a single row checks both directions.
 */
#include "apps/NDEF.h"

#include <QTest>

#include <memory>

using kvo::apps::NDEF;

class tst_NDEF : public QObject
{
    Q_OBJECT
private slots:
    void build_data();
    void build();
    void urlPrefixes_data();
    void urlPrefixes();
    void classify_data();
    void classify();
    void shortMessageWarns_data();
    void shortMessageWarns();
    void parsePhone_data();
    void parsePhone();
    void parseEmail_data();
    void parseEmail();
    void emailRoundTrip_data();
    void emailRoundTrip();
    void mimeTypeTooLong();
    void decodeMessageType_data();
    void decodeMessageType();
};

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the expected
// strings only group header fields for reading.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A message whose bytes end exactly where its heap block ends, so that reading one byte too far
// trips the address sanitizer (a QByteArray keeps a terminator and spare capacity behind its data).
class ExactBuffer
{
public:
    // Allocates exactly size() bytes with no terminator, so the byte right after the message lies
    // outside the block.
    explicit ExactBuffer(const QByteArray &bytes)
        : m_size(bytes.size())
        , m_data(std::make_unique<char[]>(size_t(bytes.size())))
    {
        std::copy(bytes.cbegin(), bytes.cend(), m_data.get());
    }
    // fromRawData does not copy, so the returned array reads m_data directly and is valid only
    // while this ExactBuffer exists.
    QByteArray view() const { return QByteArray::fromRawData(m_data.get(), m_size); }

private:
    qsizetype m_size;
    std::unique_ptr<char[]> m_data;
};

// Joins a record header given as hex with a payload given as plain text, which keeps long URI rows
// readable.
QByteArray uri(const char *headerHex, const QByteArray &payload)
{
    return hex(headerHex) + payload;
}

} // namespace

void tst_NDEF::build_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray text254(254, 'a');
    const QByteArray text255(255, 'a');
    const QByteArray vcard300(300, 'v');
    const QByteArray rest300(300, 'r');

    // D0 is MB, ME and SR with TNF 0, followed by a type length and a payload length of zero.
    QTest::newRow("empty message") << NDEF::getEmptyNDEFMessage() << hex("D00000");
    // D1 is MB, ME and SR with TNF 1 (well-known); type length 1, payload length 4 (the code byte
    // 03 plus "abc"), type 'U' (0x55).
    QTest::newRow("URI code 3") << NDEF::createURINDEFMessage(3, "abc") << hex("D101045503616263");
    // createURINDEFMessage encodes its text as UTF-8: U+00E4 becomes C3 A4, so the payload is 3
    // bytes.
    QTest::newRow("URI text as UTF-8")
        << NDEF::createURINDEFMessage(0, QStringLiteral("\u00e4")) << hex("D101035500C3A4");
    // 254 characters plus the code byte give 255, the largest length that fits the one-byte field,
    // so SR stays set (D1, length FF).
    QTest::newRow("URI payload 255: short")
        << NDEF::createURINDEFMessage(3, text254) << uri("D101FF5503", text254);
    // 255 characters plus the code byte give 256, which needs the four-byte length 00 00 01 00, so
    // SR is cleared and the header byte becomes C1.
    QTest::newRow("URI payload 256: long")
        << NDEF::createURINDEFMessage(3, text255) << uri("C101000001005503", text255);
    // Code 5 with the number kept as given: payload length 9 is the code byte plus 8 characters.
    QTest::newRow("phone") << NDEF::createPhoneNDEFMessage("+4912345") << uri("D101095505", "+4912345");
    // With only an address, empty subject and body parameters are still appended:
    // "me?subject=&body=" is 17 bytes, plus the code byte gives 0x12.
    QTest::newRow("e-mail, address only")
        << NDEF::createEmailNDEFMessage({{"mailto", "me"}}) << uri("D101125506", "me?subject=&body=");
    QTest::newRow("e-mail, all fields")
        << NDEF::createEmailNDEFMessage({{"mailto", "me@x.org"}, {"subject", "Hi"}, {"body", "Yo"}})
        << uri("D1011C5506", "me@x.org?subject=Hi&body=Yo");
    // '&', '?', '%', '#' and '=' are percent-encoded, while spaces are kept; the 42 text bytes
    // plus the code byte give the length 0x2B.
    QTest::newRow("e-mail, escapes in subject and body")
        << NDEF::createEmailNDEFMessage({{"mailto", "me"}, {"subject", "Q&A?"}, {"body", "100% #1 a=b"}})
        << uri("D1012B5506", "me?subject=Q%26A%3F&body=100%25 %231 a%3Db");
    // TNF 2 (media type) gives D2; the MIME type is the record type (length 0x0A = 10 for
    // "text/vcard") and the payload carries no code byte.
    QTest::newRow("MIME short") << NDEF::createMediaNDEFMessage("text/vcard", "BEG")
                                << hex("D20A03") + "text/vcard" + "BEG";
    // 300 payload bytes need the four-byte length 0x0000012C, so SR is cleared (C2).
    QTest::newRow("MIME long") << NDEF::createMediaNDEFMessage("text/vcard", vcard300)
                               << hex("C20A0000012C") + "text/vcard" + vcard300;
    QTest::newRow("MIME empty payload")
        << NDEF::createMediaNDEFMessage("text/vcard", {}) << hex("D20A00") + "text/vcard";
    QTest::newRow("URL, prefix abbreviated")
        << NDEF::urlAsNdefMessage("https://www.abc") << hex("D101045502616263");
    QTest::newRow("URL, prefix case-sensitive")
        << NDEF::urlAsNdefMessage("HTTP://abc") << uri("D1010B5500", "HTTP://abc");
    // Unlike createURINDEFMessage, the text after the prefix is stored as Latin-1: U+00E4 becomes
    // the single byte E4.
    QTest::newRow("URL, rest as Latin-1")
        << NDEF::urlAsNdefMessage(QStringLiteral("http://\u00e4")) << hex("D1010255 03E4");
    // 300 characters after the prefix plus the code byte give 301 = 0x12D, written as a four-byte
    // length rather than cut to one byte.
    QTest::newRow("URL, rest of 300: long record, no wrapped length")
        << NDEF::urlAsNdefMessage(QString::fromLatin1(rest300)) << uri("C101000001 2D5500", rest300);
}

void tst_NDEF::build()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    // Comparing space-separated hex makes a failure print both messages byte by byte.
    QCOMPARE(built.toHex(' '), expected.toHex(' '));
}

// Every prefix of the table by its full URL: a misspelt prefix or a wrong order shows as another code.
void tst_NDEF::urlPrefixes_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("rest");
    QTest::newRow("0x01") << "http://www.x" << 0x01 << "x";
    QTest::newRow("0x02") << "https://www.x" << 0x02 << "x";
    QTest::newRow("0x03") << "http://x" << 0x03 << "x";
    QTest::newRow("0x04") << "https://x" << 0x04 << "x";
    QTest::newRow("0x07 before 0x0D") << "ftp://anonymous:anonymous@x" << 0x07 << "x";
    QTest::newRow("0x08 before 0x0D") << "ftp://ftp.x" << 0x08 << "x";
    QTest::newRow("0x09") << "ftps://x" << 0x09 << "x";
    QTest::newRow("0x0A") << "sftp://x" << 0x0A << "x";
    QTest::newRow("0x0B") << "smb://x" << 0x0B << "x";
    QTest::newRow("0x0C") << "nfs://x" << 0x0C << "x";
    QTest::newRow("0x0D") << "ftp://x" << 0x0D << "x";
    QTest::newRow("0x0F") << "news:x" << 0x0F << "x";
    QTest::newRow("0x1D") << "file://x" << 0x1D << "x";
    // Codes exist for tel: and mailto: (classify reads 5 as Phone and 6 as a URL), but
    // urlAsNdefMessage keeps these schemes in the text with code 0.
    QTest::newRow("tel: is not abbreviated") << "tel:123" << 0x00 << "tel:123";
    QTest::newRow("mailto: is not abbreviated") << "mailto:me" << 0x00 << "mailto:me";
    QTest::newRow("urn: is not in the table") << "urn:nfc:x" << 0x00 << "urn:nfc:x";
    // A URL that is only a prefix gives an empty rest and a payload of the code byte alone (length
    // 1).
    QTest::newRow("prefix alone") << "http://" << 0x03 << "";
}

void tst_NDEF::urlPrefixes()
{
    QFETCH(QString, url);
    QFETCH(int, code);
    QFETCH(QString, rest);
    const QByteArray message = NDEF::urlAsNdefMessage(url);
    // The expected message is rebuilt from the columns; the one-byte length rest.size() + 1 holds
    // because every rest here is short.
    QCOMPARE(message.toHex(' '),
             (hex("D101") + char(rest.size() + 1) + 'U' + char(code) + rest.toLatin1()).toHex(' '));
    // What is built reads back as a URL, and the table gives back the prefix taken off.
    QCOMPARE(NDEF::getMessageType(message), NDEF::URL);
    // Reading the prefix back from supportedURLPrefixes at the code must give the original URL;
    // for code 0 the rest is the whole URL.
    QCOMPARE(NDEF::supportedURLPrefixes.at(code) + rest, code ? url : rest);
}

void tst_NDEF::classify_data()
{
    // For URI and Text records the expected payload starts with the record's first byte (URI code
    // or Text status byte); for vCard it is the raw payload, and for Empty, Unknown and Invalid it
    // is empty.
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<NDEF::MessageTypes>("type");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("empty message") << hex("D00000") << NDEF::Empty << QByteArray();
    // With TNF 0 the record is Empty even though its lengths are non-zero and extra bytes follow.
    QTest::newRow("TNF 0 ignores its lengths") << hex("D00102AABBCC") << NDEF::Empty << QByteArray();
    // A URI record with no payload bytes has no code byte and is reported as Empty, not as a URL.
    QTest::newRow("URI without payload") << hex("D1010055") << NDEF::Empty << QByteArray();
    QTest::newRow("URI code 3") << hex("D101045503616263") << NDEF::URL << hex("03616263");
    QTest::newRow("URI code 0") << hex("D101025500 61") << NDEF::URL << hex("0061");
    QTest::newRow("URI code 0x1D") << hex("D10102551D 61") << NDEF::URL << hex("1D61");
    // A mailto URI (code 6) is reported as a URL; only code 5 gets a type of its own (Phone).
    QTest::newRow("URI code 6 (mailto)") << hex("D101035506 6D65") << NDEF::URL << hex("066D65");
    QTest::newRow("URI code 5 (tel)") << hex("D101035505 3132") << NDEF::Phone << hex("053132");
    // Codes outside the set accepted here, such as 14 and 0x23, give Unknown with no payload.
    QTest::newRow("URI code 14") << hex("D10102550E 61") << NDEF::Unknown << QByteArray();
    QTest::newRow("URI code 0x23 (urn:nfc:)") << hex("D101025523 61") << NDEF::Unknown << QByteArray();
    // Only the declared payload length is taken; the trailing FF FF is not part of the payload.
    QTest::newRow("bytes after the payload ignored") << hex("D1010255 0361 FFFF") << NDEF::URL << hex("0361");
    QTest::newRow("Text UTF-8") << hex("D1010554 02656E 4869") << NDEF::Text << hex("02656E4869");
    // The Text payload is passed through unchanged, including the status byte 0x82 and the UTF-16
    // text.
    QTest::newRow("Text UTF-16") << hex("D1010754 82656E 41004200") << NDEF::Text << hex("82656E41004200");
    QTest::newRow("Text without payload") << hex("D1010054") << NDEF::Text << QByteArray();
    // The record type is lower-case 't' (0x74), which does not match 'T'.
    QTest::newRow("type compared case-sensitively")
        << hex("D1010574 02656E4869") << NDEF::Unknown << QByteArray();
    QTest::newRow("other well-known type") << hex("D1020053 70") << NDEF::Unknown << QByteArray();
    // A message is classified only when MB and ME are both set; either one alone gives Unknown.
    QTest::newRow("MB set, ME clear") << hex("9101045503616263") << NDEF::Unknown << QByteArray();
    QTest::newRow("ME set, MB clear") << hex("5101045503616263") << NDEF::Unknown << QByteArray();
    // F1 is D1 with the chunk flag 0x20 also set; the record is still read as a complete URI.
    QTest::newRow("chunk flag not examined") << hex("F101045503616263") << NDEF::URL << hex("03616263");
    QTest::newRow("vCard") << hex("D20A02") + "text/vcard" + "BE" << NDEF::VCard << QByteArray("BE");
    QTest::newRow("x-vCard in upper case")
        << hex("D20C02") + "TEXT/X-VCARD" + "BE" << NDEF::VCard << QByteArray("BE");
    QTest::newRow("vCard type not in lower case")
        << hex("D20A02") + "text/VCard" + "BE" << NDEF::Unknown << QByteArray();
    QTest::newRow("other MIME type") << hex("D20A02") + "text/plain" + "BE" << NDEF::Unknown << QByteArray();
    QTest::newRow("long vCard") << hex("C20A0000012C") + "text/vcard" + QByteArray(300, 'v') << NDEF::VCard
                                << QByteArray(300, 'v');
    QTest::newRow("long URI") << hex("C10100000003 55 036162") << NDEF::URL << hex("036162");
    // D9 is D1 with IL (0x08) set: after type length 01 and payload length 03 comes the ID length
    // 02, then the type 55, then the two ID bytes AA BB, which are skipped before the payload.
    QTest::newRow("ID skipped") << hex("D9 01 03 02 55 AABB 036162") << NDEF::URL << hex("036162");
    // Long record with IL: C9, type length 01, four-byte payload length 2, ID length 01, type 55,
    // ID AA, then payload 03 61.
    QTest::newRow("ID skipped, long record")
        << hex("C9 01 00000002 01 55 AA 0361") << NDEF::URL << hex("0361");
    // TNF 3 and TNF 7 make the message Invalid, not Unknown.
    QTest::newRow("TNF 3") << hex("D3010055") << NDEF::Invalid << QByteArray();
    QTest::newRow("TNF 7") << hex("D7010055") << NDEF::Invalid << QByteArray();

    // Lengths that point past the bytes present: never read, always "not a message".
    QTest::newRow("payload past the end") << hex("D101055503616263") << NDEF::Invalid << QByteArray();
    // Type length 255 with no type bytes present.
    QTest::newRow("type past the end") << hex("D1FF00") << NDEF::Invalid << QByteArray();
    // IL is set and the ID length is FF, but only the type byte follows.
    QTest::newRow("ID past the end") << hex("D90100FF55") << NDEF::Invalid << QByteArray();
    // With IL set, a short record needs a fourth header byte for the ID length; these three bytes
    // are all there is.
    QTest::newRow("IL in a 3-byte short record") << hex("D90100") << NDEF::Invalid << QByteArray();
    // A long record needs six header bytes (flags, type length, four length bytes); five are
    // present.
    QTest::newRow("long record header cut") << hex("C1010000 00") << NDEF::Invalid << QByteArray();
    // With IL also set a long record needs seven header bytes; six are present.
    QTest::newRow("long record with IL, header cut") << hex("C9010000 0000") << NDEF::Invalid << QByteArray();
    QTest::newRow("long length of 4 GiB") << hex("C101FFFFFFFF 55 03") << NDEF::Invalid << QByteArray();
    // Type starts at 6 with length 255, so the payload starts at 261; 261 + 0xFFFFFF00 is
    // 0x100000005, which wraps to 5 in 32 bits; the 307 bytes present would cover an end of 5, but
    // the row still expects Invalid.
    QTest::newRow("start plus length wraps 32 bits")
        << hex("C1 FF FFFFFF00 55") + QByteArray(300, 'x') << NDEF::Invalid << QByteArray();
    // Messages under 3 bytes are Invalid and also log a warning (see shortMessageWarns).
    QTest::newRow("two bytes") << hex("D000") << NDEF::Invalid << QByteArray();
    QTest::newRow("nothing") << QByteArray() << NDEF::Invalid << QByteArray();
}

void tst_NDEF::classify()
{
    QFETCH(QByteArray, message);
    QFETCH(NDEF::MessageTypes, type);
    QFETCH(QByteArray, payload);
    // Only the two rows under 3 bytes log the size warning; QTest fails a row whose declared
    // ignored message never arrives.
    if (message.size() < 3)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid NDEF message size"));

    // The message is copied into an exact-size block so that any read past its last byte is caught
    // by the address sanitizer instead of landing in a QByteArray's spare capacity.
    const ExactBuffer exact(message);
    const auto [gotType, gotPayload] = NDEF::getMessageTypeAndPayload(exact.view());
    QCOMPARE(gotType, type);
    QCOMPARE(gotPayload.toHex(' '), payload.toHex(' '));
}

void tst_NDEF::shortMessageWarns_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("warning");
    // The warning gives the actual size and the 3-byte minimum.
    QTest::newRow("2 bytes") << hex("D000") << "Invalid NDEF message size: 2. Must be at least 3 bytes!";
    QTest::newRow("0 bytes") << QByteArray() << "Invalid NDEF message size: 0. Must be at least 3 bytes!";
}

void tst_NDEF::shortMessageWarns()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, warning);
    // Here the whole text must match, unlike the pattern used in classify.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QCOMPARE(NDEF::getMessageType(message), NDEF::Invalid);
}

void tst_NDEF::parsePhone_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("number");
    // The number is returned as given, with spaces and parentheses.
    QTest::newRow("phone") << NDEF::createPhoneNDEFMessage("+49 (0) 123") << "+49 (0) 123";
    // A phone record holding only the code byte gives an empty number.
    QTest::newRow("phone, empty number") << hex("D1010155 05") << "";
    // A URL record (code 3) is not a phone message, so the result is empty.
    QTest::newRow("URL is not a phone") << hex("D101045503616263") << "";
    // The header declares 9 payload bytes but only the code byte is present, so nothing is
    // returned.
    QTest::newRow("malformed") << hex("D101095505") << "";
}

void tst_NDEF::parsePhone()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, number);
    QCOMPARE(NDEF::parsePhoneNDEFMessage(message), number);
}

void tst_NDEF::parseEmail_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<NDEF::EmailFields>("fields");
    // Builds URI records with code 6 from raw text, so the test controls every byte of the query,
    // escapes included.
    const auto mailto = [](const QByteArray &text) {
        return NDEF::createURINDEFMessage(6, QString::fromUtf8(text));
    };

    QTest::newRow("all fields") << mailto("me?subject=Hi&body=Yo")
                                << NDEF::EmailFields{{"mailto", "me"}, {"subject", "Hi"}, {"body", "Yo"}};
    // Without '?' only the address is returned; subject and body are absent, not empty.
    QTest::newRow("address only") << mailto("me") << NDEF::EmailFields{{"mailto", "me"}};
    QTest::newRow("nothing at all") << mailto("") << NDEF::EmailFields{{"mailto", ""}};
    // The body value ends at the next '&'; the trailing "b" has no '=' and yields no field.
    QTest::newRow("body without subject")
        << mailto("me?body=A&b") << NDEF::EmailFields{{"mailto", "me"}, {"body", "A"}};
    QTest::newRow("empty values") << mailto("me?subject=&body=")
                                  << NDEF::EmailFields{{"mailto", "me"}, {"subject", ""}, {"body", ""}};
    // Fields are found by name, so their order in the query does not matter.
    QTest::newRow("body first") << mailto("me?body=B&subject=S")
                                << NDEF::EmailFields{{"mailto", "me"}, {"subject", "S"}, {"body", "B"}};
    // Escapes are decoded as UTF-8 bytes; lower-case hex works too, so %c3%a4 becomes U+00E4.
    QTest::newRow("escapes decoded") << mailto("me?subject=Q%26A&body=100%25%20%c3%a4")
                                     << NDEF::EmailFields{
                                            {"mailto", "me"}, {"subject", "Q&A"}, {"body", "100% \u00e4"}};
    // A '%' not followed by two hex digits is kept literally.
    QTest::newRow("stray percent kept")
        << mailto("me?subject=100%&body=x%zz%4")
        << NDEF::EmailFields{{"mailto", "me"}, {"subject", "100%"}, {"body", "x%zz%4"}};
    // Any URI code is parsed as e-mail, not only code 6.
    QTest::newRow("any URL code is read") << NDEF::createURINDEFMessage(0, "a?subject=b")
                                          << NDEF::EmailFields{{"mailto", "a"}, {"subject", "b"}};
    // A phone record gives no fields at all.
    QTest::newRow("phone is not read") << NDEF::createPhoneNDEFMessage("me?subject=x") << NDEF::EmailFields{};
    QTest::newRow("empty message") << NDEF::getEmptyNDEFMessage() << NDEF::EmailFields{};
}

void tst_NDEF::parseEmail()
{
    QFETCH(QByteArray, message);
    QFETCH(NDEF::EmailFields, fields);
    QCOMPARE(NDEF::parseEmailNDEFMessage(message), fields);
}

void tst_NDEF::emailRoundTrip_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::newRow("ampersand") << "Q&A"
                               << "R&D";
    QTest::newRow("query and fragment") << "why?"
                                        << "#1";
    QTest::newRow("percent") << "100%"
                             << "%25 stays %25";
    // Text that looks like "body=" or "&body=" must be escaped so that it does not start a new
    // field on parsing.
    QTest::newRow("other field's name") << "see body=x"
                                        << "subject=y&body=z";
    QTest::newRow("non-ASCII") << QStringLiteral("Gr\u00fc\u00dfe") << QStringLiteral("\u20ac 5");
    QTest::newRow("empty") << ""
                           << "";
}

void tst_NDEF::emailRoundTrip()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    // The message must classify as a URL and parse back to the same three fields, so creation and
    // parsing must escape and unescape alike.
    const NDEF::EmailFields fields{{"mailto", "me@x.org"}, {"subject", subject}, {"body", body}};
    const QByteArray message = NDEF::createEmailNDEFMessage(fields);
    QCOMPARE(NDEF::getMessageType(message), NDEF::URL);
    QCOMPARE(NDEF::parseEmailNDEFMessage(message), fields);
}

void tst_NDEF::mimeTypeTooLong()
{
    // The MIME type length is one byte, so a 256-character type throws std::range_error;
    // std::ignore takes the unused return value.
    QVERIFY_THROWS_EXCEPTION(std::range_error,
                             std::ignore = NDEF::createMediaNDEFMessage(QString(256, 'm'), "x"));
    // 255 characters still fit: header D2, type length FF, payload length 01.
    QCOMPARE(NDEF::createMediaNDEFMessage(QString(255, 'm'), "x").left(3), hex("D2FF01"));
}

void tst_NDEF::decodeMessageType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    // Each row pins the numeric value behind a MessageTypes enumerator as well as its display
    // text.
    QTest::newRow("Empty") << 0 << "Empty";
    QTest::newRow("Text") << 1 << "Text";
    QTest::newRow("EMail") << 2 << "EMail";
    QTest::newRow("Phone") << 3 << "Phone";
    QTest::newRow("URL") << 4 << "URL";
    // The text is "vCard", not the enumerator name.
    QTest::newRow("VCard") << 5 << "vCard";
    // Invalid has no text of its own and shows as "Unknown".
    QTest::newRow("Invalid") << 6 << "Unknown";
    QTest::newRow("Unknown") << 7 << "Unknown";
    // Values outside the enum also give "Unknown".
    QTest::newRow("9") << 9 << "Unknown";
    QTest::newRow("-1") << -1 << "Unknown";
}

void tst_NDEF::decodeMessageType()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QCOMPARE(NDEF::decodeMessageType(NDEF::MessageTypes(type)), text);
}

QTEST_GUILESS_MAIN(tst_NDEF)
#include "tst_NDEF.moc"
