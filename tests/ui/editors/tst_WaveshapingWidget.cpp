#include "EditorFixtures.h"

#include "model/AmplitudeSelectionModel.h"
#include "model/KvoConfig.h"
#include "model/SettableEntity.h"
#include "model/WaveAmplitudeCollection.h"
#include "model/WaveAmplitudes.h"
#include "ui/editors/WaveshapingWidget.h"
#include "ui/fields/FilteredComboBox.h"
#include "ui/plot/SvgTooltip.h"
#include "ui/plot/TooltipParams.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace kvo::model;
using kvo::ui::Edge;
using kvo::ui::FilteredComboBox;
using kvo::ui::PowerLevel;
using kvo::ui::SvgTooltip;
using kvo::ui::TooltipParams;
using kvo::ui::WaveshapingWidget;

Q_DECLARE_METATYPE(kvo::model::NfcBaseType)
Q_DECLARE_METATYPE(kvo::ui::Edge)

namespace {

constexpr double OFF = SettableEntity::OFF;
constexpr std::array BASE_TYPES{NfcBaseType::A, NfcBaseType::B, NfcBaseType::V,
                                NfcBaseType::F}; // binding order
const QString OVERSHOOT_SHEET = QStringLiteral("QComboBox { border: 2px solid red; }");

// Steps 1 to 7 of one edge; fewer values leave the rest "off".
void setSteps(KvoConfig &config, NfcType type, bool highPower, Edge edge, const std::vector<double> &values)
{
    WaveAmplitudeCollection *collection = config.waveAmplitudes()->wave(type, highPower);
    auto &steps = edge == Edge::Rising ? collection->rising : collection->falling;
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i].setValue(i < values.size() ? values[i] : OFF);
}

double step(const KvoConfig &config, NfcType type, bool highPower, Edge edge, int position)
{
    const WaveAmplitudeCollection *collection = config.waveAmplitudes()->wave(type, highPower);
    return (edge == Edge::Rising ? collection->rising : collection->falling)[size_t(position)].value;
}

// A configuration as a project file leaves it: the values set, nothing unsaved.
std::unique_ptr<KvoConfig> makeConfig(double cwHp = 100.0, double cwRp = 70.0)
{
    auto config = std::make_unique<KvoConfig>();
    config->waveAmplitudes()->cwHp()->setValue(cwHp);
    config->waveAmplitudes()->cwRp()->setValue(cwRp);
    config->setUpdated(false);
    return config;
}

QStringList labels(const QAbstractItemModel *list)
{
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row)
        texts << list->index(row, 0).data().toString();
    return texts;
}

QStringList shown(const std::vector<FilteredComboBox *> &row)
{
    QStringList texts;
    for (const FilteredComboBox *selector : row)
        texts << selector->currentText();
    return texts;
}

QList<bool> enabled(const std::vector<FilteredComboBox *> &row)
{
    QList<bool> states;
    for (const FilteredComboBox *selector : row)
        states << selector->isEnabled();
    return states;
}

bool isMarked(const QComboBox *selector)
{
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (selector->palette().brush(group, QPalette::Base) != QBrush(Qt::yellow))
            return false;
    }
    return selector->styleSheet() == OVERSHOOT_SHEET;
}

// The colour the selector's text field is painted with, right of its text, whether the field is
// made yet or the box paints it.
QColor fieldColour(QComboBox *selector)
{
    const QImage picture = selector->grab().toImage(); // lays the box out when its page is not shown
    QStyleOptionComboBox option;
    option.initFrom(selector);
    option.editable = true;
    option.frame = selector->hasFrame();
    const QRect field = selector->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, selector);
    return picture.pixelColor(field.right() - 2, field.center().y());
}

bool isPlain(const QComboBox *selector)
{
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (selector->palette().brush(group, QPalette::Base) != QBrush(Qt::white))
            return false;
    }
    return selector->styleSheet().isEmpty();
}

// Shown and active, so that a selector can take the focus (also on a display without a window
// manager, where nothing activates a new window).
bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The picture of a tool-tip fragment, null when it is not a Base64 PNG.
QImage picture(const QString &html)
{
    const QString prefix = QStringLiteral("<img src='data:image/png;base64, ");
    if (!html.startsWith(prefix))
        return {};
    const qsizetype end = html.indexOf(QStringLiteral("'>"));
    const auto decoded = QByteArray::fromBase64Encoding(
        html.mid(prefix.size(), end - prefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? QImage::fromData(*decoded, "PNG") : QImage();
}

} // namespace

// The waveshaping pages, all four bound to one configuration as the main window binds them: the
// steps they show and write, the amplitude list they share, the overshoot warning and the charts.
class tst_WaveshapingWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rows_data();
    void rows();
    void bindingShowsSteps();
    void defaultProjectBindsClean();
    void offDisablesLaterSteps();
    void fractionKeptUntilChosen();
    void overshoot_data();
    void overshoot();
    void cwLoweredElsewhereMarksEachPage();
    void listSharedAndPruned();
    void listSameWhicheverPageFirst_data();
    void listSameWhicheverPageFirst();
    void typedEntry_data();
    void typedEntry();
    void popupOffersMatches();
    void typedOverWholeText_data();
    void typedOverWholeText();
    void tabGoesToEnabledStep_data();
    void tabGoesToEnabledStep();
    void toolTip_data();
    void toolTip();
    void hoverShowsChart();
    void hbrRows_data();
    void hbrRows();
    void rebindingLeavesNoOldAmplitudes();
    void rebindingSameConfigurationFollowsSteps();
    void configurationDestroyedBeforeRebinding();
    void deletedWhileTyping();
    void focusedWhenConfigurationDestroyed();
    void completersMadeWhenReached();
    void screenshots();

private:
    // Made on first use: a test that needs one page pays for one.
    WaveshapingWidget &page(NfcBaseType base)
    {
        std::unique_ptr<WaveshapingWidget> &made = m_pages[base];
        if (!made)
            made = std::make_unique<WaveshapingWidget>(nullptr, base);
        return *made;
    }
    // All four pages, in the order in which the main window binds them.
    void bindAll(KvoConfig &config)
    {
        for (const NfcBaseType base : BASE_TYPES)
            page(base).setConfig(&config);
    }
    FilteredComboBox *selector(NfcBaseType base, PowerLevel level, Edge edge, NfcType type, int position)
    {
        return namedChild<FilteredComboBox>(
            page(base),
            QStringLiteral("cb%1%2%3%4").arg(int(level)).arg(int(edge)).arg(int(type)).arg(position));
    }
    std::vector<FilteredComboBox *> row(NfcBaseType base, PowerLevel level, Edge edge, NfcType type)
    {
        std::vector<FilteredComboBox *> selectors;
        for (int position = 0; position < 7; ++position)
            selectors.push_back(selector(base, level, edge, type, position));
        return selectors;
    }
    QLabel *warning(NfcBaseType base)
    {
        return namedChild<QLabel>(page(base), QStringLiteral("labelOvershoot"));
    }
    AmplitudeSelectionModel *list() const { return m_config->amplitudeSelectionModel(); }
    // Types text into a selector, shown with the focus and emptied first.
    void type(QComboBox *target, const QString &keys);
    static QWidget *keyReceiver(QWidget *target);
    // Types text into a selector and commits it with Enter, or by moving the focus away.
    void commit(QComboBox *target, const QString &keys, bool byEnter);
    // Focuses a selector of a shown, active page and replaces its text as the user does: Ctrl+A,
    // the keys, then the key that ends the entry, each after the events of the one before. True
    // when the completer's popup opened on the way.
    bool typeOver(QComboBox *target, const QString &keys, Qt::Key end);

    std::unique_ptr<KvoConfig> m_config;
    std::map<NfcBaseType, std::unique_ptr<WaveshapingWidget>> m_pages;
};

void tst_WaveshapingWidget::init()
{
    m_config = makeConfig();
}

void tst_WaveshapingWidget::cleanup()
{
    QToolTip::hideText();
    m_pages.clear();
    m_config.reset();
}

// Keys go where the user's keys go: to the completer's popup while it is open.
void tst_WaveshapingWidget::type(QComboBox *target, const QString &keys)
{
    QVERIFY(showActive(*target->window()));
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    target->lineEdit()->clear();
    for (const QChar key : keys)
        QTest::keyClick(keyReceiver(target), key.toLatin1());
}

QWidget *tst_WaveshapingWidget::keyReceiver(QWidget *target)
{
    QWidget *popup = QApplication::activePopupWidget();
    return popup ? popup : target;
}

void tst_WaveshapingWidget::commit(QComboBox *target, const QString &keys, bool byEnter)
{
    type(target, keys);
    if (byEnter) {
        QTest::keyClick(keyReceiver(target), Qt::Key_Return);
    } else {
        // A click elsewhere first closes an open popup, then takes the focus.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        const auto selectors = target->window()->findChildren<FilteredComboBox *>();
        QComboBox *elsewhere = selectors.front() != target ? selectors.front() : selectors.back();
        elsewhere->setFocus();
        QTRY_VERIFY(!target->hasFocus());
    }
}

bool tst_WaveshapingWidget::typeOver(QComboBox *target, const QString &keys, Qt::Key end)
{
    const auto press = [target](auto key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(keyReceiver(target), key, modifiers);
        QCoreApplication::processEvents();
    };
    target->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    press(Qt::Key_A, Qt::ControlModifier);
    bool opened = false;
    for (const QChar key : keys) {
        press(key.toLatin1());
        opened = opened || target->completer()->popup()->isVisible();
    }
    press(end);
    return opened;
}

void tst_WaveshapingWidget::rows_data()
{
    QTest::addColumn<NfcBaseType>("base");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<NfcType>>("types");
    QTest::addColumn<QStringList>("rates");

    QTest::newRow("A") << NfcBaseType::A << "A" << QList<NfcType>{TypeA_106, TypeA_212, TypeA_424, TypeA_848}
                       << QStringList{"106 kBit/s", "212 kBit/s", "424 kBit/s", "848 kBit/s"};
    QTest::newRow("B") << NfcBaseType::B << "B" << QList<NfcType>{TypeB_106, TypeB_212, TypeB_424, TypeB_848}
                       << QStringList{"106 kBit/s", "212 kBit/s", "424 kBit/s", "848 kBit/s"};
    QTest::newRow("F") << NfcBaseType::F << "F" << QList<NfcType>{TypeF_212, TypeF_424}
                       << QStringList{"212 kBit/s", "424 kBit/s"};
    QTest::newRow("V") << NfcBaseType::V << "V" << QList<NfcType>{TypeV_026, TypeV_053, TypeV_106}
                       << QStringList{"26 kBit/s", "53 kBit/s", "106 kBit/s"};
}

// Every bit rate of the base type has seven falling and seven rising selectors per power level,
// named by power level, edge, type and step; nothing else is a selector.
void tst_WaveshapingWidget::rows()
{
    QFETCH(NfcBaseType, base);
    QFETCH(QString, name);
    QFETCH(QList<NfcType>, types);
    QFETCH(QStringList, rates);

    WaveshapingWidget &view = page(base);
    QCOMPARE(view.name(), name);
    QCOMPARE(view.findChildren<FilteredComboBox *>().size(), types.size() * 2 * 2 * 7);
    for (const NfcType type : types) {
        for (const PowerLevel level : {PowerLevel::High, PowerLevel::Reduced}) {
            for (const Edge edge : {Edge::Rising, Edge::Falling})
                QCOMPARE(row(base, level, edge, type).size(), size_t(7));
        }
    }
    QStringList rateLabels;
    for (const QLabel *label : view.findChildren<QLabel *>()) {
        if (label->text().endsWith(QStringLiteral("kBit/s")))
            rateLabels << label->text();
    }
    QCOMPARE(rateLabels, rates + rates); // high power, then reduced power
    QVERIFY(warning(base)->isHidden());
    QCOMPARE(warning(base)->text(),
             QStringLiteral("Overshoot cannot be fixed with higher amplitude than CW"));
}

// A step that is "off" ends its edge: the steps after it are disabled but show what they hold.
void tst_WaveshapingWidget::bindingShowsSteps()
{
    setSteps(*m_config, TypeA_106, true, Edge::Rising, {20, 40, OFF, 70, 80, 90, 100});
    setSteps(*m_config, TypeA_106, true, Edge::Falling, {90, 60});
    m_config->setUpdated(false);
    const QByteArray before = savedJson(*m_config);
    bindAll(*m_config);

    const auto rising = row(NfcBaseType::A, PowerLevel::High, Edge::Rising, TypeA_106);
    QCOMPARE(shown(rising), QStringList({"20%", "40%", "off", "70%", "80%", "90%", "100%"}));
    QCOMPARE(enabled(rising), QList<bool>({true, true, true, false, false, false, false}));
    const auto falling = row(NfcBaseType::A, PowerLevel::High, Edge::Falling, TypeA_106);
    QCOMPARE(shown(falling), QStringList({"90%", "60%", "off", "off", "off", "off", "off"}));
    QCOMPARE(enabled(falling), QList<bool>({true, true, true, false, false, false, false}));
    // Step 1 can always be chosen, even when the whole edge is off.
    QCOMPARE(enabled(row(NfcBaseType::V, PowerLevel::Reduced, Edge::Rising, TypeV_053)),
             QList<bool>({true, false, false, false, false, false, false}));
    // New amplitudes enter the list step 7 first, rising before falling.
    QCOMPARE(labels(list()), QStringList({"off", "100%", "90%", "80%", "70%", "40%", "20%", "60%"}));
    QCOMPARE(savedJson(*m_config), before);
    QVERIFY(!m_config->updated());
}

void tst_WaveshapingWidget::defaultProjectBindsClean()
{
    const auto project = loadDefaultProject();
    QVERIFY(project);
    const QByteArray before = savedJson(*project);
    bindAll(*project);

    QCOMPARE(savedJson(*project), before);
    QVERIFY(!project->updated());
    QCOMPARE(shown(row(NfcBaseType::B, PowerLevel::Reduced, Edge::Rising, TypeB_106)),
             QStringList({"60%", "60%", "60%", "65%", "67%", "67%", "67%"}));
    for (const NfcBaseType base : BASE_TYPES)
        QVERIFY(warning(base)->isHidden());
}

void tst_WaveshapingWidget::offDisablesLaterSteps()
{
    setSteps(*m_config, TypeB_212, false, Edge::Falling, {60, 50, 40, 30, 20});
    m_config->setUpdated(false);
    page(NfcBaseType::B).setConfig(m_config.get());
    const auto steps = row(NfcBaseType::B, PowerLevel::Reduced, Edge::Falling, TypeB_212);
    QSignalSpy changed(m_config->waveAmplitudes(),
                       qOverload<NfcType, bool, const SettableEntity *>(&WaveAmplitudes::waveChanged));

    steps[1]->setCurrentIndex(steps[1]->findText(QStringLiteral("off")));
    QCOMPARE(enabled(steps), QList<bool>({true, true, false, false, false, false, false}));
    QCOMPARE(step(*m_config, TypeB_212, false, Edge::Falling, 1), OFF);
    for (int position = 2; position < 5; ++position)
        QCOMPARE(step(*m_config, TypeB_212, false, Edge::Falling, position), 40.0 - 10 * (position - 2));
    QCOMPARE(changed.size(), 1);
    QVERIFY(m_config->updated());
    // 50% is gone with its only user.
    QCOMPARE(labels(list()), QStringList({"off", "20%", "30%", "40%", "60%"}));

    // Steps 3 and 4 come back; step 5 stays off until step 4 holds an amplitude.
    steps[3]->setCurrentIndex(0);
    steps[1]->setCurrentIndex(steps[1]->findText(QStringLiteral("60%")));
    QCOMPARE(enabled(steps), QList<bool>({true, true, true, true, false, false, false}));
    QCOMPARE(step(*m_config, TypeB_212, false, Edge::Falling, 1), 60.0);
}

void tst_WaveshapingWidget::fractionKeptUntilChosen()
{
    setSteps(*m_config, TypeF_424, true, Edge::Rising, {81.5, 90});
    m_config->setUpdated(false);
    page(NfcBaseType::F).setConfig(m_config.get());
    FilteredComboBox *first = selector(NfcBaseType::F, PowerLevel::High, Edge::Rising, TypeF_424, 0);

    QCOMPARE(first->currentText(), QStringLiteral("81%"));
    QCOMPARE(step(*m_config, TypeF_424, true, Edge::Rising, 0), 81.5);
    QVERIFY(!m_config->updated());

    first->setCurrentIndex(first->findText(QStringLiteral("90%")));
    QCOMPARE(step(*m_config, TypeF_424, true, Edge::Rising, 0), 90.0);
    first->setCurrentIndex(first->findText(QStringLiteral("off")));
    QCOMPARE(labels(list()), QStringList({"off", "90%"}));
}

void tst_WaveshapingWidget::overshoot_data()
{
    QTest::addColumn<bool>("highPower");
    QTest::addColumn<double>("cw");
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<bool>("marked");

    QTest::newRow("81 over CW 80.5") << true << 80.5 << 81.0 << true;
    QTest::newRow("80 at CW 80.5") << true << 80.5 << 80.0 << false; // the limit is 80
    QTest::newRow("reduced, 71 over 70") << false << 70.0 << 71.0 << true;
    QTest::newRow("reduced, 70 at 70") << false << 70.0 << 70.0 << false;
    QTest::newRow("off never over CW 0") << true << 0.0 << OFF << false;
    QTest::newRow("0 at CW 0") << true << 0.0 << 0.0 << false;
}

void tst_WaveshapingWidget::overshoot()
{
    QFETCH(bool, highPower);
    QFETCH(double, cw);
    QFETCH(double, amplitude);
    QFETCH(bool, marked);

    const auto config = highPower ? makeConfig(cw, 50.0) : makeConfig(100.0, cw);
    setSteps(*config, TypeA_424, highPower, Edge::Falling, {0, amplitude});
    page(NfcBaseType::A).setConfig(config.get());

    const PowerLevel level = highPower ? PowerLevel::High : PowerLevel::Reduced;
    const auto steps = row(NfcBaseType::A, level, Edge::Falling, TypeA_424);
    QCOMPARE(isMarked(steps[1]), marked);
    QCOMPARE(isPlain(steps[1]), !marked);
    QCOMPARE(fieldColour(steps[1]), marked ? QColor(Qt::yellow) : QColor(Qt::white));
    QVERIFY(isPlain(steps[0]));
    QCOMPARE(!warning(NfcBaseType::A)->isHidden(), marked);

    // Choosing a lower amplitude clears the mark and the warning.
    steps[1]->setCurrentIndex(steps[1]->findText(QStringLiteral("0%")));
    QVERIFY(isPlain(steps[1]));
    QCOMPARE(fieldColour(steps[1]), QColor(Qt::white));
    QVERIFY(warning(NfcBaseType::A)->isHidden());
}

// The transmitter power page writes the CW amplitudes; every page checks its own steps at once.
void tst_WaveshapingWidget::cwLoweredElsewhereMarksEachPage()
{
    setSteps(*m_config, TypeA_106, true, Edge::Rising, {90});
    setSteps(*m_config, TypeB_848, true, Edge::Falling, {85});
    setSteps(*m_config, TypeV_026, true, Edge::Rising, {60});
    setSteps(*m_config, TypeF_212, false, Edge::Rising, {95}); // reduced power: a CW of its own
    m_config->waveAmplitudes()->cwRp()->setValue(100.0);
    bindAll(*m_config);
    for (const NfcBaseType base : BASE_TYPES)
        QVERIFY(warning(base)->isHidden());

    m_config->waveAmplitudes()->cwHp()->setValue(80.0);
    QVERIFY(!warning(NfcBaseType::A)->isHidden());
    QVERIFY(!warning(NfcBaseType::B)->isHidden());
    QVERIFY(warning(NfcBaseType::V)->isHidden());
    QVERIFY(warning(NfcBaseType::F)->isHidden());
    QVERIFY(isMarked(selector(NfcBaseType::A, PowerLevel::High, Edge::Rising, TypeA_106, 0)));
    QVERIFY(isMarked(selector(NfcBaseType::B, PowerLevel::High, Edge::Falling, TypeB_848, 0)));
    QVERIFY(isPlain(selector(NfcBaseType::V, PowerLevel::High, Edge::Rising, TypeV_026, 0)));

    m_config->waveAmplitudes()->cwRp()->setValue(90.0);
    QVERIFY(!warning(NfcBaseType::F)->isHidden());
    m_config->waveAmplitudes()->cwHp()->setValue(100.0);
    QVERIFY(warning(NfcBaseType::A)->isHidden());
    QVERIFY(!warning(NfcBaseType::F)->isHidden());
    // The LPCD amplitude is no limit of any step.
    m_config->waveAmplitudes()->cwLpcd()->setValue(1.0);
    QVERIFY(warning(NfcBaseType::A)->isHidden());
}

void tst_WaveshapingWidget::listSharedAndPruned()
{
    setSteps(*m_config, TypeA_106, true, Edge::Rising, {55, 60});
    setSteps(*m_config, TypeV_106, false, Edge::Falling, {60});
    bindAll(*m_config);
    QCOMPARE(labels(list()), QStringList({"off", "60%", "55%"}));
    for (const NfcBaseType base : BASE_TYPES)
        QCOMPARE(page(base).findChild<FilteredComboBox *>()->model(), list());

    // The only selector using 55% moves to 60%: 55% leaves every selector's list.
    FilteredComboBox *only = selector(NfcBaseType::A, PowerLevel::High, Edge::Rising, TypeA_106, 0);
    only->setCurrentIndex(only->findText(QStringLiteral("60%")));
    QCOMPARE(labels(list()), QStringList({"off", "60%"}));
    FilteredComboBox *onPageV = selector(NfcBaseType::V, PowerLevel::Reduced, Edge::Falling, TypeV_106, 0);
    QCOMPARE(onPageV->findText(QStringLiteral("55%")), -1);
    QCOMPARE(onPageV->currentText(), QStringLiteral("60%"));

    // An amplitude in use elsewhere stays when one of its users leaves it.
    onPageV->setCurrentIndex(0);
    QCOMPARE(labels(list()), QStringList({"off", "60%"}));
    QCOMPARE(step(*m_config, TypeV_106, false, Edge::Falling, 0), OFF);

    // A typed amplitude becomes a choice of every selector on every page.
    commit(selector(NfcBaseType::B, PowerLevel::High, Edge::Falling, TypeB_106, 0), QStringLiteral("42"),
           true);
    QCOMPARE(step(*m_config, TypeB_106, true, Edge::Falling, 0), 42.0);
    QCOMPARE(labels(list()), QStringList({"off", "60%", "42%"}));
    for (const NfcBaseType base : BASE_TYPES) {
        for (const FilteredComboBox *each : page(base).findChildren<FilteredComboBox *>())
            QVERIFY2(each->findText(QStringLiteral("42%")) == 2, qPrintable(each->objectName()));
    }
    // Other selectors keep what they showed while the list changed underneath them.
    QCOMPARE(only->currentText(), QStringLiteral("60%"));
    QCOMPARE(selector(NfcBaseType::A, PowerLevel::High, Edge::Rising, TypeA_106, 1)->currentText(),
             QStringLiteral("60%"));
}

void tst_WaveshapingWidget::listSameWhicheverPageFirst_data()
{
    QTest::addColumn<NfcBaseType>("first");
    QTest::addColumn<NfcType>("firstRate"); // its reduced-power falling edge is off

    QTest::newRow("A") << NfcBaseType::A << TypeA_106;
    QTest::newRow("B") << NfcBaseType::B << TypeB_106;
    QTest::newRow("V") << NfcBaseType::V << TypeV_026;
    QTest::newRow("F") << NfcBaseType::F << TypeF_212;
}

// A page is built when it is first shown. The list holds "off" and the amplitude of every step of
// the configuration, in the order of the pages in the window, whichever page is bound first; and
// an amplitude that only pages not bound yet show stays when a change on the bound page prunes
// the list.
void tst_WaveshapingWidget::listSameWhicheverPageFirst()
{
    QFETCH(NfcBaseType, first);
    QFETCH(NfcType, firstRate);

    setSteps(*m_config, TypeA_106, true, Edge::Rising, {55, 60});
    setSteps(*m_config, TypeB_212, false, Edge::Falling, {45});
    setSteps(*m_config, TypeV_053, true, Edge::Rising, {70, 55});
    setSteps(*m_config, TypeF_424, false, Edge::Rising, {35});
    m_config->setUpdated(false);
    const QByteArray stored = savedJson(*m_config);
    const QStringList all{"off", "60%", "55%", "45%", "70%", "35%"};

    page(first).setConfig(m_config.get());
    QCOMPARE(labels(list()), all);
    QCOMPARE(savedJson(*m_config), stored);
    QVERIFY(!m_config->updated());

    FilteredComboBox *changed = selector(first, PowerLevel::Reduced, Edge::Falling, firstRate, 0);
    changed->setCurrentIndex(changed->findText(QStringLiteral("60%")));
    QCOMPARE(step(*m_config, firstRate, false, Edge::Falling, 0), 60.0);
    changed->setCurrentIndex(0);
    QCOMPARE(labels(list()), all);
    QCOMPARE(savedJson(*m_config), stored);

    bindAll(*m_config);
    QCOMPARE(labels(list()), all);
    QCOMPARE(savedJson(*m_config), stored);
    QCOMPARE(shown(row(NfcBaseType::V, PowerLevel::High, Edge::Rising, TypeV_053)),
             QStringList({"70%", "55%", "off", "off", "off", "off", "off"}));
    QCOMPARE(selector(NfcBaseType::F, PowerLevel::Reduced, Edge::Rising, TypeF_424, 0)->currentText(),
             QStringLiteral("35%"));
}

void tst_WaveshapingWidget::typedEntry_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("current");
    QTest::addColumn<double>("value");
    QTest::addColumn<QStringList>("list");

    // The list starts as off, 60%, 30%; the selector shows 30%, which no other selector uses.
    QTest::newRow("new, Enter") << "42" << true << "42%" << 42.0 << QStringList{"off", "60%", "42%"};
    QTest::newRow("new, focus out") << "42" << false << "42%" << 42.0 << QStringList{"off", "60%", "42%"};
    // What is typed is stored, though the list offers 60% for it.
    QTest::newRow("prefix of a listed one, Enter")
        << "6" << true << "6%" << 6.0 << QStringList{"off", "60%", "6%"};
    QTest::newRow("prefix of a listed one, focus out")
        << "6" << false << "6%" << 6.0 << QStringList{"off", "60%", "6%"};
    QTest::newRow("existing, Enter") << "60" << true << "60%" << 60.0 << QStringList{"off", "60%"};
    // A text that names a listed amplitude in other digits goes to its row: no second 60%.
    QTest::newRow("existing, leading zero") << "060%" << true << "60%" << 60.0 << QStringList{"off", "60%"};
    QTest::newRow("existing, leading zero, focus out")
        << "060" << false << "60%" << 60.0 << QStringList{"off", "60%"};
    QTest::newRow("0%") << "0" << true << "0%" << 0.0 << QStringList{"off", "60%", "0%"};
    QTest::newRow("150% refused: off") << "150%" << true << "off" << OFF << QStringList{"off", "60%"};
    QTest::newRow("150 fixed up to 100%")
        << "150" << true << "100%" << 100.0 << QStringList{"off", "60%", "100%"};
    QTest::newRow("150, focus out: fixed up to 100%")
        << "150" << false << "100%" << 100.0 << QStringList{"off", "60%", "100%"};
    QTest::newRow("empty: off") << "" << true << "off" << OFF << QStringList{"off", "60%"};
}

void tst_WaveshapingWidget::typedEntry()
{
    QFETCH(QString, keys);
    QFETCH(bool, byEnter);
    QFETCH(QString, current);
    QFETCH(double, value);
    QFETCH(QStringList, list);

    setSteps(*m_config, TypeA_212, true, Edge::Falling, {60, 60, 30, 60});
    page(NfcBaseType::A).setConfig(m_config.get());
    const auto steps = row(NfcBaseType::A, PowerLevel::High, Edge::Falling, TypeA_212);

    commit(steps[2], keys, byEnter);
    QTRY_COMPARE(steps[2]->currentText(), current);
    QCOMPARE(step(*m_config, TypeA_212, true, Edge::Falling, 2), value);
    QCOMPARE(labels(this->list()), list);
    QCOMPARE(steps[3]->isEnabled(), value != OFF);
    QCOMPARE(steps[3]->currentText(), QStringLiteral("60%"));
}

// Typing offers the listed amplitudes that begin with the text, in a popup; the field keeps what
// was typed until the user picks one. Enter on a picked match stores it and leaves it shown,
// although the commit changes the list under the popup.
void tst_WaveshapingWidget::popupOffersMatches()
{
    setSteps(*m_config, TypeB_848, false, Edge::Rising, {60, 65, 30, 6});
    page(NfcBaseType::B).setConfig(m_config.get());
    FilteredComboBox *target = selector(NfcBaseType::B, PowerLevel::Reduced, Edge::Rising, TypeB_848, 2);

    type(target, QStringLiteral("6"));
    QCompleter *completer = target->completer();
    QCOMPARE(completer->completionMode(), QCompleter::PopupCompletion);
    QTRY_VERIFY(completer->popup()->isVisible());
    QCOMPARE(labels(completer->completionModel()), QStringList({"6%", "65%", "60%"}));
    QCOMPARE(target->lineEdit()->text(), QStringLiteral("6"));

    QTest::keyClick(keyReceiver(target), Qt::Key_Down);
    QTest::keyClick(keyReceiver(target), Qt::Key_Down);
    QTest::keyClick(keyReceiver(target), Qt::Key_Return);
    QTRY_VERIFY(!completer->popup()->isVisible());
    QCOMPARE(target->currentText(), QStringLiteral("65%"));
    QCOMPARE(step(*m_config, TypeB_848, false, Edge::Rising, 2), 65.0);
    QCOMPARE(labels(list()), QStringList({"off", "6%", "65%", "60%"}));
}

void tst_WaveshapingWidget::typedOverWholeText_data()
{
    QTest::addColumn<QString>("keys"); // \b is Backspace
    QTest::addColumn<Qt::Key>("end");
    QTest::addColumn<bool>("popup"); // the completer opens on the way, as 1 does over 100%
    QTest::addColumn<QString>("current");
    QTest::addColumn<double>("value");

    // The selector holds 100%; the list is off, 60%, 100%. A dot cannot be typed.
    QTest::newRow("12.5, Enter: 125 fixed up") << "12.5" << Qt::Key_Return << true << "100%" << 100.0;
    // Leaving fixes the text up as Enter does.
    QTest::newRow("12.5, Tab: 125 fixed up") << "12.5" << Qt::Key_Tab << true << "100%" << 100.0;
    QTest::newRow("150, Enter") << "150" << Qt::Key_Return << true << "100%" << 100.0;
    QTest::newRow("150, Tab") << "150" << Qt::Key_Tab << true << "100%" << 100.0;
    // Typed with its %, 150% is acceptable as it stands; the list takes nothing above 100.
    QTest::newRow("150%, Tab") << "150%" << Qt::Key_Tab << true << "off" << OFF;
    QTest::newRow("62%, Tab") << "62%" << Qt::Key_Tab << true << "62%" << 62.0;
    QTest::newRow("62%, Enter") << "62%" << Qt::Key_Return << true << "62%" << 62.0;
    QTest::newRow("62, Tab") << "62" << Qt::Key_Tab << true << "62%" << 62.0;
    QTest::newRow("12, Tab") << "12" << Qt::Key_Tab << true << "12%" << 12.0;
    QTest::newRow("popup open at Tab") << "10" << Qt::Key_Tab << true << "10%" << 10.0;
    QTest::newRow("popup open at Enter") << "10" << Qt::Key_Return << true << "10%" << 10.0;
    QTest::newRow("popup reopened by a correction") << "12\b0" << Qt::Key_Tab << true << "10%" << 10.0;
    QTest::newRow("45, no match on the way") << "45" << Qt::Key_Tab << false << "45%" << 45.0;
}

// The completer's popup takes the focus while it is open and gives it back when it closes; the
// text typed so far stays as it is and the next key goes after it.
void tst_WaveshapingWidget::typedOverWholeText()
{
    QFETCH(QString, keys);
    QFETCH(Qt::Key, end);
    QFETCH(bool, popup);
    QFETCH(QString, current);
    QFETCH(double, value);

    setSteps(*m_config, TypeA_106, true, Edge::Falling, {100, 60, 60});
    page(NfcBaseType::A).setConfig(m_config.get());
    FilteredComboBox *target = selector(NfcBaseType::A, PowerLevel::High, Edge::Falling, TypeA_106, 0);
    QCOMPARE(labels(list()), QStringList({"off", "60%", "100%"}));
    QVERIFY(showActive(page(NfcBaseType::A)));

    QCOMPARE(typeOver(target, keys, end), popup);
    QTRY_COMPARE(target->currentText(), current);
    QCOMPARE(step(*m_config, TypeA_106, true, Edge::Falling, 0), value);
}

void tst_WaveshapingWidget::tabGoesToEnabledStep_data()
{
    QTest::addColumn<QList<double>>("steps"); // of the falling edge; the rest are off
    QTest::addColumn<int>("typedAt");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<Qt::Key>("end");
    QTest::addColumn<Edge>("focusEdge");
    QTest::addColumn<int>("focusAt");

    QTest::newRow("step 1, Tab") << QList<double>{} << 0 << "45" << Qt::Key_Tab << Edge::Falling << 1;
    // 6 opens the completer over 60%: Tab reaches the box through its popup.
    QTest::newRow("step 1, popup open, Tab")
        << QList<double>{} << 0 << "6" << Qt::Key_Tab << Edge::Falling << 1;
    QTest::newRow("step 2, Tab") << QList<double>{50} << 1 << "45" << Qt::Key_Tab << Edge::Falling << 2;
    QTest::newRow("step 2, Backtab") << QList<double>{50} << 1 << "45" << Qt::Key_Backtab << Edge::Falling
                                     << 0;
    QTest::newRow("step 1, Enter stays")
        << QList<double>{} << 0 << "45" << Qt::Key_Return << Edge::Falling << 0;
    // "off" disables step 2, which Tab then passes for the rising edge.
    QTest::newRow("off, Tab") << QList<double>{50} << 0 << "off" << Qt::Key_Tab << Edge::Rising << 0;
}

// The value typed into a step enables the next one; Tab goes to it.
void tst_WaveshapingWidget::tabGoesToEnabledStep()
{
    QFETCH(QList<double>, steps);
    QFETCH(int, typedAt);
    QFETCH(QString, keys);
    QFETCH(Qt::Key, end);
    QFETCH(Edge, focusEdge);
    QFETCH(int, focusAt);

    setSteps(*m_config, TypeB_106, true, Edge::Falling, {steps.cbegin(), steps.cend()});
    setSteps(*m_config, TypeB_106, true, Edge::Rising, {60});
    page(NfcBaseType::B).setConfig(m_config.get());
    const auto falling = row(NfcBaseType::B, PowerLevel::High, Edge::Falling, TypeB_106);
    QVERIFY(showActive(page(NfcBaseType::B)));

    typeOver(falling[typedAt], keys, end);
    const bool typedOff = keys == QLatin1String("off");
    QCOMPARE(step(*m_config, TypeB_106, true, Edge::Falling, typedAt), typedOff ? OFF : keys.toDouble());
    QCOMPARE(falling[typedAt + 1]->isEnabled(), !typedOff);
    QTRY_COMPARE(QApplication::focusWidget(),
                 selector(NfcBaseType::B, PowerLevel::High, focusEdge, TypeB_106, focusAt));
}

void tst_WaveshapingWidget::toolTip_data()
{
    QTest::addColumn<bool>("highPower");
    QTest::addColumn<Edge>("edge");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<double>>("drawn"); // indexes 0 to 8
    QTest::addColumn<QStringList>("ends");    // the categories of indexes 0 and 8

    // MOD 10; CW 80 at high and 60 at reduced power; steps 20, 40, off, 70.
    QTest::newRow("rising, off keeps CW")
        << true << Edge::Rising << 1 << "Type A - High Power - Rising Edge"
        << QList<double>{10, 20, 40, 80, 80, 80, 80, 80, 80} << QStringList{"MOD", "CW"};
    QTest::newRow("falling, off keeps MOD")
        << true << Edge::Falling << 0 << "Type A - High Power - Falling Edge"
        << QList<double>{80, 20, 40, 10, 10, 10, 10, 10, 10} << QStringList{"CW", "MOD"};
    QTest::newRow("reduced power, last step")
        << false << Edge::Rising << 6 << "Type A - Reduced Power - Rising Edge"
        << QList<double>{10, 20, 40, 60, 60, 60, 60, 60, 60} << QStringList{"MOD", "CW"};
}

// The chart drawn for a selector equals one drawn from the edge as it should read.
void tst_WaveshapingWidget::toolTip()
{
    QFETCH(bool, highPower);
    QFETCH(Edge, edge);
    QFETCH(int, position);
    QFETCH(QString, title);
    QFETCH(QList<double>, drawn);
    QFETCH(QStringList, ends);

    const auto config = makeConfig(80.0, 60.0);
    config->waveAmplitudes()->wave(TypeA_848, highPower)->cwMod.setValue(10.0);
    setSteps(*config, TypeA_848, highPower, edge, {20, 40, OFF, 70});
    page(NfcBaseType::A).setConfig(config.get());
    const PowerLevel level = highPower ? PowerLevel::High : PowerLevel::Reduced;

    SvgTooltip expected(9, nullptr);
    TooltipParams params;
    params.title =
        QStringLiteral("<b>Waveshaping Modulation Pattern %1</b><br><br><b>Symbolic TX pattern does not "
                       "reflect real waveform shape on PICC/listener</b>")
            .arg(title);
    params.pointCount = 9;
    params.maxValue = 100.0;
    params.reverse = true;
    params.grid = true;
    params.highlightIndex = 7 - position;
    params.highlightColor = QColor(QStringLiteral("green"));
    expected.addTooltip(1, params);
    for (int index = 0; index < 9; ++index)
        expected.setValue(index, drawn.at(index));
    expected.setCategory(0, ends.at(0));
    expected.setCategory(8, ends.at(1));

    FilteredComboBox *hovered = selector(NfcBaseType::A, level, edge, TypeA_848, position);
    const QString html = page(NfcBaseType::A).renderToolTip(hovered);
    QCOMPARE(html, expected.toolTip(1));
    QCOMPARE(picture(html).size(), QSize(402, 211));
    // A selector of another page has no chart here.
    QCOMPARE(page(NfcBaseType::B).renderToolTip(hovered), QString());
}

// A hover draws the chart of that moment: a step chosen since shows in the next tool tip.
void tst_WaveshapingWidget::hoverShowsChart()
{
    setSteps(*m_config, TypeB_106, true, Edge::Rising, {20, 40});
    page(NfcBaseType::B).setConfig(m_config.get());
    WaveshapingWidget &view = page(NfcBaseType::B);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    FilteredComboBox *second = selector(NfcBaseType::B, PowerLevel::High, Edge::Rising, TypeB_106, 1);
    const auto hover = [second] {
        const QPoint at = second->rect().center();
        QHelpEvent event(QEvent::ToolTip, at, second->mapToGlobal(at));
        QVERIFY(QApplication::sendEvent(second, &event));
    };

    hover();
    const QString before = view.renderToolTip(second);
    QTRY_COMPARE(QToolTip::text(), before);
    second->setCurrentIndex(0);
    hover();
    const QString after = view.renderToolTip(second);
    QVERIFY(after != before);
    QTRY_COMPARE(QToolTip::text(), after);
}

void tst_WaveshapingWidget::hbrRows_data()
{
    QTest::addColumn<NfcBaseType>("base");
    QTest::addColumn<NfcType>("first");
    QTest::addColumn<QList<NfcType>>("switched");

    QTest::newRow("A") << NfcBaseType::A << TypeA_106 << QList<NfcType>{TypeA_212, TypeA_424, TypeA_848};
    QTest::newRow("B") << NfcBaseType::B << TypeB_106 << QList<NfcType>{TypeB_212, TypeB_424, TypeB_848};
    QTest::newRow("F") << NfcBaseType::F << TypeF_212 << QList<NfcType>{TypeF_424};
    QTest::newRow("V") << NfcBaseType::V << TypeV_026 << QList<NfcType>{TypeV_053, TypeV_106};
}

void tst_WaveshapingWidget::hbrRows()
{
    QFETCH(NfcBaseType, base);
    QFETCH(NfcType, first);
    QFETCH(QList<NfcType>, switched);

    WaveshapingWidget &view = page(base);
    view.setConfig(m_config.get());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto visibleRows = [&](NfcType type) {
        int visible = 0;
        for (const PowerLevel level : {PowerLevel::High, PowerLevel::Reduced}) {
            for (const Edge edge : {Edge::Rising, Edge::Falling}) {
                for (const FilteredComboBox *each : row(base, level, edge, type))
                    visible += each->isVisible() ? 1 : 0;
            }
        }
        return visible;
    };
    const auto rateLabelsShown = [&] {
        int count = 0;
        for (const QLabel *label : view.findChildren<QLabel *>())
            count += label->text().endsWith(QStringLiteral("kBit/s")) && label->isVisible() ? 1 : 0;
        return count;
    };
    // The reduced-power block moves up into the room the hidden rows leave.
    const auto reducedTop = [&] { return namedChild<QLabel>(view, QStringLiteral("label_3"))->y(); };
    const int top = reducedTop();

    view.setHbrVisibility(false);
    QCOMPARE(visibleRows(first), 28);
    for (const NfcType type : switched)
        QCOMPARE(visibleRows(type), 0);
    QCOMPARE(rateLabelsShown(), 2); // the first bit rate of each power level
    const int rowsHeight =
        int(switched.size()) * selector(base, PowerLevel::High, Edge::Rising, first, 0)->height();
    QTRY_VERIFY2(top - reducedTop() >= rowsHeight,
                 qPrintable(QStringLiteral("%1 -> %2, rows %3").arg(top).arg(reducedTop()).arg(rowsHeight)));

    view.setHbrVisibility(true);
    for (const NfcType type : switched)
        QCOMPARE(visibleRows(type), 28);
    QCOMPARE(rateLabelsShown(), 2 * (1 + int(switched.size())));
    QTRY_COMPARE(reducedTop(), top);
}

void tst_WaveshapingWidget::rebindingLeavesNoOldAmplitudes()
{
    setSteps(*m_config, TypeA_106, true, Edge::Rising, {33, 44});
    bindAll(*m_config);
    auto next = makeConfig(60.0, 70.0);
    setSteps(*next, TypeA_106, true, Edge::Rising, {55});
    next->setUpdated(false);
    bindAll(*next);

    const auto steps = row(NfcBaseType::A, PowerLevel::High, Edge::Rising, TypeA_106);
    QCOMPARE(shown(steps), QStringList({"55%", "off", "off", "off", "off", "off", "off"}));
    QCOMPARE(labels(next->amplitudeSelectionModel()), QStringList({"off", "55%"}));
    for (const NfcBaseType base : BASE_TYPES) {
        for (const FilteredComboBox *each : page(base).findChildren<FilteredComboBox *>()) {
            QCOMPARE(each->model(), next->amplitudeSelectionModel());
            QVERIFY(isPlain(each));
        }
    }

    // Edits go to the new configuration only, and the old one no longer moves the warning.
    steps[1]->setCurrentIndex(steps[1]->findText(QStringLiteral("55%")));
    QCOMPARE(step(*next, TypeA_106, true, Edge::Rising, 1), 55.0);
    QCOMPARE(step(*m_config, TypeA_106, true, Edge::Rising, 1), 44.0);
    QVERIFY(next->updated());
    m_config->waveAmplitudes()->cwHp()->setValue(10.0);
    QVERIFY(warning(NfcBaseType::A)->isHidden());
    next->waveAmplitudes()->cwHp()->setValue(10.0);
    QVERIFY(!warning(NfcBaseType::A)->isHidden());
}

// A step set elsewhere between two bindings of one configuration: its old amplitude keeps no user.
void tst_WaveshapingWidget::rebindingSameConfigurationFollowsSteps()
{
    setSteps(*m_config, TypeB_424, true, Edge::Rising, {60, 30});
    WaveshapingWidget &view = page(NfcBaseType::B);
    view.setConfig(m_config.get());
    setSteps(*m_config, TypeB_424, true, Edge::Rising, {OFF, 30});
    view.setConfig(m_config.get());

    const auto steps = row(NfcBaseType::B, PowerLevel::High, Edge::Rising, TypeB_424);
    QCOMPARE(shown(steps), QStringList({"off", "30%", "off", "off", "off", "off", "off"}));
    FilteredComboBox *other = selector(NfcBaseType::B, PowerLevel::High, Edge::Rising, TypeB_106, 0);
    other->setCurrentIndex(other->findText(QStringLiteral("30%")));
    QCOMPARE(labels(list()), QStringList({"off", "30%"}));
}

// Loading a project deletes the old configuration before the window binds the new one.
void tst_WaveshapingWidget::configurationDestroyedBeforeRebinding()
{
    setSteps(*m_config, TypeV_026, true, Edge::Falling, {70, 35});
    page(NfcBaseType::V).setConfig(m_config.get());
    m_config.reset();

    FilteredComboBox *first = selector(NfcBaseType::V, PowerLevel::High, Edge::Falling, TypeV_026, 0);
    QCOMPARE(page(NfcBaseType::V).renderToolTip(first), QString());
    first->setCurrentIndex(0); // nothing to write to

    m_config = makeConfig();
    setSteps(*m_config, TypeV_026, true, Edge::Falling, {25});
    m_config->setUpdated(false);
    page(NfcBaseType::V).setConfig(m_config.get());
    QCOMPARE(first->currentText(), QStringLiteral("25%"));
    QCOMPARE(labels(list()), QStringList({"off", "25%"}));
    QVERIFY(!m_config->updated());
}

// A selector that loses the focus commits what was typed into it. Deleting a page that is a
// window of its own takes the focus: the commit must still find the page whole.
void tst_WaveshapingWidget::deletedWhileTyping()
{
    page(NfcBaseType::F).setConfig(m_config.get());
    type(selector(NfcBaseType::F, PowerLevel::High, Edge::Rising, TypeF_212, 0), QStringLiteral("42"));
    m_pages.clear();
    QCOMPARE(step(*m_config, TypeF_212, true, Edge::Rising, 0), 42.0);
    QCOMPARE(labels(list()), QStringList({"off", "42%"}));
}

// Loading a project deletes the old configuration, and with it the list the selectors show,
// before the window binds the new one. A selector that has the focus meanwhile commits its text
// to no list when it loses the focus, here as its page is deleted.
void tst_WaveshapingWidget::focusedWhenConfigurationDestroyed()
{
    auto project = loadDefaultProject();
    QVERIFY(project);
    bindAll(*project);
    WaveshapingWidget &view = page(NfcBaseType::A);
    QVERIFY(showActive(view));
    FilteredComboBox *focused = selector(NfcBaseType::A, PowerLevel::Reduced, Edge::Rising, TypeA_106, 1);
    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());
    project.reset();
    QCOMPARE(focused->count(), 0);
    QCOMPARE(focused->currentText(), QStringLiteral("60%"));
    m_pages.clear();
}

// A selector has a text field and a completer from the moment the user first reaches it; none
// before, so that a page costs what its pictures cost. Each project load rebinds every selector,
// and none may gain a completer by it.
void tst_WaveshapingWidget::completersMadeWhenReached()
{
    auto project = loadDefaultProject();
    QVERIFY(project);
    bindAll(*project);
    WaveshapingWidget &view = page(NfcBaseType::A);
    QVERIFY(showActive(view));
    for (const NfcBaseType base : BASE_TYPES) {
        QCOMPARE(page(base).findChildren<QLineEdit *>().size(), 0);
        QCOMPARE(page(base).findChildren<QCompleter *>().size(), 0);
    }

    FilteredComboBox *reached = selector(NfcBaseType::A, PowerLevel::Reduced, Edge::Rising, TypeA_106, 1);
    reached->setFocus();
    QTRY_VERIFY(reached->hasFocus());
    QCOMPARE(view.findChildren<QLineEdit *>(), QList<QLineEdit *>{reached->lineEdit()});
    QCOMPARE(view.findChildren<QCompleter *>(), QList<QCompleter *>{reached->completer()});
    QCOMPARE(reached->completer()->model(), project->amplitudeSelectionModel());
    QCOMPARE(reached->completer()->completionMode(), QCompleter::PopupCompletion);

    for (int load = 0; load < 20; ++load) {
        project = loadDefaultProject();
        QVERIFY(project);
        bindAll(*project);
    }
    QCOMPARE(view.findChildren<QCompleter *>(), QList<QCompleter *>{reached->completer()});
    QCOMPARE(reached->completer()->model(), project->amplitudeSelectionModel());
    QCOMPARE(reached->currentText(), QStringLiteral("60%"));
}

// For the eye, with KVO_SHOTS naming a folder (run under xvfb-run).
void tst_WaveshapingWidget::screenshots()
{
    if (qEnvironmentVariableIsEmpty("KVO_SHOTS"))
        QSKIP("KVO_SHOTS names no folder for the pictures");

    const auto project = loadDefaultProject();
    QVERIFY(project);
    setSteps(*project, TypeA_106, true, Edge::Rising, {20, 40, OFF, 70, 80, 90, 100});
    setSteps(*project, TypeA_212, true, Edge::Falling, {90, 70, 50});
    project->waveAmplitudes()->wave(TypeA_106, true)->cwMod.setValue(10.0);
    bindAll(*project);
    WaveshapingWidget &pageA = page(NfcBaseType::A);
    pageA.resize(pageA.sizeHint());
    QVERIFY(saveShot(pageA, QStringLiteral("waveshaping-A-hbr")));

    project->waveAmplitudes()->cwHp()->setValue(80.5);
    QVERIFY(!warning(NfcBaseType::A)->isHidden());
    pageA.resize(pageA.sizeHint());
    QVERIFY(saveShot(pageA, QStringLiteral("waveshaping-A-overshoot")));

    const QImage chart =
        picture(pageA.renderToolTip(selector(NfcBaseType::A, PowerLevel::High, Edge::Rising, TypeA_106, 1)));
    QCOMPARE(chart.size(), QSize(402, 211));
    QVERIFY(chart.save(QDir(qEnvironmentVariable("KVO_SHOTS"))
                           .filePath(QStringLiteral("waveshaping-tooltip-rising-off.png"))));

    WaveshapingWidget &pageV = page(NfcBaseType::V);
    pageV.setHbrVisibility(false);
    pageV.resize(pageV.sizeHint());
    QVERIFY(saveShot(pageV, QStringLiteral("waveshaping-V-no-hbr")));
}

QTEST_MAIN(tst_WaveshapingWidget)
#include "tst_WaveshapingWidget.moc"
