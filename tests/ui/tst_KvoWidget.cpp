/*
 * Exercises KvoWidget, the base of the application views, through a ProbeView opened afresh for
 * each test in a window from ViewFixture. prepareAppLaunch looks up the configured port, exports
 * the DAT file into a private folder under the temporary directory, stores its path and the port
 * pair in Cache and pushes one wait cursor, which abandonLaunch or the run state takes back.
 * execute queues commands from any thread and returns futures fulfilled only when the GUI thread
 * runs the bridge, so tests waiting on workers keep the event loop turning. The console buffer is
 * guarded by consoleLocker, trimmed to a row limit and copied into a ConsoleView by
 * updateTextOutput.
 */
#include "support/ModalAnswerer.h"
#include "support/OverrideCursors.h"
#include "support/PortSetting.h"
#include "support/StatusMessageTime.h"
#include "support/ViewFixture.h"

#include "apps/Cache.h"
#include "hip/RfConfiguration.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/NdefCommands.h"
#include "ui/KvoWidget.h"
#include "ui/console/ConsoleView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

using kvo::apps::Cache;
using kvo::model::commands::KvoCommand;
using kvo::ui::KvoWidget;
using PortPair = std::pair<QString, QString>;

namespace {

// A command that says who sent it.
class NumberedCommand : public KvoCommand
{
public:
    // sender names the thread or test that queued the command and number its place in that
    // sender's sequence; ProbeView returns number as the result, so each future can be matched to
    // its command.
    NumberedCommand(int sender, int number)
        : sender(sender)
        , number(number)
    {}
    const int sender;
    const int number;
};

// A view that records what the base hands it and answers numbered commands with their number.
class ProbeView : public KvoWidget
{
public:
    using KvoWidget::abandonLaunch;
    using KvoWidget::appAborted;
    using KvoWidget::KvoWidget;
    using KvoWidget::setWaitCursor;

    // Every pointer onSetConfig received, repeats included.
    QList<kvo::model::KvoConfig *> configs;
    std::vector<QString> handled; // "sender.number" of each command, in the order handled
    // Runs after the command is recorded but before its result is set, so the future stays unready
    // for as long as the hook takes.
    std::function<void(const NumberedCommand &)> whileHandling; // may open a nested event loop

protected:
    void onSetConfig(kvo::model::KvoConfig *config) override { configs.append(config); }
    void onCommand(const KvoCommand *command) override
    {
        // Anything else goes to the base, which for the NDEF commands used here logs "Command not
        // handled" and leaves the promise broken.
        const auto *numbered = dynamic_cast<const NumberedCommand *>(command);
        if (!numbered)
            return KvoWidget::onCommand(command);
        const QString id = QStringLiteral("%1.%2").arg(numbered->sender).arg(numbered->number);
        handled.push_back(id);
        if (whileHandling)
            whileHandling(*numbered);
        // The number is narrowed to unsigned short; the numbers used here stay below 100.
        numbered->setResult(static_cast<unsigned short>(numbered->number));
    }
};

// The application frame's side of the firmware question: from a worker over a blocking queued
// connection to a slot on this object's (GUI) thread, on the GUI thread by a direct call.
class FirmwareRelay : public QObject
{
    Q_OBJECT
public:
    // A blocking queued connection makes the emitting thread wait until the slot has run on the
    // relay's thread, so doUpgrade is written before ask returns.
    FirmwareRelay()
    {
        connect(this, &FirmwareRelay::initiateRequest, this, &FirmwareRelay::relayRequest,
                Qt::BlockingQueuedConnection);
    }
    void ask(bool &doUpgrade)
    {
        // A blocking queued emit from the receiver's own thread would deadlock in Qt, so on that
        // thread the slot is called directly.
        if (QThread::currentThread() == thread())
            relayRequest(doUpgrade);
        else
            emit initiateRequest(doUpgrade);
    }
signals:
    void initiateRequest(bool &doUpgrade);
    // The tests connect this directly to checkUserFWUpgrade, so the view's answer lands in the
    // caller's bool.
    void question(bool &doUpgrade);

private:
    void relayRequest(bool &doUpgrade) { emit question(doUpgrade); }
};

// The future's error code once it is ready, or no value when it holds a result.
std::optional<std::future_errc> futureError(std::future<unsigned short> &future)
{
    try {
        // get() rethrows the future_error that a broken promise stores; any other exception passes
        // through. The future is no longer valid afterwards.
        future.get();
    } catch (const std::future_error &error) {
        return std::future_errc(error.code().value());
    }
    return std::nullopt;
}

QString datPath()
{
    // The path prepareAppLaunch stored, or the one a test put in the cache itself.
    return Cache::instance()->get<kvo::hip::RfConfiguration>().datFilePath;
}

} // namespace

// The view base under a window with a status bar named as the main window's, with the board's
// port configured and present: launch preparation, run state, firmware question, command bridge,
// console buffer and the lifetime of the temporary DAT file.
class tst_KvoWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void prepareWithoutUsablePort_data();
    void prepareWithoutUsablePort();
    void prepareWritesPrivateDatFile();
    void prepareWithForcedFile();
    void prepareWhenExportFails_data();
    void prepareWhenExportFails();
    void runStateAndCursors();
    void abortShowsText();

    void firmwareQuestion_data();
    void firmwareQuestion();
    void firmwareUpgradeMessageLastsFiveSeconds();
    void firmwareQuestionThroughFrameRelay_data();
    void firmwareQuestionThroughFrameRelay();

    void commandsHandledInOrderByFirstInvocation();
    void unhandledCommandBreaksPromise_data();
    void unhandledCommandBreaksPromise();
    void manyThreadsEveryFutureFulfilled();
    void destructionBreaksQueuedPromises();
    void handlerWithNestedEventLoop();

    void appendKeepsRowLimit_data();
    void appendKeepsRowLimit();
    void appendAfterDirectEdit();
    void setConsoleText_data();
    void setConsoleText();
    void updateTextOutput_data();
    void updateTextOutput();
    void consoleShowsBuffer_data();
    void consoleShowsBuffer();

    void setConfig();
    void destructionRemovesOwnDatFileOnly_data();
    void destructionRemovesOwnDatFileOnly();

private:
    // The generic default project, read once: the reader's warnings about the other product
    // line's sections would fill the log.
    ViewFixture m_fixture;
    // The board's port from the fixture, stored as the configured port before each test.
    QString m_port;
    // A second board's port name, used by the "not present" row, which expects the Port error box.
    QString m_gonePort;
    QMainWindow *m_window = nullptr; // owned by m_fixture
    ProbeView *m_view = nullptr;     // owned by m_window
};

// The fixture is set up once for the whole run; each test reopens only the view.
void tst_KvoWidget::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    m_port = m_fixture.portName();
    const auto gone = BoardRegistry::plug(m_fixture.registry().options());
    QVERIFY(gone);
    m_gonePort = BoardRegistry::portName(*gone);
}

void tst_KvoWidget::init()
{
    // These settings are process wide, so each test resets them before opening its view: the
    // configured port, the forced DAT file and the override cursor stack.
    storeConfiguredPort(m_port);
    KvoWidget::setForcedExternalDatFile(QString());
    clearOverrideCursors();
    // The view is named Probe; its status texts and the title of its abort box use that name.
    m_view = m_fixture.open<ProbeView>(QStringLiteral("Probe"));
    m_window = &m_fixture.window();
}

void tst_KvoWidget::cleanup()
{
    // The window goes, and with it the view; tests that delete the view themselves set m_view to
    // null first.
    m_fixture.tearDown();
}

void tst_KvoWidget::prepareWithoutUsablePort_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no key
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parentIsView");

    const QString noPortText = QStringLiteral(
        "To configure the port, use the Connection Wizard in the toolbar for the Evalboard device!");
    QTest::newRow("not configured") << QVariant() << "No serial port configured" << noPortText << true;
    QTest::newRow("none chosen") << QVariant(QStringLiteral("<none>")) << "No serial port configured"
                                 << noPortText << true;
    QTest::newRow("not present") << QVariant(QStringLiteral("GONE")) << "Port error"
                                 << "Board not connected.\nMake sure the device is plugged in." << false;
}

// The start is abandoned with the look-up's own message; an earlier record in the cache and the
// cursor stay as they were.
void tst_KvoWidget::prepareWithoutUsablePort()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, parentIsView);
    storeConfiguredPort(stored.toString() == QLatin1String("GONE") ? QVariant(m_gonePort) : stored);
    // A record from an earlier launch, which a failed preparation must leave as it is.
    Cache::instance()->set(kvo::hip::RfConfiguration{QStringLiteral("earlier.dat")});

    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    // Returns false once the box has been answered with OK.
    QVERIFY(!m_view->prepareAppLaunch());
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen()[0].title, title);
    QCOMPARE(answerer.seen()[0].text, text);
    QCOMPARE(answerer.seen()[0].parent == m_view, parentIsView);

    QCOMPARE(datPath(), QStringLiteral("earlier.dat"));
    QVERIFY(!Cache::instance()->has<PortPair>());
    QCOMPARE(overrideCursorDepth(), 0);
}

// The DAT file goes into a folder of this process's own that nobody else may enter, and the
// cache holds its path and the port pair; the view's one wait cursor is pushed.
void tst_KvoWidget::prepareWritesPrivateDatFile()
{
    QVERIFY(m_view->prepareAppLaunch());

    const QFileInfo dat(datPath());
    QCOMPARE(dat.fileName(), QStringLiteral("NSC_RF_CONFIG.dat"));
    // The stored path is absolute: the folder plus the fixed file name.
    QCOMPARE(datPath(), dat.absolutePath() + QStringLiteral("/NSC_RF_CONFIG.dat"));
    QVERIFY(dat.isFile());
    QVERIFY(dat.size() > 0);
    const QFileInfo folder(dat.absolutePath());
    // The folder lies directly under the temporary directory but is not that directory itself.
    QVERIFY(folder.absoluteFilePath() != QFileInfo(QDir::tempPath()).absoluteFilePath());
    QCOMPARE(folder.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    // Owned by the effective user of this process.
    QCOMPARE(folder.ownerId(), uint(::geteuid()));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // None of the group or other permission bits may be set.
    QCOMPARE(folder.permissions() & others, QFile::Permissions());

    // The second member of the pair stays empty.
    QCOMPARE(Cache::instance()->get<PortPair>(), PortPair(m_port, QString()));
    QCOMPARE(overrideCursorDepth(), 1);

    // Every start writes the file anew, from the configuration of that moment.
    QVERIFY(QFile::remove(dat.absoluteFilePath()));
    // Emptying the cache makes the second preparation store its records again.
    Cache::instance()->clear();
    QVERIFY(m_view->prepareAppLaunch());
    QVERIFY(QFileInfo::exists(dat.absoluteFilePath()));
    QCOMPARE(overrideCursorDepth(), 1); // still the one
    // abandonLaunch takes the view's cursor back.
    m_view->abandonLaunch();
    QCOMPARE(overrideCursorDepth(), 0);
}

// A forced file is used as named, even one that does not exist, and nothing is exported.
void tst_KvoWidget::prepareWithForcedFile()
{
    QVERIFY(m_view->prepareAppLaunch());
    const QString exported = datPath();
    // Removing the exported file means any new export would show up below.
    QVERIFY(QFile::remove(exported));
    m_view->abandonLaunch();

    const QString forced = QStringLiteral("/no/such/folder/forced.dat");
    // The forced path is process wide; init clears it again for the next test.
    KvoWidget::setForcedExternalDatFile(forced);
    QVERIFY(m_view->prepareAppLaunch());
    QCOMPARE(datPath(), forced);
    QVERIFY(!QFileInfo::exists(exported));
    QCOMPARE(Cache::instance()->get<PortPair>(), PortPair(m_port, QString()));
    QCOMPARE(overrideCursorDepth(), 1);
}

void tst_KvoWidget::prepareWhenExportFails_data()
{
    QTest::addColumn<bool>("withConfig");
    QTest::addColumn<QString>("error"); // after "Error: "; * for the rest

    QTest::newRow("target is a folder") << true << "Failed to open output file *";
    QTest::newRow("no configuration") << false << "No configuration";
}

// The writer's own reason is shown, and neither record is stored nor a cursor pushed.
void tst_KvoWidget::prepareWhenExportFails()
{
    QFETCH(bool, withConfig);
    QFETCH(QString, error);
    // A first preparation only to learn the export path.
    QVERIFY(m_view->prepareAppLaunch());
    const QString target = datPath();
    QVERIFY(QFile::remove(target));
    // A folder in place of the file makes opening it for writing fail.
    QVERIFY(QDir().mkdir(target));
    Cache::instance()->clear();
    // Takes back the first preparation's cursor, so the count checked at the end belongs to the
    // failing one.
    m_view->abandonLaunch();
    if (!withConfig)
        m_view->setConfig(nullptr);

    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    const bool prepared = m_view->prepareAppLaunch();
    // The folder is removed before the checks, so a failing check does not leave it behind.
    QVERIFY(QDir().rmdir(target));
    QVERIFY(!prepared);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    const SeenModal &box = answerer.seen()[0];
    QCOMPARE(box.title, QStringLiteral("Dat file export error"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.parent, m_view);
    const QString expected = QStringLiteral("Generating the .dat file failed!\nError: ") + error;
    // The "*" in the expected text stands for the rest of the writer's message, and the match may
    // sit anywhere in the box text.
    QVERIFY2(QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                    expected, QRegularExpression::UnanchoredWildcardConversion))
                 .match(box.text)
                 .hasMatch(),
             qPrintable(box.text));
    // Whatever follows "Error: " must not be empty.
    QVERIFY(!box.text.endsWith(QStringLiteral("Error: ")));

    QVERIFY(!Cache::instance()->has<kvo::hip::RfConfiguration>());
    QVERIFY(!Cache::instance()->has<PortPair>());
    QCOMPARE(overrideCursorDepth(), 0);
}

// prepared -> running -> idle: status texts, the running view, the view's one wait cursor, and
// none left at the end; a cursor someone else pushed stays theirs.
void tst_KvoWidget::runStateAndCursors()
{
    auto *model = kvo::model::AppModel::instance();
    QSignalSpy running(model, &kvo::model::AppModel::measurementRunningChanged);
    // This arrow cursor belongs to the test, not the view, and must outlive the run.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    QVERIFY(m_view->prepareAppLaunch());

    // Running keeps preparation's wait cursor instead of pushing another: depth stays 2, the
    // view's wait cursor over the arrow.
    m_view->showMeasurementsRunning(true);
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Starting Probe application..."));
    QCOMPARE(model->measurementRunning(), m_view);
    QCOMPARE(overrideCursorDepth(), 2);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    m_view->showMeasurementsRunning(false);
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Application Probe stopped"));
    QCOMPARE(model->measurementRunning(), nullptr);
    // Stopping pops only the view's cursor, leaving the arrow on top.
    QCOMPARE(overrideCursorDepth(), 1);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    // One signal for the start and one for the stop.
    QCOMPARE(running.size(), 2);
}

void tst_KvoWidget::abortShowsText()
{
    // One wait cursor pushed, which the abort must clear before showing its box.
    m_view->setWaitCursor(true);
    ModalAnswerer answerer;
    answerer.then([](QWidget *modal) {
        QCOMPARE(overrideCursorDepth(), 0); // gone before the box shows
        qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click();
    });
    m_view->appAborted(QStringLiteral("Overcurrent detected"));
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    // value(0) yields an empty record instead of failing when no box was seen.
    const SeenModal &box = answerer.seen().value(0);
    QCOMPARE(box.title, QStringLiteral("Probe"));
    QCOMPARE(box.text, QStringLiteral("Overcurrent detected"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.parent, m_view);
}

void tst_KvoWidget::firmwareQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("doUpgrade");

    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("No") << "No" << false;
    QTest::newRow("Yes") << "Yes" << true;
}

// The question's texts and buttons; only Yes asks for the upgrade, says so and sets the wait cursor.
void tst_KvoWidget::firmwareQuestion()
{
    QFETCH(QString, answer);
    QFETCH(bool, doUpgrade);
    m_view->setWaitCursor(true);

    ModalAnswerer answerer;
    // Read while the box still exists, since it is gone once answered.
    bool defaultAndEscapeAreNo = false;
    answerer.then([&](QWidget *modal) {
        QCOMPARE(overrideCursorDepth(), 0); // the user answers with the normal cursor
        auto *box = qobject_cast<QMessageBox *>(modal);
        defaultAndEscapeAreNo = box->defaultButton() == box->button(QMessageBox::No) &&
                                box->escapeButton() == box->button(QMessageBox::No);
        if (answer == QLatin1String("Escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(answer == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    // Starts opposite to the expected answer, so the comparison proves the call wrote it.
    bool upgrade = !doUpgrade;
    m_view->checkUserFWUpgrade(upgrade);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));

    QCOMPARE(upgrade, doUpgrade);
    const SeenModal &box = answerer.seen().value(0);
    QCOMPARE(box.title, QStringLiteral("Firmware upgrade required"));
    QCOMPARE(box.text, QStringLiteral("Mismatching eval-board MCU FW version!\n"
                                      "Do you want to upgrade the FW (this may take a while)?"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::No | QMessageBox::Yes));
    QVERIFY(defaultAndEscapeAreNo);
    // Unlike the other boxes, the question has no parent.
    QCOMPARE(box.parent, nullptr);
    // The cursor pushed at the start is gone in every row; only Yes pushes a new one.
    QCOMPARE(overrideCursorDepth(), doUpgrade ? 1 : 0);
    QCOMPARE(m_window->statusBar()->currentMessage(),
             doUpgrade ? QStringLiteral("Initiating FW upgrade, this may take a while...") : QString());
}

void tst_KvoWidget::firmwareUpgradeMessageLastsFiveSeconds()
{
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Yes);
    bool upgrade = false;
    m_view->checkUserFWUpgrade(upgrade);
    QVERIFY(upgrade);
    // An empty string from messageGoesAfter means the five-second status message check passed;
    // anything else is printed as the reason.
    const QString how = messageGoesAfter(m_window->statusBar(), 5000);
    QVERIFY2(how.isEmpty(), qPrintable(how));
}

void tst_KvoWidget::firmwareQuestionThroughFrameRelay_data()
{
    QTest::addColumn<bool>("fromWorker");

    QTest::newRow("worker thread, blocking queued") << true;
    QTest::newRow("GUI thread, direct") << false;
}

// The frame asks from its worker, which waits for the answer, or directly when it runs on the GUI
// thread; either way the view's answer comes back.
void tst_KvoWidget::firmwareQuestionThroughFrameRelay()
{
    QFETCH(bool, fromWorker);
    FirmwareRelay relay;
    // The direct connection runs checkUserFWUpgrade inside relayRequest, which in both rows runs
    // on the GUI thread, so the box is shown there.
    connect(&relay, &FirmwareRelay::question, m_view, &KvoWidget::checkUserFWUpgrade, Qt::DirectConnection);
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Yes);

    bool upgrade = false;
    if (fromWorker) {
        // The worker blocks inside ask until the GUI thread runs the relay's slot;
        // QTRY_VERIFY_WITH_TIMEOUT processes events while waiting, which lets that slot run and
        // the box be answered.
        std::unique_ptr<QThread> worker(QThread::create([&] { relay.ask(upgrade); }));
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 20000);
    } else {
        relay.ask(upgrade);
    }
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QVERIFY(upgrade);
}

// Handlers run later on the GUI thread, never inside execute; the first invocation handles every
// command queued by then, in order, and the later ones find nothing.
void tst_KvoWidget::commandsHandledInOrderByFirstInvocation()
{
    // Each call returns a future for the command's result at once.
    auto first = m_view->execute(std::make_unique<NumberedCommand>(0, 1));
    auto second = m_view->execute(std::make_unique<NumberedCommand>(0, 2));
    QVERIFY(m_view->handled.empty());

    // One call handles both queued commands in the order they were queued.
    m_view->processCommand();
    QCOMPARE(m_view->handled, (std::vector<QString>{"0.1", "0.2"}));
    QCOMPARE(first.get(), 1);
    QCOMPARE(second.get(), 2);

    // Delivers the invocations the two execute calls posted; they find the queue empty.
    QCoreApplication::sendPostedEvents(m_view, QEvent::MetaCall);
    QCOMPARE(m_view->handled.size(), size_t(2));
}

void tst_KvoWidget::unhandledCommandBreaksPromise_data()
{
    QTest::addColumn<QString>("command");

    QTest::newRow("NDEFRead") << "NDEFRead";
    QTest::newRow("TagWritten") << "TagWritten";
    QTest::newRow("TagRemoved") << "TagRemoved";
    QTest::newRow("MultipleCardsFound") << "MultipleCardsFound";
}

// The base says which command it did not handle; a waiting sender learns of it, one that dropped
// its future is not disturbed.
void tst_KvoWidget::unhandledCommandBreaksPromise()
{
    QFETCH(QString, command);
    // Builds a fresh command of the row's type for each execute.
    const auto make = [&command]() -> std::unique_ptr<KvoCommand> {
        using namespace kvo::model::commands::ndef;
        if (command == QLatin1String("NDEFRead"))
            return std::make_unique<NDEFRead>(nullptr, std::vector<uint8_t>{0xD1, 0x01});
        if (command == QLatin1String("TagWritten"))
            return std::make_unique<TagWritten>(0);
        if (command == QLatin1String("TagRemoved"))
            return std::make_unique<TagRemoved>();
        return std::make_unique<MultipleCardsFound>();
    };
    // A plain KvoWidget, whose own onCommand handles none of these commands.
    KvoWidget plain(m_window, QStringLiteral("Plain"));
    const QByteArray warning = "Command not handled kvo::model::commands::ndef::" + command.toLatin1();
    // One warning per command, naming its fully qualified class.
    QTest::ignoreMessage(QtWarningMsg, warning.constData());
    QTest::ignoreMessage(QtWarningMsg, warning.constData());

    auto future = plain.execute(make());
    // This future is dropped at once; its broken promise must not disturb anything.
    std::ignore = plain.execute(make());
    QCoreApplication::sendPostedEvents(&plain, QEvent::MetaCall);
    // Ready without waiting, since the handler already ran.
    QCOMPARE(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    QCOMPARE(futureError(future), std::future_errc::broken_promise);
}

// Workers that wait for their commands' results all get them, each worker's in its order.
void tst_KvoWidget::manyThreadsEveryFutureFulfilled()
{
    // Eight workers each queue a hundred commands before waiting on any, so commands of different
    // senders interleave in the queue: 800 in all.
    constexpr int THREADS = 8;
    constexpr int COMMANDS = 100;
    std::atomic<int> answered{0};
    std::vector<std::unique_ptr<QThread>> workers;
    for (int sender = 0; sender < THREADS; ++sender) {
        workers.emplace_back(QThread::create([this, sender, &answered] {
            std::vector<std::future<unsigned short>> futures;
            for (int number = 0; number < COMMANDS; ++number)
                futures.push_back(m_view->execute(std::make_unique<NumberedCommand>(sender, number)));
            // get() blocks the worker until the GUI thread has handled that command.
            for (int number = 0; number < COMMANDS; ++number) {
                if (futures[number].get() == number)
                    ++answered;
            }
        }));
        workers.back()->start();
    }
    // QTRY processes events while it waits, which is what runs the bridge; without it every worker
    // would block in get() until the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(workers.cbegin(), workers.cend(), [](const auto &w) { return w->isFinished(); }), 60000);
    QCOMPARE(answered.load(), THREADS * COMMANDS);

    // The next number expected per sender: among sender 3's entries, 3.4 may only come right after
    // 3.3.
    std::vector<int> next(THREADS, 0);
    for (const QString &id : m_view->handled) {
        const auto parts = id.split(QLatin1Char('.'));
        QCOMPARE(parts[1].toInt(), next[parts[0].toInt()]++);
    }
    QCOMPARE(m_view->handled.size(), size_t(THREADS * COMMANDS));
}

void tst_KvoWidget::destructionBreaksQueuedPromises()
{
    auto first = m_view->execute(std::make_unique<NumberedCommand>(0, 1));
    auto second = m_view->execute(std::make_unique<NumberedCommand>(0, 2));
    // exchange leaves m_view null, so nothing touches the deleted view later.
    delete std::exchange(m_view, nullptr);
    QCoreApplication::processEvents(); // the posted invocations went with the view
    // Both promises were broken when the view went, neither having been handled.
    QCOMPARE(futureError(first), std::future_errc::broken_promise);
    QCOMPARE(futureError(second), std::future_errc::broken_promise);
}

// A handler that shows a box while more commands wait: the box's event loop runs the bridge again,
// and a worker queues another command meanwhile. Nothing blocks, and the order of arrival holds.
void tst_KvoWidget::handlerWithNestedEventLoop()
{
    bool workerReturned = false;
    std::unique_ptr<QThread> worker;
    std::future<unsigned short> third;
    // Only the first command opens the box; the others are handled plainly.
    m_view->whileHandling = [&](const NumberedCommand &command) {
        if (command.number != 1)
            return;
        ModalAnswerer answerer;
        answerer.then([&](QWidget *modal) {
            QCoreApplication::processEvents(); // the invocation posted for the second command
            // The worker's execute must return while the GUI thread is still inside the first
            // handler.
            worker.reset(
                QThread::create([&] { third = m_view->execute(std::make_unique<NumberedCommand>(0, 3)); }));
            worker->start();
            // workerReturned stays false if execute blocked on the busy GUI thread for ten
            // seconds.
            workerReturned = worker->wait(QDeadlineTimer(10000));
            QCoreApplication::processEvents(); // and the one for the third
            qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click();
        });
        QMessageBox::information(m_view, QStringLiteral("Probe"), QStringLiteral("Tag read"));
        QVERIFY(answerer.done());
        // Recorded before the first command's result is set, so it must come right after "0.1".
        m_view->handled.push_back(QStringLiteral("box closed"));
    };

    auto first = m_view->execute(std::make_unique<NumberedCommand>(0, 1));
    auto second = m_view->execute(std::make_unique<NumberedCommand>(0, 2));
    // Four entries: the three commands and the box's close marker.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->handled.size(), size_t(4), 20000);
    QVERIFY(workerReturned);
    // The second and third commands are handled only after the first has finished, even though
    // their invocations arrived inside the box's event loop.
    QCOMPARE(m_view->handled, (std::vector<QString>{"0.1", "box closed", "0.2", "0.3"}));
    QCOMPARE(first.get(), 1);
    QCOMPARE(second.get(), 2);
    QCOMPARE(third.get(), 3);
}

void tst_KvoWidget::appendKeepsRowLimit_data()
{
    QTest::addColumn<uint>("maxRows");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("buffer");

    // The buffer keeps at most maxRows line breaks, dropping the oldest lines: starting empty, the
    // first message gets a break before it ("\na"), and after c the leading empty line goes,
    // leaving a, b, c.
    QTest::newRow("2 rows, after a") << 2u << QStringList{"a"} << "\na";
    QTest::newRow("2 rows, after b") << 2u << QStringList{"a", "b"} << "\na\nb";
    QTest::newRow("2 rows, after c") << 2u << QStringList{"a", "b", "c"} << "a\nb\nc";
    QTest::newRow("2 rows, after d") << 2u << QStringList{"a", "b", "c", "d"} << "b\nc\nd";
    // With 0 rows only the newest message is kept, with no break.
    QTest::newRow("0 rows, one") << 0u << QStringList{"a"} << "a";
    QTest::newRow("0 rows, newest only") << 0u << QStringList{"a", "b", "c"} << "c";
    // Non-ASCII text survives the round trip through the std::string buffer.
    QTest::newRow("UTF-8") << 1u << QStringList{"x", QStringLiteral("10°C µs")}
                           << QStringLiteral("x\n10°C µs");
}

void tst_KvoWidget::appendKeepsRowLimit()
{
    QFETCH(uint, maxRows);
    QFETCH(QStringList, messages);
    QFETCH(QString, buffer);
    for (const QString &message : messages)
        m_view->appendToConsoleMessage(message, maxRows);
    // consoleText hands out the buffer by reference, so it is read only under consoleLocker.
    const QMutexLocker lock(&m_view->consoleLocker());
    QCOMPARE(QString::fromStdString(m_view->consoleText()), buffer);
}

// The buffer changed through its reference: the rows are counted anew.
void tst_KvoWidget::appendAfterDirectEdit()
{
    m_view->setConsoleText("a", false);
    {
        const QMutexLocker lock(&m_view->consoleLocker());
        m_view->consoleText() = "1\n2\n3\n4";
    }
    // With limit 2 the append keeps two breaks, dropping 1 and 2, so the rows are counted from the
    // current text.
    m_view->appendToConsoleMessage(QStringLiteral("5"), 2);
    const QMutexLocker lock(&m_view->consoleLocker());
    QCOMPARE(QString::fromStdString(m_view->consoleText()), QStringLiteral("3\n4\n5"));
}

void tst_KvoWidget::setConsoleText_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("after");

    // Appending to an empty buffer adds no separator; otherwise a line break goes between the old
    // and new text.
    QTest::newRow("append to empty") << ""
                                     << "x" << true << "x";
    QTest::newRow("append a line") << "a"
                                   << "x" << true << "a\nx";
    QTest::newRow("replace") << "a\nb"
                             << "x" << false << "x";
    QTest::newRow("replace by empty") << "a"
                                      << "" << false << "";
}

void tst_KvoWidget::setConsoleText()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(bool, append);
    QFETCH(QString, after);
    m_view->setConsoleText(before.toStdString(), false);
    m_view->setConsoleText(text.toStdString(), append);
    const QMutexLocker lock(&m_view->consoleLocker());
    QCOMPARE(QString::fromStdString(m_view->consoleText()), after);
}

void tst_KvoWidget::updateTextOutput_data()
{
    QTest::addColumn<bool>("withScrollBar");
    QTest::addColumn<bool>("scrollToEnd");

    QTest::newRow("keeps position") << true << false;
    QTest::newRow("follows the end") << true << true;
    QTest::newRow("text only") << false << true;
}

void tst_KvoWidget::updateTextOutput()
{
    QFETCH(bool, withScrollBar);
    QFETCH(bool, scrollToEnd);
    kvo::ui::ConsoleView edit;
    edit.resize(300, 120);
    edit.show();
    QScrollBar *bar = edit.verticalScrollBar();
    // The limit of 500 is above the 200 lines written, so none are dropped.
    for (int line = 0; line < 100; ++line)
        m_view->appendToConsoleMessage(QStringLiteral("line %1").arg(line), 500);
    // The first refresh does not follow the end; the bar is then moved to 10 by hand.
    m_view->updateTextOutput(bar, &edit, false);
    bar->setValue(10);

    for (int line = 100; line < 200; ++line)
        m_view->appendToConsoleMessage(QStringLiteral("line %1").arg(line), 500);
    // A null bar leaves the scroll position alone, and only the text is updated.
    m_view->updateTextOutput(withScrollBar ? bar : nullptr, &edit, scrollToEnd);

    QVERIFY(edit.toPlainText().endsWith(QStringLiteral("line 198\nline 199")));
    QVERIFY(bar->maximum() > 10);
    // Following the end moves the bar to its maximum; otherwise it stays at 10.
    if (withScrollBar)
        QCOMPARE(bar->value(), scrollToEnd ? bar->maximum() : 10);
}

// A refresh takes only what changed; whatever happened between two refreshes, the console then
// shows exactly the buffer.
void tst_KvoWidget::consoleShowsBuffer_data()
{
    QTest::addColumn<uint>("maxRows");
    // "+n" appends n numbered lines, "m" a message of two lines, "=text" replaces the buffer,
    // "e" changes it through its reference, "r" refreshes and compares.
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("below the limit") << 5u << QStringList{"+3", "r", "+1", "r", "r"};
    QTest::newRow("past the limit between refreshes") << 5u << QStringList{"+3", "r", "+4", "r", "+2", "r"};
    QTest::newRow("more new lines than the limit") << 5u << QStringList{"+3", "r", "+12", "r"};
    QTest::newRow("every shown line dropped") << 4u << QStringList{"+4", "r", "+5", "r", "+1", "r"};
    QTest::newRow("replaced between refreshes") << 5u << QStringList{"+3", "r", "=header\nline", "+2", "r"};
    QTest::newRow("emptied") << 5u << QStringList{"+3", "r", "=", "r", "+1", "r"};
    QTest::newRow("changed through its reference") << 5u << QStringList{"+3", "r", "e", "+1", "r"};
    QTest::newRow("messages of two lines") << 3u << QStringList{"+2", "r", "m", "r", "m", "r"};
    QTest::newRow("limit 0") << 0u << QStringList{"+3", "r", "+1", "r"};
}

void tst_KvoWidget::consoleShowsBuffer()
{
    QFETCH(uint, maxRows);
    QFETCH(QStringList, steps);
    kvo::ui::ConsoleView console;
    console.resize(300, 120);
    console.show();
    int number = 0;
    // number continues across steps, so no two appended lines are alike.
    for (const QString &step : steps) {
        if (step == QLatin1String("r")) {
            m_view->updateTextOutput(console.verticalScrollBar(), &console, true);
            const QMutexLocker lock(&m_view->consoleLocker());
            // The whole console must equal the buffer, read under its lock.
            QCOMPARE(console.toPlainText(), QString::fromStdString(m_view->consoleText()));
        } else if (step == QLatin1String("m")) {
            m_view->appendToConsoleMessage(QStringLiteral("first\nsecond %1").arg(++number), maxRows);
        } else if (step == QLatin1String("e")) {
            const QMutexLocker lock(&m_view->consoleLocker());
            m_view->consoleText() = "edited\nin place";
        } else if (step.startsWith(QLatin1Char('='))) {
            m_view->setConsoleText(step.mid(1).toStdString(), false);
        } else {
            // "+n" appends n lines.
            for (int i = step.mid(1).toInt(); i > 0; --i)
                m_view->appendToConsoleMessage(QStringLiteral("line %1").arg(++number), maxRows);
        }
    }
}

void tst_KvoWidget::setConfig()
{
    m_view->configs.clear();
    // Setting null does not call onSetConfig.
    m_view->setConfig(nullptr);
    QCOMPARE(m_view->config(), nullptr);
    QVERIFY(m_view->configs.isEmpty());

    auto config = std::make_unique<kvo::model::KvoConfig>();
    m_view->setConfig(config.get());
    // Setting the same pointer again calls onSetConfig again.
    m_view->setConfig(config.get());
    QCOMPARE(m_view->configs, (QList<kvo::model::KvoConfig *>{config.get(), config.get()}));
    QCOMPARE(m_view->config(), config.get());

    // config() follows the object's lifetime: once it is destroyed, the view reports null.
    config.reset();
    QCOMPARE(m_view->config(), nullptr);
}

void tst_KvoWidget::destructionRemovesOwnDatFileOnly_data()
{
    QTest::addColumn<bool>("forced");

    QTest::newRow("exported file removed") << false;
    QTest::newRow("forced file kept") << true;
}

void tst_KvoWidget::destructionRemovesOwnDatFileOnly()
{
    QFETCH(bool, forced);
    // The temporary folder is removed with its contents at the end.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    if (forced) {
        // Same name as the exported file, so the two rows differ only in whether the file was
        // forced.
        QFile file(folder.filePath(QStringLiteral("NSC_RF_CONFIG.dat")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte, so the file exists and is not empty.
        file.write("\x01");
        file.close();
        KvoWidget::setForcedExternalDatFile(file.fileName());
    }
    QVERIFY(m_view->prepareAppLaunch());
    const QString path = datPath();
    QVERIFY(QFileInfo::exists(path));

    // A view that exported nothing leaves the file to the one that did.
    delete new ProbeView(m_window, QStringLiteral("Other"));
    QVERIFY(QFileInfo::exists(path));

    delete std::exchange(m_view, nullptr);
    // Destroying the view removes a file it exported and keeps a forced one.
    QCOMPARE(QFileInfo::exists(path), forced);
}

QTEST_MAIN(tst_KvoWidget)
#include "tst_KvoWidget.moc"
