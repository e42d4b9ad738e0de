#include "WizardFixtures.h"
#include "support/BoardRegistry.h"
#include "support/ByteText.h"
#include "support/ListingHold.h"

#include "config/ConnectionDialog.h"
#include "config/ConnectionWizardLogic.h"
#include "config/settingskeys.h"
#include "config/wizardtexts.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <optional>

using namespace kvo::config;
using namespace kvo::ui;
using kvo::vboard::BoardOptions;
using kvo::vboard::VirtualBoard;

// The wizard's states, rows and messages with virtual boards plugged in.
class tst_ConnectionWizardLogic : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noBoardKeepsSearching();
    void oneBoard();
    void twoBoards_data();
    void twoBoards();
    void upgradesWithoutAsking();
    void firmwareCheckFails_data();
    void firmwareCheckFails();
    void boardWithoutInformation();
    void boardReport_data();
    void boardReport();
    void closeWhileJobRuns_data();
    void closeWhileJobRuns();
    void abortBeforeJobStarts();
    void waitForUpgradeWithoutBlocking_data();
    void waitForUpgradeWithoutBlocking();

private:
    VirtualBoard &plug(const BoardOptions &options);

    std::unique_ptr<BoardRegistry> m_registry;
    std::vector<std::unique_ptr<VirtualBoard>> m_boards;
};

namespace {

const QString BOLD = QStringLiteral("QLabel{ font-weight: bold; }");
const QString RED = QStringLiteral("QLabel{ font-weight: bold; color: red; }");
const QString VERSION_TEXT = QStringLiteral("MCU FW version 1.5.0");
constexpr int UPGRADE_TIMEOUT_MS = 120000;
// A search, the version pause and the board's identification, on a machine busy with other tests.
constexpr int CHECK_TIMEOUT_MS = 30000;

QString connectText(const QString &name)
{
    return QStringLiteral("Connecting %1 compatible evaluation board...").arg(name);
}

QString verifyText(const QString &name)
{
    return QStringLiteral("Verifying %1 evaluation board firmware...").arg(name);
}

} // namespace

void tst_ConnectionWizardLogic::initTestCase()
{
    isolateSettings();
}

void tst_ConnectionWizardLogic::init()
{
    m_registry = std::make_unique<BoardRegistry>();
    QVERIFY(m_registry->isValid());
}

void tst_ConnectionWizardLogic::cleanup()
{
    m_boards.clear();
    m_registry.reset();
}

VirtualBoard &tst_ConnectionWizardLogic::plug(const BoardOptions &options)
{
    auto board = BoardRegistry::plug(options);
    if (!board)
        qFatal("cannot make a pseudo-terminal for a virtual board");
    m_boards.push_back(std::move(board));
    return *m_boards.back();
}

void tst_ConnectionWizardLogic::noBoardKeepsSearching()
{
    ConnectionDialog dialog({DEVICE_NAME_EVALBOARD}, nullptr);
    duringWizard([](ConnectionDialog &running) {
        // Watched until it has searched, paused and searched again.
        QSet<int> states;
        QList<bool> phases; // searching or not, as they followed each other
        const QDeadlineTimer deadline(CHECK_TIMEOUT_MS);
        while (phases.size() < 3 && !deadline.hasExpired()) {
            const int state = stateOf(running);
            states.insert(state);
            const bool searching = state == int(ScanState::EnumeratePoller);
            if (state != int(ScanState::InitMachine) &&
                (phases.isEmpty() ? searching : phases.last() != searching))
                phases.append(searching);
            QTest::qWait(5);
        }
        QCOMPARE(phases, QList<bool>({true, false, true}));
        states.remove(int(ScanState::InitMachine));
        QCOMPARE(states, QSet<int>({int(ScanState::EnumeratePoller), int(ScanState::Busy)}));
        QCOMPARE(labelStyle(running, "labelConnectPoller"), BOLD);
        QCOMPARE(shown(icon(running, "progressConnectPoller")), QStringLiteral("pending"));
        QCOMPARE(labelStyle(running, "labelPollerFW"), QString());
        QCOMPARE(shown(icon(running, "progressPollerFW")), QStringLiteral("none"));
        QCOMPARE(statusText(running), QString());
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

void tst_ConnectionWizardLogic::oneBoard()
{
    const VirtualBoard &board = plug(m_registry->options());
    const QString port = BoardRegistry::portName(board);

    AnnouncementDialog dialog;
    dialog.holdAt(VERSION_TEXT);
    duringWizard([&dialog](ConnectionDialog &running) {
        screenshot(running, QStringLiteral("wizard-start"));
        // Held where the version pause begins.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.holding(), CHECK_TIMEOUT_MS);
        QTRY_COMPARE(statusText(running), VERSION_TEXT);
        QCOMPARE(labelText(running, "labelConnectPoller"), connectText(QStringLiteral("KVO716K")));
        QCOMPARE(shown(icon(running, "progressPollerFW")), QStringLiteral("none"));
        // The version stays for the pause before the firmware row starts; a busy machine may start
        // the row late, never early.
        QElapsedTimer clock;
        clock.start();
        dialog.release();
        QTRY_COMPARE_WITH_TIMEOUT(shown(icon(running, "progressPollerFW")), QStringLiteral("pending"),
                                  CHECK_TIMEOUT_MS);
        QVERIFY2(clock.elapsed() >= 500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(labelStyle(running, "labelConnectPoller"), QString());
        QCOMPARE(labelStyle(running, "labelPollerFW"), BOLD);
        QCOMPARE(shown(icon(running, "progressConnectPoller")), QStringLiteral("success"));
        screenshot(running, QStringLiteral("wizard-verifying"));

        // Closes by itself once the check has passed.
        QTRY_VERIFY_WITH_TIMEOUT(!running.isVisible(), CHECK_TIMEOUT_MS);
        QCOMPARE(statusText(running), QString());
        QCOMPARE(labelText(running, "labelConnectPoller"), connectText(QStringLiteral("KVO7XXKEB")));
        QCOMPARE(labelText(running, "labelPollerFW"), verifyText(QStringLiteral("KVO7XXKEB")));
        QCOMPARE(shown(icon(running, "progressConnectPoller")), QStringLiteral("success"));
        QCOMPARE(shown(icon(running, "progressPollerFW")), QStringLiteral("pending"));
        screenshot(running, QStringLiteral("wizard-done"));
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));

    ConnectionWizardLogic &logic = *dialog.logic();
    QCOMPARE(int(logic.state()), int(ScanState::Done));
    QCOMPARE(logic.port(DEVICE_NAME_EVALBOARD), port);
    QCOMPARE(logic.port(DEVICE_NAME_LISTENER), QString());
    const kvo::hip::BoardTypeList boards = logic.removeBoards();
    QCOMPARE(boards.size(), size_t(1));
    QCOMPARE(boards.front().boardName, QStringLiteral("KVO7XXKEB"));
    QVERIFY(logic.removeBoards().empty());
    QCOMPARE(int(board.mode()), 0x00); // left idle
    logic.clearPorts();
    QCOMPARE(logic.port(DEVICE_NAME_EVALBOARD), QString());
}

void tst_ConnectionWizardLogic::twoBoards_data()
{
    QTest::addColumn<int>("choice"); // -1: the choice is closed without one
    QTest::newRow("first board") << 0;
    QTest::newRow("second board") << 1;
    QTest::newRow("no choice") << -1;
}

// The choice is asked once although the logic keeps stepping while it is open.
void tst_ConnectionWizardLogic::twoBoards()
{
    QFETCH(int, choice);

    BoardOptions first = m_registry->options();
    BoardOptions second = m_registry->options();
    second.serialNumber = "000042";
    second.firmwareVersion = "1.5.0";
    const QStringList ports{BoardRegistry::portName(plug(first)), BoardRegistry::portName(plug(second))};

    ConnectionDialog dialog({DEVICE_NAME_EVALBOARD}, nullptr);
    ModalWatcher watcher(
        QStringLiteral("Multiple boards connected"),
        [choice, &dialog](QDialog *box) {
            screenshot(dialog, QStringLiteral("wizard-choice"));
            screenshot(*box, QStringLiteral("wizard-choice-boards"));
            if (choice < 0)
                box->reject();
            else
                box->findChildren<QPushButton *>().at(choice)->click();
        },
        std::chrono::milliseconds(500));
    duringWizard([&watcher, choice](ConnectionDialog &running) {
        QTRY_COMPARE(watcher.seen().size(), 1);
        if (choice >= 0) {
            QTRY_VERIFY_WITH_TIMEOUT(!running.isVisible(), CHECK_TIMEOUT_MS);
            return;
        }
        QTRY_COMPARE(stateOf(running), int(ScanState::Done));
        QTest::qWait(500);
        QVERIFY(running.isVisible()); // nothing chosen: never finishes
        QCOMPARE(stateOf(running), int(ScanState::Done));
        dialogButton(running, QDialogButtonBox::Abort)->click();
    });
    const int result = dialog.exec();

    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().front().buttons,
             QStringList({ports[0] + ": KVO7XXKEB  [UID 1]", ports[1] + ": KVO7XXKEB  [UID 42]"}));
    QCOMPARE(result, int(choice >= 0 ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(dialog.logic()->port(DEVICE_NAME_EVALBOARD), choice >= 0 ? ports[choice] : QString());
}

void tst_ConnectionWizardLogic::upgradesWithoutAsking()
{
    BoardOptions options = m_registry->options();
    options.firmwareVersion = "1.4.2";
    VirtualBoard &board = plug(options);

    ConnectionDialog dialog({DEVICE_NAME_EVALBOARD}, nullptr);
    ModalWatcher anyQuestion(QStringLiteral("Firmware upgrade required"),
                             [](QDialog *box) { box->reject(); });
    duringWizard([](ConnectionDialog &running) {
        QTRY_COMPARE(statusText(running), QStringLiteral("MCU FW version 1.4.2"));
        QTRY_COMPARE_WITH_TIMEOUT(statusText(running), QStringLiteral("Upgrading MCU FW..."),
                                  CHECK_TIMEOUT_MS);
        QCOMPARE(labelStyle(running, "labelPollerFW"), BOLD);
        QCOMPARE(shown(icon(running, "progressPollerFW")), QStringLiteral("pending"));
        screenshot(running, QStringLiteral("wizard-upgrading"));
        QTRY_VERIFY_WITH_TIMEOUT(!running.isVisible(), UPGRADE_TIMEOUT_MS);
        QCOMPARE(statusText(running), QString());
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(anyQuestion.seen().size(), 0);
    QVERIFY(board.waitUntilPlugged(std::chrono::milliseconds(CHECK_TIMEOUT_MS)));
    QCOMPARE(QString::fromStdString(board.firmwareVersion()), QStringLiteral("1.5.0"));
}

void tst_ConnectionWizardLogic::firmwareCheckFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("unsupported design step") << "design step AB"
                                             << "Unsupported silicon or design step detected";
    QTest::newRow("no chip named") << "no chip"
                                   << "IC Board not connected";
    QTest::newRow("listener firmware") << "listener"
                                       << "Wrong device type connected";
    QTest::newRow("mode refused") << "mode refused"
                                  << "Switching device mode failed";
}

// A refused board turns the firmware row red and enables Retry; Retry starts over with the rows
// reset, and succeeds once the board is sound.
void tst_ConnectionWizardLogic::firmwareCheckFails()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);

    BoardOptions options = m_registry->options();
    kvo::vboard::BoardInfo sound = options.info;
    if (fault == QLatin1String("design step AB"))
        options.info.siliconDesignStep = "AB";
    if (fault == QLatin1String("no chip"))
        options.info.siliconName = "";
    if (fault == QLatin1String("listener"))
        options.deviceKind = kvo::vboard::DeviceKind::Listener;
    VirtualBoard &board = plug(options);
    if (fault == QLatin1String("mode refused"))
        board.answerNextWith(0xA3, hex("A3 FF 01"));
    const bool infoFault = fault != QLatin1String("listener") && fault != QLatin1String("mode refused");

    ConnectionDialog dialog({DEVICE_NAME_EVALBOARD}, nullptr);
    duringWizard([&](ConnectionDialog &running) {
        // On the step after the job's end.
        QTRY_COMPARE_WITH_TIMEOUT(labelStyle(running, "labelPollerFW"), RED, CHECK_TIMEOUT_MS);
        QCOMPARE(stateOf(running), int(ScanState::UpgradePollerError));
        QTRY_COMPARE(statusText(running), message);
        QCOMPARE(statusBar(running)->toolTip(), message);
        QCOMPARE(shown(icon(running, "progressPollerFW")), QStringLiteral("failure"));
        QCOMPARE(shown(icon(running, "progressConnectPoller")), QStringLiteral("success"));
        QVERIFY(dialogButton(running, QDialogButtonBox::Retry)->isEnabled());
        QTest::qWait(300);
        QCOMPARE(stateOf(running), int(ScanState::UpgradePollerError)); // waits for the user
        screenshot(running, QStringLiteral("wizard-error"));

        if (infoFault)
            board.setBoardInfo(sound);
        dialogButton(running, QDialogButtonBox::Retry)->click();
        QCOMPARE(stateOf(running), int(ScanState::InitMachine));
        QCOMPARE(running.logic()->port(DEVICE_NAME_EVALBOARD), QString());
        for (const char *label : {"labelConnectPoller", "labelPollerFW"})
            QCOMPARE(labelStyle(running, label), QString());
        for (const char *row : {"progressConnectPoller", "progressPollerFW"})
            QCOMPARE(shown(icon(running, row)), QStringLiteral("none"));
        QTRY_COMPARE(statusText(running), QString());
        QVERIFY(dialogButton(running, QDialogButtonBox::Retry)->isEnabled());

        if (fault == QLatin1String("listener")) {
            // Still the wrong kind of board: the same refusal again.
            QTRY_COMPARE_WITH_TIMEOUT(stateOf(running), int(ScanState::UpgradePollerError), CHECK_TIMEOUT_MS);
            QTRY_COMPARE(statusText(running), message);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!running.isVisible(), CHECK_TIMEOUT_MS);
    });
    const int result = dialog.exec();
    QCOMPARE(result, int(fault == QLatin1String("listener") ? QDialog::Rejected : QDialog::Accepted));
}

// A board that gives no information is reported as "Custom EB" and passes.
void tst_ConnectionWizardLogic::boardWithoutInformation()
{
    VirtualBoard &board = plug(m_registry->options());
    board.answerNextWith(0xA6, hex("A6 FF 01"));

    ConnectionDialog dialog({DEVICE_NAME_EVALBOARD}, nullptr);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(labelText(dialog, "labelConnectPoller"), connectText(QStringLiteral("Custom EB")));
    QCOMPARE(labelText(dialog, "labelPollerFW"), verifyText(QStringLiteral("Custom EB")));
    const kvo::hip::BoardTypeList boards = dialog.logic()->removeBoards();
    QCOMPARE(boards.size(), size_t(1));
    QCOMPARE(boards.front().boardName, QStringLiteral("Custom EB"));
}

void tst_ConnectionWizardLogic::boardReport_data()
{
    QTest::addColumn<QStringList>("reported"); // board names of the reported records, in order
    QTest::addColumn<QString>("named");        // the name the two rows show afterwards
    QTest::newRow("empty report") << QStringList{} << "KVO716K";
    QTest::newRow("MCU board, then IC board") << QStringList{"KVO7XXKEB", ""} << "KVO7XXKEB";
}

// The rows name the first reported board; an empty report keeps the chip name. No board is
// plugged, so the report is handed to the searching logic directly.
void tst_ConnectionWizardLogic::boardReport()
{
    QFETCH(QStringList, reported);
    QFETCH(QString, named);

    kvo::hip::BoardTypeList boards;
    for (const QString &name : reported) {
        kvo::hip::BoardData record;
        record.boardName = name;
        boards.push_back(record);
    }
    ConnectionDialog dialog({DEVICE_NAME_EVALBOARD}, nullptr);
    duringWizard([&](ConnectionDialog &running) {
        running.logic()->processBoardReport(boards);
        QCOMPARE(labelText(running, "labelConnectPoller"), connectText(named));
        QCOMPARE(labelText(running, "labelPollerFW"), verifyText(named));
        QVERIFY(running.logic()->removeBoards() == boards);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

void tst_ConnectionWizardLogic::closeWhileJobRuns_data()
{
    QTest::addColumn<QString>("during"); // the job running when the window goes
    QTest::addColumn<QString>("how");    // "abort" or "delete" (the window's parent is deleted)

    for (const char *how : {"abort", "delete"}) {
        QTest::addRow("%s while the board choice is open", how) << "choice" << how;
        QTest::addRow("%s during the version pause", how) << "pause" << how;
        QTest::addRow("%s during the firmware upgrade", how) << "upgrade" << how;
        QTest::addRow("%s during the search", how) << "search" << how;
    }
}

// Whatever job runs, closing the window waits for it, stores no port and leaves nothing behind
// that reports to a window that is gone.
void tst_ConnectionWizardLogic::closeWhileJobRuns()
{
    QFETCH(QString, during);
    QFETCH(QString, how);

    BoardOptions options = m_registry->options();
    if (during == QLatin1String("upgrade"))
        options.firmwareVersion = "1.4.2";
    if (during != QLatin1String("search"))
        plug(options);
    if (during == QLatin1String("choice"))
        plug(m_registry->options());
    // Without a board the search is at work for a moment of each step only: it is held in its
    // listing of the virtual boards, so the window goes while the search runs.
    std::optional<ListingHold> search;
    if (during == QLatin1String("search"))
        search.emplace(m_registry->path());

    auto *parent = new QWidget;
    // The version pause is held where it begins.
    QPointer<AnnouncementDialog> pause;
    if (during == QLatin1String("pause")) {
        pause = new AnnouncementDialog(parent);
        pause->holdAt(VERSION_TEXT);
    }
    const QPointer<ConnectionDialog> dialog =
        pause ? pause.data() : new ConnectionDialog({DEVICE_NAME_EVALBOARD}, parent);
    // The choice runs its own modal loop, so the window is closed from there; a board is picked
    // after an Abort all the same.
    ModalWatcher choice(QStringLiteral("Multiple boards connected"), [&](QDialog *box) {
        if (how == QLatin1String("delete")) {
            delete parent;
            return;
        }
        dialogButton(*dialog, QDialogButtonBox::Abort)->click();
        box->findChildren<QPushButton *>().at(0)->click();
    });
    duringWizard([&](ConnectionDialog &running) {
        if (during == QLatin1String("choice")) {
            QTRY_COMPARE(choice.seen().size(), 1);
            return;
        }
        if (pause)
            QTRY_VERIFY_WITH_TIMEOUT(pause->holding(), CHECK_TIMEOUT_MS);
        else if (during == QLatin1String("upgrade"))
            QTRY_COMPARE_WITH_TIMEOUT(statusText(running), QStringLiteral("Upgrading MCU FW..."),
                                      CHECK_TIMEOUT_MS);
        else
            QTRY_VERIFY_WITH_TIMEOUT(search->holding(), CHECK_TIMEOUT_MS);
        const bool held = search || pause;
        const auto letJobGo = [&] {
            if (search)
                search->release();
            if (pause)
                pause->release();
        };
        const auto letGoOnExit = qScopeGuard(letJobGo);
        QCOMPARE(stateOf(running), int(ScanState::Busy));
        if (how == QLatin1String("abort")) {
            dialogButton(running, QDialogButtonBox::Abort)->click();
            if (held) {
                QVERIFY(running.isVisible()); // closes once the job has ended
                QVERIFY(running.logic()->jobRunning());
            }
        } else {
            letJobGo(); // the window's destructor waits for the job
            delete parent;
        }
    });
    const int result = dialog->exec();
    QCOMPARE(result, int(QDialog::Rejected));
    if (how == QLatin1String("delete")) {
        QVERIFY(!dialog);
    } else {
        QCOMPARE(dialog->logic()->port(DEVICE_NAME_EVALBOARD), QString());
        delete parent;
    }
    // Queued reports of the finished job find nothing to deliver to.
    QTest::qWait(200);
}

// With the thread pool busy elsewhere the search waits in the pool's queue. Waiting for a queued
// job runs it on the waiting thread, so after an Abort it must do nothing there: no search on the
// GUI thread, and the board it would have found is never taken.
void tst_ConnectionWizardLogic::abortBeforeJobStarts()
{
    plug(m_registry->options());
    QThreadPool &pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    QSemaphore blockerEnds;
    pool.start([&blockerEnds] { blockerEnds.acquire(); });
    const auto restorePool = qScopeGuard([&] {
        blockerEnds.release();
        pool.waitForDone();
        pool.setMaxThreadCount(threads);
    });

    ConnectionDialog dialog({DEVICE_NAME_EVALBOARD}, nullptr);
    duringWizard([](ConnectionDialog &running) {
        QTRY_COMPARE(stateOf(running), int(ScanState::Busy));
        QTest::qWait(300);
        QCOMPARE(stateOf(running), int(ScanState::Busy)); // still queued behind the blocker
        dialogButton(running, QDialogButtonBox::Abort)->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(int(dialog.logic()->state()), int(ScanState::Busy));
}

void tst_ConnectionWizardLogic::waitForUpgradeWithoutBlocking_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Abort") << "abort";
    QTest::newRow("the window's close button") << "close";
    QTest::newRow("Retry") << "retry";
}

// An upgrade is never cut off: Abort, closing and Retry wait for it to end. The window goes on
// handling events meanwhile and says what it waits for; then it closes, or starts over.
void tst_ConnectionWizardLogic::waitForUpgradeWithoutBlocking()
{
    QFETCH(QString, how);
    BoardOptions options = m_registry->options();
    options.firmwareVersion = "1.4.2";
    const kvo::vboard::BoardInfo sound = options.info;
    const bool retry = how == QLatin1String("retry");
    // Retry is there once a check has failed: the first check refuses the chip.
    if (retry)
        options.info.siliconDesignStep = "AB";
    VirtualBoard &board = plug(options);

    ConnectionDialog dialog({DEVICE_NAME_EVALBOARD}, nullptr);
    duringWizard([&](ConnectionDialog &running) {
        if (retry) {
            QTRY_VERIFY_WITH_TIMEOUT(dialogButton(running, QDialogButtonBox::Retry)->isEnabled(),
                                     CHECK_TIMEOUT_MS);
            board.setBoardInfo(sound);
            dialogButton(running, QDialogButtonBox::Retry)->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(statusText(running), QStringLiteral("Upgrading MCU FW..."),
                                  CHECK_TIMEOUT_MS);
        if (how == QLatin1String("close"))
            QVERIFY(!running.close()); // refused for now: the window closes once the upgrade has ended
        else
            dialogButton(running, retry ? QDialogButtonBox::Retry : QDialogButtonBox::Abort)->click();

        // The press came back while the upgrade still runs: it did not wait for it.
        QVERIFY(running.logic()->jobRunning());
        QVERIFY(running.isVisible());
        QCOMPARE(statusText(running), QStringLiteral("Waiting for the running step to finish..."));
        QVERIFY(!dialogButton(running, QDialogButtonBox::Retry)->isEnabled());
        QCOMPARE(dialogButton(running, QDialogButtonBox::Abort)->isEnabled(), retry);
        bool handled = false;
        QTimer::singleShot(50, &running, [&handled] { handled = true; });
        QTRY_VERIFY(handled);
        QVERIFY(running.logic()->jobRunning());
        screenshot(running, QStringLiteral("wizard-waiting"));

        if (retry) {
            // Started over once the upgrade has ended: the board now runs the new firmware.
            QTRY_COMPARE_WITH_TIMEOUT(statusText(running), QStringLiteral("MCU FW version 1.5.0"),
                                      UPGRADE_TIMEOUT_MS);
            QVERIFY(dialogButton(running, QDialogButtonBox::Retry)->isEnabled());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!running.isVisible(), UPGRADE_TIMEOUT_MS);
    });
    const int result = dialog.exec();
    QCOMPARE(result, int(retry ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(dialog.logic()->port(DEVICE_NAME_EVALBOARD), retry ? BoardRegistry::portName(board) : QString());
    QVERIFY(board.waitUntilPlugged(std::chrono::milliseconds(CHECK_TIMEOUT_MS)));
    QCOMPARE(QString::fromStdString(board.firmwareVersion()), QStringLiteral("1.5.0"));
}

QTEST_MAIN(tst_ConnectionWizardLogic)
#include "tst_ConnectionWizardLogic.moc"
