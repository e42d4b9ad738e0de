#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

namespace kvo::model {
class SettableEntity;
}

class QFontMetrics;

namespace kvo::ui {

class Ui_WaveAmplitudeWidget;

// A titled panel of horizontal sliders, one row per amplitude of the configuration. A slider move
// writes its entity directly; an entity changed elsewhere moves its slider.
class WaveAmplitudeWidget : public QWidget
{
    Q_OBJECT
public:
    using Waves = std::vector<std::pair<QString, kvo::model::SettableEntity *>>;

    explicit WaveAmplitudeWidget(QWidget *parent = nullptr);
    ~WaveAmplitudeWidget() override;

    // percent: the range labels carry "%" from the next setAmplitudes() on.
    void setTitle(const QString &title, bool percent);
    // Replaces every row. The entities belong to the configuration; the panel only refers to
    // them. resolution: slider positions per unit of value (2 gives half units).
    void setAmplitudes(Waves &&waves, double max, unsigned int resolution);

    void initWavesUi();
    void removeAllWaves();

public slots:
    // Moves the slider of entity; an entity that no row shows is ignored.
    void updateUiWave(const kvo::model::SettableEntity *entity);

private:
    void onSliderMoved(std::size_t row, int position);
    // The slider position of value, clamped to the slider's range before it is truncated.
    [[nodiscard]] int sliderPosition(double value) const;
    [[nodiscard]] int sliderMaximum() const;
    // The width of the widest value text of any slider position.
    [[nodiscard]] int widestValueWidth(const QFontMetrics &metrics) const;

    std::unique_ptr<Ui_WaveAmplitudeWidget> m_ui;
    Waves m_waves; // row k (from 1) of the grid shows m_waves[k - 1]
    bool m_percent = true;
    double m_max = 100.0;
    unsigned int m_resolution = 2;
};

} // namespace kvo::ui
