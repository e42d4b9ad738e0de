/*
 * Drives the host card emulation view through Qt Test, first by calling its slots directly with
 * made-up events and then end to end against the fixture's board. Each test gets a fresh view from
 * init, which also turns card mode on with type A so Start is allowed. cleanup tears the view down
 * and clears the board's tags and external reader. Dialogs the view raises are answered by a
 * ModalAnswerer that is scripted before the button press. startRun and stopRun click and then wait
 * for the opposite button to become enabled, so end-to-end tests call them in pairs.
 */
#include "apps/HipAbortException.h"
#include "apps/NDEF.h"
#include "model/AppConfigPollingSetting.h"
#include "model/settingsutils.h"
#include "model/version.h"
#include "ui/views/HCEApplicationWidget.h"

#include "UrlRecordEntry.h"
#include "support/BoardTranscript.h"
#include "support/FindChild.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/ViewFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QTest>

using kvo::apps::HCEEvents;
using kvo::model::AppConfigPollingSetting;
using kvo::ui::HCEApplicationWidget;
using Bytes = std::vector<uint8_t>;

namespace {

// Command code looked up in the board transcript; its last record holds the message the view sent
// to the board at start.
constexpr uint8_t HCE_MESSAGE = 0x93;
// Event code injected into the board so that it reaches the view as an HCE notification.
constexpr uint8_t EVT_HCE = 0xE3;

// Hex text of the default URL message, as both message fields show it after a start with no edit.
QString defaultHex()
{
    return QString::fromLatin1(kvo::apps::NDEF::urlAsNdefMessage(version::TARSOLA_COMPANY_URL).toHex());
}

// The sizes of the view's window: about what the main window gives the view at 1024 x 700, and a
// wide one.
void addWindowSizes()
{
    // Both window-size tests read a "window" column from these rows; 760 x 400 is the narrow case.
    QTest::addColumn<QSize>("window");
    QTest::newRow("760 wide") << QSize(760, 400);
    QTest::newRow("1400 wide") << QSize(1400, 600);
}

} // namespace

// The host card emulation view: the card-mode rule, the progress of the emulation, the editor
// and Write flows and the size limit with synthetic values; then end to end against the board.
class tst_HCEApplicationWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cardModeRule_data();
    void cardModeRule();
    void progress_data();
    void progress();
    void stepLabelsOverProgress_data();
    void stepLabelsOverProgress();
    void warningShownWhole_data();
    void warningShownWhole();
    void editAndWrite();
    void cancelledEditorChangesNothing();
    void messageTooLong();

    void readerSessionMovesProgress();
    void nextStartSendsEditedMessage();
    void badNotificationShowsAbort();

private:
    // Finds a child of the view by object name, cast to T; T defaults to QWidget for checks of
    // enabled or visible state.
    template <typename T = QWidget> T *control(const char *name) { return child<T>(m_view, name); }
    void setListen(bool listening, bool typeA, bool typeF424);
    void pressWithAnswers(const char *button, ModalAnswerer &answerer);
    [[nodiscard]] bool startRun();
    [[nodiscard]] bool stopRun();

    ViewFixture m_fixture;
    HCEApplicationWidget *m_view = nullptr; // owned by the window
};

void tst_HCEApplicationWidget::initTestCase()
{
    // setUp runs once for the whole class; each test only opens and shows a new view.
    QVERIFY(m_fixture.setUp());
    m_fixture.setWindowSize({760, 420});
}

void tst_HCEApplicationWidget::init()
{
    // Card mode with type A satisfies the card-mode rule, so Start is enabled when the view opens
    // unless a test changes the polling settings.
    setListen(true, true, false);
    m_view = m_fixture.open<HCEApplicationWidget>();
    QVERIFY(m_fixture.show());
}

void tst_HCEApplicationWidget::cleanup()
{
    // The board outlives the view, so its tags and external reader are reset here; otherwise a
    // session left by one test could feed events into the next.
    m_fixture.tearDown();
    m_fixture.board().removeAllTags();
    m_fixture.board().setExternalReader(false);
}

void tst_HCEApplicationWidget::setListen(bool listening, bool typeA, bool typeF424)
{
    AppConfigPollingSetting *polling = m_fixture.project().appConfigPolling();
    // Each setting goes through setSetting on the project's polling object, and the open view
    // reacts without being reopened, which cardModeRule depends on.
    kvo::model::setSetting(polling, polling->listening, listening);
    kvo::model::setSetting(polling, polling->listenTypeA, typeA);
    kvo::model::setSetting(polling, polling->listenTypeF424, typeF424);
}

void tst_HCEApplicationWidget::pressWithAnswers(const char *button, ModalAnswerer &answerer)
{
    // A click on a disabled button does nothing in Qt, and the answerer would then wait for
    // dialogs that never come; this check makes that failure explicit.
    QVERIFY(control(button)->isEnabled());
    control<QPushButton>(button)->click();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
}

void tst_HCEApplicationWidget::cardModeRule_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("typeA");
    QTest::addColumn<bool>("typeF424");
    QTest::addColumn<bool>("holds");

    // The rule holds when card mode is on and at least one of type A and type F 424 is on; with
    // card mode off, the types do not matter.
    QTest::newRow("card mode with type A") << true << true << false << true;
    QTest::newRow("card mode with type F 424") << true << false << true << true;
    QTest::newRow("card mode without a type") << true << false << false << false;
    QTest::newRow("no card mode") << false << true << true << false;
}

// Applied at once on every change of the polling settings.
void tst_HCEApplicationWidget::cardModeRule()
{
    QFETCH(bool, listening);
    QFETCH(bool, typeA);
    QFETCH(bool, typeF424);
    QFETCH(bool, holds);

    // Setting the opposite values first makes all three settings change on the second call, so
    // each row tests the view's reaction to a change and not the state left by init.
    setListen(!listening, !typeA, !typeF424);
    setListen(listening, typeA, typeF424);
    QCOMPARE(control("warningLabel")->isVisible(), !holds);
    QCOMPARE(control("startButton")->isEnabled(), holds);
    QCOMPARE(control<QLabel>("warningLabel")->text(),
             QStringLiteral(
                 "Enable Card mode in Polling Settings with at least one type to run the application!"));

    // Going back to the default must hide the warning and enable Start again on that change.
    setListen(true, true, false);
    QVERIFY(!control("warningLabel")->isVisible());
    QVERIFY(control("startButton")->isEnabled());
}

void tst_HCEApplicationWidget::progress_data()
{
    QTest::addColumn<QList<int>>("events");
    QTest::addColumn<int>("value");

    // Event numbers map to bar values: 1 gives 1, 3 gives 2, 4 gives 3, 5 gives 4; 2 and 0 drop
    // the bar to 0; 6, or a number past the handled ones such as 9, keeps the last value.
    QTest::newRow("field detected") << QList<int>{1} << 1;
    QTest::newRow("activated") << QList<int>{1, 3} << 2;
    QTest::newRow("communication") << QList<int>{1, 3, 4} << 3;
    QTest::newRow("deactivated") << QList<int>{1, 3, 4, 5} << 4;
    QTest::newRow("field removed") << QList<int>{1, 2} << 0;
    QTest::newRow("error keeps the value") << QList<int>{1, 3, 6} << 2;
    QTest::newRow("beyond the list keeps the value") << QList<int>{1, 3, 4, 9} << 3;
    QTest::newRow("none") << QList<int>{1, 0} << 0;
}

void tst_HCEApplicationWidget::progress()
{
    QFETCH(QList<int>, events);
    QFETCH(int, value);
    // Each number is cast to HCEEvents and passed to statusReceived in order, as a run would
    // report it.
    for (const int event : events)
        m_view->statusReceived(HCEEvents(event));
    QCOMPARE(control<QProgressBar>("progressBar")->value(), value);
    // appDone must reset the bar to 0, whatever value the events left.
    m_view->appDone();
    QCOMPARE(control<QProgressBar>("progressBar")->value(), 0);
}

void tst_HCEApplicationWidget::stepLabelsOverProgress_data()
{
    addWindowSizes();
}

// Each step's name stands over the point where the bar's fill ends at that step: "No Field" over
// its start, "Deactivated" over its end.
void tst_HCEApplicationWidget::stepLabelsOverProgress()
{
    QFETCH(QSize, window);
    m_view->window()->resize(window);
    // Geometry is measured only after the window is exposed and QTRY_COMPARE has seen the
    // requested size applied, because the window system may resize asynchronously.
    QVERIFY(QTest::qWaitForWindowExposed(m_view->window()));
    auto *bar = control<QProgressBar>("progressBar");
    QTRY_COMPARE(m_view->window()->size(), window);
    QStyleOptionProgressBar option;
    option.initFrom(bar);
    // The groove is the bar's contents rectangle as the current style draws it, so the check
    // follows the style's frame and margins.
    const QRect groove = bar->style()->subElementRect(QStyle::SE_ProgressBarContents, &option, bar);
    // Labels for steps 0 to 4, matching the bar values the progress test produces.
    const char *names[] = {"label", "label_4", "label_5", "label_6", "label_7"};
    for (int step = 0; step < 5; ++step) {
        auto *label = control<QLabel>(names[step]);
        const int centre = label->mapTo(m_view, label->rect().center()).x();
        // At step s the fill ends s quarters along the groove: with a groove 400 wide starting at
        // x 20, step 2 ends at 220.
        const double fillEnd = bar->mapTo(m_view, groove.topLeft()).x() + groove.width() * step / 4.0;
        // Three pixels allow for rounding of the label centre and of the layout.
        QVERIFY2(std::abs(centre - fillEnd) <= 3, qPrintable(QStringLiteral("%1: centre %2, fill ends at %3")
                                                                 .arg(label->text())
                                                                 .arg(centre)
                                                                 .arg(fillEnd)));
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }
}

void tst_HCEApplicationWidget::warningShownWhole_data()
{
    addWindowSizes();
}

// The card-mode warning shows its whole text in the view, over more lines where it must.
void tst_HCEApplicationWidget::warningShownWhole()
{
    QFETCH(QSize, window);
    // Card mode off makes the warning visible.
    setListen(false, true, false);
    m_view->window()->resize(window);
    QVERIFY(QTest::qWaitForWindowExposed(m_view->window()));
    QTRY_COMPARE(m_view->window()->size(), window);
    auto *warning = control<QLabel>("warningLabel");
    QVERIFY(warning->isVisible());
    const QRect onView(warning->mapTo(m_view, QPoint()), warning->size());
    QVERIFY2(m_view->rect().contains(onView), qPrintable(QStringLiteral("%1 x %2 at %3 in %4 x %5")
                                                             .arg(onView.width())
                                                             .arg(onView.height())
                                                             .arg(onView.x())
                                                             .arg(m_view->width())
                                                             .arg(m_view->height())));
    // A wrapping label passes when its height fits its text at its current width; a single-line
    // label must be as wide as its text.
    if (warning->wordWrap())
        QVERIFY(warning->height() >= warning->heightForWidth(warning->width()));
    else
        QVERIFY(warning->width() >= warning->sizeHint().width());
    QVERIFY(saveShot(m_view->window(), QStringLiteral("hce-warning-%1").arg(window.width())));
}

// An accepted edit enables Write; Write makes the original the edited message.
void tst_HCEApplicationWidget::editAndWrite()
{
    QCOMPARE(control<QLineEdit>("editedTagData")->text(), QString());
    QCOMPARE(control<QLineEdit>("originalTagData")->text(), QString());
    QVERIFY(!control("writeButton")->isEnabled());
    // appStarted is called directly, without a board, to put the view in its running state, where
    // the edit buttons work.
    m_view->appStarted();
    ModalAnswerer answerer;
    answerer.then(enterUrl(QStringLiteral("x.example")));
    pressWithAnswers("editEditedButton", answerer);
    const QString edited = QString::fromLatin1(kvo::apps::NDEF::createURINDEFMessage(0, "x.example").toHex());
    QCOMPARE(control<QLineEdit>("editedTagData")->text(), edited);
    // After the field is filled, its cursor is back at the start.
    QCOMPARE(control<QLineEdit>("editedTagData")->cursorPosition(), 0);
    QVERIFY(control("writeButton")->isEnabled());

    // Write here copies the edited message into originalTagData and turns itself off until the
    // next edit.
    control<QPushButton>("writeButton")->click();
    QCOMPARE(control<QLineEdit>("originalTagData")->text(), edited);
    QVERIFY(!control("writeButton")->isEnabled());
}

void tst_HCEApplicationWidget::cancelledEditorChangesNothing()
{
    m_view->appStarted();
    ModalAnswerer answerer;
    answerer.reject();
    pressWithAnswers("editOriginalButton", answerer);
    // Only the editor dialog appeared, with no follow-up question.
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen()[0].className, QStringLiteral("NDEFEditorDialog"));
    QCOMPARE(control<QLineEdit>("editedTagData")->text(), QString());
    QVERIFY(!control("writeButton")->isEnabled());
}

// A message one board command cannot carry is refused before Write and before Start.
void tst_HCEApplicationWidget::messageTooLong()
{
    m_view->appStarted();
    ModalAnswerer answerer;
    // 250 address characters plus five bytes of record overhead make 255 bytes, or 510 hex
    // characters, one byte over the 254 the dialog names.
    answerer.then(enterUrl(QString(250, 'a')));
    pressWithAnswers("editEditedButton", answerer);
    QCOMPARE(control<QLineEdit>("editedTagData")->text().size(), 2 * 255);

    ModalAnswerer onWrite;
    onWrite.press(QDialogButtonBox::Ok);
    // Write stays enabled for the long message but refuses it with a dialog, and originalTagData
    // stays empty.
    pressWithAnswers("writeButton", onWrite);
    QCOMPARE(onWrite.seen()[0].title, QStringLiteral("Message too long"));
    QVERIFY(onWrite.seen()[0].text.contains(QStringLiteral("255 bytes")));
    QVERIFY(onWrite.seen()[0].text.contains(QStringLiteral("at most 254 bytes")));
    QCOMPARE(control<QLineEdit>("originalTagData")->text(), QString());

    // appDone puts the view back in its stopped state, so Start can be pressed.
    m_view->appDone();
    ModalAnswerer onStart;
    onStart.press(QDialogButtonBox::Ok);
    // Start sends the edited message, so it checks the same limit before anything else happens.
    pressWithAnswers("startButton", onStart);
    QCOMPARE(onStart.seen().size(), 1);
    QCOMPARE(onStart.seen()[0].title, QStringLiteral("Message too long"));
    // The refusal leaves no std::pair<QString, QString> in the Cache and no override cursor set,
    // and Start stays enabled for another try.
    const bool portStored = kvo::apps::Cache::instance()->has<std::pair<QString, QString>>();
    QVERIFY(!portStored);
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(control("startButton")->isEnabled());
}

bool tst_HCEApplicationWidget::startRun()
{
    control<QPushButton>("startButton")->click();
    // qWaitFor runs the event loop until Stop is enabled or RUN_TIMEOUT_MS passes; false means the
    // run never started.
    return QTest::qWaitFor([this] { return control("stopButton")->isEnabled(); }, RUN_TIMEOUT_MS);
}

bool tst_HCEApplicationWidget::stopRun()
{
    control<QPushButton>("stopButton")->click();
    return QTest::qWaitFor([this] { return control("startButton")->isEnabled(); }, RUN_TIMEOUT_MS);
}

void tst_HCEApplicationWidget::readerSessionMovesProgress()
{
    QList<int> values;
    auto *bar = control<QProgressBar>("progressBar");
    // Records every value the bar takes, in order, and saves a screenshot at value 3, the
    // communication step.
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        values.append(value);
        if (value == 3)
            QVERIFY(saveShot(m_view->window(), QStringLiteral("hce-communication")));
    });
    // Cleared so that the last HCE_MESSAGE record comes from this start.
    m_fixture.board().clearTranscript();
    QVERIFY(startRun());
    // Starting sets readerApplication in the project's polling settings to 3.
    QCOMPARE(m_fixture.project().appConfigPolling()->readerApplication, uint8_t(3));
    QCOMPARE(control<QLineEdit>("editedTagData")->text(), defaultHex());
    QCOMPARE(control<QLineEdit>("originalTagData")->text(), defaultHex());
    const QByteArray defaultMessage = kvo::apps::NDEF::urlAsNdefMessage(version::TARSOLA_COMPANY_URL);
    QCOMPARE(*m_fixture.board().lastRecord(HCE_MESSAGE), Bytes(defaultMessage.begin(), defaultMessage.end()));
    QCOMPARE(m_fixture.statusBar()->currentMessage(), QStringLiteral("HCE started"));
    QVERIFY(control("editEditedButton")->isEnabled());
    QVERIFY(!control("writeButton")->isEnabled());

    // With the external reader on, the board runs a reader session against the emulated card,
    // which moves the bar through field detected, activated, communication, deactivated and back
    // to 0.
    m_fixture.board().setExternalReader(true);
    QTRY_VERIFY_WITH_TIMEOUT(values.size() >= 5, RUN_TIMEOUT_MS);
    m_fixture.board().setExternalReader(false);
    // Later values are ignored, because more may arrive before the reader is switched off.
    QCOMPARE(values.mid(0, 5), QList<int>({1, 2, 3, 4, 0}));
    QVERIFY(stopRun());
    QCOMPARE(bar->value(), 0);
    QVERIFY(!control("stopButton")->isEnabled());
    QVERIFY(!control("editEditedButton")->isEnabled());
}

// The edited message goes out at the next start, written in the previous run or not.
void tst_HCEApplicationWidget::nextStartSendsEditedMessage()
{
    QVERIFY(startRun());
    ModalAnswerer answerer;
    answerer.then(enterUrl(QStringLiteral("next.example")));
    // Edited during the run and never written.
    pressWithAnswers("editEditedButton", answerer);
    QVERIFY(stopRun());
    const QByteArray edited = kvo::apps::NDEF::createURINDEFMessage(0, QStringLiteral("next.example"));
    // Cleared so that the frame count covers only the second start.
    m_fixture.board().clearTranscript();
    QVERIFY(startRun());
    // Exactly one message frame goes out at the next start, it carries the edited message, and
    // originalTagData takes that message over.
    QCOMPARE(hostFrames(m_fixture.board(), HCE_MESSAGE).size(), std::size_t(1));
    QCOMPARE(*m_fixture.board().lastRecord(HCE_MESSAGE), Bytes(edited.begin(), edited.end()));
    QCOMPARE(control<QLineEdit>("originalTagData")->text(), QString::fromLatin1(edited.toHex()));
    QVERIFY(stopRun());
}

void tst_HCEApplicationWidget::badNotificationShowsAbort()
{
    QVERIFY(startRun());
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    // An HCE event with this payload is expected to end the run with an abort dialog.
    m_fixture.board().injectEvent(EVT_HCE, {1, 3});
    // The run has ended once Start is enabled again; by then the answerer must have closed the
    // dialog with Ok.
    QTRY_VERIFY_WITH_TIMEOUT(control("startButton")->isEnabled(), RUN_TIMEOUT_MS);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen()[0].title, QStringLiteral("HCE"));
    // The expected text is what HipAbortException gives for CommunicationError, with a SUCCESS GUI
    // status and no extra text.
    QCOMPARE(answerer.seen()[0].text,
             QString::fromUtf8(kvo::apps::HipAbortException(kvo::apps::HipAbortStatus::CommunicationError,
                                                            kvo::hip::StatusCode::gui(kvo::hip::SUCCESS),
                                                            QString())
                                   .what()));
    QCOMPARE(control<QProgressBar>("progressBar")->value(), 0);
}

QTEST_MAIN(tst_HCEApplicationWidget)
#include "tst_HCEApplicationWidget.moc"
