/*
 * Checks the Text editor's 250-byte payload limit in both encodings. Each row fills the encoding,
 * the language "en" and the text through the named controls, then compares the payload size; at or
 * under the limit, the editor must be valid and the record must be the payload plus 4 header
 * bytes. Over it, isValid must give the exact message with the size, and getData must be empty.
 * init builds a fresh widget for each row.
 */
#include "NDEFFixtures.h"

#include "ui/ndef/NDEFTextWidget.h"

#include <QComboBox>
#include <QLineEdit>

#include <memory>

using kvo::ui::NDEFTextWidget;

// What the Text editor accepts: a payload of at most 250 bytes, counted in the chosen encoding.
class tst_NDEFTextWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void validity_data();
    void validity();

private:
    void fill(int encoding, const QString &language, const QString &text);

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

void tst_NDEFTextWidget::validity_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("payloadSize");
    // Status byte and "en" take 3 bytes.
    QTest::newRow("250 bytes") << 0 << QString(247, 'a') << 250;
    // 248 + 3 = 251, one byte over the limit.
    QTest::newRow("251 bytes") << 0 << QString(248, 'a') << 251;
    // 124 characters of "ä" take two bytes each: 248 + 3 = 251.
    QTest::newRow("UTF-8 characters of two bytes") << 0 << QString(124, QChar(0xe4)) << 251;
    // UTF-16 takes two bytes per character with no BOM: 246 + 3 = 249.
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
    // The limit is inclusive: exactly 250 bytes is still valid.
    if (payloadSize <= 250) {
        QCOMPARE(m_editor->isValid(), std::make_pair(true, QString()));
        // Four bytes of record header come before a payload of this size.
        QCOMPARE(m_editor->getData().size(), payloadSize + 4);
        return;
    }
    QCOMPARE(m_editor->isValid(),
             std::make_pair(false,
                            QStringLiteral("NDEF message too long: %1 bytes.\n\nMust be less or equal to 250 "
                                           "total bytes, please shorten the message!")
                                .arg(payloadSize)));
    // Over the limit, getData builds nothing rather than an oversized record.
    QVERIFY(m_editor->getData().isEmpty());
}

QTEST_MAIN(tst_NDEFTextWidget)
#include "tst_NDEFTextWidget.moc"
