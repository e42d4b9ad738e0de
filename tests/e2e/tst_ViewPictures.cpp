/*
 * Takes pictures of every runnable view of the main window while it runs against the virtual
 * board, and of the NDEF record editor, for a person to look over. All tests share a single window
 * opened in initTestCase(), where the board is connected once and the project is prepared so the
 * DDPC and card-emulation views can start. runningView() takes one table row per view: it picks
 * the view by its menu path, saves an idle picture, starts the run, waits the row's time, shoots
 * at both sizes and stops. Without KVO_SHOTS every test is skipped.
 */
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/WindowFixture.h"
#include "support/WindowTestMain.h"

#include "apps/Cache.h"
#include "apps/NDEF.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/settingsutils.h"
#include "ui/KvoWidget.h"
#include "ui/ndef/NDEFEditorDialog.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

#include <memory>

using kvo::model::AppModel;

// Pictures of every view of the reader line's window while it runs against the virtual board, at
// a large and a small window size, for the eye: run under xvfb-run with KVO_SHOTS set to a folder.
class tst_ViewPictures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void runningView_data();
    void runningView();
    void recordEditorDialog();

private:
    // Shows the window at both sizes, each picture named after the view and the size.
    void shootBothSizes(const QString &name);

    WindowFixture m_fixture;
    kvo::ui::MainWindowMOX *m_window = nullptr; // owned by m_fixture
};

void tst_ViewPictures::initTestCase()
{
    // Without a target folder there is nowhere to save, so the whole case is skipped before any
    // board is set up.
    if (qEnvironmentVariableIsEmpty("KVO_SHOTS"))
        QSKIP("set KVO_SHOTS to a folder to take the pictures");
    QVERIFY(m_fixture.setUp(BoardRegistry::protocolViewOptions()));
    m_fixture.setWindowSize({1600, 1000});
    QVERIFY(m_fixture.open());
    m_window = m_fixture.window();
    // The board becomes known once, declined; the runs' ends scan no more.
    ModalAnswerer answerer;
    // The connection wizard offers a dialog once the board is found; pressing its last button
    // declines, so later run ends do not ask to scan again.
    answerer.letPass(QStringLiteral("kvo::ui::ConnectionDialog")).then([](QWidget *offer) {
        qobject_cast<QMessageBox *>(offer)->buttons().last()->click(); // "No"
    });
    m_window->runConnectionWizard(true);
    // The wizard must have left the window with the board's data, or the views could not run.
    QVERIFY(m_window->boardData());

    kvo::model::KvoConfig *project = AppModel::instance()->configuration();
    kvo::model::AppConfigPollingSetting *polling = project->appConfigPolling();
    // DDPC, listening and Type A listening are switched on so the DDPC and HCE views can start;
    // with listening off the HCE start button stays disabled.
    kvo::model::setSetting(polling, polling->enableDDPC, true);
    kvo::model::setSetting(polling, polling->listening, true);
    kvo::model::setSetting(polling, polling->listenTypeA, true);
}

void tst_ViewPictures::cleanupTestCase()
{
    m_fixture.tearDown();
}

void tst_ViewPictures::shootBothSizes(const QString &name)
{
    for (const QSize size : {QSize(1600, 1000), QSize(1024, 700)}) {
        m_window->resize(size);
        // 400 ms gives the window time to lay itself out at the new size before the picture is
        // taken.
        QTest::qWait(400);
        QVERIFY(
            saveShot(m_window, QStringLiteral("%1-%2x%3").arg(name).arg(size.width()).arg(size.height())));
    }
}

void tst_ViewPictures::runningView_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("start");
    // An empty stop name means the run is left to end by itself, as the signal detector's
    // measurement does.
    QTest::addColumn<QString>("stop"); // empty: the run ends by itself
    QTest::addColumn<int>("runMs");
    // Each row's tag also names its pictures, for example "discovery-1600x1000".
    QTest::newRow("discovery") << "Applications > Discovery"
                               << "startButton"
                               << "stopButton" << 3000;
    QTest::newRow("emvco") << "Applications > EMVCo Loopback"
                           << "startButton"
                           << "stopButton" << 3000;
    QTest::newRow("felica") << "Applications > FeliCa DTE"
                            << "startButton"
                            << "stopButton" << 1000;
    QTest::newRow("ndef") << "Applications > NDEF"
                          << "startButton"
                          << "stopButton" << 3000;
    QTest::newRow("qmeasurement") << "Applications > Q Measurement"
                                  << "btnQMeasurementStart"
                                  << "btnQMeasurementStop" << 4000;
    QTest::newRow("hce") << "Applications > HCE T4T"
                         << "startButton"
                         << "stopButton" << 3000;
    QTest::newRow("ddpc") << "Applications > DDPC Measurements"
                          << "btnStartDdpcEval"
                          << "btnStopDdpcEval" << 12000;
    QTest::newRow("sigdet") << "Applications > Signal Detector Measurements"
                            << "typeA106Button"
                            << "" << 3000;
    // The debug view uses the same button to start and to stop.
    QTest::newRow("debug") << "Applications > Debug"
                           << "btnCW"
                           << "btnCW" << 2000;
    QTest::newRow("gpio") << "Applications > GPIO"
                          << "startButton"
                          << "stopButton" << 2000;
}

void tst_ViewPictures::runningView()
{
    QFETCH(QString, path);
    QFETCH(QString, start);
    QFETCH(QString, stop);
    QFETCH(int, runMs);
    // Set back to the large size first, because the previous row's shootBothSizes() left the
    // window at the small size.
    m_window->resize(1600, 1000);
    QWidget *view = m_fixture.pick(path);
    QVERIFY2(view, qPrintable(path));
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(saveShot(m_window, name + QStringLiteral("-idle")));

    ModalAnswerer answerer;
    // Pressing Ok keeps a failure box from blocking the test; the check at the end then reports
    // it.
    answerer.press(QDialogButtonBox::Ok); // a failure, should one come
    child<QPushButton>(view, qPrintable(start))->click();
    QTest::qWait(runMs);
    shootBothSizes(name);
    if (!stop.isEmpty())
        child<QPushButton>(view, qPrintable(stop))->click();
    // The run is over once no measurement is marked as running, whether it was stopped or ended by
    // itself.
    QVERIFY(QTest::qWaitFor([] { return AppModel::instance()->measurementRunning() == nullptr; },
                            RUN_TIMEOUT_MS));
    // The extra 200 ms lets a failure box that arrives after the run has ended still be seen.
    QTest::qWait(200);
    QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).text));
}

void tst_ViewPictures::recordEditorDialog()
{
    NDEFEditorDialog dialog(m_window);
    // A long URL shows how the editor copes with text wider than its fields.
    QVERIFY(dialog.setNDEFData(kvo::apps::NDEF::urlAsNdefMessage(QStringLiteral(
        "https://www.example.com/products/readers/evaluation-kits/documentation/latest/index.html"))));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(saveShot(&dialog, QStringLiteral("ndef-editor-url")));
}

KVO_WINDOW_TEST_MAIN(tst_ViewPictures)
#include "tst_ViewPictures.moc"
