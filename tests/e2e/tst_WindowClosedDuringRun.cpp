#include "e2e/ViewRunTable.h"
#include "support/ModalAnswerer.h"
#include "support/OverrideCursors.h"
#include "support/RunTimeout.h"
#include "support/WindowFixture.h"
#include "support/WindowTestMain.h"

#include "app/MainWindowMOX.h"
#include "config/settingskeys.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"

#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace {

// The window with every view built, as after the user has opened each once.
class EveryViewWindow : public kvo::ui::MainWindowMOX
{
public:
    explicit EveryViewWindow(QWidget *parent)
        : MainWindowMOX(parent)
    {}
    using MainWindowMOX::buildPendingViews;
};

} // namespace

using kvo::model::AppModel;

// The race table's column of the closed window, with the reader line's own window, whose views go
// with it: closed while a view's application runs, and while the DDPC threshold measurement holds
// the GUI thread. Nothing of the run may reach the half-destroyed window; the board is told to
// stop, no cursor is left, and no view is recorded as running.
class tst_WindowClosedDuringRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void closedDuringRun_data() { viewruns::addRows(viewruns::allViews()); }
    void closedDuringRun();
    void closedDuringThresholdMeasurement();
    void closedDuringFirmwareQuestion_data();
    void closedDuringFirmwareQuestion();

private:
    // The window's own view of the row's class, shown.
    kvo::ui::KvoWidget *show(const ViewRun &run);
    // Closes the window as the user does; it deletes itself once control is back in the event loop.
    void closeWindow();

    kvo::ui::MainWindowMOX *window() const { return m_fixture.window(); }

    WindowFixture m_fixture;
};

void tst_WindowClosedDuringRun::initTestCase()
{
    QVERIFY(m_fixture.setUp());
}

void tst_WindowClosedDuringRun::init()
{
    QVERIFY(m_fixture.open<EveryViewWindow>([](EveryViewWindow &window) {
        window.setAttribute(Qt::WA_DeleteOnClose);
        window.buildPendingViews(); // as if each had been opened once
    }));
}

void tst_WindowClosedDuringRun::cleanup()
{
    m_fixture.tearDown();
    m_fixture.board().setFirmwareVersion("1.5.0");
    clearOverrideCursors();
}

kvo::ui::KvoWidget *tst_WindowClosedDuringRun::show(const ViewRun &run)
{
    const std::unique_ptr<kvo::ui::KvoWidget> probe(run.make(nullptr));
    const QByteArray className = probe->metaObject()->className();
    for (auto *view : window()->findChildren<kvo::ui::KvoWidget *>()) {
        if (className == view->metaObject()->className()) {
            window()->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->setCurrentWidget(view);
            kvo::model::KvoConfig *config = AppModel::instance()->configuration();
            if (run.prepare)
                run.prepare(*config);
            view->setConfig(config);
            return view;
        }
    }
    return nullptr;
}

void tst_WindowClosedDuringRun::closeWindow()
{
    AppModel::instance()->configuration()->setUpdated(false); // closes without a question
    window()->close();
}

void tst_WindowClosedDuringRun::closedDuringRun()
{
    QFETCH(ViewRun, run);
    kvo::ui::KvoWidget *view = show(run);
    QVERIFY(view);
    if (!run.stopButton) // the signal detector's one measurement lasts until its reply's time-out
        m_fixture.board().answerNextWith(run.stopCommand, viewruns::STRAY_EVENT);
    run.start(view);
    QVERIFY(QTest::qWaitFor([&] { return run.shownStarted(view) && run.settled(m_fixture.board()); },
                            RUN_TIMEOUT_MS));
    QCOMPARE(AppModel::instance()->measurementRunning(), view);

    closeWindow();
    QVERIFY(QTest::qWaitFor([this] { return !window(); }, RUN_TIMEOUT_MS));
    QCOMPARE(AppModel::instance()->measurementRunning(), nullptr);
    QCOMPARE(overrideCursorDepth(), 0);
    QVERIFY(!run.stopButton || !run.boardRunning(m_fixture.board()));
}

// The measurement holds the GUI thread; the window can be closed only from a box it shows, here
// the firmware question. The window goes once the measurement has returned to the event loop.
void tst_WindowClosedDuringRun::closedDuringThresholdMeasurement()
{
    auto *view = qobject_cast<kvo::ui::RssiMeasurementWidget *>(show(viewruns::rowNamed("RSSI")));
    QVERIFY(view);
    m_fixture.board().setFirmwareVersion("1.4.2");
    ModalAnswerer answerer;
    answerer
        .then([this](QWidget *question) {
            closeWindow();
            qobject_cast<QMessageBox *>(question)->button(QMessageBox::No)->click();
        })
        .press(QDialogButtonBox::Ok);
    QTest::mouseClick(child<QPushButton>(view, "btnStartDdpcThresh"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([this] { return !window(); }, RUN_TIMEOUT_MS));
    QVERIFY2(answerer.errors().isEmpty(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Firmware upgrade required"));
    // The view may be gone before the measurement tells why it failed.
    if (answerer.seen().size() > 1)
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("DDPC Measurement"));
    QCOMPARE(AppModel::instance()->measurementRunning(), nullptr);
    QCOMPARE(overrideCursorDepth(), 0);
}

void tst_WindowClosedDuringRun::closedDuringFirmwareQuestion_data()
{
    QTest::addColumn<bool>("deleteAtOnce"); // else closed, and deleted from the box's loop
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("closed, No") << false << QMessageBox::No;
    QTest::newRow("closed, Yes") << false << QMessageBox::Yes;
    QTest::newRow("deleted, No") << true << QMessageBox::No;
}

// The worker waits for the answer to its firmware question, which the application's own slot
// shows. A program, or the session's end, closes or deletes the window behind that box, and the
// view and its application go from the box's own loop. The box is answered only once the
// application has gone: the answer reaches nothing of it, and a late Yes flashes nothing.
void tst_WindowClosedDuringRun::closedDuringFirmwareQuestion()
{
    QFETCH(bool, deleteAtOnce);
    QFETCH(QMessageBox::StandardButton, answer);
    const ViewRun run = viewruns::rowNamed("Discovery");
    kvo::ui::KvoWidget *view = show(run);
    QVERIFY(view);
    m_fixture.board().setFirmwareVersion("1.4.2");
    bool answered = false;
    ModalAnswerer answerer;
    answerer.then([&](QWidget *question) {
        QAbstractButton *button = qobject_cast<QMessageBox *>(question)->button(answer);
        connect(button, &QAbstractButton::clicked, button, [&answered] { answered = true; });
        connect(view->application(), &QObject::destroyed, button, &QAbstractButton::click,
                Qt::QueuedConnection);
        if (deleteAtOnce)
            delete window();
        else
            closeWindow();
    });
    run.start(view);
    QVERIFY(QTest::qWaitFor([&] { return !window() && answered; }, RUN_TIMEOUT_MS));
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Firmware upgrade required"));
    QCOMPARE(AppModel::instance()->measurementRunning(), nullptr);
    QCOMPARE(overrideCursorDepth(), 0);
    QVERIFY(!run.boardRunning(m_fixture.board()));
    QCOMPARE(m_fixture.board().firmwareVersion(), std::string("1.4.2"));
}

KVO_WINDOW_TEST_MAIN(tst_WindowClosedDuringRun)
#include "tst_WindowClosedDuringRun.moc"
