/*
 * The DDPC view runs two measurements. The switching-point measurement runs in place through
 * measureHere and writes both thresholds into the result boxes. The RSSI run launches an
 * application whose rssiReceived only stores the latest four readings. While that run is active, a
 * timer adds one point per curve at the elapsed time and shows a sliding window. The two
 * thresholds and the RSSI are line series on the left axis, and the DDPC state is a step overlay
 * on the right axis. The amplitude spin boxes write through to the configuration and are refreshed
 * when it changes.
 */
#include "ui/views/RssiMeasurementWidget.h"

#include "apps/RssiMeasurement.h"
#include "model/AppConfigPollingSetting.h"
#include "model/KvoConfig.h"
#include "model/SettableEntity.h"
#include "model/TxPowerSettings.h"
#include "model/WaveAmplitudes.h"
#include "model/settingsutils.h"
#include "ui/editors/settingsedit.h"
#include "ui/plot/AxisAutoScaler.h"
#include "ui/plot/StepOverlayItem.h"

#include "ui_RssiMeasurementWidget.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QLineSeries>
#include <QMetaObject>
#include <QStatusBar>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <chrono>

namespace kvo::ui {

namespace {

constexpr std::chrono::milliseconds MESSAGE_TIME{2000};
// Top of the left axis until a reading above 0 arrives.
constexpr double LEFT_AXIS_START_MAX = 512;
// The right axis, for the DDPC state, always spans 0 to 5.
constexpr double RIGHT_AXIS_MAX = 5;
constexpr qreal PEN_WIDTH = 2.0;
// Samples handed to the chart: the visible ones and the one before, whose line enters from the left.
constexpr qsizetype WINDOW_SAMPLES = RssiMeasurementWidget::VISIBLE_SAMPLES + 1;

// The title is untranslated source text; curveTitle translates it at use.
struct CurveStyle
{
    const char *title;
    QColor colour;
};

const std::array<CurveStyle, RssiMeasurementWidget::CURVE_COUNT> &curveStyles()
{
    // The array is indexed by Curve, so its entries must follow the order of that enum.
    static const std::array<CurveStyle, RssiMeasurementWidget::CURVE_COUNT> styles{{
        {QT_TRANSLATE_NOOP("kvo::ui::RssiMeasurementWidget", "Threshold High Power"), QColor(48, 102, 131)},
        {QT_TRANSLATE_NOOP("kvo::ui::RssiMeasurementWidget", "Threshold Reduced Power"), QColor(44, 112, 0)},
        {QT_TRANSLATE_NOOP("kvo::ui::RssiMeasurementWidget", "RSSI"), QColor(247, 150, 70)},
        {QT_TRANSLATE_NOOP("kvo::ui::RssiMeasurementWidget", "DDPC State"), QColor(136, 61, 144)},
    }};
    return styles;
}

QString curveTitle(RssiMeasurementWidget::Curve curve)
{
    // The context must be the one given to QT_TRANSLATE_NOOP, or the translation is not found.
    return QCoreApplication::translate("kvo::ui::RssiMeasurementWidget", curveStyles()[curve].title);
}

constexpr int LEGEND_POINT_SIZE = 12;

// The font the legends are written in.
QFont legendFont(QFont font)
{
    font.setPointSize(LEGEND_POINT_SIZE);
    font.setBold(true);
    return font;
}

// A curve's entry in its axis title: the plot has no legend of its own.
QString legend(RssiMeasurementWidget::Curve curve)
{
    // %1 is the point size, %2 the colour as #rrggbb and %3 the translated title; for example, the
    // RSSI curve is written in #f79646.
    static const QString format = QStringLiteral(
        R"(<span style="font-size:%1pt; font-weight:bold; vertical-align:sub; color:%2;">%3</span>)");
    return format.arg(LEGEND_POINT_SIZE).arg(curveStyles()[curve].colour.name(), curveTitle(curve));
}

QPen curvePen(RssiMeasurementWidget::Curve curve)
{
    QPen pen(curveStyles()[curve].colour, PEN_WIDTH, Qt::SolidLine);
    // A cosmetic pen stays 2 pixels wide at any zoom of the chart.
    pen.setCosmetic(true);
    return pen;
}

// An axis spanning min to max with ticks on whole steps of 1, 2 or 5 times a power of ten.
void setAxisRange(QValueAxis *axis, double min, double max)
{
    const AxisAutoScaler::Range nice = AxisAutoScaler::niceRange(min, max);
    // Charts lays the ticks out at each change: the coarser step goes in first, so that the
    // wider range never meets the finer step, which could ask for ticks by the thousand.
    const bool coarser = nice.step >= axis->tickInterval();
    // Example: if the current step is 100 and the new one is 1, the range is set first, while the
    // coarse step still applies, and the finer step comes after it; the reverse order applies when
    // the new step is coarser.
    if (!coarser)
        axis->setRange(min, max);
    axis->setTickAnchor(nice.min);
    axis->setTickInterval(nice.step);
    if (coarser)
        axis->setRange(min, max);
}

// The top of the left axis for the highest value plotted: the next whole step above it, with room
// to spare, so that the peaks stand clear of the plot's top edge.
double leftAxisTop(double highest)
{
    constexpr double headroom = 0.05; // of the highest value
    // Example: a highest value of 400 asks for a nice range up to 420.
    return AxisAutoScaler::niceRange(0, highest * (1 + headroom)).max;
}

// The board takes whole percent: the fraction is cut off.
uint8_t wholePercent(double value)
{
    // Clamping first keeps the conversion defined; the cast then truncates, so 47.9 becomes 47 and
    // -3 becomes 0.
    return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
}

} // namespace

RssiMeasurementWidget::RssiMeasurementWidget(QWidget *parent)
    : KvoWidget(parent, QStringLiteral("DDPC Measurement"))
    , m_ui(std::make_unique<Ui_RssiMeasurementWidget>())
    , m_plotTimer(new QTimer(this))
{
    m_ui->setupUi(this);
    using kvo::model::PageValues;
    for (QDoubleSpinBox *amplitude : {m_ui->highPowerAmp, m_ui->reducedPowerAmp})
        applyRange(amplitude, PageValues::DDPC_AMPLITUDE);
    for (QSpinBox *threshold : {m_ui->highPowerResult, m_ui->reducedPowerResult})
        applyRange(threshold, PageValues::DPC_THRESHOLD);
    m_plotTimer->setObjectName(QStringLiteral("plotTimer"));
    m_plotTimer->setInterval(PLOT_PERIOD_MS);
    // Each timeout adds one plot point. The timer runs only between onRunStarted and the end of a
    // run, or the next launch.
    connect(m_plotTimer, &QTimer::timeout, this, &RssiMeasurementWidget::updateCurve);
    // The curves must exist first: initDiagram sets up the axes they create and clears the series.
    initCurves();
    initDiagram();

    // Queued: the click completes before the measurement holds the GUI thread.
    connect(m_ui->btnStartDdpcThresh, &QPushButton::clicked, this,
            &RssiMeasurementWidget::runSwitchingPointMeasurement, Qt::QueuedConnection);
    connect(m_ui->btnStartDdpcEval, &QPushButton::clicked, this, &RssiMeasurementWidget::runRssiMeasurement);
    connect(m_ui->btnStopDdpcEval, &QPushButton::clicked, this, &RssiMeasurementWidget::stopApp);
    connect(m_ui->btnApplyReducedPowerResult, &QPushButton::clicked, this,
            &RssiMeasurementWidget::applyLowThresholdToConfig);
    connect(m_ui->btnApplyHighPowerResult, &QPushButton::clicked, this,
            &RssiMeasurementWidget::applyHighThresholdToConfig);
    // The spin box is the context object, so the connection ends with it; the flag chooses the
    // high-power or the reduced-power amplitude.
    connect(m_ui->highPowerAmp, &QDoubleSpinBox::valueChanged, m_ui->highPowerAmp,
            [this](double value) { copyAmplitude(value, true); });
    connect(m_ui->reducedPowerAmp, &QDoubleSpinBox::valueChanged, m_ui->reducedPowerAmp,
            [this](double value) { copyAmplitude(value, false); });
}

RssiMeasurementWidget::~RssiMeasurementWidget()
{
    // The label is the status bar's, which may be gone already.
    delete m_statusLabel.data();
}

void RssiMeasurementWidget::copyAmplitude(double value, bool highPower)
{
    kvo::model::KvoConfig *current = config();
    // Without a configuration, the edit stays in the spin box only.
    if (!current)
        return;
    kvo::model::WaveAmplitudes *amplitudes = current->waveAmplitudes();
    kvo::model::SettableEntity *entity = highPower ? amplitudes->cwHp() : amplitudes->cwRp();
    entity->setValue(value);
}

// config must not be null: it is dereferenced straight away.
void RssiMeasurementWidget::onSetConfig(kvo::model::KvoConfig *config)
{
    kvo::model::WaveAmplitudes *amplitudes = config->waveAmplitudes();
    m_ui->highPowerAmp->setValue(amplitudes->cwHp()->value);
    m_ui->reducedPowerAmp->setValue(amplitudes->cwRp()->value);
    m_ui->reducedPowerResult->setValue(config->txPowerSettings()->txDpcLowerThreshold);
    m_ui->highPowerResult->setValue(config->txPowerSettings()->txDpcUpperThreshold);
    // The whole view, children included, is enabled only while the configuration has DDPC on.
    setDynamicPowerEnabled();
    // Unique: binding the same configuration again must not double the reactions.
    connect(config->appConfigPolling(), &kvo::model::AppConfigPollingSetting::settingsUpdated, this,
            &RssiMeasurementWidget::setDynamicPowerEnabled, Qt::UniqueConnection);
    connect(amplitudes,
            qOverload<const kvo::model::SettableEntity *>(&kvo::model::WaveAmplitudes::waveChanged), this,
            &RssiMeasurementWidget::waveChanged, Qt::UniqueConnection);
}

void RssiMeasurementWidget::waveChanged(const kvo::model::SettableEntity * /*sender*/)
{
    kvo::model::KvoConfig *current = config();
    if (!current)
        return;
    m_ui->highPowerAmp->setValue(current->waveAmplitudes()->cwHp()->value);
    m_ui->reducedPowerAmp->setValue(current->waveAmplitudes()->cwRp()->value);
}

void RssiMeasurementWidget::setDynamicPowerEnabled()
{
    kvo::model::KvoConfig *current = config();
    const bool enabled = current && current->appConfigPolling()->enableDDPC;
    // A disabled view still shows the warning label, greyed like the rest.
    setEnabled(enabled);
    if (enabled) {
        m_ui->warningLabel->setStyleSheet(QString());
        m_ui->warningLabel->setText(
            tr("Place PICC in the selected power switching position and start DDPC threshold measurement"));
    } else {
        m_ui->warningLabel->setStyleSheet(QStringLiteral("font: 16pt; color: red"));
        m_ui->warningLabel->setText(
            tr("Enable Dynamic Power Control in Polling Settings to perform DDPC measurements"));
    }
}

void RssiMeasurementWidget::applyHighThresholdToConfig()
{
    // The tree item blinks even when there is no configuration to write to.
    emit blinkTreeViewItem(QStringLiteral("Power Settings"));
    if (kvo::model::KvoConfig *current = config()) {
        kvo::model::TxPowerSettings *settings = current->txPowerSettings();
        kvo::model::setSetting(settings, settings->txDpcUpperThreshold, m_ui->highPowerResult->value());
    }
}

void RssiMeasurementWidget::applyLowThresholdToConfig()
{
    emit blinkTreeViewItem(QStringLiteral("Power Settings"));
    if (kvo::model::KvoConfig *current = config()) {
        kvo::model::TxPowerSettings *settings = current->txPowerSettings();
        kvo::model::setSetting(settings, settings->txDpcLowerThreshold, m_ui->reducedPowerResult->value());
    }
}

void RssiMeasurementWidget::runSwitchingPointMeasurement()
{
    if (!prepareAppLaunch())
        return;
    // The results are zeroed first, so a failed or cancelled measurement leaves 0 rather than the
    // previous values.
    m_ui->reducedPowerResult->setValue(0);
    m_ui->highPowerResult->setValue(0);
    kvo::apps::RssiMeasurement measurement(wholePercent(m_ui->highPowerAmp->value()),
                                           wholePercent(m_ui->reducedPowerAmp->value()));
    uint16_t high = 0;
    uint16_t reduced = 0;
    bool measured = false;
    // The lambda captures the local measurement and the out values by reference; the results are
    // used only when measureHere succeeds and the measurement itself reports success.
    if (!measureHere(measurement, [&] { measured = measurement.runDdpcMeasurement(high, reduced); }) ||
        !measured)
        return;
    m_ui->reducedPowerResult->setValue(reduced);
    m_ui->highPowerResult->setValue(high);
    if (statusBar())
        statusBar()->showMessage(tr("DDPC threshold measurement done"), int(MESSAGE_TIME.count()));
}

void RssiMeasurementWidget::runRssiMeasurement()
{
    if (!prepareAppLaunch())
        return;
    auto app = makeApplication<kvo::apps::RssiMeasurement>(wholePercent(m_ui->highPowerAmp->value()),
                                                           wholePercent(m_ui->reducedPowerAmp->value()));
    if (!app)
        return;
    // Both start buttons stay disabled until onRunEnded.
    m_ui->btnStartDdpcEval->setEnabled(false);
    m_ui->btnStartDdpcThresh->setEnabled(false);
    // The connection is made before launch, so no reading is lost.
    connect(app.get(), &kvo::apps::RssiMeasurement::rssiReceived, this, &RssiMeasurementWidget::rssiReceived);
    // The timer is stopped before the new run and restarted only by onRunStarted. The plot is
    // cleared after launch.
    m_plotTimer->stop();
    launch(std::move(app));
    clearPlot();
}

void RssiMeasurementWidget::measurementStarted()
{
    appStarted();
}

void RssiMeasurementWidget::measurementFinished()
{
    appDone();
}

void RssiMeasurementWidget::onRunStarted()
{
    m_ui->btnStopDdpcEval->setEnabled(true);
    // The run clock sets time 0 of the bottom axis to the start of the run.
    m_runClock.start();
    m_plotTimer->start();
    KvoWidget::onRunStarted();
    if (QStatusBar *bar = statusBar()) {
        // Any label left from an earlier run is deleted before a new one is placed first among the
        // permanent widgets.
        delete m_statusLabel.data();
        m_statusLabel = new QLabel(bar);
        bar->insertPermanentWidget(0, m_statusLabel, 0);
    }
}

void RssiMeasurementWidget::onRunEnded()
{
    // The view is enabled again whatever the DDPC setting.
    setEnabled(true);
    m_plotTimer->stop();
    m_ui->btnStartDdpcEval->setEnabled(true);
    m_ui->btnStartDdpcThresh->setEnabled(true);
    m_ui->btnStopDdpcEval->setEnabled(false);
    if (m_statusLabel) {
        if (statusBar())
            statusBar()->removeWidget(m_statusLabel);
        // deleteLater instead of delete, and the pointer is cleared, so rssiReceived stops writing
        // to the label.
        m_statusLabel->deleteLater();
        m_statusLabel = nullptr;
    }
}

void RssiMeasurementWidget::rssiReceived(uint16_t ddpcHighToLowThreshold, uint16_t ddpcLowToHighThreshold,
                                         uint16_t rssi, uint8_t ddpcState)
{
    // The order follows Curve: high threshold, reduced threshold, RSSI, DDPC state. The plot picks
    // these up at the next timer tick.
    m_readings = {double(ddpcHighToLowThreshold), double(ddpcLowToHighThreshold), double(rssi),
                  double(ddpcState)};
    if (m_statusLabel)
        m_statusLabel->setText(tr("RSSI: %1").arg(rssi));
}

void RssiMeasurementWidget::initCurves()
{
    m_chart = new QChart;
    // The view gives up the chart it made for itself without deleting it.
    const std::unique_ptr<QChart> madeByView(m_ui->diagram->chart());
    m_ui->diagram->setChart(m_chart);
    m_xAxis = new QValueAxis(m_chart);
    m_leftAxis = new QValueAxis(m_chart);
    m_rightAxis = new QValueAxis(m_chart);
    m_chart->addAxis(m_xAxis, Qt::AlignBottom);
    m_chart->addAxis(m_leftAxis, Qt::AlignLeft);
    m_chart->addAxis(m_rightAxis, Qt::AlignRight);
    // The loop stops before DdpcState, so only the three left-axis curves get a series; the state
    // is drawn by the step overlay on the right axis.
    for (int curve = HighThreshold; curve < DdpcState; ++curve) {
        auto *series = new QLineSeries(m_chart);
        series->setName(curveTitle(Curve(curve)));
        series->setPen(curvePen(Curve(curve)));
        m_chart->addSeries(series);
        series->attachAxis(m_xAxis);
        series->attachAxis(m_leftAxis);
        m_series[curve] = series;
    }
    m_stateCurve = new StepOverlayItem(m_chart, m_xAxis, m_rightAxis);
    m_stateCurve->setPen(curvePen(DdpcState));
    for (QList<QPointF> &samples : m_samples)
        samples = {QPointF(0, 0)};
}

void RssiMeasurementWidget::initDiagram()
{
    QChartView *view = m_ui->diagram;
    view->setRenderHint(QPainter::Antialiasing);
    m_chart->legend()->hide();
    m_chart->setBackgroundVisible(false);
    m_chart->setPlotAreaBackgroundBrush(Qt::white);
    m_chart->setPlotAreaBackgroundVisible(true);
    for (QValueAxis *axis : {m_xAxis, m_leftAxis, m_rightAxis}) {
        axis->setLabelsFont(font());
        axis->setTitleFont(font());
        // Dynamic ticks are needed for the anchor and interval that setAxisRange sets.
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setLabelFormat(QStringLiteral("%g"));
    }
    m_rightAxis->setGridLineVisible(false);
    m_xAxis->setTitleText(tr("t [s]"));
    // The left axis title stacks the three curve legends on separate lines, since the chart's own
    // legend is hidden.
    m_leftAxis->setTitleText(legend(HighThreshold) + QStringLiteral("<br/>") + legend(ReducedThreshold) +
                             QStringLiteral("<br/>") + legend(Rssi));
    // In the legend's own font: Charts makes room for a title by its title font, and elides a
    // legend larger than that.
    m_rightAxis->setTitleFont(legendFont(font()));
    m_rightAxis->setTitleText(legend(DdpcState));
    // These starting ranges hold until samples arrive; the left axis keeps 0 to 512 until a
    // reading above 0 comes in.
    setAxisRange(m_leftAxis, 0, LEFT_AXIS_START_MAX);
    setAxisRange(m_rightAxis, 0, RIGHT_AXIS_MAX);
    setAxisRange(m_xAxis, 0, 1);
    view->setToolTip(QStringLiteral(R"(<span style=" font-size:12pt; vertical-align:sub;">)") +
                     tr("This graph shows DDPC switching information over time.") +
                     QStringLiteral("</span>"));
    view->setBackgroundBrush(Qt::NoBrush);
    view->setStyleSheet(QStringLiteral("color: black; background: transparent"));
    clearPlot();
}

void RssiMeasurementWidget::clearPlot()
{
    // Each list keeps one (0, 0) point, so last() and first[0] always find a point.
    for (QList<QPointF> &samples : m_samples)
        samples = {QPointF(0, 0)};
    for (int curve = HighThreshold; curve < DdpcState; ++curve)
        m_series[curve]->replace(m_samples[curve]);
    m_stateCurve->setSamples(m_samples[DdpcState]);
}

void RssiMeasurementWidget::updateCurve()
{
    // The elapsed milliseconds become seconds; for example, 2500 ms is x = 2.5.
    addSamplePoints(double(m_runClock.elapsed()) / 1000.0);
    showSamples();
}

void RssiMeasurementWidget::appendSamples(qsizetype count)
{
    // The high threshold's x stands for all four curves, which share their x values.
    const double last = m_samples[HighThreshold].last().x();
    // The points are spaced one period apart after the last point: with a period of P ms, a count
    // of 2 adds x values of last + P/1000 and last + 2P/1000, all with the current readings.
    for (qsizetype i = 1; i <= count; ++i)
        addSamplePoints(last + double(i * PLOT_PERIOD_MS) / 1000.0);
    showSamples();
}

void RssiMeasurementWidget::addSamplePoints(double x)
{
    // All four lists are trimmed and extended together, so they keep the same length and the same
    // x values.
    for (int curve = HighThreshold; curve < CURVE_COUNT; ++curve) {
        QList<QPointF> &samples = m_samples[curve];
        // The plot shows the window alone and the axis maximum is kept apart, so nothing older
        // is needed: a ten-hour run takes no more than a minute's.
        if (samples.size() >= WINDOW_SAMPLES)
            samples.removeFirst();
        samples.append(QPointF(x, m_readings[curve]));
        // The DDPC state counts too, although it is drawn against the right axis.
        m_leftMax = std::max(m_leftMax, m_readings[curve]);
    }
}

void RssiMeasurementWidget::showSamples()
{
    const QList<QPointF> &first = m_samples[HighThreshold];
    const qsizetype n = first.size();
    // The lists never hold more than WINDOW_SAMPLES points and never less than one, so windowStart
    // is 0 and n is at least 1.
    const qsizetype windowStart = std::max<qsizetype>(0, n - WINDOW_SAMPLES);
    for (int curve = HighThreshold; curve < DdpcState; ++curve)
        m_series[curve]->replace(m_samples[curve].mid(windowStart));
    m_stateCurve->setSamples(m_samples[DdpcState].mid(windowStart));
    // Once the window is full, the bottom axis starts at the second point, so the oldest point
    // lies off to the left and only its line enters the plot.
    const qsizetype visibleStart = n > VISIBLE_SAMPLES ? n - VISIBLE_SAMPLES : 0;
    const double xMin = first[visibleStart].x();
    const double xMax = first[n - 1].x();
    // A span of nothing (the first tick) would collapse the axis.
    if (xMax > xMin)
        setAxisRange(m_xAxis, xMin, xMax);
    // Until a reading above 0 arrives, the left axis keeps its starting range.
    if (m_leftMax > 0)
        setAxisRange(m_leftAxis, 0, leftAxisTop(m_leftMax));
}

} // namespace kvo::ui
