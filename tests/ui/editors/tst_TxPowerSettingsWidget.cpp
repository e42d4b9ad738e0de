/*
 * Tests the transmitter power page: its form, how binding brings a configuration's thresholds,
 * phase offset, single-ended flag and modulation levels into the controls, and how edits write
 * back. As the data rows bear out, the modulation index shown for a power level is (CW − level) /
 * (CW + level), rounded to half a percent. Moving the CW slider recomputes the Type B 106 level
 * from the rounded index it keeps. Moving the modulation slider sets a new index. That level is
 * copied to the B and F types in COPIED. init leaves the page unbound, so each test binds through
 * bind.
 */
#include "EditorFixtures.h"

#include "model/KvoConfig.h"
#include "model/SettableEntity.h"
#include "model/TxPowerSettings.h"
#include "model/WaveAmplitudeCollection.h"
#include "model/WaveAmplitudes.h"
#include "model/settingsutils.h"
#include "ui/editors/TxPowerSettingsWidget.h"
#include "ui/fields/HexWidget.h"
#include "ui/fields/WaveAmplitudeWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextDocument>

#include <cmath>
#include <limits>
#include <memory>

using namespace kvo::model;
using kvo::ui::TxPowerSettingsWidget;
using kvo::ui::WaveAmplitudeWidget;

// The transmitter power page against configurations of its own: the modulation index it keeps,
// the modulation level it shares, the thresholds, phase offset and single-ended output it edits.
class tst_TxPowerSettingsWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void form();
    void defaultProjectBindsClean();
    void modulationIndex_data();
    void modulationIndex();
    void modulationLevelShared();
    void nanModulationLevelBinds();
    void lpcdAmplitudeRunsNoReaction();
    void phaseOffsetShown_data();
    void phaseOffsetShown();
    void phaseOffsetEdit();
    void thresholdBinding_data();
    void thresholdBinding();
    void thresholdAppliedElsewhereKept();
    void thresholdEdit();
    void bindingTwiceReactsOnce();
    void rebindingLeavesOldConfiguration();
    void singleEnded();
    void editsAfterConfigurationGone();
    void screenshots();

private:
    // A configuration as a project file leaves it: values read, nothing unsaved. Every B and F
    // type holds the Type B 106 modulation levels, as the page keeps them.
    static std::unique_ptr<KvoConfig> makeConfig(double cwHp, double modHp, double cwRp, double modRp);
    // Returns a reference to the plain value, so an assignment through it skips the setter: no
    // signal, no updated flag.
    static double &modLevel(KvoConfig &config, NfcType type, bool highPower)
    {
        return config.waveAmplitudes()->wave(type, highPower)->cwMod.value;
    }
    void bind(KvoConfig &config) { m_page->setSetting(config.txPowerSettings(), config.waveAmplitudes()); }
    // namedChild comes from the fixtures and looks a child up by object name.
    template <typename T> T *child(const QString &name) const { return namedChild<T>(*m_page, name); }
    QSlider *slider(const QString &panel) const
    {
        return namedChild<QSlider>(*child<WaveAmplitudeWidget>(panel), QStringLiteral("Row0Slider"));
    }
    // Reads the label text, which stays empty until a binding fills it.
    QString indexShown(bool highPower) const
    {
        return child<QLabel>(highPower ? QStringLiteral("labelModIndexHp")
                                       : QStringLiteral("labelModIndexRp"))
            ->text();
    }

    std::unique_ptr<KvoConfig> m_config;
    std::unique_ptr<TxPowerSettingsWidget> m_page;
};

namespace {

// Types that take the Type B 106 level; Type B 106 itself is the source and so is not listed.
const NfcType COPIED[] = {TypeB_212, TypeB_424, TypeB_848, TypeF_212, TypeF_424};
// Types whose levels the page leaves alone.
const NfcType UNMODULATED[] = {TypeA_106, TypeA_212, TypeA_424, TypeA_848, TypeV_026, TypeV_053, TypeV_106};

} // namespace

std::unique_ptr<KvoConfig> tst_TxPowerSettingsWidget::makeConfig(double cwHp, double modHp, double cwRp,
                                                                 double modRp)
{
    auto config = std::make_unique<KvoConfig>();
    WaveAmplitudes *amplitudes = config->waveAmplitudes();
    amplitudes->cwHp()->setValue(cwHp);
    amplitudes->cwRp()->setValue(cwRp);
    amplitudes->cwLpcd()->setValue(40.0);
    // Type B 106 is included, so the copies already match and binding m_config has nothing to
    // copy.
    for (const NfcType type : {TypeB_106, TypeB_212, TypeB_424, TypeB_848, TypeF_212, TypeF_424}) {
        amplitudes->wave(type, true)->cwMod.setValue(modHp);
        amplitudes->wave(type, false)->cwMod.setValue(modRp);
    }
    TxPowerSettings *power = config->txPowerSettings();
    power->txDpcUpperThreshold = 35;
    power->txDpcLowerThreshold = 25;
    power->maxAntennaVoltage = 45;
    // Cleared after every setter, so any later updated() that is true comes from the page.
    config->setUpdated(false);
    return config;
}

void tst_TxPowerSettingsWidget::init()
{
    // High power index: (100 − 78.5) / (100 + 78.5) = 21.5 / 178.5 = 12.04 %, shown as 12.0 %.
    m_config = makeConfig(100.0, 78.5, 70.0, 55.0);
    m_page = std::make_unique<TxPowerSettingsWidget>();
}

void tst_TxPowerSettingsWidget::cleanup()
{
    m_page.reset();
    m_config.reset();
}

void tst_TxPowerSettingsWidget::form()
{
    QCOMPARE(child<QGroupBox>("groupBoxHp")->title(), "Wave Amplitude - High Power Mode");
    QCOMPARE(child<QGroupBox>("groupBoxRp")->title(), "Wave Amplitude - Reduced Power Mode");
    QCOMPARE(child<QGroupBox>("groupBoxGeneral")->title(), "Wave Amplitude - General");
    QCOMPARE(child<QLabel>("labelModAmpHp")->text(), "Modulation Amplitude");
    QCOMPARE(child<QLabel>("labelModIndexRpText")->text(), "Modulation Index:");
    // Before any binding both index labels are empty.
    QVERIFY(indexShown(true).isEmpty());
    QVERIFY(indexShown(false).isEmpty());
    QCOMPARE(child<QLabel>("labelUpperTreshold")->text(), "Upper Threshold");
    QCOMPARE(child<QLabel>("labelLowerTreshold")->text(), "Lower Threshold");
    for (const char *name : {"upperThresholdBox", "lowerThresholdBox"}) {
        const auto *box = child<QSpinBox>(name);
        QCOMPARE(box->minimum(), 0);
        QCOMPARE(box->maximum(), 25000); // what the DDPC measurement can apply
        QCOMPARE(box->singleStep(), 1);
        QVERIFY(box->suffix().isEmpty());
    }

    const auto *phase = child<QComboBox>("phaseOffsetBox");
    QCOMPARE(child<QLabel>("labelPhaseOffset")->text(), "Tx Phase Offset");
    QCOMPARE(phase->toolTip(), "Transmitter phase offset vs Receiver");
    // The list has 64 entries; entry i reads i/fc with an angle of i × 360 / 64, that is 5.625°
    // per step.
    QCOMPARE(phase->count(), 64);
    QCOMPARE(phase->itemText(0), QString::fromUtf8("0/fc (0.000°)"));
    QCOMPARE(phase->itemText(1), QString::fromUtf8("1/fc (5.625°)"));
    QCOMPARE(child<QCheckBox>("cbSingleEnded")->text(), "Single-Ended output");

    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    // The maximum antenna voltage field is hidden, yet binding still fills it with 45.
    QVERIFY(!child<kvo::ui::HexWidget>("sbMaxAntennaV")->isVisible());

    bind(*m_config);
    for (const char *panel : {"waveAmplitudeWidgetHpCw", "waveAmplitudeWidgetHpMod",
                              "waveAmplitudeWidgetRpCw", "waveAmplitudeWidgetRpMod"}) {
        const auto *amplitude = child<WaveAmplitudeWidget>(panel);
        QVERIFY(namedChild<QLabel>(*amplitude, "titleLabel")->text().isEmpty());
        QCOMPARE(namedChild<QLabel>(*amplitude, "labelMinValue")->text(), "0%");
        QCOMPARE(namedChild<QLabel>(*amplitude, "labelMaxValue")->text(), "100%");
        QCOMPARE(namedChild<QLabel>(*amplitude, "Row0NameLabel")->text(),
                 QString(panel).endsWith("Cw") ? "CW" : "Mod");
        QCOMPARE(slider(panel)->maximum(), 200);
    }
    // Sliders count half percents: 78.5 % is 157 and 70 % is 140.
    QCOMPARE(slider("waveAmplitudeWidgetHpMod")->value(), 157);
    QCOMPARE(slider("waveAmplitudeWidgetRpCw")->value(), 140);
    QCOMPARE(child<kvo::ui::HexWidget>("sbMaxAntennaV")->getValue(), uint8_t(45));
}

// The built-in project already holds what the page keeps, so binding changes nothing.
void tst_TxPowerSettingsWidget::defaultProjectBindsClean()
{
    const std::unique_ptr<KvoConfig> project = loadDefaultProject();
    QVERIFY(project);
    // Takes a snapshot of the saved project so the test proves binding wrote nothing at all, not
    // only that the flag stayed false.
    const QByteArray before = savedJson(*project);
    m_page->setSetting(project->txPowerSettings(), project->waveAmplitudes());

    QCOMPARE(indexShown(true), "12.0%");
    QCOMPARE(indexShown(false), "12.0%");
    QCOMPARE(child<QSpinBox>("upperThresholdBox")->value(), 35);
    QCOMPARE(child<QSpinBox>("lowerThresholdBox")->value(), 25);
    QCOMPARE(child<QComboBox>("phaseOffsetBox")->currentIndex(), 0);
    QVERIFY(!project->updated());
    QCOMPARE(savedJson(*project), before);
}

void tst_TxPowerSettingsWidget::modulationIndex_data()
{
    QTest::addColumn<bool>("highPower");
    QTest::addColumn<double>("cw");
    QTest::addColumn<double>("mod");
    QTest::addColumn<QString>("bound");     // the index shown after binding
    QTest::addColumn<QStringList>("moves"); // slider moves, "cw 80" or "mod 82", in order
    QTest::addColumn<double>("modAfter");
    QTest::addColumn<QString>("indexAfter");

    // 60 and 49 give 11 / 109 = 10.09 %, shown as 10.0 %; CW 80 at 10.0 % needs 80 × 0.9 / 1.1 =
    // 65.45, which lands on 65.5.
    QTest::newRow("CW move keeps the index")
        << true << 60.0 << 49.0 << "10.0%" << QStringList{"cw 80"} << 65.5 << "10.0%";
    QTest::newRow("reduced power likewise")
        << false << 60.0 << 49.0 << "10.0%" << QStringList{"cw 80"} << 65.5 << "10.0%";
    // 100 and 80 give 20 / 180 = 11.1 %, shown as 11.0 %; a level of 82 gives 18 / 182 = 9.9 %,
    // shown as 10.0 %.
    QTest::newRow("mod move sets a new index")
        << true << 100.0 << 80.0 << "11.0%" << QStringList{"mod 82"} << 82.0 << "10.0%";
    // CW 90 uses the rounded 10.0 %: 90 × 0.9 / 1.1 = 73.6, giving 73.5; the unrounded 9.9 % would
    // give 73.8, which lands on 74.0.
    QTest::newRow("then a CW move keeps it")
        << true << 100.0 << 80.0 << "11.0%" << QStringList{"mod 82", "cw 90"} << 73.5 << "10.0%";
    // 50 and 60 give −10 / 110 = −9.1 %, shown as −9.0 %; CW 100 would need 119.8, so the level
    // stops at 100 and the index stays −9.0 % instead of becoming 0.
    QTest::newRow("negative index, level capped")
        << true << 50.0 << 60.0 << "-9.0%" << QStringList{"cw 100"} << 100.0 << "-9.0%";
    // A level of 0 shows 100 %, and every CW then yields a level of 0.
    QTest::newRow("level 0 stays 0") << false << 60.0 << 0.0 << "100.0%" << QStringList{"cw 80", "cw 20"}
                                     << 0.0 << "100.0%";
    // The CW moves wrote nothing, so the page is not waiting for a change of its own.
    QTest::newRow("level 0, then a mod move")
        << true << 60.0 << 0.0 << "100.0%" << QStringList{"cw 80", "mod 40"} << 40.0 << "33.5%";
    // With CW and level both 0, the index still shows 100 %.
    QTest::newRow("CW 0 and level 0")
        << true << 0.0 << 0.0 << "100.0%" << QStringList{"cw 50", "cw 0"} << 0.0 << "100.0%";
    // 0 and 5 give −5 / 5 = −100 %; CW 10 then needs 10 × 2 / 0, so the level stops at 100, and CW
    // 0 must keep it at 100 rather than store NaN.
    QTest::newRow("CW 0 under a level")
        << true << 0.0 << 5.0 << "-100.0%" << QStringList{"cw 10", "cw 0"} << 100.0 << "-100.0%";
    // A level of 50 at CW 10 gives −40 / 60 = −66.7 %, shown as −66.5 %; CW 5 then gives 5 × 1.665
    // / 0.335 = 24.85, which lands on 25.0.
    QTest::newRow("level back from 100 %")
        << true << 0.0 << 5.0 << "-100.0%" << QStringList{"cw 10", "mod 50", "cw 5"} << 25.0 << "-66.5%";
}

void tst_TxPowerSettingsWidget::modulationIndex()
{
    QFETCH(bool, highPower);
    QFETCH(double, cw);
    QFETCH(double, mod);
    QFETCH(QString, bound);
    QFETCH(QStringList, moves);
    QFETCH(double, modAfter);
    QFETCH(QString, indexAfter);

    const double other = 33.0; // the other power level, which must not move
    // The power level not under test gets a level of 33 that no move may touch.
    auto config = highPower ? makeConfig(cw, mod, 70.0, other) : makeConfig(70.0, other, cw, mod);
    bind(*config);
    QCOMPARE(indexShown(highPower), bound);
    const QString level = highPower ? "Hp" : "Rp";

    for (const QString &move : moves) {
        const QStringList parts = move.split(' ');
        const QString panel = "waveAmplitudeWidget" + level + (parts[0] == "cw" ? "Cw" : "Mod");
        // The slider value is twice the percent; setValue emits valueChanged just as a user move
        // would.
        slider(panel)->setValue(static_cast<int>(2 * parts[1].toDouble()));
        const double now = modLevel(*config, TypeB_106, highPower);
        QVERIFY2(!std::isnan(now), qPrintable(move));
        // After each move, Type F 424 must already match Type B 106, so the copy happens per move
        // and not only at the end.
        QCOMPARE(modLevel(*config, TypeF_424, highPower), now);
    }

    QCOMPARE(modLevel(*config, TypeB_106, highPower), modAfter);
    QCOMPARE(indexShown(highPower), indexAfter);
    QCOMPARE(slider("waveAmplitudeWidget" + level + "Mod")->value(), static_cast<int>(2 * modAfter));
    QCOMPARE(modLevel(*config, TypeB_106, !highPower), other);
    // Neither the source nor a copy at the other power level moves.
    QCOMPARE(modLevel(*config, TypeB_212, !highPower), other);
}

// B and F types share the Type B 106 modulation level; A and V types have none of their own here.
void tst_TxPowerSettingsWidget::modulationLevelShared()
{
    for (const NfcType type : COPIED) {
        // Distinct levels per type, written past the setter, so only the binding's copies emit
        // anything.
        modLevel(*m_config, type, true) = 10.0 + static_cast<int>(type);
        modLevel(*m_config, type, false) = 20.0 + static_cast<int>(type);
    }
    for (const NfcType type : UNMODULATED) {
        modLevel(*m_config, type, true) = 30.0;
        modLevel(*m_config, type, false) = 31.0;
    }
    QSignalSpy waveChanges(m_config->waveAmplitudes(),
                           qOverload<NfcType, bool, const SettableEntity *>(&WaveAmplitudes::waveChanged));

    // Binding copies 78.5 and 55.0 into the five copied types at both power levels: 5 × 2 = 10
    // writes.
    bind(*m_config);
    for (const NfcType type : COPIED) {
        QCOMPARE(modLevel(*m_config, type, true), 78.5);
        QCOMPARE(modLevel(*m_config, type, false), 55.0);
    }
    QCOMPARE(waveChanges.count(), 10); // each copy once
    QVERIFY(m_config->updated());

    // A level of a copy changed elsewhere is taken back at once.
    m_config->waveAmplitudes()->wave(TypeB_424, false)->cwMod.setValue(12.0);
    QCOMPARE(modLevel(*m_config, TypeB_424, false), 55.0);

    // 101 half steps is 50.5 %, which reaches only the reduced power copies.
    slider("waveAmplitudeWidgetRpMod")->setValue(101);
    for (const NfcType type : COPIED) {
        QCOMPARE(modLevel(*m_config, type, true), 78.5);
        QCOMPARE(modLevel(*m_config, type, false), 50.5);
    }
    for (const NfcType type : UNMODULATED) {
        QCOMPARE(modLevel(*m_config, type, true), 30.0);
        QCOMPARE(modLevel(*m_config, type, false), 31.0);
    }
}

// A project can hold "nan%"; copying it must end rather than recurse until the stack is gone.
void tst_TxPowerSettingsWidget::nanModulationLevelBinds()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Written past the setter, so nothing reacts until the binding.
    modLevel(*m_config, TypeB_106, true) = nan;
    bind(*m_config);

    for (const NfcType type : COPIED)
        QVERIFY(std::isnan(modLevel(*m_config, type, true)));
    // A NaN level shows 100.0 %, just as a level of 0 does.
    QCOMPARE(indexShown(true), "100.0%");
    // 100 half steps is 50 %; (100 − 50) / 150 = 33.3 %, shown as 33.5 %, and the new level
    // reaches Type F 212.
    slider("waveAmplitudeWidgetHpMod")->setValue(100);
    QCOMPARE(modLevel(*m_config, TypeF_212, true), 50.0);
    QCOMPARE(indexShown(true), "33.5%");
}

void tst_TxPowerSettingsWidget::lpcdAmplitudeRunsNoReaction()
{
    bind(*m_config);
    // Written past the setter: only a refresh would show it.
    m_config->txPowerSettings()->txDpcUpperThreshold = 99;
    modLevel(*m_config, TypeF_212, true) = 11.0;

    // The LPCD amplitude change emits a wave change. The page must neither refresh its controls
    // (the box keeps 35, not 99) nor copy levels again (Type F 212 keeps 11).
    m_config->waveAmplitudes()->cwLpcd()->setValue(55.0);

    QCOMPARE(child<QSpinBox>("upperThresholdBox")->value(), 35);
    QCOMPARE(modLevel(*m_config, TypeF_212, true), 11.0);
    QCOMPARE(modLevel(*m_config, TypeB_106, true), 78.5);
}

void tst_TxPowerSettingsWidget::phaseOffsetShown_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("selected");

    QTest::newRow("last entry") << 63 << 63;
    QTest::newRow("past the list") << 64 << 8;
    // Entries run from 0 to 63, so 64 and −1 both miss, and the selection stays at the 8 of the
    // earlier binding.
    QTest::newRow("negative") << -1 << 8;
}

// A stored offset the list lacks keeps the selection and the field, with a warning per refresh.
void tst_TxPowerSettingsWidget::phaseOffsetShown()
{
    QFETCH(int, stored);
    QFETCH(int, selected);

    auto previous = makeConfig(100.0, 78.5, 70.0, 55.0);
    previous->txPowerSettings()->txPhaseOffset = 8;
    bind(*previous);
    // The earlier binding selects 8, which makes a kept selection visible.
    QCOMPARE(child<QComboBox>("phaseOffsetBox")->currentIndex(), 8);

    m_config->txPowerSettings()->txPhaseOffset = stored;
    const QString warning =
        QStringLiteral("void kvo::ui::TxPowerSettingsWidget::modelLogic() no box value found for %1")
            .arg(stored);
    // An offset in the list must log no warning. Any other offset must log exactly this text,
    // which includes the function signature, so renaming modelLogic changes the expected message.
    if (selected == stored)
        QTest::failOnWarning(QRegularExpression("no box value found"));
    else
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    bind(*m_config);

    QCOMPARE(child<QComboBox>("phaseOffsetBox")->currentIndex(), selected);
    QCOMPARE(m_config->txPowerSettings()->txPhaseOffset, stored);
    QVERIFY(!m_config->updated());
    if (selected == stored)
        QCOMPARE(child<QComboBox>("phaseOffsetBox")->currentText(), QString::fromUtf8("63/fc (354.375°)"));
}

void tst_TxPowerSettingsWidget::phaseOffsetEdit()
{
    bind(*m_config);
    QSignalSpy updates(m_config->txPowerSettings(), &TxPowerSettings::settingsUpdated);
    QSignalSpy corrections(m_config->txPowerSettings(), &TxPowerSettings::correctSettings);

    // Changing the index emits the same signal a user choice would.
    child<QComboBox>("phaseOffsetBox")->setCurrentIndex(8);

    QCOMPARE(m_config->txPowerSettings()->txPhaseOffset, 8);
    QVERIFY(m_config->updated());
    QCOMPARE(updates.count(), 1);
    QCOMPARE(corrections.count(), 1);
}

void tst_TxPowerSettingsWidget::thresholdBinding_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("shownBefore");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");

    // 300 is a threshold the DDPC measurement applies; it must survive the next binding.
    QTest::newRow("upper, measured 300") << "upperThresholdBox" << 35 << 300 << 300;
    QTest::newRow("lower, measured 300") << "lowerThresholdBox" << 25 << 300 << 300;
    // 25000 is the box maximum and is kept as is.
    QTest::newRow("upper, highest") << "upperThresholdBox" << 35 << 25000 << 25000;
    // Above the maximum, the box shows 25000 and the page writes that back.
    QTest::newRow("upper, above") << "upperThresholdBox" << 35 << 30000 << 25000;
    QTest::newRow("lower, above") << "lowerThresholdBox" << 25 << 30000 << 25000;
    // The box showed 25000 already, so it signals nothing; the page still writes it back.
    QTest::newRow("above, box stays") << "upperThresholdBox" << 25000 << 30000 << 25000;
    // Below the minimum, 0 is shown and written back.
    QTest::newRow("lower, negative") << "lowerThresholdBox" << 25 << -5 << 0;
}

// A stored threshold the box cannot show is replaced by the one it shows, quietly: the settings
// emit nothing while the page binds.
void tst_TxPowerSettingsWidget::thresholdBinding()
{
    QFETCH(QString, box);
    QFETCH(int, shownBefore);
    QFETCH(int, stored);
    QFETCH(int, shown);

    const bool upper = box == "upperThresholdBox";
    auto previous = makeConfig(100.0, 78.5, 70.0, 55.0);
    (upper ? previous->txPowerSettings()->txDpcUpperThreshold
           : previous->txPowerSettings()->txDpcLowerThreshold) = shownBefore;
    // The earlier binding puts shownBefore in the box, so rows can test whether the box value
    // changes.
    bind(*previous);
    QCOMPARE(child<QSpinBox>(box)->value(), shownBefore);

    TxPowerSettings *power = m_config->txPowerSettings();
    // A reference to the field under test, so the checks read its value after the binding.
    int32_t &field = upper ? power->txDpcUpperThreshold : power->txDpcLowerThreshold;
    field = stored;
    // The spies start after the direct write, so they count only what the binding emits.
    QSignalSpy updates(power, &TxPowerSettings::settingsUpdated);
    QSignalSpy corrections(power, &TxPowerSettings::correctSettings);
    bind(*m_config);

    QCOMPARE(child<QSpinBox>(box)->value(), shown);
    QCOMPARE(field, shown);
    // The flag is set exactly when the stored value had to be clamped.
    QCOMPARE(m_config->updated(), stored != shown);
    QCOMPARE(updates.count(), 0);
    QCOMPARE(corrections.count(), 0);
    // The other threshold keeps its makeConfig value.
    QCOMPARE(upper ? power->txDpcLowerThreshold : power->txDpcUpperThreshold, upper ? 25 : 35);
}

// The DDPC measurement writes its thresholds through the setter idiom; the page follows.
void tst_TxPowerSettingsWidget::thresholdAppliedElsewhereKept()
{
    bind(*m_config);
    TxPowerSettings *power = m_config->txPowerSettings();
    // setSetting writes through the settings and signals; the boxes show the new values without a
    // new binding.
    setSetting(power, power->txDpcUpperThreshold, 300);
    setSetting(power, power->txDpcLowerThreshold, 24999);
    QCOMPARE(child<QSpinBox>("upperThresholdBox")->value(), 300);
    QCOMPARE(child<QSpinBox>("lowerThresholdBox")->value(), 24999);

    bind(*m_config);
    // Both values lie within 0 to 25000, so binding again keeps them.
    QCOMPARE(power->txDpcUpperThreshold, 300);
    QCOMPARE(power->txDpcLowerThreshold, 24999);
}

void tst_TxPowerSettingsWidget::thresholdEdit()
{
    bind(*m_config);
    TxPowerSettings *power = m_config->txPowerSettings();
    QSignalSpy updates(power, &TxPowerSettings::settingsUpdated);
    QSignalSpy corrections(power, &TxPowerSettings::correctSettings);

    child<QSpinBox>("lowerThresholdBox")->setValue(1234);
    QCOMPARE(power->txDpcLowerThreshold, 1234);
    QCOMPARE(power->txDpcUpperThreshold, 35);
    QVERIFY(m_config->updated());
    QCOMPARE(updates.count(), 1);
    QCOMPARE(corrections.count(), 1);

    // An equal value makes the spin box emit nothing, so no second update follows.
    child<QSpinBox>("lowerThresholdBox")->setValue(1234);
    QCOMPARE(updates.count(), 1);
}

void tst_TxPowerSettingsWidget::bindingTwiceReactsOnce()
{
    // The SIGNAL macro gives the signature string that receiverCount takes.
    const char *updated = SIGNAL(settingsUpdated());
    const int before = receiverCount(m_config->txPowerSettings(), updated);
    bind(*m_config);
    bind(*m_config);
    // Binding the same settings twice adds one receiver, not two.
    QCOMPARE(receiverCount(m_config->txPowerSettings(), updated), before + 1);

    SettableEntity *level = &m_config->waveAmplitudes()->wave(TypeB_106, true)->cwMod;
    QSignalSpy levelChanges(level, &SettableEntity::valueChanged);
    // 120 half steps is CW 60 %; one valueChanged on the level shows a single reaction.
    slider("waveAmplitudeWidgetHpCw")->setValue(120);
    QCOMPARE(levelChanges.count(), 1);
    QCOMPARE(level->value, 47.0); // 60 % CW at a 12.0 % index: 47.14 on the half-percent grid
    QCOMPARE(indexShown(true), "12.0%");
}

// After a new binding the page no longer reacts to the configuration it showed before.
void tst_TxPowerSettingsWidget::rebindingLeavesOldConfiguration()
{
    auto previous = makeConfig(60.0, 49.0, 70.0, 55.0);
    bind(*previous);
    bind(*m_config);

    // Were the page still bound to previous, its level would follow CW 80 to 65.5 at its 10.0 %
    // index.
    previous->waveAmplitudes()->cwHp()->setValue(80.0);
    QCOMPARE(modLevel(*previous, TypeB_106, true), 49.0);
    QCOMPARE(modLevel(*m_config, TypeB_106, true), 78.5);
    // The label still reflects m_config.
    QCOMPARE(indexShown(true), "12.0%");
}

void tst_TxPowerSettingsWidget::singleEnded()
{
    auto *box = child<QCheckBox>("cbSingleEnded");
    const QString tip = box->toolTip();
    // The tooltip is HTML; the plain text check below compares it with the markup stripped.
    QVERIFY(Qt::mightBeRichText(tip));
    QVERIFY(tip.contains("<b>requires hardware modifications</b>"));
    QVERIFY(
        tip.contains(QRegularExpression("<span style=\" font-weight:600;\">Please note, once enabled, no "
                                        "measurement \\(Q-measurement, etc\\) will work anymore.</span>")));
    QTextDocument document;
    document.setHtml(tip);
    QCOMPARE(document.toPlainText(),
             "Enabling this option requires hardware modifications for the chip to perform correctly for "
             "single-ended antenna configuration.\nPlease note, once enabled, no measurement (Q-measurement, "
             "etc) will work anymore.");

    m_config->txPowerSettings()->singleEnded = true;
    bind(*m_config);
    QVERIFY(box->isChecked());
    // Checking the box during binding writes nothing.
    QVERIFY(!m_config->updated());

    // Only a click is the user's choice.
    box->setChecked(false);
    // A programmatic setChecked leaves the field at true.
    QVERIFY(m_config->txPowerSettings()->singleEnded);
    QVERIFY(!m_config->updated());

    QSignalSpy updates(m_config->txPowerSettings(), &TxPowerSettings::settingsUpdated);
    // This click checks the box again; the field is already true, so it emits no update.
    box->click();
    QVERIFY(box->isChecked());
    QVERIFY(m_config->txPowerSettings()->singleEnded);
    // Only this click changes the field, which accounts for the single update.
    box->click();
    QVERIFY(!m_config->txPowerSettings()->singleEnded);
    QVERIFY(m_config->updated());
    QCOMPARE(updates.count(), 1);

    // A refresh leaves the box as the user set it; only a binding sets it.
    box->click();
    // The setting changes and signals, but the box keeps the user's check.
    setSetting(m_config->txPowerSettings(), m_config->txPowerSettings()->singleEnded, false);
    QVERIFY(box->isChecked());
}

// The page outlives a configuration until the next is bound; edits in between reach nothing.
void tst_TxPowerSettingsWidget::editsAfterConfigurationGone()
{
    bind(*m_config);
    m_config.reset();
    // With the configuration deleted, these edits change only the controls.
    child<QSpinBox>("upperThresholdBox")->setValue(77);
    child<QComboBox>("phaseOffsetBox")->setCurrentIndex(5);
    child<QCheckBox>("cbSingleEnded")->click();
    QCOMPARE(child<QSpinBox>("upperThresholdBox")->value(), 77);

    auto config = makeConfig(60.0, 49.0, 70.0, 55.0);
    bind(*config);
    // The new binding overwrites every stray edit: 35, entry 0, and 60 / 49 showing 10.0 %.
    QCOMPARE(child<QSpinBox>("upperThresholdBox")->value(), 35);
    QCOMPARE(child<QComboBox>("phaseOffsetBox")->currentIndex(), 0);
    QCOMPARE(indexShown(true), "10.0%");
    QVERIFY(!config->updated());
}

void tst_TxPowerSettingsWidget::screenshots()
{
    // Without the variable the test is skipped, not failed.
    if (qEnvironmentVariableIsEmpty("KVO_SHOTS"))
        QSKIP("KVO_SHOTS names no folder to save the screenshots in");
    auto config = makeConfig(60.0, 49.0, 70.0, 57.5);
    config->txPowerSettings()->txPhaseOffset = 8;
    bind(*config);
    QCOMPARE(indexShown(true), "10.0%");
    // Reduced power: (70 − 57.5) / 127.5 = 9.8 %, shown as 10.0 %, the same as high power.
    QCOMPARE(indexShown(false), "10.0%");
    m_page->resize(520, 640);
    QVERIFY(saveShot(*m_page, QStringLiteral("tx-power-page")));
}

// QTEST_MAIN supplies main, which creates the application and runs each private slot with init
// before it and cleanup after it.
QTEST_MAIN(tst_TxPowerSettingsWidget)
#include "tst_TxPowerSettingsWidget.moc"
