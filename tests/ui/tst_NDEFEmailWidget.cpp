/*
 * Drives NDEFEmailWidget through its address, subject and body controls and checks the NDEF bytes
 * it builds and reads back. build compares getData with fixed byte strings. setData fills stale
 * values first and then feeds in a message, so any field the message does not set shows as
 * cleared. roundTrip checks that a fresh editor reads back unchanged what getData wrote. Every
 * test works on m_editor, which init recreates before each data row.
 */
#include "NDEFFixtures.h"

#include "apps/NDEF.h"
#include "ui/NDEFEmailWidget.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>

using kvo::apps::NDEF;
using kvo::ui::NDEFEmailWidget;

class tst_NDEFEmailWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void build_data();
    void build();
    void setData_data();
    void setData();
    void roundTrip_data();
    void roundTrip();

private:
    void fill(const QString &address, const QString &subject, const QString &body);
    QStringList fields() const;

    // The editor under test. fill and fields always read through this pointer, so they see the
    // replacement editor that roundTrip installs.
    std::unique_ptr<NDEFEmailWidget> m_editor;
};

void tst_NDEFEmailWidget::init()
{
    m_editor = std::make_unique<NDEFEmailWidget>();
}

void tst_NDEFEmailWidget::fill(const QString &address, const QString &subject, const QString &body)
{
    control<QLineEdit>(*m_editor, "emailAddress")->setText(address);
    control<QLineEdit>(*m_editor, "emailSubject")->setText(subject);
    control<QPlainTextEdit>(*m_editor, "emailBody")->setPlainText(body);
}

QStringList tst_NDEFEmailWidget::fields() const
{
    // The order matches fill's arguments and the input and shown columns: address, subject, body.
    return {control<QLineEdit>(*m_editor, "emailAddress")->text(),
            control<QLineEdit>(*m_editor, "emailSubject")->text(),
            control<QPlainTextEdit>(*m_editor, "emailBody")->toPlainText()};
}

void tst_NDEFEmailWidget::build_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QByteArray>("message");
    // The byte after D101 counts the payload. One prefix byte plus the 15 characters of
    // ?subject=&body= gives 0x10. The query names stay even when every field is empty.
    QTest::newRow("all empty: still both names") << QStringList{"", "", ""} << hex("D1011055 06") + "?subject=&body=";
    // 1 prefix byte + 8 + 11 + 8 characters = 28 = 0x1C.
    QTest::newRow("all fields") << QStringList{"me@x.org", "Hi", "Yo"}
                                << hex("D1011C55 06") + "me@x.org?subject=Hi&body=Yo";
    // & and = inside values are percent-escaped so they cannot be read as separators. The escaped
    // text is again 27 characters, which gives the same 0x1C.
    QTest::newRow("escaped") << QStringList{"me", "Q&A", "a=b"} << hex("D1011C55 06") + "me?subject=Q%26A&body=a%3Db";
}

void tst_NDEFEmailWidget::build()
{
    QFETCH(QStringList, input);
    QFETCH(QByteArray, message);
    fill(input[0], input[1], input[2]);
    QCOMPARE(spaced(m_editor->getData()), spaced(message));
    QCOMPARE(m_editor->isValid(), std::make_pair(true, QString()));
}

void tst_NDEFEmailWidget::setData_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("e-mail") << NDEF::createURINDEFMessage(6, "me?subject=Hi&body=Yo") << QStringList{"me", "Hi", "Yo"};
    QTest::newRow("address only") << NDEF::createURINDEFMessage(6, "me") << QStringList{"me", "", ""};
    QTest::newRow("text message empties the fields") << hex("D1010554 02656E 4869") << QStringList{"", "", ""};
    QTest::newRow("malformed empties the fields") << hex("D101") << QStringList{"", "", ""};
}

void tst_NDEFEmailWidget::setData()
{
    QFETCH(QByteArray, message);
    QFETCH(QStringList, shown);
    // Only the two-byte malformed row is too short to parse. Its warning is declared here so it is
    // expected rather than printed.
    if (message.size() < 3)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid NDEF message size"));
    // Stale values go in first, so rows that expect empty fields prove setData cleared them.
    fill("old@x.org", "old", "old");
    // setData reports success even for the text and malformed messages. Those rows are judged only
    // by the cleared fields.
    QVERIFY(m_editor->setData(message));
    QCOMPARE(fields(), shown);
}

void tst_NDEFEmailWidget::roundTrip_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::newRow("Q&A") << QStringList{"me@x.org", "Q&A", "R&D?"};
    // Newline, %, #, = and & must all survive the escaping in getData and the unescaping in
    // setData.
    QTest::newRow("lines and escapes") << QStringList{"me", "100%", "line 1\nsubject=#2&body=3"};
}

void tst_NDEFEmailWidget::roundTrip()
{
    QFETCH(QStringList, input);
    fill(input[0], input[1], input[2]);
    const QByteArray message = m_editor->getData();
    // The fresh editor means every field read back can only come from the message.
    m_editor = std::make_unique<NDEFEmailWidget>();
    QVERIFY(m_editor->setData(message));
    QCOMPARE(fields(), input);
}

QTEST_MAIN(tst_NDEFEmailWidget)
#include "tst_NDEFEmailWidget.moc"
