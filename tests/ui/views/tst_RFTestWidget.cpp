/*
 * Checks the RF test panel through the reports it emits on parametersChanged, recorded by a
 * QSignalSpy that init attaches to a fresh panel after switching it off. report turns each
 * recorded report into text, so the tests compare plain string lists and a failure prints readable
 * reports. While the output is off a report carries zeros; while it is on it carries the waveform,
 * the voltage and the amplitude code. Data-driven rows change the controls through the panel's
 * setters, mouse clicks or typed keys, then check the stored values, the visible control state and
 * exactly which reports went out.
 */
#include "support/Screenshots.h"

#include "model/RfTestWaveform.h"
#include "ui/views/RFTestWidget.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <memory>

using kvo::model::RfTestWaveform;
using kvo::ui::RFTestWidget;

// The RF test output panel: what each control change reports, and the on/off button.
class tst_RFTestWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void reportWhileOff_data();
    void reportWhileOff();
    void amplitudeRoundedUp_data();
    void amplitudeRoundedUp();
    void typedAmplitudeSentWhenComplete_data();
    void typedAmplitudeSentWhenComplete();
    void button_data();
    void button();
    void setWave_data();
    void setWave();
    void voltageClamped_data();
    void voltageClamped();
    void voltageStaysHidden();

private:
    // Searches all descendants of the panel by object name and returns null when none has that
    // name.
    template <typename T> T *child(const char *name) const
    {
        return m_panel->findChild<T *>(QLatin1String(name));
    }
    QPushButton *onOff() const { return child<QPushButton>("btnCW"); }
    QDoubleSpinBox *level() const { return child<QDoubleSpinBox>("spinBoxWaveLevel"); }
    // One report as "(enabled, waveform, vddtx, code)".
    QString report(int index) const;
    // Every recorded report, in the order the panel emitted them.
    QStringList reports() const;

    std::unique_ptr<RFTestWidget> m_panel;
    std::unique_ptr<QSignalSpy> m_spy;
};

void tst_RFTestWidget::init()
{
    m_panel = std::make_unique<RFTestWidget>();
    m_panel->setButtonChecked(false); // as its host does right after creating it
    // Created last, so only what a test does after init is recorded.
    m_spy = std::make_unique<QSignalSpy>(m_panel.get(), &RFTestWidget::parametersChanged);
}

void tst_RFTestWidget::cleanup()
{
    // The spy is removed before the panel it watches.
    m_spy.reset();
    m_panel.reset();
}

QString tst_RFTestWidget::report(int index) const
{
    // Arguments follow the signal's order. The waveform prints as its enum value: setWave's rows
    // show 1 as the carrier, 2 as PRBS-9 and 3 as PRBS-15.
    const QList<QVariant> &args = m_spy->at(index);
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(args.at(0).toBool() ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(static_cast<int>(args.at(1).value<RfTestWaveform>()))
        .arg(args.at(2).value<uint16_t>())
        .arg(args.at(3).value<uint8_t>());
}

QStringList tst_RFTestWidget::reports() const
{
    QStringList all;
    for (int i = 0; i < m_spy->count(); ++i)
        all << report(i);
    return all;
}

void tst_RFTestWidget::reportWhileOff_data()
{
    QTest::addColumn<QString>("change");

    QTest::newRow("switched off") << "click";
    QTest::newRow("waveform") << "wave";
    QTest::newRow("amplitude") << "amplitude";
    QTest::newRow("voltage") << "voltage";
}

void tst_RFTestWidget::reportWhileOff()
{
    QFETCH(QString, change);
    // Only the click row starts with the output on, so its click switches it off; the other rows
    // stay off and change one control instead.
    m_panel->setButtonChecked(change == QLatin1String("click"));
    m_panel->setWave(RfTestWaveform::PRBS9);
    m_panel->setAmplitude(40);
    // Drops the reports from this setup so only the change under test is counted.
    m_spy->clear();

    if (change == QLatin1String("click"))
        QTest::mouseClick(onOff(), Qt::LeftButton);
    else if (change == QLatin1String("wave"))
        m_panel->setWave(RfTestWaveform::PRBS15);
    else if (change == QLatin1String("amplitude"))
        level()->setValue(12.3);
    else
        m_panel->setVDDTX(4000);

    // Whatever changed, exactly one report goes out, and it carries zeros rather than the new
    // control value. In the amplitude row this holds even though 12.3 is off the grid, which gives
    // two reports while the output is on.
    QCOMPARE(reports(), QStringList{QStringLiteral("(false, 0, 0, 0)")});
    QVERIFY(!m_panel->buttonChecked());
}

void tst_RFTestWidget::amplitudeRoundedUp_data()
{
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("shown");
    QTest::addColumn<int>("whole");
    QTest::addColumn<QStringList>("expected");

    // A value off the half-percent grid is written back, which reports from within first.
    const auto twice = [](int code) {
        const QString one = QStringLiteral("(true, 1, 5000, %1)").arg(code);
        return QStringList{one, one};
    };
    // The codes in these rows equal the shown percentage × 1.77 rounded to nearest: 33.5 × 1.77 =
    // 59.3 gives 59, and 100 gives 177. whole is the shown value with its fraction dropped.
    QTest::newRow("12.3") << 12.3 << 12.5 << 12 << twice(22);
    QTest::newRow("33.3") << 33.3 << 33.5 << 33 << twice(59);
    QTest::newRow("50.1") << 50.1 << 50.5 << 50 << twice(89);
    QTest::newRow("99.9 up to the top") << 99.9 << 100.0 << 100 << twice(177);
    QTest::newRow("40.0 on the grid")
        << 40.0 << 40.0 << 40 << QStringList{QStringLiteral("(true, 1, 5000, 71)")};
    QTest::newRow("0 gives code 0") << 0.0 << 0.0 << 0 << QStringList{QStringLiteral("(true, 1, 5000, 0)")};
}

void tst_RFTestWidget::amplitudeRoundedUp()
{
    QFETCH(double, typed);
    QFETCH(double, shown);
    QFETCH(int, whole);
    QFETCH(QStringList, expected);
    // Switched on so the reports carry the control values.
    m_panel->setButtonChecked(true);

    level()->setValue(typed);

    // Rounding goes up to the next half percent, not to the nearest: 50.1 reads back as 50.5, not
    // 50.0, and 99.9 as 100.
    QCOMPARE(level()->value(), shown);
    // amplitude() keeps only the whole part: 50.5 gives 50 and 12.5 gives 12.
    QCOMPARE(m_panel->amplitude(), whole);
    QCOMPARE(reports(), expected);
}

void tst_RFTestWidget::typedAmplitudeSentWhenComplete_data()
{
    QTest::addColumn<double>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QStringList>("expected");

    const QString code81 = QStringLiteral("(true, 1, 5000, 81)"); // 46.0 %
    const QString code59 = QStringLiteral("(true, 1, 5000, 59)"); // 33.5 %
    QTest::newRow("45.7, Enter") << 45.7 << true << 46.0 << QStringList{code81, code81};
    QTest::newRow("45.7, leaving the field") << 45.7 << false << 46.0 << QStringList{code81, code81};
    QTest::newRow("33.3, Enter") << 33.3 << true << 33.5 << QStringList{code59, code59};
    QTest::newRow("40, on the grid") << 40.0 << true << 40.0
                                     << QStringList{QStringLiteral("(true, 1, 5000, 71)")};
}

// Typed slowly, an amplitude goes out only once it is complete, rounded up to the half percent.
void tst_RFTestWidget::typedAmplitudeSentWhenComplete()
{
    QFETCH(double, typed);
    QFETCH(bool, byEnter);
    QFETCH(double, shown);
    QFETCH(QStringList, expected);
    m_panel->setButtonChecked(true);
    // Key events reach the field only in a shown, active window with the field focused. selectAll
    // makes the first typed character replace the old value instead of inserting into it.
    m_panel->show();
    m_panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
    level()->setFocus();
    QTRY_VERIFY(level()->hasFocus());
    level()->selectAll();

    // Typed as the field writes the number ("45,7" in German), one character at a time. The field
    // reads the keys' text, and QTest has no key for the digits and points of some scripts.
    const QString keys = level()->locale().toString(typed, 'g', QLocale::FloatingPointShortest);
    // After each character the spy must still be empty. For 45.7 the partial texts 4, 45 and 45
    // with its point must not produce a report.
    for (const QChar key : keys) {
        QTest::sendKeyEvent(QTest::Click, level(), Qt::Key_unknown, QString(key), Qt::NoModifier);
        // Lets the event loop run, so a report that a keystroke triggers late is still caught
        // before the next key.
        QTest::qWait(20);
        QVERIFY2(m_spy->isEmpty(), qPrintable(reports().join(QLatin1Char(' '))));
    }
    // Enter and leaving the field both commit the text. Each then reports twice, because 45.7 is
    // written back as 46.0.
    if (byEnter) {
        QTest::keyClick(level(), Qt::Key_Return);
    } else {
        onOff()->setFocus();
        QTRY_VERIFY(!level()->hasFocus());
    }

    QCOMPARE(level()->value(), shown);
    QCOMPARE(reports(), expected);
}

void tst_RFTestWidget::button_data()
{
    QTest::addColumn<bool>("startOn");
    QTest::addColumn<bool>("click");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QStringList>("expected");

    // The text names what a click will do, so the off state shows the "Turn on" text.
    const QString on = QStringLiteral("Turn on RF output");
    const QString off = QStringLiteral("Turn off RF output");
    // The controls hold PRBS-15, 4500 mV and 40 %, set while the output was off.
    QTest::newRow("click on") << false << true << off << true
                              << QStringList{QStringLiteral("(true, 3, 4500, 71)")};
    // Clicking off reports zeros. Clicking on, in the row above, reports the controls set while
    // off: PRBS-15 as 3, 4500, and 40 % as code 71.
    QTest::newRow("click off") << true << true << on << false
                               << QStringList{QStringLiteral("(false, 0, 0, 0)")};
    // Setting the state from code changes the text and the bold font as a click does, but reports
    // nothing.
    QTest::newRow("set on") << false << false << off << true << QStringList{};
    QTest::newRow("set off") << true << false << on << false << QStringList{};
}

void tst_RFTestWidget::button()
{
    QFETCH(bool, startOn);
    QFETCH(bool, click);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(QStringList, expected);
    m_panel->setWave(RfTestWaveform::PRBS15);
    m_panel->setVDDTX(4500);
    m_panel->setAmplitude(40);
    m_panel->setButtonChecked(startOn);
    m_spy->clear();

    if (click)
        QTest::mouseClick(onOff(), Qt::LeftButton);
    else
        m_panel->setButtonChecked(!startOn);

    QCOMPARE(m_panel->buttonChecked(), !startOn);
    QCOMPARE(onOff()->text(), text);
    // Polishes the button first, so style-driven font changes are applied before the font is read.
    onOff()->ensurePolished();
    QCOMPARE(onOff()->font().bold(), bold);
    QCOMPARE(reports(), expected);

    // Disabling the button adds no report: the list is compared again unchanged.
    m_panel->setButtonEnabled(false);
    QVERIFY(!m_panel->buttonEnabled());
    QVERIFY(!onOff()->isEnabled());
    QCOMPARE(reports(), expected);
}

void tst_RFTestWidget::setWave_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("wave");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QStringList>("expected");

    // The panel starts on the carrier, value 1 with radioCW checked, and its default amplitude
    // gives code 177, the same code as 100 % above.
    QTest::newRow("PRBS-9") << 2 << 2 << "radioPRBS9" << QStringList{QStringLiteral("(true, 2, 5000, 177)")};
    QTest::newRow("PRBS-15") << 3 << 3 << "radioPRBS15"
                             << QStringList{QStringLiteral("(true, 3, 5000, 177)")};
    QTest::newRow("carrier already") << 1 << 1 << "radioCW" << QStringList{};
    // The values 0 and 4 leave the carrier selected and report nothing, as does choosing the wave
    // already selected.
    QTest::newRow("0 ignored") << 0 << 1 << "radioCW" << QStringList{};
    QTest::newRow("4 ignored") << 4 << 1 << "radioCW" << QStringList{};
}

void tst_RFTestWidget::setWave()
{
    QFETCH(int, value);
    QFETCH(int, wave);
    QFETCH(QString, radio);
    QFETCH(QStringList, expected);
    m_panel->setButtonChecked(true);

    m_panel->setWave(static_cast<RfTestWaveform>(value));

    QCOMPARE(static_cast<int>(m_panel->wave()), wave);
    QVERIFY(m_panel->findChild<QRadioButton *>(radio)->isChecked());
    // Exactly three radio buttons with exactly one checked, so selecting a wave unchecks the
    // others.
    QCOMPARE(m_panel->findChildren<QRadioButton *>().size(), 3);
    int checked = 0;
    for (const QRadioButton *button : m_panel->findChildren<QRadioButton *>())
        checked += button->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
    QCOMPARE(reports(), expected);
}

void tst_RFTestWidget::voltageClamped_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("expected");

    // Values are clamped into 3000..5400 and the clamped value is what gets reported.
    QTest::newRow("above the range") << 6000 << 5400 << QStringList{QStringLiteral("(true, 1, 5400, 177)")};
    QTest::newRow("below the range") << 2000 << 3000 << QStringList{QStringLiteral("(true, 1, 3000, 177)")};
    QTest::newRow("inside") << 4500 << 4500 << QStringList{QStringLiteral("(true, 1, 4500, 177)")};
    // 5000 is the starting voltage, so setting it again changes nothing and reports nothing.
    QTest::newRow("unchanged") << 5000 << 5000 << QStringList{};
}

void tst_RFTestWidget::voltageClamped()
{
    QFETCH(int, value);
    QFETCH(int, stored);
    QFETCH(QStringList, expected);
    m_panel->setButtonChecked(true);

    m_panel->setVDDTX(static_cast<uint16_t>(value));

    QCOMPARE(m_panel->vddtx(), stored);
    QCOMPARE(reports(), expected);
}

void tst_RFTestWidget::voltageStaysHidden()
{
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    // Both voltage controls must be invisible for the check to pass.
    const auto hidden = [this] {
        return !child<QLabel>("labelVDDTXVoltage")->isVisible() &&
               !child<QSpinBox>("spinBoxVDDTXVoltage")->isVisible();
    };
    QVERIFY(child<QDoubleSpinBox>("spinBoxWaveLevel")->isVisible());
    QVERIFY(hidden());
    // Writes a screenshot of the panel under the given name.
    saveShot(m_panel.get(), QStringLiteral("rf-panel-off"));

    // Changes made while off still reach the report once the output is switched on: 4200, PRBS-9
    // as 2, and 33.3 rounded up to 33.5 as code 59. This holds although the voltage controls stay
    // hidden.
    m_panel->setVDDTX(4200);
    m_panel->setWave(RfTestWaveform::PRBS9);
    level()->setValue(33.3);
    QTest::mouseClick(onOff(), Qt::LeftButton);
    QVERIFY(hidden());
    // The zero reports from the changes made while off come first, so only the last report is
    // checked.
    QCOMPARE(reports().constLast(), QStringLiteral("(true, 2, 4200, 59)"));
    saveShot(m_panel.get(), QStringLiteral("rf-panel-on"));
}

QTEST_MAIN(tst_RFTestWidget)
#include "tst_RFTestWidget.moc"
