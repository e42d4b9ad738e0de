/*
 * Drives the one-byte hex field inside a real window: each test builds a fresh window holding the
 * HexWidget and a second line edit, sets values by code or types keys, then moves the focus away
 * to end the edit. Values set by code must update the hex text and the decimal label without
 * emitting valueChanged. A user edit emits only when leaving the field changes the byte, and that
 * signal arrives through the event loop. The helpers reach the inner line edit and label by object
 * name, so renaming them in the form breaks every test.
 */
#include "ui/fields/HexWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using kvo::ui::HexWidget;

// The one-byte field: what it shows, and which edits it signals.
class tst_HexWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void setValueShows_data();
    void setValueShows();
    void userEdit_data();
    void userEdit();
    void leavingAgainEmitsNothing();
    void focusSelectsAll();
    void properties();

private:
    // Both helpers look the child up by object name on each call, so they follow whatever the
    // widget has built at that moment.
    QLineEdit *field() const { return m_hex->findChild<QLineEdit *>(QStringLiteral("valueEdit")); }
    QString decimalText() const { return m_hex->findChild<QLabel *>(QStringLiteral("decLabel"))->text(); }
    // Gives the field the focus, waits for its select-all, then types.
    void typeIntoField(const QString &keys);
    // Ends an edit the way a user does, by focusing the other line edit, and waits until the focus
    // has really moved.
    void leaveField();

    // Owns the window; m_hex and m_other are its children, so resetting it in cleanup deletes them
    // too. The raw pointers are valid only between init and cleanup.
    std::unique_ptr<QWidget> m_window;
    HexWidget *m_hex = nullptr;
    QLineEdit *m_other = nullptr; // takes the focus away from the field
};

void tst_HexWidget::init()
{
    // A new window per test keeps focus and selection state from carrying over between tests.
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_hex = new HexWidget(m_window.get());
    m_other = new QLineEdit(m_window.get());
    layout->addWidget(m_hex);
    layout->addWidget(m_other);
    // Focus changes and the select-on-focus only take effect in an active window, so init waits
    // for activation and fails if it never comes.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void tst_HexWidget::cleanup()
{
    m_window.reset();
}

void tst_HexWidget::typeIntoField(const QString &keys)
{
    field()->setFocus();
    // Waits for the select-all the widget does on focus, so typed keys replace the old text
    // instead of being appended. An empty field has nothing to select, hence the second condition.
    QTRY_VERIFY(field()->hasSelectedText() || field()->text().isEmpty());
    QTest::keyClicks(field(), keys);
}

void tst_HexWidget::leaveField()
{
    m_other->setFocus();
    QTRY_VERIFY(m_other->hasFocus());
}

void tst_HexWidget::setValueShows_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("decimal");

    // The text is upper case with no leading zero, and the decimal label wraps the value in
    // parentheses: 0x0A shows "A" and "(10)".
    QTest::newRow("one digit") << 0x0A << "A"
                               << "(10)";
    QTest::newRow("two digits") << 0xFF << "FF"
                                << "(255)";
    QTest::newRow("zero") << 0x00 << "0"
                          << "(0)";
    QTest::newRow("sixteen") << 0x10 << "10"
                             << "(16)";
}

void tst_HexWidget::setValueShows()
{
    QFETCH(int, value);
    QFETCH(QString, hex);
    QFETCH(QString, decimal);

    // The spy exists before setValue to prove that setting by code emits nothing.
    QSignalSpy changes(m_hex, &HexWidget::valueChanged);
    m_hex->setValue(static_cast<uint8_t>(value));
    // Flushes any queued emission, so a late signal would still be counted.
    QCoreApplication::processEvents();

    QCOMPARE(field()->text(), hex);
    QCOMPARE(decimalText(), decimal);
    QCOMPARE(m_hex->getValue(), static_cast<uint8_t>(value));
    QCOMPARE(changes.count(), 0);
}

void tst_HexWidget::userEdit_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("emitted");

    // Every row starts at 0x0A. "same byte" shows that typing the current value emits nothing, and
    // "emptied" that clearing the field with backspace restores the old byte rather than taking
    // zero.
    QTest::newRow("new byte") << 0x0A << "1F" << 0x1F << "1F" << 1;
    QTest::newRow("lower case normalised") << 0x0A << "c3" << 0xC3 << "C3" << 1;
    QTest::newRow("leading zero dropped") << 0x0A << "05" << 0x05 << "5" << 1;
    QTest::newRow("same byte") << 0x0A << "0A" << 0x0A << "A" << 0;
    QTest::newRow("emptied keeps the byte") << 0x0A << "\b" << 0x0A << "A" << 0;
    QTest::newRow("not a digit ignored") << 0x0A << "G" << 0x0A << "A" << 0;
}

void tst_HexWidget::userEdit()
{
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(int, value);
    QFETCH(QString, shown);
    QFETCH(int, emitted);

    m_hex->setValue(static_cast<uint8_t>(start));
    // Attached after the starting setValue, so only the typed edit is counted.
    QSignalSpy changes(m_hex, &HexWidget::valueChanged);
    typeIntoField(keys);
    leaveField();

    QCOMPARE(m_hex->getValue(), static_cast<uint8_t>(value));
    QCOMPARE(field()->text(), shown);
    // The signal is queued, so its count is awaited; the short wait afterwards proves that no
    // second emission follows.
    QTRY_COMPARE(changes.count(), emitted);
    QTest::qWait(20);
    QCOMPARE(changes.count(), emitted);
    if (emitted > 0)
        QCOMPARE(changes.at(0).at(0).value<uint8_t>(), static_cast<uint8_t>(value));
}

void tst_HexWidget::leavingAgainEmitsNothing()
{
    QSignalSpy changes(m_hex, &HexWidget::valueChanged);
    typeIntoField(QStringLiteral("1F"));
    QTest::keyClick(field(), Qt::Key_Return); // ends the edit once, and leaving ends it again
    // The byte is taken at once, the signal comes from the event loop.
    QCOMPARE(m_hex->getValue(), uint8_t(0x1F));
    QCOMPARE(changes.count(), 0);
    leaveField();
    QTRY_COMPARE(changes.count(), 1);

    // Refocusing and leaving without typing must not emit again, because the byte did not change.
    field()->setFocus();
    QTRY_VERIFY(field()->hasFocus());
    leaveField();
    QTest::qWait(20);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).value<uint8_t>(), uint8_t(0x1F));
}

void tst_HexWidget::focusSelectsAll()
{
    m_hex->setValue(0xAB);
    field()->setFocus();
    QTRY_COMPARE(field()->selectedText(), QStringLiteral("AB"));
}

void tst_HexWidget::properties()
{
    // "TextLabel" is the default label. setProperty returns true only for a property declared with
    // Q_PROPERTY, so these checks also prove that "label" and "value" are declared properties and
    // not dynamic ones.
    QCOMPARE(m_hex->getLabel(), QStringLiteral("TextLabel"));
    QVERIFY(m_hex->setProperty("label", QStringLiteral("ICD Threshold")));
    QCOMPARE(m_hex->getLabel(), QStringLiteral("ICD Threshold"));
    QCOMPARE(m_hex->getValue(), uint8_t(0));
    QVERIFY(m_hex->setProperty("value", QVariant::fromValue(uint8_t(0x3F))));
    QCOMPARE(m_hex->property("value").value<uint8_t>(), uint8_t(0x3F));
    QCOMPARE(field()->text(), QStringLiteral("3F"));
}

QTEST_MAIN(tst_HexWidget)
#include "tst_HexWidget.moc"
