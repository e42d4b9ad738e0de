/*
 * Tests CardModeSetting, the "CardMode_settings" section of a KvoConfig, by feeding the shared
 * SectionTest harness a section name, a field table and data rows for lenient reading and for
 * missing sections. Its own tests check the constructor defaults and parenting, and that only the
 * file's fields are saved while editor-only fields fall back to their defaults on reload. They
 * also check that TuneDACVal is always written as "0", and that an amplitude entity marks the
 * config updated and relays settingsUpdated without correctSettings.
 */
#include "model/CardModeSetting.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/settingsutils.h"

#include "model/SectionTest.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace kvo::model;
using namespace kvo::test;

class tst_CardModeSetting : public SectionTest
{
    Q_OBJECT
protected:
    // Used as the key for readSection and writtenSection below.
    QLatin1StringView section() const override { return QLatin1StringView("CardMode_settings"); }
    const SectionFields &fields() const override;

private slots:
    void defaults();
    void lenientValues_data() override;
    void missingSection_data() override;
    void editorOnlyFieldsNotSaved();
    void tuneDacAlwaysZero();
    void amplitudeMarksConfiguration();
};

namespace {

const CardModeSetting &cardMode(const KvoConfig &config)
{
    return *config.cardModeSetting();
}

using S = CardModeSetting;

// member is a pointer to a CardModeSetting data member, such as &S::gainIdx; fieldVariant turns
// that field into a QVariant, so plain fields fill the getter column beside the amplitude lambdas.
template <auto member> QVariant get(const KvoConfig &config)
{
    return fieldVariant(cardMode(config).*member);
}

} // namespace

const SectionFields &tst_CardModeSetting::fields() const
{
    // Each row pairs a key with its form in the file, the value it reads as, and a getter; for
    // example "CwModRp" is the text "45.5%" and reads 45.5 through the amplitude entity. Numbers
    // are strings in the file, but DeQEnabled is a JSON bool.
    static const SectionFields table{
        {"CwModRp", "45.5%", 45.5,
         [](const KvoConfig &c) { return QVariant(cardMode(c).modAmpRp()->value); }},
        {"CwModHp", "100%", 100.0,
         [](const KvoConfig &c) { return QVariant(cardMode(c).modAmpHp()->value); }},
        {"GainIdx", "2", 2, get<&S::gainIdx>},
        {"DeQEnabled", true, true, get<&S::deQEnabled>},
        {"FdThreshold", "384", 384, get<&S::fdThreshold>},
        {"FrameDelayTime", "113", 113, get<&S::frameDelayTime>},
        {"ALM_PowerAverage", "7", 7, get<&S::almPowerAverage>},
        {"ALM_PowerThreshold", "5", 5, get<&S::almPowerThreshold>},
    };
    return table;
}

void tst_CardModeSetting::defaults()
{
    const KvoConfig config;
    const CardModeSetting &setting = cardMode(config);
    // The setting is a child of its config, and both amplitude entities are children of the
    // setting.
    QCOMPARE(setting.parent(), &config);
    QCOMPARE(setting.wurxEnabled, false);
    QCOMPARE(setting.deQEnabled, false);
    QCOMPARE(setting.fdThreshold, 0);
    QCOMPARE(setting.lmaLowerThreshold, 0);
    QCOMPARE(setting.lmaUpperThreshold, 0);
    QCOMPARE(setting.gainIdx, 0);
    // wurxAmplitude 75 and almPowerAverage 3 are the only non-zero defaults.
    QCOMPARE(setting.wurxAmplitude, 75);
    QCOMPARE(setting.wurxPollingTime, 0);
    QCOMPARE(setting.frameDelayTime, 0);
    QCOMPARE(setting.almPowerAverage, 3);
    QCOMPARE(setting.almPowerThreshold, 0);
    QCOMPARE(setting.modAmpRp()->value, 0.0);
    QCOMPARE(setting.modAmpHp()->value, 0.0);
    QCOMPARE(setting.modAmpRp()->parent(), &setting);
    QCOMPARE(setting.modAmpHp()->parent(), &setting);
}

void tst_CardModeSetting::lenientValues_data()
{
    addLenientColumns();
    // 70000 is clamped to 32767 and -1 to 0, and the clamped values are also what a save writes
    // back.
    QTest::newRow("threshold held to the page's range")
        << QJsonObject{{"FdThreshold", "70000"}} << "FdThreshold" << QVariant(32767) << QJsonValue("32767");
    QTest::newRow("threshold held to 0")
        << QJsonObject{{"FdThreshold", "-1"}} << "FdThreshold" << QVariant(0) << QJsonValue("0");
    // Unparseable text, a value past 32 bits (4294967296 is 2^32) and a JSON number instead of a
    // string all read as 0.
    QTest::newRow("gain index not a number")
        << QJsonObject{{"GainIdx", "abc"}} << "GainIdx" << QVariant(0) << QJsonValue("0");
    QTest::newRow("gain index beyond 32 bits")
        << QJsonObject{{"GainIdx", "4294967296"}} << "GainIdx" << QVariant(0) << QJsonValue("0");
    QTest::newRow("gain index as a JSON number")
        << QJsonObject{{"GainIdx", 2}} << "GainIdx" << QVariant(0) << QJsonValue("0");
    // The frame delay has no lower clamp: -5 is read and written unchanged.
    QTest::newRow("negative frame delay")
        << QJsonObject{{"FrameDelayTime", "-5"}} << "FrameDelayTime" << QVariant(-5) << QJsonValue("-5");
    // In a present section, a missing key reads as 0, so the power average drops to 0 instead of
    // the constructor's 3.
    QTest::newRow("missing power average reads 0, not 3")
        << QJsonObject{{"GainIdx", "0"}} << "ALM_PowerAverage" << QVariant(0) << QJsonValue("0");
    // Amplitudes are written with a "%" suffix; a missing one reads 0 and writes "0%", while "45"
    // without the unit still reads 45.
    QTest::newRow("missing high-power amplitude")
        << QJsonObject{{"CwModRp", "45%"}} << "CwModHp" << QVariant(0.0) << QJsonValue("0%");
    QTest::newRow("amplitude without its unit")
        << QJsonObject{{"CwModRp", "45"}} << "CwModRp" << QVariant(45.0) << QJsonValue("45%");
    QTest::newRow("amplitude not a number")
        << QJsonObject{{"CwModRp", "high"}} << "CwModRp" << QVariant(0.0) << QJsonValue("0%");
    // DeQEnabled needs a JSON bool; the string "true" reads as false.
    QTest::newRow("detuning as text")
        << QJsonObject{{"DeQEnabled", "true"}} << "DeQEnabled" << QVariant(false) << QJsonValue(false);
}

// The constructor's values differ from what an empty object would read (the power average 3).
void tst_CardModeSetting::missingSection_data()
{
    addMissingColumns();
    // A missing section or an empty array produces both messages, while an empty object or a
    // non-object first element produces only the second.
    const QString noSection = QStringLiteral("Card mode configuration not present!\n");
    const QString noObject = QStringLiteral("Card mode configuration object not present!\n");
    QTest::newRow("missing") << QJsonValue() << noSection + noObject << QString();
    QTest::newRow("empty array") << QJsonValue(QJsonArray()) << noSection + noObject << QString();
    QTest::newRow("empty object") << QJsonValue(QJsonArray{QJsonObject()}) << noObject << QString();
    QTest::newRow("element 0 not an object") << QJsonValue(QJsonArray{"45%"}) << noObject << QString();
}

void tst_CardModeSetting::editorOnlyFieldsNotSaved()
{
    KvoConfig config;
    CardModeSetting *setting = config.cardModeSetting();
    // These editor-only fields are changed to non-default values; gainIdx is set too, as a saved
    // field to compare against.
    setSetting(setting, setting->wurxEnabled, true);
    setSetting(setting, setting->wurxAmplitude, 12);
    setSetting(setting, setting->wurxPollingTime, 40);
    setSetting(setting, setting->lmaLowerThreshold, uint16_t(100));
    setSetting(setting, setting->lmaUpperThreshold, uint16_t(900));
    setSetting(setting, setting->gainIdx, 1);

    const QJsonObject written = writtenSection(config, section());
    // QJsonObject sorts its keys, so the written section holds exactly these nine; TuneDACVal is
    // among them although it is not a setting.
    QCOMPARE(written.keys(),
             QStringList({"ALM_PowerAverage", "ALM_PowerThreshold", "CwModHp", "CwModRp", "DeQEnabled",
                          "FdThreshold", "FrameDelayTime", "GainIdx", "TuneDACVal"}));

    // After the round trip through KvoJsonWriter and readProject, gainIdx comes back as 1 while
    // the editor-only fields are back at their constructor values, with the amplitude at 75.
    const auto read = readProject(writers::KvoJsonWriter().writeJson(config));
    QVERIFY(read);
    const CardModeSetting &loaded = cardMode(*read);
    QCOMPARE(loaded.gainIdx, 1);
    QCOMPARE(loaded.wurxEnabled, false);
    QCOMPARE(loaded.wurxAmplitude, 75);
    QCOMPARE(loaded.wurxPollingTime, 0);
    QCOMPARE(loaded.lmaLowerThreshold, 0);
    QCOMPARE(loaded.lmaUpperThreshold, 0);
}

// The tuning DAC is not a setting: whatever the file held, a save writes "0".
void tst_CardModeSetting::tuneDacAlwaysZero()
{
    const auto config = readSection(section(), QJsonObject{{"TuneDACVal", "12"}, {"GainIdx", "1"}});
    QVERIFY(config);
    QCOMPARE(writtenSection(*config, section()).value(QLatin1String("TuneDACVal")), QJsonValue("0"));
    // A default-constructed config writes the same "0".
    QCOMPARE(writtenSection(KvoConfig(), section()).value(QLatin1String("TuneDACVal")), QJsonValue("0"));
}

// An editor moves an amplitude through its entity; the card-mode setting relays it without
// correctSettings(), as the entity needs no correction.
void tst_CardModeSetting::amplitudeMarksConfiguration()
{
    KvoConfig config;
    CardModeSetting *setting = config.cardModeSetting();
    QSignalSpy updated(&config, &KvoConfig::updatedChanged);
    QSignalSpy settingsUpdated(setting, &CardModeSetting::settingsUpdated);
    QSignalSpy corrected(setting, &CardModeSetting::correctSettings);

    // Setting the amplitude to its current 0.0 is no change: nothing is emitted and the config
    // stays not updated.
    setting->modAmpHp()->setValue(0.0);
    QCOMPARE(settingsUpdated.count(), 0);
    QCOMPARE(config.updated(), false);

    setting->modAmpHp()->setValue(80.0);
    QCOMPARE(config.updated(), true);
    // The first real change sets the config's updated flag and emits updatedChanged exactly once.
    QCOMPARE(updated.count(), 1);
    QCOMPARE(settingsUpdated.count(), 1);
    QCOMPARE(corrected.count(), 0);

    // A change to the other amplitude emits settingsUpdated again, still without correctSettings.
    setting->modAmpRp()->setValue(60.0);
    QCOMPARE(settingsUpdated.count(), 2);
    QCOMPARE(corrected.count(), 0);
}

QTEST_GUILESS_MAIN(tst_CardModeSetting)
#include "tst_CardModeSetting.moc"
