#include "ui/fields/WaveAmplitudeWidget.h"

#include "model/SettableEntity.h"

#include "ui_WaveAmplitudeWidget.h"

#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvo::ui {

namespace {

enum Column { NAME_COLUMN = 0, SLIDER_COLUMN = 1, VALUE_COLUMN = 2 };

constexpr int TICKS_PER_RESOLUTION = 20;
constexpr int NAME_MIN_WIDTH = 40;

// Truncates toward zero. A project file can hold any double, and casting one outside the int
// range (or a NaN) is undefined, so those are clamped first.
int truncated(double value, int low, int high)
{
    if (std::isnan(value))
        return low;
    return static_cast<int>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

QString valueText(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

WaveAmplitudeWidget::WaveAmplitudeWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_WaveAmplitudeWidget>())
{
    m_ui->setupUi(this);
    // Keeps the value column as wide as its widest text, so the sliders line up across panels.
    m_ui->percentageTopLabel->setMinimumWidth(
        m_ui->percentageTopLabel->fontMetrics().horizontalAdvance(QStringLiteral("100")));
}

WaveAmplitudeWidget::~WaveAmplitudeWidget() = default;

void WaveAmplitudeWidget::setTitle(const QString &title, bool percent)
{
    m_ui->titleLabel->setText(title);
    m_percent = percent;
}

void WaveAmplitudeWidget::setAmplitudes(Waves &&waves, double max, unsigned int resolution)
{
    removeAllWaves();
    m_waves = std::move(waves);
    m_resolution = resolution;
    m_max = max;
    for (const auto &wave : m_waves) {
        connect(wave.second, &kvo::model::SettableEntity::valueChanged, this,
                &WaveAmplitudeWidget::updateUiWave, Qt::UniqueConnection);
    }
    initWavesUi();
}

int WaveAmplitudeWidget::sliderMaximum() const
{
    return truncated(m_resolution * m_max, 0, std::numeric_limits<int>::max());
}

int WaveAmplitudeWidget::sliderPosition(double value) const
{
    return truncated(m_resolution * value, 0, sliderMaximum());
}

void WaveAmplitudeWidget::initWavesUi()
{
    if (m_waves.empty())
        return;
    removeAllWaves();

    const int max = truncated(m_max, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    m_ui->labelMinValue->setText(m_percent ? QStringLiteral("0%") : QStringLiteral("0"));
    m_ui->labelMaxValue->setText(m_percent ? QStringLiteral("%1%").arg(max) : QString::number(max));
    m_ui->labelMinValue->show();
    m_ui->labelMaxValue->show();

    for (std::size_t index = 0; index < m_waves.size(); ++index) {
        const auto &[name, entity] = m_waves[index];
        const int row = static_cast<int>(index) + 1;
        const QString prefix = QStringLiteral("Row%1").arg(index);

        auto *nameLabel = new QLabel(name.isEmpty() ? tr("Wave%1").arg(row) : name, this);
        nameLabel->setObjectName(prefix + QStringLiteral("NameLabel"));
        nameLabel->setMinimumWidth(NAME_MIN_WIDTH);

        auto *slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(prefix + QStringLiteral("Slider"));
        slider->setRange(0, sliderMaximum());
        slider->setTickPosition(QSlider::TicksAbove);
        slider->setTickInterval(TICKS_PER_RESOLUTION * static_cast<int>(m_resolution));
        slider->setValue(sliderPosition(entity->value));

        auto *valueLabel = new QLabel(valueText(entity->value), this);
        valueLabel->setObjectName(prefix + QStringLiteral("ValueLabel"));
        // As wide as the widest value the slider can take, so that no value is cut and the slider
        // keeps its length as the value changes.
        valueLabel->setMinimumWidth(widestValueWidth(valueLabel->fontMetrics()));

        m_ui->gridLayout->addWidget(nameLabel, row, NAME_COLUMN);
        m_ui->gridLayout->addWidget(slider, row, SLIDER_COLUMN);
        m_ui->gridLayout->addWidget(valueLabel, row, VALUE_COLUMN);

        // Connected after the starting position is set, so building rows writes nothing back.
        connect(slider, &QSlider::valueChanged, slider, [this, index, valueLabel](int position) {
            valueLabel->setText(valueText(position / static_cast<double>(m_resolution)));
            onSliderMoved(index, position);
        });
    }
    updateGeometry();
}

int WaveAmplitudeWidget::widestValueWidth(const QFontMetrics &metrics) const
{
    int widest = 0;
    for (int position = 0; position <= sliderMaximum(); ++position)
        widest = std::max(widest,
                          metrics.horizontalAdvance(valueText(position / static_cast<double>(m_resolution))));
    return widest;
}

void WaveAmplitudeWidget::onSliderMoved(std::size_t row, int position)
{
    if (row >= m_waves.size())
        return;
    m_waves[row].second->setValue(position / static_cast<double>(m_resolution));
}

void WaveAmplitudeWidget::updateUiWave(const kvo::model::SettableEntity *entity)
{
    for (int row = 1; QLayoutItem *item = m_ui->gridLayout->itemAtPosition(row, SLIDER_COLUMN); ++row) {
        const auto index = static_cast<std::size_t>(row - 1);
        if (index >= m_waves.size() || m_waves[index].second != entity)
            continue;
        // A move runs the slider's handler, which writes the value of the new position back, so a
        // value the slider cannot show becomes the one it shows.
        auto *slider = qobject_cast<QSlider *>(item->widget());
        const int target = sliderPosition(entity->value);
        if (slider && slider->value() != target)
            slider->setValue(target);
    }
}

void WaveAmplitudeWidget::removeAllWaves()
{
    QGridLayout *grid = m_ui->gridLayout;
    // Row 0 holds the range labels and stays.
    for (int row = grid->rowCount() - 1; row >= 1; --row) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            QLayoutItem *item = grid->itemAtPosition(row, column);
            if (!item)
                continue;
            grid->removeItem(item);
            delete item->widget();
            delete item; // also the spacer, when the item is one
        }
    }
}

} // namespace kvo::ui
