/*
 * Shows the antenna's Q-factor sweep. The constructor builds the chart with a live curve and a
 * kept curve, two axes, a left-axis auto-scaler and three hidden markers; startApp connects the
 * application's signals before launching it. rangeSet must come first: it sizes the slot list and
 * its filled flags, and until then every sample is dropped because the slot count is 0.
 * dataReceived writes each sample into its slot and redraws the live curve. resultReceived fills
 * the four fields and puts each marker on the live curve at its frequency.
 */
#include "ui/views/QMeasurementWidget.h"

#include "model/KvoConfig.h"
#include "model/TxPowerSettings.h"
#include "model/WaveAmplitudes.h"
#include "ui/plot/AkimaInterpolator.h"
#include "ui/plot/AxisAutoScaler.h"
#include "ui/plot/PlotTracker.h"
#include "ui/plot/VerticalMarker.h"

#include "ui_QMeasurementWidget.h"

#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QStatusBar>
#include <QValueAxis>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kvo::ui {

namespace {

const QColor darkBlue(48, 102, 131); // the live curve and the marker labels
const QColor blue(96, 169, 180);     // the kept curve

constexpr std::chrono::milliseconds MESSAGE_TIME{2000};
constexpr double HZ_PER_MHZ = 1'000'000.0;
// Results below this (MHz) mean the board found no resonance.
constexpr double LOWEST_VALID_MHZ = 10.0;
// The board's reduced-power amplitude must reach this (percent) for a sound measurement.
constexpr double LEAST_REDUCED_POWER_AMPLITUDE = 48.0;
// Drawn points per slot of the smoothed curves.
constexpr int CURVE_STEPS = 4;
constexpr double LABEL_FONT_SCALE = 1.2;

// The series has no parent here; it goes to the chart through addSeries, which then owns it.
QLineSeries *makeCurve(const QColor &color, int width)
{
    auto *curve = new QLineSeries;
    QPen pen(color, width, Qt::SolidLine);
    curve->setPen(pen);
    return curve;
}

} // namespace

QMeasurementWidget::QMeasurementWidget(QWidget *parent)
    : KvoWidget(parent, QStringLiteral("Q-Measurement"))
    , ui(std::make_unique<Ui_QMeasurementWidget>())
{
    ui->setupUi(this);

    // The view's own chart: one set in its place would leave this one behind unowned.
    QChart *chart = ui->diagram->chart();
    chart->legend()->hide();
    m_curve = makeCurve(darkBlue, 2);
    m_keptCurve = makeCurve(blue, 1);
    // The kept curve is added first and the live one after it, so the live curve lies on top of a
    // kept copy.
    chart->addSeries(m_keptCurve);
    chart->addSeries(m_curve);

    m_xAxis = new QValueAxis;
    m_yAxis = new QValueAxis;
    for (QValueAxis *axis : {m_xAxis, m_yAxis}) {
        axis->setLabelsFont(font());
        axis->setGridLinePen(QPen(Qt::black, 1, Qt::DashLine));
    }
    m_xAxis->setTitleText(tr("Frequency [MHz]"));
    m_yAxis->setTitleText(tr("Amplitude [dB]"));
    // Placeholder ranges: both axes are fitted once a sweep reports its band and data.
    m_xAxis->setRange(12.5, 14.5);
    m_yAxis->setRange(-1, 1);
    chart->addAxis(m_xAxis, Qt::AlignBottom);
    chart->addAxis(m_yAxis, Qt::AlignLeft);
    for (QLineSeries *curve : {m_keptCurve, m_curve}) {
        curve->attachAxis(m_xAxis);
        curve->attachAxis(m_yAxis);
    }
    ui->diagram->setRenderHint(QPainter::Antialiasing);

    // Both curves count for the fit, so a kept trace from another band still fits on the axis;
    // rescale runs only while m_autoScale is set.
    m_yScaler = std::make_unique<AxisAutoScaler>(m_yAxis);
    m_yScaler->addSeries(m_curve);
    m_yScaler->addSeries(m_keptCurve);
    m_tracker = new PlotTracker(chart, m_xAxis, m_yAxis);

    // Marker labels are 1.2 times the widget font's point size.
    QFont labelFont = font();
    labelFont.setPointSizeF(labelFont.pointSizeF() * LABEL_FONT_SCALE);
    m_centerMarker = new VerticalMarker(chart, m_xAxis, m_yAxis);
    m_lowerCornerMarker = new VerticalMarker(chart, m_xAxis, m_yAxis);
    m_upperCornerMarker = new VerticalMarker(chart, m_xAxis, m_yAxis);
    m_centerMarker->setObjectName(QStringLiteral("centerMarker"));
    m_lowerCornerMarker->setObjectName(QStringLiteral("lowerCornerMarker"));
    m_upperCornerMarker->setObjectName(QStringLiteral("upperCornerMarker"));
    for (VerticalMarker *marker : {m_centerMarker, m_lowerCornerMarker, m_upperCornerMarker}) {
        marker->setLabelColor(darkBlue);
        marker->setLabelFont(labelFont);
        // Markers stay hidden until a valid result places them.
        marker->hide();
    }

    connect(ui->btnQMeasurementStart, &QPushButton::clicked, this, &QMeasurementWidget::startApp);
    connect(ui->btnQMeasurementStop, &QPushButton::clicked, this, &QMeasurementWidget::stopApp);
    connect(ui->btnQMeasurementKeepTrace, &QPushButton::clicked, this, &QMeasurementWidget::keepTrace);
    connect(ui->btnQMeasurementClearTrace, &QPushButton::clicked, this, &QMeasurementWidget::clearTrace);
}

QMeasurementWidget::~QMeasurementWidget() = default;

qsizetype QMeasurementWidget::slotCount(double startFreq, double stopFreq, double stepFreq)
{
    // The quotient may be infinite or NaN when step is 0 or NaN; the guard below catches it before
    // it is converted. Example: start 13 MHz, stop 14 MHz, step 10 kHz gives 100 steps and so 50
    // slots; 101 steps also give 50, because the integer division truncates.
    const double steps = std::trunc((stopFreq - startFreq) / stepFreq);
    if (!(stepFreq > 0) || !(stopFreq > startFreq) || !std::isfinite(steps) ||
        steps > double(std::numeric_limits<uint32_t>::max()))
        return 0;
    return qsizetype(int64_t(steps) / 2);
}

std::optional<qsizetype> QMeasurementWidget::slotIndex(double freq, double startFreq, double stepFreq,
                                                       qsizetype count)
{
    // Each slot spans two steps; a frequency less than two steps below the start still counts
    // as slot 0, since the index is truncated toward zero.
    const double index = std::trunc((freq - startFreq) / stepFreq * 0.5);
    // A count of 0 (before rangeSet, or after a rejected range) turns every frequency away.
    // Example: start 13,000,000, step 10,000, freq 13,030,000 gives 3 steps, so 1.5, which
    // truncates to slot 1.
    if (!std::isfinite(index) || index < 0 || index >= double(count))
        return std::nullopt;
    return qsizetype(index);
}

void QMeasurementWidget::startApp()
{
    // If the launch cannot be prepared or no application is made, nothing changes and Start stays
    // enabled.
    if (!prepareAppLaunch())
        return;
    auto app = makeApplication<kvo::apps::QMeasurement>();
    if (!app)
        return;
    ui->btnQMeasurementStart->setEnabled(false);
    // The signals are connected before launch, so the first range and data cannot be missed.
    connect(app.get(), &kvo::apps::QMeasurement::rangeSet, this, &QMeasurementWidget::rangeSet);
    connect(app.get(), &kvo::apps::QMeasurement::dataReceived, this, &QMeasurementWidget::dataReceived);
    connect(app.get(), &kvo::apps::QMeasurement::resultReceived, this, &QMeasurementWidget::resultReceived);
    // Old results and markers go before the new run starts; the curves are reset by the run's
    // rangeSet.
    clearResultDisplay();
    launch(std::move(app));
}

void QMeasurementWidget::stopApp()
{
    // Keep is disabled at once, so a trace that is being stopped cannot be kept.
    ui->btnQMeasurementKeepTrace->setEnabled(false);
    KvoWidget::stopApp();
}

void QMeasurementWidget::measurementStarted()
{
    appStarted();
}

void QMeasurementWidget::measurementDone()
{
    appDone();
}

void QMeasurementWidget::onRunStarted()
{
    ui->btnQMeasurementStop->setEnabled(true);
    ui->btnQMeasurementKeepTrace->setEnabled(true);
    // The two warnings have no timeout and stay until another message replaces them. The
    // single-ended warning takes precedence over the amplitude one. Only the plain start message
    // disappears after MESSAGE_TIME.
    if (statusBar()) {
        const kvo::model::KvoConfig *configuration = config();
        if (configuration && configuration->txPowerSettings()->singleEnded) {
            statusBar()->showMessage(
                tr("%1 started. Warning: Hardware might not support single-ended configuration!")
                    .arg(name()));
        } else if (configuration &&
                   configuration->waveAmplitudes()->cwRp()->value < LEAST_REDUCED_POWER_AMPLITUDE) {
            statusBar()->showMessage(
                tr("%1 started. Warning: Measurement requires a miminum reduced power mode "
                   "wave amplitude of 48%!")
                    .arg(name()));
        } else {
            statusBar()->showMessage(tr("%1 started").arg(name()), int(MESSAGE_TIME.count()));
        }
    }
    setWaitCursor(false);
}

void QMeasurementWidget::onRunEnded()
{
    ui->btnQMeasurementStop->setEnabled(false);
    ui->btnQMeasurementKeepTrace->setEnabled(false);
    // Start comes back here, after startApp disabled it.
    ui->btnQMeasurementStart->setEnabled(true);
}

void QMeasurementWidget::clearResultDisplay()
{
    ui->leCenterFrequency->clear();
    ui->leLowerCornerFrequency->clear();
    ui->leUpperCornerFrequency->clear();
    ui->leQFactor->clear();
    m_centerMarker->hide();
    m_lowerCornerMarker->hide();
    m_upperCornerMarker->hide();
}

void QMeasurementWidget::rangeSet(double startFreq, double stopFreq, double stepFreq)
{
    // Kept in Hz, the units of the data that follow; dataReceived needs both values to find slots.
    m_startFreq = startFreq;
    m_stepFreq = stepFreq;
    const qsizetype count = slotCount(startFreq, stopFreq, stepFreq);
    // Each new range throws away the live samples and marks every slot unfilled; the kept curve is
    // left as it is.
    m_samples = QList<QPointF>(count, QPointF(0, 0));
    m_filled.assign(std::size_t(count), false);
    m_autoScale = true;
    // With no slot filled, the live curve is redrawn from no points.
    draw(m_curve, m_samples, m_filled);
    // A rejected range leaves the bottom axis as it was. Otherwise the ticks are anchored on the
    // nice minimum of the band in MHz and spaced by its step, while the axis itself spans exactly
    // start to stop.
    if (count > 0) {
        const AxisAutoScaler::Range ticks =
            AxisAutoScaler::niceRange(startFreq / HZ_PER_MHZ, stopFreq / HZ_PER_MHZ);
        m_xAxis->setRange(startFreq / HZ_PER_MHZ, stopFreq / HZ_PER_MHZ);
        m_xAxis->setTickType(QValueAxis::TicksDynamic);
        m_xAxis->setTickAnchor(ticks.min);
        m_xAxis->setTickInterval(ticks.step);
    }
}

void QMeasurementWidget::dataReceived(const kvo::apps::QMeasurement::FrequencyData &data)
{
    // A batch of fewer than two pairs is ignored as a whole.
    if (data.size() < 2)
        return;
    // The start is cut to whole Hz, as slotIndex expects; for example, 13,000,000.7 becomes
    // 13,000,000.
    const double start = std::trunc(m_startFreq);
    const qsizetype count = m_samples.size();
    for (const auto &[frequency, amplitude] : data) {
        if (const std::optional<qsizetype> slot = slotIndex(frequency, start, m_stepFreq, count)) {
            // A later sample for the same slot overwrites the earlier one. The point is stored in
            // MHz, the unit of the bottom axis and of the markers.
            m_samples[*slot] = QPointF(frequency / HZ_PER_MHZ, amplitude);
            m_filled[std::size_t(*slot)] = true;
        }
    }
    draw(m_curve, m_samples, m_filled);
}

void QMeasurementWidget::resultReceived(double centerFreq, double lowerCornerFreq, double upperCornerFreq,
                                        double calcQFactor)
{
    // The negated comparison also rejects NaN. Any of the three frequencies below 10 MHz clears
    // the whole result instead of showing part of it.
    const double lowest = std::min({centerFreq, lowerCornerFreq, upperCornerFreq});
    if (!(lowest >= LOWEST_VALID_MHZ)) {
        clearResultDisplay();
        if (statusBar()) {
            statusBar()->showMessage(
                tr("Warning: Could not find correct frequency responses and/or calculate "
                   "Q-factor"),
                int(MESSAGE_TIME.count()));
        }
        return;
    }
    // Three decimals in the fields; the marker labels below use two.
    ui->leCenterFrequency->setText(QString::number(centerFreq, 'f', 3));
    ui->leLowerCornerFrequency->setText(QString::number(lowerCornerFreq, 'f', 3));
    ui->leUpperCornerFrequency->setText(QString::number(upperCornerFreq, 'f', 3));
    ui->leQFactor->setText(QString::number(calcQFactor, 'f', 3));
    placeMarker(m_centerMarker, centerFreq, tr("Center: %1 MHz"));
    placeMarker(m_lowerCornerMarker, lowerCornerFreq, tr("Lower corner: %1 MHz"));
    placeMarker(m_upperCornerMarker, upperCornerFreq, tr("Upper corner: %1 MHz"));
}

void QMeasurementWidget::placeMarker(VerticalMarker *marker, double frequency, const QString &format)
{
    marker->hide();
    for (qsizetype slot = 0; slot < m_samples.size(); ++slot) {
        if (!m_filled[std::size_t(slot)] || m_samples[slot].x() < frequency)
            continue;
        marker->setValue(QPointF(frequency, m_samples[slot].y()));
        marker->setLabel(QLatin1Char(' ') + format.arg(frequency, 0, 'f', 2));
        marker->show();
        return;
    }
}

void QMeasurementWidget::keepTrace()
{
    // The kept curve receives its own copy of the points, so later samples do not move it.
    draw(m_keptCurve, m_samples, m_filled);
}

void QMeasurementWidget::clearTrace()
{
    m_keptCurve->clear();
    // Once the kept points are gone, the left axis fits the live curve alone.
    if (m_autoScale)
        m_yScaler->rescale();
}

void QMeasurementWidget::draw(QLineSeries *series, const QList<QPointF> &samples,
                              const std::vector<bool> &filled)
{
    // Unfilled slots are left out, so a partial sweep draws no line back to x = 0.
    QList<QPointF> points;
    // filled must have one flag per sample; the loop indexes both lists by the same slot.
    points.reserve(samples.size());
    for (qsizetype slot = 0; slot < samples.size(); ++slot) {
        if (filled[std::size_t(slot)])
            points.append(samples[slot]);
    }
    // The series is replaced as a whole on every call, not appended to.
    series->replace(AkimaInterpolator(points).densified(CURVE_STEPS));
    if (m_autoScale)
        m_yScaler->rescale();
}

} // namespace kvo::ui
