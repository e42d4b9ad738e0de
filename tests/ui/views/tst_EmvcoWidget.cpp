/*
 * Qt Test cases for EmvcoWidget, run against a virtual board set up once in initTestCase and a
 * project reloaded before every test function. Each test reaches the view's widgets by object name
 * through ui(), edits the project's EMVCo settings through settings(), and calls rebind() when the
 * view must read them again. Most tests drive the view only through its slots and check its
 * buttons, status lamps, label texts and console, whose text is read under the view's console
 * mutex. The run tests press Start, wait for Stop to enable, compare the 0x9E frames the board
 * received since that start, then press Stop and wait until the model reports no measurement.
 */
#include "support/ByteText.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/ViewFixture.h"

#include "apps/EMVCoLoopback.h"
#include "apps/HipAbortException.h"
#include "model/AppConfigPollingSetting.h"
#include "model/EmvCoSettingsParam.h"
#include "ui/views/EmvcoWidget.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <time.h>

#include <chrono>

using kvo::apps::EmvCoStatus;
using kvo::apps::LedState;
using kvo::apps::NFCTech;
using kvo::model::EMVCoCommands;
using kvo::model::NfcProtocolType;
using kvo::model::QuickCommands;
using kvo::ui::EmvcoWidget;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Lets QTest::addColumn and QFETCH carry the two enum types in data rows, which they hold as
// QVariant values.
Q_DECLARE_METATYPE(QuickCommands)
Q_DECLARE_METATYPE(EMVCoCommands)

// The EMVCo view: binding the settings, the rules of its buttons, lamps and texts driven through
// its slots, its console, and runs against the virtual board that check what the board is sent.
class tst_EmvcoWidget : public QObject
{
    Q_OBJECT
private slots:
    // Fails the whole test case if the virtual board cannot be set up, since every later test
    // needs it.
    void initTestCase();
    // Gives each test function a freshly loaded project and a newly opened view, so settings
    // written by one test do not leak into the next.
    void init();
    void cleanup();

    void binding_data();
    void binding();
    void continuousCommandStaysOn();
    void tabSwitchWritesCommand();
    void carrierKeepsOnlyALoop_data();
    void carrierKeepsOnlyALoop();
    void lampsAndTexts_data();
    void lampsAndTexts();
    void lampsKeepTheirPlace();
    void timestamp_data();
    void timestamp();
    void consoleTrimsOldestLines();
    void consoleLimitFromProject_data();
    void consoleLimitFromProject();

    void loopbackRun();
    void deviceTestRunSendsChoices();
    void runEndedByBoardShowsWhy();

private:
    // Finds a child of the current view by object name, so the lookup only sees widgets of the
    // view opened by init().
    template <typename T> T *ui(const char *name) { return child<T>(m_view, name); }
    kvo::model::EmvCoSettingsParam &settings() { return *m_fixture.project().emvCoSettingsParams(); }
    // Copies the console text while holding the view's console mutex, the same lock the view
    // exposes for its console buffer.
    QString console()
    {
        const QMutexLocker lock(&m_view->consoleLocker());
        return QString::fromStdString(m_view->consoleText());
    }
    // Binds the project again after its settings were changed behind the view's back.
    void rebind() { m_view->setConfig(&m_fixture.project()); }
    // Both helpers report failure instead of asserting, so callers wrap them in QVERIFY to stop
    // the test at the failing step.
    [[nodiscard]] bool startAndWaitRunning();
    [[nodiscard]] bool waitIdle();
    // The 0x9E frames the board took since the transcript was last cleared, as "interop command
    // action loop".
    QList<QByteArray> records();

    // Owns the virtual board, the project and the window that hosts the view.
    ViewFixture m_fixture;
    // Set by init() for each test function and cleared after tearDown so no test reaches a view
    // from an earlier one.
    EmvcoWidget *m_view = nullptr;
};

void tst_EmvcoWidget::initTestCase()
{
    // UTC is set and applied with tzset before any timestamp is formatted, so the wall-clock
    // strings expected in timestamp_data do not depend on the machine's zone.
    qputenv("TZ", "UTC");
    tzset();
    kvo::vboard::BoardOptions options;
    options.engines.emvco.cycle = 60000ms; // the board logs only what a record asks for
    // The board's loop output rate, which lets the console fill with looped lines while a WUPA
    // loop runs.
    options.engines.emvco.loopLinesPerSecond = 50;
    QVERIFY(m_fixture.setUp(options));
}

void tst_EmvcoWidget::init()
{
    QVERIFY(m_fixture.reloadProject());
    m_view = m_fixture.open<EmvcoWidget>();
}

void tst_EmvcoWidget::cleanup()
{
    m_fixture.tearDown();
    m_view = nullptr;
}

bool tst_EmvcoWidget::startAndWaitRunning()
{
    // Clearing first means records() only sees frames sent by this start and later clicks, not
    // those of an earlier run in the same test.
    m_fixture.board().clearTranscript();
    ui<QPushButton>("startButton")->click();
    // Stop becoming enabled is taken as the sign that the run has started; the wait gives up after
    // RUN_TIMEOUT_MS.
    return QTest::qWaitFor([this] { return ui<QPushButton>("stopButton")->isEnabled(); }, RUN_TIMEOUT_MS);
}

bool tst_EmvcoWidget::waitIdle()
{
    return QTest::qWaitFor(
        [this] {
            // Idle needs both conditions: Start enabled again and no measurement left in the
            // model.
            return ui<QPushButton>("startButton")->isEnabled() &&
                   kvo::model::AppModel::instance()->measurementRunning() == nullptr;
        },
        RUN_TIMEOUT_MS);
}

QList<QByteArray> tst_EmvcoWidget::records()
{
    QList<QByteArray> list;
    // Each frame is cut after its first three bytes and written as spaced hex, so a record reads
    // like "00 01 04 00" in the field order given above.
    for (const Bytes &frame : hostFrames(m_fixture.board(), 0x9E))
        list.append(toHex(Bytes(frame.begin() + 3, frame.end())));
    return list;
}

void tst_EmvcoWidget::binding_data()
{
    QTest::addColumn<QuickCommands>("command");
    QTest::addColumn<EMVCoCommands>("action");
    QTest::addColumn<bool>("loopWupA");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("checked"); // the continuous button shown on
    QTest::addColumn<bool>("shortCommands");
    QTest::addColumn<EMVCoCommands>("actionAfter");
    QTest::addColumn<bool>("wupaLooping");

    // Each row sets command, action and loopWupA, rebinds, and expects the shown tab, the
    // continuous button that is on, whether the short commands group is enabled, the action left
    // in the settings and whether WUPA shows as looping.
    QTest::newRow("Transac B") << QuickCommands::TransacB << EMVCoCommands::None << false << 1 << "cbTransacB"
                               << false << EMVCoCommands::None << false;
    // Loopback selects tab 0 yet still shows Carrier as the continuous button of tab 1.
    QTest::newRow("loopback") << QuickCommands::Loopback << EMVCoCommands::None << false << 0 << "cbCarrier"
                              << true << EMVCoCommands::None << false;
    // A stored one-shot action is cleared to None on binding rather than kept for another send.
    QTest::newRow("stored RATS is not replayed") << QuickCommands::Carrier << EMVCoCommands::RATS << false
                                                 << 1 << "cbCarrier" << true << EMVCoCommands::None << false;
    // WUPA survives binding only while its loop flag is set; the next row shows it cleared to None
    // without that flag.
    QTest::newRow("looping WUPA") << QuickCommands::Carrier << EMVCoCommands::WUPA << true << 1 << "cbCarrier"
                                  << true << EMVCoCommands::WUPA << true;
    QTest::newRow("WUPA without its loop") << QuickCommands::Carrier << EMVCoCommands::WUPA << false << 1
                                           << "cbCarrier" << true << EMVCoCommands::None << false;
}

void tst_EmvcoWidget::binding()
{
    QFETCH(QuickCommands, command);
    QFETCH(EMVCoCommands, action);
    QFETCH(bool, loopWupA);
    QFETCH(int, tab);
    QFETCH(QString, checked);
    QFETCH(bool, shortCommands);
    QFETCH(EMVCoCommands, actionAfter);
    QFETCH(bool, wupaLooping);

    settings().command = command;
    settings().action = action;
    settings().loopWupA = loopWupA;
    // The settings were written directly, so the view only sees them after binding the project
    // again.
    rebind();

    QCOMPARE(ui<QTabWidget>("tabWidget")->currentIndex(), tab);
    QCOMPARE(settings().command, command);
    QCOMPARE(settings().action, actionAfter);
    // Exactly one of the three continuous buttons is on: the one named in the row's checked
    // column.
    for (const char *name : {"cbCarrier", "cbTransacA", "cbTransacB"})
        QCOMPARE(ui<QPushButton>(name)->isChecked(), checked == QLatin1String(name));
    QCOMPARE(ui<QGroupBox>("gbCommands")->isEnabled(), shortCommands);
    // pbWupA becomes a checkable toggle only when looping is allowed, and is checked only when a
    // looping WUPA was bound.
    QCOMPARE(ui<QPushButton>("pbWupA")->isCheckable(), loopWupA);
    QCOMPARE(ui<QPushButton>("pbWupA")->isChecked(), wupaLooping);
}

void tst_EmvcoWidget::continuousCommandStaysOn()
{
    settings().command = QuickCommands::TransacA;
    rebind();
    // The spy is made after rebind so signals from binding are not counted; only the click below
    // is measured.
    QSignalSpy updated(&settings(), &kvo::model::EmvCoSettingsParam::settingsUpdated);
    // Clicking the already active continuous button keeps it checked and writes nothing, so
    // settingsUpdated must not fire.
    ui<QPushButton>("cbTransacA")->click();
    QVERIFY(ui<QPushButton>("cbTransacA")->isChecked());
    QCOMPARE(settings().command, QuickCommands::TransacA);
    QCOMPARE(updated.count(), 0);

    // Switching to Carrier unchecks Transac A and enables the short commands group, which the
    // binding rows show disabled under Transac B.
    ui<QPushButton>("cbCarrier")->click();
    QCOMPARE(settings().command, QuickCommands::Carrier);
    QVERIFY(ui<QPushButton>("cbCarrier")->isChecked());
    QVERIFY(!ui<QPushButton>("cbTransacA")->isChecked());
    QVERIFY(ui<QGroupBox>("gbCommands")->isEnabled());
}

void tst_EmvcoWidget::tabSwitchWritesCommand()
{
    QCOMPARE(ui<QTabWidget>("tabWidget")->currentIndex(), 0);
    // Changing tab writes a command at once: tab 1 writes its checked button, starting with
    // Carrier as the form sets it.
    ui<QTabWidget>("tabWidget")->setCurrentIndex(1);
    QCOMPARE(settings().command, QuickCommands::Carrier); // the form's initial button
    ui<QPushButton>("cbTransacB")->click();
    ui<QTabWidget>("tabWidget")->setCurrentIndex(0);
    // Tab 0 always writes Loopback, while tab 1 gives back the button last chosen there, Transac
    // B, rather than resetting to Carrier.
    QCOMPARE(settings().command, QuickCommands::Loopback);
    ui<QTabWidget>("tabWidget")->setCurrentIndex(1);
    QCOMPARE(settings().command, QuickCommands::TransacB);
}

void tst_EmvcoWidget::carrierKeepsOnlyALoop_data()
{
    QTest::addColumn<EMVCoCommands>("action");
    QTest::addColumn<bool>("loopWupA");
    QTest::addColumn<EMVCoCommands>("actionAfter");

    // Clicking Carrier applies the same rule as binding: only a looping WUPA is kept, any other
    // action becomes None.
    QTest::newRow("looping WUPA carries on") << EMVCoCommands::WUPA << true << EMVCoCommands::WUPA;
    QTest::newRow("RATS is not fired again") << EMVCoCommands::RATS << false << EMVCoCommands::None;
}

void tst_EmvcoWidget::carrierKeepsOnlyALoop()
{
    QFETCH(EMVCoCommands, action);
    QFETCH(bool, loopWupA);
    QFETCH(EMVCoCommands, actionAfter);

    settings().command = QuickCommands::TransacA;
    rebind();
    // Written after rebind, so the click below is what must clear or keep the action.
    settings().action = action; // as a click on the Carrier tab left it
    settings().loopWupA = loopWupA;
    ui<QPushButton>("cbCarrier")->click();
    QCOMPARE(settings().action, actionAfter);
    QCOMPARE(settings().command, QuickCommands::Carrier);
}

void tst_EmvcoWidget::lampsAndTexts_data()
{
    QTest::addColumn<Bytes>("wire"); // polling activate test complete collision; card type, protocol, EMV
    QTest::addColumn<QList<QColor>>("lamps");
    QTest::addColumn<QString>("cardType");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("emv");

    const QColor none = QPalette().color(QPalette::Window);
    const QColor green(Qt::green), yellow(Qt::yellow), red(Qt::red);
    QTest::newRow("reset") << hex("00 00 00 00 00 FF 00 00") << QList<QColor>{none, none, none, none, none}
                           << "Unknown"
                           << "Undefined"
                           << "";
    // From this row, lamp value 1 is expected green, 2 yellow and 3 red, with 0 giving the
    // palette's window colour.
    QTest::newRow("every state") << hex("01 02 03 00 01 00 04 01")
                                 << QList<QColor>{green, yellow, red, none, green} << "Type A"
                                 << "T4T"
                                 << "Yes";
    QTest::newRow("type F, NFC-DEP") << hex("01 01 01 01 00 02 06 00")
                                     << QList<QColor>{green, green, green, green, none} << "Type F"
                                     << "NfcDep"
                                     << "";
    // Protocol byte 01 has no text of its own and shows "n/a", while 00 shows "Undefined" as in
    // the reset row.
    QTest::newRow("protocol without a name")
        << hex("01 00 00 00 00 01 01 00") << QList<QColor>{green, none, none, none, none} << "Type B"
        << "n/a"
        << "";
    // Out-of-range lamp values fall back to the window colour, card type 07 like FF shows
    // "Unknown", and EMV byte 05 still reads "Yes" because only zero means no.
    QTest::newRow("states beyond the list")
        << hex("04 FF 09 00 00 07 FE 05") << QList<QColor>{none, none, none, none, none} << "Unknown"
        << "n/a"
        << "Yes";
}

void tst_EmvcoWidget::lampsAndTexts()
{
    QFETCH(Bytes, wire);
    QFETCH(QList<QColor>, lamps);
    QFETCH(QString, cardType);
    QFETCH(QString, protocol);
    QFETCH(QString, emv);

    // Something shown before, which the new status must replace.
    EmvCoStatus before;
    before.polling = before.activate = before.test = before.complete = before.collision = LedState::Fail;
    m_view->updateStatus(before);

    EmvCoStatus status;
    // The wire bytes map in order onto the five lamps, then card type, protocol, and an EMV flag
    // that is true for any nonzero byte.
    status.polling = LedState(wire[0]);
    status.activate = LedState(wire[1]);
    status.test = LedState(wire[2]);
    status.complete = LedState(wire[3]);
    status.collision = LedState(wire[4]);
    status.cardType = NFCTech(wire[5]);
    status.protocol = NfcProtocolType(wire[6]);
    status.emv = wire[7] != 0;
    m_view->updateStatus(status);

    const char *names[] = {"pollingLabel", "activateLabel", "testLabel", "completeLabel", "collisionLabel"};
    for (int i = 0; i < 5; ++i) {
        QLabel *lamp = ui<QLabel>(names[i]);
        // Without autoFillBackground the Window colour set on the label's palette would not be
        // painted behind it.
        QVERIFY(lamp->autoFillBackground());
        QCOMPARE(lamp->palette().color(QPalette::Window), lamps[i]);
    }
    QCOMPARE(ui<QLabel>("cardTypeLabel")->text(), cardType);
    QCOMPARE(ui<QLabel>("protocolLabel")->text(), protocol);
    QCOMPARE(ui<QLabel>("emvLabel")->text(), emv);
}

// The lamps stand where they stood before a run whatever the result texts beneath them say.
void tst_EmvcoWidget::lampsKeepTheirPlace()
{
    // The window is shown and exposed so layouts really run and the geometries compared below are
    // real.
    m_view->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view->window()));
    const char *names[] = {"pollingLabel", "activateLabel", "testLabel", "completeLabel", "collisionLabel"};
    const auto places = [&] {
        // Pending layout requests are delivered first so the rectangles reflect the texts just
        // set, not the layout from before the update.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QList<QRect> rects;
        for (const char *name : names)
            rects.append(ui<QLabel>(name)->geometry());
        return rects;
    };
    const QList<QRect> idle = places();

    EmvCoStatus reset; // "Unknown", "Undefined": what a start shows
    // Card type FF with a zeroed protocol gives "Unknown" and "Undefined", the texts the
    // lampsAndTexts reset row expects.
    reset.cardType = NFCTech(0xFF);
    m_view->updateStatus(reset);
    QCOMPARE(places(), idle);
    EmvCoStatus found;
    found.polling = found.activate = found.test = found.complete = LedState(1);
    found.cardType = NFCTech(0);
    // Protocol 6 shows "NfcDep", the text the row for type F expects.
    found.protocol = NfcProtocolType(6);
    found.emv = true;
    m_view->updateStatus(found);
    QCOMPARE(places(), idle);
    // The protocol label must be at least as wide as its text needs, so the longer protocol name
    // is not clipped while the lamps stay put.
    QVERIFY(ui<QLabel>("protocolLabel")->width() >= ui<QLabel>("protocolLabel")->sizeHint().width());
}

void tst_EmvcoWidget::timestamp_data()
{
    QTest::addColumn<qint64>("ns"); // since the epoch
    QTest::addColumn<QString>("text");

    // Rows marked * are those a double of the nanoseconds gets wrong.
    QTest::newRow("1769868309042117000")
        << qint64(1769868309042117000LL) << QStringLiteral("2026-01-31 14:05:09:042:117\t");
    QTest::newRow("1769868309999999999 *")
        << qint64(1769868309999999999LL) << QStringLiteral("2026-01-31 14:05:09:999:999\t");
    QTest::newRow("1700000000000001000")
        << qint64(1700000000000001000LL) << QStringLiteral("2023-11-14 22:13:20:000:001\t");
    QTest::newRow("1700000000000000999 *")
        << qint64(1700000000000000999LL) << QStringLiteral("2023-11-14 22:13:20:000:000\t");
    QTest::newRow("1735689599999999000")
        << qint64(1735689599999999000LL) << QStringLiteral("2024-12-31 23:59:59:999:999\t");
    QTest::newRow("1735689600000000000")
        << qint64(1735689600000000000LL) << QStringLiteral("2025-01-01 00:00:00:000:000\t");
    QTest::newRow("1600000000123456789")
        << qint64(1600000000123456789LL) << QStringLiteral("2020-09-13 12:26:40:123:456\t");
    QTest::newRow("1600000000987654321")
        << qint64(1600000000987654321LL) << QStringLiteral("2020-09-13 12:26:40:987:654\t");
    QTest::newRow("1769868309000999000")
        << qint64(1769868309000999000LL) << QStringLiteral("2026-01-31 14:05:09:000:999\t");
    QTest::newRow("1769868309001000000")
        << qint64(1769868309001000000LL) << QStringLiteral("2026-01-31 14:05:09:001:000\t");
    QTest::newRow("1234567890123456000")
        << qint64(1234567890123456000LL) << QStringLiteral("2009-02-13 23:31:30:123:456\t");
    QTest::newRow("1234567890654321987 *")
        << qint64(1234567890654321987LL) << QStringLiteral("2009-02-13 23:31:30:654:321\t");
    QTest::newRow("1800000000100100100")
        << qint64(1800000000100100100LL) << QStringLiteral("2027-01-15 08:00:00:100:100\t");
    QTest::newRow("1800000000999000999 *")
        << qint64(1800000000999000999LL) << QStringLiteral("2027-01-15 08:00:00:999:000\t");
    QTest::newRow("1699999999999999999 *")
        << qint64(1699999999999999999LL) << QStringLiteral("2023-11-14 22:13:19:999:999\t");
    QTest::newRow("1767225600000001000")
        << qint64(1767225600000001000LL) << QStringLiteral("2026-01-01 00:00:00:000:001\t");
    QTest::newRow("1767225599999000999 *")
        << qint64(1767225599999000999LL) << QStringLiteral("2025-12-31 23:59:59:999:000\t");
    QTest::newRow("1769868309500500500")
        << qint64(1769868309500500500LL) << QStringLiteral("2026-01-31 14:05:09:500:500\t");
    // One nanosecond below the first row's value, which gives microsecond 116 instead of 117
    // because of the truncation.
    QTest::newRow("1769868309042116999 *")
        << qint64(1769868309042116999LL) << QStringLiteral("2026-01-31 14:05:09:042:116\t");
    // A leap day at its last second with one spare nanosecond, which again does not move the
    // microsecond count.
    QTest::newRow("1709251199000000001")
        << qint64(1709251199000000001LL) << QStringLiteral("2024-02-29 23:59:59:000:000\t");
}

void tst_EmvcoWidget::timestamp()
{
    QFETCH(qint64, ns);
    QFETCH(QString, text);

    // The nanosecond count is cast to the system clock's own tick before use, as the view receives
    // it.
    const std::chrono::system_clock::time_point time{
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ns))};
    QCOMPARE(EmvcoWidget::consoleTimestamp(time), text);
    // consoleMessage adds a line feed, the timestamp and the message after what is already there,
    // giving "header\n" plus the stamp plus "OK".
    m_view->setConsoleText("header", false);
    m_view->consoleMessage(time, QStringLiteral("OK"));
    QCOMPARE(console(), QStringLiteral("header\n") + text + QStringLiteral("OK"));
}

void tst_EmvcoWidget::consoleTrimsOldestLines()
{
    // The project's limit of 500 is the number of line feeds the console keeps, so at most 501
    // lines.
    QCOMPARE(settings().maxLines, 500);
    m_fixture.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_fixture.window()));
    const auto time = std::chrono::system_clock::time_point(1769868309042117000ns);
    const QString stamp = EmvcoWidget::consoleTimestamp(time);
    m_view->setConsoleText("Started at now using Port: p\nPath: d", false);
    // Two header lines plus 499 messages make 501 lines and 500 line feeds, exactly the limit, so
    // nothing is dropped yet.
    for (int line = 1; line <= 499; ++line)
        m_view->consoleMessage(time, QStringLiteral("line %1").arg(line));
    QVERIFY(console().startsWith(QStringLiteral("Started at")));
    // The 502nd line pushes out the oldest line, the first header line.
    m_view->consoleMessage(time, QStringLiteral("line 500"));
    QVERIFY(console().startsWith(QStringLiteral("Path: d\n")));
    m_view->consoleMessage(time, QStringLiteral("line 501"));
    QVERIFY(console().startsWith(stamp + QStringLiteral("line 1\n")));
    for (int line = 502; line <= 1300; ++line)
        m_view->consoleMessage(time, QStringLiteral("line %1").arg(line));
    const QStringList lines = console().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 501);
    QCOMPARE(lines.first(), stamp + QStringLiteral("line 800"));
    QCOMPARE(lines.last(), stamp + QStringLiteral("line 1300"));

    // A shown console follows at the next refresh, at its end with auto-scroll.
    ui<QCheckBox>("autoScrollCheckBox")->setChecked(true);
    // The refresh is called directly rather than waiting for the console timer; the comparison
    // still retries until the edit shows all 500 line feeds.
    m_view->updateTextOutput();
    QTRY_COMPARE(ui<QPlainTextEdit>("outputTextEdit")->toPlainText().count(QLatin1Char('\n')), 500);
    // The screenshot is taken after the edit has caught up, so it shows the trimmed console.
    QVERIFY(saveShot(&m_fixture.window(), QStringLiteral("emvco-console-500-lines")));
}

void tst_EmvcoWidget::consoleLimitFromProject_data()
{
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("kept"); // line feeds left after many lines

    // A limit of zero or below still keeps one line feed, the newest message; the huge value is
    // held at 100000.
    QTest::newRow("none") << 0 << 1;
    QTest::newRow("negative") << -5 << 1;
    QTest::newRow("three") << 3 << 3;
    QTest::newRow("beyond what a console holds") << 2000000000 << 100000;
}

void tst_EmvcoWidget::consoleLimitFromProject()
{
    QFETCH(int, maxLines);
    QFETCH(int, kept);

    // Written without rebind, so the view must take the limit from the settings as lines arrive.
    settings().maxLines = maxLines;
    m_view->setConsoleText("header", false);
    const auto time = std::chrono::system_clock::time_point(1769868309042117000ns);
    // Writes ten lines more than the row keeps, capped at 1010: for "three" 13 lines leave 3 line
    // feeds; for the huge limit all 1010 stay, below the 100000 cap.
    const int lines = std::min(kept, 1000) + 10;
    for (int line = 0; line < lines; ++line)
        m_view->consoleMessage(time, QStringLiteral("line %1").arg(line));
    QCOMPARE(console().count(QLatin1Char('\n')), std::min(kept, lines));
}

void tst_EmvcoWidget::loopbackRun()
{
    QVERIFY(startAndWaitRunning());
    // The first two console lines form the run header: start time, port name, then the path of the
    // RF config file.
    const QString header = console().section(QLatin1Char('\n'), 0, 1);
    QVERIFY2(header.startsWith(QStringLiteral("Started at ")), qPrintable(header));
    QVERIFY2(header.contains(QStringLiteral(" using Port: ") + m_fixture.portName() +
                             QStringLiteral("\nPath: ")) &&
                 header.endsWith(QStringLiteral("NSC_RF_CONFIG.dat")),
             qPrintable(header));
    QVERIFY(console().contains(QStringLiteral("\tPolling started!")));
    // Starting the run sets the reader application in the polling config to 1.
    QCOMPARE(m_fixture.project().appConfigPolling()->readerApplication, uint8_t(1));
    // A Loopback start sends a single record, all four fields zero.
    QCOMPARE(records(), QList<QByteArray>({"00 00 00 00"}));
    // Polling is yellow from the start until the board says otherwise.
    QCOMPARE(ui<QLabel>("pollingLabel")->palette().color(QPalette::Window), QColor(Qt::yellow));
    // While running the tab bar and the interop box are locked so the command cannot change under
    // the board.
    QVERIFY(!ui<QTabWidget>("tabWidget")->tabBar()->isEnabled());
    QVERIFY(!ui<QCheckBox>("checkBoxInterop")->isEnabled());

    // The board's status shows, and a display option sends nothing.
    m_fixture.board().injectEvent(kvo::apps::EMVCoLoopback::EVT_EMVCO_STATUS, hex("01 01 00 00 00 00 04 00"));
    QTRY_COMPARE(ui<QLabel>("protocolLabel")->text(), QStringLiteral("T4T"));
    // Auto-scroll changes only the display, which the unchanged record list below confirms.
    ui<QCheckBox>("autoScrollCheckBox")->click();
    QTRY_VERIFY(
        ui<QPlainTextEdit>("outputTextEdit")->toPlainText().contains(QStringLiteral("Polling started!")));
    QVERIFY(saveShot(&m_fixture.window(), QStringLiteral("emvco-loopback-running")));
    QCOMPARE(records(), QList<QByteArray>({"00 00 00 00"}));

    ui<QPushButton>("stopButton")->click();
    QVERIFY(waitIdle());
    // Stop must reach the board, and the fixture's status line must report the application
    // stopped.
    QVERIFY(m_fixture.stopSent());
    QCOMPARE(m_fixture.status(), QStringLiteral("Application EMVCo DTE stopped"));
    QVERIFY(!ui<QTimer>("consoleTimer")->isActive()); // Stop ends the refresh
    // After Stop the polling lamp returns to the window colour and the protocol text to
    // "Undefined", the reset state.
    QCOMPARE(ui<QLabel>("pollingLabel")->palette().color(QPalette::Window),
             QPalette().color(QPalette::Window));
    QCOMPARE(ui<QLabel>("protocolLabel")->text(), QStringLiteral("Undefined"));
    QVERIFY(ui<QTabWidget>("tabWidget")->tabBar()->isEnabled());
}

void tst_EmvcoWidget::deviceTestRunSendsChoices()
{
    settings().command = QuickCommands::Carrier;
    rebind();
    // A Carrier start sends its command in the second field with action and loop zero.
    QVERIFY(startAndWaitRunning());
    QCOMPARE(records(), QList<QByteArray>({"00 01 00 00"}));

    // A one-shot command goes out at each click.
    ui<QPushButton>("pbRats")->click();
    QTRY_COMPARE(records().size(), 2);
    ui<QPushButton>("pbRats")->click();
    QTRY_COMPARE(records().size(), 3);
    QCOMPARE(records().mid(1), QList<QByteArray>({"00 01 04 00", "00 01 04 00"}));

    // Switching the loop on sends nothing; WUPA then loops until its loop is switched off.
    ui<QCheckBox>("cbWupALoop")->click();
    QVERIFY(ui<QPushButton>("pbWupA")->isCheckable());
    ui<QPushButton>("pbWupA")->click();
    QVERIFY(ui<QPushButton>("pbWupA")->isChecked());
    QTRY_COMPARE(records().size(), 4);
    QCOMPARE(records().last(), QByteArray("00 01 02 01"));
    // Waits until looped WUPA lines from the board have reached the shown console.
    QTRY_VERIFY(ui<QPlainTextEdit>("outputTextEdit")->toPlainText().contains(QStringLiteral("WUPA 3:")));
    QVERIFY(saveShot(&m_fixture.window(), QStringLiteral("emvco-dte-wupa-loop")));
    ui<QCheckBox>("autoScrollCheckBox")->click(); // a display option
    // Unticking the loop unchecks pbWupA and sends WUPA again with the loop field cleared.
    ui<QCheckBox>("cbWupALoop")->click();
    QVERIFY(!ui<QPushButton>("pbWupA")->isChecked());
    QTRY_COMPARE(records().size(), 5);
    QCOMPARE(records().last(), QByteArray("00 01 02 00"));

    // A new continuous command: the wait cursor until the board's next line.
    ui<QPushButton>("cbTransacA")->click();
    QVERIFY(!ui<QGroupBox>("gbCommands")->isEnabled());
    QTRY_COMPARE(records().size(), 6);
    QCOMPARE(records().last(), QByteArray("00 02 02 00"));
    // The wait cursor set for the new command must be removed once the board answers.
    QTRY_VERIFY(!QGuiApplication::overrideCursor());

    ui<QPushButton>("stopButton")->click();
    QVERIFY(waitIdle());
    // Stop adds no 0x9E record; its stop is checked through the fixture instead.
    QCOMPARE(records().size(), 6);
    QVERIFY(m_fixture.stopSent());
    // Nothing is sent while no run is going.
    ui<QPushButton>("cbCarrier")->click();
    ui<QPushButton>("pbRats")->click();
    QCOMPARE(records().size(), 6);
}

void tst_EmvcoWidget::runEndedByBoardShowsWhy()
{
    QVERIFY(startAndWaitRunning());
    // The answerer is set up before the faulty status is injected so it is ready to press OK on
    // the dialog the view opens.
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    // The seven-byte status is one byte short of the eight the other rows send; the view must log
    // this warning, or the test fails.
    QTest::ignoreMessage(QtWarningMsg, "Corrupt EVT_EMVCO_STATUS event received 7");
    // A malformed status ends the run from the board's side without Stop being pressed.
    m_fixture.board().injectEvent(kvo::apps::EMVCoLoopback::EVT_EMVCO_STATUS, hex("01 02 03 00 01 00 04"));
    QVERIFY(waitIdle());
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    // Exactly one modal appears, titled for the application, with the text of a
    // communication-error abort.
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen()[0].title, QStringLiteral("EMVCo DTE"));
    QCOMPARE(answerer.seen()[0].text,
             QString::fromUtf8(kvo::apps::HipAbortException(kvo::apps::HipAbortStatus::CommunicationError,
                                                            kvo::hip::StatusCode::gui(kvo::hip::SUCCESS),
                                                            QString())
                                   .what()));
    // Without Stop the console goes on being refreshed.
    QVERIFY(ui<QTimer>("consoleTimer")->isActive());
    m_view->setConsoleText("after the run", false);
    QTRY_COMPARE(ui<QPlainTextEdit>("outputTextEdit")->toPlainText(), QStringLiteral("after the run"));
}

QTEST_MAIN(tst_EmvcoWidget)
#include "tst_EmvcoWidget.moc"
