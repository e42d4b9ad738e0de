#include "support/BoardTranscript.h"
#include "support/ByteText.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/PortSetting.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/ViewFixture.h"

#include "apps/HipMeasurement.h"
#include "model/AppConfigDebug.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "ui/views/DebugWidget.h"
#include "ui/views/RFTestWidget.h"

#include <QDeadlineTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>

using kvo::model::RfTestWaveform;
using kvo::ui::DebugWidget;
using kvo::ui::RFTestWidget;
using Clock = std::chrono::steady_clock;

// The debug view: its panel's start state and configuration, switching the board's RF test output
// on and off, the debounce of later changes, and how a failed run ends.
class tst_DebugWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsOff();
    void configShownWithoutReport();
    void switchOnWithoutPort();
    void switchOnAndOff();
    void changesDebounced();
    void offWithinDebounceHasLastWord();
    void failedRunEndsOff();
    void stopRacesQueuedEnd();
    void panelTextsWhole_data();
    void panelTextsWhole();

private:
    RFTestWidget *panel() { return child<RFTestWidget>(m_view, "rfTest"); }
    QPushButton *onOff() { return child<QPushButton>(m_view, "btnCW"); }
    QString message() { return m_fixture.window().statusBar()->currentMessage(); }
    // The RF test output frames the board took, as hex text.
    QList<QByteArray> outputs();
    // Switches on and waits until the first setting reached the board and the panel is usable.
    [[nodiscard]] bool switchOn();
    // Waits for the Off state after a run.
    [[nodiscard]] bool waitOff();
    void checkOff();

    ViewFixture m_fixture;
    DebugWidget *m_view = nullptr; // owned by the window
};

namespace {

constexpr uint8_t RF_TEST_WAVE = 0x91;
const QByteArray IDLE("91 06 00 00 15 18 64 01");
const QString ON_TEXT = QStringLiteral("Turn on RF output");
const QString OFF_TEXT = QStringLiteral("Turn off RF output");

} // namespace

void tst_DebugWidget::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    m_fixture.setWindowSize({700, 400});
}

void tst_DebugWidget::init()
{
    m_view = m_fixture.open<DebugWidget>();
    m_fixture.board().clearTranscript();
}

void tst_DebugWidget::cleanup()
{
    m_fixture.tearDown();
    m_view = nullptr;
    if (!m_fixture.board().isPlugged())
        QVERIFY(m_fixture.replug());
}

QList<QByteArray> tst_DebugWidget::outputs()
{
    QList<QByteArray> all;
    for (const auto &frame : hostFrames(m_fixture.board(), RF_TEST_WAVE))
        all.append(toHex(frame));
    return all;
}

bool tst_DebugWidget::switchOn()
{
    QTest::mouseClick(onOff(), Qt::LeftButton);
    return QTest::qWaitFor([this] { return !outputs().isEmpty() && panel()->isEnabled(); }, RUN_TIMEOUT_MS);
}

bool tst_DebugWidget::waitOff()
{
    return QTest::qWaitFor(
        [this] {
            return kvo::model::AppModel::instance()->measurementRunning() == nullptr && panel()->isEnabled();
        },
        RUN_TIMEOUT_MS);
}

void tst_DebugWidget::checkOff()
{
    QVERIFY(!panel()->buttonChecked());
    QCOMPARE(onOff()->text(), ON_TEXT);
    QVERIFY(panel()->isEnabled());
    QCOMPARE(kvo::model::AppModel::instance()->measurementRunning(), nullptr);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_DebugWidget::startsOff()
{
    QCOMPARE(m_view->objectName(), QStringLiteral("kvo__ui__DebugWidget"));
    QCOMPARE(m_view->name(), QStringLiteral("Debug"));
    checkOff();
}

void tst_DebugWidget::panelTextsWhole_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1024 x 700") << QSize(1024, 700);
    QTest::newRow("1600 x 1000") << QSize(1600, 1000);
}

// Every text of the panel shows whole, and the panel does not stretch across the view.
void tst_DebugWidget::panelTextsWhole()
{
    QFETCH(QSize, window);
    m_fixture.window().resize(window);
    m_fixture.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_fixture.window()));
    for (const char *name : {"labelWaveLevel", "radioCW", "radioPRBS9", "radioPRBS15", "btnCW"}) {
        auto *shown = child<QWidget>(m_view, name);
        QVERIFY2(shown->width() >= shown->sizeHint().width(),
                 qPrintable(QStringLiteral("%1: %2 of %3")
                                .arg(QLatin1String(name))
                                .arg(shown->width())
                                .arg(shown->sizeHint().width())));
    }
    QVERIFY(panel()->width() < m_view->width() / 2);
}

// A configuration sets the panel's amplitude and voltage; nothing is reported or written back.
void tst_DebugWidget::configShownWithoutReport()
{
    kvo::model::AppConfigDebug *debug = m_fixture.project().appConfigDebug();
    const uint8_t amplitude = debug->amplitude;
    const uint16_t voltage = debug->voltage;
    QSignalSpy reports(panel(), &RFTestWidget::parametersChanged);
    debug->amplitude = 40;
    debug->voltage = 4200;

    m_view->setConfig(&m_fixture.project());

    QCOMPARE(panel()->amplitude(), 40);
    QCOMPARE(panel()->vddtx(), 4200);
    QCOMPARE(reports.size(), 0);
    QVERIFY(!panel()->signalsBlocked());
    QCOMPARE(debug->amplitude, 40);
    debug->amplitude = amplitude;
    debug->voltage = voltage;
}

void tst_DebugWidget::switchOnWithoutPort()
{
    storeConfiguredPort(QVariant());
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);

    QTest::mouseClick(onOff(), Qt::LeftButton);
    storeConfiguredPort(m_fixture.portName());

    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().value(0).title, QStringLiteral("No serial port configured"));
    checkOff();
    QTest::qWait(100);
    QVERIFY(hostCommands(m_fixture.board()).isEmpty());
}

// On: the panel's setting goes out with the start, without the debounce; a new configuration
// changes the panel only. Off: the idle setting is the last frame.
void tst_DebugWidget::switchOnAndOff()
{
    m_fixture.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_fixture.window()));
    QVERIFY(saveShot(&m_fixture.window(), QStringLiteral("debug-off")));

    // Not the application's own first setting: only the panel's can go out.
    panel()->setWave(RfTestWaveform::PRBS9);
    panel()->setAmplitude(40);

    QTest::mouseClick(onOff(), Qt::LeftButton);
    QCOMPARE(message(), QStringLiteral("Starting Debug application..."));
    QCOMPARE(onOff()->text(), OFF_TEXT);
    QVERIFY(!panel()->isEnabled());
    QCOMPARE(kvo::model::AppModel::instance()->measurementRunning(), m_view);
    // No event is handled until the setting is on the board, so no timer of the view can have
    // sent it: the start did.
    const QDeadlineTimer sent(RUN_TIMEOUT_MS);
    while (outputs().isEmpty() && !sent.hasExpired())
        QThread::msleep(5);
    QCOMPARE(outputs(), QList<QByteArray>{"91 06 00 02 13 88 47 01"});
    QVERIFY(QTest::qWaitFor([this] { return panel()->isEnabled(); }, RUN_TIMEOUT_MS));
    QCOMPARE(message(), QStringLiteral("Debug started"));
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(saveShot(&m_fixture.window(), QStringLiteral("debug-on")));

    kvo::model::AppConfigDebug *debug = m_fixture.project().appConfigDebug();
    const uint8_t amplitude = debug->amplitude;
    debug->amplitude = 30;
    m_view->setConfig(&m_fixture.project());
    debug->amplitude = amplitude;
    QCOMPARE(panel()->amplitude(), 30);
    QTest::qWait(int(DebugWidget::DEBOUNCE.count()) + 200);
    QCOMPARE(outputs().size(), 1);

    QTest::mouseClick(onOff(), Qt::LeftButton);
    QVERIFY(waitOff());
    checkOff();
    QCOMPARE(message(), QStringLiteral("Application Debug stopped"));
    QCOMPARE(outputs(), (QList<QByteArray>{"91 06 00 02 13 88 47 01", IDLE}));
    QCOMPARE(hostCommands(m_fixture.board()).constLast(), RF_TEST_WAVE);
}

// Three changes 200 ms apart reach the board as one request with the third value, 500 ms after
// it: each change starts the quiet time again.
void tst_DebugWidget::changesDebounced()
{
    QVERIFY(switchOn());
    // No event is handled between the changes, so no quiet time can end before the last one,
    // however long a busy machine stretches the pauses.
    panel()->setWave(RfTestWaveform::PRBS15);
    QThread::msleep(200);
    panel()->setAmplitude(60);
    QThread::msleep(200);
    panel()->setAmplitude(40);
    const Clock::time_point last = Clock::now();
    QVERIFY(QTest::qWaitFor([this] { return outputs().size() > 1; }, RUN_TIMEOUT_MS));
    const auto frames = m_fixture.board().transcript();
    const auto sent = std::find_if(frames.rbegin(), frames.rend(), [](const auto &entry) {
        return entry.fromHost && entry.frame[0] == RF_TEST_WAVE;
    });
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(sent->time - last);
    // Never before the quiet time from the last change (a coarse timer may fire 5 % early).
    QVERIFY2(delay >= std::chrono::milliseconds(450), qPrintable(QStringLiteral("%1 ms").arg(delay.count())));
    QTest::qWait(200);
    // 40 % is register code 71.
    QCOMPARE(outputs(), (QList<QByteArray>{"91 06 00 01 13 88 B1 01", "91 06 00 03 13 88 47 01"}));

    QTest::mouseClick(onOff(), Qt::LeftButton);
    QVERIFY(waitOff());
}

// Off right after a change: the idle setting goes out and stays the last.
void tst_DebugWidget::offWithinDebounceHasLastWord()
{
    QVERIFY(switchOn());
    panel()->setAmplitude(20);
    QTest::mouseClick(onOff(), Qt::LeftButton);
    QVERIFY(waitOff());
    QTest::qWait(int(DebugWidget::DEBOUNCE.count()) + 200);
    QCOMPARE(outputs(), (QList<QByteArray>{"91 06 00 01 13 88 B1 01", IDLE}));
    checkOff();
}

// A refused setting ends the run: the box says why, and the view is off again.
void tst_DebugWidget::failedRunEndsOff()
{
    QVERIFY(switchOn());
    m_fixture.board().answerNextWithStatus(RF_TEST_WAVE, 0x22, 0x0006);
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);

    panel()->setAmplitude(50);
    QVERIFY(QTest::qWaitFor([&] { return answerer.done(); }, RUN_TIMEOUT_MS));
    QVERIFY(waitOff());

    QCOMPARE(answerer.seen().value(0).title, QStringLiteral("Debug"));
    QCOMPARE(answerer.seen().value(0).text,
             QStringLiteral("Communication error, please ensure using the correct device!\n"));
    checkOff();
    QCOMPARE(outputs().constLast(), IDLE);
}

// The run ends by itself and its end waits in the queue when the user switches off: the stop
// finds no application left once the queue has been worked off.
void tst_DebugWidget::stopRacesQueuedEnd()
{
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    QVERIFY(switchOn());
    // The refusal comes late enough for the test to stop processing events before the run ends.
    m_fixture.board().answerNextWithStatus(RF_TEST_WAVE, 0x22, 0x0006);
    m_fixture.board().delayNextReply(std::chrono::milliseconds(300));
    panel()->setAmplitude(70);
    QVERIFY(QTest::qWaitFor([this] { return outputs().size() >= 2; }, RUN_TIMEOUT_MS));
    // From here on no event is processed until the click: the run's end stays queued.
    for (int i = 0; i < 1000 && outputs().constLast() != IDLE; ++i)
        QThread::msleep(10);
    QCOMPARE(outputs().constLast(), IDLE);
    // The worker reports the end as it ends, right after the idle setting.
    const kvo::apps::HipMeasurement *app = m_view->application();
    const QDeadlineTimer ended(RUN_TIMEOUT_MS);
    while (app && !app->isFinished() && !ended.hasExpired())
        QThread::msleep(5);
    QVERIFY(app && app->isFinished());
    QVERIFY(!answerer.done());

    QTest::mouseClick(onOff(), Qt::LeftButton);
    QVERIFY(waitOff());
    QVERIFY(QTest::qWaitFor([&] { return answerer.done(); }, RUN_TIMEOUT_MS));
    checkOff();
    QCOMPARE(outputs().size(), 3);
}

QTEST_MAIN(tst_DebugWidget)
#include "tst_DebugWidget.moc"
