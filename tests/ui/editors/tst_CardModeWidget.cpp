/*
 * Tests the card-mode page against a configuration that each test builds fresh in init() and binds
 * to it. Binding copies field values into the controls. It leaves the configuration's updated flag
 * and settingsUpdated signal alone unless a value has to be held to a box's range. Edits then flow
 * back through each control's handler into the matching CardModeSetting field, which raises
 * settingsUpdated and correctSettings once and sets the configuration's updated flag. Data-driven
 * rows carry std::function readers and writers so one test body can reach a different field per
 * row.
 */
#include "EditorFixtures.h"
#include "support/Screenshots.h"

#include "model/CardModeSetting.h"
#include "model/KvoConfig.h"
#include "model/SettableEntity.h"
#include "ui/editors/CardModeWidget.h"
#include "ui/fields/WaveAmplitudeWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>

using kvo::model::CardModeSetting;
using kvo::model::KvoConfig;
using kvo::ui::CardModeWidget;

// Reads and writes the field that one control edits.
using FieldReader = std::function<int(const CardModeSetting &)>;
using FieldWriter = std::function<void(CardModeSetting &, int)>;
// Registering both std::function types as metatypes lets QTest data columns carry them, so the
// _data rows can pick the field a row reads or writes.
Q_DECLARE_METATYPE(FieldReader)
Q_DECLARE_METATYPE(FieldWriter)

// The card-mode page bound to a configuration: binding shows without writing what the controls
// can show, stores what a shown control shows in place of what it cannot, and each control writes
// its own field.
class tst_CardModeWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void onlyAmplitudeAndThresholdVisible();
    void bindingLeavesSettingsAlone();
    void bindingStoresWhatIsShown_data();
    void bindingStoresWhatIsShown();
    void wurxAmplitudeIndex_data();
    void wurxAmplitudeIndex();
    void wurxPollingTime_data();
    void wurxPollingTime();
    void wurxPollingCheck();
    void fieldEdits_data();
    void fieldEdits();
    void reducedPowerSlider();
    void bindingTwiceConnectsOnce();
    void unboundWritesNothing();

private:
    // Searches the whole widget tree below the page by object name and returns null when no child
    // has that name.
    template <typename T> T *child(const char *name) const
    {
        return m_page->findChild<T *>(QLatin1String(name));
    }
    QSpinBox *pollingTime() const { return child<QSpinBox>("wurxPollingTime"); }
    // The setting object lives inside m_config, so every pointer from here dies when m_config is
    // reset.
    CardModeSetting *settings() const { return m_config->cardModeSetting(); }

    // Declared before m_page, so by default it would be destroyed after it; cleanup() makes the
    // same order explicit.
    std::unique_ptr<KvoConfig> m_config;
    std::unique_ptr<CardModeWidget> m_page;
};

void tst_CardModeWidget::init()
{
    // The generic default project's values.
    m_config = std::make_unique<KvoConfig>();
    // The values below are the ones fieldEdits later checks stay untouched (fdThreshold 384,
    // frameDelayTime 113) and the ones onlyAmplitudeAndThresholdVisible expects on screen.
    CardModeSetting *card = m_config->cardModeSetting();
    card->modAmpRp()->setValue(45.0);
    card->modAmpHp()->setValue(100.0);
    card->fdThreshold = 384;
    card->frameDelayTime = 113;
    // Clearing the flag after seeding means any later updated() == true comes from the page, not
    // from the setup writes.
    m_config->setUpdated(false);
    m_page = std::make_unique<CardModeWidget>();
    // Every test starts with the page already bound; tests that bind another setting rebind
    // m_page.
    m_page->setSetting(card);
}

void tst_CardModeWidget::cleanup()
{
    // The page goes first so that it never outlives the setting it is bound to.
    m_page.reset();
    m_config.reset();
}

void tst_CardModeWidget::onlyAmplitudeAndThresholdVisible()
{
    // The fixed size keeps the saved screenshot comparable from run to run.
    m_page->resize(520, 240);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    saveShot(m_page.get(), QStringLiteral("card-mode-page"));

    QStringList visible;
    // Only direct children with an object name count, which skips unnamed layout helpers and the
    // amplitude widget's own inner labels and slider.
    for (const QWidget *widget : m_page->findChildren<QWidget *>()) {
        if (widget->isVisible() && !widget->objectName().isEmpty() && widget->parentWidget() == m_page.get())
            visible << widget->objectName();
    }
    visible.sort();
    QCOMPARE(visible, (QStringList{"fdThreshold", "labelFdThreshold", "waveAmplitudeWidgetRp"}));

    auto *rp = child<kvo::ui::WaveAmplitudeWidget>("waveAmplitudeWidgetRp");
    QCOMPARE(rp->findChild<QLabel *>(QStringLiteral("titleLabel"))->text(), QStringLiteral("Power Level"));
    QCOMPARE(rp->findChild<QLabel *>(QStringLiteral("labelMaxValue"))->text(), QStringLiteral("100%"));
    QCOMPARE(rp->findChild<QLabel *>(QStringLiteral("Row0NameLabel"))->text(),
             QStringLiteral("Wave Amplitude"));
    // The slider shows the reduced-power amplitude doubled: 45.0 from init() appears as 90 on a
    // slider whose maximum is 200.
    QCOMPARE(rp->findChild<QSlider *>(QStringLiteral("Row0Slider"))->value(), 90);
    QCOMPARE(child<QLabel>("labelFdThreshold")->text(), QStringLiteral("RF field detection threshold "));
    QCOMPARE(child<QSpinBox>("fdThreshold")->value(), 384);
}

// Uses its own configuration, so the setting bound in init() is replaced by one with WURX polling
// on and fdThreshold at the box's maximum.
void tst_CardModeWidget::bindingLeavesSettingsAlone()
{
    auto config = std::make_unique<KvoConfig>();
    CardModeSetting *card = config->cardModeSetting();
    card->wurxEnabled = true;
    card->wurxPollingTime = 10;
    card->fdThreshold = 32767;
    card->almPowerAverage = 5;
    config->setUpdated(false);
    // The spy is attached before binding, so a signal emitted by setSetting itself would be
    // counted.
    QSignalSpy updates(card, &CardModeSetting::settingsUpdated);

    m_page->setSetting(card);

    // The box shows microseconds, the field stores units of 32: a stored 10 appears as 320.
    QCOMPARE(pollingTime()->value(), 320);
    QVERIFY(pollingTime()->isEnabled());
    QVERIFY(child<QCheckBox>("enableWurxPolling")->isChecked());
    QCOMPARE(child<QSpinBox>("fdThreshold")->value(), 32767);
    QCOMPARE(child<QSpinBox>("almPowerAverage")->value(), 5);
    // The stored units stay 10; converting back from the shown 320 must not rewrite the field.
    QCOMPARE(card->wurxPollingTime, 10);
    QCOMPARE(card->fdThreshold, uint16_t(32767));
    QCOMPARE(updates.count(), 0);
    QVERIFY(!config->updated());
}

// Each row pairs a stored value with what the named spin box can show. Where shown differs from
// stored, "kept" says whether binding wrote the shown value back into the field.
void tst_CardModeWidget::bindingStoresWhatIsShown_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("kept"); // the field after binding
    QTest::addColumn<FieldWriter>("write");
    QTest::addColumn<FieldReader>("field");

    using Field = FieldReader;
    using Write = FieldWriter;
    // 40000 exceeds the visible box's maximum of 32767, so binding stores 32767 and kept differs
    // from stored.
    QTest::newRow("field detection above the page's range")
        << "fdThreshold" << 40000 << 32767 << 32767
        << Write([](auto &s, int v) { s.fdThreshold = uint16_t(v); })
        << Field([](auto &s) { return int(s.fdThreshold); });
    // Two 8-bit registers hold it; no page shows it.
    QTest::newRow("hidden ALM threshold above its box's range")
        << "almPowerThreshold" << 40000 << 32767 << 40000
        << Write([](auto &s, int v) { s.almPowerThreshold = v; })
        << Field([](auto &s) { return s.almPowerThreshold; });
    // The hidden boxes clamp only their display: -4 shows as 0, yet the field keeps -4.
    QTest::newRow("hidden ALM average below 0")
        << "almPowerAverage" << -4 << 0 << -4 << Write([](auto &s, int v) { s.almPowerAverage = v; })
        << Field([](auto &s) { return s.almPowerAverage; });
    QTest::newRow("hidden frame delay above its range") << "frameDelayTime" << 100000 << 32767 << 100000
                                                        << Write([](auto &s, int v) { s.frameDelayTime = v; })
                                                        << Field([](auto &s) { return s.frameDelayTime; });
    QTest::newRow("hidden LMA threshold above its range")
        << "lmaUpperThreshold" << 40000 << 32767 << 40000
        << Write([](auto &s, int v) { s.lmaUpperThreshold = uint16_t(v); })
        << Field([](auto &s) { return int(s.lmaUpperThreshold); });
}

// A value the field detection box cannot show is stored as the one it shows, so that what is
// saved and exported is what the page shows. The hidden boxes show nothing to anyone: their
// fields keep what is stored, and binding changes nothing.
void tst_CardModeWidget::bindingStoresWhatIsShown()
{
    QFETCH(QString, control);
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(int, kept);
    QFETCH(FieldWriter, write);
    QFETCH(FieldReader, field);
    auto config = std::make_unique<KvoConfig>();
    CardModeSetting *card = config->cardModeSetting();
    card->fdThreshold = 384;
    card->frameDelayTime = 113;
    // The row's value is written before the updated flag is cleared, so only the binding step can
    // set the flag again.
    write(*card, stored);
    config->setUpdated(false);

    m_page->setSetting(card);

    // findChild is called with the row's name; a missing control would give a null pointer here.
    QCOMPARE(m_page->findChild<QSpinBox *>(control)->value(), shown);
    QCOMPARE(field(*card), kept);
    // The flag must be raised exactly when binding changed the field, for example the fdThreshold
    // row (40000 kept as 32767); it must stay clear for the hidden rows, where kept equals stored.
    QCOMPARE(config->updated(), kept != stored);
}

// The selector has seven entries, indices 0 to 6. Any stored index outside that range shows no
// entry and empty text.
void tst_CardModeWidget::wurxAmplitudeIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("text");

    QTest::newRow("first") << 0 << 0 << "25mV";
    QTest::newRow("last") << 6 << 6 << "288mV";
    QTest::newRow("past the list") << 7 << -1 << "";
    // A value of 75 is used as the index that a fresh setting would carry before any load sets it.
    QTest::newRow("constructor default") << 75 << -1 << "";
    QTest::newRow("negative") << -1 << -1 << "";
}

void tst_CardModeWidget::wurxAmplitudeIndex()
{
    QFETCH(int, index);
    QFETCH(int, current);
    QFETCH(QString, text);

    auto *selector = child<QComboBox>("wurxAmplitude");
    // Starting from entry 3 proves that an out-of-range index clears the selection and does not
    // leave the previous one showing.
    selector->setCurrentIndex(3); // whatever the last binding showed
    settings()->wurxAmplitude = index;
    m_config->setUpdated(false);
    m_page->setSetting(settings());

    QCOMPARE(selector->currentIndex(), current);
    QCOMPARE(selector->currentText(), text);
    // Showing no entry must not overwrite the stored index, and the updated flag stays clear.
    QCOMPARE(settings()->wurxAmplitude, index);
    QVERIFY(!m_config->updated());
}

// Microseconds typed into the box become whole units of 32 µs, rounded down: 100 gives 3 (96 µs),
// 31 gives 0 and 8160 gives 255. Only 0 itself turns polling off.
void tst_CardModeWidget::wurxPollingTime_data()
{
    QTest::addColumn<int>("microseconds");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("rounded down") << 100 << 3 << true;
    // A value of 31 µs stores 0 units yet keeps polling enabled, because only a typed 0 switches
    // it off.
    QTest::newRow("less than one unit") << 31 << 0 << true;
    QTest::newRow("longest") << 8160 << 255 << true;
    QTest::newRow("zero switches polling off") << 0 << 0 << false;
}

void tst_CardModeWidget::wurxPollingTime()
{
    QFETCH(int, microseconds);
    QFETCH(int, stored);
    QFETCH(bool, enabled);

    // Polling is switched on before binding so the box is enabled and accepts the typed value.
    settings()->wurxEnabled = true;
    settings()->wurxPollingTime = 10;
    m_page->setSetting(settings());

    pollingTime()->setValue(microseconds);

    QCOMPARE(settings()->wurxPollingTime, stored);
    QCOMPARE(settings()->wurxEnabled, enabled);
    QCOMPARE(pollingTime()->isEnabled(), enabled);
    QCOMPARE(child<QCheckBox>("enableWurxPolling")->isChecked(), enabled);
    QVERIFY(m_config->updated());
}

// The default setting from init() has polling off, so the check starts unchecked and the box
// disabled.
void tst_CardModeWidget::wurxPollingCheck()
{
    auto *check = child<QCheckBox>("enableWurxPolling");
    QVERIFY(!check->isChecked());
    QVERIFY(!pollingTime()->isEnabled());

    // Checking the box with nothing stored seeds one unit, shown as 32 µs.
    check->setChecked(true);
    QVERIFY(settings()->wurxEnabled);
    QCOMPARE(settings()->wurxPollingTime, 1);
    QCOMPARE(pollingTime()->value(), 32);
    QVERIFY(pollingTime()->isEnabled());
    QVERIFY(m_config->updated());

    // Unchecking clears both the flag and the stored units and blanks the box.
    check->setChecked(false);
    QVERIFY(!settings()->wurxEnabled);
    QCOMPARE(settings()->wurxPollingTime, 0);
    QCOMPARE(pollingTime()->value(), 0);
    QVERIFY(!pollingTime()->isEnabled());
}

// "value" is a spin box value, a combo index or, for the check box, 0 or 1.
void tst_CardModeWidget::fieldEdits_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value");
    QTest::addColumn<FieldReader>("field");

    using Field = FieldReader;
    QTest::newRow("field detection") << "fdThreshold" << 32767
                                     << Field([](auto &s) { return int(s.fdThreshold); });
    QTest::newRow("ALM average") << "almPowerAverage" << 7
                                 << Field([](auto &s) { return s.almPowerAverage; });
    QTest::newRow("ALM threshold") << "almPowerThreshold" << 9
                                   << Field([](auto &s) { return s.almPowerThreshold; });
    QTest::newRow("frame delay") << "frameDelayTime" << 200
                                 << Field([](auto &s) { return s.frameDelayTime; });
    QTest::newRow("LMA upper") << "lmaUpperThreshold" << 300
                               << Field([](auto &s) { return int(s.lmaUpperThreshold); });
    QTest::newRow("LMA lower") << "lmaLowerThreshold" << 30
                               << Field([](auto &s) { return int(s.lmaLowerThreshold); });
    QTest::newRow("WURX amplitude") << "wurxAmplitude" << 4 << Field([](auto &s) { return s.wurxAmplitude; });
    QTest::newRow("detuning") << "enableDetuning" << 1 << Field([](auto &s) { return int(s.deQEnabled); });
}

// Each control writes its field by the setter idiom; the other fields keep their values.
void tst_CardModeWidget::fieldEdits()
{
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(FieldReader, field);

    QSignalSpy updates(settings(), &CardModeSetting::settingsUpdated);
    QSignalSpy corrections(settings(), &CardModeSetting::correctSettings);
    // The type of the named widget decides how the row's value is applied; a name matching none of
    // the three types would dereference null.
    QWidget *widget = m_page->findChild<QWidget *>(control);
    if (auto *spin = qobject_cast<QSpinBox *>(widget))
        spin->setValue(value);
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->setCurrentIndex(value);
    else
        qobject_cast<QCheckBox *>(widget)->setChecked(value != 0);

    QCOMPARE(field(*settings()), value);
    QVERIFY(m_config->updated());
    // Exactly one of each signal, so an edit must not notify twice through chained handlers.
    QCOMPARE(updates.count(), 1);
    QCOMPARE(corrections.count(), 1);
    // The edited control's own field is excluded here because the row has just changed it.
    if (control != QLatin1String("fdThreshold"))
        QCOMPARE(settings()->fdThreshold, uint16_t(384));
    if (control != QLatin1String("frameDelayTime"))
        QCOMPARE(settings()->frameDelayTime, 113);
}

void tst_CardModeWidget::reducedPowerSlider()
{
    auto *slider = child<kvo::ui::WaveAmplitudeWidget>("waveAmplitudeWidgetRp")
                       ->findChild<QSlider *>(QStringLiteral("Row0Slider"));
    // A maximum of 200 means each slider step is half a percent of amplitude.
    QCOMPARE(slider->maximum(), 200);
    slider->setFocus();
    // One Right key press moves the slider by one step, so 90 becomes 91 and the amplitude goes
    // from 45.0 to 45.5.
    QTest::keyClick(slider, Qt::Key_Right);

    QCOMPARE(settings()->modAmpRp()->value, 45.5);
    // The high-power amplitude shares the widget type but must not move with the reduced-power
    // slider.
    QCOMPARE(settings()->modAmpHp()->value, 100.0);
    QVERIFY(m_config->updated());
}

void tst_CardModeWidget::bindingTwiceConnectsOnce()
{
    auto config = std::make_unique<KvoConfig>();
    CardModeSetting *card = config->cardModeSetting();
    // The SIGNAL macro yields the normalized signature string that receiverCount looks up.
    const char *updated = SIGNAL(settingsUpdated());
    const int before = receiverCount(card, updated);
    const int amplitudeBefore =
        receiverCount(card->modAmpRp(), SIGNAL(valueChanged(const kvo::model::SettableEntity *)));

    // Binding the same setting twice in a row must connect each signal only once; a doubled
    // connection would run every handler twice per change.
    m_page->setSetting(card);
    m_page->setSetting(card);

    QCOMPARE(receiverCount(card, updated), before + 1);
    QCOMPARE(receiverCount(card->modAmpRp(), SIGNAL(valueChanged(const kvo::model::SettableEntity *))),
             amplitudeBefore + 1);
}

// Unbound, or after the bound configuration is gone, the controls write nothing anywhere.
void tst_CardModeWidget::unboundWritesNothing()
{
    // After binding to null, control edits must not reach the previously bound setting or set its
    // configuration's updated flag.
    m_page->setSetting(nullptr);
    child<QSpinBox>("fdThreshold")->setValue(500);
    child<QCheckBox>("enableWurxPolling")->setChecked(true);
    QCOMPARE(settings()->fdThreshold, uint16_t(384));
    QVERIFY(!settings()->wurxEnabled);
    QVERIFY(!m_config->updated());

    // Rebinding restores the displayed value from the still-living setting.
    m_page->setSetting(settings());
    QCOMPARE(child<QSpinBox>("fdThreshold")->value(), 384);
    // The page stays bound while its configuration is destroyed; the edits that follow must only
    // change the controls, and cleanup() then resets a null m_config.
    m_config.reset();
    child<QSpinBox>("fdThreshold")->setValue(600);
    // A 0 here would normally switch polling off in the setting, so this exercises a write path
    // that goes beyond the box.
    pollingTime()->setValue(0);
    QCOMPARE(child<QSpinBox>("fdThreshold")->value(), 600);
}

QTEST_MAIN(tst_CardModeWidget)
#include "tst_CardModeWidget.moc"
