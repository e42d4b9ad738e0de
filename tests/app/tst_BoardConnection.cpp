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
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/Screenshots.h"
#include "support/TestSettings.h"
#include "support/WindowTestMain.h"
#include "ui/KvoWidget.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using kvo::model::AppModel;
using kvo::model::BoardData;

Q_DECLARE_METATYPE(BoardData)

namespace {

const QString CONNECTION_DIALOG = QStringLiteral("kvo::ui::ConnectionDialog");
const QString PORT_KEY = kvo::config::DEVICE_PORT_NODE + kvo::config::DEVICE_NAME_EVALBOARD;
const QString CONFIGURE_TIP =
    QStringLiteral("Use Connection Wizard to configure serial port before starting any operation that requires HW");

// A view that counts how often the window stops its application.
class ProbeView : public kvo::ui::KvoWidget
{
public:
    ProbeView()
        : KvoWidget(nullptr, QStringLiteral("probe"))
    {}
    // The pretended run ends with the test: the window hears nothing of it (a refresh could open
    // the connection wizard, which no test answers at that point).
    ~ProbeView() override
    {
        auto *model = kvo::model::AppModel::instance();
        if (model->measurementRunning() == this) {
            const QSignalBlocker quiet(model);
            model->setMeasurementRunning(nullptr);
        }
    }
    void stopApp() override { ++stops; }
    int stops = 0;
};

BoardData setupNamed(const QString &display)
{
    for (const auto &[text, setup] : kvo::config::supportedSetups()) {
        if (text == display)
            return setup;
    }
    qWarning("no set-up %s", qPrintable(display));
    return {};
}

QByteArray projectDocument(const kvo::model::KvoConfig &config)
{
    return kvo::model::writers::KvoJsonWriter().writeJson(config).toJson(QJsonDocument::Indented);
}

// The default project of a set-up as a fresh model loads it.
QByteArray defaultProject(const QString &setupName)
{
    AppModel reference;
    return reference.loadDefaultConfiguration(setupName) ? projectDocument(*reference.configuration()) : QByteArray();
}

bool hasTimer(const QStatusBar *bar, int intervalMs)
{
    const QList<QTimer *> timers = bar->findChildren<QTimer *>();
    return std::any_of(timers.begin(), timers.end(), [intervalMs](const QTimer *timer) {
        return timer->isActive() && timer->interval() == intervalMs;
    });
}

// The port monitors compare their lists on this period: twice it, and every monitor has seen a change.
void settleMonitors()
{
    QTest::qWait(int(2 * kvo::hip::SerialPortConnectionMonitor::DEFAULT_SCAN_INTERVAL.count()));
}

// Plugs the board and returns once the window's port monitor has listed it, so that its arrival
// reaches no later window. False when it could not be plugged or was never listed.
bool plugAndSettle(kvo::vboard::VirtualBoard &board)
{
    kvo::hip::SerialPortConnectionMonitor witness;
    QSignalSpy arrived(&witness, &kvo::hip::SerialPortConnectionMonitor::onConnection);
    if (!board.plug() || !arrived.wait(15000))
        return false;
    settleMonitors();
    return true;
}

bool unplugAndSettle(kvo::vboard::VirtualBoard &board)
{
    kvo::hip::SerialPortConnectionMonitor witness;
    QSignalSpy left(&witness, &kvo::hip::SerialPortConnectionMonitor::onDisconnection);
    board.unplug();
    if (!left.wait(15000))
        return false;
    settleMonitors();
    return true;
}

} // namespace

// The window's side of the board: port labels, the connection wizard's run with the offer of the
// found set-up's default project and what the set-up changes, loading default projects, and the
// report of a lost serial port. Runs against virtual boards.
class tst_BoardConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void portStatus_data();
    void portStatus();
    void unplugForgetsSetupAndReplugScans();
    void replugOffersNothingAgain_data();
    void replugOffersNothingAgain();
    void wizardNeverNested();
    void completeSetupOnlyButtonScans();
    void menuSetupLeavesBoardLabel_data();
    void menuSetupLeavesBoardLabel();
    void offer_data();
    void offer();
    void offerAnswers_data();
    void offerAnswers();
    void wizardRun_data();
    void wizardRun();
    void loadDefault_data();
    void loadDefault();
    void serialPortErrorByHand_data();
    void serialPortErrorByHand();
    void serialPortErrorByUnplug();
    void missingDefaultProjectRefreshesNothing();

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
    QPushButton *wizardButton() const { return m_window->findChild<QToolBar *>()->findChild<QPushButton *>(); }
    QAction *action(const char *name) const { return child<QAction>(m_window, name); }
    // Makes the set-up known through its "Load Defaults" entry, as the user can.
    void chooseSetup(int row);
    void pressWizardButton();

    std::unique_ptr<BoardRegistry> m_registry;
    std::unique_ptr<kvo::vboard::VirtualBoard> m_board; // the configured evaluation board
    QPointer<kvo::ui::MainWindowMOX> m_window;
};

void tst_BoardConnection::initTestCase()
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

void tst_BoardConnection::init()
{
    QSettings().clear();
    QSettings().setValue(PORT_KEY, BoardRegistry::portName(*m_board));
    AppModel::instance()->setMeasurementRunning(nullptr);
    kvo::apps::Cache::instance()->clear();
    makeBoard(QStringLiteral("KVO7XXKEB+KVO731K+50x50_T2_W075_G025"));
}

void tst_BoardConnection::cleanup()
{
    AppModel::instance()->setMeasurementRunning(nullptr);
    if (m_window) {
        AppModel::instance()->configuration()->setUpdated(false); // closes without a question
        delete m_window;
    }
    if (m_board && !m_board->isPlugged())
        QVERIFY(plugAndSettle(*m_board));
}

void tst_BoardConnection::openWindow()
{
    m_window = new kvo::ui::MainWindowMOX(nullptr);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    // Not loadView(): its port status would scan at once; the tests decide when.
    m_window->show();
}

void tst_BoardConnection::openLoadedWindow()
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

void tst_BoardConnection::makeBoard(const QString &setupName)
{
    kvo::vboard::BoardOptions options;
    QVERIFY(kvo::vboard::applySetup(options, setupName.toStdString()));
    m_board->setIdent(options.ident);
    m_board->setBoardInfo(options.info);
}

QLabel *tst_BoardConnection::labelAfter(const QString &caption) const
{
    // The permanent widgets: "Evalboard type:", the board, "COM port:", then the port.
    const QList<QLabel *> labels = m_window->statusBar()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i + 1 < labels.size(); ++i) {
        if (labels.at(i)->text() == caption)
            return labels.at(i + 1);
    }
    return nullptr;
}

void tst_BoardConnection::chooseSetup(int row)
{
    child<QMenu>(m_window, "menuLoad_Defaults")->actions().at(row)->trigger();
    QCOMPARE(m_window->boardData(), kvo::config::supportedSetups().at(row).second);
}

void tst_BoardConnection::pressWizardButton()
{
    // pressed, not clicked: the window reacts on the press.
    emit wizardButton()->pressed();
}

void tst_BoardConnection::portStatus_data()
{
    QTest::addColumn<QString>("port"); // "board": the plugged board's; "" no key
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("listenerSkipped");
    QTest::addColumn<QString>("text"); // "board": the board's port name
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("no port configured") << "" << false << false << "Please configure!" << CONFIGURE_TIP;
    QTest::newRow("none chosen") << "<none>" << false << false << "Please configure!" << CONFIGURE_TIP;
    QTest::newRow("port not present") << "/dev/ttyKVO9" << false << false << "Please configure!" << CONFIGURE_TIP;
    QTest::newRow("present") << "board" << false << false << "board" << "Serial port available";
    QTest::newRow("present, application running")
        << "board" << true << false << "board" << "Serial port in use by application";
    QTest::newRow("listener skipped") << "board" << false << true << "" << "";
}

void tst_BoardConnection::portStatus()
{
    QFETCH(QString, port);
    QFETCH(bool, running);
    QFETCH(bool, listenerSkipped);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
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

    m_window->updateComPortStatus();
    QCOMPARE(portLabel()->text(), text);
    QCOMPARE(portLabel()->toolTip(), toolTip);
    QCOMPARE(portLabel()->autoFillBackground(), !listenerSkipped);
    const bool forgotten = text == QLatin1String("Please configure!");
    QCOMPARE(boardLabel()->text(), forgotten ? QStringLiteral("<unknown>") : QStringLiteral("KVO7XXKEB"));
    QCOMPARE(bool(m_window->boardData()), !forgotten);
    QTest::qWait(50);
    QCOMPARE(answerer.seen().size(), 0);
}

// The board's port goes while its set-up is known, and another board comes back on it with
// nothing running: the scan runs without the button, and the new set-up is offered.
void tst_BoardConnection::unplugForgetsSetupAndReplugScans()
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

void tst_BoardConnection::replugOffersNothingAgain_data()
{
    QTest::addColumn<QString>("boardSetup");
    QTest::addColumn<QString>("known"); // how the set-up became known: "offer", "antenna" or "menu"
    QTest::addColumn<QString>("settled"); // the set-up the window settled on, by its display text
    QTest::newRow("offer declined") << "KVO7XXKEB+KVO731K+50x50_T2_W075_G025" << "offer"
                                    << "KVO7XXKEB KVO731K 50x50mm";
    QTest::newRow("other antenna taken") << "KVO711K-MCU-MB+KVO711K+50x50_T2_W075_G025" << "antenna"
                                         << "KVO711K-MCU-MB KVO711K 24x40mm";
    QTest::newRow("chosen in the menu") << "KVO7XXKEB+KVO731K+50x50_T2_W075_G025" << "menu"
                                        << "KVO7XXKEB KVO731K 50x50mm";
}

// The same board unplugged and plugged in again: the scan finds the set-up the window has seen
// in this session, so there is no offer, the project stays, the set-up the user settled on comes
// back, and the tree stays on the module the user was looking at.
void tst_BoardConnection::replugOffersNothingAgain()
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
        m_window->runConnectionWizard(true);
        m_window->updateComPortStatus();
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
    m_window->updateComPortStatus();
    m_window->runConnectionWizard(false);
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
        m_window->updateBoardIdent(reported, QStringLiteral("firmware details"));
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
    QTest::newRow("chip decides") << setupNamed("KVO7XXKEB KVO741K 50x50mm") << QStringList{"KVO7XXKEB KVO741K 50x50mm"}
                                  << 0;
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
    QCOMPARE(dialog.text(), QStringLiteral("The connected board has been changed. Do you want to load the "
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
    QTest::addColumn<QString>("boardSetup");    // the board's set-up
    QTest::addColumn<QString>("pick");          // the offer's antenna entry picked; empty: none
    QTest::addColumn<bool>("yes");              // the answer to the offer
    QTest::addColumn<bool>("vddTxEnabled");     // the system page's VDD_TX control
    QTest::addColumn<bool>("discoveryShown");
    QTest::addColumn<bool>("gpioEnabled");
    QTest::addColumn<bool>("emvcoEnabled");
    QTest::newRow("KVO7XXKEB KVO731K, No")
        << "KVO7XXKEB+KVO731K+50x50_T2_W075_G025" << "" << false << true << true << true << true;
    QTest::newRow("KVO7XXKEB KVO741K, Yes")
        << "KVO7XXKEB+KVO741K+50x50_T2_W075_G025" << "" << true << true << true << true << true;
    QTest::newRow("KVO716KIOTEB, No")
        << "KVO716KIOTEB+KVO716K+36x36_T3_W050_G025" << "" << false << true << true << false << false;
    QTest::newRow("KVO716K for IoT, Yes")
        << "KVO716K for IoT+KVO716K+36x36_T3_W050_G025" << "" << true << true << true << false << false;
    QTest::newRow("KVO711K-MCU-MB, No")
        << "KVO711K-MCU-MB+KVO711K+50x50_T2_W075_G025" << "" << false << false << false << true << true;
    QTest::newRow("KVO711K-MCU-MB, other antenna, Yes")
        << "KVO711K-MCU-MB+KVO711K+50x50_T2_W075_G025" << "KVO711K-MCU-MB KVO711K 24x40mm" << true << false
        << false << true << true;
    QTest::newRow("KVO711K-MCU-MB, other antenna, No")
        << "KVO711K-MCU-MB+KVO711K+50x50_T2_W075_G025" << "KVO711K-MCU-MB KVO711K 24x40mm" << false << false
        << false << true << true;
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
    QTreeView *tree = child<QTreeView>(m_window, "modulesTreeView");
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
    QCOMPARE(tree->selectionModel()->selectedIndexes(), QModelIndexList{discoveryShown ? discovery : receiver});
    QCOMPARE(action("actionGpio")->isEnabled(), gpioEnabled);
    QCOMPARE(action("actionEMVCo_Loopback")->isEnabled(), emvcoEnabled);
    // The system view, built when first shown, after the board was found.
    QVERIFY(!m_window->findChild<QSpinBox *>("spinBoxVDDTXVoltage"));
    action("actionSysConfig")->trigger();
    QCOMPARE(child<QSpinBox>(m_window, "spinBoxVDDTXVoltage")->isEnabled(), vddTxEnabled);

    // Known now: a port refresh does not scan again, whatever the answer was.
    ModalAnswerer none;
    none.reject();
    m_window->updateComPortStatus();
    QTest::qWait(50);
    QCOMPARE(none.seen().size(), 0);

    if (QTest::currentDataTag() == QByteArray("KVO7XXKEB KVO741K, Yes"))
        QVERIFY(saveShot(m_window, QStringLiteral("board-status-bar")));
}

void tst_BoardConnection::loadDefault_data()
{
    QTest::addColumn<QString>("setupName");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QString>("answer"); // to the unsaved-data question
    QTest::addColumn<bool>("loads");
    const QString setup = QString(kvo::config::supportedSetups().at(3).second);
    QTest::newRow("generic default") << "" << false << "" << true;
    QTest::newRow("set-up default") << setup << false << "" << true;
    QTest::newRow("unsaved, Discard") << setup << true << "Discard" << true;
    QTest::newRow("unsaved, Cancel") << setup << true << "Cancel" << false;
    QTest::newRow("no such default") << "Custom EB+KVO731K+50x50mm" << false << "" << false;
}

void tst_BoardConnection::loadDefault()
{
    QFETCH(QString, setupName);
    QFETCH(bool, unsaved);
    QFETCH(QString, answer);
    QFETCH(bool, loads);
    openLoadedWindow();
    m_window->setCurrentFile(QStringLiteral("/tmp/earlier.vltmox"));
    if (unsaved)
        AppModel::instance()->configuration()->setUpdated(true);
    const kvo::model::KvoConfig *before = AppModel::instance()->configuration();
    const bool missing = !setupName.isEmpty() && defaultProject(setupName).isEmpty();

    ModalAnswerer answerer;
    if (answer == "Discard")
        answerer.press(QDialogButtonBox::Discard);
    else if (answer == "Cancel")
        answerer.press(QDialogButtonBox::Cancel);
    if (missing)
        answerer.press(QDialogButtonBox::Ok);
    QApplication::setOverrideCursor(Qt::BusyCursor); // someone else's

    const bool loaded = m_window->loadDefault(setupName);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(loaded, loads);
    QCOMPARE(AppModel::instance()->configuration() != before, loads);
    QCOMPARE(m_window->currentFile(), loads ? QString() : QStringLiteral("/tmp/earlier.vltmox"));
    if (answer == "Cancel") {
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(QApplication::overrideCursor()); // stopped before it took any
        QApplication::restoreOverrideCursor();
        return;
    }
    QVERIFY(!QApplication::overrideCursor());
    if (loads) {
        QCOMPARE(projectDocument(*AppModel::instance()->configuration()), defaultProject(setupName));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("KVO7xxK MOX Config Tool 1.5.0"));
    }
    if (missing) {
        const SeenModal &box = answerer.seen().last();
        QCOMPARE(box.title, QStringLiteral("No default configuration"));
        QCOMPARE(box.text, QStringLiteral("Unable to load the default configuration."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.parent.data(), static_cast<QWidget *>(m_window.data()));
    }
    QCOMPARE(m_window->statusBar()->currentMessage(), QString()); // the callers report a load

    // The set-up entries of the menu report what they loaded, for 10 s.
    if (setupName == QString(kvo::config::supportedSetups().at(3).second) && !unsaved) {
        chooseSetup(3);
        const BoardData &setup = kvo::config::supportedSetups().at(3).second;
        QCOMPARE(m_window->statusBar()->currentMessage(),
                 QStringLiteral("Default values have been loaded for %1 chip using %2 board with %3 antenna.")
                     .arg(setup.chip, setup.board, setup.antenna));
        QVERIFY(hasTimer(m_window->statusBar(), 10000));
    }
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

    emit kvo::hip::CommNotifier::getNotifier()->serialPortErrorDetected(QSerialPort::ResourceError);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(probe.stops, running ? 1 : 0);
    const SeenModal &box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("Serial port error!"));
    QCOMPARE(box.text, QStringLiteral("Critical serial port error occured!\n\nPlease, reset and reconnect the device!"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.parent.data(), static_cast<QWidget *>(m_window.data()));
    QCOMPARE(messageWhileBoxOpen, QString());
    QCOMPARE(m_window->statusBar()->currentMessage(),
             QStringLiteral("Port error. Please, reset and reconnect the device!"));
    QVERIFY(hasTimer(m_window->statusBar(), 3000));
}

// A port that reports its loss through the notifier, under a running application, and its board
// unplugged.
void tst_BoardConnection::serialPortErrorByUnplug()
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
    QVERIFY(left.wait(15000));
    settleMonitors();
}

// The window only waits to close: a port refresh (a port leaving, a run ending) shows and scans
// nothing, although the configured board is present.
void tst_BoardConnection::missingDefaultProjectRefreshesNothing()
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

KVO_WINDOW_TEST_MAIN(tst_BoardConnection)

#include "tst_BoardConnection.moc"
