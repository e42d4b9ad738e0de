/*
 * Checks TxSettingLpcd: the 8-bit LPCD and ICD fields, the LPCD threshold entity and the LPCD
 * amplitude kept in WaveAmplitudes. These are read from Transmitter_LPCD and Transmitter_ICD by
 * readTxSettings and written back by writeTxSettings. In a present, non-empty object a missing or
 * unparsable key resets to 0, except the amplitude, which keeps its value. Parsed numbers wrap to
 * 8 bits: signed for the gain calibration thresholds, unsigned for the others. Writes emit the
 * wrapped values, not the input.
 */
#include "model/KvoConfig.h"
#include "model/ReadNotes.h"
#include "model/TxSettingLpcd.h"
#include "model/TxSettingsSection.h"
#include "model/WaveAmplitudes.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kvo::model;

class tst_TxSettingLpcd : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void defaults();
    void readLpcd_data();
    void readLpcd();
    void readIcd_data();
    void readIcd();
    void writeBack_data();
    void writeBack();
    void thresholdEntity();
    void absentObjectsSkipped();

private:
    std::unique_ptr<KvoConfig> m_config;
    ReadNotes m_notes; // of the steps called directly
    // A child of m_config; init fetches it again for each fresh configuration.
    TxSettingLpcd *m_lpcd = nullptr;
};

void tst_TxSettingLpcd::init()
{
    m_config = std::make_unique<KvoConfig>();
    m_lpcd = m_config->txLpcd();
}

void tst_TxSettingLpcd::defaults()
{
    QCOMPARE(m_lpcd->parent(), m_config.get());
    // The gain calibration thresholds are int8_t; the other byte fields are uint8_t.
    QCOMPARE(m_lpcd->gainCalibrationThreshold, int8_t(0));
    QCOMPARE(m_lpcd->settlingTime, uint8_t(0));
    QCOMPARE(m_lpcd->ldoSettling, uint8_t(0));
    QCOMPARE(m_lpcd->icdGainCalibrationThreshold, int8_t(0));
    QCOMPARE(m_lpcd->icdThreshold, uint8_t(0));
    QCOMPARE(m_lpcd->lpcdThreshold()->value, 0.0);
    QCOMPARE(m_lpcd->lpcdThreshold()->parent(), m_lpcd);
    // The test requires the name uint8_t to resolve to a registered meta type.
    QVERIFY(QMetaType::fromName("uint8_t").isValid());
}

void tst_TxSettingLpcd::readLpcd_data()
{
    QTest::addColumn<QJsonObject>("lpcd");
    QTest::addColumn<int>("settlingTime");
    QTest::addColumn<int>("gainCalibrationThreshold");
    QTest::addColumn<int>("ldoSettling");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<double>("amplitude");
    QTest::newRow("every key") << QJsonObject{{"Amplitude", "40%"},
                                              {"SettlingTime", "7"},
                                              {"GainCalibrationThreshold", "50"},
                                              {"ldoSettling", "100"},
                                              {"Threshold", "8"}}
                               << 7 << 50 << 100 << 8.0 << 40.0;
    // Keys without a success test: a missing one gives 0.
    QTest::newRow("only Amplitude") << QJsonObject{{"Amplitude", "40.5%"}} << 0 << 0 << 0 << 0.0 << 40.5;
    // Traced values: "263" gives 263 - 256 = 7; "200" as a signed byte gives 200 - 256 = -56; "-1"
    // gives 255; and threshold "300" gives 44, which the threshold entity holds as 44.0.
    QTest::newRow("bytes keep their low 8 bits") << QJsonObject{{"SettlingTime", "263"},
                                                                {"GainCalibrationThreshold", "200"},
                                                                {"ldoSettling", "-1"},
                                                                {"Threshold", "300"}}
                                                 << 7 << -56 << 255 << 44.0 << 99.0;
    // The threshold passes through an unsigned byte before reaching the entity, so "-1" becomes
    // 255.0.
    QTest::newRow("negative threshold as unsigned byte")
        << QJsonObject{{"Threshold", "-1"}} << 0 << 0 << 0 << 255.0 << 99.0;
    // "7.5" is not an integer; both fields become 0 rather than keeping 99.
    QTest::newRow("not integers give 0")
        << QJsonObject{{"SettlingTime", "7.5"}, {"Threshold", "7.5"}} << 0 << 0 << 0 << 0.0 << 99.0;
    // 4294967297 is 2^32 + 1. Its low 8 bits would be 1, but the row expects 0, so out-of-range
    // values are rejected before any narrowing.
    QTest::newRow("past 32 bits gives 0")
        << QJsonObject{{"ldoSettling", "4294967297"}} << 0 << 0 << 0 << 0.0 << 99.0;
    // JSON numbers give 0 for the byte fields, while the amplitude keeps 99 because it only
    // changes on a successful parse of text.
    QTest::newRow("JSON numbers give 0")
        << QJsonObject{{"SettlingTime", 7}, {"Amplitude", 40}} << 0 << 0 << 0 << 0.0 << 99.0;
    // "40 percent" is not a number followed by "%", so the amplitude keeps its preset.
    QTest::newRow("bad amplitude keeps it")
        << QJsonObject{{"Amplitude", "40 percent"}} << 0 << 0 << 0 << 0.0 << 99.0;
}

void tst_TxSettingLpcd::readLpcd()
{
    QFETCH(QJsonObject, lpcd);
    QFETCH(int, settlingTime);
    QFETCH(int, gainCalibrationThreshold);
    QFETCH(int, ldoSettling);
    QFETCH(double, threshold);
    QFETCH(double, amplitude);
    m_lpcd->settlingTime = 99;
    m_lpcd->gainCalibrationThreshold = 99;
    m_lpcd->ldoSettling = 99;
    m_lpcd->lpcdThreshold()->value = 99.0;
    // The LPCD amplitude is preset too, since Transmitter_LPCD's Amplitude key writes into this
    // WaveAmplitudes entity.
    m_config->waveAmplitudes()->cwLpcd()->value = 99.0;

    readTxSettings(QJsonObject{{"Transmitter_LPCD", lpcd}}, *m_config, m_notes);
    QCOMPARE(int(m_lpcd->settlingTime), settlingTime);
    QCOMPARE(int(m_lpcd->gainCalibrationThreshold), gainCalibrationThreshold);
    QCOMPARE(int(m_lpcd->ldoSettling), ldoSettling);
    QCOMPARE(m_lpcd->lpcdThreshold()->value, threshold);
    QCOMPARE(m_config->waveAmplitudes()->cwLpcd()->value, amplitude);
}

void tst_TxSettingLpcd::readIcd_data()
{
    QTest::addColumn<QJsonObject>("icd");
    QTest::addColumn<int>("gainCalibrationThreshold");
    QTest::addColumn<int>("threshold");
    QTest::newRow("both keys") << QJsonObject{{"GainCalibrationThreshold", "50"}, {"Threshold", "5"}} << 50
                               << 5;
    // 200 - 256 = -56 as a signed byte; the missing Threshold resets from 99 to 0.
    QTest::newRow("200 is the signed byte -56")
        << QJsonObject{{"GainCalibrationThreshold", "200"}} << -56 << 0;
    // -2 wraps to 254 as an unsigned byte.
    QTest::newRow("negative threshold as unsigned byte") << QJsonObject{{"Threshold", "-2"}} << 0 << 254;
    // Hex text such as "0x3F" is not accepted and gives 0.
    QTest::newRow("text gives 0") << QJsonObject{{"GainCalibrationThreshold", "fifty"}, {"Threshold", "0x3F"}}
                                  << 0 << 0;
}

void tst_TxSettingLpcd::readIcd()
{
    QFETCH(QJsonObject, icd);
    QFETCH(int, gainCalibrationThreshold);
    QFETCH(int, threshold);
    m_lpcd->icdGainCalibrationThreshold = 99;
    m_lpcd->icdThreshold = 99;
    // The ICD object shares the key names GainCalibrationThreshold and Threshold with LPCD, so
    // this preset checks that the ICD read leaves LPCD fields alone.
    m_lpcd->settlingTime = 99;

    readTxSettings(QJsonObject{{"Transmitter_ICD", icd}}, *m_config, m_notes);
    QCOMPARE(int(m_lpcd->icdGainCalibrationThreshold), gainCalibrationThreshold);
    QCOMPARE(int(m_lpcd->icdThreshold), threshold);
    QCOMPARE(m_lpcd->settlingTime, uint8_t(99));
}

void tst_TxSettingLpcd::writeBack_data()
{
    QTest::addColumn<QJsonObject>("lpcd");
    QTest::addColumn<QJsonObject>("icd");
    QTest::addColumn<QJsonObject>("lpcdWritten");
    QTest::addColumn<QJsonObject>("icdWritten");
    // In-range values survive a read and write unchanged.
    QTest::newRow("defaults of the built-in project")
        << QJsonObject{{"Amplitude", "40%"},
                       {"SettlingTime", "7"},
                       {"GainCalibrationThreshold", "50"},
                       {"ldoSettling", "100"},
                       {"Threshold", "8"}}
        << QJsonObject{{"GainCalibrationThreshold", "50"}, {"Threshold", "5"}}
        << QJsonObject{{"Amplitude", "40%"},
                       {"SettlingTime", "7"},
                       {"GainCalibrationThreshold", "50"},
                       {"ldoSettling", "100"},
                       {"Threshold", "8"}}
        << QJsonObject{{"GainCalibrationThreshold", "50"}, {"Threshold", "5"}};
    // Expected output traced: SettlingTime 300 gives 44, GainCalibrationThreshold 200 gives -56,
    // ldoSettling -1 gives 255 and Threshold 300 gives 44. ICD Threshold 263 gives 7, and -5 stays
    // as it is.
    QTest::newRow("sign and truncation")
        << QJsonObject{{"Amplitude", "42.25%"},
                       {"SettlingTime", "300"},
                       {"GainCalibrationThreshold", "200"},
                       {"ldoSettling", "-1"},
                       {"Threshold", "300"}}
        << QJsonObject{{"GainCalibrationThreshold", "-5"}, {"Threshold", "263"}}
        << QJsonObject{{"Amplitude", "42.25%"},
                       {"SettlingTime", "44"},
                       {"GainCalibrationThreshold", "-56"},
                       {"ldoSettling", "255"},
                       {"Threshold", "44"}}
        << QJsonObject{{"GainCalibrationThreshold", "-5"}, {"Threshold", "7"}};
    // The empty LPCD object is skipped, so its defaults are written, with the amplitude as "0%".
    QTest::newRow("ICD 200 written back as -56")
        << QJsonObject() << QJsonObject{{"GainCalibrationThreshold", "200"}}
        << QJsonObject{{"Amplitude", "0%"},
                       {"SettlingTime", "0"},
                       {"GainCalibrationThreshold", "0"},
                       {"ldoSettling", "0"},
                       {"Threshold", "0"}}
        << QJsonObject{{"GainCalibrationThreshold", "-56"}, {"Threshold", "0"}};
}

void tst_TxSettingLpcd::writeBack()
{
    QFETCH(QJsonObject, lpcd);
    QFETCH(QJsonObject, icd);
    QFETCH(QJsonObject, lpcdWritten);
    QFETCH(QJsonObject, icdWritten);

    // Both objects are read in one call, so the sections must not overwrite each other's fields.
    readTxSettings(QJsonObject{{"Transmitter_LPCD", lpcd}, {"Transmitter_ICD", icd}}, *m_config, m_notes);
    QJsonObject content;
    writeTxSettings(*m_config, content);
    QCOMPARE(content.value("Transmitter_LPCD").toObject(), lpcdWritten);
    QCOMPARE(content.value("Transmitter_ICD").toObject(), icdWritten);
}

// The threshold entity marks the configuration and announces the change as settingsUpdated only;
// listeners connected after the owner hear the owner's signals first.
void tst_TxSettingLpcd::thresholdEntity()
{
    QStringList events;
    connect(m_lpcd->lpcdThreshold(), &SettableEntity::valueChanged, this,
            [&events] { events << "valueChanged"; });
    connect(m_config.get(), &KvoConfig::updatedChanged, this, [&events] { events << "updatedChanged"; });
    connect(m_lpcd, &TxSettingLpcd::correctSettings, this, [&events] { events << "correctSettings"; });
    connect(m_lpcd, &TxSettingLpcd::settingsUpdated, this, [&events] { events << "settingsUpdated"; });

    // Setting the value it already holds emits nothing.
    m_lpcd->lpcdThreshold()->setValue(0.0);
    QVERIFY(events.isEmpty());
    m_lpcd->lpcdThreshold()->setValue(12.0);
    // No correctSettings appears in the list.
    QCOMPARE(events, QStringList({"updatedChanged", "settingsUpdated", "valueChanged"}));
    QCOMPARE(m_config->updated(), true);
    events.clear();
    m_lpcd->lpcdThreshold()->setValue(13.0);
    // The configuration is already marked, so updatedChanged does not fire again.
    QCOMPARE(events, QStringList({"settingsUpdated", "valueChanged"}));
}

// Objects of the section that are missing or empty are skipped without touching their fields.
void tst_TxSettingLpcd::absentObjectsSkipped()
{
    m_lpcd->icdThreshold = 5;
    m_lpcd->settlingTime = 7;
    QSignalSpy changed(m_lpcd, &TxSettingLpcd::settingsUpdated);
    // An empty LPCD object and an ICD array are both skipped. By contrast, readLpcd shows that a
    // non-empty object resets its missing keys to 0.
    readTxSettings(QJsonObject{{"Transmitter_LPCD", QJsonObject()}, {"Transmitter_ICD", QJsonArray{1}}},
                   *m_config, m_notes);
    QCOMPARE(m_lpcd->icdThreshold, uint8_t(5));
    QCOMPARE(m_lpcd->settlingTime, uint8_t(7));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_config->updated(), false);
}

QTEST_GUILESS_MAIN(tst_TxSettingLpcd)
#include "tst_TxSettingLpcd.moc"
