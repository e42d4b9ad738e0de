/*
 * Tests the configuration upgrade steps in two ways. One test reads a stored 1.2.4 project through
 * KvoJsonReader::readJsonVerifyVersion and compares every member with a stored expected result.
 * The other runs each step from autoUpgradeRules() on its own against a table of small JSON
 * objects. That test checks the returned object, the notes the step appends to text already
 * collected, and that the caller's input object is left as it was. Two helpers supply the objects:
 * one loads the "kvo-config" object from a test data file, the other parses inline JSON.
 */
#include "model/KvoJsonReader.h"
#include "model/KvoJsonUpgraders.h"

#include <QTest>

using namespace kvo::model;

class tst_KvoJsonUpgraders : public QObject
{
    Q_OBJECT
private slots:
    void fullChain();
    void steps_data();
    void steps();
};

namespace {

// Returns an empty object when the file cannot be opened or holds no "kvo-config" object, so
// callers check isEmpty() to tell a missing fixture from a real result.
QJsonObject mainOf(const QString &file)
{
    QFile in(QStringLiteral(KVO_TEST_DATA_DIR "/") + file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(in.readAll()).object().value(QLatin1String("kvo-config")).toObject();
}

// A typo in a table entry stops the whole run through qFatal, instead of letting the row compare
// against an empty object.
QJsonObject json(const char *text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad JSON in test table: %s", text);
    return document.object();
}

// The notes of every step in chain order, concatenated; the 1.5.0 line starts with "- " just as
// the 1.4.0 row in the step table expects.
const QString CHAIN_NOTES =
    QStringLiteral("Upgrading to version 1.2.5\n"
                   "Upgrading to version 1.2.6\n"
                   "Upgrading to version 1.3.0\n"
                   "- Added default value for Active Load Modulation and Modulation Amplitude.\n"
                   "Upgrading to version 1.4.0\n"
                   "- Upgrading to version 1.5.0\n");

} // namespace

// A 1.2.4 file passes through all five steps in the reader's loop; every member the steps do
// not touch arrives unchanged.
void tst_KvoJsonUpgraders::fullChain()
{
    QJsonObject main = mainOf(QStringLiteral("upgrade-1.2.4.vltmox"));
    QVERIFY(!main.isEmpty());
    QString text;
    bool upgraded = false;
    // The reader runs the steps in a loop, and the resulting text is the header line about the
    // older version followed by all step notes and one more newline.
    QVERIFY(KvoJsonReader().readJsonVerifyVersion(main, text, upgraded, true));

    QVERIFY(upgraded);
    QCOMPARE(text, QStringLiteral("Loaded configuration was created with an older version of the product: "
                                  "KVO7xxK MOX Config Tool v1.2.4\n") +
                       CHAIN_NOTES + QLatin1Char('\n'));
    const QJsonObject expected = mainOf(QStringLiteral("upgrade-1.2.4-to-1.5.0.json"));
    QVERIFY(!expected.isEmpty());
    // Comparing key by key makes a failure name the key that differs; the key lists are compared
    // afterwards because this loop never looks at members only main has.
    for (const QString &key : expected.keys())
        QVERIFY2(main.value(key) == expected.value(key), qPrintable(key));
    QCOMPARE(main.keys(), expected.keys());
}

void tst_KvoJsonUpgraders::steps_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QJsonObject>("input");
    QTest::addColumn<QJsonObject>("expected");
    QTest::addColumn<QString>("notes");
    // The 1.2.6 step appends the same note whatever it changes, so all its rows share this text.
    const QString note126 = QStringLiteral("Upgrading to version 1.3.0\n- Added default value for Active "
                                           "Load Modulation and Modulation Amplitude.\n");

    QTest::newRow("1.2.4 version only")
        << "1.2.4" << json(R"({"ConfigToolVersion": "1.2.4", "Other": [1]})")
        << json(R"({"ConfigToolVersion": "1.2.5", "Other": [1]})") << "Upgrading to version 1.2.5\n";
    QTest::newRow("1.2.5 version only")
        << "1.2.5" << json(R"({"ConfigToolVersion": "1.2.5"})") << json(R"({"ConfigToolVersion": "1.2.6"})")
        << "Upgrading to version 1.2.6\n";

    // The card mode value splits as CwModRp = CwMod and CwModHp = CwMod + (AmplitudeHp −
    // AmplitudeRp): 50 + (90 − 70) = 70. ALM_PowerAverage 9 and ALM_PowerThreshold 4 are
    // overwritten with 3 and 0, while a PowerAmplifierMode that is already set stays.
    QTest::newRow("1.2.6 keeps a power amplifier mode") << "1.2.6" << json(R"({"ConfigToolVersion": "1.2.6",
                    "TX_settings": [{"Transmitter_Setting1": {"AmplitudeHp": "90%", "AmplitudeRp": "70%",
                                                              "PowerAmplifierMode": "high"}}],
                    "CardMode_settings": [{"CwMod": "50%", "ALM_PowerAverage": "9", "ALM_PowerThreshold": "4"}]})")
                                                        << json(R"({"ConfigToolVersion": "1.3.0",
                    "TX_settings": [{"Transmitter_Setting1": {"AmplitudeHp": "90%", "AmplitudeRp": "70%",
                                                              "PowerAmplifierMode": "high"}}],
                    "CardMode_settings": [{"CwModHp": "70%", "CwModRp": "50%",
                                           "ALM_PowerAverage": "3", "ALM_PowerThreshold": "0"}]})")
                                                        << note126;
    // The same rule with fractions: 47.25 + (92.5 − 70) = 69.75. With no version member in the
    // input the step still writes 1.3.0, and a missing PowerAmplifierMode becomes "standard".
    QTest::newRow("1.2.6 fractional percentages")
        << "1.2.6"
        << json(R"({"TX_settings": [{"Transmitter_Setting1": {"AmplitudeHp": "92.5%", "AmplitudeRp": "70%"}}],
                    "CardMode_settings": [{"CwMod": "47.25%"}]})")
        << json(R"({"ConfigToolVersion": "1.3.0",
                    "TX_settings": [{"Transmitter_Setting1": {"AmplitudeHp": "92.5%", "AmplitudeRp": "70%",
                                                              "PowerAmplifierMode": "standard"}}],
                    "CardMode_settings": [{"CwModHp": "69.75%", "CwModRp": "47.25%",
                                           "ALM_PowerAverage": "3", "ALM_PowerThreshold": "0"}]})")
        << note126;
    // When the first TX_settings entry has no Transmitter_Setting1, the step creates one holding
    // only the mode.
    QTest::newRow("1.2.6 creates the first transmitter setting")
        << "1.2.6" << json(R"({"TX_settings": [{"Transmitter_LPCD": {"Threshold": "8"}}]})")
        << json(R"({"ConfigToolVersion": "1.3.0",
                    "TX_settings": [{"Transmitter_LPCD": {"Threshold": "8"},
                                     "Transmitter_Setting1": {"PowerAmplifierMode": "standard"}}]})")
        << note126;
    // With no amplitudes the difference counts as 0, so both card mode values equal CwMod.
    QTest::newRow("1.2.6 without transmitter amplitudes")
        << "1.2.6" << json(R"({"TX_settings": [], "CardMode_settings": [{"CwMod": "40%"}]})")
        << json(R"({"ConfigToolVersion": "1.3.0", "TX_settings": [],
                    "CardMode_settings": [{"CwModHp": "40%", "CwModRp": "40%",
                                           "ALM_PowerAverage": "3", "ALM_PowerThreshold": "0"}]})")
        << note126;
    // An empty CardMode_settings array stays empty, and no ALM defaults are added.
    QTest::newRow("1.2.6 without card mode")
        << "1.2.6" << json(R"({"CardMode_settings": []})")
        << json(R"({"ConfigToolVersion": "1.3.0", "CardMode_settings": []})") << note126;

    // ICD loses AverageIdx and Gain, and LPCD loses AveragingIdx and Gain but keeps AverageIdx.
    // Both get GainCalibrationThreshold 50, and their other members and an existing
    // MaxAntennaVoltage are kept.
    QTest::newRow("1.3.0 recalibrates LPCD and ICD, keeps the antenna voltage")
        << "1.3.0" << json(R"({"TX_settings": [{
                      "Transmitter_Setting1": {"MaxAntennaVoltage": "30"},
                      "Transmitter_ICD": {"AverageIdx": "1", "Gain": "2", "GainCalibrationThreshold": "10",
                                          "Threshold": "5"},
                      "Transmitter_LPCD": {"AveragingIdx": "1", "AverageIdx": "4", "Gain": "2",
                                           "GainCalibrationThreshold": "70"}}]})")
        << json(R"({"ConfigToolVersion": "1.4.0", "AppConfigListenerOemParams": {},
                    "TX_settings": [{
                      "Transmitter_Setting1": {"MaxAntennaVoltage": "30"},
                      "Transmitter_ICD": {"GainCalibrationThreshold": "50", "Threshold": "5"},
                      "Transmitter_LPCD": {"AverageIdx": "4", "GainCalibrationThreshold": "50"}}]})")
        << "Upgrading to version 1.4.0\n";
    // A missing MaxAntennaVoltage is set to "45", and a missing AppConfigListenerOemParams becomes
    // an empty object.
    QTest::newRow("1.3.0 adds the antenna voltage only")
        << "1.3.0" << json(R"({"TX_settings": [{"Transmitter_Setting1": {"Single_Ended": true}}]})")
        << json(R"({"ConfigToolVersion": "1.4.0", "AppConfigListenerOemParams": {},
                    "TX_settings": [{"Transmitter_Setting1": {"Single_Ended": true, "MaxAntennaVoltage": "45"}}]})")
        << "Upgrading to version 1.4.0\n";
    QTest::newRow("1.3.0 keeps listener OEM parameters")
        << "1.3.0" << json(R"({"AppConfigListenerOemParams": {"ChargeCurrent": "0A"}})")
        << json(R"({"ConfigToolVersion": "1.4.0", "AppConfigListenerOemParams": {"ChargeCurrent": "0A"}})")
        << "Upgrading to version 1.4.0\n";
    // A null AppConfigListenerOemParams is treated as missing and replaced by an empty object.
    QTest::newRow("1.3.0 replaces null listener OEM parameters")
        << "1.3.0" << json(R"({"AppConfigListenerOemParams": null})")
        << json(R"({"ConfigToolVersion": "1.4.0", "AppConfigListenerOemParams": {}})")
        << "Upgrading to version 1.4.0\n";

    // Gain values are matched after trimming and regardless of case, so " 6DB " becomes "0dB". A
    // "6dB" under any other key, such as Note, is left alone, and GainIdx " 1 " becomes "0".
    QTest::newRow("1.4.0 clears 6 dB and gain index 1")
        << "1.4.0" << json(R"({"RX_settings": [{"TypeA_106": {"Gain": " 6DB ", "Rx_Threshold": "2100"},
                                     "TypeB_106": {"Gain": "12dB"}, "TypeF_212": {"Gain": "16dB"},
                                     "Note": "6dB"}],
                    "CardMode_settings": [{"GainIdx": " 1 "}]})")
        << json(R"({"ConfigToolVersion": "1.5.0",
                    "RX_settings": [{"TypeA_106": {"Gain": "0dB", "Rx_Threshold": "2100"},
                                     "TypeB_106": {"Gain": "12dB"}, "TypeF_212": {"Gain": "16dB"},
                                     "Note": "6dB"}],
                    "CardMode_settings": [{"GainIdx": "0"}]})")
        << "- Upgrading to version 1.5.0\n";
    QTest::newRow("1.4.0 keeps other gain indices")
        << "1.4.0" << json(R"({"CardMode_settings": [{"GainIdx": "2"}], "RX_settings": []})")
        << json(
               R"({"ConfigToolVersion": "1.5.0", "CardMode_settings": [{"GainIdx": "2"}], "RX_settings": []})")
        << "- Upgrading to version 1.5.0\n";

    // The 1.5.0 entry exists but returns its input as given and appends no note.
    QTest::newRow("1.5.0 changes nothing")
        << "1.5.0" << json(R"({"ConfigToolVersion": "1.5.0", "CardMode_settings": [{"GainIdx": "1"}]})")
        << json(R"({"ConfigToolVersion": "1.5.0", "CardMode_settings": [{"GainIdx": "1"}]})") << "";
}

void tst_KvoJsonUpgraders::steps()
{
    QFETCH(QString, from);
    QFETCH(QJsonObject, input);
    QFETCH(QJsonObject, expected);
    QFETCH(QString, notes);
    // Steps are keyed by the version they upgrade from; second is the step function.
    const auto step = autoUpgradeRules().find(from);
    QVERIFY(step != autoUpgradeRules().end());

    // Starting with text already present shows that the step appends its notes instead of
    // replacing the string.
    QString collected = QStringLiteral("earlier\n");
    const QJsonObject before = input;
    const QJsonObject result = step->second(input, collected);
    // Comparing the compact JSON text makes a failed comparison print both documents.
    QCOMPARE(QJsonDocument(result).toJson(QJsonDocument::Compact),
             QJsonDocument(expected).toJson(QJsonDocument::Compact));
    QCOMPARE(collected, QStringLiteral("earlier\n") + notes);
    // The step must leave the caller's object unchanged and return the upgraded one.
    QCOMPARE(input, before);
}

QTEST_GUILESS_MAIN(tst_KvoJsonUpgraders)
#include "tst_KvoJsonUpgraders.moc"
