/*
 * Opens the application's main window through a WindowFixture, set up once with the protocol-view
 * board options. Each case picks a view by its tree path and drives it through its start and stop
 * buttons. init opens the window and cleanup tears it down, so every case starts from a fresh
 * window. While a run is live the tree is disabled, and its coming back enabled is part of each
 * idle check. A scan dialog follows each run's end here, and rejectScan has the ModalAnswerer
 * refuse it.
 */
#include "support/ByteText.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/RunTimeout.h"
#include "support/WindowFixture.h"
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
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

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
    [[nodiscard]] bool waitIdle(QWidget *view, const ModalAnswerer &answerer);
    QTreeView *tree() const { return m_fixture.tree(); }

    WindowFixture m_fixture;
};

void tst_ProtocolViewsInWindow::initTestCase()
{
    QVERIFY(m_fixture.setUp(BoardRegistry::protocolViewOptions()));
}

void tst_ProtocolViewsInWindow::init()
{
    QVERIFY(m_fixture.open());
}

void tst_ProtocolViewsInWindow::cleanup()
{
    m_fixture.tearDown();
}

// Idle means the answerer has handled every box it was told to expect, the start button is back on
// and no measurement is running, all within RUN_TIMEOUT_MS.
bool tst_ProtocolViewsInWindow::waitIdle(QWidget *view, const ModalAnswerer &answerer)
{
    return QTest::qWaitFor(
        [view, &answerer] {
            return answerer.done() && child<QPushButton>(view, "startButton")->isEnabled() &&
                   !AppModel::instance()->measurementRunning();
        },
        RUN_TIMEOUT_MS);
}

void tst_ProtocolViewsInWindow::felicaTestRunsToItsEnd()
{
    auto *view =
        qobject_cast<kvo::ui::FeliCaWidget *>(m_fixture.pick(QStringLiteral("Applications > FeliCa DTE")));
    QVERIFY(view);
    // Five tests keep the run short; the view gets the changed configuration before start, so the
    // run ends on the "Test 5 of 5" line checked below.
    AppModel::instance()->configuration()->felicaSettingsParams()->testCount = 5;
    view->setConfig(AppModel::instance()->configuration());
    ModalAnswerer answerer;
    WindowFixture::rejectScan(answerer);
    child<QPushButton>(view, "startButton")->click();
    // The tree turning disabled shows the run really began; without this wait, waitIdle could pass
    // before the run began.
    QTRY_VERIFY_WITH_TIMEOUT(!tree()->isEnabled(), RUN_TIMEOUT_MS);
    QVERIFY(waitIdle(view, answerer));
    QCOMPARE(WindowFixture::seenClass(answerer), WindowFixture::SCAN_DIALOG);
    QVERIFY(tree()->isEnabled());
    const QString shown = child<QPlainTextEdit>(view, "outputTextEdit")->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("Test 5 of 5: passed\nTest finished!")), qPrintable(shown));
}

void tst_ProtocolViewsInWindow::emvcoLoopbackStartStopAndAbort()
{
    auto *view =
        qobject_cast<kvo::ui::EmvcoWidget *>(m_fixture.pick(QStringLiteral("Applications > EMVCo Loopback")));
    QVERIFY(view);
    QPushButton *start = child<QPushButton>(view, "startButton");
    QPushButton *stop = child<QPushButton>(view, "stopButton");

    // The card in the field goes through the loopback's steps.
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(stop->isEnabled(), RUN_TIMEOUT_MS);
    QVERIFY(!tree()->isEnabled());
    // The complete label turning green marks the loopback's steps as finished for the card in the
    // field.
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(view, "completeLabel")->palette().color(QPalette::Window),
                              QColor(Qt::green), RUN_TIMEOUT_MS);
    QTRY_VERIFY(child<QPlainTextEdit>(view, "outputTextEdit")
                    ->toPlainText()
                    .contains(QStringLiteral("Transaction complete")));
    {
        ModalAnswerer answerer;
        WindowFixture::rejectScan(answerer);
        stop->click();
        QVERIFY(waitIdle(view, answerer));
        QCOMPARE(WindowFixture::seenClass(answerer), WindowFixture::SCAN_DIALOG);
    }
    QVERIFY(tree()->isEnabled());

    // A run the board breaks: the reason in a box over the view, then idle again.
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(stop->isEnabled(), RUN_TIMEOUT_MS);
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    WindowFixture::rejectScan(answerer);
    // The EVT_LOG payload below is two bytes, which the view logs as corrupt with that length;
    // ignoreMessage marks the warning as expected.
    QTest::ignoreMessage(QtWarningMsg, "Corrupt EVT_LOG event received 2");
    m_fixture.board().injectEvent(kvo::apps::EMVCoLoopback::EVT_LOG, hex("00 01"));
    QVERIFY2(waitIdle(view, answerer), qPrintable(answerer.errors().join('\n')));
    QVERIFY2(answerer.errors().isEmpty(), qPrintable(answerer.errors().join('\n')));
    // Two boxes: the error box first, then the scan dialog at index 1.
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(WindowFixture::seenClass(answerer, 1), WindowFixture::SCAN_DIALOG);
    QCOMPARE(answerer.seen()[0].title, QStringLiteral("EMVCo DTE"));
    // Only the first line of the box's text is compared.
    QCOMPARE(answerer.seen()[0].text.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Communication error, please ensure using the correct device!"));
    QVERIFY(tree()->isEnabled());
}

KVO_WINDOW_TEST_MAIN(tst_ProtocolViewsInWindow)
#include "tst_ProtocolViewsInWindow.moc"
