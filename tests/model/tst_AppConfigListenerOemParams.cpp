/*
 * Runs the SectionTest checks on the "AppConfigListenerOemParams" section, whose values the file
 * holds as hexadecimal text. Bytes are written as two upper-case digits, flags as "00" or "01",
 * and IcOverpowerThreshold as four digits for its 16 bits. It also checks the "ListenerSettings"
 * member, which the reader only looks for and the configuration never keeps. A project file is
 * loaded and saved through ProjectFile as well. An absent section is reported only in the log,
 * through warnings that begin with the reader function's signature.
 */
#include "model/AppConfigListenerOemParams.h"
#include "model/KvoConfig.h"
#include "model/ProjectFile.h"

#include "model/SectionTest.h"

#include <QJsonArray>
#include <QTest>

using namespace kvo::model;
using namespace kvo::test;

class tst_AppConfigListenerOemParams : public SectionTest
{
    Q_OBJECT
protected:
    QLatin1StringView section() const override { return QLatin1StringView("AppConfigListenerOemParams"); }
    const SectionFields &fields() const override;

private slots:
    void lenientValues_data() override;
    void missingSection_data() override;
    void emptySectionSavedAsZeros();
    void listenerSettings_data();
    void listenerSettings();
    void projectFilePassesThrough();
};

namespace {

const QLatin1StringView LISTENER("ListenerSettings");
// ignoreMessage and failOnWarning compare the whole message, so the reader's function signature is
// part of each expected text.
const QString WARNING_PREFIX =
    QStringLiteral("void kvo::model::KvoJsonReader::readWLCSpecificSettings(const QJsonObject&) const ");
const QString OEM_WARNING = WARNING_PREFIX + QStringLiteral("WLC listener OEM parameter config not present!");

using S = AppConfigListenerOemParams;

template <auto member> QVariant get(const KvoConfig &config)
{
    return fieldVariant(config.appConfigListenerOemParams()->*member);
}

} // namespace

const SectionFields &tst_AppConfigListenerOemParams::fields() const
{
    // Every byte value differs from the others and from 0, so a key that lands in the wrong field,
    // or in none, changes the compared list. Flags use "01" and read as true.
    static const SectionFields table{
        {"ChargeCurrent", "10", 0x10, get<&S::chargeCurrent>},
        {"ChargeCurrentCold", "15", 0x15, get<&S::chargeCurrentCold>},
        {"ChargeCurrentHot", "1A", 0x1A, get<&S::chargeCurrentHot>},
        {"TerminationCurrent", "1F", 0x1F, get<&S::terminationCurrent>},
        {"TrickleChargeVoltage", "24", 0x24, get<&S::trickleChargeVoltage>},
        {"TerminationVoltage", "29", 0x29, get<&S::terminationVoltage>},
        {"TerminationVoltageCold", "2E", 0x2E, get<&S::terminationVoltageCold>},
        {"TerminationVoltageHot", "33", 0x33, get<&S::terminationVoltageHot>},
        {"RechargeVoltage", "38", 0x38, get<&S::rechargeVoltage>},
        {"UnderVoltageLockout", "01", true, get<&S::underVoltageLockout>},
        {"DeadBatteryDetection", "01", true, get<&S::deadBatteryDetection>},
        {"ChargerEnable", "01", true, get<&S::chargerEnable>},
        {"PowerRegulationLoop", "4C", 0x4C, get<&S::powerRegulationLoop>},
        {"TrickleChargeSupplyCurrent", "51", 0x51, get<&S::trickleChargeSupplyCurrent>},
        {"NtcMode", "56", 0x56, get<&S::ntcMode>},
        {"NtcBeta", "5B", 0x5B, get<&S::ntcBeta>},
        {"VddcHighThreshold", "60", 0x60, get<&S::vddcHighThreshold>},
        {"VddcLowThreshold", "65", 0x65, get<&S::vddcLowThreshold>},
        {"VdBatOffsetHigh", "6A", 0x6A, get<&S::vdBatOffsetHigh>},
        {"VdBatOffsetLow", "6F", 0x6F, get<&S::vdBatOffsetLow>},
        {"HostWptDurationInt", "74", 0x74, get<&S::hostWptDurationInt>},
        {"HostWptDurationIntForce", "01", true, get<&S::hostWptDurationIntForce>},
        {"AdjWptDurationInt", "7E", 0x7E, get<&S::adjWptDurationInt>},
        {"TcmWptDurationInt", "83", 0x83, get<&S::tcmWptDurationInt>},
        {"CcmWptDurationInt", "88", 0x88, get<&S::ccmWptDurationInt>},
        {"CvmWptDurationInt", "8D", 0x8D, get<&S::cvmWptDurationInt>},
        {"TcmTimeout", "92", 0x92, get<&S::tcmTimeout>},
        {"CcmTimeout", "97", 0x97, get<&S::ccmTimeout>},
        {"CvmTimeout", "9C", 0x9C, get<&S::cvmTimeout>},
        {"Gpio1Configuration", "A1", 0xA1, get<&S::gpio1Configuration>},
        {"Gpio0Configuration", "A6", 0xA6, get<&S::gpio0Configuration>},
        {"CapWtInt", "AB", 0xAB, get<&S::capWtInt>},
        {"I2cAddress", "B0", 0xB0, get<&S::i2cAddress>},
        {"IrqPolarity", "B5", 0xB5, get<&S::irqPolarity>},
        {"SmMinPressTime", "BA", 0xBA, get<&S::smMinPressTime>},
        {"VdMcuMode", "BF", 0xBF, get<&S::vdMcuMode>},
        {"VdMcuLdoSel", "C4", 0xC4, get<&S::vdMcuLdoSel>},
        {"VdSysEn", "01", true, get<&S::vdSysEn>},
        {"EnableChargingDuringCommunication", "01", true, get<&S::enableChargingDuringCommunication>},
        {"VdSysGuardTime", "D3", 0xD3, get<&S::vdSysGuardTime>},
        {"ResistiveMod", "D8", 0xD8, get<&S::resistiveMod>},
        {"ResistiveSet", "DD", 0xDD, get<&S::resistiveSet>},
        {"IcOverpowerThreshold", "ABCD", 0xABCD, get<&S::icOverpowerThreshold>},
        {"WlcCapRecord", "01", true, get<&S::wlcCapRecord>},
        {"WptReqSel", "EC", 0xEC, get<&S::wptReqSel>},
        {"NtcThresholdOffsetHot", "F1", 0xF1, get<&S::ntcThresholdOffsetHot>},
        {"NtcThresholdOffsetCold", "F6", 0xF6, get<&S::ntcThresholdOffsetCold>},
    };
    return table;
}

void tst_AppConfigListenerOemParams::lenientValues_data()
{
    addLenientColumns();
    const auto row = [](const char *name, const char *key, const QJsonValue &value, const QVariant &expected,
                        const char *written) {
        // Each row sets one key alone and checks both the field and the text a save writes for it.
        QTest::newRow(name) << QJsonObject{{key, value}} << key << expected << QJsonValue(written);
    };
    row("lower-case digits", "ChargeCurrent", "af", 0xAF, "AF");
    // "1A5" is 0x1A5; a byte field keeps 0xA5 and saves "A5".
    row("three digits keep the low byte", "NtcBeta", "1A5", 0xA5, "A5");
    row("one digit", "I2cAddress", "7", 7, "07");
    // Any non-zero flag reads as true and saves as "01".
    row("flag 02", "ChargerEnable", "02", true, "01");
    row("flag 00", "VdSysEn", "00", false, "00");
    row("16-bit value of two digits", "IcOverpowerThreshold", "00", 0, "0000");
    // 0x12345 keeps its low 16 bits, 0x2345, written with four digits.
    row("16-bit value keeps its low 16 bits", "IcOverpowerThreshold", "12345", 0x2345, "2345");
    row("not base 16", "TerminationVoltage", "zz", 0, "00");
    // 0x1FFFFFFFF needs 33 bits and is not read, leaving 0 as text that is not hexadecimal does.
    row("beyond 32 bits", "TerminationVoltage", "1FFFFFFFF", 0, "00");
    // A JSON number is not read at all; only text is.
    row("a JSON number", "TcmTimeout", 16, 0, "00");
}

// The user does not hear of it; the log does.
void tst_AppConfigListenerOemParams::missingSection_data()
{
    addMissingColumns();
    QTest::newRow("missing") << QJsonValue() << QString() << OEM_WARNING;
    QTest::newRow("empty object") << QJsonValue(QJsonObject()) << QString() << OEM_WARNING;
}

// The next save writes every key with zeros, the 16-bit one with four.
void tst_AppConfigListenerOemParams::emptySectionSavedAsZeros()
{
    // An empty section still logs the missing-config warning, which ignoreMessage expects.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(OEM_WARNING));
    const auto config = readSection(section(), QJsonObject());
    QVERIFY(config);

    QJsonObject zeros;
    for (const SectionField &field : fields())
        zeros.insert(QLatin1String(field.key), QStringLiteral("00"));
    // Inserting an existing key replaces it, so the one 16-bit field ends with four zeros while
    // the other 46 keep two.
    zeros.insert(QLatin1String("IcOverpowerThreshold"), QStringLiteral("0000"));
    QCOMPARE(writtenSection(*config, section()), zeros);
}

void tst_AppConfigListenerOemParams::listenerSettings_data()
{
    QTest::addColumn<QJsonValue>("member");
    QTest::addColumn<bool>("warns");
    QTest::newRow("missing") << QJsonValue() << true;
    QTest::newRow("empty object") << QJsonValue(QJsonObject()) << true;
    QTest::newRow("not an object") << QJsonValue(QJsonArray{1}) << true;
    QTest::newRow("a charge-load sequence")
        << QJsonValue(QJsonObject{{"ChargeLoadSequence", QJsonArray{QJsonObject{{"Current", "0A"}}}}})
        << false;
}

// Nothing of the listener settings enters the configuration: a save always writes an empty
// charge-load sequence.
void tst_AppConfigListenerOemParams::listenerSettings()
{
    QFETCH(QJsonValue, member);
    QFETCH(bool, warns);
    const QString warning = WARNING_PREFIX + QStringLiteral("WLC Listener config not present!");
    // When the member has content, the same warning must not appear, and failOnWarning fails the
    // test if it does.
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    else
        QTest::failOnWarning(qPrintable(warning));
    QString text;
    const auto config = readSection(LISTENER, member, &text);
    QVERIFY(config);
    QCOMPARE(text, QString());
    // Whatever the member held, the save writes the listener section with an empty sequence.
    QCOMPARE(writtenSection(*config, LISTENER), QJsonObject({{"ChargeLoadSequence", QJsonArray()}}));
}

// A project file with listener values as other tools write them loads without a warning and
// is saved back in this tool's form.
void tst_AppConfigListenerOemParams::projectFilePassesThrough()
{
    // Any warning mentioning WLC fails the test, which covers both the listener and the OEM
    // warnings.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("WLC")));
    QString text;
    bool upgraded = true;
    const std::unique_ptr<KvoConfig> config =
        ProjectFile::load(QStringLiteral(KVO_TEST_DATA_DIR "/app-wlc-passthrough.vltmox"), text,
                          QStringLiteral("MOX"), upgraded, true);
    QVERIFY2(config, qPrintable(text));
    QCOMPARE(config->appConfigListenerOemParams()->chargeCurrent, 0xAF);

    // QTemporaryDir removes the directory and the saved file when it goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("saved.vltmox"));
    QVERIFY(ProjectFile::save(*config, path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject main = QJsonDocument::fromJson(file.readAll()).object().value("kvo-config").toObject();
    const QJsonObject oem = main.value(section()).toObject();
    // 47 is the number of keys in the table, so the save writes each of them and no other.
    QCOMPARE(oem.size(), 47);
    QCOMPARE(oem.value("ChargeCurrent"), QJsonValue("AF"));
    QCOMPARE(oem.value("ChargerEnable"), QJsonValue("01"));
    QCOMPARE(oem.value("IcOverpowerThreshold"), QJsonValue("0000"));
    QCOMPARE(oem.value("NtcBeta"), QJsonValue("A5"));
    QCOMPARE(oem.value("TerminationVoltage"), QJsonValue("00"));
    QCOMPARE(oem.value("WlcCapRecord"), QJsonValue("00"));
    // The listener member is saved in this tool's form with an empty sequence, as listenerSettings
    // expects.
    QCOMPARE(main.value(LISTENER), QJsonValue(QJsonObject({{"ChargeLoadSequence", QJsonArray()}})));
}

QTEST_GUILESS_MAIN(tst_AppConfigListenerOemParams)
#include "tst_AppConfigListenerOemParams.moc"
