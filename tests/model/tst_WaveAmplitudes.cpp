/*
 * Checks the wave amplitude model of a KvoConfig. There is one WaveAmplitudeCollection per NFC
 * type and power level, each holding a CwMod value and seven falling and seven rising steps, plus
 * three continuous-wave amplitudes. The tests follow how one value change travels as signals
 * through the collection, WaveAmplitudes and the configuration's updated flag. They also check how
 * readTxSettings and writeTxSettings map collections to "Transmitter_Setting1" for high power and
 * "Transmitter_Setting2" for reduced power. init builds a new configuration for every test, and
 * destroying the old one drops the connections that record made to it.
 */
#include "model/KvoConfig.h"
#include "model/ReadNotes.h"
#include "model/TxSettingsSection.h"
#include "model/WaveAmplitudeCollection.h"
#include "model/WaveAmplitudes.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace kvo::model;

class tst_WaveAmplitudes : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void freshAmplitudes();
    void collectionsPerTypeAndPower();
    void waveRefusesOtherTypes();
    void collectionChangeChain();
    void cwChangeChain_data();
    void cwChangeChain();
    void readWaveKeys_data();
    void readWaveKeys();
    void writeWaveKeys_data();
    void writeWaveKeys();
    void writeFresh();

private:
    // Records the signals of one amplitude change in the order a later listener hears them.
    void record(const SettableEntity *entity, const WaveAmplitudeCollection *collection);

    std::unique_ptr<KvoConfig> m_config;

    ReadNotes m_notes; // of the steps called directly
    WaveAmplitudes *m_waves = nullptr;
    // Filled by the lambdas in record in the order the signals arrive; init clears it.
    QStringList m_events;
};

namespace {

using Steps = QList<double>;
// The step value that marks a step as not in use.
const double OFF = SettableEntity::OFF;

// Collects the step values in array order so that a whole edge compares against one list.
Steps values(const std::array<SettableEntity, WaveAmplitudeCollection::STEPS> &steps)
{
    Steps result;
    for (const SettableEntity &step : steps)
        result << step.value;
    return result;
}

void setValues(std::array<SettableEntity, WaveAmplitudeCollection::STEPS> &steps, const Steps &stepValues)
{
    // stepValues must hold at least as many entries as the array has steps.
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i].value = stepValues.at(qsizetype(i));
}

QJsonObject shaping(const QString &fallingCount, const QString &risingCount, const QStringList &falling,
                    const QStringList &rising)
{
    QJsonObject object;
    // A null count string leaves the key out, while an empty one would still write it, so rows can
    // model a missing count.
    if (!fallingCount.isNull())
        object.insert("WaveCountFalling", fallingCount);
    if (!risingCount.isNull())
        object.insert("WaveCountRising", risingCount);
    // Step keys are numbered from 1, i.e. Falling1 to Falling7.
    for (qsizetype i = 0; i < falling.size(); ++i)
        object.insert(QStringLiteral("Falling%1").arg(i + 1), falling.at(i));
    for (qsizetype i = 0; i < rising.size(); ++i)
        object.insert(QStringLiteral("Rising%1").arg(i + 1), rising.at(i));
    return object;
}

const QStringList SEVEN{"10%", "20%", "30%", "40%", "50%", "60%", "70%"};

} // namespace

void tst_WaveAmplitudes::init()
{
    m_config = std::make_unique<KvoConfig>();
    m_waves = m_config->waveAmplitudes();
    m_events.clear();
}

void tst_WaveAmplitudes::record(const SettableEntity *entity, const WaveAmplitudeCollection *collection)
{
    // Only the given entity's valueChanged is recorded, so a change of another entity adds only
    // the owner signals.
    connect(entity, &SettableEntity::valueChanged, this, [this] { m_events << "valueChanged"; });
    // CW amplitudes have no collection, so callers pass nullptr and only the owner signals are
    // recorded.
    if (collection) {
        connect(collection, &WaveAmplitudeCollection::waveChanged, this,
                [this] { m_events << "collection waveChanged"; });
    }
    connect(m_config.get(), &KvoConfig::updatedChanged, this,
            [this](bool up) { m_events << QStringLiteral("updatedChanged(%1)").arg(up); });
    // waveChanged is overloaded. This three-argument form carries the type, the power level and
    // the changed entity, whose objectName identifies it in the record.
    connect(m_waves, qOverload<NfcType, bool, const SettableEntity *>(&WaveAmplitudes::waveChanged), this,
            [this](NfcType type, bool highPower, const SettableEntity *sender) {
                m_events << QStringLiteral("waveChanged(%1, %2, %3)")
                                .arg(QString::fromLatin1(nfcTypeMap.value(type)))
                                .arg(highPower)
                                .arg(sender->objectName());
            });
    // The one-argument overload is the one the CW amplitudes emit, as cwChangeChain shows.
    connect(
        m_waves, qOverload<const SettableEntity *>(&WaveAmplitudes::waveChanged), this,
        [this](const SettableEntity *sender) { m_events << "waveChanged(" + sender->objectName() + ")"; });
}

void tst_WaveAmplitudes::freshAmplitudes()
{
    QCOMPARE(m_waves->parent(), m_config.get());
    // CW amplitudes start at 0 while every step starts OFF, so a fresh collection has no step in
    // use.
    QCOMPARE(m_waves->cwHp()->value, 0.0);
    QCOMPARE(m_waves->cwRp()->value, 0.0);
    QCOMPARE(m_waves->cwLpcd()->value, 0.0);
    const Steps allOff(7, OFF);
    for (const NfcType type : nfcTypeMap.keys()) {
        for (const bool highPower : {true, false}) {
            // std::as_const selects the const overload of wave.
            const WaveAmplitudeCollection *collection = std::as_const(*m_waves).wave(type, highPower);
            QCOMPARE(collection->parent(), m_waves);
            QCOMPARE(collection->cwMod.value, 0.0);
            QCOMPARE(values(collection->falling), allOff);
            QCOMPARE(values(collection->rising), allOff);
        }
    }
}

void tst_WaveAmplitudes::collectionsPerTypeAndPower()
{
    QSet<const WaveAmplitudeCollection *> collections;
    for (const NfcType type : nfcTypeMap.keys()) {
        collections.insert(m_waves->wave(type, true));
        collections.insert(m_waves->wave(type, false));
        QCOMPARE(m_waves->wave(type, true), std::as_const(*m_waves).wave(type, true));
    }
    // Thirteen types at two power levels give 26 distinct collections.
    QCOMPARE(collections.size(), 26);
}

void tst_WaveAmplitudes::waveRefusesOtherTypes()
{
    // 13 is one past the last type and -1 is below the first. Both must throw std::out_of_range,
    // and its message is compared exactly.
    for (const NfcType type : {NfcType(13), NfcType(-1)}) {
        for (const bool highPower : {true, false}) {
            try {
                m_waves->wave(type, highPower);
                QFAIL("wave() accepted a value that is no NfcType");
            } catch (const std::out_of_range &e) {
                QCOMPARE(QByteArray(e.what()), QByteArray("map::at"));
            }
            // The const overload must refuse the same values.
            QVERIFY_THROWS_EXCEPTION(std::out_of_range, std::as_const(*m_waves).wave(type, highPower));
        }
    }
}

// One change of an entity runs through its owners before any later listener hears of it, so
// listeners hear the chain from its end back: the configuration is marked before WaveAmplitudes
// announces the change, and each signal comes once.
void tst_WaveAmplitudes::collectionChangeChain()
{
    // This is the reduced-power collection of TypeB_106; the high-power one is watched separately
    // to prove it hears nothing.
    WaveAmplitudeCollection *reducedB = m_waves->wave(TypeB_106, false);
    SettableEntity &step3 = reducedB->falling[2];
    step3.setObjectName("falling 3");
    record(&step3, reducedB);
    QSignalSpy otherCollection(m_waves->wave(TypeB_106, true), &WaveAmplitudeCollection::waveChanged);

    // Setting the value the step already holds, OFF, emits nothing.
    step3.setValue(OFF);
    QVERIFY(m_events.isEmpty());
    step3.setValue(60.0);
    // The configuration is marked updated first. Then WaveAmplitudes names the type, the power
    // level (0 for reduced) and the entity, then the collection signals, and the entity's own
    // valueChanged comes last.
    QCOMPARE(m_events, QStringList({"updatedChanged(1)", "waveChanged(TypeB_106, 0, falling 3)",
                                    "collection waveChanged", "valueChanged"}));
    QCOMPARE(m_config->updated(), true);

    m_events.clear();
    reducedB->cwMod.setObjectName("cwMod");
    // The configuration is already updated, so no second updatedChanged comes. No valueChanged is
    // recorded either, because only step3 was passed to record.
    reducedB->cwMod.setValue(55.0);
    QCOMPARE(m_events, QStringList({"waveChanged(TypeB_106, 0, cwMod)", "collection waveChanged"}));
    QCOMPARE(otherCollection.count(), 0);
}

void tst_WaveAmplitudes::cwChangeChain_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("high power") << 0;
    QTest::newRow("reduced power") << 1;
    QTest::newRow("LPCD") << 2;
}

void tst_WaveAmplitudes::cwChangeChain()
{
    QFETCH(int, which);
    // Row value 0, 1 or 2 picks the high-power, reduced-power or LPCD amplitude.
    SettableEntity *entity =
        std::array{m_waves->cwHp(), m_waves->cwRp(), m_waves->cwLpcd()}.at(size_t(which));
    entity->setObjectName("cw");
    record(entity, nullptr);

    entity->setValue(40.0);
    // CW amplitudes skip the collection level and use the one-argument waveChanged.
    QCOMPARE(m_events, QStringList({"updatedChanged(1)", "waveChanged(cw)", "valueChanged"}));
}

void tst_WaveAmplitudes::readWaveKeys_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<double>("cwMod");
    QTest::addColumn<Steps>("falling");
    QTest::addColumn<Steps>("rising");
    const Steps allOff(7, OFF);
    const Steps allSeven{10, 20, 30, 40, 50, 60, 70};
    QTest::newRow("CwMod only") << QJsonObject{{"CwMod", "78.5%"}} << 78.5 << allOff << allOff;
    QTest::newRow("rising count 3 of seven keys")
        << QJsonObject{{"Waveshaping", shaping("0", "3", SEVEN, SEVEN)}} << 0.0 << allOff
        << Steps{10, 20, 30, OFF, OFF, OFF, OFF};
    QTest::newRow("count 9 reads all seven")
        << QJsonObject{{"Waveshaping", shaping("9", "7", SEVEN, SEVEN)}} << 0.0 << allSeven << allSeven;
    QTest::newRow("missing falling count reads no falling step")
        << QJsonObject{{"Waveshaping", shaping(QString(), "2", SEVEN, SEVEN)}} << 0.0 << allOff
        << Steps{10, 20, OFF, OFF, OFF, OFF, OFF};
    QTest::newRow("count that is no number reads none")
        << QJsonObject{{"Waveshaping", shaping("two", "-1", SEVEN, SEVEN)}} << 0.0 << allOff << allOff;
    QTest::newRow("steps must be whole percent, the first that is not ends the edge")
        << QJsonObject{{"Waveshaping", shaping("4", "0", {"57%", "57", "57.5%", "60%"}, {})}} << 0.0
        << Steps{57, 57, OFF, OFF, OFF, OFF, OFF} << allOff;
    QTest::newRow("a step past the count stays off")
        << QJsonObject{{"Waveshaping", shaping("1", "0", {"60%", "0%", "50%"}, {})}} << 0.0
        << Steps{60, OFF, OFF, OFF, OFF, OFF, OFF} << allOff;
    QTest::newRow("bad CwMod, shaping not an object")
        << QJsonObject{{"CwMod", "78,5%"}, {"Waveshaping", "4"}} << 0.0 << allOff << allOff;
}

void tst_WaveAmplitudes::readWaveKeys()
{
    QFETCH(QJsonObject, object);
    QFETCH(double, cwMod);
    QFETCH(Steps, falling);
    QFETCH(Steps, rising);

    // Transmitter_Setting2 holds the reduced-power collections, so this fills wave(TypeF_212,
    // false).
    readTxSettings(QJsonObject{{"Transmitter_Setting2", QJsonObject{{"TypeF_212", object}}}}, *m_config,
                   m_notes);
    const WaveAmplitudeCollection *collection = m_waves->wave(TypeF_212, false);
    QCOMPARE(collection->cwMod.value, cwMod);
    QCOMPARE(values(collection->falling), falling);
    QCOMPARE(values(collection->rising), rising);
    // The high-power collection of the type is another one.
    QCOMPARE(m_waves->wave(TypeF_212, true)->cwMod.value, 0.0);
}

void tst_WaveAmplitudes::writeWaveKeys_data()
{
    QTest::addColumn<double>("cwMod");
    QTest::addColumn<Steps>("falling");
    QTest::addColumn<QString>("cwModText");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("fallingTexts");
    QTest::newRow("gap after the first step: the steps after it are not in use")
        << 0.0 << Steps{60, OFF, 50, OFF, OFF, OFF, OFF} << "0%"
        << "1" << QStringList{"60%", "0%", "0%", "0%", "0%", "0%", "0%"};
    QTest::newRow("fractions are truncated")
        << 78.5 << Steps{42.9, 99.99, 0.4, 0, -3.5, -0.5, OFF} << "78.5%"
        << "6" << QStringList{"42%", "99%", "0%", "0%", "0%", "0%", "0%"};
    QTest::newRow("no step off") << 100.0 << Steps{1, 2, 3, 4, 5, 6, 7} << "100%"
                                 << "7" << QStringList{"1%", "2%", "3%", "4%", "5%", "6%", "7%"};
    QTest::newRow("values no step can hold")
        << 0.0 << Steps{1e12, -1e12, qQNaN(), qInf(), OFF, OFF, OFF} << "0%"
        << "4" << QStringList{"2147483647%", "0%", "0%", "2147483647%", "0%", "0%", "0%"};
}

void tst_WaveAmplitudes::writeWaveKeys()
{
    QFETCH(double, cwMod);
    QFETCH(Steps, falling);
    QFETCH(QString, cwModText);
    QFETCH(QString, count);
    QFETCH(QStringList, fallingTexts);
    WaveAmplitudeCollection *collection = m_waves->wave(TypeA_424, true);
    collection->cwMod.value = cwMod;
    setValues(collection->falling, falling);
    // The rising steps are fixed with four in use, so every row expects a rising count of 4.
    setValues(collection->rising, Steps{60, 60, 60, 57, OFF, OFF, OFF});

    QJsonObject content;
    writeTxSettings(*m_config, content);
    // Transmitter_Setting1 holds the high-power collections, matching wave(TypeA_424, true).
    const QJsonObject object = content.value("Transmitter_Setting1")["TypeA_424"].toObject();
    QCOMPARE(object.value("CwMod"), QJsonValue(cwModText));
    const QJsonObject written = object.value("Waveshaping").toObject();
    QCOMPARE(written, shaping(count, "4", fallingTexts, {"60%", "60%", "60%", "57%", "0%", "0%", "0%"}));
}

// In a new configuration every type at both power levels is written, without a step in use.
void tst_WaveAmplitudes::writeFresh()
{
    QJsonObject content;
    writeTxSettings(*m_config, content);
    const QStringList zeros(7, QStringLiteral("0%"));
    for (const char *setting : {"Transmitter_Setting1", "Transmitter_Setting2"}) {
        for (const QByteArray &type : nfcTypeMap) {
            // Iterating the map yields its values, which are the type names used as JSON keys.
            const QJsonObject object = content.value(setting)[QString::fromLatin1(type)].toObject();
            QCOMPARE(object.value("CwMod"), QJsonValue("0%"));
            QCOMPARE(object.value("Waveshaping").toObject(), shaping("0", "0", zeros, zeros));
        }
    }
    // The high-power and LPCD CW amplitudes also write 0% in a new configuration.
    QCOMPARE(content.value("Transmitter_Setting1")["AmplitudeHp"], QJsonValue("0%"));
    QCOMPARE(content.value("Transmitter_LPCD")["Amplitude"], QJsonValue("0%"));
}

QTEST_GUILESS_MAIN(tst_WaveAmplitudes)
#include "tst_WaveAmplitudes.moc"
