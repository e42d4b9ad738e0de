#include "app/AboutDialog.h"
#include "app/LogModel.h"
#include "app/MainWindow.h"
#include "app/PlatformUtils.h"
#include "app/onlinehelp.h"
#include "config/settingskeys.h"
#include "hip/CommNotifier.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/PluggedBoard.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/StatusMessageTime.h"
#include "support/TestSettings.h"
#include "support/WindowTestMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDockWidget>
#include <QHash>
#include <QHelpEvent>
#include <QListView>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>

#include <memory>
#include <string>
#include <thread>

using kvo::model::AppModel;

namespace {

class FixedPlatform : public kvo::ui::PlatformUtils
{
public:
    explicit FixedPlatform(bool online)
        : m_online(online)
    {}
    bool isOnline() const override { return m_online; }

private:
    bool m_online;
};

// The window with no line views; its platform is online or not as the test says.
class LogWindow : public kvo::ui::MainWindow
{
public:
    LogWindow()
        : MainWindow(nullptr)
    {}
    bool exportCFiles(const QString &, QString &) override { return true; }

    bool online = false;
    mutable int onlineChecks = 0;

protected:
    void setupModules() override {}
    void showApp() override {}
    std::unique_ptr<kvo::ui::PlatformUtils> platformUtils() const override
    {
        ++onlineChecks;
        return std::make_unique<FixedPlatform>(online);
    }
};

// Receives the addresses handed to the desktop's browser.
class UrlReceiver : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void openUrl(const QUrl &url) { urls.append(url); }
};

// Records the debug lines of the window's logging category while it lives; other messages go on
// to the test's own handler.
class DebugRecorder
{
public:
    DebugRecorder()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(&record);
    }
    ~DebugRecorder() { qInstallMessageHandler(s_previous); }
    DebugRecorder(const DebugRecorder &) = delete;
    DebugRecorder &operator=(const DebugRecorder &) = delete;

    const QStringList &lines() const { return s_lines; }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtDebugMsg && qstrcmp(context.category, "kvo.ui") == 0)
            s_lines.append(message);
        else if (s_previous)
            s_previous(type, context, message);
    }

    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// The data text of a frame whose two bytes carry a sequence number.
QString frameData(int sequence)
{
    return QStringLiteral("0x %1 %2 ")
        .arg(QString::number(sequence / 256, 16).rightJustified(2, QLatin1Char('0')).toUpper(),
             QString::number(sequence % 256, 16).rightJustified(2, QLatin1Char('0')).toUpper());
}

// The sequence number in the data bytes of a line.
int sequenceOf(const QString &line)
{
    const QStringList parts = line.split(QLatin1Char(' '));
    return parts.at(3).toInt(nullptr, 16) * 256 + parts.at(4).toInt(nullptr, 16);
}

} // namespace

class tst_LogHelpAbout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void framesListedWhileDockShown_data();
    void framesListedWhileDockShown();
    void toolTipShownForRow();
    void framesFromTwoThreadsKeepTheirOrder();
    void burstWaitsNoMoreThanTheLogShows_data();
    void burstWaitsNoMoreThanTheLogShows();
    void debugOutputKeepsEveryLineOfABurst();
    void boardTrafficReachesTheLog();
    void copyPutsLogOnClipboard_data();
    void copyPutsLogOnClipboard();
    void logMessageStaysTwoSeconds();
    void clearAsksFirst_data();
    void clearAsksFirst();
    void helpOpensManualOrExplains_data();
    void helpOpensManualOrExplains();
    void aboutNamesTheWindow();
    void screenshots();

private:
    LogWindow *openWindow(bool logShown);
    QAbstractItemModel *logModel() const;
    void sendFrames(int count);

    QPointer<LogWindow> m_window;
    UrlReceiver m_browser;
};

void tst_LogHelpAbout::initTestCase()
{
    isolateSettings();
    QApplication::setQuitOnLastWindowClosed(false);
}

void tst_LogHelpAbout::init()
{
    QSettings().clear();
    // A window built without "with-debug" silences debug output for the whole process.
    QLoggingCategory::setFilterRules(QString());
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "openUrl");
    m_browser.urls.clear();
}

void tst_LogHelpAbout::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    if (m_window) {
        AppModel::instance()->configuration()->setUpdated(false); // closes without a question
        delete m_window;
    }
    QLoggingCategory::setFilterRules(QString());
}

LogWindow *tst_LogHelpAbout::openWindow(bool logShown)
{
    QSettings().setValue(kvo::config::LOG_SHOW_WINDOW, logShown);
    m_window = new LogWindow;
    m_window->loadView();
    m_window->resize(1000, 700);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window))
        qWarning("the window was not exposed");
    return m_window;
}

QAbstractItemModel *tst_LogHelpAbout::logModel() const
{
    return child<QListView>(m_window, "listViewLog")->model();
}

// Frames "COM3-RX" 0x 00 00, 0x 00 01, ... on the window's slot, so the newest line has the highest number.
void tst_LogHelpAbout::sendFrames(int count)
{
    for (int i = 0; i < count; ++i) {
        m_window->logDataReceived(QTime(9, 30, 0).addMSecs(i), QStringLiteral("COM3-RX"), frameData(i), 2);
    }
}

void tst_LogHelpAbout::framesListedWhileDockShown_data()
{
    QTest::addColumn<bool>("logShown");
    QTest::addColumn<QStringList>("args"); // stored under "Main/args"
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("debugLines");
    QTest::newRow("shown") << true << QStringList{} << true << false;
    QTest::newRow("shown, HIP log with debug") << true << QStringList{"-e", "-w"} << true << true;
    QTest::newRow("shown, HIP log filtered") << true << QStringList{"--enable-hip-log"} << true << false;
    QTest::newRow("hidden, HIP log with debug") << false << QStringList{"-e", "-w"} << false << false;
}

void tst_LogHelpAbout::framesListedWhileDockShown()
{
    QFETCH(bool, logShown);
    QFETCH(QStringList, args);
    QFETCH(bool, listed);
    QFETCH(bool, debugLines);
    QSettings().setValue(kvo::config::ARGS_KEY, args);
    LogWindow *window = openWindow(logShown);
    QAbstractItemModel *model = logModel();

    DebugRecorder recorder;
    window->logDataReceived(QTime(12, 3, 7, 45), QStringLiteral("COM3-TX"), QStringLiteral("0x 02 1A FF "),
                            3);
    window->logDataReceived(QTime(12, 3, 7, 51), QStringLiteral("COM3-RX"), QStringLiteral("0x 48 69 0A "),
                            3);

    const QStringList lines{"12:03:07,051 COM3-RX 0x 48 69 0A ", "12:03:07,045 COM3-TX 0x 02 1A FF "};
    if (!listed) {
        QCOMPARE(model->rowCount(), 0);
    } else {
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toString(), lines.at(0));
        QCOMPARE(model->index(1, 0).data().toString(), lines.at(1));
        QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("<html>0x 48 69 0A  (3 bytes)<br><br>Hi.</html>"));
    }
    const QStringList quoted{'"' + lines.at(1) + '"', '"' + lines.at(0) + '"'};
    QCOMPARE(recorder.lines(), debugLines ? quoted : QStringList());

    // Hiding the dock switches the log off.
    child<QAction>(window, "actionToggleLogging")->setChecked(false);
    QVERIFY(child<QDockWidget>(window, "dockWidgetLog")->isHidden());
    const int rows = model->rowCount();
    const qsizetype debugged = recorder.lines().size();
    window->logDataReceived(QTime(12, 3, 8), QStringLiteral("COM3-TX"), QStringLiteral("0x 01 "), 1);
    QCOMPARE(model->rowCount(), rows);
    QCOMPARE(recorder.lines().size(), debugged);
}

void tst_LogHelpAbout::toolTipShownForRow()
{
    openWindow(true);
    sendFrames(12);
    auto *view = child<QListView>(m_window, "listViewLog");
    const QModelIndex third = logModel()->index(2, 0);
    const QRect rect = view->visualRect(third);
    QVERIFY(view->viewport()->rect().contains(rect.center()));
    QHelpEvent help(QEvent::ToolTip, rect.center(), view->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(view->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("<html>0x 00 09  (2 bytes)<br><br>..</html>"));
    QToolTip::hideText();
}

void tst_LogHelpAbout::framesFromTwoThreadsKeepTheirOrder()
{
    constexpr int PER_THREAD = 300;
    QSettings().setValue(kvo::config::LOG_MAX_ROWS, 2 * PER_THREAD);
    openWindow(true);
    const auto send = [](const QString &source) {
        for (int i = 0; i < PER_THREAD; ++i) {
            kvo::hip::CommNotifier::getNotifier()->logMessage(QTime::currentTime(), source, frameData(i), 2);
        }
    };
    std::thread first(send, QStringLiteral("COM3-TX"));
    std::thread second(send, QStringLiteral("COM4-RX"));
    first.join();
    second.join();

    QAbstractItemModel *model = logModel();
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 2 * PER_THREAD, RUN_TIMEOUT_MS);
    QHash<QString, int> next{{QStringLiteral("COM3-TX"), 0}, {QStringLiteral("COM4-RX"), 0}};
    for (int row = model->rowCount() - 1; row >= 0; --row) { // oldest first
        const QString line = model->index(row, 0).data().toString();
        const QString source = line.section(QLatin1Char(' '), 1, 1);
        QVERIFY2(next.contains(source), qPrintable(line));
        QCOMPARE(sequenceOf(line), next[source]);
        ++next[source];
    }
}

void tst_LogHelpAbout::burstWaitsNoMoreThanTheLogShows_data()
{
    QTest::addColumn<int>("listed"); // lines listed before the limit goes down from 80 to 50
    QTest::addColumn<int>("rows");   // what the log shows after the burst
    QTest::newRow("limit 50") << 0 << 50;
    QTest::newRow("limit lowered below the lines listed") << 80 << 80;
}

// A burst far beyond the log's rows, all sent before the window's thread gets to it: only what
// the log can show waits for that thread, and the log shows the newest frames, in order.
void tst_LogHelpAbout::burstWaitsNoMoreThanTheLogShows()
{
    QFETCH(int, listed);
    QFETCH(int, rows);
    constexpr int BURST = 5000;
    QSettings().setValue(kvo::config::LOG_MAX_ROWS, 80);
    openWindow(true);
    sendFrames(listed);
    QSettings().setValue(kvo::config::LOG_MAX_ROWS, 50);

    int delivered = 0;
    QObject counter;
    connect(kvo::hip::CommNotifier::getNotifier(), &kvo::hip::CommNotifier::logDataReceived, &counter,
            [&delivered] { ++delivered; });
    std::thread sender([] {
        for (int i = 0; i < BURST; ++i)
            kvo::hip::CommNotifier::getNotifier()->logMessage(QTime::currentTime(), "COM3-TX", frameData(i),
                                                              2);
    });
    sender.join();

    QAbstractItemModel *model = logModel();
    const auto newest = [model] {
        return model->rowCount() > 0 ? sequenceOf(model->index(0, 0).data().toString()) : -1;
    };
    QTRY_COMPARE(newest(), BURST - 1);
    QVERIFY2(delivered <= 80, qPrintable(QString::number(delivered)));
    QCOMPARE(model->rowCount(), rows);
    for (int row = 0; row < rows; ++row)
        QCOMPARE(sequenceOf(model->index(row, 0).data().toString()), BURST - 1 - row);
}

// With the lines copied to the debug output, a burst that comes while the window's thread is busy
// reaches it whole and in order; the log still takes as rows only the lines it can show.
void tst_LogHelpAbout::debugOutputKeepsEveryLineOfABurst()
{
    constexpr int BURST = 600;
    QSettings().setValue(kvo::config::ARGS_KEY, QStringList{"--enable-hip-log", "--with-debug"});
    openWindow(true);
    QAbstractItemModel *model = logModel();
    int rowsAdded = 0;
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [&rowsAdded](const QModelIndex &, int first, int last) { rowsAdded += last - first + 1; });

    DebugRecorder recorder;
    const QTime start(10, 0);
    std::thread sender([start] {
        for (int i = 0; i < BURST; ++i)
            kvo::hip::CommNotifier::getNotifier()->logMessage(start.addMSecs(i), "COM3-TX", frameData(i), 2);
    });
    sender.join(); // all of them before this thread looks at its events

    const auto newest = [model] {
        return model->rowCount() > 0 ? sequenceOf(model->index(0, 0).data().toString()) : -1;
    };
    QTRY_COMPARE(newest(), BURST - 1);
    QCOMPARE(recorder.lines().size(), BURST);
    for (int i = 0; i < BURST; ++i) {
        const QString time = start.addMSecs(i).toString(QStringLiteral("hh:mm:ss,zzz"));
        QCOMPARE(recorder.lines().at(i), QStringLiteral("\"%1 COM3-TX %2\"").arg(time, frameData(i)));
    }
    const int limit = kvo::ui::LogModel::DEFAULT_MAX_ROWS;
    QCOMPARE(model->rowCount(), limit);
    QCOMPARE(sequenceOf(model->index(limit - 1, 0).data().toString()), BURST - limit);
    QVERIFY2(rowsAdded <= limit, qPrintable(QString::number(rowsAdded)));
}

void tst_LogHelpAbout::boardTrafficReachesTheLog()
{
    PluggedBoard plugged;
    std::string error;
    QVERIFY2(plugged.plug({}, &error), error.c_str());
    openWindow(true);
    kvo::hip::HipComm &link = plugged.openLink();
    QVERIFY(!link.hipCommand({0xA1, 0x00, 0x01}, 500, false).empty()); // identification of the MCU

    const QString port = plugged.portName();
    QAbstractItemModel *model = logModel();
    const auto lineOf = [model](const QString &source) {
        for (int row = model->rowCount() - 1; row >= 0; --row) {
            const QString line = model->index(row, 0).data().toString();
            if (line.section(QLatin1Char(' '), 1, 1) == source && line.section(QLatin1Char(' '), 2) != "0x ")
                return row;
        }
        return -1;
    };
    QTRY_VERIFY(lineOf(port + "-RX") >= 0);
    const int sent = lineOf(port + "-TX");
    QVERIFY(sent > lineOf(port + "-RX")); // older, so further down
    QVERIFY(model->index(sent, 0).data().toString().endsWith(QStringLiteral("-TX 0x A1 02 00 01 ")));
    QCOMPARE(model->index(sent, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("<html>0x A1 02 00 01  (4 bytes)<br><br>....</html>"));
}

void tst_LogHelpAbout::copyPutsLogOnClipboard_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty log") << 0 << "";
    QTest::newRow("two lines") << 2 << "09:30:00,001 COM3-RX 0x 00 01 \n09:30:00,000 COM3-RX 0x 00 00 \n";
}

void tst_LogHelpAbout::copyPutsLogOnClipboard()
{
    QFETCH(int, frames);
    QFETCH(QString, text);
    openWindow(true);
    sendFrames(frames);
    QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
    QTest::mouseClick(child<QPushButton>(m_window, "pushButtonCopyLog"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), text);
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Log copied to clipboard"));
    QCOMPARE(logModel()->rowCount(), frames); // copying keeps the log
}

void tst_LogHelpAbout::logMessageStaysTwoSeconds()
{
    openWindow(true);
    QSignalSpy changed(m_window->statusBar(), &QStatusBar::messageChanged);
    m_window->copyLogToClipboard();
    QCOMPARE(changed.size(), 1);
    const QString how = messageGoesAfter(m_window->statusBar(), 2000);
    QVERIFY2(how.isEmpty(), qPrintable(how));
}

void tst_LogHelpAbout::clearAsksFirst_data()
{
    QTest::addColumn<QDialogButtonBox::StandardButton>("answer");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<QString>("message");
    QTest::newRow("yes") << QDialogButtonBox::Yes << 0 << "Log cleared";
    QTest::newRow("no") << QDialogButtonBox::No << 3 << "";
}

void tst_LogHelpAbout::clearAsksFirst()
{
    QFETCH(QDialogButtonBox::StandardButton, answer);
    QFETCH(int, rowsAfter);
    QFETCH(QString, message);
    openWindow(true);
    sendFrames(3);
    ModalAnswerer answerer;
    answerer.press(answer);
    QTest::mouseClick(child<QPushButton>(m_window, "pushButtonClearLog"), Qt::LeftButton);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QVERIFY(answerer.errors().isEmpty());

    const SeenModal &box = answerer.seen().at(0);
    QCOMPARE(box.className, QStringLiteral("QMessageBox"));
    QCOMPARE(box.title, QStringLiteral("Clear Log"));
    QCOMPARE(box.text, QStringLiteral("Are you sure you want to clear the log?"));
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.parent.data(), static_cast<QWidget *>(m_window.data()));
    QCOMPARE(logModel()->rowCount(), rowsAfter);
    QCOMPARE(m_window->statusBar()->currentMessage(), message);
}

void tst_LogHelpAbout::helpOpensManualOrExplains_data()
{
    QTest::addColumn<bool>("online");
    QTest::newRow("online") << true;
    QTest::newRow("offline") << false;
}

void tst_LogHelpAbout::helpOpensManualOrExplains()
{
    QFETCH(bool, online);
    LogWindow *window = openWindow(false);
    window->online = online;
    ModalAnswerer answerer;
    if (!online)
        answerer.press(QDialogButtonBox::Ok);
    child<QAction>(window, "actionHelp")->trigger();

    const QUrl manual = kvo::ui::manualUrl(QStringLiteral("1.5.0"));
    QCOMPARE(window->onlineChecks, 1);
    if (online) {
        QCOMPARE(m_browser.urls, QList<QUrl>{manual});
        QVERIFY(answerer.seen().isEmpty());
        return;
    }
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QVERIFY(m_browser.urls.isEmpty());
    const SeenModal &box = answerer.seen().at(0);
    QCOMPARE(box.title, QStringLiteral("Help"));
    QCOMPARE(box.text,
             QStringLiteral("<a href='%1'>Online manual</a> is currently not reachable, please check "
                            "internet connection")
                 .arg(manual.toString()));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.parent.data(), static_cast<QWidget *>(m_window.data()));
}

void tst_LogHelpAbout::aboutNamesTheWindow()
{
    LogWindow *window = openWindow(false);
    window->setCurrentFile(QStringLiteral("/tmp/bench-antenna.vltmox"));
    AppModel::instance()->configuration()->setUpdated(true);
    QCOMPARE(window->windowTitle(), QStringLiteral("* bench-antenna.vltmox - KVO7xxK MOX Config Tool 1.5.0"));

    ModalAnswerer answerer;
    answerer.accept();
    child<QAction>(window, "actionAbout")->trigger();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    const SeenModal &about = answerer.seen().at(0);
    QCOMPARE(about.className, QStringLiteral("kvo::ui::AboutDialog"));
    QCOMPARE(about.title, QStringLiteral("About * bench-antenna.vltmox - KVO7xxK MOX Config Tool 1.5.0"));
    QCOMPARE(about.parent.data(), static_cast<QWidget *>(m_window.data()));
}

void tst_LogHelpAbout::screenshots()
{
    if (qEnvironmentVariableIsEmpty("KVO_SHOTS"))
        QSKIP("set KVO_SHOTS to a folder to take the pictures");
    LogWindow *window = openWindow(true);
    window->resizeDocks({child<QDockWidget>(window, "dockWidgetLog")}, {360}, Qt::Vertical);
    const QStringList frames{"0x 48 65 6C 6C 6F 0A ", "0x A1 02 00 01 ", "0x 3C 62 3E 21 ",
                             "0x 06 A1 FF 00 00 00 00 "};
    for (int i = 0; i < 14; ++i) {
        const QString &data = frames.at(i % frames.size());
        window->logDataReceived(QTime(14, 2, 5).addMSecs(37 * i), i % 2 ? "ttyACM0-RX" : "ttyACM0-TX", data,
                                static_cast<unsigned long long>(data.count(QLatin1Char(' ')) - 1));
    }
    auto *view = child<QListView>(window, "listViewLog");
    QTest::qWait(100); // the docks take their new sizes
    // The row whose bytes read "<b>!": the tip must show them as text.
    const QRect rect = view->visualRect(logModel()->index(3, 0));
    QHelpEvent help(QEvent::ToolTip, rect.center(), view->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(view->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QTest::qWait(200); // the tip fades in
    QVERIFY(saveScreenShot(QStringLiteral("log-dock-tooltip")));
    QToolTip::hideText();

    kvo::ui::AboutDialog about(window->windowTitle(), window);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QVERIFY(saveShot(&about, QStringLiteral("about-box")));
}

KVO_WINDOW_TEST_MAIN(tst_LogHelpAbout)

#include "tst_LogHelpAbout.moc"
