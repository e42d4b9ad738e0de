/*
 * Tests the FeliCa view against a virtual board that the fixture sets up once for the whole case.
 * Before each test the fixture reloads the default project and opens a fresh view on it. Most
 * tests drive the view's controls by object name and read the results back from the project's
 * FeliCa settings. Others push lines through consoleMessage and updateTextOutput to check how the
 * console reacts to end-of-test markers, clearing, scrolling and stopping. Runs started with the
 * Start button send their records to the board; the board's transcript is cleared just before each
 * start, and waitIdle blocks until the run is over.
 */
#include "support/BoardTranscript.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/ViewFixture.h"

#include "model/EditedProject.h"

#include "hip/FelicaPayload.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/FeliCaSettingsParam.h"
#include "model/KvoJsonWriter.h"
#include "ui/fields/HexMultiLineWidget.h"
#include "ui/views/FeliCaWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <tuple>

using kvo::model::FeliCaSettingsParam;
using kvo::ui::FeliCaWidget;
using SettingsStep = std::function<void(FeliCaSettingsParam &)>;
using namespace std::chrono_literals;

// Lets a std::function over the settings sit in a QTest data column, so a row can carry the
// changes it makes and the checks it runs.
Q_DECLARE_METATYPE(SettingsStep)

// The FeliCa view: its controls and their binding, the end-of-test markers and the console driven
// through its slots, and runs against the virtual board.
class tst_FeliCaWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void testVariants();
    void controlRanges_data();
    void controlRanges();
    void controlsWriteSettings();
    void binding_data();
    void binding();
    void commandsKeptAsShown();
    void endOfTestMarkers_data();
    void endOfTestMarkers();
    void markerBeforeStopCanBePressed();
    void clearDuringRun();
    void autoScrollKeepsOrFollows_data();
    void autoScrollKeepsOrFollows();
    void linesAfterStopNotShown();

    void performanceTestEndsByItself();
    void unknownTestTypeSendsNoRecord();
    void fileTestRunsAsShown_data();
    void fileTestRunsAsShown();
    void unfitGenericListNotStarted();
    void tabShots();

private:
    // Looks up a control of the view opened in init by its object name, so it is only usable
    // between init and cleanup.
    template <typename T> T *ui(const char *name) { return child<T>(m_view, name); }
    // The view opened in init is already bound to this object: controlsWriteSettings reads its
    // edits back from here without calling setConfig.
    FeliCaSettingsParam &settings() { return *m_fixture.project().felicaSettingsParams(); }
    QString console()
    {
        // Copies the view's console buffer while holding its mutex; the copy is made before the
        // lock is released at return.
        const QMutexLocker lock(&m_view->consoleLocker());
        return QString::fromStdString(m_view->consoleText());
    }
    // As after a start whose run is going: Start off, Stop on, the refresh running.
    void enterRunning()
    {
        ui<QPushButton>("startButton")->setEnabled(false);
        ui<QTimer>("consoleTimer")->start();
        // appStarted comes last: markerBeforeStopCanBePressed shows it is the step after which a
        // stop can take effect.
        m_view->appStarted();
    }
    // Both conditions are needed, since Start can be enabled again before the app model drops the
    // running measurement. The result is false after RUN_TIMEOUT_MS, so every caller wraps it in
    // QVERIFY.
    [[nodiscard]] bool waitIdle()
    {
        return QTest::qWaitFor(
            [this] {
                return ui<QPushButton>("startButton")->isEnabled() &&
                       kvo::model::AppModel::instance()->measurementRunning() == nullptr;
            },
            RUN_TIMEOUT_MS);
    }

    // Owns the board, the project and the window; m_view points into that window and is not owned.
    ViewFixture m_fixture;
    FeliCaWidget *m_view = nullptr;
};

void tst_FeliCaWidget::initTestCase()
{
    kvo::vboard::BoardOptions options;
    // Five milliseconds between the board's FeliCa lines keeps the runs against the board short.
    options.engines.felica.lineInterval = 5ms;
    QVERIFY(m_fixture.setUp(options));
}

void tst_FeliCaWidget::init()
{
    // Each test gets the default project afresh, so settings changed by one test never reach the
    // next.
    QVERIFY(m_fixture.reloadProject());
    m_view = m_fixture.open<FeliCaWidget>();
}

void tst_FeliCaWidget::cleanup()
{
    // m_view is nulled because the torn-down window took the view with it.
    m_fixture.tearDown();
    m_view = nullptr;
}

void tst_FeliCaWidget::testVariants()
{
    // The order is the combo's index order, and the index is what gets stored as digitalTestType;
    // index 7, for example, is "Frame Structure sequence 4".
    const QStringList expected{
        "Only enabling eMoney payments, Variant 1: SC = 0x0000, RC = 0x00",
        "Only enabling eMoney payments, Variant 2: SC = 0xFFFF, RC = 0x01",
        "Enabling eMoney payments and NFC-DEP / P2P",
        "Frame Structure sequences",
        "Frame Structure sequence 1",
        "Frame Structure sequence 2",
        "Frame Structure sequence 3",
        "Frame Structure sequence 4",
        "Frame Structure sequence 5",
        "Frame Structure sequence 6",
        "Setup DP Test-board - positive encoding",
        "Setup DP Test-board - negative encoding",
    };
    QStringList shown;
    QComboBox *combo = ui<QComboBox>("comboTestType");
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    QCOMPARE(shown, expected);
}

void tst_FeliCaWidget::controlRanges_data()
{
    QTest::addColumn<QString>("spinBox");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("step");

    QTest::newRow("timeout") << "spinBoxTimeout" << 1 << 1000 << 1;
    // Zero is inside this box's range, so a count of 0 can be entered and is stored as it is.
    QTest::newRow("number of tests") << "spinBoxCount" << 0 << 100 << 1;
    // With a step of 10, one stepUp from the default project's 25 gives the 35 that
    // controlsWriteSettings expects.
    QTest::newRow("on guard time") << "spinBoxOnGuardTime" << 1 << 1999 << 10;
    QTest::newRow("off guard time") << "spinBoxOffGuardTime" << 1 << 1999 << 10;
}

void tst_FeliCaWidget::controlRanges()
{
    QFETCH(QString, spinBox);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, step);

    QSpinBox *box = ui<QSpinBox>(qPrintable(spinBox));
    QCOMPARE(box->minimum(), minimum);
    QCOMPARE(box->maximum(), maximum);
    QCOMPARE(box->singleStep(), step);
}

void tst_FeliCaWidget::controlsWriteSettings()
{
    ui<QSpinBox>("spinBoxCount")->setValue(0);
    QCOMPARE(settings().testCount, uint8_t(0));
    // 25 plus the box's single step of 10 gives 35.
    ui<QSpinBox>("spinBoxOnGuardTime")->stepUp();
    QCOMPARE(settings().onGuardTime, 35);
    // The two radio buttons share the single bitrate424 flag: 424 sets it and 212 clears it.
    ui<QRadioButton>("radioButton424")->click();
    QVERIFY(settings().bitrate424);
    ui<QRadioButton>("radioButton212")->click();
    QVERIFY(!settings().bitrate424);

    // Every index counts, the first one too.
    ui<QComboBox>("comboTestType")->setCurrentIndex(7);
    QCOMPARE(settings().digitalTestType, uint8_t(7));
    ui<QComboBox>("comboTestType")->setCurrentIndex(0);
    QCOMPARE(settings().digitalTestType, uint8_t(0));

    // The current tab's index is stored as testType; tab 2 holds the generic command editor.
    ui<QTabWidget>("tabWidget")->setCurrentIndex(2);
    QCOMPARE(settings().testType, uint8_t(2));
    auto *editor = ui<kvo::ui::HexMultiLineWidget>("hexPlainTextEdit");
    // The editor's text is stored verbatim, the empty line and the trailing newline included.
    editor->setPlainText(QStringLiteral("00FFFF0103\n\n00FFFF0100\n"));
    QCOMPARE(settings().genericCommands, QStringLiteral("00FFFF0103\n\n00FFFF0100\n"));
    // The spy is created only now, so it counts just the checkbox click: one click gives exactly
    // one settingsUpdated.
    QSignalSpy updated(&settings(), &FeliCaSettingsParam::settingsUpdated);
    ui<QCheckBox>("autoScrollCheckBox")->click();
    QCOMPARE(settings().autoScroll, ui<QCheckBox>("autoScrollCheckBox")->isChecked());
    QCOMPARE(updated.count(), 1);
}

void tst_FeliCaWidget::binding_data()
{
    // stored changes the project before binding, tab is the tab expected after binding, and check
    // inspects the project afterwards.
    QTest::addColumn<SettingsStep>("stored");
    QTest::addColumn<int>("tab");
    QTest::addColumn<SettingsStep>("check");

    QTest::newRow("protocol test") << SettingsStep([](FeliCaSettingsParam &s) {
        s.testType = 1;
        s.digitalTestType = 4;
    }) << 1 << SettingsStep([](FeliCaSettingsParam &s) { QCOMPARE(s.digitalTestType, uint8_t(4)); });
    // The form's tab stays: the default project opened the performance tab.
    QTest::newRow("test type without a tab")
        << SettingsStep([](FeliCaSettingsParam &s) { s.testType = 3; }) << 0
        << SettingsStep([](FeliCaSettingsParam &s) { QCOMPARE(s.testType, uint8_t(3)); });
    // Each value lies outside its box's range (count up to 100, timeout from 1, on guard time up
    // to 1999), so 200 becomes 100, 0 becomes 1 and 5000 becomes 1999.
    QTest::newRow("values the boxes clamp are written back") << SettingsStep([](FeliCaSettingsParam &s) {
        s.testCount = 200;
        s.timeout = 0;
        s.onGuardTime = 5000;
    }) << 0 << SettingsStep([](FeliCaSettingsParam &s) {
        QCOMPARE(s.testCount, uint8_t(100));
        QCOMPARE(s.timeout, 1);
        QCOMPARE(s.onGuardTime, 1999);
    });
    // Already in the form the editor stores (one command per line, ending in a newline), so
    // binding leaves it unchanged.
    QTest::newRow("generic commands") << SettingsStep([](FeliCaSettingsParam &s) {
        s.testType = 2;
        s.genericCommands = QStringLiteral("0600FFFF0103\n");
    }) << 2 << SettingsStep([](FeliCaSettingsParam &s) {
        QCOMPARE(s.genericCommands, QStringLiteral("0600FFFF0103\n"));
    });
}

void tst_FeliCaWidget::binding()
{
    QFETCH(SettingsStep, stored);
    QFETCH(int, tab);
    QFETCH(SettingsStep, check);

    QCOMPARE(ui<QSpinBox>("spinBoxCount")->value(), 100); // the default project's
    // The box shows 100 already: a stored 200 must still come back as 100.
    stored(settings());
    // Rebinding makes the controls take the stored values; where a box clamps one, the clamped
    // value is written back.
    m_view->setConfig(&m_fixture.project());
    QCOMPARE(ui<QTabWidget>("tabWidget")->currentIndex(), tab);
    check(settings());
    QString shown;
    // The return value of commandList is discarded; only the text it fills in is compared with the
    // project.
    std::ignore = ui<kvo::ui::HexMultiLineWidget>("hexPlainTextEdit")->commandList(shown);
    QCOMPARE(shown, settings().genericCommands);
}

// The command list of a bound project is stored as the editor shows it, at binding: opening the
// generic tab later changes nothing in the project.
void tst_FeliCaWidget::commandsKeptAsShown()
{
    // A CRLF ending and a lone CR: after binding both become "\n", giving
    // "00FFFF0103\n00FFFF0100\n".
    settings().genericCommands = QStringLiteral("00FFFF0103\r\n00FFFF0100\r");
    m_view->setConfig(&m_fixture.project());
    QCOMPARE(settings().genericCommands, QStringLiteral("00FFFF0103\n00FFFF0100\n"));

    // The flag and the spy are reset after binding, so only what the tab switch causes is counted.
    m_fixture.project().setUpdated(false);
    QSignalSpy updated(&settings(), &FeliCaSettingsParam::settingsUpdated);
    // The window must be shown for isVisible to report the editor on the generic tab.
    m_fixture.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_fixture.window()));
    ui<QTabWidget>("tabWidget")->setCurrentIndex(2);
    QVERIFY(ui<kvo::ui::HexMultiLineWidget>("hexPlainTextEdit")->isVisible());
    QCOMPARE(ui<kvo::ui::HexMultiLineWidget>("hexPlainTextEdit")->toPlainText(), settings().genericCommands);
    QCOMPARE(updated.count(), 1); // the tab, and nothing else
    QCOMPARE(settings().testType, uint8_t(2));
}

void tst_FeliCaWidget::endOfTestMarkers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("stops");

    // Matching is exact and case-sensitive for "Test finished!": text after it, a blank before it
    // or a lower-case t keeps the run going. "Test execution failed" still stops with a reason
    // after it.
    QTest::newRow("finished") << "Test finished!" << true;
    QTest::newRow("finished, more after it") << "Test finished! (3 of 3)" << false;
    QTest::newRow("finished, blank before it") << " Test finished!" << false;
    QTest::newRow("execution failed with a reason") << "Test execution failed: x" << true;
    QTest::newRow("start failed") << "Starting tests failed" << true;
    QTest::newRow("other case") << "test finished!" << false;
    QTest::newRow("any other line") << "Test 3 of 10: passed" << false;
}

void tst_FeliCaWidget::endOfTestMarkers()
{
    QFETCH(QString, line);
    QFETCH(bool, stops);

    // Sets up a run for the marker to stop; "Test started!" comes first, as it does in a real
    // run's output.
    enterRunning();
    m_view->consoleMessage(QStringLiteral("Test started!"));
    m_view->consoleMessage(line);
    if (stops) {
        // The line shows at once, and the run is stopped as by the button.
        QVERIFY(ui<QPlainTextEdit>("outputTextEdit")->toPlainText().endsWith(line));
        // The stop arrives through an animated button click, so the check polls until it has
        // happened.
        QTRY_VERIFY(!ui<QPushButton>("stopButton")->isEnabled());
        QVERIFY(!ui<QTimer>("consoleTimer")->isActive());
    } else {
        QTest::qWait(300); // longer than the animated click
        QVERIFY(ui<QPushButton>("stopButton")->isEnabled());
        QVERIFY(ui<QTimer>("consoleTimer")->isActive());
    }
}

void tst_FeliCaWidget::markerBeforeStopCanBePressed()
{
    ui<QPushButton>("startButton")->setEnabled(false); // starting: Stop is not enabled yet
    ui<QTimer>("consoleTimer")->start();
    // The marker arrives while Stop is still disabled; the console refresh is still running
    // afterwards, so the view has not stopped yet.
    m_view->consoleMessage(QStringLiteral("Starting tests failed"));
    QVERIFY(ui<QTimer>("consoleTimer")->isActive());
    // Once Stop is enabled, the held marker stops the run.
    m_view->appStarted();
    QTRY_VERIFY(!ui<QPushButton>("stopButton")->isEnabled());
    QVERIFY(!ui<QTimer>("consoleTimer")->isActive());
}

void tst_FeliCaWidget::clearDuringRun()
{
    enterRunning();
    m_view->consoleMessage(QStringLiteral("Test started!"));
    // Copies the console buffer into the text edit; QTRY then waits for the text to show.
    m_view->updateTextOutput();
    QTRY_VERIFY(!ui<QPlainTextEdit>("outputTextEdit")->toPlainText().isEmpty());
    QTest::mouseClick(ui<QPushButton>("pushButtonClear"), Qt::LeftButton);
    QCOMPARE(ui<QPlainTextEdit>("outputTextEdit")->toPlainText(), QString());
    // Clear empties both the text edit and the console buffer behind it, even in the middle of a
    // run.
    QCOMPARE(console(), QString());
    m_view->consoleMessage(QStringLiteral("Test 1 of 2: passed"));
    // A new line is stored with a newline before it, even in an empty buffer.
    QCOMPARE(console(), QStringLiteral("\nTest 1 of 2: passed"));
}

void tst_FeliCaWidget::autoScrollKeepsOrFollows_data()
{
    QTest::addColumn<bool>("autoScroll");
    QTest::newRow("off") << false;
    QTest::newRow("on") << true;
}

void tst_FeliCaWidget::autoScrollKeepsOrFollows()
{
    QFETCH(bool, autoScroll);

    // Only a shown window gives the scroll bar a real range.
    m_fixture.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_fixture.window()));
    ui<QCheckBox>("autoScrollCheckBox")->setChecked(autoScroll);
    // Two hundred lines make the text taller than the edit, so the bar's maximum goes above 20.
    for (int line = 0; line < 200; ++line)
        m_view->consoleMessage(QStringLiteral("line %1").arg(line));
    m_view->updateTextOutput();
    QScrollBar *bar = ui<QPlainTextEdit>("outputTextEdit")->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 20);
    // Moves the bar away from the bottom; with auto-scroll on, a new line jumps it to the maximum,
    // and with it off the bar stays at 10.
    bar->setValue(10);
    m_view->consoleMessage(QStringLiteral("newest"));
    m_view->updateTextOutput();
    QTRY_VERIFY(ui<QPlainTextEdit>("outputTextEdit")->toPlainText().endsWith(QStringLiteral("newest")));
    QCOMPARE(bar->value(), autoScroll ? bar->maximum() : 10);
}

void tst_FeliCaWidget::linesAfterStopNotShown()
{
    enterRunning();
    m_view->consoleMessage(QStringLiteral("shown"));
    m_view->updateTextOutput();
    // After Stop, new lines still go into the console buffer, but the edit is no longer refreshed
    // from it.
    ui<QPushButton>("stopButton")->click();
    m_view->consoleMessage(QStringLiteral("late"));
    QTest::qWait(450); // two ticks of a running refresh
    QVERIFY(ui<QPlainTextEdit>("outputTextEdit")->toPlainText().endsWith(QStringLiteral("shown")));
    QVERIFY(console().endsWith(QStringLiteral("late")));
}

void tst_FeliCaWidget::performanceTestEndsByItself()
{
    // Three tests at 424 kbit/s, bound to the view so the run uses them.
    settings().testCount = 3;
    settings().bitrate424 = true;
    m_view->setConfig(&m_fixture.project());
    ui<QCheckBox>("autoScrollCheckBox")->setChecked(true);
    m_fixture.board().clearTranscript();
    ui<QPushButton>("startButton")->click();
    // The tabs are locked for as long as the run goes on.
    QVERIFY(!ui<QTabWidget>("tabWidget")->isEnabled());
    QVERIFY(waitIdle());
    QCOMPARE(m_fixture.project().appConfigPolling()->readerApplication, uint8_t(5));
    // The run ended on the "Test finished!" marker, and the fixture saw a stop sent to the board.
    QVERIFY(m_fixture.stopSent());
    const QString shown = ui<QPlainTextEdit>("outputTextEdit")->toPlainText();
    QVERIFY2(shown.startsWith(QStringLiteral("Started at ")), qPrintable(shown));
    QVERIFY2(
        shown.contains(QStringLiteral(" using Port: ") + m_fixture.portName() + QStringLiteral("\nPath: ")),
        qPrintable(shown));
    // The settings line shows the count and bit rate set above; the 200 ms timeout is the default
    // project's.
    QVERIFY2(shown.contains(
                 QStringLiteral("\nTest started!\nPerformance test: 424 kbit/s, timeout 200 ms, 3 tests\n"
                                "Test 1 of 3: passed\nTest 2 of 3: passed\nTest 3 of 3: passed\n"
                                "Test finished!")),
             qPrintable(shown));
    // Once idle, the controls are unlocked and the status bar reports the stop.
    QVERIFY(ui<QTabWidget>("tabWidget")->isEnabled());
    QVERIFY(ui<QSpinBox>("spinBoxCount")->isEnabled());
    QCOMPARE(m_fixture.status(), QStringLiteral("Application FeliCa DTE stopped"));
    QVERIFY(saveShot(&m_fixture.window(), QStringLiteral("felica-performance-finished")));
}

void tst_FeliCaWidget::unknownTestTypeSendsNoRecord()
{
    // Test type 3 has no tab of its own (see binding's "test type without a tab").
    settings().testType = 3;
    m_view->setConfig(&m_fixture.project());
    m_fixture.board().clearTranscript();
    ui<QPushButton>("startButton")->click();
    QVERIFY(waitIdle()); // the board's verdict ends the run
    // The run sends 0x9C but never a 0x99 record, the command whose frame carries the test record
    // in fileTestRunsAsShown.
    const QList<uint8_t> sent = hostCommands(m_fixture.board());
    QVERIFY(sent.contains(0x9C));
    QVERIFY(!sent.contains(0x99));
}

void tst_FeliCaWidget::fileTestRunsAsShown_data()
{
    // Strings, because they are written into the project file before it is loaded.
    QTest::addColumn<QString>("testType"); // as the project file holds them
    QTest::addColumn<QString>("digitalTestType");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QByteArray>("sent"); // bytes 0 and 6 of the test record, in hexadecimal
    // 20 is past the twelve entries that testVariants lists, so it is held to the last one, 11,
    // and byte 6 of the record is sent as 0x0b.
    QTest::newRow("protocol test above the list") << "1"
                                                  << "20" << 1 << 11 << QByteArray("010b");
    QTest::newRow("protocol test below the list") << "1"
                                                  << "-1" << 1 << 0 << QByteArray("0100");
    QTest::newRow("test type above the tabs") << "3"
                                              << "0" << 2 << 0 << QByteArray("010c");
    QTest::newRow("test type below the tabs") << "-1"
                                              << "5" << 0 << 5 << QByteArray("0000");
}

// A project file's test or test type beyond the view's tabs and list is held at load to the nearest
// one: the view shows it, and the run sends the test it shows.
void tst_FeliCaWidget::fileTestRunsAsShown()
{
    QFETCH(QString, testType);
    QFETCH(QString, digitalTestType);
    QFETCH(int, tab);
    QFETCH(int, entry);
    QFETCH(QByteArray, sent);
    // The folder and everything in it are removed when the test ends.
    const QTemporaryDir folder;
    // A model of its own, loaded from the edited file and separate from AppModel::instance().
    kvo::model::AppModel model;
    QString warning;
    const QString feliCa = QStringLiteral("FeliCa_settings/0/");
    QVERIFY(loadEdited(model, folder.filePath("felica.vltmox"),
                       {{feliCa + "testType", testType}, {feliCa + "digitalTestType", digitalTestType}},
                       warning));

    // The view is bound to the loaded configuration, not to the fixture's project.
    m_view->setConfig(model.configuration());
    QCOMPARE(ui<QTabWidget>("tabWidget")->currentIndex(), tab);
    QCOMPARE(ui<QComboBox>("comboTestType")->currentIndex(), entry);
    m_fixture.board().clearTranscript();
    ui<QPushButton>("startButton")->click();
    QVERIFY(waitIdle());
    const std::vector<uint8_t> frame = lastFromHost(m_fixture.board(), 0x99).frame;
    // The record starts at offset 3 of the frame, so record byte 6 is frame[9]; the size check
    // comes before both reads.
    QVERIFY(frame.size() >= 3 + kvo::hip::FELICA_HEADER_SIZE);
    QByteArray test;
    test.append(char(frame[3])).append(char(frame[3 + 6]));
    QCOMPARE(test.toHex(), sent);
}

void tst_FeliCaWidget::unfitGenericListNotStarted()
{
    // Twenty copies of one command make a list the view refuses to start; the warning puts it at
    // 351 bytes.
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("10 06 0102030405060708 010B00 0180 00");
    ui<QTabWidget>("tabWidget")->setCurrentIndex(2);
    ui<kvo::ui::HexMultiLineWidget>("hexPlainTextEdit")->setPlainText(lines.join(QLatin1Char('\n')));
    m_fixture.board().clearTranscript();
    // The warning is modal and the click does not return until it is answered, so the answer is
    // set up first.
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    ui<QPushButton>("startButton")->click();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen()[0].icon, QMessageBox::Warning);
    QCOMPARE(answerer.seen()[0].title, QStringLiteral("FeliCa DTE"));
    QVERIFY2(answerer.seen()[0].text.startsWith(QStringLiteral("The generic commands take 351 bytes")),
             qPrintable(answerer.seen()[0].text));
    // A refused start leaves the view idle: Start is enabled and no override cursor is left.
    QVERIFY(ui<QPushButton>("startButton")->isEnabled());
    QVERIFY(!QGuiApplication::overrideCursor());
    // Gives any late traffic time to reach the board before checking that none was sent.
    QTest::qWait(100);
    QVERIFY(hostCommands(m_fixture.board()).isEmpty());
}

void tst_FeliCaWidget::tabShots()
{
    // Screenshots are taken only on request, so the test is skipped when KVO_SHOTS is not set.
    if (qEnvironmentVariableIsEmpty("KVO_SHOTS"))
        QSKIP("Pictures only for the eye: set KVO_SHOTS to a folder");
    ui<kvo::ui::HexMultiLineWidget>("hexPlainTextEdit")
        ->setPlainText(QStringLiteral("00FFFF0103\n\n00FFFF0100\n0A0B"));
    // Indexed by tab, in the same order as the tab widget.
    const char *names[] = {"felica-tab-performance", "felica-tab-protocol", "felica-tab-generic"};
    for (int tab = 0; tab < 3; ++tab) {
        ui<QTabWidget>("tabWidget")->setCurrentIndex(tab);
        QVERIFY(saveShot(&m_fixture.window(), QString::fromLatin1(names[tab])));
    }
}

// Creates the application and runs every private slot as a test, with the _data slots feeding
// their rows.
QTEST_MAIN(tst_FeliCaWidget)
#include "tst_FeliCaWidget.moc"
