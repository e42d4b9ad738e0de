/*
 * Exercises Text records in NDEFTextWidget, whose payload is a status byte, a language code and
 * the text. The high bit of the status byte selects UTF-16, and the low six bits give the code's
 * length. build checks the exact bytes getData writes, then feeds them to a second editor to check
 * what it shows. validity checks the 250-byte payload limit. setData checks status bits,
 * byte-order marks and bad lengths, and that a rejected message resets the controls to encoding 0,
 * language en and empty text.
 */
#include "NDEFFixtures.h"

#include "apps/NDEF.h"
#include "ui/NDEFTextWidget.h"

#include <QComboBox>
#include <QLineEdit>

#include <memory>

using kvo::ui::NDEFTextWidget;

namespace {

// A short Text record around the payload.
QByteArray textRecord(const QByteArray &payload)
{
    // The third byte is the payload length as a single char, so this helper only suits payloads
    // under 256 bytes.
    return hex("D101") + char(payload.size()) + 'T' + payload;
}

} // namespace

class tst_NDEFTextWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void build_data();
    void build();
    void validity_data();
    void validity();
    void setData_data();
    void setData();

private:
    void fill(int encoding, const QString &language, const QString &text);
    // Index 0 writes UTF-8 and index 1 writes UTF-16, as the status bytes in the rows show (02
    // against 82).
    int encoding() const { return control<QComboBox>(*m_editor, "encoding")->currentIndex(); }
    QString language() const { return control<QComboBox>(*m_editor, "languageCode")->currentText(); }
    QString text() const { return control<QLineEdit>(*m_editor, "textEntered")->text(); }

    std::unique_ptr<NDEFTextWidget> m_editor;
};

void tst_NDEFTextWidget::init()
{
    m_editor = std::make_unique<NDEFTextWidget>();
}

void tst_NDEFTextWidget::fill(int encoding, const QString &language, const QString &text)
{
    control<QComboBox>(*m_editor, "encoding")->setCurrentIndex(encoding);
    control<QComboBox>(*m_editor, "languageCode")->setCurrentText(language);
    control<QLineEdit>(*m_editor, "textEntered")->setText(text);
}

void tst_NDEFTextWidget::build_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("languageBack"); // what a fresh editor reads back

    // This is longer than the 31 characters the widget keeps.
    const QString long40(40, 'l');
    QTest::newRow("UTF-8") << 0 << "en" << "Hi" << hex("D1010554 02 656E 4869") << "en";
    QTest::newRow("UTF-8, two-byte character") << 0 << "de" << QStringLiteral("\u00e4") << hex("D1010554 02 6465 C3A4")
                                               << "de";
    // Two characters take 4 bytes, so the payload is 1 + 2 + 4 = 7, and status 0x82 is the UTF-16
    // bit plus length 2.
    QTest::newRow("UTF-16 little-endian, no BOM") << 1 << "en" << "AB" << hex("D1010754 82 656E 41004200") << "en";
    QTest::newRow("UTF-16, non-Latin-1") << 1 << "en" << QStringLiteral("\u20ac") << hex("D1010554 82 656E AC20")
                                         << "en";
    // The kept 31 = 0x1F fills the status byte's length, and the payload is 1 + 31 + 1 = 33 =
    // 0x21.
    QTest::newRow("language cut to 31") << 0 << long40 << "x" << hex("D1012154 1F") + QByteArray(31, 'l') + "x"
                                        << long40.left(31);
    // An empty code writes status 00, yet a fresh editor reading it shows en.
    QTest::newRow("no language") << 0 << "" << "x" << hex("D1010254 00 78") << "en";
    // A character outside Latin-1 is written as ? in one byte, and that is what reads back.
    QTest::newRow("language outside Latin-1") << 0 << QStringLiteral("\u0436") << "x" << hex("D1010354 01 3F 78")
                                              << "?";
    QTest::newRow("no text") << 0 << "en" << "" << hex("D1010354 02 656E") << "en";
}

void tst_NDEFTextWidget::build()
{
    QFETCH(int, encoding);
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QByteArray, message);
    QFETCH(QString, languageBack);

    fill(encoding, language, text);
    QCOMPARE(spaced(m_editor->getData()), spaced(message));
    QCOMPARE(m_editor->isValid(), std::make_pair(true, QString()));

    // A separate editor, so the read-back cannot reuse any state of m_editor.
    NDEFTextWidget back;
    QVERIFY(back.setData(message));
    QCOMPARE(control<QComboBox>(back, "encoding")->currentIndex(), encoding);
    QCOMPARE(control<QComboBox>(back, "languageCode")->currentText(), languageBack);
    QCOMPARE(control<QLineEdit>(back, "textEntered")->text(), text);
}

void tst_NDEFTextWidget::validity_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("payloadSize");
    // Status byte and "en" take 3 bytes.
    QTest::newRow("250 bytes") << 0 << QString(247, 'a') << 250;
    QTest::newRow("251 bytes") << 0 << QString(248, 'a') << 251;
    // 124 two-byte characters give 248 bytes, so the payload is 251 and over the limit, though
    // there are fewer characters than in the 250 row.
    QTest::newRow("UTF-8 characters of two bytes") << 0 << QString(124, QChar(0xe4)) << 251;
    // 123 characters at 2 bytes each: 3 + 246 = 249.
    QTest::newRow("UTF-16, 123 characters") << 1 << QString(123, 'a') << 249;
    QTest::newRow("UTF-16, 124 characters") << 1 << QString(124, 'a') << 251;
}

void tst_NDEFTextWidget::validity()
{
    QFETCH(int, encoding);
    QFETCH(QString, text);
    QFETCH(int, payloadSize);

    fill(encoding, "en", text);
    QCOMPARE(m_editor->getPayload().size(), payloadSize);
    // An accepted payload gets a 4-byte header in getData, e.g. 250 becomes 254.
    if (payloadSize <= 250) {
        QCOMPARE(m_editor->isValid(), std::make_pair(true, QString()));
        QCOMPARE(m_editor->getData().size(), payloadSize + 4);
        return;
    }
    // Over the limit, isValid names the payload size and getData returns nothing.
    QCOMPARE(m_editor->isValid(),
             std::make_pair(false, QStringLiteral("NDEF message too long: %1 bytes.\n\nMust be less or equal to 250 "
                                                  "total bytes, please shorten the message!")
                                       .arg(payloadSize)));
    QVERIFY(m_editor->getData().isEmpty());
}

void tst_NDEFTextWidget::setData_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");

    QTest::newRow("UTF-8") << hex("D1010554 02656E 4869") << true << 0 << "en" << "Hi";
    QTest::newRow("UTF-16") << hex("D1010754 82656E 41004200") << true << 1 << "en" << "AB";
    // A big-endian byte-order mark is honoured and dropped, so FEFF 0041 0042 reads AB, although
    // unmarked UTF-16 is read little-endian.
    QTest::newRow("UTF-16, big-endian BOM") << hex("D1010954 82656E FEFF00410042") << true << 1 << "en" << "AB";
    // A little-endian byte-order mark is dropped too, leaving A.
    QTest::newRow("UTF-16, little-endian BOM") << hex("D1010754 82656E FFFE4100") << true << 1 << "en" << "A";
    // Three UTF-16 bytes give one character, and the odd byte is ignored.
    QTest::newRow("UTF-16, odd byte dropped") << hex("D1010654 82656E 410042") << true << 1 << "en" << "A";
    // A zero-length payload is accepted and leaves the defaults.
    QTest::newRow("empty payload") << hex("D1010054") << true << 0 << "en" << "";
    // A code not among the combo box items is still shown as its text.
    QTest::newRow("language not in the list") << hex("D1010754 05656E2D4742 78") << true << 0 << "en-GB" << "x";
    // 0x42 sets bit 6 as well as length 2, and the bit is ignored.
    QTest::newRow("bit 6 reserved") << hex("D1010454 42 6465 78") << true << 0 << "de"
                                    << "x";
    // Six bits of length: codes of 32 to 63 bytes end where the text begins.
    const QByteArray code32(32, 'a');
    const QByteArray code63 = QByteArray(62, 'b') + 'c';
    // Status 0x20: all six length bits count, so the 32 bytes form the code and Hi follows.
    QTest::newRow("language of 32") << textRecord(hex("20") + code32 + "Hi") << true << 0
                                    << QString::fromLatin1(code32) << "Hi";
    // 0x3F is the largest six-bit length, 63.
    QTest::newRow("language of 63") << textRecord(hex("3F") + code63 + "Hi") << true << 0
                                    << QString::fromLatin1(code63) << "Hi";
    // 0xE0 sets UTF-16, bit 6 and length 32 at once.
    QTest::newRow("UTF-16, bit 6 set, language of 32")
        << textRecord(hex("E0") + code32 + hex("4100")) << true << 1 << QString::fromLatin1(code32) << "A";
    // The declared length is 5 but only 2 bytes remain. The code ends at the payload's end and the
    // message is still taken.
    QTest::newRow("language of 5 in 3 bytes") << hex("D1010354 05 6465") << true << 0 << "de" << "";
    // With only the status byte present, the same length 5 is rejected.
    QTest::newRow("language of 5 in 1 byte") << hex("D1010154 05") << false << 0 << "en" << "";
    QTest::newRow("UTF-16, language past the end") << hex("D1010154 85") << false << 1 << "en" << "";
    // A URI record is not taken.
    QTest::newRow("URI message") << hex("D101045503616263") << false << 0 << "en" << "";
    // The declared payload length is 9, but only 3 bytes follow.
    QTest::newRow("malformed") << hex("D1010954 02656E") << false << 0 << "en" << "";
}

void tst_NDEFTextWidget::setData()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, taken);
    QFETCH(int, encoding);
    QFETCH(QString, language);
    QFETCH(QString, text);

    fill(1, "fr", "before"); // every row starts away from the defaults, so a reset shows
    // Rows with taken false also expect 0, en and empty text, so a rejected message resets the
    // controls to their defaults instead of keeping fill's values.
    QCOMPARE(m_editor->setData(message), taken);
    QCOMPARE(this->encoding(), encoding);
    QCOMPARE(this->language(), language);
    QCOMPARE(this->text(), text);
}

QTEST_MAIN(tst_NDEFTextWidget)
#include "tst_NDEFTextWidget.moc"
