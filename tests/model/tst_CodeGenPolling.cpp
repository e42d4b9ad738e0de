/*
 * Checks the discovery-configuration text that generateInitCodeSnippet writes for an
 * AppConfigPollingSetting: a declaration and a memset, a blank line, then one discovery_cfg
 * assignment per active setting in a fixed order. Each data row carries a Setup callback, so a row
 * states only the fields it changes. The callback edits a fresh setting before the text is
 * generated. snippet compares whole texts; tableNames checks that one line appears exactly once;
 * outsideTable checks that indexes naming no table entry change nothing. project runs the same
 * generator on loaded project files.
 */
#include "model/AppConfigPollingSetting.h"
#include "model/CodeGenPolling.h"
#include "model/KvoConfig.h"

#include "model/CodeGenProject.h"

#include <QTest>

#include <functional>

using namespace kvo::model;

namespace {

using Setup = std::function<void(AppConfigPollingSetting &)>;

// The opening lines, then one "discovery_cfg.<assignment>;" line per entry.
QByteArray expectedText(const QByteArrayList &assignments)
{
    // The memset zeroes the whole struct, so any field the generator leaves out stays 0 in the
    // generated C code.
    QByteArray text = "kvo_MOX_DiscoverConfig_t discovery_cfg;\n"
                      "memset(&discovery_cfg, 0, sizeof(discovery_cfg));\n"
                      "\n";
    // Each entry gets the discovery_cfg. prefix and a closing ";\n", so a row lists assignments in
    // the exact order the generator must write them. An empty list gives only the three opening
    // lines.
    for (const QByteArray &assignment : assignments)
        text += "discovery_cfg." + assignment + ";\n";
    return text;
}

// The polling part of the line's generic default project.
void defaultProject(AppConfigPollingSetting &c)
{
    // Automatic is written as kvo_MOX_PollMode_NfcForum, as the first snippet row and the "mode
    // automatic" row both show.
    c.pollMode = PollMode::Automatic;
    c.pollIdleTime = 100;
    c.pollTypeA = true;
    c.pollTypeB = true;
    c.enableDDPC = true;
    c.wakeUpTimer = true;
}

} // namespace

// Registers Setup as a meta-type so QTest::addColumn<Setup> and QFETCH can store and copy the
// callback inside a QVariant.
Q_DECLARE_METATYPE(Setup)

class tst_CodeGenPolling : public QObject
{
    Q_OBJECT
private slots:
    void snippet_data();
    void snippet();
    void tableNames_data();
    void tableNames();
    void outsideTable_data();
    void outsideTable();
    void project_data();
    void project();
};

void tst_CodeGenPolling::snippet_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("expected");

    // Frequency 1 and device limit 5 appear for types A and B although defaultProject sets
    // neither, so these are the constructor's values.
    QTest::newRow("generic default project")
        << Setup(defaultProject)
        << expectedText({"PollMode = kvo_MOX_PollMode_NfcForum", "EnablePolling = 1U", "IdleTime = 100U",
                         "PollTypeA = 1U", "PollTypeAPollFrequency = 1U", "PollTypeADeviceLimit = 5U",
                         "PollTypeB = 1U", "PollTypeBPollFrequency = 1U", "PollTypeBDeviceLimit = 5U",
                         "EnableDDPC = 1U", "StandbyCfg.EnableWuByTimer = 1U"});
    // Continuous wave keeps only the mode, EnablePolling and DisablePollIsoDep. Idle time, poll
    // types, DDPC, wake-ups and every listen setting made here are dropped.
    QTest::newRow("continuous wave ignores the rest")
        << Setup([](AppConfigPollingSetting &c) {
               defaultProject(c);
               c.pollMode = PollMode::ContinuousWave;
               c.disableIsoDep = false;
               c.disableNfcDep = true;
               c.pollAcm = true;
               c.listening = true;
               c.listenRfNtf = true;
               c.listenTypeA = c.listenTypeB = c.listenTypeF212 = c.listenTypeF424 = true;
               c.listenIsoDepIdx = c.listenNfcDepIdx = 3;
               c.wakeUpLPFD = c.wakeUpHIF = c.wakeUpByGpio = true;
           })
        << expectedText({"PollMode = kvo_MOX_PollMode_ContinuousWave", "EnablePolling = 1U",
                         "DisablePollIsoDep = 1U"});
    // Nothing is polled and no listen technology is chosen. So EnablePolling, DDPC, all wake-ups
    // and ListenMode are left out, and only the mode line remains, with the constructor's mode
    // Emvco.
    QTest::newRow("nothing active") << Setup([](AppConfigPollingSetting &c) {
        c.enableDDPC = true;
        c.wakeUpTimer = c.wakeUpHIF = c.wakeUpByGpio = c.wakeUpLPFD = true;
        c.listening = true; // without a listen technology
    }) << expectedText({"PollMode = kvo_MOX_PollMode_Emvco"});
    // With polling inactive, an idle time still keeps the timer, HIF and GPIO wake-ups. DDPC and
    // the LPFD wake-up are dropped, and no IdleTime line is written.
    QTest::newRow("nothing active but the idle time")
        << Setup([](AppConfigPollingSetting &c) {
               c.pollMode = PollMode::Iso;
               c.pollIdleTime = 100;
               c.enableDDPC = true;
               c.wakeUpTimer = c.wakeUpHIF = c.wakeUpByGpio = c.wakeUpLPFD = true;
           })
        << expectedText({"PollMode = kvo_MOX_PollMode_Iso", "StandbyCfg.EnableWuByTimer = 1U",
                         "StandbyCfg.EnableWuByHif = 1U", "StandbyCfg.EnableWuByGpio = 1U"});
    // ACM polling alone turns on EnablePolling and writes no type block.
    QTest::newRow("active communication alone polls")
        << Setup([](AppConfigPollingSetting &c) { c.pollAcm = true; })
        << expectedText({"PollMode = kvo_MOX_PollMode_Emvco", "EnablePolling = 1U", "PollACM = 1U"});
    // Disabled mode drops EnablePolling, the type A block and the idle time. It keeps DDPC and the
    // timer wake-up, and one listen type sets ListenMode to 1.
    QTest::newRow("disabled mode listens only")
        << Setup([](AppConfigPollingSetting &c) {
               c.pollMode = PollMode::Disabled;
               c.pollTypeA = true;
               c.pollIdleTime = 50;
               c.wakeUpTimer = true;
               c.enableDDPC = true;
               c.listening = true;
               c.listenTypeA = true;
           })
        << expectedText({"PollMode = kvo_MOX_PollMode_Disabled", "EnableDDPC = 1U",
                         "StandbyCfg.EnableWuByTimer = 1U", "ListenMode = 1U", "ListenTypeA = 1U"});
    // F212 and F424 share one pair of F frequency and device-limit lines, written after both type
    // lines. pollFreqA 9 leaves no trace.
    QTest::newRow("both F rates share one frequency")
        << Setup([](AppConfigPollingSetting &c) {
               c.pollTypeF212 = c.pollTypeF424 = true;
               c.pollFreqF = 3;
               c.pollFreqA = 9; // type A is off
           })
        << expectedText({"PollMode = kvo_MOX_PollMode_Emvco", "EnablePolling = 1U", "PollTypeF212 = 1U",
                         "PollTypeF424 = 1U", "PollTypeFPollFrequency = 3U", "PollTypeFDeviceLimit = 5U"});
    // 255 passes through unchanged. Idle time -1 is written as its unsigned 32-bit value,
    // 4294967295, which is 2^32 - 1.
    QTest::newRow("full-range numbers")
        << Setup([](AppConfigPollingSetting &c) {
               c.pollTypeA = true;
               c.pollFreqA = 255;
               c.pollTypeADeviceLimit = 255;
               c.pollIdleTime = -1; // only a project file holds it
           })
        << expectedText({"PollMode = kvo_MOX_PollMode_Emvco", "EnablePolling = 1U", "IdleTime = 4294967295U",
                         "PollTypeA = 1U", "PollTypeAPollFrequency = 255U", "PollTypeADeviceLimit = 255U"});
    // The written value is not the index. Index 3 with only type A listening gives 1U, while index
    // 2 with A and B listening, in the full row below, gives 2U.
    QTest::newRow("ISO-DEP announced over A only")
        << Setup([](AppConfigPollingSetting &c) {
               c.listening = true;
               c.listenTypeA = true;
               c.listenIsoDepIdx = 3;
           })
        << expectedText({"PollMode = kvo_MOX_PollMode_Emvco", "ListenMode = 1U", "ListenTypeA = 1U",
                         "ListenIsoDep = 1U"});
    // With only F212 listening, no ListenIsoDep line is written, whatever the index.
    QTest::newRow("no ISO-DEP over F") << Setup([](AppConfigPollingSetting &c) {
        c.listening = true;
        c.listenTypeF212 = true;
        c.listenIsoDepIdx = 3;
    }) << expectedText({"PollMode = kvo_MOX_PollMode_Emvco", "ListenMode = 1U", "ListenTypeF212 = 1U"});
    // listenRfNtf raises ListenMode from 1 to 3, and NFC-DEP index 3 over A and F424 gives
    // ListenNfcDep = 3U.
    QTest::newRow("NFC-DEP over A and F")
        << Setup([](AppConfigPollingSetting &c) {
               c.listening = true;
               c.listenRfNtf = true;
               c.listenTypeA = c.listenTypeF424 = true;
               c.listenNfcDepIdx = 3;
           })
        << expectedText({"PollMode = kvo_MOX_PollMode_Emvco", "ListenMode = 3U", "ListenTypeA = 1U",
                         "ListenTypeF424 = 1U", "ListenNfcDep = 3U"});
    // Type V defaults to a device limit of 50, unlike the 5 of the other types. With polling on
    // and no idle time, the LPFD wake-up is dropped.
    QTest::newRow("field detector not while polling without idle")
        << Setup([](AppConfigPollingSetting &c) {
               c.pollTypeV = true;
               c.wakeUpLPFD = true;
               c.listening = true;
               c.listenTypeB = true;
           })
        << expectedText({"PollMode = kvo_MOX_PollMode_Emvco", "EnablePolling = 1U", "PollTypeV = 1U",
                         "PollTypeVPollFrequency = 1U", "PollTypeVDeviceLimit = 50U", "ListenMode = 1U",
                         "ListenTypeB = 1U"});
    // Listening with nothing polled lets the LPFD wake-up through.
    QTest::newRow("field detector when listening alone")
        << Setup([](AppConfigPollingSetting &c) {
               c.wakeUpLPFD = true;
               c.listening = true;
               c.listenTypeB = true;
           })
        << expectedText({"PollMode = kvo_MOX_PollMode_Emvco", "StandbyCfg.EnableWuByLpfd = 1U",
                         "ListenMode = 1U", "ListenTypeB = 1U"});
    // pollCycle stays 0, so no EnableLPCD line is written and the notification line is dropped
    // with it. In the full row, pollCycle 200 gives EnableLPCD = 200U.
    QTest::newRow("card detection off hides its notification")
        << Setup([](AppConfigPollingSetting &c) {
               c.pollTypeB = true;
               c.enableLPCDNotification = true;
           })
        << expectedText({"PollMode = kvo_MOX_PollMode_Emvco", "EnablePolling = 1U", "PollTypeB = 1U",
                         "PollTypeBPollFrequency = 1U", "PollTypeBDeviceLimit = 5U"});
    // bailOutIdx 3 writes the F bail-out even though no F type is polled. Index 1 gives A and
    // index 2 gives B, as the other rows show.
    QTest::newRow("bail-out after F without F polling")
        << Setup([](AppConfigPollingSetting &c) {
               c.pollTypeA = true;
               c.bailOutIdx = 3;
           })
        << expectedText({"PollMode = kvo_MOX_PollMode_Emvco", "EnablePolling = 1U", "PollTypeA = 1U",
                         "PollTypeAPollFrequency = 1U", "PollTypeADeviceLimit = 5U",
                         "PollTypeFBailOut = 1U"});
    // Every field is set, so the expected list fixes the generator's full order. Mode, polling and
    // idle time come first, then protocol switches and bit rates, then each type's three lines.
    // Bail-out, LPCD, ACM, DDPC, the wake-ups and the listen lines follow.
    QTest::newRow("every line in its place") << Setup([](AppConfigPollingSetting &c) {
        c.pollMode = PollMode::NfcForum;
        c.pollIdleTime = 250;
        c.disableIsoDep = c.disableNfcDep = true;
        c.pollIsoDepHbrIdx = 4;
        c.pollNfcDepHbrIdx = 2;
        c.pollTypeA = c.pollTypeB = c.pollTypeF212 = c.pollTypeV = true;
        c.pollFreqA = 2;
        c.pollFreqB = 3;
        c.pollFreqF = 4;
        c.pollFreqV = 5;
        c.pollTypeADeviceLimit = 6;
        c.pollTypeBDeviceLimit = 7;
        c.pollTypeFDeviceLimit = 8;
        c.pollTypeVDeviceLimit = 9;
        c.bailOutIdx = 1;
        c.pollCycle = 200;
        c.enableLPCDNotification = true;
        c.pollAcm = true;
        c.pollAcmBitRate = 1;
        c.enableDDPC = true;
        c.wakeUpTimer = c.wakeUpHIF = c.wakeUpByGpio = c.wakeUpLPFD = true;
        c.listening = c.listenRfNtf = true;
        c.listenTypeA = c.listenTypeB = c.listenTypeF212 = c.listenTypeF424 = true;
        c.listenIsoDepIdx = 2;
        c.listenNfcDepIdx = 3;
    })
                                             << expectedText({"PollMode = kvo_MOX_PollMode_NfcForum",
                                                              "EnablePolling = 1U",
                                                              "IdleTime = 250U",
                                                              "DisablePollIsoDep = 1U",
                                                              "DisableNfcDepProtocol = 1U",
                                                              "PollIsoDepHbr = kvo_MOX_PollIsoDepHBR_848",
                                                              "PollNfcDepHbr = kvo_MOX_PollNfcDepHBR_212",
                                                              "PollTypeA = 1U",
                                                              "PollTypeAPollFrequency = 2U",
                                                              "PollTypeADeviceLimit = 6U",
                                                              "PollTypeB = 1U",
                                                              "PollTypeBPollFrequency = 3U",
                                                              "PollTypeBDeviceLimit = 7U",
                                                              "PollTypeF212 = 1U",
                                                              "PollTypeFPollFrequency = 4U",
                                                              "PollTypeFDeviceLimit = 8U",
                                                              "PollTypeV = 1U",
                                                              "PollTypeVPollFrequency = 5U",
                                                              "PollTypeVDeviceLimit = 9U",
                                                              "PollTypeABailOut = 1U",
                                                              "EnableLPCD = 200U",
                                                              "EnableLPCDNtf = 1U",
                                                              "PollACM = 1U",
                                                              "PollAcmBitRate = kvo_MOX_PollACMBitRate_212",
                                                              "EnableDDPC = 1U",
                                                              "StandbyCfg.EnableWuByTimer = 1U",
                                                              "StandbyCfg.EnableWuByHif = 1U",
                                                              "StandbyCfg.EnableWuByGpio = 1U",
                                                              "StandbyCfg.EnableWuByLpfd = 1U",
                                                              "ListenMode = 3U",
                                                              "ListenTypeA = 1U",
                                                              "ListenTypeB = 1U",
                                                              "ListenTypeF212 = 1U",
                                                              "ListenTypeF424 = 1U",
                                                              "ListenIsoDep = 2U",
                                                              "ListenNfcDep = 3U"});
}

void tst_CodeGenPolling::snippet()
{
    QFETCH(Setup, setup);
    QFETCH(QByteArray, expected);

    // The setting lives on the stack for this row only, and Setup edits it before the text is
    // generated.
    AppConfigPollingSetting config(nullptr);
    setup(config);
    QCOMPARE(generateInitCodeSnippet(config), expected);
}

void tst_CodeGenPolling::tableNames_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("line");

    // Mode rows need no poll type, since the mode line is written in every text.
    const auto mode = [](PollMode m) { return Setup([m](AppConfigPollingSetting &c) { c.pollMode = m; }); };
    QTest::newRow("mode NFC Forum") << mode(PollMode::NfcForum)
                                    << QByteArray("PollMode = kvo_MOX_PollMode_NfcForum");
    QTest::newRow("mode EMVCo") << mode(PollMode::EmvCo) << QByteArray("PollMode = kvo_MOX_PollMode_Emvco");
    QTest::newRow("mode automatic") << mode(PollMode::Automatic)
                                    << QByteArray("PollMode = kvo_MOX_PollMode_NfcForum");

    // Each index with type A polled, so that the poll block is written.
    const auto polled = [](int32_t AppConfigPollingSetting::*field, int32_t value) {
        // ACM is on as well, so that PollAcmBitRate can appear. c.*field writes through the member
        // pointer, so one lambda serves every index.
        return Setup([field, value](AppConfigPollingSetting &c) {
            c.pollTypeA = true;
            c.pollAcm = true;
            c.*field = value;
        });
    };
    using S = AppConfigPollingSetting;
    // Together with the full row, the ISO-DEP index maps 1 to Maximum, 2 to 212, 3 to 424 and 4 to
    // 848. Index 0, as in the default rows, writes no line.
    QTest::newRow("ISO-DEP maximum") << polled(&S::pollIsoDepHbrIdx, 1)
                                     << QByteArray("PollIsoDepHbr = kvo_MOX_PollIsoDepHBR_Maximum");
    QTest::newRow("ISO-DEP 212") << polled(&S::pollIsoDepHbrIdx, 2)
                                 << QByteArray("PollIsoDepHbr = kvo_MOX_PollIsoDepHBR_212");
    QTest::newRow("ISO-DEP 424") << polled(&S::pollIsoDepHbrIdx, 3)
                                 << QByteArray("PollIsoDepHbr = kvo_MOX_PollIsoDepHBR_424");
    // The NFC-DEP table maps 1 to Maximum, 2 to 212 and 3 to 424, so 4 lies outside it.
    QTest::newRow("NFC-DEP maximum") << polled(&S::pollNfcDepHbrIdx, 1)
                                     << QByteArray("PollNfcDepHbr = kvo_MOX_PollNfcDepHBR_Maximum");
    QTest::newRow("NFC-DEP 424") << polled(&S::pollNfcDepHbrIdx, 3)
                                 << QByteArray("PollNfcDepHbr = kvo_MOX_PollNfcDepHBR_424");
    // ACM bit rate 1 gives 212 and 2 gives 424; 0 writes no line.
    QTest::newRow("ACM 424") << polled(&S::pollAcmBitRate, 2)
                             << QByteArray("PollAcmBitRate = kvo_MOX_PollACMBitRate_424");
    QTest::newRow("bail-out after B") << polled(&S::bailOutIdx, 2) << QByteArray("PollTypeBBailOut = 1U");
}

void tst_CodeGenPolling::tableNames()
{
    QFETCH(Setup, setup);
    QFETCH(QByteArray, line);

    AppConfigPollingSetting config(nullptr);
    setup(config);
    // split removes only the newline, so the ';' is added back before counting. A count of exactly
    // 1 shows the line is present and not written twice.
    const QByteArrayList lines = generateInitCodeSnippet(config).split('\n');
    QCOMPARE(lines.count("discovery_cfg." + line + ';'), 1);
}

void tst_CodeGenPolling::outsideTable_data()
{
    QTest::addColumn<Setup>("setup");

    // Only a project file brings such values: the text is that of the same settings without the
    // line, and nothing throws.
    using S = AppConfigPollingSetting;
    // Each row sets one field only, so its text differs from the reference by that single value,
    // if at all.
    const auto index = [](int32_t S::*field, int32_t value) {
        return Setup([field, value](S &c) { c.*field = value; });
    };
    QTest::newRow("ISO-DEP 5") << index(&S::pollIsoDepHbrIdx, 5);
    QTest::newRow("ISO-DEP -1") << index(&S::pollIsoDepHbrIdx, -1);
    QTest::newRow("NFC-DEP 4") << index(&S::pollNfcDepHbrIdx, 4);
    QTest::newRow("ACM 3") << index(&S::pollAcmBitRate, 3);
    QTest::newRow("bail-out 4") << index(&S::bailOutIdx, 4);
    QTest::newRow("bail-out -1") << index(&S::bailOutIdx, -1);
}

void tst_CodeGenPolling::outsideTable()
{
    QFETCH(Setup, setup);

    // The reference is the default project plus ACM, so that every table-driven line has a poll
    // block to appear in.
    AppConfigPollingSetting config(nullptr);
    defaultProject(config);
    config.pollAcm = true;
    // The same object is generated before and after setup, so any difference comes from the one
    // out-of-table value.
    const QByteArray inTable = generateInitCodeSnippet(config);
    setup(config);
    QCOMPARE(generateInitCodeSnippet(config), inTable);
}

void tst_CodeGenPolling::project_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("expected");

    // These are the lines of the first snippet row, so defaultProject must match the polling part
    // of this file.
    QTest::newRow("generic default project")
        << kvo::test::GENERIC_DEFAULT_PROJECT
        << QByteArray("kvo_MOX_DiscoverConfig_t discovery_cfg;\n"
                      "memset(&discovery_cfg, 0, sizeof(discovery_cfg));\n"
                      "\n"
                      "discovery_cfg.PollMode = kvo_MOX_PollMode_NfcForum;\n"
                      "discovery_cfg.EnablePolling = 1U;\n"
                      "discovery_cfg.IdleTime = 100U;\n"
                      "discovery_cfg.PollTypeA = 1U;\n"
                      "discovery_cfg.PollTypeAPollFrequency = 1U;\n"
                      "discovery_cfg.PollTypeADeviceLimit = 5U;\n"
                      "discovery_cfg.PollTypeB = 1U;\n"
                      "discovery_cfg.PollTypeBPollFrequency = 1U;\n"
                      "discovery_cfg.PollTypeBDeviceLimit = 5U;\n"
                      "discovery_cfg.EnableDDPC = 1U;\n"
                      "discovery_cfg.StandbyCfg.EnableWuByTimer = 1U;\n");
    // Indexes that name no table entry, as only a project file can hold them.
    QTest::newRow("indexes outside their tables")
        << kvo::test::OUT_OF_TABLE_PROJECT
        << expectedText({"PollMode = kvo_MOX_PollMode_Iso", "EnablePolling = 1U", "IdleTime = 4294967295U",
                         "PollTypeA = 1U", "PollTypeAPollFrequency = 2U", "PollTypeADeviceLimit = 5U",
                         "PollACM = 1U"});
}

void tst_CodeGenPolling::project()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, expected);

    const auto config = kvo::test::loadCodeGenProject(path);
    QVERIFY(config);
    // appConfigPolling returns a pointer; it is dereferenced for the overload that takes the
    // setting itself.
    QCOMPARE(generateInitCodeSnippet(*config->appConfigPolling()), expected);
}

QTEST_GUILESS_MAIN(tst_CodeGenPolling)
#include "tst_CodeGenPolling.moc"
