#include "app/MainWindowMOX.h"
#include "app/TreeFixtures.h"
#include "support/BoardRegistry.h"
#include "support/ByteText.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/PortSetting.h"
#include "support/TestSettings.h"
#include "support/WindowTestMain.h"

#include "apps/Cache.h"
#include "apps/EMVCoLoopback.h"
#include "model/AppModel.h"
#include "model/FeliCaSettingsParam.h"
#include "model/KvoConfig.h"
#include "ui/views/EmvcoWidget.h"
#include "ui/views/FeliCaWidget.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QPlainTextEdit>
#include <QTreeView>
#include <QTest>

#include <memory>

using kvo::model::AppModel;

// The EMVCo and FeliCa views in the reader line's window, run against a virtual board: picked in
// the tree, started, their data shown, stopped by the user or by the test's end, and a run the
// board breaks reported.
class tst_ProtocolViewsInWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void felicaTestRunsToItsEnd();
    void emvcoLoopbackStartStopAndAbort();

private:
    QWidget *pick(const char *path);
    [[nodiscard]] bool waitIdle(QWidget *view, const ModalAnswerer &answerer);
    // The window scans for boards when a run ends; its dialog is closed unanswered.
    static void rejectScanAfterRun(ModalAnswerer &answerer) { answerer.reject(); }
    static QString scanSeen(const ModalAnswerer &answerer) { return answerer.seen().value(0).className; }
    QTreeView *tree() const { return m_window->findChild<QTreeView *>(QStringLiteral("modulesTreeView")); }

    static constexpr int RUN_TIMEOUT_MS = 30000;
    BoardRegistry m_registry;
    std::unique_ptr<kvo::vboard::VirtualBoard> m_board;
    QPointer<kvo::ui::MainWindowMOX> m_window;
};

void tst_ProtocolViewsInWindow::initTestCase()
{
    isolateSettings();
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_registry.isValid());
    m_board = BoardRegistry::plug(m_registry.options(BoardRegistry::protocolViewOptions()));
    QVERIFY(m_board);
}

void tst_ProtocolViewsInWindow::init()
{
    QSettings().clear();
    AppModel::instance()->setMeasurementRunning(nullptr);
    kvo::apps::Cache::instance()->clear();
    m_window = new kvo::ui::MainWindowMOX(nullptr);
    m_window->loadView();
    m_window->resize(1100, 760);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Named only now, so the window's start-up scan leaves the board alone.
    storeConfiguredPort(BoardRegistry::portName(*m_board));
}

void tst_ProtocolViewsInWindow::cleanup()
{
    if (m_window) {
        AppModel::instance()->configuration()->setUpdated(false); // closes without a question
        delete m_window;
    }
}

QWidget *tst_ProtocolViewsInWindow::pick(const char *path)
{
    const QModelIndex index = findPath(*tree()->model(), QString::fromLatin1(path));
    tree()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    return m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget();
}

bool tst_ProtocolViewsInWindow::waitIdle(QWidget *view, const ModalAnswerer &answerer)
{
    return QTest::qWaitFor(
        [view, &answerer] {
            return answerer.done() && child<QPushButton>(view, "startButton")->isEnabled()
                && !AppModel::instance()->measurementRunning();
        },
        RUN_TIMEOUT_MS);
}

void tst_ProtocolViewsInWindow::felicaTestRunsToItsEnd()
{
    auto *view = qobject_cast<kvo::ui::FeliCaWidget *>(pick("Applications > FeliCa DTE"));
    QVERIFY(view);
    AppModel::instance()->configuration()->felicaSettingsParams()->testCount = 5;
    view->setConfig(AppModel::instance()->configuration());
    ModalAnswerer answerer;
    rejectScanAfterRun(answerer);
    child<QPushButton>(view, "startButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!tree()->isEnabled(), RUN_TIMEOUT_MS);
    QVERIFY(waitIdle(view, answerer));
    QCOMPARE(scanSeen(answerer), QStringLiteral("kvo::ui::ConnectionDialog"));
    QVERIFY(tree()->isEnabled());
    const QString shown = child<QPlainTextEdit>(view, "outputTextEdit")->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("Test 5 of 5: passed\nTest finished!")), qPrintable(shown));
}

void tst_ProtocolViewsInWindow::emvcoLoopbackStartStopAndAbort()
{
    auto *view = qobject_cast<kvo::ui::EmvcoWidget *>(pick("Applications > EMVCo Loopback"));
    QVERIFY(view);
    QPushButton *start = child<QPushButton>(view, "startButton");
    QPushButton *stop = child<QPushButton>(view, "stopButton");

    // The card in the field goes through the loopback's steps.
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(stop->isEnabled(), RUN_TIMEOUT_MS);
    QVERIFY(!tree()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(view, "completeLabel")->palette().color(QPalette::Window),
                              QColor(Qt::green), RUN_TIMEOUT_MS);
    QTRY_VERIFY(child<QPlainTextEdit>(view, "outputTextEdit")->toPlainText().contains(QStringLiteral("Transaction complete")));
    {
        ModalAnswerer answerer;
        rejectScanAfterRun(answerer);
        stop->click();
        QVERIFY(waitIdle(view, answerer));
        QCOMPARE(scanSeen(answerer), QStringLiteral("kvo::ui::ConnectionDialog"));
    }
    QVERIFY(tree()->isEnabled());

    // A run the board breaks: the reason in a box over the view, then idle again.
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(stop->isEnabled(), RUN_TIMEOUT_MS);
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    rejectScanAfterRun(answerer);
    QTest::ignoreMessage(QtWarningMsg, "Corrupt EVT_LOG event received 2");
    m_board->injectEvent(kvo::apps::EMVCoLoopback::EVT_LOG, hex("00 01"));
    QVERIFY2(waitIdle(view, answerer), qPrintable(answerer.errors().join('\n')));
    QVERIFY2(answerer.errors().isEmpty(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen()[1].className, QStringLiteral("kvo::ui::ConnectionDialog"));
    QCOMPARE(answerer.seen()[0].title, QStringLiteral("EMVCo DTE"));
    QCOMPARE(answerer.seen()[0].text.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Communication error, please ensure using the correct device!"));
    QVERIFY(tree()->isEnabled());
}

KVO_WINDOW_TEST_MAIN(tst_ProtocolViewsInWindow)
#include "tst_ProtocolViewsInWindow.moc"
