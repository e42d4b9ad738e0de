/*
 * Checks the per-type receiver settings that a KvoConfig owns: that there is one RxSetting for
 * each NFC type, how readRxSettings turns a JSON object keyed by type name into gain, threshold
 * and input resistance, and what writeRxSettings emits. Every test starts from a fresh KvoConfig
 * made in init. Read tests first call preset, so a field the read skipped can be told apart from
 * one it set.
 */
#include "model/KvoConfig.h"
#include "model/ReadNotes.h"
#include "model/RxSetting.h"

#include <QTest>

#include <memory>

using namespace kvo::model;

class tst_RxSetting : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function, so each test gets a new configuration whose settings are at
    // their defaults.
    void init();

    void oneSettingPerType();
    void readType_data();
    void readType();
    void readOnlyNamedTypes();
    void write();

private:
    std::unique_ptr<KvoConfig> m_config;
    ReadNotes m_notes; // of the steps called directly
};

namespace {

// Values no read below produces, so that an unchanged field shows.
void preset(RxSetting *settings)
{
    settings->gain = 99;
    settings->rxThreshold = 9999;
    settings->rxInputResistance = 99;
}

} // namespace

void tst_RxSetting::init()
{
    m_config = std::make_unique<KvoConfig>();
}

void tst_RxSetting::oneSettingPerType()
{
    QSet<RxSetting *> settings;
    // Walks every type key and collects the returned pointers in a set. Each setting must be
    // parented to the configuration and start zeroed.
    for (const NfcType type : nfcTypeMap.keys()) {
        RxSetting *rx = m_config->rxSettings(type);
        QVERIFY(rx);
        QCOMPARE(rx->parent(), m_config.get());
        QCOMPARE(rx->gain, 0);
        QCOMPARE(rx->rxThreshold, 0);
        QCOMPARE(rx->rxInputResistance, 0);
        settings.insert(rx);
    }
    // Thirteen distinct pointers means no two types share one setting object. The codes 13 and -1
    // must give null, not a setting.
    QCOMPARE(settings.size(), 13);
    QCOMPARE(m_config->rxSettings(NfcType(13)), nullptr);
    QCOMPARE(m_config->rxSettings(NfcType(-1)), nullptr);
}

void tst_RxSetting::readType_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<int32_t>("gain");
    QTest::addColumn<int32_t>("threshold");
    QTest::addColumn<int32_t>("resistance");
    // Each row gives one type's JSON member and then the expected gain, threshold and resistance.
    // An expected 99, 9999 or 99 means the preset value was kept, so that key was skipped.
    QTest::newRow("every key") << QJsonObject{{"Gain", "12dB"},
                                              {"Rx_Threshold", "2100"},
                                              {"Rx_Input_Resistance", "20kOhm"}}
                               << 12 << 2100 << 20;
    // "2100x" is rejected as a whole, so the threshold keeps 9999. The resistance key is absent
    // and keeps 99. Gain "6dB" still parses, which shows each key is handled on its own.
    QTest::newRow("bad threshold, no resistance")
        << QJsonObject{{"Gain", "6dB"}, {"Rx_Threshold", "2100x"}} << 6 << 9999 << 99;
    // Blanks are accepted before the number and between the number and its unit: "6 dB" gives 6
    // and " 12 kOhm" gives 12.
    QTest::newRow("blanks around the number")
        << QJsonObject{{"Gain", "6 dB"}, {"Rx_Input_Resistance", " 12 kOhm"}} << 6 << 9999 << 12;
    // Unit matching is case-sensitive: "6DB" and "12kohm" are both rejected and leave the presets.
    QTest::newRow("unit in other case")
        << QJsonObject{{"Gain", "6DB"}, {"Rx_Input_Resistance", "12kohm"}} << 99 << 9999 << 99;
    // The unit is optional for gain and resistance, and a leading minus is kept, so "-6" gives -6.
    QTest::newRow("number without unit")
        << QJsonObject{{"Gain", "-6"}, {"Rx_Input_Resistance", "12"}} << -6 << 9999 << 12;
    // The threshold takes no unit, so "400dB" is rejected.
    QTest::newRow("threshold with unit") << QJsonObject{{"Rx_Threshold", "400dB"}} << 99 << 9999 << 99;
    // 2147483648 is one past the largest int32_t and is rejected. The row below accepts the
    // smallest int32_t, written as -2147483647 - 1 because 2147483648 alone does not fit an int
    // literal.
    QTest::newRow("threshold past 32 bits")
        << QJsonObject{{"Rx_Threshold", "2147483648"}} << 99 << 9999 << 99;
    QTest::newRow("negative threshold")
        << QJsonObject{{"Rx_Threshold", "-2147483648"}} << 99 << -2147483647 - 1 << 99;
    // Only JSON strings are parsed; numeric members leave every field at its preset.
    QTest::newRow("JSON numbers are not texts")
        << QJsonObject{{"Gain", 6}, {"Rx_Threshold", 400}, {"Rx_Input_Resistance", 12}} << 99 << 9999 << 99;
    // A key other than the three settings is ignored on read.
    QTest::newRow("slicer selection is ignored")
        << QJsonObject{{"SlicerThresholdSelection", "peak - 50%"}} << 99 << 9999 << 99;
}

void tst_RxSetting::readType()
{
    QFETCH(QJsonObject, object);
    QFETCH(int32_t, gain);
    QFETCH(int32_t, threshold);
    QFETCH(int32_t, resistance);
    // Only TypeV_053 is preset and checked; the row's object is passed under that type's name.
    RxSetting *rx = m_config->rxSettings(TypeV_053);
    preset(rx);

    readRxSettings(QJsonObject{{"TypeV_053", object}}, *m_config, m_notes);
    QCOMPARE(rx->gain, gain);
    QCOMPARE(rx->rxThreshold, threshold);
    QCOMPARE(rx->rxInputResistance, resistance);
}

// Types are found by name; a type without a member, and members with other names, change nothing.
void tst_RxSetting::readOnlyNamedTypes()
{
    // Every type is preset, so any type the read wrongly touches shows a gain other than 99.
    for (const NfcType type : nfcTypeMap.keys())
        preset(m_config->rxSettings(type));
    const QJsonObject one{{"Gain", "3dB"}};
    // "TypeF_424x" and "typeb_106" are not exact names, and "TypeB_212" holds a number rather than
    // an object. Only TypeA_106 may change, so names must match exactly and non-object members are
    // skipped.
    readRxSettings(QJsonObject{{"TypeA_106", one}, {"TypeF_424x", one}, {"typeb_106", one}, {"TypeB_212", 5}},
                   *m_config, m_notes);

    QCOMPARE(m_config->rxSettings(TypeA_106)->gain, 3);
    for (const NfcType type : nfcTypeMap.keys()) {
        if (type != TypeA_106)
            QCOMPARE(m_config->rxSettings(type)->gain, 99);
    }
}

void tst_RxSetting::write()
{
    // Only TypeB_424 gets non-default values, yet the write must still emit a member for every
    // type.
    RxSetting *rx = m_config->rxSettings(TypeB_424);
    rx->gain = -6;
    rx->rxThreshold = 400;
    rx->rxInputResistance = 12;
    QJsonObject content;

    writeRxSettings(*m_config, content);
    QStringList names;
    for (const QByteArray &name : nfcTypeMap)
        names << QString::fromLatin1(name);
    // QJsonObject::keys() returns its keys sorted, so the expected names are sorted before
    // comparing.
    names.sort();
    QCOMPARE(content.keys(), names);
    // Units are added back on write: "dB" on gain and "kOhm" on resistance, while the threshold is
    // a bare number. All three are strings.
    QCOMPARE(content.value("TypeB_424").toObject(),
             (QJsonObject{{"Gain", "-6dB"}, {"Rx_Input_Resistance", "12kOhm"}, {"Rx_Threshold", "400"}}));
    for (const NfcType type : nfcTypeMap.keys()) {
        const QJsonObject object = content.value(QString::fromLatin1(nfcTypeMap.value(type))).toObject();
        // Only types whose base type is V get SlicerThresholdSelection, always with the same text.
        // The read test shows this text is not taken from the input.
        const bool typeV = nfcBaseTypeMap.value(type) == NfcBaseType::V;
        QCOMPARE(object.contains("SlicerThresholdSelection"), typeV);
        if (typeV)
            QCOMPARE(object.value("SlicerThresholdSelection"), QJsonValue("peak - 93.8%"));
    }
}

QTEST_GUILESS_MAIN(tst_RxSetting)
#include "tst_RxSetting.moc"
