#include "PtyClient.h"

#include "vboard/VirtualBoard.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using kvo::vboard::BoardOptions;
using kvo::vboard::VirtualBoard;

class tst_VirtualBoard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void replies_data();
    void replies();

private:
    // A plugged board with the given options and a client on its port.
    void start(BoardOptions options = {});

    std::unique_ptr<QTemporaryDir> m_registry;
    std::unique_ptr<VirtualBoard> m_board;
    PtyClient m_client;
};

void tst_VirtualBoard::init()
{
    m_registry = std::make_unique<QTemporaryDir>();
    QVERIFY(m_registry->isValid());
}

void tst_VirtualBoard::cleanup()
{
    m_client.close();
    m_board.reset();
    m_registry.reset();
}

void tst_VirtualBoard::start(BoardOptions options)
{
    if (options.registryDir.empty())
        options.registryDir = m_registry->path().toStdString();
    m_board = std::make_unique<VirtualBoard>(options);
    std::string error;
    QVERIFY2(m_board->plug(&error), error.c_str());
    QVERIFY(m_client.open(QString::fromStdString(m_board->portPath())));
}

void tst_VirtualBoard::replies_data()
{
    QTest::addColumn<bool>("bootLoader");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");

    const QByteArray ok = "FF000000";
    // firmware
    QTest::newRow("ident") << false << QByteArray("A1020001") << QByteArray("0CA1FF4B564F375858 4B454200");
    QTest::newRow("ident IC board") << false << QByteArray("A1020002") << QByteArray("0CA1FF4B564F3758584B454200");
    QTest::newRow("ident bad board type") << false << QByteArray("A1020003") << QByteArray("05A1FF210303");
    QTest::newRow("version") << false << QByteArray("A20100") << QByteArray("07A2FF0001010500");
    QTest::newRow("mode reader") << false << QByteArray("A3020047") << QByteArray("04A3FF0000");
    QTest::newRow("mode idle") << false << QByteArray("A3020000") << QByteArray("04A3FF0000");
    QTest::newRow("mode unknown") << false << QByteArray("A3020099") << QByteArray("03A3FF01");
    QTest::newRow("reset with bad parameter") << false << QByteArray("A4020002") << QByteArray("03A4FF01");
    QTest::newRow("start discovery") << false << QByteArray("9C0400020000") << QByteArray("059C" + ok);
    QTest::newRow("stop application") << false << QByteArray("9C0400000000") << QByteArray("059C" + ok);
    QTest::newRow("unknown application") << false << QByteArray("9C0400070000") << QByteArray("059CFF210303");
    QTest::newRow("start/stop short") << false << QByteArray("9C03000200") << QByteArray("059CFF210301");
    QTest::newRow("switching point") << false << QByteArray("84050001035032") << QByteArray("0584" + ok);
    QTest::newRow("RF test output") << false << QByteArray("9106000015186401") << QByteArray("0591" + ok);
    QTest::newRow("Q-factor") << false << QByteArray("9B0E000100C3500000DBBA0000001388") << QByteArray("059B" + ok);
    QTest::newRow("LPCD measurement") << false << QByteArray("E60400010064") << QByteArray("05E6" + ok);
    QTest::newRow("DDPC has no results here") << false << QByteArray("8504000350 32") << QByteArray("0585FF210014");
    QTest::newRow("system record") << false << QByteArray("8907000 10CE400C350") << QByteArray("0589" + ok);
    QTest::newRow("system record short") << false << QByteArray("8906000 10CE400C3") << QByteArray("0589FF210301");
    QTest::newRow("polling record") << false << QByteArray("9D2A00" + QByteArray(41, 0).toHex()) << QByteArray("059D" + ok);
    QTest::newRow("polling record long") << false << QByteArray("9D2B00" + QByteArray(42, 0).toHex()) << QByteArray("059DFF210301");
    QTest::newRow("EMVCo record") << false << QByteArray("9E050001000201") << QByteArray("059E" + ok);
    QTest::newRow("EMVCo record short") << false << QByteArray("9E0400010002") << QByteArray("059EFF210301");
    QTest::newRow("GPIO record") << false << QByteArray("87070001010000 0000") << QByteArray("0587" + ok);
    QTest::newRow("GPIO record empty") << false << QByteArray("870100") << QByteArray("0587" + ok);
    QTest::newRow("GPIO record ragged") << false << QByteArray("8703000101") << QByteArray("0587FF210301");
    QTest::newRow("HCE message") << false << QByteArray("930400D00000") << QByteArray("0593" + ok);
    QTest::newRow("NDEF write") << false << QByteArray("9F0400D00000") << QByteArray("059F" + ok);
    QTest::newRow("NDEF write cancel") << false << QByteArray("9F0100") << QByteArray("059F" + ok);
    QTest::newRow("FeliCa performance") << false << QByteArray("990C000001006400 0A00000000 00") << QByteArray("0599" + ok);
    QTest::newRow("FeliCa reader/writer") << false << QByteArray("990C00 0100 0000 0000 03 000A 0014") << QByteArray("0599" + ok);
    QTest::newRow("FeliCa generic") << false << QByteArray("991400 0100 0000 0000 0C 0000 0000 06 0600FFFF0000 00") << QByteArray("0599" + ok);
    QTest::newRow("FeliCa performance long") << false << QByteArray("990D000001006400 0A00000000 0000") << QByteArray("0599FF210301");
    QTest::newRow("FeliCa unknown test") << false << QByteArray("990C000200000000 0000000000 00") << QByteArray("0599FF210303");
    QTest::newRow("RF query, nothing stored") << false << QByteArray("B003000000") << QByteArray("05B0FF00FFFF");
    QTest::newRow("RF start") << false << QByteArray("B00400010007") << QByteArray("05B0" + ok);
    QTest::newRow("RF block without start") << false << QByteArray("B004000200AA") << QByteArray("05B0FF210004");
    QTest::newRow("RF end without data") << false << QByteArray("B00400031DA3") << QByteArray("05B0FF210004");
    QTest::newRow("RF unknown sub-command") << false << QByteArray("B003000400") << QByteArray("05B0FF210303");
    QTest::newRow("erase outside boot loader") << false << QByteArray("800100") << QByteArray("0580FF210004");
    QTest::newRow("block outside boot loader") << false << QByteArray("8187000000000001 0000" + QByteArray(128, 0).toHex()) << QByteArray("0381FF01");
    QTest::newRow("terminate outside boot loader") << false << QByteArray("8203001DA3") << QByteArray("0382FF01");
    QTest::newRow("unknown command") << false << QByteArray("420100") << QByteArray("0542FF210300");
    QTest::newRow("no 00 after the length") << false << QByteArray("A1010 1") << QByteArray("05A1FF210303");
    QTest::newRow("id alone") << false << QByteArray("A200") << QByteArray("05A2FF210303");
    // boot loader
    QTest::newRow("boot ident") << true << QByteArray("A1020001") << QByteArray("12A1FF4B564F20545139 20424F4F54207633 00");
    QTest::newRow("boot version") << true << QByteArray("A20100") << QByteArray("07A2FF0003030000");
    QTest::newRow("boot information") << true << QByteArray("A6020001") << QByteArray("05A6FF240300");
    QTest::newRow("boot mode switch") << true << QByteArray("A3020047") << QByteArray("05A3FF240300");
    QTest::newRow("boot erase") << true << QByteArray("800100") << QByteArray("0580" + ok);
    QTest::newRow("boot block before erase") << true << QByteArray("8187000000000001 0000" + QByteArray(128, 0).toHex()) << QByteArray("0381FF01");
    QTest::newRow("boot terminate before erase") << true << QByteArray("8203001DA3") << QByteArray("0382FF01");
    QTest::newRow("boot RF query") << true << QByteArray("B003000000") << QByteArray("05B0FF240300");
}

void tst_VirtualBoard::replies()
{
    QFETCH(bool, bootLoader);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    BoardOptions options;
    options.startInBootLoader = bootLoader;
    start(options);

    QCOMPARE(m_client.transact(QByteArray::fromHex(command)).toHex().toUpper(), QByteArray::fromHex(reply).toHex().toUpper());
}

QTEST_GUILESS_MAIN(tst_VirtualBoard)
#include "tst_VirtualBoard.moc"
