/*
 * A Qt Test suite for the signal-detector measurement view. The fixture is set up once, and init
 * then opens a fresh view for every test function and data row. Values reach the view in two ways:
 * receive calls its measurementReceived slot by name, or a Detect click starts a run against the
 * virtual board. The tests check the grid layout of the thirteen rows, how Apply writes
 * rxThreshold into the project's RxSetting and marks the project updated, hiding of the high bit
 * rates, and what is left after a refused request.
 */
#include "support/BoardTranscript.h"
#include "support/ByteText.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/ViewFixture.h"

#include "model/KvoConfig.h"
#include "model/RxSetting.h"
#include "model/TypeNames.h"
#include "ui/views/SigDetMeasurementWidget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

using kvo::model::NfcType;
using kvo::ui::SigDetMeasurementWidget;

// The signal-detector view: its rows, the slots a run drives with values, applying a value to the
// configuration, the high bit rates, and runs against the virtual board.
class tst_SigDetMeasurementWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rows_data();
    void rows();
    void resultShownAndApplicable_data();
    void resultShownAndApplicable();
    void applyChangesConfigurationOnce();
    void applyWithoutValueChangesNothing();
    void highBitRatesHidden();
    void runAgainstBoard_data();
    void runAgainstBoard();
    void abortedRunLeavesRows();

private:
    void receive(NfcType type, uint16_t value);
    QLineEdit *line(const char *name) { return child<QLineEdit>(m_view, name); }
    QPushButton *button(const char *name) { return child<QPushButton>(m_view, name); }
    // Clicks the Detect button and waits until the run has ended and the view is idle again.
    [[nodiscard]] bool detect(const char *buttonName);

    // Holds the project, window and board for all tests: setUp runs once in initTestCase, while
    // open and tearDown run around each test.
    ViewFixture m_fixture;
    SigDetMeasurementWidget *m_view = nullptr; // owned by the window
};

void tst_SigDetMeasurementWidget::initTestCase()
{
    // If initTestCase fails, QTest runs none of the test functions, so a fixture that cannot be
    // set up stops the whole suite here.
    QVERIFY(m_fixture.setUp());
    m_fixture.setWindowSize({700, 400});
}

void tst_SigDetMeasurementWidget::init()
{
    // Clearing the updated flag lets the tests that assert updated() tell their own Apply apart
    // from anything the opening did.
    m_view = m_fixture.open<SigDetMeasurementWidget>();
    m_fixture.project().setUpdated(false);
}

void tst_SigDetMeasurementWidget::cleanup()
{
    m_fixture.tearDown();
    // Nulled so that no test can reach the view of the previous test after the fixture has been
    // torn down.
    m_view = nullptr;
}

void tst_SigDetMeasurementWidget::receive(NfcType type, uint16_t value)
{
    // The Q_ARG types must match the slot's signature exactly. Otherwise invokeMethod returns
    // false and QVERIFY fails the test, returning only from receive, not from its caller.
    QVERIFY(QMetaObject::invokeMethod(m_view, "measurementReceived", Q_ARG(kvo::model::NfcType, type),
                                      Q_ARG(uint16_t, value)));
}

bool tst_SigDetMeasurementWidget::detect(const char *buttonName)
{
    QTest::mouseClick(button(buttonName), Qt::LeftButton);
    // This relies on the click disabling the view synchronously, which runAgainstBoard checks. If
    // it did not, the wait would end at once. It returns false on time-out.
    return QTest::qWaitFor([this] { return m_view->isEnabled(); }, RUN_TIMEOUT_MS);
}

void tst_SigDetMeasurementWidget::rows_data()
{
    QTest::addColumn<QString>("detect");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("apply");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column"); // of the Detect button

    // clang-format off
    QTest::newRow("A106") << "typeA106Button" << "Detect Type A106" << "typeA106Line" << "applyThTypeA106Button" << 0 << 0;
    // Each grid row holds two types, the left one from column 0 and the right one from column 4.
    // Each type takes three cells: Detect, field, Apply. For example, A212 sits at row 0, columns
    // 4, 5 and 6.
    QTest::newRow("A212") << "typeA212Button" << "Detect Type A212" << "typeA212Line" << "applyThTypeA212Button" << 0 << 4;
    QTest::newRow("A424") << "typeA424Button" << "Detect Type A424" << "typeA424Line" << "applyThTypeA424Button" << 1 << 0;
    QTest::newRow("A848") << "typeA848Button" << "Detect Type A848" << "typeA848Line" << "applyThTypeA848Button" << 1 << 4;
    QTest::newRow("B106") << "typeB106Button" << "Detect Type B106" << "typeB106Line" << "applyThTypeB106Button" << 2 << 0;
    QTest::newRow("B212") << "typeB212Button" << "Detect Type B212" << "typeB212Line" << "applyThTypeB212Button" << 2 << 4;
    QTest::newRow("B424") << "typeB424Button" << "Detect Type B424" << "typeB424Line" << "applyThTypeB424Button" << 3 << 0;
    QTest::newRow("B848") << "typeB848Button" << "Detect Type B848" << "typeB848Line" << "applyThTypeB848Button" << 3 << 4;
    // The V rows' field names put "Line" before the rate (typeVLine026), unlike the other rows.
    QTest::newRow("V26.5") << "typeV026Button" << "Detect Type V26.5" << "typeVLine026" << "applyThTypeV026Button" << 4 << 0;
    QTest::newRow("V53") << "typeV053Button" << "Detect Type V53" << "typeVLine053" << "applyThTypeV053Button" << 4 << 4;
    // V106 has no partner, so grid row 5 holds only its left half.
    QTest::newRow("V106") << "typeV106Button" << "Detect Type V106" << "typeVLine106" << "applyThTypeV106Button" << 5 << 0;
    QTest::newRow("F212") << "typeF212Button" << "Detect Type F212" << "typeF212Line" << "applyThTypeF212Button" << 6 << 0;
    QTest::newRow("F424") << "typeF424Button" << "Detect Type F424" << "typeF424Line" << "applyThTypeF424Button" << 6 << 4;
    // clang-format on
}

// Each row: Detect button, read-only empty field and disabled Apply side by side in its half.
void tst_SigDetMeasurementWidget::rows()
{
    QFETCH(QString, detect);
    QFETCH(QString, text);
    QFETCH(QString, line);
    QFETCH(QString, apply);
    QFETCH(int, row);
    QFETCH(int, column);

    QCOMPARE(m_view->objectName(), QStringLiteral("kvo__ui__SigDetMeasurementWidget"));
    QCOMPARE(m_view->name(), QStringLiteral("Signal Detector Measurement"));
    auto *group = m_view->findChild<QGroupBox *>(QStringLiteral("rxThresholdGroup"));
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("PCD Rx Threshold"));
    auto *grid = qobject_cast<QGridLayout *>(group->layout());
    QVERIFY(grid);

    auto *detectButton = m_view->findChild<QPushButton *>(detect);
    auto *field = m_view->findChild<QLineEdit *>(line);
    auto *applyButton = m_view->findChild<QPushButton *>(apply);
    QVERIFY(detectButton && field && applyButton);
    QCOMPARE(detectButton->text(), text);
    QVERIFY(field->text().isEmpty());
    QVERIFY(field->isReadOnly());
    QCOMPARE(applyButton->text(), QStringLiteral("Apply"));
    QVERIFY(!applyButton->isEnabled());
    // Each widget's grid index gives its cell. The loop checks that they share the row and follow
    // one another: for F424, column 4, then 5, then 6.
    int r = -1, c = -1, rs = 0, cs = 0;
    const QList<QWidget *> order{detectButton, field, applyButton};
    for (int i = 0; i < order.size(); ++i) {
        grid->getItemPosition(grid->indexOf(order[i]), &r, &c, &rs, &cs);
        QCOMPARE(r, row);
        QCOMPARE(c, column + i);
    }
}

void tst_SigDetMeasurementWidget::resultShownAndApplicable_data()
{
    QTest::addColumn<NfcType>("type");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("apply");

    // The values cover zero, a middle value and 65535, the largest that the uint16_t slot argument
    // can carry.
    QTest::newRow("zero") << NfcType::TypeA_106 << 0 << "typeA106Line"
                          << "applyThTypeA106Button";
    QTest::newRow("F212") << NfcType::TypeF_212 << 300 << "typeF212Line"
                          << "applyThTypeF212Button";
    QTest::newRow("largest") << NfcType::TypeV_026 << 65535 << "typeVLine026"
                             << "applyThTypeV026Button";
}

// The value shows as a plain number and enables Apply of its row only, which then writes it.
void tst_SigDetMeasurementWidget::resultShownAndApplicable()
{
    QFETCH(NfcType, type);
    QFETCH(int, value);
    QFETCH(QString, line);
    QFETCH(QString, apply);
    kvo::model::RxSetting *setting = m_fixture.project().rxSettings(type);
    // 12345 differs from every row's value, so a write by Apply is visible in the comparison
    // below.
    setting->rxThreshold = 12345;

    receive(type, static_cast<uint16_t>(value));

    QCOMPARE(m_view->findChild<QLineEdit *>(line)->text(), QString::number(value));
    int enabled = 0;
    // Every Apply button in the view is counted, so exactly one enabled button means the value
    // enabled only its own row.
    for (const QPushButton *button : m_view->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Apply") && button->isEnabled())
            ++enabled;
    }
    QCOMPARE(enabled, 1);
    auto *applyButton = m_view->findChild<QPushButton *>(apply);
    QVERIFY(applyButton->isEnabled());
    QTest::mouseClick(applyButton, Qt::LeftButton);
    QCOMPARE(setting->rxThreshold, value);
    QVERIFY(m_fixture.project().updated());
    // Apply stays enabled after writing, so the same value can be applied again.
    QVERIFY(applyButton->isEnabled());
}

void tst_SigDetMeasurementWidget::applyChangesConfigurationOnce()
{
    kvo::model::RxSetting *setting = m_fixture.project().rxSettings(NfcType::TypeB_106);
    setting->rxThreshold = 10;
    // Spies count the two signals, so each first Apply can be shown to emit each of them once.
    QSignalSpy corrected(setting, &kvo::model::RxSetting::correctSettings);
    QSignalSpy updated(setting, &kvo::model::RxSetting::settingsUpdated);
    receive(NfcType::TypeB_106, 777);

    QTest::mouseClick(button("applyThTypeB106Button"), Qt::LeftButton);
    QCOMPARE(setting->rxThreshold, 777);
    QVERIFY(m_fixture.project().updated());
    QCOMPARE(corrected.size(), 1);
    QCOMPARE(updated.size(), 1);

    m_fixture.project().setUpdated(false);
    // A second Apply with the value already in place changes nothing: no signal, and the updated
    // flag stays false.
    QTest::mouseClick(button("applyThTypeB106Button"), Qt::LeftButton);
    QVERIFY(!m_fixture.project().updated());
    QCOMPARE(corrected.size(), 1);
    QCOMPARE(updated.size(), 1);
}

// Apply on a row without a value, or without a configuration, writes nothing.
void tst_SigDetMeasurementWidget::applyWithoutValueChangesNothing()
{
    kvo::model::RxSetting *setting = m_fixture.project().rxSettings(NfcType::TypeA_106);
    setting->rxThreshold = 55;
    QSignalSpy updated(setting, &kvo::model::RxSetting::settingsUpdated);
    // Apply is forced on although no value has arrived; the click must still leave 55 in place.
    button("applyThTypeA106Button")->setEnabled(true);
    QTest::mouseClick(button("applyThTypeA106Button"), Qt::LeftButton);

    receive(NfcType::TypeA_106, 66);
    // Now a value is there but no configuration; this click must not write either.
    m_view->setConfig(nullptr);
    QTest::mouseClick(button("applyThTypeA106Button"), Qt::LeftButton);

    QCOMPARE(setting->rxThreshold, 55);
    QCOMPARE(updated.size(), 0);
    QVERIFY(!m_fixture.project().updated());
}

// Off: the five rows of A106, B106, V26.5, F212 and F424 remain. On again: all rows with their values.
void tst_SigDetMeasurementWidget::highBitRatesHidden()
{
    // The window is shown because isVisible is true only for widgets whose ancestors are shown.
    m_fixture.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_fixture.window()));
    receive(NfcType::TypeA_212, 212);
    receive(NfcType::TypeV_106, 106);
    receive(NfcType::TypeF_424, 424);
    QVERIFY(saveShot(&m_fixture.window(), QStringLiteral("sigdet-hbr-on")));

    const auto visibleRows = [this] {
        QStringList shown;
        for (const QPushButton *button : m_view->findChildren<QPushButton *>()) {
            if (button->text().startsWith(QLatin1String("Detect")) && button->isVisible())
                shown.append(button->text().mid(12));
        }
        shown.sort();
        return shown;
    };
    const QStringList all{"A106", "A212", "A424", "A848", "B106",  "B212", "B424",
                          "B848", "F212", "F424", "V106", "V26.5", "V53"};
    QCOMPARE(visibleRows(), all);

    // Hiding the high bit rates leaves one row per technology at its lowest rate, plus F424.
    m_view->setHbrVisibility(false);
    QCOMPARE(visibleRows(), QStringList({"A106", "B106", "F212", "F424", "V26.5"}));
    QVERIFY(!line("typeA212Line")->isVisible());
    QVERIFY(!button("applyThTypeV106Button")->isVisible());
    QVERIFY(line("typeF424Line")->isVisible());
    QVERIFY(saveShot(&m_fixture.window(), QStringLiteral("sigdet-hbr-off")));

    m_view->setHbrVisibility(true);
    QCOMPARE(visibleRows(), all);
    // The values received before hiding, and their enabled Apply buttons, survive a hide and show.
    QCOMPARE(line("typeA212Line")->text(), QStringLiteral("212"));
    QCOMPARE(line("typeVLine106")->text(), QStringLiteral("106"));
    QVERIFY(button("applyThTypeA212Button")->isEnabled());
}

void tst_SigDetMeasurementWidget::runAgainstBoard_data()
{
    QTest::addColumn<QString>("detect");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("value"); // the virtual board's answer to that request

    // The two requests differ only in their fourth byte, which the view chooses from the clicked
    // row.
    QTest::newRow("F212") << "typeF212Button"
                          << "typeF212Line" << QByteArray("86 03 00 41 04") << "1044";
    QTest::newRow("V26.5") << "typeV026Button"
                           << "typeVLine026" << QByteArray("86 03 00 80 04") << "2052";
}

// Detect: the view is disabled while it runs, the board gets the type's request, the field its
// answer; a second run replaces the first's application.
void tst_SigDetMeasurementWidget::runAgainstBoard()
{
    QFETCH(QString, detect);
    QFETCH(QString, line);
    QFETCH(QByteArray, request);
    QFETCH(QString, value);
    // The transcript is cleared so hostFrames counts this test's 0x86 frames only. It is not
    // cleared between the two runs, hence the count of 2 later.
    m_fixture.board().clearTranscript();
    auto *model = kvo::model::AppModel::instance();

    QTest::mouseClick(m_view->findChild<QPushButton *>(detect), Qt::LeftButton);
    // The view is disabled and registered as the running measurement right after the click, before
    // any reply from the board.
    QVERIFY(!m_view->isEnabled());
    QCOMPARE(model->measurementRunning(), m_view);
    QCOMPARE(m_fixture.window().statusBar()->currentMessage(),
             QStringLiteral("Starting Signal Detector Measurement application..."));
    QVERIFY(QTest::qWaitFor([this] { return m_view->isEnabled(); }, RUN_TIMEOUT_MS));

    QCOMPARE(m_view->findChild<QLineEdit *>(line)->text(), value);
    const auto frames = hostFrames(m_fixture.board(), 0x86);
    QCOMPARE(frames.size(), size_t(1));
    QCOMPARE(toHex(frames.front()), request);
    QCOMPARE(model->measurementRunning(), nullptr);
    QCOMPARE(m_fixture.window().statusBar()->currentMessage(),
             QStringLiteral("Application Signal Detector Measurement stopped"));
    // The end of the run must also restore the cursor.
    QVERIFY(!QGuiApplication::overrideCursor());

    // Again: the first run's application gives way to the second's.
    QVERIFY(this->detect(qPrintable(detect)));
    QCOMPARE(hostFrames(m_fixture.board(), 0x86).size(), size_t(2));
    QCOMPARE(m_view->findChild<QLineEdit *>(line)->text(), value);
}

// A refused request: the box tells why; fields and Apply buttons stay as they were.
void tst_SigDetMeasurementWidget::abortedRunLeavesRows()
{
    receive(NfcType::TypeB_106, 99);
    // The board answers the next 0x86 request with the given status, which the view treats as a
    // critical error.
    m_fixture.board().answerNextWithStatus(0x86, 0x22, 0x0007);

    ModalAnswerer answerer;
    // Without the answerer, the modal message box would block the run from finishing, and detect
    // would time out.
    answerer.press(QDialogButtonBox::Ok);
    QVERIFY(detect("typeB106Button"));
    QVERIFY(QTest::qWaitFor([&] { return answerer.done(); }, RUN_TIMEOUT_MS));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen()[0].title, QStringLiteral("Signal Detector Measurement"));
    QVERIFY2(answerer.seen()[0].text.startsWith(QStringLiteral("Critical error occured")),
             qPrintable(answerer.seen()[0].text));

    // The value received before the failed run stays, and so does its enabled Apply. Rows that had
    // no value stay empty and disabled.
    QCOMPARE(line("typeB106Line")->text(), QStringLiteral("99"));
    QVERIFY(button("applyThTypeB106Button")->isEnabled());
    QVERIFY(line("typeA106Line")->text().isEmpty());
    QVERIFY(!button("applyThTypeA106Button")->isEnabled());
    QVERIFY(m_view->isEnabled());
    QCOMPARE(kvo::model::AppModel::instance()->measurementRunning(), nullptr);
}

// QTEST_MAIN creates the application object that the widgets need and runs every private slot as a
// test.
QTEST_MAIN(tst_SigDetMeasurementWidget)
#include "tst_SigDetMeasurementWidget.moc"
