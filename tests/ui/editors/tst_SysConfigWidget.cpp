/*
 * Tests the system settings page (SysConfigWidget) against a KvoConfig created fresh for each
 * test. Tests fill the configuration's SystemConfig through system, bind it with setConfig, and
 * reach controls by object name through child. They check the unbound form and that binding loads
 * values without marking the configuration updated unless a value had to be clamped. They also
 * check that edits reach the model and refresh the generated snippet once per edit, and that the
 * copy button puts the same snippet on the clipboard. The page is reset before any configuration
 * it is bound to goes away.
 */
#include "EditorFixtures.h"

#include "model/CodeGenSystem.h"
#include "model/KvoConfig.h"
#include "model/SystemConfig.h"
#include "ui/editors/SysConfigWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>

#include <memory>

using namespace kvo::model;
using kvo::ui::SysConfigWidget;

// The system page against a configuration of its own: the form, what binding writes, the edits,
// and the snippet on screen and on the clipboard.
class tst_SysConfigWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void spinBoxes_data();
    void spinBoxes();
    void checkBoxesAndButton();
    void vddtxHiddenAndDcDc_data();
    void vddtxHiddenAndDcDc();
    void bindShowsSettings();
    void defaultProjectBindsClean();
    void clampedValueWrittenBack_data();
    void clampedValueWrittenBack();
    void typedValueOffTheStep();
    void temperatureProtection();
    void oneRefreshAfterBindingTwice();
    void clipboardFollowsEdits();
    void editsWithoutSettings();
    void screenshots();

private:
    // Valid only while m_config exists. editsWithoutSettings destroys m_config and does not call
    // this afterwards.
    SystemConfig *system() const { return m_config->systemConfig(); }
    // Finds a control on m_page by its object name.
    template <typename T> T *child(const QString &name) const { return namedChild<T>(*m_page, name); }

    std::unique_ptr<KvoConfig> m_config;
    std::unique_ptr<SysConfigWidget> m_page;
};

namespace {

// The fields a spin box edits, by the box's name.
int fieldValue(const SystemConfig &system, const QString &box)
{
    // Any other box name maps to shutdownTemp, so the sbTemp rows read that field.
    if (box == "spinBoxVDDTXVoltage")
        return system.vddtxVoltage;
    if (box == "spinBoxSpiClockFrequency")
        return system.spiClockFrequency;
    return system.shutdownTemp;
}

void setField(SystemConfig &system, const QString &box, int value)
{
    // vddtxVoltage is a uint16_t. The cast keeps the test values 2000 and 6000 intact; only values
    // above 65535 would wrap.
    if (box == "spinBoxVDDTXVoltage")
        system.vddtxVoltage = static_cast<uint16_t>(value);
    else if (box == "spinBoxSpiClockFrequency")
        system.spiClockFrequency = value;
    else
        system.shutdownTemp = value;
}

QString snippetOf(const SystemConfig &system)
{
    // Builds the expected snippet from the settings as they are at the call, so tests call it
    // again after every edit.
    return QString::fromUtf8(generateInitCodeSnippet(system));
}

} // namespace

void tst_SysConfigWidget::init()
{
    m_page.reset(); // before the configuration it may still point to
    m_config = std::make_unique<KvoConfig>();
    m_page = std::make_unique<SysConfigWidget>();
}

void tst_SysConfigWidget::spinBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("unbound");
    QTest::addColumn<QString>("toolTip");

    // VDD_TX has no tooltip, and its unbound value of 5000 mV lies inside 3000 to 5400 mV.
    QTest::newRow("VDD_TX") << "spinBoxVDDTXVoltage" << 3000 << 5400 << 100 << "mV" << 5000 << QString();
    // Narrow no-break spaces before the units, an en dash between the bounds, a non-breaking hyphen.
    QTest::newRow("SPI clock") << "spinBoxSpiClockFrequency" << 120000 << 10000000 << 200 << "Hz" << 1000000
                               << QString::fromUtf8(
                                      "SPI clock: 120\u202FKHz\u201310\u202FMHz (200\u202FHz steps). "
                                      "Default 1\u202FMHz. Use max for evalboard; lower for "
                                      "PMOD/off\u2011board KVO.");
    // The temperature box starts at its minimum of 1 °C.
    QTest::newRow("temperature") << "sbTemp" << 1 << 127 << 1 << QString::fromUtf8("\u00B0C") << 1
                                 << "Temperature in Celsius the chip shall shut down at";
}

void tst_SysConfigWidget::spinBoxes()
{
    QFETCH(QString, box);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, step);
    QFETCH(QString, suffix);
    QFETCH(int, unbound);
    QFETCH(QString, toolTip);

    const auto *spin = child<QSpinBox>(box);
    QCOMPARE(spin->minimum(), minimum);
    QCOMPARE(spin->maximum(), maximum);
    QCOMPARE(spin->singleStep(), step);
    QCOMPARE(spin->suffix(), suffix);
    // unbound is what the box shows before any configuration is bound.
    QCOMPARE(spin->value(), unbound);
    QCOMPARE(spin->toolTip(), toolTip);
}

void tst_SysConfigWidget::checkBoxesAndButton()
{
    const auto *peripherals = child<QCheckBox>("cbEnablePeripherals");
    QCOMPARE(peripherals->text(), "Use Onboard NFC Chip and Peripherals");
    QCOMPARE(peripherals->toolTip(),
             "Enable Use Onboard NFC Chip and Peripherals to work with the onboard KVO chip.\n"
             "Disable this setting to use an external KVO chip via PMOD connector.");
    // Both check boxes start unchecked and the code view starts empty, since nothing is bound yet.
    QVERIFY(!peripherals->isChecked());
    const auto *protection = child<QCheckBox>("cbEnableTempProt");
    QCOMPARE(protection->text(), "Enable Temperature Protection");
    QCOMPARE(
        protection->toolTip(),
        "Enable temperature protection by shutting down the chip after reaching a particular temperature");
    QVERIFY(!protection->isChecked());
    QCOMPARE(child<QLabel>("label")->text(), "SPI Clock Frequency");
    const auto *copy = child<QPushButton>("pbCopy");
    QCOMPARE(copy->text(), "Copy To Clipboard");
    QCOMPARE(copy->toolTip(), "Copy the generated code snippet to the clipboard");
    const auto *code = child<QTextBrowser>("code");
    QVERIFY(code->isReadOnly());
    QVERIFY(code->toPlainText().isEmpty());
}

void tst_SysConfigWidget::vddtxHiddenAndDcDc_data()
{
    QTest::addColumn<bool>("fixedSupply");
    QTest::newRow("fixed supply") << true;
    QTest::newRow("DC/DC converter") << false;
}

void tst_SysConfigWidget::vddtxHiddenAndDcDc()
{
    QFETCH(bool, fixedSupply);
    auto *label = child<QLabel>("labelVDDTXVoltage");
    auto *spin = child<QSpinBox>("spinBoxVDDTXVoltage");
    QCOMPARE(label->text(), "VDD_TX voltage");
    QCOMPARE(label->toolTip(),
             "DC/DC configuration is not used for KVO716EB (fixed voltage from USB / LDO only)");

    // true must disable the VDD_TX box and false enable it. The two rows make each call in both
    // orders.
    m_page->setDcDcConfigEnabled(fixedSupply);
    QCOMPARE(spin->isEnabled(), !fixedSupply);
    m_page->setDcDcConfigEnabled(!fixedSupply);
    QCOMPARE(spin->isEnabled(), fixedSupply);
    // Once the page is shown, the label and the box stay hidden whatever the DC/DC setting.
    m_page->show();
    QVERIFY(label->isHidden());
    QVERIFY(spin->isHidden());

    // Hidden, it still takes the model's value.
    system()->vddtxVoltage = 3300;
    m_page->setConfig(m_config.get());
    QCOMPARE(spin->value(), 3300);
}

void tst_SysConfigWidget::bindShowsSettings()
{
    // These values differ from the unbound ones (1 MHz, 1 °C), so the checks below prove that
    // binding loaded them.
    system()->peripheralsEnable = false;
    system()->spiClockFrequency = 8000000;
    system()->shutdownTemp = 85;
    system()->shutdownTempEnabled = true;
    m_page->setConfig(m_config.get());

    QVERIFY(!child<QCheckBox>("cbEnablePeripherals")->isChecked());
    QCOMPARE(child<QSpinBox>("spinBoxSpiClockFrequency")->value(), 8000000);
    QCOMPARE(child<QSpinBox>("sbTemp")->value(), 85);
    QVERIFY(child<QSpinBox>("sbTemp")->isEnabled());
    QVERIFY(child<QCheckBox>("cbEnableTempProt")->isChecked());
    QCOMPARE(child<QTextBrowser>("code")->toPlainText(), snippetOf(*system()));
    // Every bound value is in range, so nothing is written back.
    QVERIFY(!m_config->updated());
}

void tst_SysConfigWidget::defaultProjectBindsClean()
{
    // A freshly loaded default project must come through binding with its saved JSON unchanged
    // byte for byte and no settingsUpdated emitted.
    const std::unique_ptr<KvoConfig> project = loadDefaultProject();
    QVERIFY(project);
    QVERIFY(!project->updated());
    const QByteArray before = savedJson(*project);
    QSignalSpy changes(project->systemConfig(), &SystemConfig::settingsUpdated);

    m_page->setConfig(project.get());
    QVERIFY(!project->updated());
    QCOMPARE(savedJson(*project), before);
    QCOMPARE(changes.count(), 0);
    m_page.reset(); // goes before the project it is bound to
}

void tst_SysConfigWidget::clampedValueWrittenBack_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("kept"); // the field after binding

    // Stored values outside a visible box's range are clamped and written back. For example,
    // 100000 Hz becomes 120000 and 150 °C becomes 127, which marks the configuration updated
    // because kept differs from stored.
    QTest::newRow("SPI clock below") << "spinBoxSpiClockFrequency" << 100000 << 120000 << 120000;
    QTest::newRow("SPI clock above") << "spinBoxSpiClockFrequency" << 20000000 << 10000000 << 10000000;
    QTest::newRow("temperature 0") << "sbTemp" << 0 << 1 << 1;
    QTest::newRow("temperature above") << "sbTemp" << 150 << 127 << 127;
    // The page never shows this box: what it would show is no one's choice.
    QTest::newRow("hidden VDD_TX below") << "spinBoxVDDTXVoltage" << 2000 << 3000 << 2000;
    // The hidden VDD_TX field keeps its stored value, so the configuration stays not updated for
    // these rows.
    QTest::newRow("hidden VDD_TX above") << "spinBoxVDDTXVoltage" << 6000 << 5400 << 6000;
}

void tst_SysConfigWidget::clampedValueWrittenBack()
{
    QFETCH(QString, box);
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(int, kept);

    setField(*system(), box, stored);
    m_page->setConfig(m_config.get());
    QCOMPARE(child<QSpinBox>(box)->value(), shown);
    QCOMPARE(fieldValue(*system(), box), kept);
    QCOMPARE(m_config->updated(), kept != stored);

    // The next project with the same value finds the box showing the clamped value already: it
    // is written all the same.
    KvoConfig next;
    setField(*next.systemConfig(), box, stored);
    // The box already holds the clamped value from m_config, so it sees no value change, yet the
    // clamp must still be written to next.
    m_page->setConfig(&next);
    QCOMPARE(fieldValue(*next.systemConfig(), box), kept);
    QCOMPARE(next.updated(), kept != stored);
    // The page is reset while next, a local, is still alive.
    m_page.reset();
}

void tst_SysConfigWidget::typedValueOffTheStep()
{
    m_page->setConfig(m_config.get());
    auto *spin = child<QSpinBox>("spinBoxSpiClockFrequency");
    // Selecting all first makes the typed text replace the old value. 1000100 lies between two 200
    // Hz steps counted from 120000, and both the box and the model must keep it as typed.
    spin->selectAll();
    QTest::keyClicks(spin, "1000100");
    QTest::keyClick(spin, Qt::Key_Enter);
    QCOMPARE(spin->value(), 1000100);
    QCOMPARE(system()->spiClockFrequency, 1000100);

    // The arrows step by 200 from there.
    QTest::keyClick(spin, Qt::Key_Up);
    // 1000100 + 200 = 1000300: the arrow adds the step to the typed value and does not snap it to
    // a grid.
    QCOMPARE(system()->spiClockFrequency, 1000300);
    QVERIFY(m_config->updated());
}

void tst_SysConfigWidget::temperatureProtection()
{
    system()->shutdownTemp = 85;
    system()->shutdownTempEnabled = true;
    m_page->setConfig(m_config.get());
    auto *protection = child<QCheckBox>("cbEnableTempProt");
    auto *temperature = child<QSpinBox>("sbTemp");
    auto *code = child<QTextBrowser>("code");
    // With protection on, the snippet carries the shutdown temperature as 85U.
    QVERIFY(code->toPlainText().contains("    .Data.Value = 85U,\n"));

    // Spying starts here, so only the check box edit below is counted.
    QSignalSpy corrections(system(), &SystemConfig::correctSettings);
    // Unchecking must clear the flag and disable the box while the value 85 stays in both the box
    // and the model. The snippet then loses 85U, and correctSettings fires once.
    protection->setChecked(false);
    QVERIFY(!system()->shutdownTempEnabled);
    QVERIFY(!temperature->isEnabled());
    QCOMPARE(temperature->value(), 85);
    QCOMPARE(system()->shutdownTemp, 85);
    QCOMPARE(code->toPlainText(), snippetOf(*system()));
    QVERIFY(!code->toPlainText().contains("85U"));
    QCOMPARE(corrections.count(), 1);
    QVERIFY(m_config->updated());

    protection->setChecked(true);
    QVERIFY(temperature->isEnabled());
    QCOMPARE(code->toPlainText(), snippetOf(*system()));
    QVERIFY(code->toPlainText().contains("85U"));
}

void tst_SysConfigWidget::oneRefreshAfterBindingTwice()
{
    // Protection is on, so the temperature appears in the snippet and each temperature edit
    // changes its text.
    system()->shutdownTempEnabled = true;
    auto *temperature = child<QSpinBox>("sbTemp");
    QSignalSpy refreshes(child<QTextBrowser>("code"), &QTextBrowser::textChanged);

    m_page->setConfig(m_config.get());
    refreshes.clear();
    temperature->setValue(50);
    // The number of refreshes caused by one edit after a single binding becomes the baseline.
    // After a second binding to the same configuration, an edit must cause the same number.
    const qsizetype once = refreshes.count();
    QVERIFY(once > 0);

    m_page->setConfig(m_config.get());
    refreshes.clear();
    temperature->setValue(60);
    QCOMPARE(refreshes.count(), once);
}

void tst_SysConfigWidget::clipboardFollowsEdits()
{
    m_page->setConfig(m_config.get());
    auto *copy = child<QPushButton>("pbCopy");

    // After each press, the clipboard text must match a snippet built freshly from the edited
    // settings.
    QCOMPARE(copiedOnPress(copy), snippetOf(*system()));
    child<QCheckBox>("cbEnableTempProt")->setChecked(true);
    QCOMPARE(copiedOnPress(copy), snippetOf(*system()));
    child<QSpinBox>("sbTemp")->setValue(127);
    const QString text = copiedOnPress(copy);
    QCOMPARE(text, snippetOf(*system()));
    QCOMPARE(text, child<QTextBrowser>("code")->toPlainText());
    // 127 is the box's maximum, so it reaches the snippet unclamped.
    QVERIFY(text.contains("    .Data.Value = 127U,\n"));
}

void tst_SysConfigWidget::editsWithoutSettings()
{
    // Unbound: nothing to write, nothing to refresh.
    child<QCheckBox>("cbEnableTempProt")->setChecked(true);
    // Edits made while unbound, followed by a forced updateUIModel, must leave the code view
    // empty.
    child<QSpinBox>("sbTemp")->setValue(40);
    m_page->updateUIModel();
    QVERIFY(child<QTextBrowser>("code")->toPlainText().isEmpty());
    // The page is unbound explicitly before the bound half of the test.
    m_page->setConfig(nullptr);

    // Bound, then the configuration goes (a project was loaded in its place).
    m_page->setConfig(m_config.get());
    m_config.reset();
    child<QCheckBox>("cbEnablePeripherals")->setChecked(false);
    child<QSpinBox>("spinBoxSpiClockFrequency")->setValue(2000000);
    child<QSpinBox>("sbTemp")->setValue(41);
    // With the configuration gone, updateUIModel must leave the edited box showing 41.
    m_page->updateUIModel();
    QCOMPARE(child<QSpinBox>("sbTemp")->value(), 41);
}

void tst_SysConfigWidget::screenshots()
{
    system()->shutdownTempEnabled = true;
    system()->shutdownTemp = 85;
    m_page->setConfig(m_config.get());
    m_page->resize(720, 460);
    // A failed save is reported as a skip, not a failure.
    if (!saveShot(*m_page, QStringLiteral("system-page")))
        QSKIP("KVO_SHOTS names no folder to save the screenshot in");
}

QTEST_MAIN(tst_SysConfigWidget)
#include "tst_SysConfigWidget.moc"
