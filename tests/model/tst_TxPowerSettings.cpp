/*
 * Checks TxPowerSettings and the transmitter section handled by readTxSettings and
 * writeTxSettings. Transmitter_Setting1 carries the general settings and the CW amplitudes, which
 * are stored in WaveAmplitudes, not in TxPowerSettings. Transmitter_Setting2 carries the DPC
 * thresholds, and the per-type objects in both can carry a MillerWidth. init makes a fresh
 * configuration and re-points m_power into it. Read tests call preset first so untouched fields
 * show, and written() serializes the whole section for inspection.
 */
#include "model/KvoConfig.h"
#include "model/ReadNotes.h"
#include "model/TxPowerSettings.h"
#include "model/TxSettingsSection.h"
#include "model/WaveAmplitudes.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kvo::model;

class tst_TxPowerSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void defaults();
    void readSetting1_data();
    void readSetting1();
    void readSetting2_data();
    void readSetting2();
    void writeSettings();
    void readMillerWidth_data();
    void readMillerWidth();
    void setMillerWidth();
    void writeMillerWidth();

private:
    // Values no read below produces, so that an unchanged field shows.
    void preset();
    // Writes the current state of the section into an empty object, so each call reflects the
    // settings at that moment.
    QJsonObject written() const;

    std::unique_ptr<KvoConfig> m_config;

    ReadNotes m_notes; // of the steps called directly
    // A child of m_config, so it is destroyed with it; init fetches it again for each test.
    TxPowerSettings *m_power = nullptr;
};

namespace {

// Collects every type name in the value order of nfcTypeMap; these are the member keys of the
// per-type objects in the written JSON.
QStringList typeNames()
{
    QStringList names;
    for (const QByteArray &name : nfcTypeMap)
        names << QString::fromLatin1(name);
    return names;
}

} // namespace

void tst_TxPowerSettings::init()
{
    m_config = std::make_unique<KvoConfig>();
    m_power = m_config->txPowerSettings();
}

void tst_TxPowerSettings::preset()
{
    // singleEnded is set to true so that a read can be seen clearing it. Phase offset 63 and mode
    // Low are values no row sets.
    m_power->singleEnded = true;
    m_power->txPhaseOffset = 63;
    m_power->powerAmplifierMode = PowerAmplifierMode::Low;
    m_power->maxAntennaVoltage = 99;
    m_power->txDpcUpperThreshold = 99;
    m_power->txDpcLowerThreshold = 98;
    // The Hp and Rp amplitudes live in WaveAmplitudes; Setting1's AmplitudeHp and AmplitudeRp keys
    // are read into these entities.
    m_config->waveAmplitudes()->cwHp()->value = 99.0;
    m_config->waveAmplitudes()->cwRp()->value = 98.0;
}

QJsonObject tst_TxPowerSettings::written() const
{
    QJsonObject content;
    writeTxSettings(*m_config, content);
    return content;
}

void tst_TxPowerSettings::defaults()
{
    QCOMPARE(m_power->parent(), m_config.get());
    // No type has a Miller width entry until one is set.
    QVERIFY(m_power->millerWidth().isEmpty());
    QCOMPARE(m_power->singleEnded, false);
    QCOMPARE(m_power->txPhaseOffset, 0);
    QCOMPARE(m_power->powerAmplifierMode, PowerAmplifierMode::Standard);
    QCOMPARE(m_power->txDpcUpperThreshold, 0);
    QCOMPARE(m_power->txDpcLowerThreshold, 0);
    QCOMPARE(m_power->maxAntennaVoltage, 0);
}

void tst_TxPowerSettings::readSetting1_data()
{
    QTest::addColumn<QJsonObject>("setting");
    QTest::addColumn<bool>("singleEnded");
    QTest::addColumn<int32_t>("phaseOffset");
    QTest::addColumn<PowerAmplifierMode>("mode");
    QTest::addColumn<int32_t>("maxVoltage");
    QTest::addColumn<double>("amplitudeHp");
    QTest::addColumn<double>("amplitudeRp");
    const auto low = PowerAmplifierMode::Low;
    // The phase offset "8/fc" parses to 8, the mode name is lowercase, and amplitudes are
    // percentages that may have decimals.
    QTest::newRow("every key") << QJsonObject{{"Single_Ended", true},         {"TxPhaseOffset", "8/fc"},
                                              {"PowerAmplifierMode", "high"}, {"MaxAntennaVoltage", "45"},
                                              {"AmplitudeHp", "100%"},        {"AmplitudeRp", "70.5%"}}
                               << true << 8 << PowerAmplifierMode::High << 45 << 100.0 << 70.5;
    // Unlike the other keys, a missing Single_Ended is not kept: the preset true becomes false.
    QTest::newRow("no Single_Ended clears it")
        << QJsonObject{{"MaxAntennaVoltage", "45"}} << false << 63 << low << 45 << 99.0 << 98.0;
    // Only a JSON boolean true sets the flag; the text "true" clears it.
    QTest::newRow("Single_Ended as text clears it")
        << QJsonObject{{"Single_Ended", "true"}} << false << 63 << low << 99 << 99.0 << 98.0;
    // The "/fc" suffix is optional, but it is matched case-sensitively, so "8/FC" is rejected and
    // the offset keeps 63.
    QTest::newRow("phase offset without unit")
        << QJsonObject{{"TxPhaseOffset", "8"}} << false << 8 << low << 99 << 99.0 << 98.0;
    QTest::newRow("phase offset unit in other case")
        << QJsonObject{{"TxPhaseOffset", "8/FC"}} << false << 63 << low << 99 << 99.0 << 98.0;
    // Mode names are matched exactly in lowercase; "High" and "turbo" in the next rows leave the
    // preset Low.
    QTest::newRow("mode standard") << QJsonObject{{"PowerAmplifierMode", "standard"}} << false << 63
                                   << PowerAmplifierMode::Standard << 99 << 99.0 << 98.0;
    QTest::newRow("mode in other case is unknown")
        << QJsonObject{{"PowerAmplifierMode", "High"}} << false << 63 << low << 99 << 99.0 << 98.0;
    QTest::newRow("unknown mode keeps the mode")
        << QJsonObject{{"PowerAmplifierMode", "turbo"}} << false << 63 << low << 99 << 99.0 << 98.0;
    // "45V" is rejected because the voltage takes no unit, and "abc%" keeps 99. "70" is accepted
    // without a percent sign.
    QTest::newRow("bad voltage and amplitudes")
        << QJsonObject{{"MaxAntennaVoltage", "45V"}, {"AmplitudeHp", "abc%"}, {"AmplitudeRp", "70"}} << false
        << 63 << low << 99 << 99.0 << 70.0;
}

void tst_TxPowerSettings::readSetting1()
{
    QFETCH(QJsonObject, setting);
    QFETCH(bool, singleEnded);
    QFETCH(int32_t, phaseOffset);
    QFETCH(PowerAmplifierMode, mode);
    QFETCH(int32_t, maxVoltage);
    QFETCH(double, amplitudeHp);
    QFETCH(double, amplitudeRp);
    preset();

    readTxSettings(QJsonObject{{"Transmitter_Setting1", setting}}, *m_config, m_notes);
    QCOMPARE(m_power->singleEnded, singleEnded);
    QCOMPARE(m_power->txPhaseOffset, phaseOffset);
    QCOMPARE(m_power->powerAmplifierMode, mode);
    QCOMPARE(m_power->maxAntennaVoltage, maxVoltage);
    QCOMPARE(m_config->waveAmplitudes()->cwHp()->value, amplitudeHp);
    QCOMPARE(m_config->waveAmplitudes()->cwRp()->value, amplitudeRp);
}

void tst_TxPowerSettings::readSetting2_data()
{
    QTest::addColumn<QJsonObject>("setting");
    QTest::addColumn<int32_t>("upper");
    QTest::addColumn<int32_t>("lower");
    QTest::newRow("both thresholds") << QJsonObject{{"Tx_DPC_Upper_Threshold", "35"},
                                                    {"Tx_DPC_Lower_Threshold", "-25"}}
                                     << 35 << -25;
    // "3.5" is not an integer and 25 is a JSON number rather than text, so both thresholds keep
    // their presets of 99 and 98.
    QTest::newRow("bad thresholds are skipped")
        << QJsonObject{{"Tx_DPC_Upper_Threshold", "3.5"}, {"Tx_DPC_Lower_Threshold", 25}} << 99 << 98;
    // The fixed keys are not settings; whatever they hold changes nothing.
    QTest::newRow("fixed keys ignored")
        << QJsonObject{{"Tx_Dynamic_Power_Control_Enable", "1"}, {"Tx_DPC_AverageIdx", "7"}} << 99 << 98;
}

void tst_TxPowerSettings::readSetting2()
{
    QFETCH(QJsonObject, setting);
    QFETCH(int32_t, upper);
    QFETCH(int32_t, lower);
    preset();
    // Counts one signal for each threshold whose value actually changed.
    QSignalSpy changed(m_power, &TxPowerSettings::settingsUpdated);

    readTxSettings(QJsonObject{{"Transmitter_Setting2", setting}}, *m_config, m_notes);
    QCOMPARE(m_power->txDpcUpperThreshold, upper);
    QCOMPARE(m_power->txDpcLowerThreshold, lower);
    // Reduced power only: the general settings of Setting1 are untouched.
    QCOMPARE(m_power->singleEnded, true);
    // The both-thresholds row changes both values and expects 2 signals. The other rows keep the
    // presets and expect 0.
    QCOMPARE(changed.count(), int(upper != 99) + int(lower != 98));
}

void tst_TxPowerSettings::writeSettings()
{
    preset();
    // High is chosen so the test can check that the mode is written as lowercase "high".
    m_power->powerAmplifierMode = PowerAmplifierMode::High;
    const QJsonObject content = written();
    // QJsonObject keys come out sorted. The write always produces five members, including ICD,
    // LPCD and Waveform, which this test does not set.
    QCOMPARE(content.keys(), QStringList({"Transmitter_ICD", "Transmitter_LPCD", "Transmitter_Setting1",
                                          "Transmitter_Setting2", "Transmitter_Waveform"}));

    QJsonObject setting1 = content.value("Transmitter_Setting1").toObject();
    QStringList types = typeNames();
    for (const QString &type : types) {
        // take removes each per-type object so that the rest compares against the general keys
        // alone. Every type object carries DeQEnabled false and TuneDACVal "0".
        const QJsonObject object = setting1.take(type).toObject();
        QCOMPARE(object.value("DeQEnabled"), QJsonValue(false));
        QCOMPARE(object.value("TuneDACVal"), QJsonValue("0"));
    }
    // Preset values are written back as text with units: "%" on amplitudes, "/fc" on the phase
    // offset, and a bare voltage. 99.0 is written as "99%".
    QCOMPARE(setting1, (QJsonObject{{"AmplitudeHp", "99%"},
                                    {"AmplitudeRp", "98%"},
                                    {"Single_Ended", true},
                                    {"TxPhaseOffset", "63/fc"},
                                    {"PowerAmplifierMode", "high"},
                                    {"MaxAntennaVoltage", "99"}}));

    QJsonObject setting2 = content.value("Transmitter_Setting2").toObject();
    for (const QString &type : types) {
        // Setting2 per-type objects hold exactly CwMod and Waveshaping in sorted order.
        const QStringList keys = setting2.take(type).toObject().keys();
        QCOMPARE(keys, QStringList({"CwMod", "Waveshaping"}));
    }
    // Enable is written as an empty string and AverageIdx as "3". Only the two thresholds come
    // from the settings.
    QCOMPARE(setting2, (QJsonObject{{"Tx_Dynamic_Power_Control_Enable", ""},
                                    {"Tx_DPC_Upper_Threshold", "99"},
                                    {"Tx_DPC_Lower_Threshold", "98"},
                                    {"Tx_DPC_AverageIdx", "3"}}));

    // The fixed values of Setting2 do not come from the file that was read.
    readTxSettings(QJsonObject{{"Transmitter_Setting2", QJsonObject{{"Tx_Dynamic_Power_Control_Enable", "1"},
                                                                    {"Tx_DPC_AverageIdx", "7"}}}},
                   *m_config, m_notes);
    // Even after reading "1" and "7", the fixed keys come out unchanged.
    setting2 = written().value("Transmitter_Setting2").toObject();
    QCOMPARE(setting2.value("Tx_Dynamic_Power_Control_Enable"), QJsonValue(""));
    QCOMPARE(setting2.value("Tx_DPC_AverageIdx"), QJsonValue("3"));
}

void tst_TxPowerSettings::readMillerWidth_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QJsonValue>("width");
    QTest::addColumn<int>("expected");
    const QString setting1 = QStringLiteral("Transmitter_Setting1");
    const QString setting2 = QStringLiteral("Transmitter_Setting2");
    // "300" wraps to an 8-bit value: 300 - 256 = 44.
    QTest::newRow("38") << setting1 << QJsonValue("38") << 38;
    QTest::newRow("300 keeps low 8 bits") << setting1 << QJsonValue("300") << 44;
    // Unlike the other Setting1 keys, a present but unparsable width becomes 0 instead of keeping
    // the old value.
    QTest::newRow("not a number gives 0") << setting1 << QJsonValue("abc") << 0;
    // A JSON number is not read as a width and also gives 0.
    QTest::newRow("JSON number gives 0") << setting1 << QJsonValue(38) << 0;
    QTest::newRow("null counts as present") << setting1 << QJsonValue() << 0;
    QTest::newRow("past 32 bits gives 0") << setting1 << QJsonValue("4294967296") << 0;
    // The key is read from Setting2's per-type objects as well, although writeMillerWidth shows it
    // is written only to Setting1.
    QTest::newRow("read from Setting2 too") << setting2 << QJsonValue("19") << 19;
}

void tst_TxPowerSettings::readMillerWidth()
{
    QFETCH(QString, setting);
    QFETCH(QJsonValue, width);
    QFETCH(int, expected);
    // Starts at 7 so that rows expecting 0 show the key was read and not skipped.
    m_power->setMillerWidth(TypeA_212, 7);

    const QJsonObject typeObject{{"MillerWidth", width}};
    readTxSettings(QJsonObject{{setting, QJsonObject{{"TypeA_212", typeObject}}}}, *m_config, m_notes);
    QCOMPARE(int(m_power->millerWidth(TypeA_212)), expected);

    // A type object without the key leaves the width alone.
    readTxSettings(QJsonObject{{setting, QJsonObject{{"TypeA_212", QJsonObject{{"CwMod", "5%"}}}}}},
                   *m_config, m_notes);
    QCOMPARE(int(m_power->millerWidth(TypeA_212)), expected);
}

// Like every setter: only a change is stored, it marks the configuration and is announced.
void tst_TxPowerSettings::setMillerWidth()
{
    QSignalSpy corrected(m_power, &TxPowerSettings::correctSettings);
    QSignalSpy changed(m_power, &TxPowerSettings::settingsUpdated);

    // An absent entry counts as 0, so setting 0 adds no entry, emits no signal and leaves the
    // configuration unmarked.
    m_power->setMillerWidth(TypeA_106, 0);
    QVERIFY(m_power->millerWidth().isEmpty());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_config->updated(), false);

    // A real change adds the entry and emits correctSettings and settingsUpdated once each.
    m_power->setMillerWidth(TypeA_106, 5);
    QCOMPARE(m_power->millerWidth(), (QMap<NfcType, uint8_t>{{TypeA_106, 5}}));
    QCOMPARE(corrected.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_config->updated(), true);

    // Repeating the same value changes nothing, so the count stays at 1.
    m_power->setMillerWidth(TypeA_106, 5);
    QCOMPARE(changed.count(), 1);

    // A copy taken before a change keeps what it saw.
    const QMap<NfcType, uint8_t> before = m_power->millerWidth();
    // Going back to 0 keeps the key with value 0 rather than removing it, unlike the first call
    // above. The change still counts as a change.
    m_power->setMillerWidth(TypeA_106, 0);
    QCOMPARE(before.value(TypeA_106), uint8_t(5));
    QCOMPARE(m_power->millerWidth(TypeA_106), uint8_t(0));
    QVERIFY(m_power->millerWidth().contains(TypeA_106));
    QCOMPARE(changed.count(), 2);
}

void tst_TxPowerSettings::writeMillerWidth()
{
    // Nothing has been set yet, so no Setting1 type object may carry MillerWidth.
    for (const QString &type : typeNames())
        QVERIFY(!written().value("Transmitter_Setting1")[type].toObject().contains("MillerWidth"));

    m_power->setMillerWidth(TypeA_106, 38);
    m_power->setMillerWidth(TypeA_212, 19);
    m_power->setMillerWidth(TypeA_424, 9);
    m_power->setMillerWidth(TypeA_848, 4);
    // A 0 on an absent entry adds nothing, as setMillerWidth shows, so TypeB_106 must not be
    // written.
    m_power->setMillerWidth(TypeB_106, 0);
    const QJsonObject content = written();
    const QJsonObject setting1 = content.value("Transmitter_Setting1").toObject();
    QStringList withWidth;
    for (const QString &type : typeNames()) {
        if (setting1.value(type).toObject().contains("MillerWidth"))
            withWidth << type + '=' + setting1.value(type)["MillerWidth"].toString();
        QVERIFY(!content.value("Transmitter_Setting2")[type].toObject().contains("MillerWidth"));
    }
    // Entries come out in typeNames order, and only the four nonzero widths appear.
    QCOMPARE(withWidth, QStringList({"TypeA_106=38", "TypeA_212=19", "TypeA_424=9", "TypeA_848=4"}));
}

QTEST_GUILESS_MAIN(tst_TxPowerSettings)
#include "tst_TxPowerSettings.moc"
