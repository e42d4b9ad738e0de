/*
 * Tests the five NDEF record editors through one adapter interface. Each editor is wrapped in
 * EditorOf, which passes setData, getData and isValid straight to the widget and uses two lambdas
 * to fill and read the widget's named child controls as a list of strings. makeEditor picks the
 * wrapper by kind, and before() gives each kind its starting values. build checks the bytes and
 * validity an editor produces from filled fields; read starts from before(), feeds a message and
 * checks acceptance, the fields shown and what is written back; roundTrip feeds one editor's
 * output into a fresh editor. Every row builds its own editors, so no state carries between rows.
 */
#include "NDEFFixtures.h"

#include "apps/NDEF.h"
#include "ui/ndef/NDEFEmailWidget.h"
#include "ui/ndef/NDEFPhoneWidget.h"
#include "ui/ndef/NDEFTextWidget.h"
#include "ui/ndef/NDEFURLWidget.h"
#include "ui/ndef/NDEFVCardWidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <utility>

using kvo::apps::NDEF;

namespace {

// The record editor interface, which every editor offers under the same names, and the editor's
// controls as the user sees them: a list of texts, filled and read in the form's order.
class RecordEditor
{
public:
    // Virtual so that destroying a unique_ptr<RecordEditor> also destroys the wrapped widget held
    // by EditorOf.
    virtual ~RecordEditor() = default;
    // Returns whether the editor took the message; read() compares this with the "taken" column.
    virtual bool setData(const QByteArray &message) = 0;
    virtual QByteArray getData() const = 0;
    virtual std::pair<bool, QString> isValid() const = 0;
    // The lambdas index the list directly, so it must hold at least as many entries as the kind's
    // form has fields.
    virtual void fill(const QStringList &input) = 0;
    // Returns the same order that fill() takes, so a list can be filled and compared back as is.
    virtual QStringList fields() const = 0;
};

// Holds the widget by value, so every wrapper owns a default-constructed widget of its own; the
// two lambdas are the only per-kind code.
template <typename Editor> class EditorOf : public RecordEditor
{
public:
    using Fill = std::function<void(Editor &, const QStringList &)>;
    using Fields = std::function<QStringList(const Editor &)>;

    // Both lambdas are moved in and stored; they are called only through fill() and fields().
    EditorOf(Fill fill, Fields fields)
        : m_fill(std::move(fill))
        , m_fields(std::move(fields))
    {}
    bool setData(const QByteArray &message) override { return m_editor.setData(message); }
    QByteArray getData() const override { return m_editor.getData(); }
    std::pair<bool, QString> isValid() const override { return m_editor.isValid(); }
    void fill(const QStringList &input) override { m_fill(m_editor, input); }
    QStringList fields() const override { return m_fields(m_editor); }

private:
    Editor m_editor;
    Fill m_fill;
    Fields m_fields;
};

// Text: encoding index, language code, text.
std::unique_ptr<RecordEditor> textEditor()
{
    using kvo::ui::NDEFTextWidget;
    return std::make_unique<EditorOf<NDEFTextWidget>>(
        [](NDEFTextWidget &e, const QStringList &in) {
            // Rows pair index 0 with UTF-8 and index 1 with UTF-16, and fields() reports this
            // index back as a number string.
            control<QComboBox>(e, "encoding")->setCurrentIndex(in[0].toInt());
            // The build rows rely on this accepting codes that are not list items, such as forty
            // 'l' characters or an empty code.
            control<QComboBox>(e, "languageCode")->setCurrentText(in[1]);
            control<QLineEdit>(e, "textEntered")->setText(in[2]);
        },
        [](const NDEFTextWidget &e) {
            // The encoding is turned back into text so that a whole row compares as one
            // QStringList.
            return QStringList{QString::number(control<QComboBox>(e, "encoding")->currentIndex()),
                               control<QComboBox>(e, "languageCode")->currentText(),
                               control<QLineEdit>(e, "textEntered")->text()};
        });
}

// URL: prefix code, address; the full URL shown is read, never filled.
std::unique_ptr<RecordEditor> urlEditor()
{
    using kvo::ui::NDEFURLWidget;
    return std::make_unique<EditorOf<NDEFURLWidget>>(
        [](NDEFURLWidget &e, const QStringList &in) {
            QComboBox *type = control<QComboBox>(e, "urlType");
            // Rows give the prefix code, not the combo row, so findData maps the code to its row;
            // a code absent from the list yields -1, and Qt then clears the selection.
            type->setCurrentIndex(type->findData(in[0].toInt()));
            control<QLineEdit>(e, "urlAddr")->setText(in[1]);
        },
        [](const NDEFURLWidget &e) {
            // Reads currentData, so fields compare by prefix code. The third entry is the full
            // URL, which only fields() reads.
            return QStringList{QString::number(control<QComboBox>(e, "urlType")->currentData().toInt()),
                               control<QLineEdit>(e, "urlAddr")->text(),
                               control<QLineEdit>(e, "fullUrl")->text()};
        });
}

// E-mail: address, subject, body.
std::unique_ptr<RecordEditor> emailEditor()
{
    using kvo::ui::NDEFEmailWidget;
    return std::make_unique<EditorOf<NDEFEmailWidget>>(
        [](NDEFEmailWidget &e, const QStringList &in) {
            control<QLineEdit>(e, "emailAddress")->setText(in[0]);
            control<QLineEdit>(e, "emailSubject")->setText(in[1]);
            // The body is a QPlainTextEdit, so multi-line bodies such as the round-trip row with a
            // newline survive intact.
            control<QPlainTextEdit>(e, "emailBody")->setPlainText(in[2]);
        },
        [](const NDEFEmailWidget &e) {
            return QStringList{control<QLineEdit>(e, "emailAddress")->text(),
                               control<QLineEdit>(e, "emailSubject")->text(),
                               control<QPlainTextEdit>(e, "emailBody")->toPlainText()};
        });
}

// Phone: the number.
std::unique_ptr<RecordEditor> phoneEditor()
{
    using kvo::ui::NDEFPhoneWidget;
    return std::make_unique<EditorOf<NDEFPhoneWidget>>(
        [](NDEFPhoneWidget &e, const QStringList &in) {
            // The phone form has one field, so only in[0] is used.
            control<QLineEdit>(e, "phoneNumber")->setText(in[0]);
        },
        [](const NDEFPhoneWidget &e) { return QStringList{control<QLineEdit>(e, "phoneNumber")->text()}; });
}

// vCard: the card shown. The user loads it from a file; here it comes as a message.
std::unique_ptr<RecordEditor> vCardEditor()
{
    using kvo::ui::NDEFVCardWidget;
    return std::make_unique<EditorOf<NDEFVCardWidget>>(
        [](NDEFVCardWidget &e, const QStringList &in) {
            // No field takes the card directly, so it goes in as a text/vcard media message.
            // qFatal stops the whole run if the editor refuses it.
            if (!e.setData(NDEF::createMediaNDEFMessage("text/vcard", in[0].toUtf8())))
                qFatal("the vCard was refused");
        },
        [](const NDEFVCardWidget &e) {
            // Only the card text shown is read back; the media type is checked through getData in
            // read().
            return QStringList{control<QTextEdit>(e, "vCardData")->toPlainText()};
        });
}

// Any kind other than the four named ones, including a misspelt one, falls through to the vCard
// editor.
std::unique_ptr<RecordEditor> makeEditor(const QString &kind)
{
    if (kind == "text")
        return textEditor();
    if (kind == "URL")
        return urlEditor();
    if (kind == "e-mail")
        return emailEditor();
    if (kind == "phone")
        return phoneEditor();
    return vCardEditor();
}

// What each editor holds before a message is read: away from its defaults, so a reset shows.
QStringList before(const QString &kind)
{
    // Encoding 1 and "fr" differ from the defaults a reset shows ("0", "en"), so read rows can
    // tell kept values from cleared ones.
    if (kind == "text")
        return {"1", "fr", "before"};
    if (kind == "URL")
        return {"4", "kept"};
    if (kind == "e-mail")
        return {"old@x.org", "old", "old"};
    if (kind == "phone")
        return {"old"};
    // A 32-byte card; read_data derives the bytes it expects to be kept from this same string.
    return {"BEGIN:VCARD\nFN:Before\nEND:VCARD\n"};
}

// A short Text record around the payload.
QByteArray textRecord(const QByteArray &payload)
{
    // The single length byte comes from payload.size(), so payloads must stay under 256 bytes; the
    // 32-byte language row gives 1 + 32 + 2 = 35, written as 0x23.
    return hex("D101") + char(payload.size()) + 'T' + payload;
}

} // namespace

// The five NDEF record editors through the interface the editor dialog uses: what a filled editor
// builds and whether it accepts it, what a message read shows (or why it is refused), and that
// what an editor builds reads back into the same fields.
class tst_NDEFRecordEditors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void build_data();
    void build();
    void read_data();
    void read();
    void roundTrip_data();
    void roundTrip();
};

void tst_NDEFRecordEditors::initTestCase()
{
    isolateSettings(); // the vCard editor reads the folder last used
}

// Rows give the kind, the fields in form order, the exact message expected and isValid()'s text.
void tst_NDEFRecordEditors::build_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("invalid"); // isValid()'s text, empty when valid

    // A 40-character language is cut to 31: length 0x21 = 33 = status byte + 31 + one text byte,
    // with status 0x1F = 31.
    const QString long40(40, 'l');
    // Payload length 5 = status byte + "en" + "Hi"; the status byte 02 is the language length.
    QTest::newRow("text, UTF-8") << "text" << QStringList{"0", "en", "Hi"} << hex("D1010554 02 656E 4869")
                                 << "";
    // "ä" takes two bytes in UTF-8 (C3 A4), so the payload grows to 5 with a one-character text.
    QTest::newRow("text, UTF-8, two-byte character")
        << "text" << QStringList{"0", "de", QStringLiteral("\u00e4")} << hex("D1010554 02 6465 C3A4") << "";
    // UTF-16 text is written little-endian without a BOM: "AB" becomes 41 00 42 00, giving payload
    // 7, and the status byte becomes 0x82.
    QTest::newRow("text, UTF-16 little-endian, no BOM")
        << "text" << QStringList{"1", "en", "AB"} << hex("D1010754 82 656E 41004200") << "";
    // "€" is written as AC 20, which shows that the UTF-16 path does not pass through Latin-1.
    QTest::newRow("text, UTF-16, non-Latin-1")
        << "text" << QStringList{"1", "en", QStringLiteral("\u20ac")} << hex("D1010554 82 656E AC20") << "";
    QTest::newRow("text, language cut to 31")
        << "text" << QStringList{"0", long40, "x"} << hex("D1012154 1F") + QByteArray(31, 'l') + "x"
        << "";
    QTest::newRow("text, no language") << "text" << QStringList{"0", "", "x"} << hex("D1010254 00 78") << "";
    // A language character outside Latin-1 becomes one '?' byte, so the status byte is 01.
    QTest::newRow("text, language outside Latin-1")
        << "text" << QStringList{"0", QStringLiteral("\u0436"), "x"} << hex("D1010354 01 3F 78") << "";
    // An empty text still yields a record, holding only the status byte and the language.
    QTest::newRow("text, no text") << "text" << QStringList{"0", "en", ""} << hex("D1010354 02 656E") << "";

    const QString a254(254, 'a');
    const QString a255(255, 'a');
    // A URL payload is the prefix code byte followed by the address: 4 = 1 + 3.
    QTest::newRow("URL, code 3") << "URL" << QStringList{"3", "abc"} << hex("D101045503616263") << "";
    // 254 characters plus the code byte make 255, the largest payload that still fits the one-byte
    // length.
    QTest::newRow("URL, payload 255: short")
        << "URL" << QStringList{"3", a254} << hex("D101FF5503") + a254.toLatin1() << "";
    // 256 bytes switch to a four-byte length (00 00 01 00), and the first header byte changes from
    // D1 to C1.
    QTest::newRow("URL, payload 256: long")
        << "URL" << QStringList{"3", a255} << hex("C101000001005503") + a255.toLatin1() << "";
    // An empty address still builds a record with only the code byte; isValid rejects it with the
    // message shown.
    QTest::newRow("URL, empty address")
        << "URL" << QStringList{"1", ""} << hex("D1010155 01") << "URL address must not be empty!";

    // Code 6 is followed by "?subject=&body=" even when every field is empty: length 0x10 = 16 = 1
    // + 15.
    QTest::newRow("e-mail, all empty: still both names")
        << "e-mail" << QStringList{"", "", ""} << hex("D1011055 06") + "?subject=&body="
        << "";
    QTest::newRow("e-mail, all fields") << "e-mail" << QStringList{"me@x.org", "Hi", "Yo"}
                                        << hex("D1011C55 06") + "me@x.org?subject=Hi&body=Yo"
                                        << "";
    // "&" and "=" inside fields are percent-escaped, so they cannot split the query; the length is
    // 0x1C = 28 = 1 + 27.
    QTest::newRow("e-mail, escaped") << "e-mail" << QStringList{"me", "Q&A", "a=b"}
                                     << hex("D1011C55 06") + "me?subject=Q%26A&body=a%3Db"
                                     << "";

    // Code 5 and then the digits: payload 9 = 1 + 8.
    QTest::newRow("phone, 8 ASCII characters")
        << "phone" << QStringList{"12345678"} << hex("D1010955 05 3132333435363738") << "";
    // The number is kept exactly as typed, including spaces and parentheses.
    QTest::newRow("phone, as typed, no scheme added")
        << "phone" << QStringList{"+49 (0)1"} << hex("D1010955 05") + "+49 (0)1"
        << "";
    QTest::newRow("phone, tel: kept as typed")
        << "phone" << QStringList{"tel:1"} << hex("D1010655 05") + "tel:1"
        << "";
    // As with the URL editor, an empty field yields a code-only record together with an error
    // text.
    QTest::newRow("phone, empty") << "phone" << QStringList{""} << hex("D1010155 05")
                                  << "Phone number must not be emepty!";
}

void tst_NDEFRecordEditors::build()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, input);
    QFETCH(QByteArray, message);
    QFETCH(QString, invalid);

    const auto editor = makeEditor(kind);
    editor->fill(input);
    // Both sides go through spaced(), so they are compared in the same form.
    QCOMPARE(spaced(editor->getData()), spaced(message));
    // The pair says valid exactly when the expected text is empty, and the message must match word
    // for word.
    QCOMPARE(editor->isValid(), std::make_pair(invalid.isEmpty(), invalid));
}

void tst_NDEFRecordEditors::read_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("message");
    // setData's return value; refused rows also show which fields a refusal leaves or resets.
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QByteArray>("written"); // getData() afterwards; empty: not looked at
    QTest::addColumn<QString>("warning");    // logged while reading, empty for none

    QTest::newRow("text, UTF-8") << "text" << hex("D1010554 02656E 4869") << true
                                 << QStringList{"0", "en", "Hi"} << QByteArray() << "";
    QTest::newRow("text, UTF-16") << "text" << hex("D1010754 82656E 41004200") << true
                                  << QStringList{"1", "en", "AB"} << QByteArray() << "";
    // A big-endian BOM FE FF is taken off and the rest is read big-endian, so 00 41 00 42 is "AB";
    // payload 9 = 1 + 2 + 6.
    QTest::newRow("text, UTF-16, big-endian BOM") << "text" << hex("D1010954 82656E FEFF00410042") << true
                                                  << QStringList{"1", "en", "AB"} << QByteArray() << "";
    // A little-endian BOM FF FE, followed by 41 00, reads as "A".
    QTest::newRow("text, UTF-16, little-endian BOM") << "text" << hex("D1010754 82656E FFFE4100") << true
                                                     << QStringList{"1", "en", "A"} << QByteArray() << "";
    // 41 00 42 leaves a lone trailing byte, which is dropped, so only "A" shows.
    QTest::newRow("text, UTF-16, odd byte dropped") << "text" << hex("D1010654 82656E 410042") << true
                                                    << QStringList{"1", "en", "A"} << QByteArray() << "";
    // An empty payload is accepted, and the fields show the defaults rather than before("text").
    QTest::newRow("text, empty payload")
        << "text" << hex("D1010054") << true << QStringList{"0", "en", ""} << QByteArray() << "";
    // "en-GB" (status 05) shows in the language box although the list does not hold it.
    QTest::newRow("text, language not in the list") << "text" << hex("D1010754 05656E2D4742 78") << true
                                                    << QStringList{"0", "en-GB", "x"} << QByteArray() << "";
    // Status 0x42 has bit 6 set, yet the encoding stays 0 and the low bits still give the length
    // 2, "de".
    QTest::newRow("text, bit 6 reserved")
        << "text" << hex("D1010454 42 6465 78") << true << QStringList{"0", "de", "x"} << QByteArray() << "";
    // Six bits of length: codes of 32 to 63 bytes end where the text begins.
    const QByteArray code32(32, 'a');
    // The last byte differs from the rest, so a language read one byte short or one byte long
    // would show in the text.
    const QByteArray code63 = QByteArray(62, 'b') + 'c';
    // Status 0x20 = 32, above the 31 that build cuts to, is still read in full.
    QTest::newRow("text, language of 32")
        << "text" << textRecord(hex("20") + code32 + "Hi") << true
        << QStringList{"0", QString::fromLatin1(code32), "Hi"} << QByteArray() << "";
    QTest::newRow("text, language of 63")
        << "text" << textRecord(hex("3F") + code63 + "Hi") << true
        << QStringList{"0", QString::fromLatin1(code63), "Hi"} << QByteArray() << "";
    // 0xE0 combines the UTF-16 bit, bit 6 and length 32; the text after it is 41 00, "A".
    QTest::newRow("text, UTF-16, bit 6 set, language of 32")
        << "text" << textRecord(hex("E0") + code32 + hex("4100")) << true
        << QStringList{"1", QString::fromLatin1(code32), "A"} << QByteArray() << "";
    // The length claims 5 but only 2 bytes follow; the language takes what is there, the text is
    // empty, and the message is accepted.
    QTest::newRow("text, language of 5 in 3 bytes")
        << "text" << hex("D1010354 05 6465") << true << QStringList{"0", "de", ""} << QByteArray() << "";
    // Refused, yet the expected fields are the defaults, not before("text"), so this refusal still
    // resets the fields.
    QTest::newRow("text, language of 5 in 1 byte")
        << "text" << hex("D1010154 05") << false << QStringList{"0", "en", ""} << QByteArray() << "";
    // Refused, but the encoding shows 1, so the UTF-16 bit has already been applied when the
    // overrun is found.
    QTest::newRow("text, UTF-16, language past the end")
        << "text" << hex("D1010154 85") << false << QStringList{"1", "en", ""} << QByteArray() << "";
    // A URI record is not a Text record, so the text editor refuses it.
    QTest::newRow("text, URI message")
        << "text" << hex("D101045503616263") << false << QStringList{"0", "en", ""} << QByteArray() << "";
    // The header claims 9 payload bytes but only 3 follow, so the message is refused.
    QTest::newRow("text, malformed") << "text" << hex("D1010954 02656E") << false
                                     << QStringList{"0", "en", ""} << QByteArray() << "";

    QTest::newRow("URL, code 3") << "URL" << hex("D101045503616263") << true
                                 << QStringList{"3", "abc", "http://abc"} << hex("D101045503616263") << "";
    // Code 0x1D is shown in decimal as 29, and the address is decoded as UTF-8.
    QTest::newRow("URL, code 0x1D, UTF-8")
        << "URL" << hex("D10103551D C3A4") << true
        << QStringList{"29", QStringLiteral("\u00e4"), QStringLiteral("file://\u00e4")}
        << hex("D10103551DC3A4") << "";
    // A code the editor does not list is shown as code 0 with the whole text as the address, and
    // it is written back under code 0.
    QTest::newRow("URL, code outside the table: whole text, written as code 0")
        << "URL" << hex("D101045506 6D653F") << true << QStringList{"0", "me?", "me?"}
        << hex("D101045500 6D653F") << "";
    // Refused messages leave what was there.
    const QStringList urlKept{"4", "kept", "https://kept"};
    QTest::newRow("URL, phone refused")
        << "URL" << hex("D101035505 3132") << false << urlKept << QByteArray() << "";
    QTest::newRow("URL, text refused")
        << "URL" << hex("D1010554 02656E 4869") << false << urlKept << QByteArray() << "";
    QTest::newRow("URL, empty refused")
        << "URL" << NDEF::getEmptyNDEFMessage() << false << urlKept << QByteArray() << "";

    // The address, subject and body are split out of the query built by createURINDEFMessage with
    // code 6.
    QTest::newRow("e-mail") << "e-mail" << NDEF::createURINDEFMessage(6, "me?subject=Hi&body=Yo") << true
                            << QStringList{"me", "Hi", "Yo"} << QByteArray() << "";
    QTest::newRow("e-mail, address only") << "e-mail" << NDEF::createURINDEFMessage(6, "me") << true
                                          << QStringList{"me", "", ""} << QByteArray() << "";
    // The e-mail editor accepts a message it cannot use and clears its fields, unlike the URL
    // editor.
    QTest::newRow("e-mail, text message empties the fields")
        << "e-mail" << hex("D1010554 02656E 4869") << true << QStringList{"", "", ""} << QByteArray() << "";
    // A two-byte message still returns true, clears the fields and logs the size warning that
    // read() expects.
    QTest::newRow("e-mail, malformed empties the fields")
        << "e-mail" << hex("D101") << true << QStringList{"", "", ""} << QByteArray()
        << "Invalid NDEF message size";

    QTest::newRow("phone") << "phone" << hex("D1010555 05 2B313233") << true << QStringList{"+123"}
                           << QByteArray() << "";
    // The phone editor also accepts other record kinds, showing an empty number.
    QTest::newRow("phone, URL empties the field")
        << "phone" << hex("D101045503616263") << true << QStringList{""} << QByteArray() << "";
    QTest::newRow("phone, text empties the field")
        << "phone" << hex("D1010554 02656E 4869") << true << QStringList{""} << QByteArray() << "";

    // The card from before("vCard"), kept as UTF-8 bytes, is what refused vCard rows must still
    // hold.
    const QByteArray vCardBefore = before("vCard").at(0).toUtf8();
    // 0x0A = 10 is the length of "text/vcard", and the next byte is the card's length.
    const QByteArray keptCard = hex("D20A") + char(vCardBefore.size()) + "text/vcard" + vCardBefore;
    QTest::newRow("vCard") << "vCard" << hex("D20A02") + "text/vcard" + "AB" << true << QStringList{"AB"}
                           << hex("D20A02") + "text/vcard" + "AB"
                           << "";
    // "TEXT/X-VCARD" (type length 0x0C = 12) is accepted, but getData writes the type back as
    // text/vcard.
    QTest::newRow("vCard, x-vCard, written back as vCard")
        << "vCard" << hex("D20C02") + "TEXT/X-VCARD" + "AB" << true << QStringList{"AB"}
        << hex("D20A02") + "text/vcard" + "AB"
        << "";
    QTest::newRow("vCard, empty") << "vCard" << hex("D20A00") + "text/vcard" << true << QStringList{""}
                                  << hex("D20A00") + "text/vcard"
                                  << "";
    // Refused messages leave both the shown card and the written bytes as before, and a warning is
    // logged.
    QTest::newRow("vCard, text keeps the bytes")
        << "vCard" << hex("D1010554 02656E 4869") << false << QStringList{QString::fromUtf8(vCardBefore)}
        << keptCard << "Not an vCard!!!";
    QTest::newRow("vCard, other MIME type keeps the bytes")
        << "vCard" << hex("D20A02") + "text/plain" + "AB" << false
        << QStringList{QString::fromUtf8(vCardBefore)} << keptCard << "Not an vCard!!!";
}

void tst_NDEFRecordEditors::read()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, message);
    QFETCH(bool, taken);
    QFETCH(QStringList, shown);
    QFETCH(QByteArray, written);
    QFETCH(QString, warning);

    const auto editor = makeEditor(kind);
    // Starting from before() values, which differ from the defaults, makes it visible whether
    // setData kept or cleared each field.
    editor->fill(before(kind));
    // The expected warning is registered before setData, which is where it is logged; escape()
    // makes the text match literally.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    QCOMPARE(editor->setData(message), taken);
    QCOMPARE(editor->fields(), shown);
    // getData and isValid are checked only for rows that give the written bytes.
    if (!written.isEmpty()) {
        QCOMPARE(spaced(editor->getData()), spaced(written));
        QCOMPARE(editor->isValid(), std::make_pair(true, QString()));
    }
}

// Each row fills one editor and states what a fresh editor shows after reading that editor's
// message.
void tst_NDEFRecordEditors::roundTrip_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("back"); // what a fresh editor shows

    const QString long40(40, 'l');
    QTest::newRow("text, UTF-8") << "text" << QStringList{"0", "en", "Hi"} << QStringList{"0", "en", "Hi"};
    QTest::newRow("text, UTF-8, two-byte character")
        << "text" << QStringList{"0", "de", QStringLiteral("\u00e4")}
        << QStringList{"0", "de", QStringLiteral("\u00e4")};
    QTest::newRow("text, UTF-16") << "text" << QStringList{"1", "en", "AB"} << QStringList{"1", "en", "AB"};
    QTest::newRow("text, UTF-16, non-Latin-1") << "text" << QStringList{"1", "en", QStringLiteral("\u20ac")}
                                               << QStringList{"1", "en", QStringLiteral("\u20ac")};
    // The language comes back cut to its first 31 characters, matching build's limit.
    QTest::newRow("text, language cut to 31")
        << "text" << QStringList{"0", long40, "x"} << QStringList{"0", long40.left(31), "x"};
    // An empty language comes back as "en", the same default an empty payload shows.
    QTest::newRow("text, no language") << "text" << QStringList{"0", "", "x"} << QStringList{"0", "en", "x"};
    // The Cyrillic letter was written as '?', so '?' is what comes back.
    QTest::newRow("text, language outside Latin-1")
        << "text" << QStringList{"0", QStringLiteral("\u0436"), "x"} << QStringList{"0", "?", "x"};
    QTest::newRow("text, no text") << "text" << QStringList{"0", "en", ""} << QStringList{"0", "en", ""};
    QTest::newRow("URL") << "URL" << QStringList{"2", "abc"} << QStringList{"2", "abc", "https://www.abc"};
    QTest::newRow("e-mail, Q&A") << "e-mail" << QStringList{"me@x.org", "Q&A", "R&D?"}
                                 << QStringList{"me@x.org", "Q&A", "R&D?"};
    // A newline and text that looks like query parameters must survive escaping and unescaping
    // intact.
    QTest::newRow("e-mail, lines and escapes")
        << "e-mail" << QStringList{"me", "100%", "line 1\nsubject=#2&body=3"}
        << QStringList{"me", "100%", "line 1\nsubject=#2&body=3"};
    QTest::newRow("phone") << "phone" << QStringList{"+49 (0)1"} << QStringList{"+49 (0)1"};
}

void tst_NDEFRecordEditors::roundTrip()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, input);
    QFETCH(QStringList, back);

    const auto editor = makeEditor(kind);
    editor->fill(input);
    const QByteArray message = editor->getData();
    // A second editor makes sure nothing carries over from the one that built the message.
    const auto fresh = makeEditor(kind);
    QVERIFY(fresh->setData(message));
    QCOMPARE(fresh->fields(), back);
}

QTEST_MAIN(tst_NDEFRecordEditors)
#include "tst_NDEFRecordEditors.moc"
