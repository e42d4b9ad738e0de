/*
 * Checks that the URL editor's prefix combo lists NDEF::supportedURLPrefixes in table order, each
 * row carrying its code as data and showing code 0 as "<not specified>", and that the full URL is
 * rebuilt as the address or the prefix changes. A fresh widget is built for each test.
 */
#include "NDEFFixtures.h"

#include "apps/NDEF.h"
#include "ui/ndef/NDEFURLWidget.h"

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

private:
    QComboBox *urlType() const { return control<QComboBox>(*m_editor, "urlType"); }
    QLineEdit *urlAddr() const { return control<QLineEdit>(*m_editor, "urlAddr"); }
    QLineEdit *fullUrl() const { return control<QLineEdit>(*m_editor, "fullUrl"); }
    // Selects by prefix code through findData, not by row position.
    void select(int code) { urlType()->setCurrentIndex(urlType()->findData(code)); }

    std::unique_ptr<NDEFURLWidget> m_editor;
};

void tst_NDEFURLWidget::init()
{
    m_editor = std::make_unique<NDEFURLWidget>();
}

void tst_NDEFURLWidget::typeList()
{
    QCOMPARE(urlType()->count(), qsizetype(NDEF::supportedURLPrefixes.size()));
    int row = 0;
    // Rows are compared in the table's iteration order, so the combo must follow that order
    // exactly.
    for (const auto &[code, prefix] : NDEF::supportedURLPrefixes) {
        QCOMPARE(urlType()->itemData(row).toInt(), code);
        QCOMPARE(urlType()->itemText(row), code == 0 ? QStringLiteral("<not specified>") : prefix);
        ++row;
    }
    // The default is the first row, code 0, and the full URL starts empty.
    QCOMPARE(urlType()->currentIndex(), 0);
    QVERIFY(fullUrl()->text().isEmpty());
}

void tst_NDEFURLWidget::fullUrlFollowsEdits()
{
    urlAddr()->setText("abc");
    // With code 0 selected, the full URL is the bare address.
    QCOMPARE(fullUrl()->text(), "abc");
    select(0x02);
    QCOMPARE(fullUrl()->text(), "https://www.abc");
    QCOMPARE(m_editor->getFullURL(), "https://www.abc");
}

QTEST_MAIN(tst_NDEFURLWidget)
#include "tst_NDEFURLWidget.moc"
