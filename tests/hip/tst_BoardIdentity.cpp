#include "hip/BoardData.h"
#include "hip/ConnectedBoardPortInfo.h"
#include "hip/DeviceType.h"
#include "hip/Mode.h"

#include <QTest>

using namespace kvo::hip;

using BoardField = QString BoardData::*;
Q_DECLARE_METATYPE(BoardField)

// The board records and the identification lists by which a port's board is told a reader, a
// wireless-charging board or a boot loader.
class tst_BoardIdentity : public QObject
{
    Q_OBJECT
private slots:
    void info_data();
    void info();
    void boardListMemberValue_data();
    void boardListMemberValue();
    void identification_data();
    void identification();
    void identificationListsOutsideTheKinds_data();
    void identificationListsOutsideTheKinds();
    void queuedAcrossThreads();
};

// Takes what a queued call hands over, on the thread it lives on.
class BoardReceiver : public QObject
{
    Q_OBJECT
public:
    BoardTypeList boards;
    ConnectedBoardPortInfo port;
    Mode mode = Mode::Idle;
    QThread *thread = nullptr;
public slots:
    void take(const kvo::hip::BoardTypeList &reported, const kvo::hip::ConnectedBoardPortInfo &found,
              kvo::hip::Mode selected)
    {
        boards = reported;
        port = found;
        mode = selected;
        thread = QThread::currentThread();
    }
};

namespace {

BoardData board(const QString &name, const QString &silicon, const QString &antenna)
{
    BoardData data;
    data.boardName = name;
    data.siliconName = silicon;
    data.antennaName = antenna;
    return data;
}

} // namespace

void tst_BoardIdentity::info_data()
{
    QTest::addColumn<BoardData>("data");
    QTest::addColumn<QString>("info");
    QTest::newRow("empty record")
        << BoardData{}
        << "Board: \nType: \nID: \nBoard version: \nManufacturer: \nProduction date: "
           "\nSilicon:  \nAntenna: ";
    BoardData full;
    full.boardType = BoardType::MCU;
    full.dataAvailable = true;
    full.boardTypeName = "MCU";
    full.manufacturer = "Vorlant Electronics Corp.";
    full.date = "20240301";
    full.boardID = "EB000001";
    full.boardName = "KVO7XXKEB";
    full.appUrl = "vorlant.example";
    full.boardVersion = "B";
    full.antennaName = "50x50";
    full.siliconName = "KVO731K";
    full.siliconDesignStep = "AA";
    QTest::newRow("every field")
        << full
        << "Board: KVO7XXKEB\nType: MCU\nID: EB000001\nBoard version: B\nManufacturer: "
           "Vorlant Electronics Corp.\nProduction date: 20240301\nSilicon: KVO731K AA"
           "\nAntenna: 50x50";
}

void tst_BoardIdentity::info()
{
    QFETCH(BoardData, data);
    QFETCH(QString, info);
    QCOMPARE(data.info(), info);
    QCOMPARE(data.ident(), data.boardName);
}

void tst_BoardIdentity::boardListMemberValue_data()
{
    QTest::addColumn<BoardTypeList>("boards");
    QTest::addColumn<BoardField>("field");
    QTest::addColumn<QString>("value");
    const BoardTypeList stacked{board("KVO7XXKEB", "", ""), board("KVO731K", "KVO731K", "50x50")};
    QTest::newRow("name from the first record") << stacked << &BoardData::boardName << "KVO7XXKEB";
    QTest::newRow("chip from the second record") << stacked << &BoardData::siliconName << "KVO731K";
    QTest::newRow("antenna from the second record") << stacked << &BoardData::antennaName << "50x50";
    QTest::newRow("no record has one") << stacked << &BoardData::boardID << "";
    QTest::newRow("empty list") << BoardTypeList{} << &BoardData::boardName << "";
    QTest::newRow("first of two values")
        << BoardTypeList{board("", "A", ""), board("", "B", "")} << &BoardData::siliconName << "A";
}

void tst_BoardIdentity::boardListMemberValue()
{
    QFETCH(BoardTypeList, boards);
    QFETCH(BoardField, field);
    QFETCH(QString, value);
    QCOMPARE(getBoardListMemberValue(boards, field), value);
}

void tst_BoardIdentity::identification_data()
{
    QTest::addColumn<QString>("ident");
    QTest::addColumn<QList<int>>("kinds"); // every DeviceType whose list holds it
    const auto reader = QList<int>{int(DeviceType::Reader)};
    const auto boot = QList<int>{int(DeviceType::Bootloader)};
    QTest::newRow("IoT board") << "KVO716KIOTEB" << reader;
    QTest::newRow("reader board") << "KVO7XXKEB" << reader;
    QTest::newRow("older IoT board") << "KVO716K for IoT" << reader;
    QTest::newRow("older reader MCU board") << "KVO711K-MCU-MB" << reader;
    QTest::newRow("lower case") << "kvo7xxkeb" << QList<int>{};
    QTest::newRow("trailing blank") << "KVO7XXKEB " << QList<int>{};
    QTest::newRow("boot loader") << "KVO TQ9 BOOT v3" << boot;
    QTest::newRow("older boot loader") << "KVO WLCN-v1 BOOT" << boot;
    QTest::newRow("older poller") << "KMB61410-POLLER_EVB" << QList<int>{int(DeviceType::Poller230)};
    QTest::newRow("older listener") << "KMB62087-EB" << QList<int>{int(DeviceType::Listener)};
    // The wireless-charging names are empty in this line.
    QTest::newRow("empty text") << ""
                                << QList<int>{int(DeviceType::Poller230), int(DeviceType::Poller240),
                                              int(DeviceType::Listener)};
}

void tst_BoardIdentity::identification()
{
    QFETCH(QString, ident);
    QFETCH(QList<int>, kinds);
    QList<int> matched;
    for (int kind = int(DeviceType::None); kind <= int(DeviceType::Bootloader); ++kind) {
        if (getIdent(DeviceType(kind)).contains(ident))
            matched.append(kind);
    }
    QCOMPARE(matched, kinds);
}

void tst_BoardIdentity::identificationListsOutsideTheKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("None") << int(DeviceType::None);
    QTest::newRow("6") << 6;
    QTest::newRow("-1") << -1;
}

void tst_BoardIdentity::identificationListsOutsideTheKinds()
{
    QFETCH(int, kind);
    QVERIFY(getIdent(DeviceType(kind)).isEmpty());
}

// The records reach the GUI thread from the workers through queued calls.
void tst_BoardIdentity::queuedAcrossThreads()
{
    QThread thread;
    BoardReceiver receiver;
    receiver.moveToThread(&thread);
    thread.start();
    BoardData mcu = board("KVO7XXKEB", "", "");
    mcu.boardType = BoardType::MCU;
    mcu.dataAvailable = true;
    const BoardTypeList boards{mcu, board("IC", "KVO731K", "50x50")};
    const ConnectedBoardPortInfo port{"1234", "/dev/pts/7", "1.5.0", "KVO7XXKEB"};
    QVERIFY(QMetaObject::invokeMethod(
        &receiver, "take", Qt::QueuedConnection, Q_ARG(kvo::hip::BoardTypeList, boards),
        Q_ARG(kvo::hip::ConnectedBoardPortInfo, port), Q_ARG(kvo::hip::Mode, Mode::Reader)));
    QTRY_COMPARE(receiver.thread, &thread);
    QVERIFY(receiver.boards == boards);
    QVERIFY(receiver.port == port);
    QCOMPARE(receiver.mode, Mode::Reader);
    thread.quit();
    QVERIFY(thread.wait(5000));
}

QTEST_GUILESS_MAIN(tst_BoardIdentity)
#include "tst_BoardIdentity.moc"
