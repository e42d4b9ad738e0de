#include "support/BoardRegistry.h"
#include "support/ByteText.h"
#include "support/RunTimeout.h"

#include "hip/CommNotifier.h"
#include "hip/HipComm.h"
#include "hip/HipFirmware.h"
#include "hip/fwbundle.h"

#include <QTest>
#include <QTime>

using namespace kvo::hip;
using kvo::vboard::BoardOptions;
using kvo::vboard::VirtualBoard;

// The MCU firmware upgrade through the boot loader of a virtual board, with the built-in image:
// from running firmware and from the boot loader, and each way it can fail on the board's side.
class tst_FirmwareUpgrade : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fromRunningFirmware();
    void fromBootLoader();
    void terminateCarriesCrc();
    void emptyImageSendsNothing();
    void failures_data();
    void failures();
    void portNeverReturns();
    void lostAnswerLateInTheImage();

private:
    void plugBoard(const BoardOptions &options);

    FirmwareImage m_image;
    // The image's first blocks, version marker included: enough to see a flash through without
    // the whole image's time on the link.
    FirmwareImage m_head;
    std::unique_ptr<BoardRegistry> m_registry;
    std::unique_ptr<VirtualBoard> m_board;
    std::unique_ptr<HipFirmware> m_firmware;
};

void tst_FirmwareUpgrade::initTestCase()
{
    initFwBundle();
    m_image = HipFirmware::getFWImage(HipFirmware::FW_IMAGE_PATH, HipFirmware::FW_FIRST_ADDRESS,
                                      HipFirmware::FW_END_ADDRESS);
    QVERIFY(m_image.size() > 16);
    m_head.assign(m_image.begin(), m_image.begin() + 16);
}

void tst_FirmwareUpgrade::init()
{
    m_registry = std::make_unique<BoardRegistry>();
    QVERIFY(m_registry->isValid());
}

void tst_FirmwareUpgrade::cleanup()
{
    m_firmware.reset();
    m_board.reset();
    m_registry.reset();
}

void tst_FirmwareUpgrade::plugBoard(const BoardOptions &options)
{
    m_board = BoardRegistry::plug(options);
    QVERIFY(m_board);
    m_firmware = std::make_unique<HipFirmware>(std::make_unique<HipComm>(BoardRegistry::portName(*m_board)));
    m_board->clearTranscript();
}

// 1.4.2 to the image's 1.5.0: the version the board reports afterwards comes from the marker in
// the flashed blocks, and the object talks to the board on its new connection.
void tst_FirmwareUpgrade::fromRunningFirmware()
{
    BoardOptions options = m_registry->options();
    options.firmwareVersion = "1.4.2";
    plugBoard(options);

    QVERIFY(m_firmware->doFWUpgrade(false, m_image));

    const QList<uint8_t> ids = hostCommands(*m_board);
    QCOMPARE(ids.first(), uint8_t{0xA4});
    QCOMPARE(ids.count(uint8_t{0x81}), qsizetype(m_image.size()));
    QCOMPARE(ids.count(uint8_t{0x82}), 1);
    QCOMPARE(m_board->firmwareVersion(), std::string("1.5.0"));
    QVERIFY(!m_board->inBootLoader());
    bool bootMode = true;
    QCOMPARE(m_firmware->readFWVersion(bootMode), QStringLiteral("1.5.0"));
    QVERIFY(!bootMode);
}

void tst_FirmwareUpgrade::fromBootLoader()
{
    BoardOptions options = m_registry->options();
    options.startInBootLoader = true;
    plugBoard(options);

    QVERIFY(m_firmware->doFWUpgrade(true, m_head));

    const QList<uint8_t> ids = hostCommands(*m_board);
    QCOMPARE(ids.first(), uint8_t{0xA2});
    QVERIFY(!ids.contains(uint8_t{0xA4}));
    QCOMPARE(m_board->firmwareVersion(), std::string("1.5.0"));
    bool bootMode = true;
    QCOMPARE(m_firmware->readFWVersion(bootMode), QStringLiteral("1.5.0"));
}

// The CRC runs over the blocks' bytes from 0xFFFF: 0x1DA3 for one erased block.
void tst_FirmwareUpgrade::terminateCarriesCrc()
{
    BoardOptions options = m_registry->options();
    options.startInBootLoader = true;
    plugBoard(options);
    const FirmwareImage erased{{0x10000, std::vector<uint8_t>(128, 0xFF)}};

    QVERIFY(m_firmware->doFWUpgrade(true, erased));

    QCOMPARE(hostCommands(*m_board).count(uint8_t{0x82}), 1);
    QCOMPARE(toHex(lastFromHost(*m_board, 0x82).frame), QByteArray("82 03 00 1D A3"));
    QCOMPARE(m_board->firmwareVersion(), std::string("0.0.0")); // no version marker in it
}

void tst_FirmwareUpgrade::emptyImageSendsNothing()
{
    plugBoard(m_registry->options());
    QVERIFY(!m_firmware->doFWUpgrade(false, {}));
    QVERIFY(!m_firmware->doFWUpgrade(true, {}));
    QVERIFY(hostCommands(*m_board).isEmpty());
}

void tst_FirmwareUpgrade::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("startInBootLoader");
    QTest::addColumn<QList<uint8_t>>("lastCommands"); // the last frames the board took
    QTest::addColumn<bool>("leftInBootLoader");

    const uint8_t block = 0x81;
    QTest::newRow("reset refused") << "reset refused" << false << QList<uint8_t>{0xA4} << false;
    QTest::newRow("reset not acknowledged")
        << "reset not acknowledged" << false << QList<uint8_t>{0xA4} << true;
    QTest::newRow("erase with an error status")
        << "erase error" << true << QList<uint8_t>{0xA2, 0x80} << true;
    QTest::newRow("block refused") << "refused block" << true << QList<uint8_t>{block, block} << true;
    QTest::newRow("block answer missing") << "lost block" << true << QList<uint8_t>{block, block} << true;
    QTest::newRow("block answered 03 00 00 00")
        << "forged block answer" << true << QList<uint8_t>{0x80, block} << true;
    QTest::newRow("block damaged on the way: wrong CRC")
        << "corrupt block" << true << QList<uint8_t>{block, 0x82} << true;
    QTest::newRow("terminate with an error status")
        << "terminate error" << true << QList<uint8_t>{block, 0x82} << true;
    // The image is reader firmware: a listener's boot loader never gets it.
    QTest::newRow("boot loader of a listener") << "listener" << true << QList<uint8_t>{0xA2} << true;
}

void tst_FirmwareUpgrade::failures()
{
    QFETCH(QString, fault);
    QFETCH(bool, startInBootLoader);
    QFETCH(QList<uint8_t>, lastCommands);
    QFETCH(bool, leftInBootLoader);

    BoardOptions options = m_registry->options();
    options.firmwareVersion = "1.4.2";
    options.startInBootLoader = startInBootLoader;
    if (fault == QLatin1String("listener"))
        options.deviceKind = kvo::vboard::DeviceKind::Listener;
    plugBoard(options);
    constexpr int FAULTY_BLOCK = 5;
    if (fault == QLatin1String("reset refused"))
        m_board->answerNextWith(0xA4, hex("A4 FF 01"));
    else if (fault == QLatin1String("reset not acknowledged"))
        m_board->dropNextReply();
    else if (fault == QLatin1String("erase error"))
        m_board->answerNextWithStatus(0x80, 0x24, 0x0001);
    else if (fault == QLatin1String("refused block"))
        m_board->failBlock(FAULTY_BLOCK);
    else if (fault == QLatin1String("lost block"))
        m_board->loseBlock(FAULTY_BLOCK);
    else if (fault == QLatin1String("forged block answer"))
        m_board->answerNextWith(0x81, hex("000000"));
    else if (fault == QLatin1String("corrupt block"))
        m_board->corruptBlock(FAULTY_BLOCK);
    else if (fault == QLatin1String("terminate error"))
        m_board->answerNextWithStatus(0x82, 0x24, 0x0002);

    QVERIFY(!m_firmware->doFWUpgrade(startInBootLoader, m_head));

    // Nothing further goes out after the failing step.
    QTest::qWait(300);
    const QList<uint8_t> ids = hostCommands(*m_board);
    QCOMPARE(ids.mid(ids.size() - lastCommands.size()), lastCommands);
    if (fault == QLatin1String("refused block") || fault == QLatin1String("lost block"))
        QCOMPARE(ids.count(uint8_t{0x81}), FAULTY_BLOCK + 1);
    if (leftInBootLoader)
        QVERIFY(m_board->waitUntilPlugged(std::chrono::milliseconds(RUN_TIMEOUT_MS)));
    QCOMPARE(m_board->inBootLoader(), leftInBootLoader);
    QCOMPARE(m_board->firmwareVersion(), std::string("1.4.2")); // what was installed before
}

// A board whose port stays away after the restart: false once the wait for the port has run
// out, and the object answers nothing afterwards instead of using a dead connection.
void tst_FirmwareUpgrade::portNeverReturns()
{
    BoardOptions options = m_registry->options();
    options.portAwayDelay = std::chrono::minutes(5);
    plugBoard(options);

    QElapsedTimer timer;
    timer.start();
    QVERIFY(!m_firmware->doFWUpgrade(false, m_head));
    // It gives up after its 10 s, long before the port would come back.
    QVERIFY2(timer.elapsed() >= 9500 && timer.elapsed() < 10000 + RUN_TIMEOUT_MS,
             qPrintable(QString::number(timer.elapsed())));
    bool bootMode = false;
    QCOMPARE(m_firmware->readFWVersion(bootMode), QString());
    QVERIFY(!m_firmware->switchMode(Mode::Idle));
}

// A lost answer near the end of the whole image, from a board that answers at once: the failure
// comes within the block's time-out, its line time and the polling, however many blocks went before.
void tst_FirmwareUpgrade::lostAnswerLateInTheImage()
{
    constexpr int BLOCK_TIMEOUT_MS = 100;
    constexpr int BLOCK_LINE_MS = 12; // a frame of 137 bytes at 115200 baud
    BoardOptions options = m_registry->options();
    options.startInBootLoader = true;
    plugBoard(options);
    const int lost = static_cast<int>(m_image.size()) - 3;
    m_board->loseBlock(lost);
    // Block write frames start with 81 87 00 and the block's index, high byte first.
    const auto hexByte = [](int byte) {
        return QString::number(byte, 16).rightJustified(2, QLatin1Char('0')).toUpper();
    };
    const QString lostFrame =
        QStringLiteral("0x 81 87 00 %1 %2 ").arg(hexByte(lost >> 8), hexByte(lost & 0xFF));
    QTime written; // taken by the port's thread as the block goes out
    QObject receiver;
    connect(CommNotifier::getNotifier(), &CommNotifier::logDataReceived, &receiver,
            [&](const QTime &time, const QString &source, const QString &data) {
                if (source.endsWith(QLatin1String("-TX")) && data.startsWith(lostFrame))
                    written = time;
            });

    QVERIFY(!m_firmware->doFWUpgrade(true, m_image));
    const QTime failed = QTime::currentTime();

    QTRY_VERIFY(written.isValid());
    constexpr int DAY_MS = 24 * 3600 * 1000;
    const int waited = (written.msecsTo(failed) + DAY_MS) % DAY_MS;
    // Far less than the 16 s by which the line time of the blocks before would put it off, far
    // more than a busy machine's scheduling.
    constexpr int MARGIN_MS = 5000;
    QVERIFY2(waited < BLOCK_TIMEOUT_MS + BLOCK_LINE_MS + MARGIN_MS, qPrintable(QString::number(waited)));
    QCOMPARE(hostCommands(*m_board).count(uint8_t{0x81}), lost + 1);
}

QTEST_GUILESS_MAIN(tst_FirmwareUpgrade)
#include "tst_FirmwareUpgrade.moc"
