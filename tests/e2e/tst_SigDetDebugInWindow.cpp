/*
 * Opens the signal-detector and debug views from the main window's actions against the virtual
 * board, and checks the frames sent, the values shown and applied, and that the navigation tree is
 * locked during a run. Each test gets a freshly opened window from init(), and m_window points
 * into the fixture, so it is valid only between init() and cleanup(). At the end of each run a
 * scan dialog appears, which rejectScan() declines through a ModalAnswerer.
 */
#include "support/BoardTranscript.h"
#include "support/ByteText.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/RunTimeout.h"
#include "support/WindowFixture.h"
#include "support/WindowTestMain.h"

#include "app/MainWindowMOX.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/RxSetting.h"
#include "ui/views/DebugWidget.h"
#include "ui/views/SigDetMeasurementWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

#include <memory>

using kvo::model::AppModel;
using kvo::model::NfcType;

// The signal-detector and debug views in the reader line's window, run against the virtual board:
// picked from the window, they measure and apply, switch the RF test output, and the window is
// locked while they run.
class tst_SigDetDebugInWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signalDetectorMeasuresAndApplies();
    void debugSwitchesOutput();

private:
    // The navigation tree is disabled while a view runs, so its enabled state shows whether the
    // window is locked.
    bool treeEnabled() const { return m_fixture.tree()->isEnabled(); }

    WindowFixture m_fixture;
    kvo::ui::MainWindowMOX *m_window = nullptr; // owned by m_fixture
};

void tst_SigDetDebugInWindow::initTestCase()
{
    QVERIFY(m_fixture.setUp());
}

void tst_SigDetDebugInWindow::init()
{
    QVERIFY(m_fixture.open());
    m_window = m_fixture.window();
}

void tst_SigDetDebugInWindow::cleanup()
{
    m_fixture.tearDown();
}

void tst_SigDetDebugInWindow::signalDetectorMeasuresAndApplies()
{
    auto *view = qobject_cast<kvo::ui::SigDetMeasurementWidget *>(m_fixture.trigger("actionSigDet"));
    QVERIFY(view);
    kvo::model::KvoConfig *config = AppModel::instance()->configuration();
    // The view must work on the application model's configuration, since applying a threshold
    // later has to change that object.
    QCOMPARE(view->config(), config);

    ModalAnswerer answerer;
    // Set up before the click, because the scan dialog comes at the end of the run, when the test
    // is already waiting.
    WindowFixture::rejectScan(answerer);
    QTest::mouseClick(child<QPushButton>(view, "typeF212Button"), Qt::LeftButton);
    // The lock takes effect within the click itself, before any reply from the board.
    QVERIFY(!treeEnabled());
    QVERIFY(QTest::qWaitFor([view] { return view->isEnabled(); }, RUN_TIMEOUT_MS));
    // The run is over only when the scan dialog has been answered and the tree is unlocked again.
    QVERIFY(QTest::qWaitFor([&] { return answerer.done() && treeEnabled(); }, RUN_TIMEOUT_MS));
    QCOMPARE(WindowFixture::seenClass(answerer), WindowFixture::SCAN_DIALOG);

    QCOMPARE(toHex(hostFrames(m_fixture.board(), 0x86).at(0)), QByteArray("86 03 00 41 04"));
    QCOMPARE(child<QLineEdit>(view, "typeF212Line")->text(), QStringLiteral("1044"));
    // Applying writes the measured value into the project's TypeF 212 settings and marks the
    // project changed, which shows as '*' in the window title.
    QTest::mouseClick(child<QPushButton>(view, "applyThTypeF212Button"), Qt::LeftButton);
    QCOMPARE(config->rxSettings(NfcType::TypeF_212)->rxThreshold, 1044);
    QVERIFY(config->updated());
    QVERIFY(m_window->windowTitle().contains(QLatin1Char('*')));

    // The window's high-bit-rate switch reaches the view.
    QCheckBox *showHbr = nullptr;
    // Found by its visible text; if several boxes match, the last one found is used.
    for (QCheckBox *box : m_window->findChildren<QCheckBox *>()) {
        if (box->text() == QLatin1String("Show High Baudrates"))
            showHbr = box;
    }
    QVERIFY(showHbr && showHbr->isChecked());
    // Unchecking hides the 212 kbit/s Type A button while the Type F 424 button stays visible.
    showHbr->click();
    QVERIFY(child<QPushButton>(view, "typeA212Button")->isHidden());
    QVERIFY(!child<QPushButton>(view, "typeF424Button")->isHidden());
    showHbr->click();
    QVERIFY(!child<QPushButton>(view, "typeA212Button")->isHidden());
}

void tst_SigDetDebugInWindow::debugSwitchesOutput()
{
    auto *view = qobject_cast<kvo::ui::DebugWidget *>(m_fixture.trigger("actionMOXDebug"));
    QVERIFY(view);
    auto *onOff = child<QPushButton>(view, "btnCW");

    // The first click switches the RF test output on; the view is locked until the board's first
    // 0x91 frame arrives and the button is usable again.
    QTest::mouseClick(onOff, Qt::LeftButton);
    QVERIFY(!treeEnabled());
    QVERIFY(QTest::qWaitFor([this] { return !hostFrames(m_fixture.board(), 0x91).empty(); }, RUN_TIMEOUT_MS));
    QCOMPARE(toHex(hostFrames(m_fixture.board(), 0x91).at(0)), QByteArray("91 06 00 01 13 88 B1 01"));
    // Both the button and its top-level window must be enabled, because the window stays locked
    // until the switch-on has finished.
    QVERIFY(QTest::qWaitFor([onOff] { return onOff->isEnabled() && onOff->window()->isEnabled(); },
                            RUN_TIMEOUT_MS));

    ModalAnswerer answerer;
    WindowFixture::rejectScan(answerer);
    // The second click switches the output off; this ends the run, so the scan dialog appears and
    // must be declined.
    QTest::mouseClick(onOff, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return answerer.done() && treeEnabled(); }, RUN_TIMEOUT_MS));
    QCOMPARE(WindowFixture::seenClass(answerer), WindowFixture::SCAN_DIALOG);
    QCOMPARE(toHex(hostFrames(m_fixture.board(), 0x91).back()), QByteArray("91 06 00 00 15 18 64 01"));
    // The button text going back shows that the view regards the output as off.
    QCOMPARE(onOff->text(), QStringLiteral("Turn on RF output"));
    QCOMPARE(AppModel::instance()->measurementRunning(), nullptr);
}

KVO_WINDOW_TEST_MAIN(tst_SigDetDebugInWindow)
#include "tst_SigDetDebugInWindow.moc"
