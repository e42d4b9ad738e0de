/*
 * Drives the LPCD editor page against a configuration built in memory, checking what each control
 * shows after binding and what each edit writes back. Before every test, init builds a fresh
 * configuration with a settling time of 7 and binds the page to its LPCD settings and wave
 * amplitudes. cleanup then destroys the page before that configuration. Controls are reached by
 * object name through child, slider and settling, so renaming a widget in the page's form breaks
 * these lookups. Several tests bind a second, local configuration to see what the page does when
 * it is bound again.
 */
#include "support/Screenshots.h"

#include "model/KvoConfig.h"
#include "model/SettableEntity.h"
#include "model/TxSettingLpcd.h"
#include "model/WaveAmplitudes.h"
#include "ui/editors/TxLpcdWidget.h"
#include "ui/fields/HexWidget.h"
#include "ui/fields/WaveAmplitudeWidget.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <memory>

using kvo::model::KvoConfig;
using kvo::model::SettableEntity;
using kvo::model::TxSettingLpcd;
using kvo::model::WaveAmplitudes;
using kvo::ui::TxLpcdWidget;

// The LPCD page bound to a configuration: what it shows, and what each edit stores.
class tst_TxLpcdWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void bindingShowsSettings();
    void amplitudeSliderStoresHalfSteps();
    void thresholdAboveRangeKeptUntilMoved();
    void settlingTimeClamped_data();
    void settlingTimeClamped();
    void settlingTimeEdit();
    void icdHiddenAndUnchanged();
    void editsAfterConfigurationGone();

private:
    // A configuration as a project file leaves it: values read, nothing unsaved.
    std::unique_ptr<KvoConfig> makeConfig(uint8_t settlingTime) const;
    // Searches the whole widget tree under the page by object name and returns null when nothing
    // matches; callers dereference the result directly.
    template <typename T> T *child(const QString &name) const { return m_page->findChild<T *>(name); }
    QSlider *slider(const char *panel) const;
    QSpinBox *settling() const { return child<QSpinBox>(QStringLiteral("dccSettlingTime")); }

    std::unique_ptr<KvoConfig> m_config;
    std::unique_ptr<TxLpcdWidget> m_page;
};

std::unique_ptr<KvoConfig> tst_TxLpcdWidget::makeConfig(uint8_t settlingTime) const
{
    auto config = std::make_unique<KvoConfig>();
    TxSettingLpcd *lpcd = config->txLpcd();
    lpcd->settlingTime = settlingTime;
    lpcd->icdThreshold = 0x05;
    lpcd->lpcdThreshold()->setValue(8.0);
    config->waveAmplitudes()->cwLpcd()->setValue(40.0);
    // The setters above mark the configuration as changed, so the flag is cleared last; any later
    // updated() that is true then comes from the page.
    config->setUpdated(false);
    return config;
}

void tst_TxLpcdWidget::init()
{
    m_config = makeConfig(7);
    m_page = std::make_unique<TxLpcdWidget>();
    // Every test starts with the page already bound to m_config.
    m_page->setSetting(m_config->txLpcd(), m_config->waveAmplitudes());
}

void tst_TxLpcdWidget::cleanup()
{
    // The page goes first, so it never outlives the settings it is bound to during teardown.
    m_page.reset();
    m_config.reset();
}

QSlider *tst_TxLpcdWidget::slider(const char *panel) const
{
    // Each amplitude panel is a WaveAmplitudeWidget found by its own name; its single row holds
    // the slider named Row0Slider.
    return child<kvo::ui::WaveAmplitudeWidget>(QLatin1String(panel))
        ->findChild<QSlider *>(QStringLiteral("Row0Slider"));
}

void tst_TxLpcdWidget::bindingShowsSettings()
{
    m_page->resize(520, 360);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    saveShot(m_page.get(), QStringLiteral("lpcd-page"));

    auto *amplitude = child<kvo::ui::WaveAmplitudeWidget>(QStringLiteral("waveAmplitudeWidget1"));
    QCOMPARE(amplitude->findChild<QLabel *>(QStringLiteral("titleLabel"))->text(),
             QStringLiteral("Wave Amplitude - LPCD"));
    QCOMPARE(amplitude->findChild<QLabel *>(QStringLiteral("Row0NameLabel"))->text(), QStringLiteral("CW"));
    QCOMPARE(amplitude->findChild<QLabel *>(QStringLiteral("labelMaxValue"))->text(), QStringLiteral("100%"));
    // The amplitude slider counts half percents: 100 % is 200, and the stored 40.0 % is 80.
    QCOMPARE(slider("waveAmplitudeWidget1")->maximum(), 200);
    QCOMPARE(slider("waveAmplitudeWidget1")->value(), 80);

    auto *threshold = child<kvo::ui::WaveAmplitudeWidget>(QStringLiteral("detectionThreshold"));
    QCOMPARE(threshold->findChild<QLabel *>(QStringLiteral("titleLabel"))->text(),
             QStringLiteral("Detection Threshold"));
    QCOMPARE(threshold->findChild<QLabel *>(QStringLiteral("Row0NameLabel"))->text(), QStringLiteral("DT"));
    QCOMPARE(threshold->findChild<QLabel *>(QStringLiteral("labelMinValue"))->text(), QStringLiteral("0"));
    QCOMPARE(threshold->findChild<QLabel *>(QStringLiteral("labelMaxValue"))->text(), QStringLiteral("60"));
    // The detection threshold slider counts whole units from 0 to 60, so the stored 8.0 is 8.
    QCOMPARE(slider("detectionThreshold")->maximum(), 60);
    QCOMPARE(slider("detectionThreshold")->value(), 8);
    QCOMPARE(
        threshold->toolTip(),
        QStringLiteral("Detection Threshold value determines how big a change in the field is necessary to "
                       "detect a card. \nLower values require less field change. Too low values may trigger "
                       "a false card detection even if no card is present. \nCan be set between 0 to 60."));

    QCOMPARE(settling()->value(), 7);
    QCOMPARE(settling()->suffix(), QStringLiteral("µs"));
    const QString settlingTip = QStringLiteral(
        "This parameter specifies the DCC settling time, the value shall be between 7 and 255µs");
    QCOMPARE(settling()->toolTip(), settlingTip);
    QCOMPARE(child<QLabel>(QStringLiteral("labelDccSettling"))->toolTip(), settlingTip);
    // Binding alone writes nothing back.
    QVERIFY(!m_config->updated());
}

// The LPCD amplitude is stored as the slider shows it, and only it changes.
void tst_TxLpcdWidget::amplitudeSliderStoresHalfSteps()
{
    // 37.0 % puts the slider at 74; clearing the flag afterwards leaves the key press as the only
    // write.
    m_config->waveAmplitudes()->cwLpcd()->setValue(37.0);
    m_config->setUpdated(false);
    QSignalSpy cwChanges(m_config->waveAmplitudes(),
                         qOverload<const SettableEntity *>(&WaveAmplitudes::waveChanged));

    QSlider *cw = slider("waveAmplitudeWidget1");
    QCOMPARE(cw->value(), 74);
    cw->setFocus();
    // One Right arrow is one slider step, 74 to 75, which stores 75 / 2 = 37.5.
    QTest::keyClick(cw, Qt::Key_Right);

    QCOMPARE(m_config->waveAmplitudes()->cwLpcd()->value, 37.5);
    QVERIFY(m_config->updated());
    QCOMPARE(cwChanges.count(), 1);
    // The high power CW is never set by makeConfig, so it must still be 0.0.
    QCOMPARE(m_config->waveAmplitudes()->cwHp()->value, 0.0);
    QCOMPARE(m_config->txLpcd()->lpcdThreshold()->value, 8.0);
}

void tst_TxLpcdWidget::thresholdAboveRangeKeptUntilMoved()
{
    auto config = makeConfig(7);
    // 75 lies above the slider's maximum of 60.
    config->txLpcd()->lpcdThreshold()->setValue(75.0);
    config->setUpdated(false);
    m_page->setSetting(config->txLpcd(), config->waveAmplitudes());

    auto *threshold = child<kvo::ui::WaveAmplitudeWidget>(QStringLiteral("detectionThreshold"));
    QCOMPARE(slider("detectionThreshold")->value(), 60);
    // The slider clamps to 60, but the value label shows the stored 75 and the setting keeps it.
    QCOMPARE(threshold->findChild<QLabel *>(QStringLiteral("Row0ValueLabel"))->text(), QStringLiteral("75"));
    QCOMPARE(config->txLpcd()->lpcdThreshold()->value, 75.0);
    QVERIFY(!config->updated());

    QSignalSpy updates(config->txLpcd(), &TxSettingLpcd::settingsUpdated);
    slider("detectionThreshold")->setFocus();
    // Left from the clamped 60 gives 59; only this move writes the value.
    QTest::keyClick(slider("detectionThreshold"), Qt::Key_Left);
    QCOMPARE(config->txLpcd()->lpcdThreshold()->value, 59.0);
    QVERIFY(config->updated());
    QCOMPARE(updates.count(), 1);
}

void tst_TxLpcdWidget::settlingTimeClamped_data()
{
    QTest::addColumn<int>("shownBefore");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("updated");

    QTest::newRow("in range") << 20 << 100 << 100 << false;
    QTest::newRow("smallest") << 20 << 7 << 7 << false;
    // The settling time spin box starts at 7, so a stored 3 is shown as 7 and written back.
    QTest::newRow("below, spin box moves") << 20 << 3 << 7 << true;
    // The spin box showed 7 already, so it signals nothing; the page still writes it back.
    QTest::newRow("below, spin box stays") << 7 << 3 << 7 << true;
    QTest::newRow("zero") << 7 << 0 << 7 << true;
}

// A stored settling time the spin box cannot show is replaced by the one it shows, so what is
// saved and exported is what the user sees.
void tst_TxLpcdWidget::settlingTimeClamped()
{
    QFETCH(int, shownBefore);
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(bool, updated);

    auto previous = makeConfig(static_cast<uint8_t>(shownBefore));
    m_page->setSetting(previous->txLpcd(), previous->waveAmplitudes());
    // The first binding puts shownBefore in the spin box, so each row decides whether the second
    // binding changes the spin box value.
    QCOMPARE(settling()->value(), shownBefore);

    auto config = makeConfig(static_cast<uint8_t>(stored));
    m_page->setSetting(config->txLpcd(), config->waveAmplitudes());

    QCOMPARE(settling()->value(), shown);
    QCOMPARE(int(config->txLpcd()->settlingTime), shown);
    QCOMPARE(config->updated(), updated);
    // Binding the new configuration leaves the previous one as it was.
    QCOMPARE(int(previous->txLpcd()->settlingTime), shownBefore);
}

void tst_TxLpcdWidget::settlingTimeEdit()
{
    QSignalSpy updates(m_config->txLpcd(), &TxSettingLpcd::settingsUpdated);
    QSignalSpy corrections(m_config->txLpcd(), &TxSettingLpcd::correctSettings);

    // A single spin box change emits settingsUpdated and correctSettings once each.
    settling()->setValue(100);

    QCOMPARE(int(m_config->txLpcd()->settlingTime), 100);
    QVERIFY(m_config->updated());
    QCOMPARE(updates.count(), 1);
    QCOMPARE(corrections.count(), 1);

    settling()->setValue(100); // same value: nothing
    QCOMPARE(updates.count(), 1);
}

void tst_TxLpcdWidget::icdHiddenAndUnchanged()
{
    auto *icd = child<kvo::ui::HexWidget>(QStringLiteral("icdThreshold"));
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));

    QVERIFY(!icd->isVisible());
    QVERIFY(!child<QLabel>(QStringLiteral("labelImpedanceChangeDetection"))->isVisible());
    QCOMPARE(icd->getLabel(), QStringLiteral("ICD Threshold"));
    QCOMPARE(icd->getValue(), uint8_t(0x05));
    // Lets any queued reaction to showing the page run before the ICD value is checked.
    QCoreApplication::processEvents();
    QCOMPARE(m_config->txLpcd()->icdThreshold, uint8_t(0x05));
    QVERIFY(!m_config->updated());
}

// The page is bound until the next configuration comes; edits in between must not reach the
// deleted settings.
void tst_TxLpcdWidget::editsAfterConfigurationGone()
{
    m_config.reset();
    // With the configuration gone, the spin box still takes the value.
    settling()->setValue(42);
    QCOMPARE(settling()->value(), 42);

    auto config = makeConfig(9);
    m_page->setSetting(config->txLpcd(), config->waveAmplitudes());
    // Binding the new configuration replaces the stray 42 with its own value and leaves it
    // unchanged.
    QCOMPARE(settling()->value(), 9);
    QVERIFY(!config->updated());
}

// QTEST_MAIN supplies main, which creates the application and runs each private slot with init
// before it and cleanup after it.
QTEST_MAIN(tst_TxLpcdWidget)
#include "tst_TxLpcdWidget.moc"
