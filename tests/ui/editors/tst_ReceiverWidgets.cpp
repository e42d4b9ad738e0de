/*
 * Tests the Type A/B receiver page (ReceiverWidget) and the Type F/V page (ReceiverFVWidget)
 * through the threshold spin box inside each group box. init builds a fresh KvoConfig that gives
 * every NFC type its own gain, threshold and input resistance, and creates both pages unbound.
 * Most slots reuse the groupBoxes_data table and reach a box by object name through page and
 * spinBoxOf. Snapshots from rxValues compare every type's settings at once, which shows that an
 * edit or a clamp touched only the expected type. Other slots check signal order, high-bit-rate
 * hiding, connection counts and what happens when a bound configuration is destroyed.
 */
#include "EditorFixtures.h"

#include "model/KvoConfig.h"
#include "model/RxSetting.h"
#include "model/TypeNames.h"
#include "model/settingsutils.h"
#include "ui/editors/ReceiverFVWidget.h"
#include "ui/editors/ReceiverTypeWidget.h"
#include "ui/editors/ReceiverWidget.h"

#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <memory>

using namespace kvo::model;
using kvo::ui::KvoWidget;
using kvo::ui::ReceiverFVWidget;
using kvo::ui::ReceiverWidget;

namespace {

// The top of every threshold box's range, and the value the out-of-range rows expect any larger
// stored threshold to be clamped to and written back as. The tooltip checked in groupBoxes quotes
// the same number.
constexpr int THRESHOLD_MAX = 2097151;

// Every type's threshold differs, so that a box bound to the wrong type shows.
int thresholdOf(NfcType type)
{
    // For example, a type whose value is 2 gets 1000 + 222 = 1222, well inside the spin box range
    // of 0 to THRESHOLD_MAX.
    return 1000 + 111 * int(type);
}

// Holds the three receiver fields of one type. The defaulted == lets QCOMPARE check whole lists,
// so a write to the wrong field or the wrong type fails the comparison.
struct RxValues
{
    int32_t gain;
    int32_t threshold;
    int32_t inputResistance;
    bool operator==(const RxValues &) const = default;
};

// Takes one entry per key of nfcTypeMap, in iteration order. Callers index the result with
// int(type), which relies on the map iterating in enum order from zero.
QList<RxValues> rxValues(const KvoConfig &config)
{
    QList<RxValues> values;
    for (auto it = nfcTypeMap.cbegin(); it != nfcTypeMap.cend(); ++it) {
        const RxSetting *rx = config.rxSettings(it.key());
        values.append({rx->gain, rx->rxThreshold, rx->rxInputResistance});
    }
    return values;
}

} // namespace

// The Type A/B and Type F/V receiver pages against a configuration of their own: one table row
// per group box, with the page that holds it, its title, its NFC type, and whether the
// high-bit-rate option hides it.
class tst_ReceiverWidgets : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void groupBoxes_data();
    void groupBoxes();
    // Each behaviour test reuses the group-box table, so it runs once for every box on both pages.
    void bindShowsEachType_data() { groupBoxes_data(); }
    void bindShowsEachType();
    void editChangesOnlyItsType_data() { groupBoxes_data(); }
    void editChangesOnlyItsType();
    void outOfRangeThreshold_data();
    void outOfRangeThreshold();
    void modelChangeRefreshesBox();
    void highBitRates_data() { groupBoxes_data(); }
    void highBitRates();
    void typeVHidden();
    void bindingTwiceConnectsOnce();
    void destroyedConfigIsDropped();
    void screenshots();

private:
    KvoWidget *page(const QString &name);
    QSpinBox *spinBoxOf(const QString &page, const QString &box);

    // Created anew for each test. cleanup destroys the pages before this configuration.
    std::unique_ptr<KvoConfig> m_config;
    std::unique_ptr<ReceiverWidget> m_ab;
    std::unique_ptr<ReceiverFVWidget> m_fv;
};

void tst_ReceiverWidgets::init()
{
    m_config = std::make_unique<KvoConfig>();
    // Gain and resistance also get per-type values, so a write that lands on the wrong field or
    // the wrong type changes the rxValues snapshot.
    for (auto it = nfcTypeMap.cbegin(); it != nfcTypeMap.cend(); ++it) {
        RxSetting *rx = m_config->rxSettings(it.key());
        rx->rxThreshold = thresholdOf(it.key());
        rx->gain = 30 + int(it.key());
        rx->rxInputResistance = 5 + int(it.key());
    }
    // Both pages start unbound. Tests bind them with setConfig only when they need to.
    m_ab = std::make_unique<ReceiverWidget>();
    m_fv = std::make_unique<ReceiverFVWidget>();
}

void tst_ReceiverWidgets::cleanup()
{
    // The pages are reset before m_config, so neither outlives a configuration it is bound to.
    m_ab.reset();
    m_fv.reset();
    m_config.reset();
}

KvoWidget *tst_ReceiverWidgets::page(const QString &name)
{
    // Any name other than "A/B" selects the F/V page.
    if (name == "A/B")
        return m_ab.get();
    return m_fv.get();
}

QSpinBox *tst_ReceiverWidgets::spinBoxOf(const QString &pageName, const QString &box)
{
    // Finds the group box by name first and then the thresholdSpinBox inside it, so the box name
    // alone decides which type's spin box comes back.
    return namedChild<QGroupBox>(*page(pageName), box)
        ->findChild<QSpinBox *>(QStringLiteral("thresholdSpinBox"));
}

void tst_ReceiverWidgets::groupBoxes_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("title");
    QTest::addColumn<NfcType>("type");
    // highBitRate marks the boxes that setHbrVisibility(false) must hide: every A/B row except
    // A-106 and B-106, and on the F/V page only V-53 and V-106.
    QTest::addColumn<bool>("highBitRate");

    QTest::newRow("A-106") << "A/B"
                           << "typeA106Group"
                           << "Type A-106" << TypeA_106 << false;
    QTest::newRow("A-212") << "A/B"
                           << "typeA212Group"
                           << "Type A-212" << TypeA_212 << true;
    QTest::newRow("A-424") << "A/B"
                           << "typeA424Group"
                           << "Type A-424" << TypeA_424 << true;
    QTest::newRow("A-848") << "A/B"
                           << "typeA848Group"
                           << "Type A-848" << TypeA_848 << true;
    QTest::newRow("B-106") << "A/B"
                           << "typeB106Group"
                           << "Type B-106" << TypeB_106 << false;
    QTest::newRow("B-212") << "A/B"
                           << "typeB212Group"
                           << "Type B-212" << TypeB_212 << true;
    QTest::newRow("B-424") << "A/B"
                           << "typeB424Group"
                           << "Type B-424" << TypeB_424 << true;
    QTest::newRow("B-848") << "A/B"
                           << "typeB848Group"
                           << "Type B-848" << TypeB_848 << true;
    QTest::newRow("F-424") << "F/V"
                           << "typeF424groupBox"
                           << "Type F-424" << TypeF_424 << false;
    QTest::newRow("F-212") << "F/V"
                           << "typeF212groupBox"
                           << "Type F-212" << TypeF_212 << false;
    QTest::newRow("V-26.5") << "F/V"
                            << "typeV026groupBox"
                            << "Type V-26.5" << TypeV_026 << false;
    QTest::newRow("V-53") << "F/V"
                          << "typeV053groupBox"
                          << "Type V-53" << TypeV_053 << true;
    QTest::newRow("V-106") << "F/V"
                           << "typeV106groupBox"
                           << "Type V-106" << TypeV_106 << true;
}

void tst_ReceiverWidgets::groupBoxes()
{
    QFETCH(QString, page);
    QFETCH(QString, box);
    QFETCH(QString, title);

    KvoWidget *view = this->page(page);
    // The page is unbound here, so every box must show its defaults: value 0 in the range 0 to
    // 2097151, with step 1 and no suffix.
    QVERIFY(view->name().isEmpty());
    const auto *group = namedChild<QGroupBox>(*view, box);
    QCOMPARE(group->title(), title);
    // There is exactly one ReceiverTypeWidget per group box, so the spin box found inside the
    // group belongs to that type alone.
    QCOMPARE(group->findChildren<kvo::ui::ReceiverTypeWidget *>().size(), 1);
    QCOMPARE(group->findChild<QLabel *>(QStringLiteral("label_3"))->text(), QStringLiteral("Rx Threshold"));
    const QSpinBox *spin = spinBoxOf(page, box);
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), 0);
    QCOMPARE(spin->maximum(), THRESHOLD_MAX);
    QCOMPARE(spin->singleStep(), 1);
    QVERIFY(spin->suffix().isEmpty());
    QCOMPARE(spin->value(), 0);
    QCOMPARE(spin->toolTip(), QStringLiteral("Receiver noise level threshold 0 - 2097151"));
}

void tst_ReceiverWidgets::bindShowsEachType()
{
    QFETCH(QString, page);
    QFETCH(QString, box);
    QFETCH(NfcType, type);

    // Binding only loads values. The box shows thresholdOf(type), and the configuration must not
    // be marked updated.
    this->page(page)->setConfig(m_config.get());
    QCOMPARE(spinBoxOf(page, box)->value(), thresholdOf(type));
    QVERIFY(!m_config->updated());
}

void tst_ReceiverWidgets::editChangesOnlyItsType()
{
    QFETCH(QString, page);
    QFETCH(QString, box);
    QFETCH(NfcType, type);

    this->page(page)->setConfig(m_config.get());
    // Snapshot taken before the edit. Afterwards only this type's threshold may differ from it.
    QList<RxValues> expected = rxValues(*m_config);
    RxSetting *rx = m_config->rxSettings(type);
    QStringList signalOrder;
    // Connecting to the edited type's own setting records the order of its two signals:
    // correctSettings must arrive before settingsUpdated.
    connect(rx, &RxSetting::correctSettings, this, [&signalOrder] { signalOrder.append("correct"); });
    connect(rx, &RxSetting::settingsUpdated, this, [&signalOrder] { signalOrder.append("updated"); });

    spinBoxOf(page, box)->setValue(123456);
    // 123456 lies inside 0 to THRESHOLD_MAX, so it is expected to be stored unchanged.
    expected[int(type)].threshold = 123456;
    QCOMPARE(rxValues(*m_config), expected);
    QVERIFY(m_config->updated());
    QCOMPARE(signalOrder, (QStringList{"correct", "updated"}));

    // An unchanged value changes nothing.
    spinBoxOf(page, box)->setValue(123456);
    // Still two entries, because QSpinBox emits no value change when it is set to the value it
    // already holds.
    QCOMPARE(signalOrder.size(), 2);
}

void tst_ReceiverWidgets::outOfRangeThreshold_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("box");
    QTest::addColumn<NfcType>("type");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("shownBefore"); // what the box showed from an earlier configuration

    // Each row stores a threshold outside the range and expects the clamped value in both the box
    // and the model. For example, 2097152 becomes 2097151 and -5 becomes 0.
    QTest::newRow("A-106 just above")
        << "A/B"
        << "typeA106Group" << TypeA_106 << THRESHOLD_MAX + 1 << THRESHOLD_MAX << 0;
    QTest::newRow("B-848 far above") << "A/B"
                                     << "typeB848Group" << TypeB_848 << 0x7FFFFFFF << THRESHOLD_MAX << 0;
    QTest::newRow("F-212 above") << "F/V"
                                 << "typeF212groupBox" << TypeF_212 << 3000000 << THRESHOLD_MAX << 0;
    // The box already shows 0 from the earlier configuration, so, as in the last row, the clamp to
    // 0 must be written without the box's value changing.
    QTest::newRow("V-106 negative") << "F/V"
                                    << "typeV106groupBox" << TypeV_106 << -5 << 0 << 0;
    // The box already shows the maximum, so setting it signals nothing; the value is still stored.
    QTest::newRow("box already at maximum")
        << "F/V"
        << "typeF424groupBox" << TypeF_424 << 3000000 << THRESHOLD_MAX << THRESHOLD_MAX;
}

void tst_ReceiverWidgets::outOfRangeThreshold()
{
    QFETCH(QString, page);
    QFETCH(QString, box);
    QFETCH(NfcType, type);
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(int, shownBefore);

    KvoWidget *view = this->page(page);
    // A separate configuration first puts shownBefore into the box. This separates a clamp that
    // changes the box from one that leaves it as it was.
    KvoConfig earlier;
    earlier.rxSettings(type)->rxThreshold = shownBefore;
    view->setConfig(&earlier);
    QCOMPARE(spinBoxOf(page, box)->value(), shownBefore);

    m_config->rxSettings(type)->rxThreshold = stored;
    QList<RxValues> expected = rxValues(*m_config);
    // Only this type's threshold is expected to change, to the clamped value; for example, 3000000
    // becomes 2097151.
    expected[int(type)].threshold = shown;
    view->setConfig(m_config.get());
    QCOMPARE(spinBoxOf(page, box)->value(), shown);
    QCOMPARE(rxValues(*m_config), expected);
    QVERIFY(m_config->updated()); // as if the user had entered it
}

void tst_ReceiverWidgets::modelChangeRefreshesBox()
{
    m_fv->setConfig(m_config.get());
    // Changes V-53's threshold to 4242 from outside the page. The V-53 box must follow, while the
    // V-106 box keeps its bound value.
    setSetting(m_config->rxSettings(TypeV_053), m_config->rxSettings(TypeV_053)->rxThreshold, 4242);
    QCOMPARE(spinBoxOf("F/V", "typeV053groupBox")->value(), 4242);
    QCOMPARE(spinBoxOf("F/V", "typeV106groupBox")->value(), thresholdOf(TypeV_106));
}

void tst_ReceiverWidgets::highBitRates()
{
    QFETCH(QString, page);
    QFETCH(QString, box);
    QFETCH(bool, highBitRate);

    KvoWidget *view = this->page(page);
    // The page is shown first because isVisible is false for any widget whose window is not shown.
    view->show();
    const auto *group = namedChild<QGroupBox>(*view, box);
    QVERIFY(group->isVisible());
    view->setHbrVisibility(false);
    QCOMPARE(group->isVisible(), !highBitRate);
    view->setHbrVisibility(true);
    QVERIFY(group->isVisible());
}

void tst_ReceiverWidgets::typeVHidden()
{
    // Built with false as its second argument, the F/V page must keep all three V boxes hidden and
    // both F boxes visible. Toggling true, false, true checks that showing high bit rates never
    // brings the V boxes back.
    ReceiverFVWidget fOnly(nullptr, false);
    fOnly.show();
    for (const bool hbr : {true, false, true}) {
        fOnly.setHbrVisibility(hbr);
        for (const char *box : {"typeV026groupBox", "typeV053groupBox", "typeV106groupBox"})
            QVERIFY2(namedChild<QGroupBox>(fOnly, box)->isHidden(), box);
        for (const char *box : {"typeF424groupBox", "typeF212groupBox"})
            QVERIFY2(namedChild<QGroupBox>(fOnly, box)->isVisible(), box);
    }
}

void tst_ReceiverWidgets::bindingTwiceConnectsOnce()
{
    RxSetting *rx = m_config->rxSettings(TypeA_212);
    // Counting from the unbound baseline leaves out receivers that exist without the page. One
    // binding adds exactly one connection, and binding the same configuration again must not add a
    // second.
    const int unbound = receiverCount(rx, SIGNAL(settingsUpdated()));
    m_ab->setConfig(m_config.get());
    QCOMPARE(receiverCount(rx, SIGNAL(settingsUpdated())), unbound + 1);
    m_ab->setConfig(m_config.get());
    QCOMPARE(receiverCount(rx, SIGNAL(settingsUpdated())), unbound + 1);
}

void tst_ReceiverWidgets::destroyedConfigIsDropped()
{
    m_ab->setConfig(m_config.get());
    m_fv->setConfig(m_config.get());
    // The configuration is destroyed while both pages are bound, and the A/B page must then report
    // no configuration.
    m_config.reset();
    QCOMPARE(m_ab->config(), nullptr);
    // Edits without a bound setting go nowhere.
    spinBoxOf("A/B", "typeA106Group")->setValue(77);
    spinBoxOf("F/V", "typeF212groupBox")->setValue(77);
    // The box keeps the typed 77 even though no setting receives it.
    QCOMPARE(spinBoxOf("A/B", "typeA106Group")->value(), 77);
}

void tst_ReceiverWidgets::screenshots()
{
    // Skipped unless KVO_SHOTS is set. Each page is captured with high bit rates shown and then
    // hidden.
    if (qEnvironmentVariableIsEmpty("KVO_SHOTS"))
        QSKIP("set KVO_SHOTS to a folder to take the pictures");
    m_ab->setConfig(m_config.get());
    m_fv->setConfig(m_config.get());
    QVERIFY(saveShot(*m_ab, QStringLiteral("receiver-ab-hbr-on")));
    m_ab->setHbrVisibility(false);
    QVERIFY(saveShot(*m_ab, QStringLiteral("receiver-ab-hbr-off")));
    QVERIFY(saveShot(*m_fv, QStringLiteral("receiver-fv")));
    m_fv->setHbrVisibility(false);
    QVERIFY(saveShot(*m_fv, QStringLiteral("receiver-fv-hbr-off")));
}

QTEST_MAIN(tst_ReceiverWidgets)
#include "tst_ReceiverWidgets.moc"
