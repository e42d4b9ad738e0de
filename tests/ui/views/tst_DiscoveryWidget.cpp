/*
 * Tests the discovery view in two ways: by calling its slots with synthetic card reports, and end
 * to end with a virtual board running discovery. makeView() builds a window holding the polling
 * editor and the view in one stack and binds both to the shared project. Each case starts from
 * cleared QSettings and the polling fields reset by init(). The view reads the stored loop
 * settings when it is built, so cases that store other values build it again afterwards. Table
 * rows are compared as joined cell text, and pie charts by rendering a reference chart and
 * comparing pixels.
 */
#include "apps/Cache.h"
#include "apps/Discovery.h"
#include "apps/HipAbortException.h"
#include "config/assetsbundle.h"
#include "config/settingskeys.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/BoardIdent.h"
#include "model/KvoConfig.h"
#include "ui/editors/AppConfigPollingWidget.h"
#include "ui/plot/PieChart.h"
#include "ui/views/DiscoveryWidget.h"

#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/StatusMessageTime.h"
#include "support/ViewFixture.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <vector>

using kvo::apps::HCEEvents;
using kvo::model::CardDetail;
using kvo::model::NfcBaseType;
using kvo::model::NfcBitrate;
using kvo::model::NfcProtocolType;
using kvo::ui::CardState;
using kvo::ui::DiscoveryWidget;

namespace {

// One synthetic report handed to tagDataReceived(): the cards seen in one cycle and whether that
// cycle activated one.
struct Report
{
    std::vector<CardDetail> cards;
    bool activated = false;
};
using Reports = QList<Report>;

// The defaults show in the table as "T4T", "A" and "106 kbps" both ways, as the data rows bear
// out; other codes are cast straight into the enums, so out-of-range values reach the view
// unchanged.
CardDetail card(const char *id, uint8_t protocol = 4, uint8_t technology = 0, uint8_t piccToPcd = 0,
                uint8_t pcdToPicc = 0)
{
    CardDetail detail;
    detail.deviceId = id;
    detail.protocol = NfcProtocolType(protocol);
    detail.technology = NfcBaseType(technology);
    detail.bitratePiccToPcd = NfcBitrate(piccToPcd);
    detail.bitratePcdToPicc = NfcBitrate(pcdToPicc);
    return detail;
}

// "T4T|A|106 kbps|106 kbps|1|1|0401": the cells of one table row, in column order.
QStringList tableRows(const QTableWidget &table)
{
    QStringList rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells << (table.item(row, column) ? table.item(row, column)->text() : QStringLiteral("<none>"));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QImage render(QWidget &widget)
{
    // The image is filled white before rendering, so pixels the widget leaves unpainted are the
    // same in both images and the comparison is repeatable.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

} // namespace

// Lets QFETCH carry a list of reports as one test column.
Q_DECLARE_METATYPE(Reports)

// The discovery view with its slots driven by synthetic reports, and end to end against the
// virtual board. It sits in a window like the main window's: a status bar named "statusBar" and
// a stack of module views that holds the polling editor too.
class tst_DiscoveryWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tableColumns();
    void reportsInTable_data();
    void reportsInTable();
    void pieSlicesCentreAndHighlight();
    void storedLoops_data();
    void storedLoops();
    void cycleLimitStopsRun();
    void indefiniteRunKeepsCounting();
    void questionCancelledChangesNothing();
    void cardPicture();
    void hceStatus_data();
    void hceStatus();
    void lpcdLabel_data();
    void lpcdLabel();

    void endToEnd();
    void endToEndAbortShown();

private:
    void makeView();
    kvo::model::AppConfigPollingSetting &polling() { return *m_fixture.project().appConfigPolling(); }
    // Every lookup goes through the view by object name, so it finds the current view's child
    // after makeView() has replaced it.
    template <typename T> T *find(const char *name) { return child<T>(m_view, name); }
    QTableWidget &table() { return *find<QTableWidget>("deviceTable"); }
    kvo::ui::PieChart &pie() { return *find<kvo::ui::PieChart>("pieChart"); }
    QSpinBox &counter() { return *find<QSpinBox>("cycleCounter"); }
    // Whether the pie shows exactly these slices: drawn as a chart given them is.
    bool pieShows(const std::vector<std::pair<QString, int>> &slices);
    // Writes only the values that are valid, so an invalid QVariant leaves the setting absent and
    // the view falls back to its defaults.
    void storeLoops(const QVariant &loopForever, const QVariant &total);
    // Polls only the given technologies, without card emulation or LPCD.
    void pollOnly(bool a, bool b, bool f, bool v);

    // The project is read once, its fields reset by init(): the reader's warnings about the other
    // product line's sections would fill the log. A case that runs against the board plugs a fresh one.
    ViewFixture m_fixture;
    QMainWindow *m_window = nullptr; // owned by m_fixture
    // The stack of module views; the polling editor is kept in it so the view can connect to its
    // card mode signal.
    QStackedWidget *m_views = nullptr;
    kvo::ui::AppConfigPollingWidget *m_pollingEditor = nullptr;
    DiscoveryWidget *m_view = nullptr;
};

void tst_DiscoveryWidget::initTestCase()
{
    kvo::config::initAssetsBundle();
    QVERIFY(m_fixture.setUp());
    m_fixture.setWindowSize({700, 640});
    // As the main window binds it: the records a run sends follow the settings.
    kvo::apps::Cache::instance()->attachCacheUpdaters(&m_fixture.project());
}

void tst_DiscoveryWidget::init()
{
    // Clears stored loop settings left by earlier cases; the view reads them when it is built.
    QSettings().clear();
    pollOnly(true, true, false, false);
    // Reader application 2 is the value a start writes itself, as endToEnd shows by starting from
    // 5.
    polling().readerApplication = 2;
    // Clears the project's "updated" flag so a case can tell whether it was set.
    m_fixture.project().setProperty("updated", false);
    makeView();
}

void tst_DiscoveryWidget::cleanup()
{
    m_fixture.tearDown();
}

void tst_DiscoveryWidget::makeView()
{
    // Each call makes a new window, so a rebuilt view never shares widgets with the previous one.
    m_window = &m_fixture.newWindow();
    m_views = new QStackedWidget(m_window);
    m_window->setCentralWidget(m_views);
    m_pollingEditor = new kvo::ui::AppConfigPollingWidget(m_views);
    m_views->addWidget(m_pollingEditor);
    m_view = new DiscoveryWidget(m_views);
    m_views->addWidget(m_view);
    m_views->setCurrentWidget(m_view);
    // The editor is bound before the view so the view's setConfig() sees an editor that already
    // holds the same polling setting.
    m_pollingEditor->setSetting(m_fixture.project().appConfigPolling());
    m_view->setConfig(&m_fixture.project());
}

void tst_DiscoveryWidget::pollOnly(bool a, bool b, bool f, bool v)
{
    auto &p = polling();
    p.pollTypeA = a;
    p.pollTypeB = b;
    // F212 polling is always off here, so the pie's F slice comes only from F424.
    p.pollTypeF212 = false;
    p.pollTypeF424 = f;
    p.pollTypeV = v;
    p.listening = false;
    p.listenTypeA = false;
    p.listenTypeB = false;
    p.listenTypeF212 = false;
    p.listenTypeF424 = false;
    // Cycle 0 turns LPCD off, which lpcdLabel's last row shows hides the LPCD label.
    p.pollCycle = 0;
    p.enableLPCDNotification = false;
}

bool tst_DiscoveryWidget::pieShows(const std::vector<std::pair<QString, int>> &slices)
{
    // The reference copies size, centre count and highlight from the live chart, so the two
    // pictures can differ only in their slices.
    kvo::ui::PieChart reference;
    reference.resize(pie().size());
    reference.setData(slices);
    // The reference must be drawn from the same state as the live chart; any difference in the
    // copied values would make equal slices look unequal.
    reference.setCenterCount(pie().centerCount());
    reference.setHightlightIndex(pie().hightlightIndex());
    return render(reference) == render(pie());
}

void tst_DiscoveryWidget::storeLoops(const QVariant &loopForever, const QVariant &total)
{
    QSettings settings;
    if (loopForever.isValid())
        settings.setValue(kvo::config::DISCOVERY_LOOP_FOREVER, loopForever);
    if (total.isValid())
        settings.setValue(kvo::config::DISCOVERY_LOOPS_TOTAL, total);
}

void tst_DiscoveryWidget::tableColumns()
{
    QStringList headers;
    for (int column = 0; column < table().columnCount(); ++column)
        headers << table().horizontalHeaderItem(column)->text();
    QCOMPARE(headers, QStringList({"Protocol", "Technology", "PICC to PCD", "PCD to PICC", "# of activations",
                                   "# of discoveries", "Device ID"}));
    // With no run, only Start can be pressed.
    QVERIFY(find<QPushButton>("startButton")->isEnabled());
    QVERIFY(!find<QPushButton>("stopButton")->isEnabled());
}

void tst_DiscoveryWidget::reportsInTable_data()
{
    QTest::addColumn<Reports>("reports");
    QTest::addColumn<QStringList>("rows"); // top row first

    // The second report's new device is inserted above the first, and only the activated report
    // counts an activation: "01" shows 1 activation, "02" shows 0.
    QTest::newRow("new devices on top")
        << Reports{{{card("01")}, true}, {{card("02", 2, 1)}, false}}
        << QStringList{"T2T|B|106 kbps|106 kbps|0|1|02", "T4T|A|106 kbps|106 kbps|1|1|01"};
    // In an activated report only the first card counts the activation; the second card is
    // discovered but not activated.
    QTest::newRow("activation only for the first entry of an activated report")
        << Reports{{{card("01"), card("02")}, true}}
        << QStringList{"T4T|A|106 kbps|106 kbps|0|1|02", "T4T|A|106 kbps|106 kbps|1|1|01"};
    QTest::newRow("a report not activated adds discoveries only")
        << Reports{{{card("01")}, true}, {{card("01")}, false}, {{card("01")}, true}}
        << QStringList{"T4T|A|106 kbps|106 kbps|2|3|01"};
    QTest::newRow("one device twice in a report")
        << Reports{{{card("01"), card("01")}, true}} << QStringList{"T4T|A|106 kbps|106 kbps|1|2|01"};
    // 15 shows as "N/A"; the first known rates, 212 and 424 kbps, replace it, and the later 3/3
    // pair leaves them as they are.
    QTest::newRow("N/A replaced once, then kept") << Reports{{{card("01", 4, 0, 15, 15)}, false},
                                                             {{card("01", 4, 0, 1, 2)}, false},
                                                             {{card("01", 4, 0, 3, 3)}, false}}
                                                  << QStringList{"T4T|A|212 kbps|424 kbps|0|3|01"};
    // The protocol is kept at the highest value seen: 2 then 4 shows T4T, and the later 2 and 0 do
    // not lower it, while all four reports count as discoveries.
    QTest::newRow("protocol only moves up") << Reports{{{card("01", 2)}, false},
                                                       {{card("01", 4)}, false},
                                                       {{card("01", 2)}, false},
                                                       {{card("01", 0)}, false}}
                                            << QStringList{"T4T|A|106 kbps|106 kbps|0|4|01"};
    QTest::newRow("technology and ID never change")
        << Reports{{{card("01", 4, 0)}, false}, {{card("01", 4, 2)}, false}}
        << QStringList{"T4T|A|106 kbps|106 kbps|0|2|01"};
    QTest::newRow("the ID is compared exactly")
        << Reports{{{card("0A"), card("0a")}, false}}
        << QStringList{"T4T|A|106 kbps|106 kbps|0|1|0a", "T4T|A|106 kbps|106 kbps|0|1|0A"};
    // Two cards with empty IDs share one row, which keeps the first card's codes and counts 1
    // activation and 2 discoveries.
    QTest::newRow("an empty ID shares one row")
        << Reports{{{card(""), card("", 3, 2)}, true}} << QStringList{"T4T|A|106 kbps|106 kbps|1|2|"};
    QTest::newRow("unknown codes give empty cells")
        << Reports{{{card("01", 9, 5, 7, 9)}, true}} << QStringList{"||||1|1|01"};
    // Known codes from the first report stay when a later report brings codes the view cannot
    // name.
    QTest::newRow("unknown codes later change nothing")
        << Reports{{{card("01", 3, 2, 15, 15)}, false}, {{card("01", 9, 5, 7, 9)}, false}}
        << QStringList{"T3T|F|N/A|N/A|0|2|01"};
    QTest::newRow("an unknown protocol is passed by a known one")
        << Reports{{{card("01", 9)}, false}, {{card("01", 2)}, false}}
        << QStringList{"T2T|A|106 kbps|106 kbps|0|2|01"};
    QTest::newRow("an empty report") << Reports{{{}, true}} << QStringList{};
}

void tst_DiscoveryWidget::reportsInTable()
{
    QFETCH(Reports, reports);
    QFETCH(QStringList, rows);

    storeLoops(true, QVariant());
    // A stored loop limit would stop the run partway through a row's reports, so the view is
    // rebuilt to run without one.
    makeView(); // runs indefinitely: no report asks to stop
    for (const Report &report : reports)
        m_view->tagDataReceived(report.cards, report.activated);
    QCOMPARE(tableRows(table()), rows);
    // No cell may be editable, since the table only shows what the board reported.
    for (int row = 0; row < table().rowCount(); ++row) {
        for (int column = 0; column < table().columnCount(); ++column)
            QVERIFY(!(table().item(row, column)->flags() & Qt::ItemIsEditable));
    }
}

void tst_DiscoveryWidget::pieSlicesCentreAndHighlight()
{
    pollOnly(true, false, true, true);
    // Starting by slot alone sets no slices; only a start through the view takes them from the
    // polled technologies.
    m_view->appStarted();
    QVERIFY(pieShows({})); // no run started through the view: its slices are not set yet

    // With A, F and V polled, technology 2 is the second slice, index 1; the centre shows this
    // report's two cards.
    m_view->tagDataReceived({card("01", 4, 2), card("02", 4, 0)}, true);
    QCOMPARE(pie().centerCount(), 2);
    QCOMPARE(pie().hightlightIndex(), 1); // "F" after "A"
    QVERIFY(pieShows({{"A", 1}, {"F", 1}, {"V", 1}}));

    // Technology 4 has no slice, so the highlight stays at 1; the centre still changes to this
    // report's one card.
    m_view->tagDataReceived({card("03", 4, 4)}, true); // "Acm": no slice, the highlight stays
    QCOMPARE(pie().hightlightIndex(), 1);
    QCOMPARE(pie().centerCount(), 1);
    // Technology 3 matches the third slice, V, at index 2.
    m_view->tagDataReceived({card("04", 4, 3)}, true);
    QCOMPARE(pie().hightlightIndex(), 2);
    m_view->tagDataReceived({card("05", 4, 9)}, true); // a technology without a name
    QCOMPARE(pie().hightlightIndex(), -1);
    // A report that is not activated clears the highlight, even for a card that was highlighted
    // before.
    m_view->tagDataReceived({card("04", 4, 3)}, true);
    m_view->tagDataReceived({card("04", 4, 3)}, false);
    QCOMPARE(pie().hightlightIndex(), -1);
    m_view->tagDataReceived({card("04", 4, 3)}, true);
    // An activated but empty report clears both the centre and the highlight.
    m_view->tagDataReceived({}, true);
    QCOMPARE(pie().centerCount(), 0);
    QCOMPARE(pie().hightlightIndex(), -1);

    // Polling off with card emulation on: the chart's default slice.
    pollOnly(false, false, false, false);
    m_view->tagDataReceived({card("01")}, false);
    QVERIFY(pieShows({}));

    m_view->tagDataReceived({card("04", 4, 3)}, true);
    // Ending the run clears the highlight and the centre count.
    m_view->appDone();
    QCOMPARE(pie().hightlightIndex(), -1);
    QCOMPARE(pie().centerCount(), 0);
}

void tst_DiscoveryWidget::storedLoops_data()
{
    QTest::addColumn<QVariant>("loopForever");
    QTest::addColumn<QVariant>("total");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("shown");

    // Without stored values the spin box shows 100 and run forever is off.
    QTest::newRow("nothing stored") << QVariant() << QVariant() << false << 100;
    QTest::newRow("stored") << QVariant(true) << QVariant(25) << true << 25;
    // A total of 0, a negative one or a non-number falls back to 100.
    QTest::newRow("0") << QVariant(false) << QVariant(0) << false << 100;
    QTest::newRow("negative") << QVariant(false) << QVariant(-5) << false << 100;
    QTest::newRow("not a number") << QVariant(false) << QVariant("abc") << false << 100;
    // A stored total above the spin box's range is clamped to its maximum, 9999.
    QTest::newRow("above the spin box") << QVariant(false) << QVariant(20000) << false << 9999;
}

void tst_DiscoveryWidget::storedLoops()
{
    QFETCH(QVariant, loopForever);
    QFETCH(QVariant, total);
    QFETCH(bool, checked);
    QFETCH(int, shown);

    storeLoops(loopForever, total);
    makeView();
    QCOMPARE(find<QCheckBox>("cycleMode")->isChecked(), checked);
    QCOMPARE(counter().value(), shown);
    // Checking run forever disables the counter, since its limit does not apply.
    QCOMPARE(counter().isEnabled(), !checked);
}

void tst_DiscoveryWidget::cycleLimitStopsRun()
{
    storeLoops(false, 3);
    makeView();
    // A run started by slot turns the counter into a cycle count from 0; each report is one cycle.
    m_view->appStarted();
    QCOMPARE(counter().value(), 0); // the run's cycle count, from 0
    QVERIFY(find<QPushButton>("stopButton")->isEnabled());
    m_view->tagDataReceived({card("01")}, true);
    m_view->tagDataReceived({card("01")}, false);
    m_view->tagDataReceived({card("01")}, true);
    QVERIFY(find<QPushButton>("stopButton")->isEnabled());
    QCOMPARE(counter().value(), 2);
    // The third report reaches the stored limit of 3, so the view asks to stop and disables Stop;
    // "02" comes in new on top as the first card, with 1 activation.
    m_view->tagDataReceived({card("02"), card("01")}, true);
    QVERIFY(!find<QPushButton>("stopButton")->isEnabled()); // the third cycle asked to stop
    QCOMPARE(counter().value(), 3);
    // "01" counts 2 activations, as first card of reports 1 and 3, and 4 discoveries, one in each
    // report.
    QCOMPARE(tableRows(table()),
             QStringList({"T4T|A|106 kbps|106 kbps|1|1|02", "T4T|A|106 kbps|106 kbps|2|4|01"}));
    QVERIFY(!QGuiApplication::overrideCursor()); // nothing ran, nothing to wait for

    m_view->appDone();
    QCOMPARE(counter().value(), 3); // the stored total again
    // After the run the counter goes back to a limit of at least 1.
    QCOMPARE(counter().minimum(), 1);
    QVERIFY(counter().isEnabled());
    QVERIFY(find<QPushButton>("startButton")->isEnabled());
    QCOMPARE(table().rowCount(), 2); // kept until the next start
}

void tst_DiscoveryWidget::indefiniteRunKeepsCounting()
{
    // The stored total of 1 comes back after the run even though the run counted 3 cycles past it.
    storeLoops(true, 1);
    makeView();
    QVERIFY(!counter().isEnabled());
    m_view->appStarted();
    for (int i = 0; i < 3; ++i)
        m_view->tagDataReceived({card("01")}, true);
    QCOMPARE(counter().value(), 3);
    QVERIFY(find<QPushButton>("stopButton")->isEnabled());
    m_view->appDone();
    QCOMPARE(counter().value(), 1);
    QVERIFY(!counter().isEnabled());
}

void tst_DiscoveryWidget::questionCancelledChangesNothing()
{
    // Plugs in a fresh board so that a start can reach the question box.
    QVERIFY(m_fixture.replug());
    pollOnly(false, false, false, false);
    polling().readerApplication = 4;
    storeLoops(false, 7);
    makeView();
    // Puts a row in the table to show that a cancelled start does not clear it.
    m_view->tagDataReceived({card("01")}, false);
    // Checked only in the widget; the stored value below shows it is not written on a cancelled
    // start.
    find<QCheckBox>("cycleMode")->setChecked(true);
    m_fixture.project().setProperty("updated", false);

    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Cancel);
    m_view->startDiscovery();
    // The answerer's errors explain why no box was answered when none appeared.
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    const SeenModal &box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("No polling or listening enabled"));
    QCOMPARE(box.text,
             QStringLiteral("No polling or listening types in Application Configuration are enabled, thus "
                            "no NFC activity will be performed!\n\nDo You want to continue?"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    // The box has no parent window.
    QVERIFY(!box.parent);

    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(table().rowCount(), 1);
    // Cancelling keeps the stored loop mode, the reader application, the project's updated flag
    // and the table, and starts no measurement.
    QCOMPARE(QSettings().value(kvo::config::DISCOVERY_LOOP_FOREVER).toBool(), false);
    QCOMPARE(polling().readerApplication, 4);
    QCOMPARE(m_fixture.project().property("updated").toBool(), false);
    QVERIFY(find<QPushButton>("startButton")->isEnabled());
    QVERIFY(find<QCheckBox>("cycleMode")->isEnabled());
    QVERIFY(!kvo::model::AppModel::instance()->measurementRunning());
}

void tst_DiscoveryWidget::cardPicture()
{
    const QImage inactive = QPixmap(QStringLiteral(":/HCE_symbol_inactive.png")).toImage();
    const QImage active = QPixmap(QStringLiteral(":/HCE_symbol_active.png")).toImage();
    QVERIFY(!inactive.isNull() && !active.isNull());
    QLabel &cardLabel = *find<QLabel>("card");

    // Bound without card emulation.
    QCOMPARE(m_view->cardState(), CardState::EmulationOff);
    // Without card emulation, the picture is the inactive symbol at its smaller maximum size.
    QCOMPARE(cardLabel.pixmap().toImage(), inactive);
    QCOMPARE(cardLabel.maximumSize(), QSize(180, 117));

    // The polling editor's signal, still connected once after binding again.
    m_view->setConfig(&m_fixture.project());
    emit m_pollingEditor->cardModeSettingChanged(true);
    QCOMPARE(m_view->cardState(), CardState::EmulationOn);
    QCOMPARE(cardLabel.pixmap().toImage(), active);
    QCOMPARE(cardLabel.maximumSize(), QSize(180, 117));

    m_view->updateHceStatus(HCEEvents::CardActivated);
    QCOMPARE(m_view->cardState(), CardState::Active);
    QCOMPARE(cardLabel.pixmap().toImage(), active);
    // An activated card keeps the active symbol but enlarges the label from 180×117 to 196×128.
    QCOMPARE(cardLabel.maximumSize(), QSize(196, 128));

    // The end of a run and a new binding follow the configuration.
    polling().listening = true;
    polling().listenTypeF212 = true;
    // appDone() works the state out again from the configuration: with listening on for F212 the
    // card goes back to EmulationOn.
    m_view->appDone();
    QCOMPARE(m_view->cardState(), CardState::EmulationOn);
    polling().listenTypeF212 = false;
    // With no listen type left, binding again gives EmulationOff.
    m_view->setConfig(&m_fixture.project());
    QCOMPARE(m_view->cardState(), CardState::EmulationOff);
    QCOMPARE(cardLabel.pixmap().toImage(), inactive);
}

void tst_DiscoveryWidget::hceStatus_data()
{
    QTest::addColumn<int>("event");
    QTest::addColumn<CardState>("state");
    QTest::addColumn<QString>("message");

    // Event 0 and the unknown event 7 leave the state unchanged and show no message; only events 3
    // and 4 make the card Active.
    QTest::newRow("none") << 0 << CardState::EmulationOn << QString();
    QTest::newRow("field detected") << 1 << CardState::EmulationOn << "External RF-Field Detected";
    QTest::newRow("field removed") << 2 << CardState::EmulationOn << "External RF-Field Removed";
    QTest::newRow("card activated") << 3 << CardState::Active << "Card Activated";
    QTest::newRow("data exchange") << 4 << CardState::Active << "Data Exchange...";
    QTest::newRow("card deactivated") << 5 << CardState::EmulationOn << "Card Deactivated";
    QTest::newRow("error") << 6 << CardState::EmulationOn << "HCE error...";
    QTest::newRow("unknown") << 7 << CardState::EmulationOn << QString();
}

void tst_DiscoveryWidget::hceStatus()
{
    QFETCH(int, event);
    QFETCH(CardState, state);
    QFETCH(QString, message);

    // Cleared first so an event that shows no message leaves the status bar empty.
    m_window->statusBar()->clearMessage();
    m_view->updateHceStatus(HCEEvents(event));
    QCOMPARE(m_view->cardState(), state);
    QCOMPARE(m_window->statusBar()->currentMessage(), message);
    if (HCEEvents(event) == HCEEvents::CardActivated) { // one text's time is enough to show
        // For Card Activated, the message must stay up for at least 1000 ms; the helper's text,
        // empty on success, tells what went wrong.
        const QString how = messageGoesAfter(m_window->statusBar(), 1000);
        QVERIFY2(how.isEmpty(), qPrintable(how));
    }
}

void tst_DiscoveryWidget::lpcdLabel_data()
{
    QTest::addColumn<int>("pollCycle");
    QTest::addColumn<bool>("notifications");
    QTest::addColumn<bool>("shown");

    QTest::newRow("LPCD with notifications") << 1 << true << true;
    // Any cycle value other than 0 turns LPCD on; the label appears only when notifications are
    // enabled too.
    QTest::newRow("LPCD every 3rd cycle with notifications") << 3 << true << true;
    QTest::newRow("LPCD without notifications") << 1 << false << false;
    QTest::newRow("no LPCD") << 0 << true << false;
}

void tst_DiscoveryWidget::lpcdLabel()
{
    QFETCH(int, pollCycle);
    QFETCH(bool, notifications);
    QFETCH(bool, shown);

    polling().pollCycle = uint8_t(pollCycle);
    polling().enableLPCDNotification = notifications;
    const QString text = QStringLiteral("LPCD Notifications: %1");
    const auto labels = [this, &text] {
        QList<QLabel *> found;
        for (QLabel *label : m_window->statusBar()->findChildren<QLabel *>()) {
            // text.left(20) is "LPCD Notifications: ", the template without its placeholder, so a
            // label matches whatever count it shows.
            if (label->text().startsWith(text.left(20)))
                found << label;
        }
        return found;
    };

    m_view->appStarted();
    QCOMPARE(labels().size(), shown ? 1 : 0);
    m_view->lpcdNotificationCountUpdated(255);
    if (shown) {
        QLabel *label = labels().first();
        // 255 is shown as is, the counter's top value according to the tooltip.
        QCOMPARE(label->text(), text.arg(255));
        QCOMPARE(label->toolTip(),
                 QStringLiteral("Number of wake-ups happened in LPCD mode before a successful "
                                "activation. The counter stops counting at 255."));
    }
    m_view->appDone();
    // Deferred deletions are carried out so a label removed at the end of the run is really gone
    // before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(labels().isEmpty());
    // The count arrives after the label is gone and must be ignored without a crash.
    m_view->lpcdNotificationCountUpdated(3); // no label: nothing happens
}

void tst_DiscoveryWidget::endToEnd()
{
    // A fresh board, so engine settings and tags from earlier cases do not carry over.
    QVERIFY(m_fixture.replug());
    auto settings = m_fixture.board().engineSettings();
    // 100 ms discovery cycles and an external reader pausing 100 ms keep reports and card
    // emulation events coming fast enough for the timeouts.
    settings.discovery.cycle = std::chrono::milliseconds(100);
    settings.externalReader.on = true; // a reader in front of the emulated card
    settings.externalReader.pause = std::chrono::milliseconds(100);
    m_fixture.board().setEngineSettings(settings);
    kvo::vboard::VirtualTag typeA;
    typeA.uid = {0x04, 0xA1, 0x0B, 0xFF};
    kvo::vboard::VirtualTag typeB;
    typeB.uid = {0x1B, 0x2C, 0x3D, 0x4E};
    typeB.technology = 1;
    kvo::vboard::VirtualTag typeF;
    typeF.uid = {0x01, 0x2E, 0x3C, 0x4D, 0x5E, 0x6F, 0x70, 0x81};
    typeF.protocol = 3;
    typeF.technology = 2;
    typeF.bitRatePiccToPcd = 1;
    typeF.bitRatePcdToPicc = 1;
    // Three tags, one each of technology A, B and F, each of which must be accepted by the board.
    for (const auto &tag : {typeA, typeB, typeF})
        QVERIFY(m_fixture.board().presentTag(tag));
    storeLoops(true, 100);
    pollOnly(true, true, true, false);
    polling().pollCycle = 1;
    polling().enableLPCDNotification = true;
    polling().listening = true;
    polling().listenTypeA = true;
    // Set to 5 so the check after the start shows the view writes 2 itself.
    polling().readerApplication = 5;
    makeView();
    m_window->show();
    QVERIFY(saveShot(m_window, QStringLiteral("discovery-idle")));
    QCOMPARE(m_view->cardState(), CardState::EmulationOn);

    m_view->startDiscovery();
    // The start sets reader application 2 at once and registers the view as the running
    // measurement.
    QCOMPARE(polling().readerApplication, 2);
    QCOMPARE(kvo::model::AppModel::instance()->measurementRunning(), m_view);
    QTRY_VERIFY_WITH_TIMEOUT(find<QPushButton>("stopButton")->isEnabled(), RUN_TIMEOUT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(table().rowCount(), 3, RUN_TIMEOUT_MS);
    QCOMPARE(m_fixture.board().runningApplication(), uint8_t(2));
    const auto pollingRecord = m_fixture.board().lastRecord(0x9D);
    QVERIFY(pollingRecord.has_value());
    // The last record the board received for 0x9D must carry that same 2 in its first byte.
    QCOMPARE(pollingRecord->at(0), uint8_t(2));
    QStringList ids;
    for (int row = 0; row < 3; ++row)
        ids << table().item(row, 6)->text() + QLatin1Char(' ') + table().item(row, 1)->text();
    // The table's row order depends on which card the board reports first, so IDs and technologies
    // are sorted before comparing.
    ids.sort();
    // Each ID is the tag's UID bytes as uppercase hex, followed by its technology letter.
    QCOMPARE(ids, QStringList({"012E3C4D5E6F7081 F", "04A10BFF A", "1B2C3D4E B"}));
    QTRY_COMPARE_WITH_TIMEOUT(pie().centerCount(), 3, RUN_TIMEOUT_MS);
    QCOMPARE(pie().hightlightIndex(), 0); // the first card of each cycle is the type A one
    QVERIFY(pieShows({{"A", 1}, {"B", 1}, {"F", 1}}));
    const auto lpcdLabel = [this] {
        for (QLabel *label : m_window->statusBar()->findChildren<QLabel *>()) {
            if (label->text().startsWith(QStringLiteral("LPCD Notifications: ")))
                return label;
        }
        return static_cast<QLabel *>(nullptr);
    };
    // Polling cycle 1 with notifications on puts the LPCD label in the status bar during the run.
    QVERIFY(lpcdLabel());
    // The external reader activates the emulated card within the run.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->cardState() == CardState::Active, RUN_TIMEOUT_MS);
    QVERIFY(saveShot(m_window, QStringLiteral("discovery-running")));

    // Stopping ends the board's application, frees the measurement slot and keeps the table, and
    // the card goes back to emulation on.
    m_view->stopApp();
    QTRY_VERIFY_WITH_TIMEOUT(find<QPushButton>("startButton")->isEnabled(), RUN_TIMEOUT_MS);
    QCOMPARE(m_fixture.board().runningApplication(), uint8_t(0));
    QVERIFY(!kvo::model::AppModel::instance()->measurementRunning());
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(table().rowCount(), 3);
    QCOMPARE(m_view->cardState(), CardState::EmulationOn);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!lpcdLabel());
}

void tst_DiscoveryWidget::endToEndAbortShown()
{
    QVERIFY(m_fixture.replug());
    makeView();

    m_view->startDiscovery();
    QTRY_VERIFY_WITH_TIMEOUT(find<QPushButton>("stopButton")->isEnabled(), RUN_TIMEOUT_MS);
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    // A two-byte HCE notification cannot be parsed, which ends the run with an error box.
    m_fixture.board().injectEvent(kvo::apps::Discovery::EVT_HCE_NTF, {1, 2}); // corrupt: ends the run
    QTRY_VERIFY_WITH_TIMEOUT(answerer.done(), RUN_TIMEOUT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(find<QPushButton>("startButton")->isEnabled(), RUN_TIMEOUT_MS);
    const SeenModal &box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("Discovery"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    // The box text is compared with the message of a communication error abort built the same way,
    // so it follows any change to that message.
    QCOMPARE(box.text, QString::fromUtf8(kvo::apps::HipAbortException(
                                             kvo::apps::HipAbortStatus::CommunicationError,
                                             kvo::hip::StatusCode::gui(kvo::hip::SUCCESS), QString())
                                             .what()));
    QVERIFY(
        box.text.startsWith(QStringLiteral("Communication error, please ensure using the correct device!")));
    // After the abort Stop is disabled and no measurement is left running.
    QVERIFY(!find<QPushButton>("stopButton")->isEnabled());
    QVERIFY(!kvo::model::AppModel::instance()->measurementRunning());
}

QTEST_MAIN(tst_DiscoveryWidget)
#include "tst_DiscoveryWidget.moc"
