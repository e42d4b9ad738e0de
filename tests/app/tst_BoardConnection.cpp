#include "BoardFixtures.h"
#include "app/BoardConnection.h"
#include "app/LoadDefaultDialog.h"
#include "app/ModulesModel.h"
#include "apps/Cache.h"
#include "config/boardsetups.h"
#include "config/settingskeys.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "support/BoardRegistry.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/TestSettings.h"
#include "ui/editors/SysConfigWidget.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>

#include <memory>

using kvo::model::AppModel;
using kvo::model::BoardData;

namespace {

// Stands in for the main window: the wizard button, the board and port labels, a module tree
// with the modules a set-up changes, and the current set-up. A default project loads without a
// question, and its report goes to the board connection, as the window's does.
class StandInWindow : public QMainWindow, public kvo::ui::BoardConnection::Window
{
public:
    StandInWindow()
    {
        for (QAction *module : {&receiver, &discovery, &gpio, &emvcoLoopback})
            module->setParent(this);
        receiver.setObjectName(QStringLiteral("actionReceiver"));
        discovery.setObjectName(QStringLiteral("actionDiscovery"));
        gpio.setObjectName(QStringLiteral("actionGpio"));
        emvcoLoopback.setObjectName(QStringLiteral("actionEMVCo_Loopback"));
        modules.setModules({}, {}, {}, {&receiver, &discovery, &gpio, &emvcoLoopback});
        tree.setModel(&modules);
        statusBar()->addPermanentWidget(&boardLabel);
        for (qsizetype i = 0; i < kvo::config::getSerialDeviceNames().size(); ++i) {
            portLabels.append(new QLabel(this));
            statusBar()->addPermanentWidget(portLabels.last());
        }
        connection = std::make_unique<kvo::ui::BoardConnection>(
            *this, kvo::ui::BoardConnection::Widgets{.wizardButton = &wizardButton,
                                                     .boardLabel = &boardLabel,
                                                     .portLabels = portLabels,
                                                     .tree = &tree,
                                                     .modules = &modules,
                                                     .discovery = &discovery,
                                                     .gpio = &gpio,
                                                     .emvcoLoopback = &emvcoLoopback});
    }
    QMainWindow &mainWindow() override { return *this; }
    const BoardData &boardData() const override { return setup; }
    void setBoardData(const BoardData &current) override { setup = current; }
    bool loadDefault(const QString &setupName) override
    {
        return AppModel::instance()->loadDefaultConfiguration(setupName);
    }
    void updateStatusBar(BoardData &loaded) override { connection->showDefaultsLoaded(loaded); }

    QAction receiver{QStringLiteral("Type A/B")};
    QAction discovery{QStringLiteral("Discovery")};
    QAction gpio{QStringLiteral("GPIO")};
    QAction emvcoLoopback{QStringLiteral("EMVCo Loopback")};
    kvo::ui::ModulesModel modules{nullptr};
    QTreeView tree;
    QPushButton wizardButton;
    QLabel boardLabel{QStringLiteral("<unknown>")};
    QList<QLabel *> portLabels;
    BoardData setup;
    std::unique_ptr<kvo::ui::BoardConnection> connection;
};

} // namespace

// The board connection against a stand-in window and virtual boards: port labels, the connection
// wizard's run with the offer of the found set-up's default project and what the set-up changes,
// the "Load Defaults" set-ups, and the report of a lost serial port.
class tst_BoardConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void portStatus_data();
    void portStatus();
    void refreshSupersededByUpdate();
    void portGoneDuringScan();
    void windowGoesWhileRefreshing();
    void wizardNeverNested();
    void completeSetupOnlyButtonScans();
    void menuSetupLeavesBoardLabel_data();
    void menuSetupLeavesBoardLabel();
    void menuSetupReportsLoad();
    void offer_data();
    void offer();
    void offerAnswers_data();
    void offerAnswers();
    void wizardRun_data();
    void wizardRun();
    void serialPortErrorByHand_data();
    void serialPortErrorByHand();

private:
    // With the line's generic default project current.
    void openLoadedWindow();
    // The main board as that set-up ("board+chip+antenna").
    void makeBoard(const QString &setupName);
    QLabel *portLabel() const { return m_window->portLabels.first(); }
    QLabel *boardLabel() const { return &m_window->boardLabel; }
    QAction *action(const char *name) const { return child<QAction>(m_window.get(), name); }
    kvo::ui::BoardConnection &connection() const { return *m_window->connection; }
    // Makes the set-up known through its "Load Defaults" entry, as the user can.
    void chooseSetup(int row);
    // pressed, not clicked: the connection reacts on the press.
    void pressWizardButton() { emit m_window->wizardButton.pressed(); }

    std::unique_ptr<BoardRegistry> m_registry;
    std::unique_ptr<kvo::vboard::VirtualBoard> m_board; // the configured evaluation board
    std::unique_ptr<StandInWindow> m_window;
};

void tst_BoardConnection::initTestCase()
{
    isolateSettings();
    m_registry = std::make_unique<BoardRegistry>();
    QVERIFY(m_registry->isValid());
    m_board = BoardRegistry::plug(m_registry->options());
    QVERIFY(m_board);
}

void tst_BoardConnection::init()
{
    QVERIFY(startCase(*m_board));
}

void tst_BoardConnection::cleanup()
{
    AppModel::instance()->setMeasurementRunning(nullptr);
    m_window.reset();
    if (m_board && !m_board->isPlugged())
        QVERIFY(plugAndSettle(*m_board));
}

void tst_BoardConnection::openLoadedWindow()
{
    QVERIFY(AppModel::instance()->loadDefaultConfiguration(QString()));
    m_window = std::make_unique<StandInWindow>();
    m_window->show();
}

void tst_BoardConnection::makeBoard(const QString &setupName)
{
    QVERIFY(setBoardSetup(*m_board, setupName));
}

void tst_BoardConnection::chooseSetup(int row)
{
    connection().chooseSetup(kvo::config::supportedSetups().at(row).second);
    QCOMPARE(m_window->boardData(), kvo::config::supportedSetups().at(row).second);
}

// The set-up entries of the menu report what they loaded, for 10 s.
void tst_BoardConnection::menuSetupReportsLoad()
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

void tst_BoardConnection::portStatus_data()
{
    QTest::addColumn<QString>("port"); // "board": the plugged board's; "" no key
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("listenerSkipped");
    QTest::addColumn<QString>("text"); // "board": the board's port name
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("background"); // the refresh of a run's start and end
    for (const bool background : {false, true}) {
        const char *how = background ? "refresh" : "update";
        QTest::addRow("no port configured, %s", how)
            << "" << false << false << "Please configure!" << CONFIGURE_TIP << background;
        QTest::addRow("none chosen, %s", how)
            << "<none>" << false << false << "Please configure!" << CONFIGURE_TIP << background;
        QTest::addRow("port not present, %s", how)
            << "/dev/ttyKVO9" << false << false << "Please configure!" << CONFIGURE_TIP << background;
        QTest::addRow("present, %s", how) << "board" << false << false << "board"
                                          << "Serial port available" << background;
        QTest::addRow("present, application running, %s", how)
            << "board" << true << false << "board"
            << "Serial port in use by application" << background;
        QTest::addRow("listener skipped, %s", how) << "board" << false << true << ""
                                                   << "" << background;
    }
}

void tst_BoardConnection::portStatus()
{
    QFETCH(QString, port);
    QFETCH(bool, running);
    QFETCH(bool, listenerSkipped);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(bool, background);
    const QString boardPort = BoardRegistry::portName(*m_board);
    QSettings settings;
    settings.setValue(kvo::config::WLC_LISTENER_SKIPPED, listenerSkipped);
    if (text == "board")
        text = boardPort;
    openLoadedWindow();
    chooseSetup(4);
    QSettings().remove(PORT_KEY);
    if (!port.isEmpty())
        settings.setValue(PORT_KEY, port == "board" ? boardPort : port);
    ProbeView probe;
    if (running)
        AppModel::instance()->setMeasurementRunning(&probe);
    boardLabel()->setText(QStringLiteral("KVO7XXKEB"));
    ModalAnswerer answerer;
    answerer.reject(); // a scan, which none of these may start

    if (background) {
        connection().refreshComPortStatus();
        // The label has no text before its first status.
        QTRY_COMPARE_WITH_TIMEOUT(portLabel()->autoFillBackground(), !listenerSkipped, RUN_TIMEOUT_MS);
    } else {
        connection().updateComPortStatus();
    }
    QCOMPARE(portLabel()->text(), text);
    QCOMPARE(portLabel()->toolTip(), toolTip);
    QCOMPARE(portLabel()->autoFillBackground(), !listenerSkipped);
    const bool forgotten = text == QLatin1String("Please configure!");
    QCOMPARE(boardLabel()->text(), forgotten ? QStringLiteral("<unknown>") : QStringLiteral("KVO7XXKEB"));
    QCOMPARE(bool(m_window->boardData()), !forgotten);
    QTest::qWait(50);
    QCOMPARE(answerer.seen().size(), 0);
}

// A refresh still looking when the status is updated shows nothing afterwards: the update is newer.
void tst_BoardConnection::refreshSupersededByUpdate()
{
    openLoadedWindow();
    chooseSetup(4);
    ModalAnswerer answerer;
    answerer.reject(); // the scan an outdated status would start
    ProbeView probe;
    AppModel::instance()->setMeasurementRunning(&probe);
    connection().refreshComPortStatus();
    {
        const QSignalBlocker quiet(AppModel::instance());
        AppModel::instance()->setMeasurementRunning(nullptr);
    }
    QSettings().remove(PORT_KEY);
    connection().updateComPortStatus();
    QCOMPARE(portLabel()->text(), QStringLiteral("Please configure!"));
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    QCOMPARE(portLabel()->text(), QStringLiteral("Please configure!"));
    QCOMPARE(portLabel()->toolTip(), CONFIGURE_TIP);
    QCOMPARE(answerer.seen().size(), 0);
}

// A window closed while its refresh looks up the ports: the look-up's end touches nothing of it
// (the address sanitizer watches).
void tst_BoardConnection::windowGoesWhileRefreshing()
{
    openLoadedWindow();
    for (int round = 0; round < 5; ++round)
        connection().refreshComPortStatus();
    m_window.reset();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
    QTest::qWait(50);
}

// The port goes while the scan that the status started is open: the label says so afterwards, its
// tool tip included.
void tst_BoardConnection::portGoneDuringScan()
{
    openLoadedWindow();
    ModalAnswerer answerer;
    answerer.then([](QWidget *scan) {
        QSettings().remove(PORT_KEY);
        qobject_cast<QDialog *>(scan)->reject();
    });
    connection().updateComPortStatus();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().first().className, CONNECTION_DIALOG);
    QCOMPARE(portLabel()->text(), QStringLiteral("Please configure!"));
    QCOMPARE(portLabel()->toolTip(), CONFIGURE_TIP);
}

void tst_BoardConnection::wizardNeverNested()
{
    openLoadedWindow();
    // No board: the wizard finds none and stays open until it is aborted.
    QVERIFY(unplugAndSettle(*m_board));
    int dialogsWhileOpen = -1;
    int nestedWindows = 0;
    ModalAnswerer answerer;
    answerer.then([&](QWidget *dialog) {
        // A nested run would wait in a dialog of its own: closed here, so that it fails the test
        // rather than hanging it.
        QTimer watchdog;
        connect(&watchdog, &QTimer::timeout, dialog, [&nestedWindows, dialog] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *other = qobject_cast<QDialog *>(widget);
                if (other && other != dialog && other->isVisible()) {
                    ++nestedWindows;
                    other->reject();
                }
            }
        });
        watchdog.start(500);
        // A second press, a forced run, a port refresh and the board arriving, all while the
        // dialog is open.
        pressWizardButton();
        connection().runConnectionWizard(true);
        connection().updateComPortStatus();
        QVERIFY(plugAndSettle(*m_board));
        // A scan's dialog lives until its run ends; the arrival may have ended this one's search.
        dialogsWhileOpen = 0;
        for (const QDialog *open : m_window->findChildren<QDialog *>()) {
            if (open->metaObject()->className() == CONNECTION_DIALOG)
                ++dialogsWhileOpen;
        }
        qobject_cast<QDialog *>(dialog)->reject();
    });
    pressWizardButton();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().className, CONNECTION_DIALOG);
    QCOMPARE(dialogsWhileOpen, 1);
    QCOMPARE(nestedWindows, 0);
    QVERIFY(!m_window->boardData());

    // The run is over: the button scans again, and finds the board.
    ModalAnswerer again;
    again.then([](QWidget *) {}).reject(); // the scan, which ends by itself; the offer
    pressWizardButton();
    QVERIFY(again.done());
    QCOMPARE(again.seen().first().className, CONNECTION_DIALOG);
    QCOMPARE(again.seen().last().title, QStringLiteral("Load default RF-Config?"));
}

void tst_BoardConnection::completeSetupOnlyButtonScans()
{
    openLoadedWindow();
    chooseSetup(4);
    ModalAnswerer none;
    none.reject();
    connection().updateComPortStatus();
    connection().runConnectionWizard(false);
    QTest::qWait(50);
    QCOMPARE(none.seen().size(), 0);

    // The button scans; the same set-up found again makes no offer and changes nothing.
    ModalAnswerer answerer;
    answerer.then([](QWidget *) {}).reject(); // the scan, left to end by itself; an offer
    pressWizardButton();
    QTest::qWait(50);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().className, CONNECTION_DIALOG);
    QCOMPARE(m_window->boardData(), kvo::config::supportedSetups().at(4).second);
}

void tst_BoardConnection::menuSetupLeavesBoardLabel_data()
{
    QTest::addColumn<QString>("reported"); // the identity an application reported; empty: none
    QTest::newRow("no board known") << "";
    QTest::newRow("identity reported") << "KVO7XXKEB v3.2";
}

// A "Load Defaults" entry makes its set-up current without a board: the label keeps what it
// showed. A scan that then finds a board of that set-up shows the board.
void tst_BoardConnection::menuSetupLeavesBoardLabel()
{
    QFETCH(QString, reported);
    openLoadedWindow();
    if (!reported.isEmpty())
        connection().showIdent(reported, QStringLiteral("firmware details"));
    const QString before = boardLabel()->text();
    QCOMPARE(before, reported.isEmpty() ? QStringLiteral("<unknown>") : reported);

    chooseSetup(4);
    QCOMPARE(boardLabel()->text(), before);

    ModalAnswerer answerer;
    answerer.then([](QWidget *) {}).reject(); // the scan, left to end by itself; an offer
    pressWizardButton();
    QTRY_COMPARE(boardLabel()->text(), kvo::config::supportedSetups().at(4).second.board);
    QCOMPARE(answerer.seen().size(), 1);
}

void tst_BoardConnection::offer_data()
{
    QTest::addColumn<BoardData>("found");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("current");
    const BoardData mcu50 = setupNamed("KVO711K-MCU-MB KVO711K 50x50mm");
    const BoardData mcu24 = setupNamed("KVO711K-MCU-MB KVO711K 24x40mm");
    const QStringList mcu{"KVO711K-MCU-MB KVO711K 50x50mm", "KVO711K-MCU-MB KVO711K 24x40mm"};
    QTest::newRow("first antenna") << mcu50 << mcu << 0;
    QTest::newRow("second antenna") << mcu24 << mcu << 1;
    QTest::newRow("unlisted antenna") << BoardData{mcu50.board, mcu50.chip, "17x17mm"} << mcu << 0;
    QTest::newRow("chip decides") << setupNamed("KVO7XXKEB KVO741K 50x50mm")
                                  << QStringList{"KVO7XXKEB KVO741K 50x50mm"} << 0;
    QTest::newRow("unknown board") << BoardData{"Custom EB", "KVO731K", "50x50mm"} << QStringList() << -1;
}

void tst_BoardConnection::offer()
{
    QFETCH(BoardData, found);
    QFETCH(QStringList, items);
    QFETCH(int, current);
    BoardData setup = found;
    QWidget parent;
    kvo::ui::LoadDefaultDialog dialog(setup, &parent);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Load default RF-Config?"));
    QCOMPARE(dialog.text(),
             QStringLiteral("The connected board has been changed. Do you want to load the "
                            "corresponding RF-Configuration with overwriting the current state?"));
    QCOMPARE(dialog.parentWidget(), &parent);
    QStringList texts;
    QList<QMessageBox::ButtonRole> roles;
    for (QAbstractButton *button : dialog.buttons()) {
        texts.append(button->text());
        roles.append(dialog.buttonRole(button));
    }
    QCOMPARE(texts, (QStringList{"Yes", "No"}));
    QCOMPARE(roles, (QList<QMessageBox::ButtonRole>{QMessageBox::AcceptRole, QMessageBox::RejectRole}));

    QComboBox *box = dialog.antennaBox();
    QVERIFY(box);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown.append(box->itemText(i));
    QCOMPARE(shown, items);
    QCOMPARE(box->currentIndex(), current);
    QCOMPARE(setup, found); // nothing picked yet
    const QList<QLabel *> labels = box->parentWidget()->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(), QStringLiteral("Connected antenna type"));
    // Under the text, in the box's own grid.
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    QVERIFY(grid);
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(box->parentWidget()), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(row, 1);
    QCOMPARE(column, 1);

    if (QTest::currentDataTag() == QByteArray("first antenna")) {
        dialog.show();
        QVERIFY(saveShot(&dialog, QStringLiteral("board-offer")));
    }

    if (box->count() > 1) {
        const int other = current == 0 ? 1 : 0;
        box->setCurrentIndex(other);
        QCOMPARE(setup.antenna, box->itemData(other).toString());
        QCOMPARE(setup.board, found.board);
        QCOMPARE(setup.chip, found.chip);
    }
}

void tst_BoardConnection::offerAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("Yes") << "Yes" << 1;
    QTest::newRow("No") << "No" << 0;
    QTest::newRow("Escape") << "Escape" << 0;
}

void tst_BoardConnection::offerAnswers()
{
    QFETCH(QString, answer);
    QFETCH(int, result);
    BoardData setup = setupNamed("KVO7XXKEB KVO731K 50x50mm");
    kvo::ui::LoadDefaultDialog dialog(setup, nullptr);
    ModalAnswerer answerer;
    answerer.then([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (answer == "Escape") {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == answer)
                button->click();
        }
    });
    QCOMPARE(dialog.exec(), result);
    QVERIFY(answerer.done());
}

void tst_BoardConnection::wizardRun_data()
{
    QTest::addColumn<QString>("boardSetup"); // the board's set-up
    QTest::addColumn<QString>("pick");       // the offer's antenna entry picked; empty: none
    QTest::addColumn<bool>("yes");           // the answer to the offer
    QTest::addColumn<bool>("vddTxEnabled");  // the system page's VDD_TX control
    QTest::addColumn<bool>("discoveryShown");
    QTest::addColumn<bool>("gpioEnabled");
    QTest::addColumn<bool>("emvcoEnabled");
    QTest::newRow("KVO7XXKEB KVO731K, No") << "KVO7XXKEB+KVO731K+50x50_T2_W075_G025"
                                           << "" << false << true << true << true << true;
    QTest::newRow("KVO7XXKEB KVO741K, Yes") << "KVO7XXKEB+KVO741K+50x50_T2_W075_G025"
                                            << "" << true << true << true << true << true;
    QTest::newRow("KVO716KIOTEB, No") << "KVO716KIOTEB+KVO716K+36x36_T3_W050_G025"
                                      << "" << false << true << true << false << false;
    QTest::newRow("KVO716K for IoT, Yes") << "KVO716K for IoT+KVO716K+36x36_T3_W050_G025"
                                          << "" << true << true << true << false << false;
    QTest::newRow("KVO711K-MCU-MB, No") << "KVO711K-MCU-MB+KVO711K+50x50_T2_W075_G025"
                                        << "" << false << false << false << true << true;
    QTest::newRow("KVO711K-MCU-MB, other antenna, Yes")
        << "KVO711K-MCU-MB+KVO711K+50x50_T2_W075_G025"
        << "KVO711K-MCU-MB KVO711K 24x40mm" << true << false << false << true << true;
    QTest::newRow("KVO711K-MCU-MB, other antenna, No")
        << "KVO711K-MCU-MB+KVO711K+50x50_T2_W075_G025"
        << "KVO711K-MCU-MB KVO711K 24x40mm" << false << false << false << true << true;
}

// The tool-bar button against a board of each family: the offer, what its answer loads, and what
// the set-up changes in the tree and on the system page whatever the answer.
void tst_BoardConnection::wizardRun()
{
    QFETCH(QString, boardSetup);
    QFETCH(QString, pick);
    QFETCH(bool, yes);
    QFETCH(bool, vddTxEnabled);
    QFETCH(bool, discoveryShown);
    QFETCH(bool, gpioEnabled);
    QFETCH(bool, emvcoEnabled);
    makeBoard(boardSetup);
    openLoadedWindow();
    QTreeView *tree = &m_window->tree;
    // Another module current, so that a selected Discovery shows.
    auto *modules = qobject_cast<kvo::ui::ModulesModel *>(tree->model());
    const QModelIndex receiver = modules->index(action("actionReceiver"), QModelIndex());
    tree->selectionModel()->setCurrentIndex(receiver, QItemSelectionModel::ClearAndSelect);
    // Modules a previous board disabled come back for a board that has them.
    if (gpioEnabled)
        modules->disableRow(modules->index(action("actionGpio"), QModelIndex()));
    if (emvcoEnabled)
        modules->disableRow(modules->index(action("actionEMVCo_Loopback"), QModelIndex()));
    const kvo::model::KvoConfig *configBefore = AppModel::instance()->configuration();
    const QByteArray projectBefore = projectDocument(*configBefore);

    BoardData expected;
    for (const auto &[text, setup] : kvo::config::supportedSetups()) {
        if (QString(setup).compare(boardSetup, Qt::CaseInsensitive) == 0)
            expected = setup;
    }
    QVERIFY(expected);
    if (!pick.isEmpty())
        expected = setupNamed(pick);

    ModalAnswerer answerer;
    answerer.letPass(CONNECTION_DIALOG).then([&](QWidget *modal) {
        auto *offer = qobject_cast<kvo::ui::LoadDefaultDialog *>(modal);
        QVERIFY(offer);
        if (!pick.isEmpty())
            offer->antennaBox()->setCurrentIndex(offer->antennaBox()->findText(pick));
        offer->buttons().at(yes ? 0 : 1)->click();
    });
    pressWizardButton();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Load default RF-Config?"));

    QCOMPARE(m_window->boardData(), expected);
    QCOMPARE(boardLabel()->text(), expected.board);
    QCOMPARE(portLabel()->text(), BoardRegistry::portName(*m_board));
    QCOMPARE(portLabel()->toolTip(), QStringLiteral("Serial port available"));
    const kvo::model::KvoConfig *config = AppModel::instance()->configuration();
    if (yes) {
        QCOMPARE(projectDocument(*config), defaultProject(QString(expected)));
        QCOMPARE(m_window->statusBar()->currentMessage(),
                 QStringLiteral("Default values have been loaded for %1 chip using %2 board with %3 antenna.")
                     .arg(expected.chip, expected.board, expected.antenna));
    } else {
        QVERIFY(config == configBefore);
        QCOMPARE(projectDocument(*config), projectBefore);
        QCOMPARE(m_window->statusBar()->currentMessage(), QString());
    }
    const QModelIndex discovery = modules->index(action("actionDiscovery"), QModelIndex());
    QCOMPARE(tree->currentIndex(), discoveryShown ? discovery : receiver);
    QCOMPARE(tree->selectionModel()->selectedIndexes(),
             QModelIndexList{discoveryShown ? discovery : receiver});
    QCOMPARE(action("actionGpio")->isEnabled(), gpioEnabled);
    QCOMPARE(action("actionEMVCo_Loopback")->isEnabled(), emvcoEnabled);
    // The system view, built when first shown, after the board was found.
    kvo::ui::SysConfigWidget systemView;
    connection().setSystemView(systemView);
    QCOMPARE(child<QSpinBox>(&systemView, "spinBoxVDDTXVoltage")->isEnabled(), vddTxEnabled);

    // Known now: a port refresh does not scan again, whatever the answer was.
    ModalAnswerer none;
    none.reject();
    connection().updateComPortStatus();
    QTest::qWait(50);
    QCOMPARE(none.seen().size(), 0);
}

void tst_BoardConnection::serialPortErrorByHand_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("application running") << true;
    QTest::newRow("nothing running") << false;
}

void tst_BoardConnection::serialPortErrorByHand()
{
    QFETCH(bool, running);
    openLoadedWindow();
    ProbeView probe;
    if (running)
        AppModel::instance()->setMeasurementRunning(&probe);
    QString messageWhileBoxOpen = QStringLiteral("unset");
    ModalAnswerer answerer;
    answerer.then([&](QWidget *box) {
        messageWhileBoxOpen = m_window->statusBar()->currentMessage();
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Serial port error"));

    connection().reportPortError(QSerialPort::ResourceError);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(probe.stops, running ? 1 : 0);
    const SeenModal &box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("Serial port error!"));
    QCOMPARE(box.text, QStringLiteral(
                           "Critical serial port error occured!\n\nPlease, reset and reconnect the device!"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.parent.data(), static_cast<QWidget *>(m_window.get()));
    QCOMPARE(messageWhileBoxOpen, QString());
    QCOMPARE(m_window->statusBar()->currentMessage(),
             QStringLiteral("Port error. Please, reset and reconnect the device!"));
    QVERIFY(hasTimer(m_window->statusBar(), 3000));
}

QTEST_MAIN(tst_BoardConnection)

#include "tst_BoardConnection.moc"
