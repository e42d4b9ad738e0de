#include "BoardFixtures.h"
#include "app/LoadDefaultDialog.h"
#include "app/MainWindowMOX.h"
#include "app/ModulesModel.h"
#include "apps/Cache.h"
#include "config/boardsetups.h"
#include "config/settingskeys.h"
#include "hip/CommNotifier.h"
#include "hip/SerialPort.h"
#include "hip/SerialPortConnectionMonitor.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "support/BoardRegistry.h"
#include "support/DirListings.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/TestSettings.h"
#include "support/WindowTestMain.h"
#include "ui/KvoWidget.h"
#include "ui/views/DiscoveryWidget.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <memory>

using kvo::model::AppModel;
using kvo::model::BoardData;

// The board connection as the whole window runs it against virtual boards: ports that come and
// go, the tool-bar button's scan with the offer and what the set-up changes in the tree and on
// the system page, a "Load Defaults" entry, the notifier's lost port, and a window without a
// default project.
class tst_MainWindowBoard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unplugForgetsSetupAndReplugScans();
    void portLabelFollowsReplugWithoutScan_data();
    void portLabelFollowsReplugWithoutScan();
    void replugOffersNothingAgain_data();
    void replugOffersNothingAgain();
    void wizardButtonOffersAndApplies();
    void menuSetupReportsLoad();
    void defaultsMessageReadWhole_data();
    void defaultsMessageReadWhole();
    void serialPortErrorByUnplug();
    void missingDefaultProjectRefreshesNothing();
    void startAndStopListNoPorts();

private:
    void openWindow();
    // Opened with its views and default project, after its first port status, without the scan
    // that would run.
    void openLoadedWindow();
    // The main board as that set-up ("board+chip+antenna").
    void makeBoard(const QString &setupName);
    // The status-bar label after the caption.
    QLabel *labelAfter(const QString &caption) const;
    QLabel *portLabel() const { return labelAfter(QStringLiteral("COM port:")); }
    QLabel *boardLabel() const { return labelAfter(QStringLiteral("Evalboard type:")); }
    QPushButton *wizardButton() const
    {
        return m_window->findChild<QToolBar *>()->findChild<QPushButton *>();
    }
    QAction *action(const char *name) const { return child<QAction>(m_window, name); }
    // Makes the set-up known through its "Load Defaults" entry, as the user can.
    void chooseSetup(int row);
    void pressWizardButton();

    std::unique_ptr<BoardRegistry> m_registry;
    std::unique_ptr<kvo::vboard::VirtualBoard> m_board; // the configured evaluation board
    QPointer<kvo::ui::MainWindowMOX> m_window;
};

void tst_MainWindowBoard::initTestCase()
{
    isolateSettings();
    QApplication::setQuitOnLastWindowClosed(false);
    // Plugged before the first window makes the process's port monitor, so that it never
    // reports the board as arriving.
    m_registry = std::make_unique<BoardRegistry>();
    QVERIFY(m_registry->isValid());
    m_board = BoardRegistry::plug(m_registry->options());
    QVERIFY(m_board);
}

void tst_MainWindowBoard::init()
{
    QVERIFY(startCase(*m_board));
}

void tst_MainWindowBoard::cleanup()
{
    AppModel::instance()->setMeasurementRunning(nullptr);
    if (m_window) {
        AppModel::instance()->configuration()->setUpdated(false); // closes without a question
        delete m_window;
    }
    if (m_board && !m_board->isPlugged())
        QVERIFY(plugAndSettle(*m_board));
}

void tst_MainWindowBoard::openWindow()
{
    m_window = new kvo::ui::MainWindowMOX(nullptr);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    // Not loadView(): its port status would scan at once; the tests decide when.
    m_window->show();
}

void tst_MainWindowBoard::openLoadedWindow()
{
    QSettings().remove(PORT_KEY);
    openWindow();
    m_window->loadView();
    // The port status that follows the window's first paint fills the port's label, unless the
    // device is skipped.
    if (!QSettings().value(kvo::config::WLC_LISTENER_SKIPPED, false).toBool())
        QTRY_COMPARE(portLabel()->text(), QStringLiteral("Please configure!"));
    QSettings().setValue(PORT_KEY, BoardRegistry::portName(*m_board));
}

void tst_MainWindowBoard::makeBoard(const QString &setupName)
{
    QVERIFY(setBoardSetup(*m_board, setupName));
}

QLabel *tst_MainWindowBoard::labelAfter(const QString &caption) const
{
    // The permanent widgets: "Evalboard type:", the board, "COM port:", then the port.
    const QList<QLabel *> labels = m_window->statusBar()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i + 1 < labels.size(); ++i) {
        if (labels.at(i)->text() == caption)
            return labels.at(i + 1);
    }
    return nullptr;
}

void tst_MainWindowBoard::chooseSetup(int row)
{
    child<QMenu>(m_window, "menuLoad_Defaults")->actions().at(row)->trigger();
    QCOMPARE(m_window->boardData(), kvo::config::supportedSetups().at(row).second);
}

void tst_MainWindowBoard::pressWizardButton()
{
    // pressed, not clicked: the window reacts on the press.
    emit wizardButton()->pressed();
}

// The board's port goes while its set-up is known, and another board comes back on it with
// nothing running: the scan runs without the button, and the new set-up is offered.
void tst_MainWindowBoard::unplugForgetsSetupAndReplugScans()
{
    openLoadedWindow();
    chooseSetup(4);
    m_window->updateComPortStatus();
    QCOMPARE(portLabel()->text(), BoardRegistry::portName(*m_board));

    m_board->unplug();
    QTRY_COMPARE_WITH_TIMEOUT(portLabel()->text(), QStringLiteral("Please configure!"), 15000);
    QCOMPARE(boardLabel()->text(), QStringLiteral("<unknown>"));
    QVERIFY(!m_window->boardData());

    ModalAnswerer answerer;
    answerer.letPass(CONNECTION_DIALOG).then([](QWidget *offer) {
        qobject_cast<QMessageBox *>(offer)->buttons().last()->click(); // "No"
    });
    makeBoard(QStringLiteral("KVO7XXKEB+KVO741K+50x50_T2_W075_G025"));
    QVERIFY(m_board->plug());
    QTRY_VERIFY_WITH_TIMEOUT(answerer.seen().size() >= 1, 15000);
    QTRY_VERIFY(m_window->boardData());
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Load default RF-Config?"));
    QCOMPARE(m_window->boardData(), setupNamed("KVO7XXKEB KVO741K 50x50mm"));
    QCOMPARE(portLabel()->text(), BoardRegistry::portName(*m_board));
}

void tst_MainWindowBoard::portLabelFollowsReplugWithoutScan_data()
{
    QTest::addColumn<bool>("running");
    // A firmware upgrade started from a view restarts the board, whose port goes and comes back.
    QTest::newRow("a run holds the wizard button") << true;
    // A "Load Defaults" entry made a set-up current while the board was away.
    QTest::newRow("a set-up is known") << false;
}

// The configured board's port goes and comes back while nothing may scan for it: the label shows
// the port again once it is back, looked up off the window's thread, and no scan starts.
void tst_MainWindowBoard::portLabelFollowsReplugWithoutScan()
{
    QFETCH(bool, running);
    openLoadedWindow();
    ProbeView probe;
    if (running) {
        chooseSetup(4); // the status shown before the run starts no scan
        m_window->updateComPortStatus();
        AppModel::instance()->setMeasurementRunning(&probe);
        QVERIFY(!wizardButton()->isEnabled());
    }
    QVERIFY(unplugAndSettle(*m_board));
    QTRY_COMPARE(portLabel()->text(), QStringLiteral("Please configure!"));
    QVERIFY(!m_window->boardData());
    if (!running)
        chooseSetup(4);
    const QString toolTip = running ? QStringLiteral("Serial port in use by application")
                                    : QStringLiteral("Serial port available");
    ModalAnswerer answerer;
    answerer.reject(); // a scan, which must not come

    kvo::hip::SerialPortConnectionMonitor witness;
    QSignalSpy arrived(&witness, &kvo::hip::SerialPortConnectionMonitor::onConnection);
    DirListings listings; // of this thread, from after the witness's first list
    QVERIFY(m_board->plug());
    QVERIFY(arrived.wait(PORT_LIST_TIMEOUT_MS));
    QTRY_COMPARE_WITH_TIMEOUT(portLabel()->text(), BoardRegistry::portName(*m_board), RUN_TIMEOUT_MS);
    QCOMPARE(portLabel()->toolTip(), toolTip);
    // The window's monitor has listed the arrival, whichever monitor saw it first.
    QVERIFY(windowMonitorLists(arrived.first().first().toString(), true));
    QCOMPARE(listings.count(QStringLiteral("/sys/class/tty")), 0);
    QCOMPARE(listings.count(m_registry->path()), 0);
    QCOMPARE(answerer.seen().size(), 0);
    QCOMPARE(portLabel()->text(), BoardRegistry::portName(*m_board));
}

void tst_MainWindowBoard::replugOffersNothingAgain_data()
{
    QTest::addColumn<QString>("boardSetup");
    QTest::addColumn<QString>("known");   // how the set-up became known: "offer", "antenna" or "menu"
    QTest::addColumn<QString>("settled"); // the set-up the window settled on, by its display text
    QTest::newRow("offer declined") << "KVO7XXKEB+KVO731K+50x50_T2_W075_G025"
                                    << "offer"
                                    << "KVO7XXKEB KVO731K 50x50mm";
    QTest::newRow("other antenna taken") << "KVO711K-MCU-MB+KVO711K+50x50_T2_W075_G025"
                                         << "antenna"
                                         << "KVO711K-MCU-MB KVO711K 24x40mm";
    QTest::newRow("chosen in the menu") << "KVO7XXKEB+KVO731K+50x50_T2_W075_G025"
                                        << "menu"
                                        << "KVO7XXKEB KVO731K 50x50mm";
}

// The same board unplugged and plugged in again: the scan finds the set-up the window has seen
// in this session, so there is no offer, the project stays, the set-up the user settled on comes
// back, and the tree stays on the module the user was looking at.
void tst_MainWindowBoard::replugOffersNothingAgain()
{
    QFETCH(QString, boardSetup);
    QFETCH(QString, known);
    QFETCH(QString, settled);
    makeBoard(boardSetup);
    openLoadedWindow();
    if (known == "menu") {
        chooseSetup(4);
    } else {
        ModalAnswerer answerer;
        answerer.letPass(CONNECTION_DIALOG).then([&](QWidget *modal) {
            auto *offer = qobject_cast<kvo::ui::LoadDefaultDialog *>(modal);
            QVERIFY(offer);
            if (known == "antenna")
                offer->antennaBox()->setCurrentIndex(offer->antennaBox()->findText(settled));
            offer->buttons().at(known == "antenna" ? 0 : 1)->click();
        });
        pressWizardButton();
        QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    }
    QCOMPARE(m_window->boardData(), setupNamed(settled));
    QTreeView *tree = child<QTreeView>(m_window, "modulesTreeView");
    auto *modules = qobject_cast<kvo::ui::ModulesModel *>(tree->model());
    const QModelIndex receiver = modules->index(action("actionReceiver"), QModelIndex());
    tree->selectionModel()->setCurrentIndex(receiver, QItemSelectionModel::ClearAndSelect);
    AppModel::instance()->configuration()->setUpdated(true); // an answered offer would ask about it
    const QByteArray project = projectDocument(*AppModel::instance()->configuration());

    QVERIFY(unplugAndSettle(*m_board));
    QTRY_COMPARE(portLabel()->text(), QStringLiteral("Please configure!"));
    QVERIFY(!m_window->boardData());
    ModalAnswerer answerer;
    answerer.letPass(CONNECTION_DIALOG).reject();
    QVERIFY(m_board->plug());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->boardData(), 15000);
    QTest::qWait(100);
    QCOMPARE(answerer.seen().size(), 0);
    QCOMPARE(m_window->boardData(), setupNamed(settled));
    QCOMPARE(boardLabel()->text(), setupNamed(settled).board);
    QCOMPARE(portLabel()->text(), BoardRegistry::portName(*m_board));
    QCOMPARE(tree->currentIndex(), receiver);
    QCOMPARE(projectDocument(*AppModel::instance()->configuration()), project);
}

// The tool-bar button against a board, the offer answered Yes: the window loads and reports the
// set-up's default project, shows the board and its port, moves the tree to Discovery, and the
// system view built afterwards gets the set-up's DC-DC rule. The rules of each board family are
// the board connection's own test.
void tst_MainWindowBoard::wizardButtonOffersAndApplies()
{
    makeBoard(QStringLiteral("KVO7XXKEB+KVO741K+50x50_T2_W075_G025"));
    openLoadedWindow();
    const BoardData expected = setupNamed("KVO7XXKEB KVO741K 50x50mm");
    ModalAnswerer answerer;
    answerer.letPass(CONNECTION_DIALOG).then([](QWidget *offer) {
        qobject_cast<QMessageBox *>(offer)->buttons().first()->click(); // "Yes"
    });
    pressWizardButton();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Load default RF-Config?"));

    QCOMPARE(m_window->boardData(), expected);
    QCOMPARE(boardLabel()->text(), expected.board);
    QCOMPARE(portLabel()->text(), BoardRegistry::portName(*m_board));
    QCOMPARE(projectDocument(*AppModel::instance()->configuration()), defaultProject(QString(expected)));
    QCOMPARE(m_window->statusBar()->currentMessage(),
             QStringLiteral("Default values have been loaded for %1 chip using %2 board with %3 antenna.")
                 .arg(expected.chip, expected.board, expected.antenna));
    QTreeView *tree = child<QTreeView>(m_window, "modulesTreeView");
    auto *modules = qobject_cast<kvo::ui::ModulesModel *>(tree->model());
    QCOMPARE(tree->currentIndex(), modules->index(action("actionDiscovery"), QModelIndex()));
    QVERIFY(!m_window->findChild<QSpinBox *>("spinBoxVDDTXVoltage"));
    action("actionSysConfig")->trigger();
    QVERIFY(child<QSpinBox>(m_window, "spinBoxVDDTXVoltage")->isEnabled());
    QVERIFY(saveShot(m_window, QStringLiteral("board-status-bar")));
}
// A set-up entry of the "Load Defaults" menu loads its default project and reports it, for 10 s.
void tst_MainWindowBoard::menuSetupReportsLoad()
{
    openLoadedWindow();
    chooseSetup(3);
    const BoardData &setup = kvo::config::supportedSetups().at(3).second;
    QCOMPARE(projectDocument(*AppModel::instance()->configuration()), defaultProject(QString(setup)));
    QCOMPARE(m_window->statusBar()->currentMessage(),
             QStringLiteral("Default values have been loaded for %1 chip using %2 board with %3 antenna.")
                 .arg(setup.chip, setup.board, setup.antenna));
    QVERIFY(hasTimer(m_window->statusBar(), 10000));
}

void tst_MainWindowBoard::defaultsMessageReadWhole_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("port"); // as the port's label shows it
    QTest::newRow("1024 px") << 1024 << "/dev/ttyACM0";
    QTest::newRow("1200 px, long port path")
        << 1200
        << "/dev/serial/by-id/"
           "usb-Vorlant_Semiconductors_KVO7xxK_Evaluation_Board_0123456789ABCDEF-if00-port0";
}

// The status bar draws a message only left of its permanent labels: while the message of the
// longest set-up's default project shows, they leave it the room it needs; they come back when it
// goes.
void tst_MainWindowBoard::defaultsMessageReadWhole()
{
    QFETCH(int, width);
    QFETCH(QString, port);
    openLoadedWindow();
    m_window->resize(width, 700);
    QStatusBar *bar = m_window->statusBar();
    QTRY_COMPARE(bar->width(), width);
    chooseSetup(4); // a board is known
    bar->clearMessage();
    portLabel()->setText(port);
    const auto shownLabels = [bar] {
        QList<QWidget *> shown;
        for (QWidget *widget : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (widget->isVisible() && !qobject_cast<QSizeGrip *>(widget))
                shown.append(widget);
        }
        return shown;
    };
    const QList<QWidget *> labels = shownLabels();
    QVERIFY(labels.contains(portLabel()) && labels.contains(boardLabel()));
    QTRY_VERIFY(portLabel()->width() >= portLabel()->minimumSizeHint().width()); // laid out

    const auto &setups = kvo::config::supportedSetups();
    const auto longest = std::ranges::max_element(setups, {}, [](const auto &entry) {
        const BoardData &setup = entry.second;
        return setup.chip.size() + setup.board.size() + setup.antenna.size();
    });
    chooseSetup(int(longest - setups.begin()));
    const QString message = bar->currentMessage();
    QVERIFY(message.startsWith(QStringLiteral("Default values have been loaded for ")));
    // As the bar places its message: from 6 px to 2 px before the first label shown.
    const auto room = [&] {
        int room = bar->width() - 12 - 6;
        for (const QWidget *label : shownLabels())
            room = std::min(room, label->x() - 2 - 6);
        return room;
    };
    const int needed = bar->fontMetrics().horizontalAdvance(message);
    QTRY_VERIFY2(needed <= room(),
                 qPrintable(QStringLiteral("%1 px for %2 px of text").arg(room()).arg(needed)));
    QVERIFY(saveShot(m_window, QStringLiteral("defaults-loaded-%1").arg(width)));

    bar->clearMessage();
    QTRY_COMPARE(shownLabels(), labels);
    QCOMPARE(portLabel()->text(), port);
}

// A port that reports its loss through the notifier, under a running application, and its board
// unplugged.
void tst_MainWindowBoard::serialPortErrorByUnplug()
{
    openLoadedWindow();
    chooseSetup(4); // known: neither board's coming or going starts a scan
    kvo::vboard::BoardOptions options = m_registry->options();
    kvo::vboard::VirtualBoard spare(options);
    QVERIFY(plugAndSettle(spare));
    auto port = std::make_unique<kvo::hip::SerialPort>(BoardRegistry::portName(spare), false, true);
    ProbeView probe;
    AppModel::instance()->setMeasurementRunning(&probe);
    ModalAnswerer answerer;
    answerer.then([](QWidget *box) {
        std::ignore = saveShot(box, QStringLiteral("board-serial-port-error"));
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Serial port .* (read|resource) error"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Serial port error"));

    kvo::hip::SerialPortConnectionMonitor witness;
    QSignalSpy left(&witness, &kvo::hip::SerialPortConnectionMonitor::onDisconnection);
    spare.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(answerer.done(), 10000);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Serial port error!"));
    QCOMPARE(probe.stops, 1);
    QCOMPARE(m_window->statusBar()->currentMessage(),
             QStringLiteral("Port error. Please, reset and reconnect the device!"));

    port.reset();
    AppModel::instance()->setMeasurementRunning(nullptr);
    // Gone for every port monitor before the next test.
    QVERIFY(left.wait(PORT_LIST_TIMEOUT_MS));
    QVERIFY(windowMonitorLists(left.first().first().toString(), false));
}

// The window only waits to close: a port refresh (a port leaving, a run ending) shows and scans
// nothing, although the configured board is present.
void tst_MainWindowBoard::missingDefaultProjectRefreshesNothing()
{
    // The window reads the default project from its construction on.
    Q_CLEANUP_RESOURCE(data);
    openWindow();
    QString portTextAfterRefresh = QStringLiteral("unset");
    ModalAnswerer answerer;
    answerer.then([&](QWidget *box) {
        m_window->updateComPortStatus();
        portTextAfterRefresh = portLabel()->text();
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    answerer.reject().reject(); // a scan and an offer, which must not come
    m_window->loadView();
    Q_INIT_RESOURCE(data);

    QTRY_VERIFY(m_window.isNull());
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("No default configuration"));
    QCOMPARE(portTextAfterRefresh, QString());
}

// A run's Start looks up its one port, and neither it nor the Stop lists the system's ports on the
// window's thread: the port status of the run's start and end is looked up on the pool.
void tst_MainWindowBoard::startAndStopListNoPorts()
{
    openLoadedWindow();
    chooseSetup(4); // a known set-up: the run's end starts no scan
    m_window->updateComPortStatus();
    QCOMPARE(portLabel()->toolTip(), QStringLiteral("Serial port available"));
    action("actionDiscovery")->trigger();
    auto *view = m_window->findChild<kvo::ui::DiscoveryWidget *>();
    QVERIFY(view && view->isVisible());
    QPushButton *start = child<QPushButton>(view, "startButton");
    QPushButton *stop = child<QPushButton>(view, "stopButton");
    const QString systemPorts = QStringLiteral("/sys/class/tty");
    DirListings listings;

    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(stop->isEnabled(), RUN_TIMEOUT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(portLabel()->toolTip(), QStringLiteral("Serial port in use by application"),
                              RUN_TIMEOUT_MS);
    QCOMPARE(listings.count(systemPorts), 0);
    QCOMPARE(listings.count(m_registry->path()), 1); // the board's port, looked up once

    listings.clear();
    stop->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled() && !AppModel::instance()->measurementRunning(),
                             RUN_TIMEOUT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(portLabel()->toolTip(), QStringLiteral("Serial port available"),
                              RUN_TIMEOUT_MS);
    QCOMPARE(listings.count(systemPorts), 0);
    QCOMPARE(listings.count(m_registry->path()), 0);
    QCOMPARE(portLabel()->text(), BoardRegistry::portName(*m_board));
}

KVO_WINDOW_TEST_MAIN(tst_MainWindowBoard)

#include "tst_MainWindowBoard.moc"
