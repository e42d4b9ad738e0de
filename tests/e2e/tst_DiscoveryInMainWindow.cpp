#include "app/MainWindowMOX.h"
#include "apps/Cache.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/settingsutils.h"
#include "ui/editors/AppConfigPollingWidget.h"
#include "ui/plot/PieChart.h"
#include "ui/views/DiscoveryWidget.h"

#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/WindowFixture.h"
#include "support/WindowTestMain.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <memory>

using kvo::model::AppModel;
using kvo::ui::CardState;
using kvo::ui::DiscoveryWidget;

namespace {

kvo::vboard::VirtualTag tag(std::vector<uint8_t> uid, uint8_t protocol, uint8_t technology)
{
    kvo::vboard::VirtualTag t;
    t.uid = std::move(uid);
    t.protocol = protocol;
    t.technology = technology;
    return t;
}

} // namespace

// The discovery view as the reader line's window holds it, run against the virtual board from
// its Start button: the window's configuration, its polling editor and its run lock.
class tst_DiscoveryInMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void followsPollingEditorsCardMode();
    void runFromStartButton();
    void startAndStopStayInSight();

private:
    WindowFixture m_fixture;
    kvo::ui::MainWindowMOX *m_window = nullptr; // owned by m_fixture
    DiscoveryWidget *m_view = nullptr;
};

void tst_DiscoveryInMainWindow::initTestCase()
{
    QVERIFY(m_fixture.setUp());
}

void tst_DiscoveryInMainWindow::init()
{
    QVERIFY(m_fixture.open());
    m_window = m_fixture.window();
    m_view = m_window->findChild<DiscoveryWidget *>();
    QVERIFY(m_view);
}

void tst_DiscoveryInMainWindow::cleanup()
{
    m_fixture.tearDown();
}

void tst_DiscoveryInMainWindow::followsPollingEditorsCardMode()
{
    // The editor is built when it is first shown, after the discovery view was bound.
    m_window->findChild<QAction *>(QStringLiteral("actionAppConfigPolling"))->trigger();
    auto *editor = m_window->findChild<kvo::ui::AppConfigPollingWidget *>();
    QVERIFY(editor);
    emit editor->cardModeSettingChanged(true);
    QCOMPARE(m_view->cardState(), CardState::EmulationOn);
    emit editor->cardModeSettingChanged(false);
    QCOMPARE(m_view->cardState(), CardState::EmulationOff);
}

void tst_DiscoveryInMainWindow::runFromStartButton()
{
    kvo::vboard::VirtualBoard &board = m_fixture.board();
    auto settings = board.engineSettings();
    settings.discovery.cycle = std::chrono::milliseconds(100);
    board.setEngineSettings(settings);
    QVERIFY(board.presentTag(tag({0x04, 0xA1, 0x0B, 0xFF}, 4, 0)));
    QVERIFY(board.presentTag(tag({0x1B, 0x2C, 0x3D, 0x4E}, 4, 1)));
    QVERIFY(board.presentTag(tag({0x01, 0x2E, 0x3C, 0x4D, 0x5E, 0x6F, 0x70, 0x81}, 3, 2)));
    // As the polling editor changes them, so that the board is sent what they say.
    auto *polling = AppModel::instance()->configuration()->appConfigPolling();
    for (bool *pollType : {&polling->pollTypeA, &polling->pollTypeB, &polling->pollTypeF212})
        kvo::model::setSetting(polling, *pollType, true);

    child<QCheckBox>(m_view, "cycleMode")->setChecked(true);
    child<QPushButton>(m_view, "startButton")->click();
    QCOMPARE(AppModel::instance()->measurementRunning(), m_view);
    QVERIFY(!m_fixture.tree()->isEnabled());
    auto *table = child<QTableWidget>(m_view, "deviceTable");
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 3, RUN_TIMEOUT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(child<kvo::ui::PieChart>(m_view, "pieChart")->centerCount(), 3, RUN_TIMEOUT_MS);
    QCOMPARE(child<kvo::ui::PieChart>(m_view, "pieChart")->hightlightIndex(), 0);
    QCOMPARE(board.runningApplication(), uint8_t(2));
    QVERIFY(saveShot(m_window, QStringLiteral("discovery-main-window")));

    // The window scans for boards when the run ends; its dialog is closed unanswered.
    ModalAnswerer answerer;
    WindowFixture::rejectScan(answerer);
    child<QPushButton>(m_view, "stopButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(answerer.done() && child<QPushButton>(m_view, "startButton")->isEnabled(),
                             RUN_TIMEOUT_MS);
    QCOMPARE(WindowFixture::seenClass(answerer), WindowFixture::SCAN_DIALOG);
    QCOMPARE(board.runningApplication(), uint8_t(0));
    QVERIFY(!AppModel::instance()->measurementRunning());
    QVERIFY(m_fixture.tree()->isEnabled());
    QCOMPARE(table->rowCount(), 3);
}

// On a 1024 x 700 screen with the log shown the view scrolls. Start and Stop disable themselves
// as they are pressed, and the focus moves on to the device table below; the view stays where
// it was, so Start, Stop and the cycle counter stay in sight for the run.
void tst_DiscoveryInMainWindow::startAndStopStayInSight()
{
    const auto screens = QGuiApplication::screens();
    const auto small = std::ranges::find(screens, QSize(1024, 700), &QScreen::availableSize);
    if (small == screens.end())
        QSKIP("no 1024 x 700 screen (the test's offscreen screens have one)");
    m_fixture.setWindowSize((*small)->availableSize());
    QVERIFY(m_fixture.open<kvo::ui::MainWindowMOX>([small](kvo::ui::MainWindowMOX &window) {
        window.setScreen(*small);
        window.move((*small)->availableGeometry().topLeft());
        child<QAction>(&window, "actionToggleLogging")->setChecked(true);
    }));
    m_window = m_fixture.window();
    m_view = qobject_cast<DiscoveryWidget *>(m_fixture.trigger("actionDiscovery"));
    QVERIFY(m_view);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    auto *scroll = m_window->findChild<QScrollArea *>();
    QVERIFY(scroll);
    auto *start = child<QPushButton>(m_view, "startButton");
    auto *stop = child<QPushButton>(m_view, "stopButton");
    auto *counter = child<QSpinBox>(m_view, "cycleCounter");
    auto *table = child<QTableWidget>(m_view, "deviceTable");
    const auto inSight = [scroll](const QWidget *widget) {
        const QRect shown(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
        return scroll->viewport()->rect().contains(shown);
    };
    QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
    QVERIFY(inSight(start) && inSight(stop) && inSight(counter));
    QVERIFY(!inSight(table)); // where the focus goes: scrolling there would hide the buttons
    const int position = scroll->verticalScrollBar()->value();

    start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start, Qt::Key_Space);
    QCOMPARE(AppModel::instance()->measurementRunning(), m_view);
    QCOMPARE(scroll->verticalScrollBar()->value(), position);
    QTRY_VERIFY_WITH_TIMEOUT(stop->isEnabled(), RUN_TIMEOUT_MS);
    QCOMPARE(scroll->verticalScrollBar()->value(), position);
    QVERIFY(inSight(start) && inSight(stop) && inSight(counter));
    QVERIFY(saveShot(m_window, QStringLiteral("discovery-running-1024x700")));

    ModalAnswerer answerer;
    WindowFixture::rejectScan(answerer);
    stop->setFocus(Qt::TabFocusReason);
    QTest::keyClick(stop, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(answerer.done() && start->isEnabled(), RUN_TIMEOUT_MS);
    QCOMPARE(scroll->verticalScrollBar()->value(), position);
    QVERIFY(inSight(start) && inSight(stop) && inSight(counter));
}

KVO_WINDOW_TEST_MAIN(tst_DiscoveryInMainWindow)
#include "tst_DiscoveryInMainWindow.moc"
