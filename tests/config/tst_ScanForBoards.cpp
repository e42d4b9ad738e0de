#include "WizardFixtures.h"
#include "support/BoardRegistry.h"
#include "support/ByteText.h"

#include "config/boardsetups.h"
#include "config/portsettings.h"
#include "config/settingskeys.h"

#include <QTest>

using namespace kvo::config;
using namespace kvo::ui;
using kvo::model::BoardData;

Q_DECLARE_METATYPE(BoardData)

// The board scan: the wizard run over a parent window, the port it stores and the set-up it returns.
class tst_ScanForBoards : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void setupOfTheBoard_data();
    void setupOfTheBoard();
    void abortedScanStoresNothing_data();
    void abortedScanStoresNothing();
    void acceptedBeforeAnyReport();

private:
    std::unique_ptr<BoardRegistry> m_registry;
};

namespace {

const QString PORT_KEY = QStringLiteral("UART/devicePort/Evalboard");

QVariant storedPort()
{
    return QSettings().value(PORT_KEY);
}

} // namespace

void tst_ScanForBoards::initTestCase()
{
    isolateSettings();
}

void tst_ScanForBoards::init()
{
    QSettings().remove(QStringLiteral("UART"));
    m_registry.reset(); // its end clears the registry variable that the next one sets
    m_registry = std::make_unique<BoardRegistry>();
    QVERIFY(m_registry->isValid());
}

void tst_ScanForBoards::setupOfTheBoard_data()
{
    QTest::addColumn<QString>("boardSetup"); // the virtual board's set-up name, or a special board
    QTest::addColumn<BoardData>("expected");

    for (const auto &[display, setup] : supportedSetups())
        QTest::addRow("%s", qPrintable(display)) << QString(setup) << setup;
    // The chip comes from the IC board's record, the board name from the MCU board's.
    QTest::newRow("stacked KVO7XXKEB KVO741K") << "stacked" << supportedSetups().back().second;
    // Not a valid set-up: the caller must test it.
    QTest::newRow("board without information") << "no information" << BoardData{"Custom EB", "", ""};
}

void tst_ScanForBoards::setupOfTheBoard()
{
    QFETCH(QString, boardSetup);
    QFETCH(BoardData, expected);

    kvo::vboard::BoardOptions options = m_registry->options();
    if (boardSetup == QLatin1String("stacked")) {
        QVERIFY(kvo::vboard::applySetup(options, QString(expected).toStdString()));
        options.info.chipOnIcBoard = true;
    } else if (boardSetup != QLatin1String("no information")) {
        QVERIFY(kvo::vboard::applySetup(options, boardSetup.toStdString()));
    }
    const auto board = BoardRegistry::plug(options);
    QVERIFY(board);
    if (boardSetup == QLatin1String("no information"))
        board->answerNextWith(0xA6, hex("A6 FF 01"));

    QWidget parent;
    const std::optional<BoardData> found = scanForBoards(&parent);

    QVERIFY(found);
    QCOMPARE(*found, expected);
    QCOMPARE(bool(*found), bool(expected));
    QCOMPARE(storedPort(), QVariant(BoardRegistry::portName(*board)));
}

void tst_ScanForBoards::abortedScanStoresNothing_data()
{
    QTest::addColumn<QVariant>("before"); // invalid: no key
    QTest::newRow("nothing stored before") << QVariant();
    QTest::newRow("another port stored before") << QVariant("/dev/ttyACM7");
}

// Aborted once the board's port is recorded: the store keeps what it had and no set-up comes back.
void tst_ScanForBoards::abortedScanStoresNothing()
{
    QFETCH(QVariant, before);
    if (before.isValid())
        QSettings().setValue(PORT_KEY, before);
    const auto board = BoardRegistry::plug(m_registry->options());
    QVERIFY(board);

    duringWizard([](ConnectionDialog &running) {
        QTRY_COMPARE(statusText(running), QStringLiteral("MCU FW version 1.5.0"));
        QVERIFY(!running.logic()->port(DEVICE_NAME_EVALBOARD).isEmpty());
        dialogButton(running, QDialogButtonBox::Abort)->click();
    });
    QWidget parent;
    QCOMPARE(scanForBoards(&parent), std::nullopt);
    QCOMPARE(storedPort(), before);
}

// Closed as accepted with no board reported: three empty names, and nothing stored.
void tst_ScanForBoards::acceptedBeforeAnyReport()
{
    duringWizard([](ConnectionDialog &running) {
        running.detectionDone();
        QTRY_VERIFY(!running.isVisible());
    });
    QWidget parent;
    const std::optional<BoardData> found = scanForBoards(&parent);
    QVERIFY(found);
    QCOMPARE(*found, BoardData{});
    QVERIFY(!*found);
    QVERIFY(!QSettings().contains(PORT_KEY));
}

QTEST_MAIN(tst_ScanForBoards)
#include "tst_ScanForBoards.moc"
