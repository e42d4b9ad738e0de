#include "app/MainWindowMOX.h"
#include "apps/Cache.h"
#include "apps/NDEF.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/settingsutils.h"
#include "ui/views/HCEApplicationWidget.h"
#include "ui/views/NDEFWidget.h"

#include "support/BoardRegistry.h"
#include "support/ModalAnswerer.h"
#include "support/PortSetting.h"
#include "support/TestSettings.h"
#include "support/WindowTestMain.h"

#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QTest>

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
    // Picks the module by its action and returns the view the window then shows.
    QWidget *pick(const char *action);
    [[nodiscard]] bool start(QWidget *view);
    [[nodiscard]] bool stop(QWidget *view);

    static constexpr int RUN_TIMEOUT_MS = 30000;
    BoardRegistry m_registry;
    std::unique_ptr<kvo::vboard::VirtualBoard> m_board;
    kvo::ui::MainWindowMOX *m_window = nullptr;
};

void tst_TagViewsInMainWindow::initTestCase()
{
    isolateSettings();
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_registry.isValid());
    m_board = BoardRegistry::plug(m_registry.options());
    QVERIFY(m_board);
}

void tst_TagViewsInMainWindow::init()
{
    QSettings().clear();
    AppModel::instance()->setMeasurementRunning(nullptr);
    kvo::apps::Cache::instance()->clear();
    m_window = new kvo::ui::MainWindowMOX(nullptr);
    m_window->loadView();
    m_window->show();
    // Configured only now: the window's board scan at loading is another test's matter.
    storeConfiguredPort(BoardRegistry::portName(*m_board));
}

void tst_TagViewsInMainWindow::cleanup()
{
    AppModel::instance()->configuration()->setUpdated(false); // closes without a question
    delete m_window;
    m_board->removeAllTags();
    m_board->setExternalReader(false);
}

QWidget *tst_TagViewsInMainWindow::pick(const char *action)
{
    auto *found = m_window->findChild<QAction *>(QLatin1String(action));
    if (!found)
        return nullptr;
    found->trigger();
    return m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget();
}

bool tst_TagViewsInMainWindow::start(QWidget *view)
{
    view->findChild<QPushButton *>(QStringLiteral("startButton"))->click();
    auto *stopButton = view->findChild<QPushButton *>(QStringLiteral("stopButton"));
    return QTest::qWaitFor([stopButton] { return stopButton->isEnabled(); }, RUN_TIMEOUT_MS);
}

bool tst_TagViewsInMainWindow::stop(QWidget *view)
{
    // The window scans for boards when a run ends; its dialog is closed unanswered.
    ModalAnswerer answerer;
    answerer.reject();
    view->findChild<QPushButton *>(QStringLiteral("stopButton"))->click();
    auto *startButton = view->findChild<QPushButton *>(QStringLiteral("startButton"));
    return QTest::qWaitFor([&] { return answerer.done() && startButton->isEnabled(); }, RUN_TIMEOUT_MS)
        && answerer.seen().value(0).className == QLatin1String("kvo::ui::ConnectionDialog");
}

void tst_TagViewsInMainWindow::ndefReadsTag()
{
    QWidget *view = pick("actionNDEF");
    QVERIFY(qobject_cast<kvo::ui::NDEFWidget *>(view));
    QVERIFY(start(view));
    QCOMPARE(AppModel::instance()->measurementRunning(), view);
    QVERIFY(!m_window->findChild<QTreeView *>(QStringLiteral("modulesTreeView"))->isEnabled());

    kvo::vboard::VirtualTag tag;
    const QByteArray url = kvo::apps::NDEF::urlAsNdefMessage(QStringLiteral("https://www.abc"));
    tag.ndef = std::vector<uint8_t>(url.begin(), url.end());
    QVERIFY(m_board->presentTag(tag));
    auto *tagInfo = view->findChild<QTextEdit *>(QStringLiteral("tagInfo"));
    QTRY_VERIFY_WITH_TIMEOUT(tagInfo->toPlainText().startsWith(QStringLiteral("NDEF record (hex): URL")),
                             RUN_TIMEOUT_MS);
    QVERIFY(stop(view));
    QCOMPARE(AppModel::instance()->measurementRunning(), nullptr);
    QVERIFY(m_window->findChild<QTreeView *>(QStringLiteral("modulesTreeView"))->isEnabled());
}

void tst_TagViewsInMainWindow::hceServesReader()
{
    QWidget *view = pick("actionHCE");
    QVERIFY(qobject_cast<kvo::ui::HCEApplicationWidget *>(view));
    // The project's card mode is off: the view cannot start until a listen type is on.
    auto *startButton = view->findChild<QPushButton *>(QStringLiteral("startButton"));
    QVERIFY(!startButton->isEnabled());
    kvo::model::AppConfigPollingSetting *polling = AppModel::instance()->configuration()->appConfigPolling();
    kvo::model::setSetting(polling, polling->listening, true);
    kvo::model::setSetting(polling, polling->listenTypeA, true);
    QVERIFY(startButton->isEnabled());

    QVERIFY(start(view));
    m_board->setExternalReader(true);
    auto *bar = view->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 3, RUN_TIMEOUT_MS);
    QVERIFY(stop(view));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(AppModel::instance()->measurementRunning(), nullptr);
}

KVO_WINDOW_TEST_MAIN(tst_TagViewsInMainWindow)
#include "tst_TagViewsInMainWindow.moc"
