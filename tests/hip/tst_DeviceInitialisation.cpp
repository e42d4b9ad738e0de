#include "support/BoardRegistry.h"
#include "support/ByteText.h"
#include "support/RunTimeout.h"

#include "hip/HipCmdException.h"
#include "hip/HipComm.h"
#include "hip/HipFirmware.h"

#include <QSignalSpy>
#include <QTest>

using namespace kvo::hip;
using kvo::vboard::BoardOptions;
using kvo::vboard::VirtualBoard;

// Device initialisation against virtual boards: the kind, type and chip checks, the upgrade
// question with the user's answer, the upgrade itself and the final mode switch.
class tst_DeviceInitialisation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void initialise_data();
    void initialise();
};

namespace {

// Board set-ups of the table, by name. A name not listed is the reader board with the expected
// firmware and a KVO716K chip.
BoardOptions boardFor(BoardRegistry &registry, const QString &setUp)
{
    BoardOptions options = registry.options();
    options.info.siliconName = "KVO716K";
    if (setUp.contains(QLatin1String("old firmware")))
        options.firmwareVersion = "1.4.2";
    if (setUp == QLatin1String("development firmware")) {
        options.developmentFirmware = true;
        options.firmwareVersion = "1.4.2";
    }
    if (setUp.contains(QLatin1String("boot loader"))) {
        options.startInBootLoader = true;
        options.firmwareVersion = "1.4.2";
    }
    if (setUp.startsWith(QLatin1String("listener")))
        options.deviceKind = kvo::vboard::DeviceKind::Listener;
    if (setUp == QLatin1String("design step AB"))
        options.info.siliconDesignStep = "AB";
    if (setUp == QLatin1String("no chip"))
        options.info.siliconName = "";
    if (setUp == QLatin1String("foreign ident"))
        options.ident = "ACME-READER";
    if (setUp == QLatin1String("stacked")) {
        options.info.chipOnIcBoard = true;
        options.info.siliconName = "KVO741K";
    }
    return options;
}

// Faults scripted once the board is plugged.
void script(VirtualBoard &board, const QString &setUp)
{
    if (setUp == QLatin1String("no board data"))
        board.answerNextWith(0xA6, hex("A6 FF 01"));
    if (setUp == QLatin1String("silent"))
        board.dropNextReply();
    if (setUp == QLatin1String("no version"))
        board.answerNextWith(0xA2, hex("A2 FF"));
    if (setUp == QLatin1String("mode refused"))
        board.answerNextWith(0xA3, hex("A3 FF 01"));
}

QStringList names(const BoardTypeList &boards)
{
    QStringList result;
    for (const BoardData &board : boards)
        result.append(board.boardName + QLatin1Char('/') + board.siliconName);
    return result;
}

} // namespace

void tst_DeviceInitialisation::initTestCase()
{
    qRegisterMetaType<BoardTypeList>();
}

void tst_DeviceInitialisation::initialise_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<DeviceType>("type");
    QTest::addColumn<bool>("debugBuild");
    QTest::addColumn<bool>("answer");   // the user's answer to the upgrade question
    QTest::addColumn<QString>("error"); // empty: initialised
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("firmwareAfter");
    QTest::addColumn<QStringList>("reported"); // empty: boardTypesReported not emitted

    const auto reader = DeviceType::Reader;
    const QStringList board716{"KVO7XXKEB/KVO716K"};
    const QStringList custom{"Custom EB/"};
    const QString upgradeFailed = QStringLiteral("Device FW upgrade failed");
    const QString incompatible = QStringLiteral("Incompatible board connected");

    QTest::newRow("expected firmware")
        << "current" << reader << false << false << "" << false << "1.5.0" << board716;
    QTest::newRow("old firmware, upgrade refused")
        << "old firmware" << reader << false << false << upgradeFailed << true << "1.4.2" << board716;
    QTest::newRow("old firmware, upgrade accepted")
        << "old firmware" << reader << false << true << "" << true << "1.5.0" << board716;
    QTest::newRow("development firmware, upgrade refused")
        << "development firmware" << reader << false << false << "" << true << "1.4.2" << board716;
    QTest::newRow("development firmware, upgrade accepted")
        << "development firmware" << reader << false << true << "" << true << "1.5.0" << board716;
    QTest::newRow("no answer to the version request, upgrade refused")
        << "no version" << reader << false << false << upgradeFailed << true << "1.5.0" << board716;
    QTest::newRow("debug build, expected firmware, upgrade refused")
        << "current" << reader << true << false << "" << true << "1.5.0" << board716;
    QTest::newRow("debug build, old firmware, upgrade refused")
        << "old firmware" << reader << true << false << "" << true << "1.4.2" << board716;
    QTest::newRow("boot loader, upgrade accepted")
        << "boot loader" << reader << false << true << "" << true << "1.5.0" << custom;
    QTest::newRow("boot loader, upgrade refused")
        << "boot loader" << reader << false << false << upgradeFailed << true << "1.4.2" << custom;
    // The image is reader firmware: a listener's boot loader is not offered it.
    QTest::newRow("listener boot loader")
        << "listener boot loader" << reader << false << true << upgradeFailed << false << "1.4.2" << custom;
    QTest::newRow("no board data") << "no board data" << reader << false << false << "" << false << "1.5.0"
                                   << custom;
    QTest::newRow("stacked set-up") << "stacked" << reader << false << false << "" << false << "1.5.0"
                                    << QStringList{"KVO7XXKEB/", "KVO741K/KVO741K"};
    QTest::newRow("unsupported design step")
        << "design step AB" << reader << false << true << "Unsupported silicon or design step detected"
        << false << "1.5.0" << QStringList{"KVO7XXKEB/KVO716K"};
    QTest::newRow("no chip named") << "no chip" << reader << false << true << "IC Board not connected"
                                   << false << "1.5.0" << QStringList{"KVO7XXKEB/"};
    QTest::newRow("listener firmware on a reader port")
        << "listener firmware" << reader << false << true << "Wrong device type connected" << false << "1.5.0"
        << QStringList{};
    QTest::newRow("foreign ident") << "foreign ident" << reader << false << true << incompatible << false
                                   << "1.5.0" << QStringList{};
    QTest::newRow("no answer to the ident")
        << "silent" << reader << false << true << incompatible << false << "1.5.0" << QStringList{};
    QTest::newRow("type none") << "current" << DeviceType::None << false << true << incompatible << false
                               << "1.5.0" << QStringList{};
    QTest::newRow("type boot loader") << "current" << DeviceType::Bootloader << false << true << incompatible
                                      << false << "1.5.0" << QStringList{};
    QTest::newRow("mode refused") << "mode refused" << reader << false << true
                                  << "Switching device mode failed" << false << "1.5.0" << board716;
}

void tst_DeviceInitialisation::initialise()
{
    QFETCH(QString, board);
    QFETCH(DeviceType, type);
    QFETCH(bool, debugBuild);
    QFETCH(bool, answer);
    QFETCH(QString, error);
    QFETCH(bool, asked);
    QFETCH(QString, firmwareAfter);
    QFETCH(QStringList, reported);

    BoardRegistry registry;
    QVERIFY(registry.isValid());
    const auto virtualBoard = BoardRegistry::plug(boardFor(registry, board));
    QVERIFY(virtualBoard);
    HipFirmware firmware(std::make_unique<HipComm>(BoardRegistry::portName(*virtualBoard)));
    virtualBoard->clearTranscript();
    script(*virtualBoard, board);
    QSignalSpy reports(&firmware, &HipFirmware::boardTypesReported);

    int questions = 0;
    QString failure;
    std::vector<BoardData> boards;
    try {
        boards = firmware.initHipDevice(
            Mode::Reader, type,
            [&](bool &upgrade) {
                QVERIFY(!upgrade);
                ++questions;
                upgrade = answer;
            },
            debugBuild);
    } catch (const HipCmdException &e) {
        failure = QString::fromUtf8(e.what());
        QCOMPARE(e.status().system, StatusCodeSystem::GUI);
    }

    QCOMPARE(failure, error);
    QCOMPARE(questions, asked ? 1 : 0);
    QCOMPARE(reports.size(), reported.isEmpty() ? 0 : 1);
    if (!reported.isEmpty())
        QCOMPARE(names(reports.front().front().value<BoardTypeList>()), reported);
    if (error.isEmpty()) {
        QCOMPARE(names(boards), reported);
        if (reported == QStringList{"Custom EB/"}) {
            QCOMPARE(boards.front().deviceType, type);
            QCOMPARE(boards.front().boardType, BoardType::Legacy);
            QVERIFY(boards.front().dataAvailable);
        }
    }
    QVERIFY(virtualBoard->waitUntilPlugged(std::chrono::milliseconds(RUN_TIMEOUT_MS)));
    QCOMPARE(QString::fromStdString(virtualBoard->firmwareVersion()), firmwareAfter);
    QCOMPARE(int(virtualBoard->mode()), error.isEmpty() ? 0x47 : 0x00);

    const QList<uint8_t> sent = hostCommands(*virtualBoard);
    if (error == QLatin1String("Incompatible board connected"))
        QCOMPARE(sent, QList<uint8_t>{0xA1});
    if (error == QLatin1String("Device FW upgrade failed") || !asked || !answer)
        QVERIFY(!sent.contains(uint8_t{0x80})); // nothing erased
}

QTEST_GUILESS_MAIN(tst_DeviceInitialisation)
#include "tst_DeviceInitialisation.moc"
