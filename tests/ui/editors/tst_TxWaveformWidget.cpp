/*
 * Drives a TxWaveformWidget page three ways: by calling plotWaveform directly, by binding a
 * TxSettingWaveform taken from a fresh KvoConfig through setSetting, and through its radio buttons
 * and slider. Most checks read the chart's single line series back as integer samples at x = 0 to
 * 64 and compare them with tables built here. Other checks read what the setting holds afterwards:
 * its type and amplitude, the configuration's updated flag and the signals counted by spies. init
 * gives each test an unbound page and a sinusoid configuration at 100, and cleanup deletes the
 * page before the configuration.
 */
#include "EditorFixtures.h"

#include "model/KvoConfig.h"
#include "model/TxSettingWaveform.h"
#include "ui/editors/TxWaveformWidget.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QValueAxis>

#include <memory>

using kvo::model::KvoConfig;
using kvo::model::TxSettingWaveform;
using kvo::ui::TxWaveformWidget;

// The waveform page: the samples of each shape, the controls' rules and what they store.
class tst_TxWaveformWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void form();
    void sinusoidSamples();
    void trapezoidSamples_data();
    void trapezoidSamples();
    void otherShapePlotsZero();
    void chart();
    void bindingShowsSetting_data();
    void bindingShowsSetting();
    void shapeButtons();
    void saturationSlider();
    void equalBindingChangesNothing();
    void saturationAboveRangeStoredAsShown_data();
    void saturationAboveRangeStoredAsShown();
    void unboundEditsStoreNothing();
    void screenshots();

private:
    static std::unique_ptr<KvoConfig> makeConfig(TxSettingWaveform::Type type, uint8_t saturation);
    // Binds the page to the waveform setting owned by the given configuration, so that
    // configuration must stay alive while the page can write to it.
    void bind(KvoConfig &config) { m_page->setSetting(config.txWaveform()); }
    template <typename T> T *child(const QString &name) const { return namedChild<T>(*m_page, name); }
    QChart *plot() const { return child<QChartView>("waveshape")->chart(); }
    // Takes the chart's first series; QList::value returns a null pointer when the chart has none,
    // and the cast gives null for any other kind of series.
    QLineSeries *curve() const { return qobject_cast<QLineSeries *>(plot()->series().value(0)); }
    QList<int> samples() const;
    QSlider *slider() const { return child<QSlider>("saturationSlider"); }

    // Recreated by init and released by cleanup for every test, so no test sees another test's
    // configuration or page.
    std::unique_ptr<KvoConfig> m_config;
    std::unique_ptr<TxWaveformWidget> m_page;
};

namespace {

// The first half period, i = 0 to 32; the second is its negative.
QList<int> withMirror(const QList<int> &firstHalf)
{
    // Copies all 33 first-half values, then appends the negated values of indexes 1 to 32. For
    // example, i = 33 appends -firstHalf[1] and i = 64 appends -firstHalf[32], which gives 65
    // samples and a final 0.
    QList<int> all = firstHalf;
    for (int i = 33; i <= 64; ++i)
        all.append(-firstHalf.at(i - 32));
    return all;
}

QList<int> square()
{
    // A square first half has no flank samples: both ends are 0 and all 31 samples between them
    // are 255.
    QList<int> half(33, 255);
    half.first() = 0;
    half.last() = 0;
    return half;
}

} // namespace

std::unique_ptr<KvoConfig> tst_TxWaveformWidget::makeConfig(TxSettingWaveform::Type type, uint8_t saturation)
{
    auto config = std::make_unique<KvoConfig>();
    config->txWaveform()->type = type;
    config->txWaveform()->amplitude = saturation;
    // Clears the flag only after the fields are written, so a later updated() proves that the page
    // wrote something, not that this setup did.
    config->setUpdated(false);
    return config;
}

// Reads the plotted curve as integers, truncating each y value; every point's x must equal its
// index.
QList<int> tst_TxWaveformWidget::samples() const
{
    QList<int> values;
    const QList<QPointF> points = curve()->points();
    for (qsizetype i = 0; i < points.size(); ++i) {
        // A misplaced x only logs a warning; the comparison of the y values is what makes a test
        // fail.
        if (points[i].x() != i)
            qWarning() << "sample" << i << "lies at x" << points[i].x();
        values.append(static_cast<int>(points[i].y()));
    }
    return values;
}

void tst_TxWaveformWidget::init()
{
    m_config = makeConfig(TxSettingWaveform::Sinusoid, 100);
    m_page = std::make_unique<TxWaveformWidget>();
}

// The page goes first, while the configuration it may be bound to still exists.
void tst_TxWaveformWidget::cleanup()
{
    m_page.reset();
    m_config.reset();
}

// The unbound page: neither shape is chosen, the slider is at 0, the percentage label shows "-%"
// and the curve, still named "Waveform", holds no points.
void tst_TxWaveformWidget::form()
{
    QCOMPARE(child<QLabel>("label")->text(), "Shape Selection");
    QVERIFY(child<QLabel>("label")->font().bold());
    QCOMPARE(child<QLabel>("label_2")->text(), "Shape Saturation");
    QCOMPARE(child<QRadioButton>("sinusoidBtn")->text(), "Sinusoid");
    QCOMPARE(child<QRadioButton>("trapezBtn")->text(), "Trapez/Square");
    QVERIFY(!child<QRadioButton>("sinusoidBtn")->isChecked());
    QVERIFY(!child<QRadioButton>("trapezBtn")->isChecked());
    QCOMPARE(slider()->minimum(), 0);
    QCOMPARE(slider()->maximum(), 100);
    QCOMPARE(slider()->tickInterval(), 20);
    QCOMPARE(slider()->tickPosition(), QSlider::TicksAbove);
    QCOMPARE(slider()->value(), 0);
    QCOMPARE(child<QLabel>("saturationPercentage")->text(), "-%");
    QCOMPARE(curve()->name(), "Waveform");
    QVERIFY(curve()->points().isEmpty());
}

void tst_TxWaveformWidget::sinusoidSamples()
{
    // The saturation passed here should not change the sinusoid, whose slider is disabled when
    // bound.
    m_page->plotWaveform(TxSettingWaveform::Sinusoid, 50);
    const QList<int> values = samples();
    QCOMPARE(values.size(), 65);
    // Spot checks at eighth and quarter periods: 16 is the peak and 48 the trough, and 180 at
    // index 8 fits 255·sin 45° ≈ 180.3 truncated.
    const QList<QPair<int, int>> expected{{0, 0}, {8, 180}, {16, 255}, {32, 0}, {48, -255}, {64, 0}};
    for (const auto &[i, y] : expected)
        QCOMPARE(values.at(i), y);
}

void tst_TxWaveformWidget::trapezoidSamples_data()
{
    QTest::addColumn<int>("saturation");
    QTest::addColumn<QList<int>>("firstHalf");

    // 0 % and 6 % give the same square, so any flank appears only from 7 % upward.
    QTest::newRow("0 %, square") << 0 << square();
    QTest::newRow("6 %, still square") << 6 << square();
    QList<int> twoSteps(33, 255);
    twoSteps[0] = 0;
    // At 7 % each flank is one 128 sample between the 0 at the end and the 255 plateau.
    twoSteps[1] = 128;
    twoSteps[31] = 128;
    twoSteps[32] = 0;
    QTest::newRow("7 %, two-sample flanks") << 7 << twoSteps;
    QList<int> eightSteps(33, 255);
    const QList<int> rising{0, 32, 64, 96, 128, 159, 191, 223};
    // Writes the rising flank from both ends, so indexes 0 to 7 climb, 25 to 32 fall back, and 8
    // to 24 keep 255.
    for (int i = 0; i < rising.size(); ++i) {
        eightSteps[i] = rising[i];
        eightSteps[32 - i] = rising[i];
    }
    QTest::newRow("50 %") << 50 << eightSteps;
    // At 100 % there is no plateau: the samples climb in steps of about 16 to 255 at index 16 and
    // fall back to 0 at 32.
    QTest::newRow("100 %, triangle") << 100
                                     << QList<int>{0,   16,  32,  48,  64,  80,  96,  112, 128, 143, 159,
                                                   175, 191, 207, 223, 239, 255, 239, 223, 207, 191, 175,
                                                   159, 143, 128, 112, 96,  80,  64,  48,  32,  16,  0};
}

void tst_TxWaveformWidget::trapezoidSamples()
{
    QFETCH(int, saturation);
    QFETCH(QList<int>, firstHalf);

    m_page->plotWaveform(TxSettingWaveform::TrapezSquare, saturation);
    QCOMPARE(samples(), withMirror(firstHalf));
}

void tst_TxWaveformWidget::otherShapePlotsZero()
{
    // Square is neither of the two shapes the buttons offer, and it plots a flat line of 65 zeros.
    m_page->plotWaveform(TxSettingWaveform::Square, 50);
    QCOMPARE(samples(), QList<int>(65, 0));

    // Bound, such a shape turns on neither button; the slider's move plots the zero line.
    auto config = makeConfig(TxSettingWaveform::Square, 30);
    bind(*config);
    QVERIFY(!child<QRadioButton>("sinusoidBtn")->isChecked());
    QVERIFY(!child<QRadioButton>("trapezBtn")->isChecked());
    QCOMPARE(child<QLabel>("saturationPercentage")->text(), "30%");
    QCOMPARE(samples(), QList<int>(65, 0));
    // Binding shows a shape it has no button for without replacing it, and stores nothing.
    QCOMPARE(config->txWaveform()->type, TxSettingWaveform::Square);
    QVERIFY(!config->updated());
}

void tst_TxWaveformWidget::chart()
{
    // The default configuration is the sinusoid at 100 made by init.
    bind(*m_config);
    QCOMPARE(plot()->series().size(), 1);
    QCOMPARE(curve()->count(), 65);
    QCOMPARE(curve()->name(), "Sinusoid");
    QCOMPARE(curve()->pen().color(), QColor(Qt::blue));
    QCOMPARE(curve()->pen().widthF(), 2.0);
    QCOMPARE(curve()->pen().style(), Qt::SolidLine);
    QCOMPARE(curve()->markerSize(), 6.0);
    QVERIFY(!curve()->lightMarker().isNull());

    const auto horizontal = plot()->axes(Qt::Horizontal);
    const auto vertical = plot()->axes(Qt::Vertical);
    QCOMPARE(horizontal.size(), 1);
    QCOMPARE(vertical.size(), 1);
    const auto *x = qobject_cast<QValueAxis *>(horizontal.first());
    const auto *y = qobject_cast<QValueAxis *>(vertical.first());
    QVERIFY(x && y);
    QCOMPARE(x->min(), 0.0);
    QCOMPARE(x->max(), 64.0);
    QCOMPARE(y->min(), -255.0);
    QCOMPARE(y->max(), 255.0);
    QCOMPARE(x->gridLinePen(), QPen(Qt::gray, 1));
    QCOMPARE(y->gridLinePen(), QPen(Qt::gray, 1));
    QVERIFY(x->isGridLineVisible());

    QVERIFY(plot()->legend()->isVisible());
    QCOMPARE(plot()->legend()->alignment(), Qt::AlignTop);

    // A click renames the series, and the legend's marker label follows that name.
    child<QRadioButton>("trapezBtn")->click();
    QCOMPARE(curve()->name(), "Trapez/Square");
    QCOMPARE(curve()->count(), 65);
    const QList<QLegendMarker *> markers = plot()->legend()->markers(curve());
    QCOMPARE(markers.size(), 1);
    QCOMPARE(markers.first()->label(), "Trapez/Square");
}

void tst_TxWaveformWidget::bindingShowsSetting_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("saturation");
    QTest::addColumn<bool>("sliderEnabled");
    QTest::addColumn<QString>("title");

    // The type column holds the enum's integer, which the test casts back; 0 rows expect the
    // sinusoid button and 1 rows the trapezoid button.
    QTest::newRow("sinusoid") << 0 << 50 << false << "Sinusoid";
    QTest::newRow("trapezoid") << 1 << 50 << true << "Trapez/Square";
    QTest::newRow("trapezoid at 0 %") << 1 << 0 << true << "Trapez/Square";
}

void tst_TxWaveformWidget::bindingShowsSetting()
{
    QFETCH(int, type);
    QFETCH(int, saturation);
    QFETCH(bool, sliderEnabled);
    QFETCH(QString, title);

    const auto shape = static_cast<TxSettingWaveform::Type>(type);
    auto config = makeConfig(shape, static_cast<uint8_t>(saturation));
    // The spy is made before binding, so any signal the binding itself caused would be counted.
    QSignalSpy updates(config->txWaveform(), &TxSettingWaveform::settingsUpdated);
    bind(*config);

    QCOMPARE(
        child<QRadioButton>(shape == TxSettingWaveform::Sinusoid ? "sinusoidBtn" : "trapezBtn")->isChecked(),
        true);
    QCOMPARE(slider()->value(), saturation);
    QCOMPARE(slider()->isEnabled(), sliderEnabled);
    QCOMPARE(child<QLabel>("saturationPercentage")->text(), QString::number(saturation) + "%");
    QCOMPARE(curve()->name(), title);
    const QList<int> plotted = samples();
    // Plotting the same shape and saturation directly must give the samples that binding plotted.
    m_page->plotWaveform(shape, saturation);
    QCOMPARE(plotted, samples());
    QCOMPARE(updates.count(), 0);
    QVERIFY(!config->updated());
}

void tst_TxWaveformWidget::shapeButtons()
{
    auto config = makeConfig(TxSettingWaveform::Sinusoid, 50);
    bind(*config);
    // Spies made after binding count only the button clicks below.
    QSignalSpy updates(config->txWaveform(), &TxSettingWaveform::settingsUpdated);
    QSignalSpy corrections(config->txWaveform(), &TxSettingWaveform::correctSettings);
    // Stored past the setter: the trapezoid plots what the slider shows, not this.
    config->txWaveform()->amplitude = 80;

    child<QRadioButton>("trapezBtn")->click();
    QCOMPARE(config->txWaveform()->type, TxSettingWaveform::TrapezSquare);
    QVERIFY(config->updated());
    QCOMPARE(updates.count(), 1);
    // The trapezoid click emits one correctSettings signal as well as one settingsUpdated signal.
    QCOMPARE(corrections.count(), 1);
    QVERIFY(slider()->isEnabled());
    QCOMPARE(curve()->name(), "Trapez/Square");
    // These are the 50 % flank values from the table, the saturation the slider shows.
    QCOMPARE(samples().mid(0, 9), (QList<int>{0, 32, 64, 96, 128, 159, 191, 223, 255}));

    child<QRadioButton>("sinusoidBtn")->click();
    QCOMPARE(config->txWaveform()->type, TxSettingWaveform::Sinusoid);
    QCOMPARE(updates.count(), 2);
    QVERIFY(!slider()->isEnabled());
    QCOMPARE(curve()->name(), "Sinusoid");
    QCOMPARE(samples().at(8), 180);
    // Switching shapes never writes the amplitude back, so the value stored past the setter
    // survives both clicks.
    QCOMPARE(config->txWaveform()->amplitude, uint8_t(80));
}

void tst_TxWaveformWidget::saturationSlider()
{
    auto config = makeConfig(TxSettingWaveform::TrapezSquare, 50);
    bind(*config);
    QSignalSpy updates(config->txWaveform(), &TxSettingWaveform::settingsUpdated);

    slider()->setValue(100);
    QCOMPARE(config->txWaveform()->amplitude, uint8_t(100));
    QVERIFY(config->updated());
    QCOMPARE(updates.count(), 1);
    QCOMPARE(child<QLabel>("saturationPercentage")->text(), "100%");
    // Samples 16 = 255 and 1 = 16 are the 100 % triangle.
    QCOMPARE(samples().at(16), 255);
    QCOMPARE(samples().at(1), 16);

    // A saturation bound while the sinusoid shows is labelled, and the sinusoid replotted.
    auto sinusoid = makeConfig(TxSettingWaveform::Sinusoid, 30);
    bind(*sinusoid);
    // The spy watches the curve after the first sinusoid binding, so only the second binding's
    // replot counts.
    QSignalSpy replots(curve(), &QXYSeries::pointsReplaced);
    auto other = makeConfig(TxSettingWaveform::Sinusoid, 70);
    bind(*other);
    QCOMPARE(child<QLabel>("saturationPercentage")->text(), "70%");
    QCOMPARE(replots.count(), 1);
    QCOMPARE(samples().at(16), 255);
    // Binding a different saturation changes the display without marking the new configuration
    // updated.
    QVERIFY(!other->updated());
}

void tst_TxWaveformWidget::equalBindingChangesNothing()
{
    auto first = makeConfig(TxSettingWaveform::TrapezSquare, 40);
    bind(*first);
    const QList<QPointF> before = curve()->points();
    QSignalSpy replots(curve(), &QXYSeries::pointsReplaced);
    QSignalSpy names(curve(), &QAbstractSeries::nameChanged);

    auto second = makeConfig(TxSettingWaveform::TrapezSquare, 40);
    QSignalSpy updates(second->txWaveform(), &TxSettingWaveform::settingsUpdated);
    bind(*second);

    // A second configuration holding the same shape and saturation leads to no replot, no rename
    // and no store.
    QCOMPARE(replots.count(), 0);
    QCOMPARE(names.count(), 0);
    QCOMPARE(curve()->points(), before);
    QCOMPARE(updates.count(), 0);
    QVERIFY(!second->updated());
}

void tst_TxWaveformWidget::saturationAboveRangeStoredAsShown_data()
{
    QTest::addColumn<int>("shownBefore");
    QTest::addColumn<int>("stored");

    // Both stored values lie above the slider's maximum of 100.
    QTest::newRow("slider moves") << 40 << 150;
    // The slider showed 100 already, so it signals nothing; the page still stores what it shows.
    QTest::newRow("slider stays") << 100 << 255;
}

void tst_TxWaveformWidget::saturationAboveRangeStoredAsShown()
{
    QFETCH(int, shownBefore);
    QFETCH(int, stored);

    auto previous = makeConfig(TxSettingWaveform::TrapezSquare, static_cast<uint8_t>(shownBefore));
    bind(*previous);
    auto config = makeConfig(TxSettingWaveform::TrapezSquare, static_cast<uint8_t>(stored));
    bind(*config);

    QCOMPARE(slider()->value(), 100);
    // The page clamps the value to the slider's 100 and writes that back, which is why updated()
    // is true here.
    QCOMPARE(config->txWaveform()->amplitude, uint8_t(100));
    QCOMPARE(child<QLabel>("saturationPercentage")->text(), "100%");
    QCOMPARE(samples().at(16), 255);
    QCOMPARE(samples().at(1), 16);
    QVERIFY(config->updated());
}

// Nothing is bound, or the configuration went: the controls still show and plot, and store nothing.
void tst_TxWaveformWidget::unboundEditsStoreNothing()
{
    // Unbound, the controls still drive the plot: at 50 %, sample 4 is the 128 of the rising
    // table.
    child<QRadioButton>("trapezBtn")->click();
    slider()->setValue(50);
    QCOMPARE(samples().at(4), 128);
    QCOMPARE(child<QLabel>("saturationPercentage")->text(), "50%");

    bind(*m_config);
    // The configuration is deleted while still bound, and the edits that follow run without it.
    m_config.reset();
    child<QRadioButton>("trapezBtn")->click();
    slider()->setValue(100);
    QCOMPARE(samples().at(1), 16);
    // Unbinding leaves the slider where it was.
    m_page->setSetting(nullptr);
    QCOMPARE(slider()->value(), 100);
}

void tst_TxWaveformWidget::screenshots()
{
    // Without KVO_SHOTS the test is skipped instead of failing.
    if (qEnvironmentVariableIsEmpty("KVO_SHOTS"))
        QSKIP("KVO_SHOTS names no folder to save the screenshots in");
    m_page->resize(760, 420);
    m_page->show();
    // The page must be exposed before it can be grabbed.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    bind(*m_config);
    // The chart lays out its legend from the event loop.
    QCoreApplication::processEvents();
    QVERIFY(saveShot(*m_page, QStringLiteral("tx-waveform-sinusoid")));
    auto trapezoid = makeConfig(TxSettingWaveform::TrapezSquare, 50);
    // The second shot rebinds to a trapezoid at 50 %, so the slider is enabled and the flanks
    // show.
    bind(*trapezoid);
    QCoreApplication::processEvents();
    QVERIFY(saveShot(*m_page, QStringLiteral("tx-waveform-trapezoid-50")));
}

// QTEST_MAIN supplies main, creating the application object that the widgets need before the slots
// run.
QTEST_MAIN(tst_TxWaveformWidget)
#include "tst_TxWaveformWidget.moc"
