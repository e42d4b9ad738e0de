/*
 * Qt Test cases that drive the polling page, AppConfigPollingWidget, against an
 * AppConfigPollingSetting owned by a KvoConfig that is made fresh for each case. They check the
 * page's controls, what the page writes into the setting, the project's updated flag and the
 * generated code snippet. Most cases follow one order: set fields on the setting, bind the page
 * with setSetting, act on controls found by form name, then compare the read-only code view with
 * generateInitCodeSnippet of the same setting. Binding is when the page fills its controls, so a
 * field changed after bind() is not shown.
 */
#include "EditorFixtures.h"

#include "model/EditedProject.h"

#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/CodeGenPolling.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/TypeNames.h"
#include "ui/editors/AppConfigPollingWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kvo::model;
using kvo::ui::AppConfigPollingWidget;

// The polling page against a configuration of its own: the selectors, the enabling rules, what
// binding writes, the edits, card mode and the snippet. Controls are found by their form names.
class tst_AppConfigPollingWidget : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function, so no case sees another's configuration or
    // page state.
    void init();

    void selectorEntries_data();
    void selectorEntries();
    void form();
    void defaultProjectBindsClean();
    void discoveryLoop_data();
    void discoveryLoop();
    void storedNthCycleKept();
    void idleMinimumWithLpcd_data();
    void idleMinimumWithLpcd();
    void regularIdleZeroAfterLpcdProject();
    void wakeUpSourcesNeedIdleTime();
    void lowPowerFieldDetector_data();
    void lowPowerFieldDetector();
    void technologySpinBoxes_data();
    void technologySpinBoxes();
    void typeFExclusiveOnClickOnly();
    void cardMode();
    void cardModeWithoutListenType();
    void pollMode_data();
    void pollMode();
    void unknownPollModeShowsNoEntry();
    void bitRateSelectors_data();
    void bitRateSelectors();
    void indexOutsideSelectorHeld();
    void clampedValueWrittenBack_data();
    void clampedValueWrittenBack();
    void oneRefreshAfterBindingTwice();
    void clipboardFollowsEdits();
    void editsWithoutSettings();
    void screenshots();

private:
    // The same object the page is bound to, so the cases set fields here before bind() and read
    // the page's writes back from it.
    AppConfigPollingSetting *setting() const { return m_config->appConfigPolling(); }
    void bind() { m_page->setSetting(setting()); }
    // Goes through namedChild, so a misspelt form name stops the whole program instead of failing
    // one case.
    template <typename T> T *child(const QString &name) const { return namedChild<T>(*m_page, name); }
    QCheckBox *box(const QString &name) const { return child<QCheckBox>(name); }
    QSpinBox *spin(const QString &name) const { return child<QSpinBox>(name); }
    QComboBox *combo(const QString &name) const { return child<QComboBox>(name); }
    // What the page shows; cases compare it with snippetOf to prove the view follows the model
    // after each edit.
    QString code() const { return child<QPlainTextEdit>("code")->toPlainText(); }

    // Owns the polling setting the page edits; replaced by init for each case, and reset early in
    // editsWithoutSettings to leave the page bound to nothing.
    std::unique_ptr<KvoConfig> m_config;
    std::unique_ptr<AppConfigPollingWidget> m_page;
};

namespace {

// The expected snippet: the generator's UTF-8 bytes turned into a QString, so it compares directly
// with code() and the clipboard text.
QString snippetOf(const AppConfigPollingSetting &setting)
{
    return QString::fromUtf8(generateInitCodeSnippet(setting));
}

} // namespace

void tst_AppConfigPollingWidget::init()
{
    // The old page goes first, so it is never alive while the configuration it may be bound to is
    // replaced.
    m_page.reset();
    m_config = std::make_unique<KvoConfig>();
    m_page = std::make_unique<AppConfigPollingWidget>();
}

// Eight rows, each a selector's form name with its entries in display order.
void tst_AppConfigPollingWidget::selectorEntries_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("discovery loop") << "comboDiscoveryLoop"
                                    << QStringList{"Regular", "Low-Power Card Detection (LPCD)",
                                                   "LPCD with every n-th Cycle Regular Polling"};
    QTest::newRow("poll mode") << "comboPollMode"
                               << QStringList{"Automatic", "NFC Forum", "EMVCo", "ISO", "Continuous Wave"};
    QTest::newRow("bail-out") << "comboBailOut"
                              << QStringList{"No Bail-out", "After Type A", "After Type B", "After Type F"};
    QTest::newRow("ISO-DEP bit rate")
        << "comboIsoDepBitrate" << QStringList{"Standard (106k)", "Maximum", "212k", "424k", "848k"};
    QTest::newRow("NFC-DEP bit rate")
        << "comboNfcDepBitrate" << QStringList{"Standard (106k)", "Maximum", "212k", "424k"};
    QTest::newRow("ACM bit rate") << "comboAcmBitrate" << QStringList{"Standard (106k)", "212k", "424k"};
    QTest::newRow("listen as ISO-DEP")
        << "comboListenIsoDep" << QStringList{"Deactivated", "T4A Tag", "T4B Tag", "T4A and T4B Tag"};
    QTest::newRow("listen as NFC-DEP")
        << "comboListenNfcDep" << QStringList{"Deactivated", "NFC-A", "NFC-F", "NFC-A and NFC-F"};
}

// The entry's position is what is stored, so the order matters as much as the texts.
void tst_AppConfigPollingWidget::selectorEntries()
{
    QFETCH(QString, selector);
    QFETCH(QStringList, entries);
    const QComboBox *list = combo(selector);
    QStringList shown;
    // Collects the texts by index, so a swapped pair fails the comparison as surely as a wrong
    // text.
    for (int i = 0; i < list->count(); ++i)
        shown << list->itemText(i);
    QCOMPARE(shown, entries);
    // Filling the poll modes stores nothing, so no entry carries data either.
    QVERIFY(!list->itemData(0).isValid());
}

void tst_AppConfigPollingWidget::form()
{
    // Shown first because isVisible is only true once the window is shown, while isHidden reports
    // explicit hiding either way.
    m_page->show();
    QVERIFY(box("chkEnableAcm")->isHidden());
    QVERIFY(child<QLabel>("labelAcmBitrate")->isHidden());
    QVERIFY(combo("comboAcmBitrate")->isHidden());
    QVERIFY(box("chkPollTypeA")->isVisible());

    const QString wakeUp = "This setting requires a non-zero \"Idle Time\"";
    for (const char *name : {"chkWakeUpTimer", "chkWakeUpHif", "chkWakeUpGpio"})
        QCOMPARE(box(name)->toolTip(), wakeUp);
    QCOMPARE(
        spin("sbIdleTime")->toolTip(),
        "SDK expects the idle time value in milliseconds\nIf LPCD is enabled, setting to 0 is not permitted");
    // Exact texts, including the trailing space after Type A and its absence after Type B.
    QCOMPARE(box("chkPollTypeA")->text(), "Type A polling at ");
    QCOMPARE(box("chkPollTypeB")->text(), "Type B polling at");
    QCOMPARE(spin("sbIdleTime")->maximum(), 9999);
    QCOMPARE(spin("sbDeviceLimitV")->maximum(), 50);
    QCOMPARE(spin("sbDeviceLimitV")->value(), 50);
    QCOMPARE(spin("sbDeviceLimitA")->maximum(), 5);
    QCOMPARE(spin("sbPollFreqF")->maximum(), 255);
    QCOMPARE(spin("sbNthCycle")->minimum(), 2);
    QCOMPARE(spin("sbNthCycle")->maximum(), 255);
    QVERIFY(spin("sbNthCycle")->alignment() & Qt::AlignRight);
    QVERIFY(child<QPlainTextEdit>("code")->isReadOnly());
}

// Binding the built-in default project must neither mark it updated, change what it saves, nor
// emit settingsUpdated; the spy exists before the bind so any emit during the fill counts.
void tst_AppConfigPollingWidget::defaultProjectBindsClean()
{
    const std::unique_ptr<KvoConfig> project = loadDefaultProject();
    QVERIFY(project);
    QVERIFY(!project->updated());
    const QByteArray before = savedJson(*project);
    QSignalSpy changes(project->appConfigPolling(), &AppConfigPollingSetting::settingsUpdated);

    m_page->setSetting(project->appConfigPolling());
    QVERIFY(!project->updated());
    QCOMPARE(savedJson(*project), before);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(code(), snippetOf(*project->appConfigPolling()));
    QCOMPARE(combo("comboPollMode")->currentText(), "Automatic");
    QCOMPARE(spin("sbIdleTime")->value(), 100);
    // The page is destroyed while the local project it is bound to still exists.
    m_page.reset();
}

// The rows encode the discovery loop in pollCycle: 0 is Regular, 1 is LPCD, and 2 or more is the
// n-th-cycle entry with that n, as storedNthCycleKept shows for 7. Choosing the n-th-cycle entry
// from Regular stores the spin box's minimum 2, and only LPCD loops raise the idle-time minimum to
// 1.
void tst_AppConfigPollingWidget::discoveryLoop_data()
{
    QTest::addColumn<int>("storedBefore");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("cycleShown");
    QTest::addColumn<bool>("cycleEnabled");
    QTest::addColumn<int>("idleMinimum");

    QTest::newRow("regular from n-th cycle") << 9 << 0 << 0 << 2 << false << 0;
    QTest::newRow("LPCD from regular") << 0 << 1 << 1 << 2 << false << 1;
    QTest::newRow("n-th cycle from regular") << 0 << 2 << 2 << 2 << true << 1;
    QTest::newRow("regular from LPCD") << 1 << 0 << 0 << 2 << false << 0;
}

void tst_AppConfigPollingWidget::discoveryLoop()
{
    QFETCH(int, storedBefore);
    QFETCH(int, entry);
    QFETCH(int, stored);
    QFETCH(int, cycleShown);
    QFETCH(bool, cycleEnabled);
    QFETCH(int, idleMinimum);

    setting()->pollCycle = static_cast<uint8_t>(storedBefore);
    // An idle time of 10 is above any minimum, so switching loops never clamps it and only the
    // loop is under test.
    setting()->pollIdleTime = 10;
    bind();
    combo("comboDiscoveryLoop")->setCurrentIndex(entry);

    QCOMPARE(int(setting()->pollCycle), stored);
    QCOMPARE(spin("sbNthCycle")->value(), cycleShown);
    QCOMPARE(spin("sbNthCycle")->isEnabled(), cycleEnabled);
    QCOMPARE(child<QLabel>("labelNthCycle")->isEnabled(), cycleEnabled);
    QCOMPARE(spin("sbIdleTime")->minimum(), idleMinimum);
    // The LPCD notification box is usable for both non-regular loops and disabled for Regular.
    QCOMPARE(box("chkLpcdNotification")->isEnabled(), stored != 0);
    QCOMPARE(code(), snippetOf(*setting()));

    // The cycle spin box stores only while the n-th-cycle entry is shown.
    spin("sbNthCycle")->setValue(17);
    // Worked: "n-th cycle from regular" stores 17, while "LPCD from regular" keeps 1 and both
    // regular rows keep 0.
    QCOMPARE(int(setting()->pollCycle), entry == 2 ? 17 : stored);
}

// Binding pollCycle 7 selects the n-th-cycle entry and shows 7 without writing, so the project
// stays not updated.
void tst_AppConfigPollingWidget::storedNthCycleKept()
{
    setting()->pollCycle = 7;
    setting()->pollIdleTime = 10;
    bind();
    QCOMPARE(combo("comboDiscoveryLoop")->currentIndex(), 2);
    QCOMPARE(spin("sbNthCycle")->value(), 7);
    QVERIFY(spin("sbNthCycle")->isEnabled());
    QCOMPARE(int(setting()->pollCycle), 7);
    QVERIFY(!m_config->updated());
}

// Two ways to reach an LPCD loop with idle time 0: bound from the project, or chosen on the page.
void tst_AppConfigPollingWidget::idleMinimumWithLpcd_data()
{
    QTest::addColumn<bool>("lpcdInProject");
    QTest::newRow("project with LPCD bound") << true;
    QTest::newRow("user chooses LPCD") << false;
}

// An LPCD loop cannot have an idle time of 0: 1 is shown and stored.
void tst_AppConfigPollingWidget::idleMinimumWithLpcd()
{
    QFETCH(bool, lpcdInProject);
    setting()->pollIdleTime = 0;
    setting()->pollCycle = lpcdInProject ? 1 : 0;
    bind();
    // Under Regular the box accepts 0; choosing LPCD raises the minimum and the clamp writes 1. In
    // the project row it is the bind itself that writes 1 and marks the project updated.
    if (!lpcdInProject) {
        QCOMPARE(spin("sbIdleTime")->value(), 0);
        combo("comboDiscoveryLoop")->setCurrentIndex(1);
    }
    QCOMPARE(spin("sbIdleTime")->value(), 1);
    QCOMPARE(setting()->pollIdleTime, 1);
    QVERIFY(m_config->updated());
    QCOMPARE(code(), snippetOf(*setting()));

    // QSpinBox clamps a set value into its range, so 0 becomes 1 and the stored value stays 1.
    spin("sbIdleTime")->setValue(0);
    QCOMPARE(spin("sbIdleTime")->value(), 1);
    QCOMPARE(setting()->pollIdleTime, 1);
}

// The minimum of 1 left by an LPCD binding must not clamp the next project's 0: the regular
// project shows 0, keeps 0 and stays not updated.
void tst_AppConfigPollingWidget::regularIdleZeroAfterLpcdProject()
{
    setting()->pollCycle = 1;
    setting()->pollIdleTime = 200;
    bind();
    QCOMPARE(spin("sbIdleTime")->minimum(), 1);

    KvoConfig regular;
    regular.appConfigPolling()->pollIdleTime = 0;
    m_page->setSetting(regular.appConfigPolling());
    QCOMPARE(spin("sbIdleTime")->value(), 0);
    QCOMPARE(regular.appConfigPolling()->pollIdleTime, 0);
    QCOMPARE(combo("comboDiscoveryLoop")->currentIndex(), 0);
    QVERIFY(!regular.updated());

    // And back: the LPCD project keeps its own idle time.
    m_page->setSetting(setting());
    QCOMPARE(spin("sbIdleTime")->value(), 200);
    QCOMPARE(setting()->pollIdleTime, 200);
    QVERIFY(!m_config->updated());
    m_page.reset();
}

// Without idle time the wake-up boxes are disabled yet keep their checks and stored flags; the
// snippet drops the timer wake-up line until idle time is non-zero again.
void tst_AppConfigPollingWidget::wakeUpSourcesNeedIdleTime()
{
    const QStringList sources{"chkWakeUpTimer", "chkWakeUpHif", "chkWakeUpGpio"};
    setting()->pollIdleTime = 100;
    setting()->wakeUpTimer = setting()->wakeUpHIF = setting()->wakeUpByGpio = true;
    bind();
    for (const QString &name : sources)
        QVERIFY2(box(name)->isEnabled() && box(name)->isChecked(), qPrintable(name));

    spin("sbIdleTime")->setValue(0);
    QCOMPARE(setting()->pollIdleTime, 0);
    for (const QString &name : sources)
        QVERIFY2(!box(name)->isEnabled() && box(name)->isChecked(), qPrintable(name));
    QVERIFY(setting()->wakeUpTimer && setting()->wakeUpHIF && setting()->wakeUpByGpio);
    QVERIFY(!code().contains("EnableWuByTimer"));

    spin("sbIdleTime")->setValue(5);
    for (const QString &name : sources)
        QVERIFY2(box(name)->isEnabled(), qPrintable(name));
    QVERIFY(code().contains("StandbyCfg.EnableWuByTimer = 1U;"));
}

// The rows spell the rule for the low-power field detector box: it needs listening and a listen
// type, and while type A polling is on, a non-zero idle time as well.
void tst_AppConfigPollingWidget::lowPowerFieldDetector_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("listenTypeB");
    QTest::addColumn<bool>("pollTypeA");
    QTest::addColumn<int>("idleTime");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("card mode, nothing polled, idle 0") << true << true << false << 0 << true;
    QTest::newRow("card mode, A polled, idle 0") << true << true << true << 0 << false;
    QTest::newRow("card mode, A polled, idle 100") << true << true << true << 100 << true;
    QTest::newRow("card mode without listen type") << true << false << false << 100 << false;
    QTest::newRow("listen type without card mode") << false << true << false << 100 << false;
}

void tst_AppConfigPollingWidget::lowPowerFieldDetector()
{
    QFETCH(bool, listening);
    QFETCH(bool, listenTypeB);
    QFETCH(bool, pollTypeA);
    QFETCH(int, idleTime);
    QFETCH(bool, enabled);

    setting()->listening = listening;
    setting()->listenTypeB = listenTypeB;
    setting()->pollTypeA = pollTypeA;
    setting()->pollIdleTime = idleTime;
    // Stored as checked in every row, so the case also shows the check survives while the box is
    // disabled.
    setting()->wakeUpLPFD = true;
    bind();
    QCOMPARE(box("chkWakeUpLpfd")->isEnabled(), enabled);
    QVERIFY(box("chkWakeUpLpfd")->isChecked());
}

// Both F rows share the F spin boxes, hence the same suffix.
void tst_AppConfigPollingWidget::technologySpinBoxes_data()
{
    QTest::addColumn<QString>("technology");
    QTest::addColumn<QString>("row"); // suffix of its spin boxes
    QTest::newRow("A") << "chkPollTypeA"
                       << "A";
    QTest::newRow("B") << "chkPollTypeB"
                       << "B";
    QTest::newRow("F 212") << "chkPollTypeF212"
                           << "F";
    QTest::newRow("F 424") << "chkPollTypeF424"
                           << "F";
    QTest::newRow("V") << "chkPollTypeV"
                       << "V";
}

// Clicking a technology must enable its own frequency and device-limit boxes and no others; the
// values 255 and 3 must then appear as lines such as "PollTypeAPollFrequency = 255U;".
void tst_AppConfigPollingWidget::technologySpinBoxes()
{
    QFETCH(QString, technology);
    QFETCH(QString, row);
    bind();
    box(technology)->click();
    for (const QString other : {"A", "B", "F", "V"}) {
        QCOMPARE(spin("sbPollFreq" + other)->isEnabled(), other == row);
        QCOMPARE(spin("sbDeviceLimit" + other)->isEnabled(), other == row);
    }
    spin("sbPollFreq" + row)->setValue(255);
    spin("sbDeviceLimit" + row)->setValue(3);
    QVERIFY(code().contains("PollType" + row + "PollFrequency = 255U;"));
    QVERIFY(code().contains("PollType" + row + "DeviceLimit = 3U;"));
}

// The exclusivity rides on clicked, which QAbstractButton::click emits and setChecked does not, so
// the fill can leave both F types set.
void tst_AppConfigPollingWidget::typeFExclusiveOnClickOnly()
{
    // Filling from the settings is no click: both stay checked.
    setting()->pollTypeF212 = true;
    setting()->pollTypeF424 = true;
    bind();
    QVERIFY(box("chkPollTypeF212")->isChecked());
    QVERIFY(box("chkPollTypeF424")->isChecked());
    QVERIFY(!m_config->updated());

    // Unchecking one leaves the other.
    box("chkPollTypeF212")->click();
    QVERIFY(!setting()->pollTypeF212);
    QVERIFY(setting()->pollTypeF424);
    QVERIFY(box("chkPollTypeF424")->isChecked());
    QVERIFY(spin("sbPollFreqF")->isEnabled());

    // Checking one clears the other, box and field.
    box("chkPollTypeF212")->click();
    QVERIFY(setting()->pollTypeF212);
    QVERIFY(!setting()->pollTypeF424);
    QVERIFY(!box("chkPollTypeF424")->isChecked());
    box("chkPollTypeF424")->click();
    QVERIFY(setting()->pollTypeF424);
    QVERIFY(!setting()->pollTypeF212);
    QVERIFY(!box("chkPollTypeF212")->isChecked());
    QVERIFY(spin("sbDeviceLimitF")->isEnabled());
    QCOMPARE(code(), snippetOf(*setting()));

    // Unchecking the last F type disables the shared F boxes.
    box("chkPollTypeF424")->click();
    QVERIFY(!spin("sbPollFreqF")->isEnabled());
    QVERIFY(!spin("sbDeviceLimitF")->isEnabled());
}

// In every report here the argument is true exactly when listening is on and some listen type is
// set: off gives false, on again with type B gives true, dropping B gives false, adding F424 gives
// true.
void tst_AppConfigPollingWidget::cardMode()
{
    setting()->listening = true;
    setting()->listenTypeB = true;
    // A non-zero index, so the selector can be checked to keep it while disabled.
    setting()->listenIsoDepIdx = 2;
    bind();
    const QStringList row{"chkListenTypeA", "chkListenTypeB", "chkListenTypeF212", "chkListenTypeF424",
                          "chkListenRfNtf"};
    const QStringList selectors{"comboListenIsoDep", "comboListenNfcDep"};
    for (const QString &name : row)
        QVERIFY2(box(name)->isEnabled(), qPrintable(name));

    // Made after the bind, so reports sent while filling are not counted.
    QSignalSpy reports(m_page.get(), &AppConfigPollingWidget::cardModeSettingChanged);
    box("chkListening")->setChecked(false);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0).at(0).toBool(), false);
    QVERIFY(!setting()->listening);
    for (const QString &name : row)
        QVERIFY2(!box(name)->isEnabled(), qPrintable(name));
    for (const QString &name : selectors)
        QVERIFY2(!combo(name)->isEnabled(), qPrintable(name));
    // Values stay.
    QVERIFY(box("chkListenTypeB")->isChecked());
    QVERIFY(setting()->listenTypeB);
    QCOMPARE(combo("comboListenIsoDep")->currentIndex(), 2);
    // With listening off, the snippet has no listen lines at all.
    QVERIFY(!code().contains("ListenMode"));

    box("chkListening")->setChecked(true);
    QCOMPARE(reports.count(), 2);
    QCOMPARE(reports.at(1).at(0).toBool(), true);
    for (const QString &name : selectors)
        QVERIFY2(combo(name)->isEnabled(), qPrintable(name));
    QVERIFY(code().contains("discovery_cfg.ListenTypeB = 1U;"));

    // A listen type reports too, after its write.
    box("chkListenTypeB")->setChecked(false);
    QCOMPARE(reports.count(), 3);
    QCOMPARE(reports.at(2).at(0).toBool(), false);
    box("chkListenTypeF424")->setChecked(true);
    // The fourth report, sent after F424 was written.
    QCOMPARE(reports.at(3).at(0).toBool(), true);
    QVERIFY(setting()->listenTypeF424);
}

// A fresh setting with listening turned on but no listen type: the report carries false.
void tst_AppConfigPollingWidget::cardModeWithoutListenType()
{
    bind();
    QSignalSpy reports(m_page.get(), &AppConfigPollingWidget::cardModeSettingChanged);
    box("chkListening")->setChecked(true);
    QVERIFY(setting()->listening);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0).at(0).toBool(), false);
    QVERIFY(box("chkListenTypeA")->isEnabled());
    // Listening without a listen type gives no low-power field detection.
    QVERIFY(!box("chkWakeUpLpfd")->isEnabled());
}

// Entry index to stored PollMode value: Automatic stores 255, the others store their own index.
void tst_AppConfigPollingWidget::pollMode_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("stored");
    QTest::newRow("Automatic") << 0 << 255;
    QTest::newRow("NFC Forum") << 1 << 1;
    QTest::newRow("ISO") << 3 << 3;
    QTest::newRow("Continuous Wave") << 4 << 4;
}

void tst_AppConfigPollingWidget::pollMode()
{
    QFETCH(int, entry);
    QFETCH(int, stored);
    bind();
    QCOMPARE(combo("comboPollMode")->currentText(), "EMVCo"); // the settings' default
    combo("comboPollMode")->setCurrentIndex(entry);
    QCOMPARE(int(setting()->pollMode), stored);
    QVERIFY(m_config->updated());
    QCOMPARE(code(), snippetOf(*setting()));

    // Going back to entry 2 covers the EMVCo entry missing from the rows.
    combo("comboPollMode")->setCurrentIndex(2);
    QCOMPARE(setting()->pollMode, PollMode::EmvCo);
}

// A poll mode that matches no entry leaves the selector at -1 without rewriting the setting, and
// the snippet still names the stored mode.
void tst_AppConfigPollingWidget::unknownPollModeShowsNoEntry()
{
    setting()->pollMode = PollMode::Disabled;
    bind();
    QCOMPARE(combo("comboPollMode")->currentIndex(), -1);
    QCOMPARE(setting()->pollMode, PollMode::Disabled);
    QVERIFY(!m_config->updated());
    QVERIFY(code().contains("kvo_MOX_PollMode_Disabled"));
}

void tst_AppConfigPollingWidget::bitRateSelectors_data()
{
    // For ACM the box enables rather than disables; either way, checking it makes the selector
    // usable.
    QTest::addColumn<QString>("disable");
    QTest::addColumn<QString>("selector");
    QTest::newRow("ISO-DEP") << "chkDisableIsoDep"
                             << "comboIsoDepBitrate";
    QTest::newRow("NFC-DEP") << "chkDisableNfcDep"
                             << "comboNfcDepBitrate";
    QTest::newRow("ACM") << "chkEnableAcm"
                         << "comboAcmBitrate";
}

// Each bit rate is offered while its box is checked.
void tst_AppConfigPollingWidget::bitRateSelectors()
{
    QFETCH(QString, disable);
    QFETCH(QString, selector);
    bind();
    QVERIFY(!combo(selector)->isEnabled());
    box(disable)->setChecked(true);
    QVERIFY(combo(selector)->isEnabled());
    combo(selector)->setCurrentIndex(2);
    // Unchecking disables the selector but keeps both its index and the stored value.
    box(disable)->setChecked(false);
    QVERIFY(!combo(selector)->isEnabled());
    QCOMPARE(combo(selector)->currentIndex(), 2);
    // Picks the field that belongs to the row's selector.
    const int32_t stored = disable == "chkDisableIsoDep"   ? setting()->pollIsoDepHbrIdx
                           : disable == "chkDisableNfcDep" ? setting()->pollNfcDepHbrIdx
                                                           : setting()->pollAcmBitRate;
    QCOMPARE(stored, 2);
}

// A bit rate, bail-out or listen index beyond its list, as a project file may hold it, is held at
// load to the list's nearest entry: the list shows it, the snippet names it, and binding the page
// changes nothing.
void tst_AppConfigPollingWidget::indexOutsideSelectorHeld()
{
    // Holds the project file that loadEdited is given.
    const QTemporaryDir folder;
    kvo::model::AppModel model;
    QString warning;
    const QString polling = QStringLiteral("AppConfigPolling/");
    QVERIFY(loadEdited(model, folder.filePath("indexes.vltmox"),
                       {{polling + "PollIsoDepHbrIdx", 9},
                        {polling + "BailOutIdx", -1},
                        {polling + "ListenNfcDepIdx", 4},
                        {polling + "Listening", true},
                        {polling + "ListenTypeA", true},
                        {polling + "ListenTypeF212", true}},
                       warning));
    AppConfigPollingSetting *held = model.configuration()->appConfigPolling();
    // Worked: 9 in a list of five entries becomes 4, -1 becomes 0, and 4 in a list of four becomes
    // 3.
    QCOMPARE(held->pollIsoDepHbrIdx, 4);
    QCOMPARE(held->bailOutIdx, 0);
    QCOMPARE(held->listenNfcDepIdx, 3);

    // The snapshot taken before binding; equality afterwards shows the fill wrote nothing.
    const QByteArray saved = savedJson(*model.configuration());
    m_page->setSetting(held);
    QCOMPARE(combo("comboIsoDepBitrate")->currentText(), QStringLiteral("848k"));
    QCOMPARE(combo("comboBailOut")->currentText(), QStringLiteral("No Bail-out"));
    QCOMPARE(combo("comboListenNfcDep")->currentText(), QStringLiteral("NFC-A and NFC-F"));
    // Split into lines so each match is a whole line, not a substring of a longer one.
    const QStringList lines = code().split('\n');
    QVERIFY(lines.contains("discovery_cfg.PollIsoDepHbr = kvo_MOX_PollIsoDepHBR_848;"));
    QVERIFY(lines.contains("discovery_cfg.ListenNfcDep = 3U;"));
    // Index 0, "No Bail-out", puts no bail-out line in the snippet.
    QVERIFY(!code().contains("BailOut"));
    QCOMPARE(savedJson(*model.configuration()), saved);

    // The last entry, index 3, is stored as is.
    combo("comboBailOut")->setCurrentIndex(3);
    QCOMPARE(held->bailOutIdx, 3);
}

// Worked: idle 12000 shows the maximum 9999, -1 shows 0, a type V limit of 80 shows 50 and a type
// A limit of 6 shows 5; the device limits fit the uint8_t fields they are cast to.
void tst_AppConfigPollingWidget::clampedValueWrittenBack_data()
{
    QTest::addColumn<QString>("spinBox");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("idle 12000") << "sbIdleTime" << 12000 << 9999;
    QTest::newRow("negative idle") << "sbIdleTime" << -1 << 0;
    QTest::newRow("type V device limit") << "sbDeviceLimitV" << 80 << 50;
    QTest::newRow("type A device limit") << "sbDeviceLimitA" << 6 << 5;
}

void tst_AppConfigPollingWidget::clampedValueWrittenBack()
{
    QFETCH(QString, spinBox);
    QFETCH(int, stored);
    QFETCH(int, shown);
    // Maps the row's spin box to its field; any name other than idle time or the type V limit is
    // taken as the type A limit.
    const auto storedIn = [&spinBox](AppConfigPollingSetting &polling) -> int {
        if (spinBox == "sbIdleTime")
            return polling.pollIdleTime;
        return spinBox == "sbDeviceLimitV" ? polling.pollTypeVDeviceLimit : polling.pollTypeADeviceLimit;
    };
    const auto store = [&spinBox](AppConfigPollingSetting &polling, int value) {
        if (spinBox == "sbIdleTime")
            polling.pollIdleTime = value;
        else if (spinBox == "sbDeviceLimitV")
            polling.pollTypeVDeviceLimit = static_cast<uint8_t>(value);
        else
            polling.pollTypeADeviceLimit = static_cast<uint8_t>(value);
    };

    // Out of range before binding; the bind must store the clamped value and mark the project
    // updated.
    store(*setting(), stored);
    bind();
    QCOMPARE(spin(spinBox)->value(), shown);
    QCOMPARE(storedIn(*setting()), shown);
    QVERIFY(m_config->updated());
    QCOMPARE(code(), snippetOf(*setting()));

    // The next project with the same value finds the box showing the clamped value already.
    KvoConfig next;
    // The box already shows the clamped value, so QSpinBox emits no valueChanged during this fill;
    // the write-back must still happen.
    store(*next.appConfigPolling(), stored);
    m_page->setSetting(next.appConfigPolling());
    QCOMPARE(storedIn(*next.appConfigPolling()), shown);
    QVERIFY(next.updated());
    // Destroyed before the local project it is bound to goes out of scope.
    m_page.reset();
}

// Binding twice must not double the page's reactions: one edit after the second bind refreshes the
// view as often as one edit after the first.
void tst_AppConfigPollingWidget::oneRefreshAfterBindingTwice()
{
    auto *view = child<QPlainTextEdit>("code");
    QSignalSpy refreshes(view, &QPlainTextEdit::textChanged);
    bind();
    // Cleared after the bind, so only the edit's refreshes count.
    refreshes.clear();
    box("chkEnableDdpc")->setChecked(true);
    const qsizetype once = refreshes.count();
    QVERIFY(once > 0);

    bind();
    refreshes.clear();
    box("chkEnableDdpc")->setChecked(false);
    QCOMPARE(refreshes.count(), once);
}

// copiedOnPress reads the clipboard between press and release, so each comparison shows the copy
// happens on press and carries the latest edits.
void tst_AppConfigPollingWidget::clipboardFollowsEdits()
{
    bind();
    auto *copy = child<QPushButton>("pbCopy");

    QCOMPARE(copiedOnPress(copy), snippetOf(*setting()));
    box("chkPollTypeA")->setChecked(true);
    QCOMPARE(copiedOnPress(copy), snippetOf(*setting()));
    spin("sbIdleTime")->setValue(250);
    combo("comboBailOut")->setCurrentIndex(1);
    const QString text = copiedOnPress(copy);
    QCOMPARE(text, snippetOf(*setting()));
    QCOMPARE(text, code());
    // Idle time 250 and bail-out entry 1, with type A polling on, appear as these lines.
    QVERIFY(text.contains("discovery_cfg.IdleTime = 250U;\n"));
    QVERIFY(text.contains("discovery_cfg.PollTypeABailOut = 1U;\n"));
}

// Unbound, edits send no reports and leave the code view empty, even after an explicit
// updateUIModel.
void tst_AppConfigPollingWidget::editsWithoutSettings()
{
    QSignalSpy reports(m_page.get(), &AppConfigPollingWidget::cardModeSettingChanged);
    box("chkListening")->setChecked(true);
    box("chkPollTypeF212")->click();
    combo("comboDiscoveryLoop")->setCurrentIndex(2);
    spin("sbNthCycle")->setValue(9);
    m_page->updateUIModel();
    QCOMPARE(reports.count(), 0);
    QVERIFY(code().isEmpty());

    // Bound, then the configuration goes: edits reach nothing, a null binding keeps the page.
    bind();
    m_config.reset();
    reports.clear(); // the fill reported the boxes it changed
    box("chkListenTypeA")->setChecked(true);
    box("chkPollTypeF424")->click();
    spin("sbIdleTime")->setValue(33);
    combo("comboPollMode")->setCurrentIndex(0);
    // A null binding keeps what the controls show, here the idle time of 33.
    m_page->setSetting(nullptr);
    QCOMPARE(spin("sbIdleTime")->value(), 33);
    QCOMPARE(reports.count(), 0);
}

// Saves two pictures at a fixed size: the default project, then an n-th-cycle loop of 5 with card
// mode and type A listening.
void tst_AppConfigPollingWidget::screenshots()
{
    if (qEnvironmentVariableIsEmpty("KVO_SHOTS"))
        QSKIP("KVO_SHOTS names no folder to save the screenshots in");
    const std::unique_ptr<KvoConfig> project = loadDefaultProject();
    QVERIFY(project);
    m_page->setSetting(project->appConfigPolling());
    m_page->resize(900, 820);
    QVERIFY(saveShot(*m_page, QStringLiteral("polling-page-default")));

    combo("comboDiscoveryLoop")->setCurrentIndex(2);
    spin("sbNthCycle")->setValue(5);
    box("chkListening")->setChecked(true);
    box("chkListenTypeA")->setChecked(true);
    QVERIFY(saveShot(*m_page, QStringLiteral("polling-page-nth-cycle-card-mode")));
    m_page.reset();
}

// QTEST_MAIN makes the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_AppConfigPollingWidget)
#include "tst_AppConfigPollingWidget.moc"
