/*
 * Drives the URL record editor through three child controls found by object name. The cases check
 * the prefix list, the full URL as the parts change, reading a message in with setData(), and
 * building one with getData() and isValid(). init() builds a fresh editor for every case, so no
 * prefix or address carries over between rows.
 */
#include "NDEFFixtures.h"

#include "apps/NDEF.h"
#include "ui/NDEFURLWidget.h"

#include <QComboBox>
#include <QLineEdit>

#include <memory>

using kvo::apps::NDEF;
using kvo::ui::NDEFURLWidget;

class tst_NDEFURLWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void typeList();
    void fullUrlFollowsEdits();
    void setData_data();
    void setData();
    void build_data();
    void build();

private:
    QComboBox *urlType() const { return control<QComboBox>(*m_editor, "urlType"); }
    QLineEdit *urlAddr() const { return control<QLineEdit>(*m_editor, "urlAddr"); }
    QLineEdit *fullUrl() const { return control<QLineEdit>(*m_editor, "fullUrl"); }
    // Selects by item data, which is the prefix code, not by row; findData() returns -1 for a code
    // the list lacks, and that index clears the selection.
    void select(int code) { urlType()->setCurrentIndex(urlType()->findData(code)); }

    std::unique_ptr<NDEFURLWidget> m_editor;
};

void tst_NDEFURLWidget::init()
{
    m_editor = std::make_unique<NDEFURLWidget>();
}

void tst_NDEFURLWidget::typeList()
{
    // The list has one row per supported prefix, in the table's order, with the code as item data;
    // code 0 shows a placeholder label instead of its prefix.
    QCOMPARE(urlType()->count(), qsizetype(NDEF::supportedURLPrefixes.size()));
    int row = 0;
    for (const auto &[code, prefix] : NDEF::supportedURLPrefixes) {
        QCOMPARE(urlType()->itemData(row).toInt(), code);
        QCOMPARE(urlType()->itemText(row), code == 0 ? QStringLiteral("<not specified>") : prefix);
        ++row;
    }
    QCOMPARE(urlType()->currentIndex(), 0);
    QVERIFY(fullUrl()->text().isEmpty());
}

void tst_NDEFURLWidget::fullUrlFollowsEdits()
{
    urlAddr()->setText("abc");
    QCOMPARE(fullUrl()->text(), "abc");
    select(0x02);
    QCOMPARE(fullUrl()->text(), "https://www.abc");
    QCOMPARE(m_editor->getFullURL(), "https://www.abc");
}

void tst_NDEFURLWidget::setData_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QByteArray>("written"); // getData() afterwards

    QTest::newRow("code 3") << hex("D101045503616263") << true << 3 << "abc" << "http://abc" << hex("D101045503616263");
    QTest::newRow("code 0x1D, UTF-8") << hex("D10103551D C3A4") << true << 0x1D << QStringLiteral("\u00e4")
                                      << QStringLiteral("file://\u00e4") << hex("D10103551DC3A4");
    // A code missing from the table is not split off: the whole payload becomes the address under
    // code 0, and getData() writes it back that way.
    QTest::newRow("code outside the table: whole text, written as code 0")
        << hex("D101045506 6D653F") << true << 0 << "me?" << "me?" << hex("D101045500 6D653F");
    // Refused messages leave what was there: code 4 and "kept".
    QTest::newRow("phone") << hex("D101035505 3132") << false << 4 << "kept" << "https://kept" << QByteArray();
    QTest::newRow("text") << hex("D1010554 02656E 4869") << false << 4 << "kept" << "https://kept" << QByteArray();
    QTest::newRow("empty") << NDEF::getEmptyNDEFMessage() << false << 4 << "kept" << "https://kept" << QByteArray();
}

void tst_NDEFURLWidget::setData()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, taken);
    QFETCH(int, code);
    QFETCH(QString, address);
    QFETCH(QString, full);
    QFETCH(QByteArray, written);

    select(0x04);
    urlAddr()->setText("kept");
    QCOMPARE(m_editor->setData(message), taken);
    QCOMPARE(urlType()->currentData().toInt(), code);
    QCOMPARE(urlAddr()->text(), address);
    QCOMPARE(fullUrl()->text(), full);
    // Only accepted messages are written back; the refused rows leave the written column empty.
    if (taken)
        QCOMPARE(spaced(m_editor->getData()), spaced(written));
}

void tst_NDEFURLWidget::build_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("invalid"); // isValid()'s text, empty when valid

    // The payload is the prefix byte plus the address, so 254 characters make 255 bytes, the most
    // a short record's one-byte length holds; 255 characters make 256 and need the long record's
    // four-byte length.
    const QString a254(254, 'a');
    const QString a255(255, 'a');
    QTest::newRow("code 3") << 3 << "abc" << hex("D101045503616263") << "";
    QTest::newRow("payload 255: short") << 3 << a254 << hex("D101FF5503") + a254.toLatin1() << "";
    QTest::newRow("payload 256: long") << 3 << a255 << hex("C101000001005503") + a255.toLatin1() << "";
    // An empty address still builds a record holding the prefix byte alone, while isValid()
    // rejects it with its message.
    QTest::newRow("empty address") << 1 << "" << hex("D1010155 01") << "URL address must not be empty!";
}

void tst_NDEFURLWidget::build()
{
    QFETCH(int, code);
    QFETCH(QString, address);
    QFETCH(QByteArray, message);
    QFETCH(QString, invalid);

    select(code);
    urlAddr()->setText(address);
    QCOMPARE(spaced(m_editor->getData()), spaced(message));
    // isValid() returns the verdict paired with its text, and an empty text must come with true.
    QCOMPARE(m_editor->isValid(), std::make_pair(invalid.isEmpty(), invalid));
}

QTEST_MAIN(tst_NDEFURLWidget)
#include "tst_NDEFURLWidget.moc"
