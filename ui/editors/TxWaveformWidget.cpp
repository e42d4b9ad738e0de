#include "ui/editors/TxWaveformWidget.h"

#include "ui/editors/settingsedit.h"

#include "ui_TxWaveformWidget.h"

#include <QChart>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace kvo::ui {

using model::TxSettingWaveform;

namespace {

constexpr int LAST_SAMPLE = 64; // one period in 65 samples
constexpr int HALF_PERIOD = 32;
constexpr int PEAK = 255;
constexpr double PI_15_DIGITS = 3.14159265358979; // the chip's table uses this value, not full π
constexpr int MARKER_SIZE = 6;                    // pixels
constexpr int SLOPE_STEPS = 15;                   // trapezoid flank lengths beyond the shortest

int sinusoidSample(int i)
{
    return static_cast<int>(std::round(PEAK * std::sin(i * PI_15_DIGITS * 0.03125)));
}

// The flank takes `steps` samples to reach the peak. Exact in integers: n × 255 / steps, rounded
// half up, and a flank value stays below the peak for n < steps.
int trapezoidSample(int i, int steps)
{
    const int j = i % HALF_PERIOD;
    auto flank = [steps](int n) { return (2 * n * PEAK + steps) / (2 * steps); };
    int amplitude = PEAK;
    if (HALF_PERIOD - j <= steps)
        amplitude = flank(HALF_PERIOD - j);
    else if (j <= steps)
        amplitude = flank(j);
    return i <= HALF_PERIOD ? amplitude : -amplitude;
}

// A 6 × 6 pixel circle, blue with a black outline, drawn at every sample.
QImage sampleMarker()
{
    QImage marker(MARKER_SIZE, MARKER_SIZE, QImage::Format_ARGB32_Premultiplied);
    marker.fill(Qt::transparent);
    QPainter painter(&marker);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::blue);
    painter.drawEllipse(QRectF(0.5, 0.5, MARKER_SIZE - 1, MARKER_SIZE - 1));
    return marker;
}

} // namespace

TxWaveformWidget::TxWaveformWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_TxWaveformWidget>())
{
    m_ui->setupUi(this);

    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignTop);
    m_curve = new QLineSeries;
    m_curve->setName(tr("Waveform"));
    m_curve->setPen(QPen(Qt::blue, 2, Qt::SolidLine));
    m_curve->setLightMarker(sampleMarker());
    m_curve->setMarkerSize(MARKER_SIZE);
    chart->addSeries(m_curve);

    m_xAxis = new QValueAxis;
    m_yAxis = new QValueAxis;
    for (QValueAxis *axis : {m_xAxis, m_yAxis})
        axis->setGridLinePen(QPen(Qt::gray, 1));
    chart->addAxis(m_xAxis, Qt::AlignBottom);
    chart->addAxis(m_yAxis, Qt::AlignLeft);
    m_curve->attachAxis(m_xAxis);
    m_curve->attachAxis(m_yAxis);
    m_ui->waveshape->setChart(chart);
    m_ui->waveshape->setRenderHint(QPainter::Antialiasing);

    // Turning a button off does nothing: the other one turns on.
    connect(m_ui->sinusoidBtn, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onShapeChosen(TxSettingWaveform::Sinusoid);
    });
    connect(m_ui->trapezBtn, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onShapeChosen(TxSettingWaveform::TrapezSquare);
    });
    connect(m_ui->saturationSlider, &QSlider::valueChanged, this, &TxWaveformWidget::onSaturationChanged);
}

TxWaveformWidget::~TxWaveformWidget() = default;

void TxWaveformWidget::setSetting(TxSettingWaveform *settings)
{
    m_settings = settings;
    if (!settings)
        return;
    // The controls stay live: a change of button or slider runs its handler, which plots.
    if (settings->type == TxSettingWaveform::Sinusoid)
        m_ui->sinusoidBtn->setChecked(true);
    else if (settings->type == TxSettingWaveform::TrapezSquare)
        m_ui->trapezBtn->setChecked(true);
    m_ui->saturationSlider->setValue(settings->amplitude);
    // The slider may already have shown the clamped value, and then it signalled nothing.
    editSetting(m_settings, &TxSettingWaveform::amplitude,
                static_cast<uint8_t>(m_ui->saturationSlider->value()));
    m_ui->saturationPercentage->setText(QStringLiteral("%1%").arg(settings->amplitude));
}

void TxWaveformWidget::plotWaveform(TxSettingWaveform::Type shape, int saturation)
{
    if (!m_curve)
        return;
    // Whole percent: 0 to 6 % give one-sample flanks (a square), 100 % sixteen (a triangle).
    const int steps = std::max(saturation, 0) * SLOPE_STEPS / 100 + 1;
    QList<QPointF> samples;
    samples.reserve(LAST_SAMPLE + 1);
    for (int i = 0; i <= LAST_SAMPLE; ++i) {
        int y = 0;
        if (shape == TxSettingWaveform::Sinusoid)
            y = sinusoidSample(i);
        else if (shape == TxSettingWaveform::TrapezSquare)
            y = trapezoidSample(i, steps);
        samples.append(QPointF(i, y));
    }
    m_curve->replace(samples);
    m_xAxis->setRange(0, LAST_SAMPLE);
    m_yAxis->setRange(-PEAK, PEAK);
}

TxSettingWaveform::Type TxWaveformWidget::currentShape() const
{
    if (m_settings)
        return m_settings->type;
    return m_ui->trapezBtn->isChecked() ? TxSettingWaveform::TrapezSquare : TxSettingWaveform::Sinusoid;
}

void TxWaveformWidget::onShapeChosen(TxSettingWaveform::Type shape)
{
    m_curve->setName(TxSettingWaveform::waveformName.value(shape));
    editSetting(m_settings, &TxSettingWaveform::type, shape);
    plotWaveform(shape, m_ui->saturationSlider->value());
    // A sinusoid has no saturation.
    m_ui->saturationSlider->setEnabled(shape == TxSettingWaveform::TrapezSquare);
}

void TxWaveformWidget::onSaturationChanged(int percent)
{
    editSetting(m_settings, &TxSettingWaveform::amplitude, static_cast<uint8_t>(percent));
    m_ui->saturationPercentage->setText(QStringLiteral("%1%").arg(percent));
    plotWaveform(currentShape(), percent);
}

} // namespace kvo::ui
