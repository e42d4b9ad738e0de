/*
 * Checks the AppConfigPolling section and the AppConfigPollingSetting queries built on it. The
 * field table and the _data overrides feed the SectionTest base, as in the other section tests.
 * Here flags stay JSON booleans, and the poll mode is one of the names ISO, Automatic, NFC Forum
 * or EMVCo. The other slots check the constructor's values, what a section holding only the poll
 * mode reads as, which fields a save does not carry, and the two queries pollsAnyType and
 * listensAsCard. Each query test works from a table of flag names mapped to member pointers.
 */
#include "model/AppConfigPollingSetting.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/settingsutils.h"

#include "model/SectionTest.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace kvo::model;
using namespace kvo::test;

class tst_AppConfigPollingSetting : public SectionTest
{
    Q_OBJECT
protected:
    QLatin1StringView section() const override { return QLatin1StringView("AppConfigPolling"); }
    const SectionFields &fields() const override;

private slots:
    void defaults();
    void pollModeAloneZeroesTheRest();
    void lenientValues_data() override;
    void missingSection_data() override;
    void unsavedFields();
    void pollsAnyType_data();
    void pollsAnyType();
    void listensAsCard_data();
    void listensAsCard();
};

namespace {

// Dereferences without a check, so it relies on each KvoConfig holding this section; the tests
// never own the object it returns.
const AppConfigPollingSetting &polling(const KvoConfig &config)
{
    return *config.appConfigPolling();
}

using S = AppConfigPollingSetting;

// Turns a member pointer into the getter each row of the table needs.
template <auto member> QVariant get(const KvoConfig &config)
{
    return fieldVariant(polling(config).*member);
}

} // namespace

const SectionFields &tst_AppConfigPollingSetting::fields() const
{
    // Each row holds the key, the value put in the file, the value the model then holds, and the
    // getter. Only PollMode differs between file and model: the name ISO is held as 3.
    static const SectionFields table{
        {"PollCycle", 3, 3, get<&S::pollCycle>},
        {"EnableLPCDNotification", true, true, get<&S::enableLPCDNotification>},
        {"PollTypeA", true, true, get<&S::pollTypeA>},
        {"PollTypeB", true, true, get<&S::pollTypeB>},
        {"PollTypeF212", true, true, get<&S::pollTypeF212>},
        {"PollTypeF424", true, true, get<&S::pollTypeF424>},
        {"PollTypeV", true, true, get<&S::pollTypeV>},
        {"DisableIsoDep", true, true, get<&S::disableIsoDep>},
        {"DisableNfcDep", true, true, get<&S::disableNfcDep>},
        {"EnableDDPC", true, true, get<&S::enableDDPC>},
        {"PollIdleTime", 100, 100, get<&S::pollIdleTime>},
        {"BailOutIdx", 2, 2, get<&S::bailOutIdx>},
        {"PollIsoDepHbrIdx", 4, 4, get<&S::pollIsoDepHbrIdx>},
        {"PollNfcDepHbrIdx", 3, 3, get<&S::pollNfcDepHbrIdx>},
        {"Listening", true, true, get<&S::listening>},
        {"ListenRfNtf", true, true, get<&S::listenRfNtf>},
        {"ListenTypeA", true, true, get<&S::listenTypeA>},
        {"ListenTypeB", true, true, get<&S::listenTypeB>},
        {"ListenTypeF212", true, true, get<&S::listenTypeF212>},
        {"ListenTypeF424", true, true, get<&S::listenTypeF424>},
        {"ListenIsoDepIdx", 3, 3, get<&S::listenIsoDepIdx>},
        {"ListenNfcDepIdx", 2, 2, get<&S::listenNfcDepIdx>},
        {"WakeUpTimer", true, true, get<&S::wakeUpTimer>},
        {"WakeUpLPFD", true, true, get<&S::wakeUpLPFD>},
        {"WakeUpHIF", true, true, get<&S::wakeUpHIF>},
        {"WakeUpByGpio", true, true, get<&S::wakeUpByGpio>},
        {"PollAcm", true, true, get<&S::pollAcm>},
        {"PollAcmBitRate", 1, 1, get<&S::pollAcmBitRate>},
        {"PollFreqA", 4, 4, get<&S::pollFreqA>},
        {"PollFreqB", 5, 5, get<&S::pollFreqB>},
        {"PollFreqF", 6, 6, get<&S::pollFreqF>},
        {"PollFreqV", 255, 255, get<&S::pollFreqV>},
        {"PollMode", "ISO", 3, get<&S::pollMode>},
    };
    return table;
}

namespace {

// What a section without any of its keys saves back: every number 0, every flag false, and the
// poll mode the file did not change.
QJsonObject zeroSection(const QString &pollMode)
{
    // The poll mode is written by name, so it is the one key passed in instead of zeroed.
    QJsonObject content{{"PollMode", pollMode}};
    // The twelve numbers; with the twenty flags below and the poll mode they make the 33 keys of
    // the field table, so a write with any extra or missing key fails the compare.
    for (const char *key : {"PollCycle", "PollIdleTime", "BailOutIdx", "PollIsoDepHbrIdx", "PollNfcDepHbrIdx",
                            "ListenIsoDepIdx", "ListenNfcDepIdx", "PollAcmBitRate", "PollFreqA", "PollFreqB",
                            "PollFreqF", "PollFreqV"})
        content.insert(QLatin1String(key), 0);
    // Flags in this section are written as JSON booleans, unlike the poller parameters' 0 and 1.
    for (const char *key : {"EnableLPCDNotification",
                            "PollTypeA",
                            "PollTypeB",
                            "PollTypeF212",
                            "PollTypeF424",
                            "PollTypeV",
                            "DisableIsoDep",
                            "DisableNfcDep",
                            "EnableDDPC",
                            "Listening",
                            "ListenRfNtf",
                            "ListenTypeA",
                            "ListenTypeB",
                            "ListenTypeF212",
                            "ListenTypeF424",
                            "WakeUpTimer",
                            "WakeUpLPFD",
                            "WakeUpHIF",
                            "WakeUpByGpio",
                            "PollAcm"})
        content.insert(QLatin1String(key), false);
    return content;
}

} // namespace

// A fresh configuration saves the constructor's values: poll frequencies 1, mode EMVCo.
void tst_AppConfigPollingSetting::defaults()
{
    // Built without reading any file, so what follows is the constructor's state.
    const KvoConfig config;
    const AppConfigPollingSetting &setting = polling(config);
    QCOMPARE(setting.parent(), &config);
    // These five fields are not in the field table and are not saved; unsavedFields shows a load
    // resetting them.
    QCOMPARE(setting.readerApplication, 2);
    QCOMPARE(setting.pollTypeADeviceLimit, 5);
    QCOMPARE(setting.pollTypeBDeviceLimit, 5);
    QCOMPARE(setting.pollTypeFDeviceLimit, 5);
    QCOMPARE(setting.pollTypeVDeviceLimit, 50);

    QJsonObject expected = zeroSection(QStringLiteral("EMVCo"));
    // Only the four poll frequencies differ from the zeroed section; every other number and flag
    // starts at 0 or false.
    for (const char *key : {"PollFreqA", "PollFreqB", "PollFreqF", "PollFreqV"})
        expected.insert(QLatin1String(key), 1);
    QCOMPARE(writtenSection(config, section()), expected);
}

// Every key the section lacks is read as 0 or false, the poll frequencies included, whose
// constructor value is 1.
void tst_AppConfigPollingSetting::pollModeAloneZeroesTheRest()
{
    QString text;
    const auto config = readSection(section(), QJsonObject{{"PollMode", "ISO"}}, &text);
    QVERIFY(config);
    // The empty text shows that missing keys raise no message, unlike a missing section.
    QCOMPARE(text, QString());
    QCOMPARE(polling(*config).pollMode, PollMode::Iso);
    QCOMPARE(polling(*config).pollFreqA, 0);
    QCOMPARE(polling(*config).pollFreqV, 0);
    QCOMPARE(writtenSection(*config, section()), zeroSection(QStringLiteral("ISO")));
}

void tst_AppConfigPollingSetting::lenientValues_data()
{
    addLenientColumns();

    // 257 - 256 = 1.
    QTest::newRow("poll frequency keeps its low 8 bits")
        << QJsonObject{{"PollFreqA", 257}} << "PollFreqA" << QVariant(1) << QJsonValue(1);
    // 300 - 256 = 44.
    QTest::newRow("poll cycle keeps its low 8 bits")
        << QJsonObject{{"PollCycle", 300}} << "PollCycle" << QVariant(44) << QJsonValue(44);
    // -1 wraps to 255: a negative number is taken as its 8-bit pattern.
    QTest::newRow("negative poll frequency keeps its low 8 bits")
        << QJsonObject{{"PollFreqB", -1}} << "PollFreqB" << QVariant(255) << QJsonValue(255);
    // Text, a fraction and 5e9 are not taken as numbers; each reads and writes 0.
    QTest::newRow("idle time as text")
        << QJsonObject{{"PollIdleTime", "100"}} << "PollIdleTime" << QVariant(0) << QJsonValue(0);
    QTest::newRow("idle time with a fraction")
        << QJsonObject{{"PollIdleTime", 2.5}} << "PollIdleTime" << QVariant(0) << QJsonValue(0);
    QTest::newRow("idle time beyond 32 bits")
        << QJsonObject{{"PollIdleTime", 5e9}} << "PollIdleTime" << QVariant(0) << QJsonValue(0);
    // The bail-out index has no range check: -7 goes in and comes back out unchanged.
    QTest::newRow("bail-out index outside its choices kept")
        << QJsonObject{{"BailOutIdx", -7}} << "BailOutIdx" << QVariant(-7) << QJsonValue(-7);
    // A flag here must be a JSON boolean: the number 1 reads as false and is written back as
    // false.
    QTest::newRow("flag as a number")
        << QJsonObject{{"PollTypeA", 1}} << "PollTypeA" << QVariant(false) << QJsonValue(false);
    // Each known poll-mode name maps to a number and is written back by name: Automatic is 255,
    // NFC Forum 1, and ISO 3 from the field table.
    QTest::newRow("poll mode Automatic")
        << QJsonObject{{"PollMode", "Automatic"}} << "PollMode" << QVariant(255) << QJsonValue("Automatic");
    QTest::newRow("poll mode NFC Forum")
        << QJsonObject{{"PollMode", "NFC Forum"}} << "PollMode" << QVariant(1) << QJsonValue("NFC Forum");
    // Names must match case for case. Any other name, or a number, leaves the constructor's EMVCo
    // (2) in place, and EMVCo is written back.
    QTest::newRow("poll mode in another case is ignored")
        << QJsonObject{{"PollMode", "iso"}} << "PollMode" << QVariant(2) << QJsonValue("EMVCo");
    QTest::newRow("poll mode outside its table is ignored")
        << QJsonObject{{"PollMode", "Disabled"}} << "PollMode" << QVariant(2) << QJsonValue("EMVCo");
    QTest::newRow("poll mode as a number is ignored")
        << QJsonObject{{"PollMode", 3}} << "PollMode" << QVariant(2) << QJsonValue("EMVCo");
    // The built-in default projects carry this key with a trailing blank.
    QTest::newRow("bit rate under a key with a blank")
        << QJsonObject{{"PollAcmBitRate ", 2}} << "PollAcmBitRate" << QVariant(0) << QJsonValue(0);
}

// Without the section the poll mode stays EMVCo and the poll frequencies 1.
void tst_AppConfigPollingSetting::missingSection_data()
{
    addMissingColumns();
    // This section reports its absence in the returned text, trailing newline included, and logs
    // no warning.
    const QString text = QStringLiteral("Polling configuration not present!\n");
    QTest::newRow("missing") << QJsonValue() << text << QString();
    QTest::newRow("empty object") << QJsonValue(QJsonObject()) << text << QString();
    // An array in place of the object counts as absent; the object inside it is not read.
    QTest::newRow("an array") << QJsonValue(QJsonArray{QJsonObject{{"PollTypeA", true}}}) << text
                              << QString();
}

// The views set readerApplication and the editor the device limits; a load starts them again
// from the constructor's values.
void tst_AppConfigPollingSetting::unsavedFields()
{
    KvoConfig config;
    AppConfigPollingSetting *setting = config.appConfigPolling();
    // Counts settingsUpdated to show that setSetting emits it once per change.
    QSignalSpy changed(setting, &AppConfigPollingSetting::settingsUpdated);
    // setSetting changes the field, marks the configuration updated and emits settingsUpdated, as
    // the next two checks show.
    setSetting(setting, setting->readerApplication, uint8_t(5));
    QCOMPARE(config.updated(), true);
    QCOMPARE(changed.count(), 1);
    setSetting(setting, setting->pollTypeADeviceLimit, uint8_t(1));
    setSetting(setting, setting->pollTypeVDeviceLimit, uint8_t(9));
    // pollTypeA is the control: a saved field that must survive the round trip.
    setSetting(setting, setting->pollTypeA, true);

    // Writes the configuration to JSON and reads it into a new one, as a save and reload would.
    const auto read = readProject(writers::KvoJsonWriter().writeJson(config));
    QVERIFY(read);
    QCOMPARE(polling(*read).pollTypeA, true);
    // The constructor values 2, 5 and 50 return, so none of the edited values reached the file.
    QCOMPARE(polling(*read).readerApplication, 2);
    QCOMPARE(polling(*read).pollTypeADeviceLimit, 5);
    QCOMPARE(polling(*read).pollTypeVDeviceLimit, 50);
}

// What counts as polling for the views' warnings, the editor and the polling record: a tag type,
// whatever else is on.
void tst_AppConfigPollingSetting::pollsAnyType_data()
{
    QTest::addColumn<QByteArrayList>("on");
    QTest::addColumn<bool>("polls");
    QTest::newRow("nothing") << QByteArrayList() << false;
    for (const QByteArray type : {"A", "B", "F212", "F424", "V"})
        QTest::addRow("type %s", type.constData()) << QByteArrayList{type} << true;
    // Neither ACM alone nor listen types alone count as polling, although listening is on in every
    // row.
    QTest::newRow("ACM alone") << QByteArrayList{"ACM"} << false;
    QTest::newRow("listening alone") << QByteArrayList{"listen A", "listen F212"} << false;
    QTest::newRow("type V with ACM") << QByteArrayList{"V", "ACM"} << true;
}

void tst_AppConfigPollingSetting::pollsAnyType()
{
    QFETCH(QByteArrayList, on);
    QFETCH(bool, polls);
    // Maps each row's names to flag members, so one test body can switch on any mix.
    const QMap<QByteArray, bool S::*> flags{
        {"A", &S::pollTypeA},          {"B", &S::pollTypeB},
        {"F212", &S::pollTypeF212},    {"F424", &S::pollTypeF424},
        {"V", &S::pollTypeV},          {"ACM", &S::pollAcm},
        {"listen A", &S::listenTypeA}, {"listen F212", &S::listenTypeF212},
    };
    KvoConfig config;
    AppConfigPollingSetting &setting = *config.appConfigPolling();
    // Listening is on in every case, so only the flags named in the row decide the result.
    setting.listening = true;
    for (const QByteArray &flag : on) {
        // An unknown name fails the row and names itself, instead of silently setting nothing.
        QVERIFY2(flags.contains(flag), flag.constData());
        // Sets the flag through its member pointer; flags not named keep the false they start
        // with.
        setting.*flags.value(flag) = true;
    }
    QCOMPARE(setting.pollsAnyType(), polls);
}

void tst_AppConfigPollingSetting::listensAsCard_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QByteArrayList>("on");
    QTest::addColumn<bool>("listens");
    QTest::newRow("listening, no type") << true << QByteArrayList() << false;
    for (const QByteArray type : {"A", "B", "F212", "F424"})
        QTest::addRow("listening, type %s", type.constData()) << true << QByteArrayList{type} << true;
    // All four listen types without listening still give false: the types need listening, and
    // listening needs a type.
    QTest::newRow("types without listening") << false << QByteArrayList{"A", "B", "F212", "F424"} << false;
    // Poll types do not make the loop listen as a card.
    QTest::newRow("listening, polled types only") << true << QByteArrayList{"poll A", "poll V"} << false;
}

// Whether the loop listens as a card, which the polling record, the C snippet, the polling page
// and the discovery and card-emulation views all ask.
void tst_AppConfigPollingSetting::listensAsCard()
{
    QFETCH(bool, listening);
    QFETCH(QByteArrayList, on);
    QFETCH(bool, listens);
    const QMap<QByteArray, bool S::*> flags{
        {"A", &S::listenTypeA},       {"B", &S::listenTypeB},    {"F212", &S::listenTypeF212},
        {"F424", &S::listenTypeF424}, {"poll A", &S::pollTypeA}, {"poll V", &S::pollTypeV},
    };
    KvoConfig config;
    AppConfigPollingSetting &setting = *config.appConfigPolling();
    // Set from the row, unlike in pollsAnyType, since listening is half of the rule here.
    setting.listening = listening;
    for (const QByteArray &flag : on) {
        QVERIFY2(flags.contains(flag), flag.constData());
        setting.*flags.value(flag) = true;
    }
    QCOMPARE(setting.listensAsCard(), listens);
}

QTEST_GUILESS_MAIN(tst_AppConfigPollingSetting)
#include "tst_AppConfigPollingSetting.moc"
