/*
 * Checks that NDEFPhoneWidget writes the typed number verbatim into a URI record and reports an
 * empty number as invalid. It also checks that setData shows the number only for phone records and
 * clears the field for other messages. Each test builds its own editor on the stack, so no state
 * passes between rows.
 */
#include "NDEFFixtures.h"

#include "ui/NDEFPhoneWidget.h"

#include <QLineEdit>

using kvo::ui::NDEFPhoneWidget;

class tst_NDEFPhoneWidget : public QObject
{
    Q_OBJECT
private slots:
    void build_data();
    void build();
    void setData_data();
    void setData();
};

void tst_NDEFPhoneWidget::build_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("invalid"); // isValid()'s text, empty when valid
    // The payload is one prefix byte plus the 8 digits, so the length byte is 0x09.
    QTest::newRow("8 ASCII characters") << "12345678" << hex("D1010955 05 3132333435363738") << "";
    QTest::newRow("as typed, no scheme added") << "+49 (0)1" << hex("D1010955 05") + "+49 (0)1" << "";
    // A typed tel: is neither stripped nor doubled: 1 + 5 characters gives 0x06.
    QTest::newRow("tel: kept as typed") << "tel:1" << hex("D1010655 05") + "tel:1" << "";
    // An empty number still yields a one-byte payload holding just the prefix, and isValid rejects
    // it.
    QTest::newRow("empty") << "" << hex("D1010155 05") << "Phone number must not be emepty!";
}

void tst_NDEFPhoneWidget::build()
{
    QFETCH(QString, number);
    QFETCH(QByteArray, message);
    QFETCH(QString, invalid);
    NDEFPhoneWidget editor;
    control<QLineEdit>(editor, "phoneNumber")->setText(number);
    QCOMPARE(spaced(editor.getData()), spaced(message));
    // The editor is valid exactly when the expected text is empty, so one list of rows covers both
    // outcomes.
    QCOMPARE(editor.isValid(), std::make_pair(invalid.isEmpty(), invalid));
}

void tst_NDEFPhoneWidget::setData_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("phone") << hex("D1010555 05 2B313233") << "+123";
    QTest::newRow("URL empties the field") << hex("D101045503616263") << "";
    QTest::newRow("text empties the field") << hex("D1010554 02656E 4869") << "";
}

void tst_NDEFPhoneWidget::setData()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, shown);
    NDEFPhoneWidget editor;
    // The field starts non-empty so the clearing rows can show a reset.
    control<QLineEdit>(editor, "phoneNumber")->setText("old");
    QVERIFY(editor.setData(message));
    QCOMPARE(control<QLineEdit>(editor, "phoneNumber")->text(), shown);
}

QTEST_MAIN(tst_NDEFPhoneWidget)
#include "tst_NDEFPhoneWidget.moc"
