/*
 * Reaches the NDEF and host card emulation views through the main window's actions and runs them
 * against the virtual board: the start locks the navigation tree, the board serves a tag or acts
 * as an external reader, and the stop unlocks everything. start() and stop() are shared helpers
 * that report success instead of failing the test, so each test checks them with QVERIFY.
 * cleanup() puts the board back to having no tags and no reader after the fixture is torn down.
 */
#include "app/MainWindowMOX.h"
#include "apps/Cache.h"
#include "apps/NDEF.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/settingsutils.h"
#include "ui/views/HCEApplicationWidget.h"
#include "ui/views/NDEFWidget.h"

#include "support/ModalAnswerer.h"
#include "support/RunTimeout.h"
#include "support/WindowFixture.h"
#include "support/WindowTestMain.h"

#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>

#include <memory>

using kvo::model::AppModel;

// The NDEF and host card emulation views as the user reaches them: picked in the main window,
// started against the virtual board, the window locked while they run, and stopped.
class tst_TagViewsInMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ndefReadsTag();
    void hceServesReader();

private:
    [[nodiscard]] bool start(QWidget *view);
    [[nodiscard]] bool stop(QWidget *view);

    WindowFixture m_fixture;
};

void tst_TagViewsInMainWindow::initTestCase()
{
    QVERIFY(m_fixture.setUp());
}

void tst_TagViewsInMainWindow::init()
{
    QVERIFY(m_fixture.open());
}

void tst_TagViewsInMainWindow::cleanup()
{
    m_fixture.tearDown();
    // The board outlives the window, so a tag or external reader left from one test would
    // otherwise be seen by the next.
    m_fixture.board().removeAllTags();
    m_fixture.board().setExternalReader(false);
}

bool tst_TagViewsInMainWindow::start(QWidget *view)
{
    view->findChild<QPushButton *>(QStringLiteral("startButton"))->click();
    auto *stopButton = view->findChild<QPushButton *>(QStringLiteral("stopButton"));
    // The stop button turns on only once the run is going, so it stands for a finished start.
    return QTest::qWaitFor([stopButton] { return stopButton->isEnabled(); }, RUN_TIMEOUT_MS);
}

bool tst_TagViewsInMainWindow::stop(QWidget *view)
{
    // Set up before Stop is clicked, because the run's end brings up a scan dialog that must be
    // declined.
    ModalAnswerer answerer;
    WindowFixture::rejectScan(answerer);
    view->findChild<QPushButton *>(QStringLiteral("stopButton"))->click();
    auto *startButton = view->findChild<QPushButton *>(QStringLiteral("startButton"));
    // Succeeds only if the dialog was answered, Start is enabled again and the dialog seen was the
    // scan dialog; a different box would mean the run ended with a failure.
    return QTest::qWaitFor([&] { return answerer.done() && startButton->isEnabled(); }, RUN_TIMEOUT_MS) &&
           WindowFixture::seenClass(answerer) == WindowFixture::SCAN_DIALOG;
}

void tst_TagViewsInMainWindow::ndefReadsTag()
{
    QWidget *view = m_fixture.trigger("actionNDEF");
    QVERIFY(qobject_cast<kvo::ui::NDEFWidget *>(view));
    QVERIFY(start(view));
    QCOMPARE(AppModel::instance()->measurementRunning(), view);
    QVERIFY(!m_fixture.tree()->isEnabled());

    kvo::vboard::VirtualTag tag;
    // The tag carries an NDEF message holding a single URL record.
    const QByteArray url = kvo::apps::NDEF::urlAsNdefMessage(QStringLiteral("https://www.abc"));
    tag.ndef = std::vector<uint8_t>(url.begin(), url.end());
    QVERIFY(m_fixture.board().presentTag(tag));
    auto *tagInfo = view->findChild<QTextEdit *>(QStringLiteral("tagInfo"));
    // The tag's text must begin with the record read from it, which shows that the view decoded
    // the URL.
    QTRY_VERIFY_WITH_TIMEOUT(tagInfo->toPlainText().startsWith(QStringLiteral("NDEF record (hex): URL")),
                             RUN_TIMEOUT_MS);
    QVERIFY(stop(view));
    QCOMPARE(AppModel::instance()->measurementRunning(), nullptr);
    QVERIFY(m_fixture.tree()->isEnabled());
}

void tst_TagViewsInMainWindow::hceServesReader()
{
    QWidget *view = m_fixture.trigger("actionHCE");
    QVERIFY(qobject_cast<kvo::ui::HCEApplicationWidget *>(view));
    // The project's card mode is off: the view cannot start until a listen type is on.
    auto *startButton = view->findChild<QPushButton *>(QStringLiteral("startButton"));
    // With listening off in the project, Start stays disabled.
    QVERIFY(!startButton->isEnabled());
    kvo::model::AppConfigPollingSetting *polling = AppModel::instance()->configuration()->appConfigPolling();
    kvo::model::setSetting(polling, polling->listening, true);
    kvo::model::setSetting(polling, polling->listenTypeA, true);
    // Turning on listening and Type A listening enables Start at once, without reopening the view.
    QVERIFY(startButton->isEnabled());

    QVERIFY(start(view));
    // Set only after the start, so the reader's exchange happens during the run.
    m_fixture.board().setExternalReader(true);
    auto *bar = view->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    // The progress bar reaching 3 shows the view served the reader's exchange.
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 3, RUN_TIMEOUT_MS);
    QVERIFY(stop(view));
    // Stopping resets the progress to zero.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(AppModel::instance()->measurementRunning(), nullptr);
}

KVO_WINDOW_TEST_MAIN(tst_TagViewsInMainWindow)
#include "tst_TagViewsInMainWindow.moc"
