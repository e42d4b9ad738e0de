#include "ui/editors/TxPowerSettingsWidget.h"

#include "model/SettableEntity.h"
#include "model/TxPowerSettings.h"
#include "model/WaveAmplitudeCollection.h"
#include "model/WaveAmplitudes.h"
#include "model/utils.h"
#include "ui/editors/settingsedit.h"
#include "ui/fields/HexWidget.h"
#include "ui/fields/WaveAmplitudeWidget.h"
#include "ui/logging.h"

#include "ui_TxPowerSettingsWidget.h"

#include <QSignalBlocker>

#include <cmath>
#include <optional>
#include <vector>

namespace kvo::ui {

using model::NfcType;
using model::SettableEntity;
using model::TxPowerSettings;

namespace {

// Both amplitudes at 0 % give the formula no value; the page then treats the carrier as
// unmodulated at full depth, so a later CW move keeps the modulation level at 0 %.
constexpr double UNDEFINED_INDEX = 100.0;

const QString &labelCw()
{
    static const QString text = QObject::tr("CW");
    return text;
}

// Modulation index in percent, on a 0.5 grid, for a CW amplitude and a modulation level.
double modulationIndex(double cw, double level)
{
    const double sum = cw + level;
    if (sum == 0.0)
        return UNDEFINED_INDEX;
    const double index = std::round(2.0 * 100.0 * (cw - level) / sum) / 2.0;
    return std::isfinite(index) ? index : UNDEFINED_INDEX;
}

// The modulation level, 0 to 100 % on a 0.5 grid, that keeps index at a CW amplitude; none where
// the formula has no value (a level at -100 % index over a CW of 0 %).
std::optional<double> modulationLevel(double index, double cw)
{
    const double denominator = 100.0 + index;
    double level = 0.0;
    if (denominator != 0.0)
        level = cw * (100.0 - index) / denominator;
    else if (cw != 0.0)
        level = cw > 0.0 ? AMPLITUDE_MAX : 0.0;
    else
        return std::nullopt;
    if (std::isnan(level))
        return std::nullopt;
    if (level > AMPLITUDE_MAX)
        return AMPLITUDE_MAX;
    if (level < 0.0)
        return 0.0;
    return std::round(2.0 * level) / 2.0;
}

QString indexText(double index)
{
    return QStringLiteral("%1%").arg(index, 0, 'f', 1);
}

} // namespace

TxPowerSettingsWidget::TxPowerSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_TxPowerSettingsWidget>())
{
    qRegisterMetaType<NfcType>("NfcType");
    m_ui->setupUi(this);
    applyRange(m_ui->upperThresholdBox, model::PageValues::DPC_THRESHOLD);
    applyRange(m_ui->lowerThresholdBox, model::PageValues::DPC_THRESHOLD);
    m_ui->phaseOffsetBox->clear();
    m_ui->phaseOffsetBox->addItems(model::txPhaseOffsetValues());
    for (WaveAmplitudeWidget *panel : {m_ui->waveAmplitudeWidgetHpCw, m_ui->waveAmplitudeWidgetHpMod,
                                       m_ui->waveAmplitudeWidgetRpCw, m_ui->waveAmplitudeWidgetRpMod}) {
        panel->setTitle(QString(), true);
    }
    // An index lies between -100 % and 100 %; its label keeps the room of the widest.
    for (QLabel *index : {m_ui->labelModIndexHp, m_ui->labelModIndexRp})
        index->setMinimumWidth(index->fontMetrics().horizontalAdvance(indexText(-100.0)));

    connectSpinBox(m_ui->upperThresholdBox, m_settings, &TxPowerSettings::txDpcUpperThreshold);
    connectSpinBox(m_ui->lowerThresholdBox, m_settings, &TxPowerSettings::txDpcLowerThreshold);
    // Clicks only: setting the box from the settings must not count as the user's choice.
    connect(m_ui->cbSingleEnded, &QCheckBox::clicked, this,
            [this](bool checked) { editSetting(m_settings, &TxPowerSettings::singleEnded, checked); });
    connectComboBox(m_ui->phaseOffsetBox, m_settings, &TxPowerSettings::txPhaseOffset);
    connect(m_ui->sbMaxAntennaV, &HexWidget::valueChanged, this, [this](uint8_t volts) {
        editSetting(m_settings, &TxPowerSettings::maxAntennaVoltage, int32_t{volts});
    });

    // The maximum antenna voltage is not for the user to change.
    m_ui->sbMaxAntennaV->hide();
}

TxPowerSettingsWidget::~TxPowerSettingsWidget() = default;

void TxPowerSettingsWidget::setSetting(TxPowerSettings *settings, model::WaveAmplitudes *amplitudes)
{
    disconnect(m_cwReaction);
    disconnect(m_modulationReaction);
    m_modIndex.clear();
    m_ownChange.clear();
    m_waveAmplitudes = nullptr;
    m_settings = settings;
    if (!settings || !amplitudes) {
        m_settings = nullptr;
        return;
    }

    connect(settings, &TxPowerSettings::settingsUpdated, this, &TxPowerSettingsWidget::updateUIModel,
            Qt::UniqueConnection);
    m_cwReaction = connect(amplitudes, qOverload<const SettableEntity *>(&model::WaveAmplitudes::waveChanged),
                           this, &TxPowerSettingsWidget::onCwChanged);
    m_modulationReaction = connect(
        amplitudes, qOverload<NfcType, bool, const SettableEntity *>(&model::WaveAmplitudes::waveChanged),
        this, &TxPowerSettingsWidget::onModulationChanged);

    // The controls stay live, so a value a control clamps goes back into the settings, quietly.
    const QSignalBlocker blocker(settings);
    m_ui->cbSingleEnded->setChecked(settings->singleEnded);
    m_ui->waveAmplitudeWidgetHpCw->setAmplitudes({{labelCw(), amplitudes->cwHp()}}, AMPLITUDE_MAX,
                                                 AMPLITUDE_RESOLUTION);
    m_ui->waveAmplitudeWidgetRpCw->setAmplitudes({{labelCw(), amplitudes->cwRp()}}, AMPLITUDE_MAX,
                                                 AMPLITUDE_RESOLUTION);

    const NfcType source = model::WaveAmplitudes::modulatedTypes().front();
    SettableEntity *levelHp = &amplitudes->wave(source, true)->cwMod;
    SettableEntity *levelRp = &amplitudes->wave(source, false)->cwMod;
    m_modIndex[levelHp] = modulationIndex(amplitudes->cwHp()->value, levelHp->value);
    m_modIndex[levelRp] = modulationIndex(amplitudes->cwRp()->value, levelRp->value);
    m_ownChange[levelHp] = false;
    m_ownChange[levelRp] = false;
    m_ui->waveAmplitudeWidgetHpMod->setAmplitudes({{QStringLiteral("Mod"), levelHp}}, AMPLITUDE_MAX,
                                                  AMPLITUDE_RESOLUTION);
    m_ui->waveAmplitudeWidgetRpMod->setAmplitudes({{QStringLiteral("Mod"), levelRp}}, AMPLITUDE_MAX,
                                                  AMPLITUDE_RESOLUTION);

    m_waveAmplitudes = amplitudes;
    modelLogic();
}

void TxPowerSettingsWidget::updateUIModel()
{
    modelLogic();
}

SettableEntity *TxPowerSettingsWidget::cw(bool highPower) const
{
    return highPower ? m_waveAmplitudes->cwHp() : m_waveAmplitudes->cwRp();
}

SettableEntity *TxPowerSettingsWidget::modulation(bool highPower) const
{
    return &m_waveAmplitudes->wave(model::WaveAmplitudes::modulatedTypes().front(), highPower)->cwMod;
}

void TxPowerSettingsWidget::modelLogic()
{
    if (!m_settings || !m_waveAmplitudes)
        return;

    m_ui->sbMaxAntennaV->setValue(static_cast<uint8_t>(m_settings->maxAntennaVoltage));
    fillSpinBox(m_ui->upperThresholdBox, m_settings, &TxPowerSettings::txDpcUpperThreshold);
    fillSpinBox(m_ui->lowerThresholdBox, m_settings, &TxPowerSettings::txDpcLowerThreshold);
    m_ui->labelModIndexHp->setText(indexText(m_modIndex.at(modulation(true))));
    m_ui->labelModIndexRp->setText(indexText(m_modIndex.at(modulation(false))));

    // A write here runs this function again from the modulation reaction; that run finds the
    // copies in place.
    m_waveAmplitudes->shareModulationLevels();

    const int32_t offset = m_settings->txPhaseOffset;
    if (offset >= 0 && offset < m_ui->phaseOffsetBox->count())
        m_ui->phaseOffsetBox->setCurrentIndex(offset);
    else
        qCWarning(lcUi) << Q_FUNC_INFO << "no box value found for" << offset;
}

void TxPowerSettingsWidget::onCwChanged(const SettableEntity *entity)
{
    if (!m_waveAmplitudes || (entity != cw(true) && entity != cw(false)))
        return;
    SettableEntity *level = modulation(entity == cw(true));
    const auto index = m_modIndex.find(level);
    if (index != m_modIndex.end()) {
        const std::optional<double> kept = modulationLevel(index->second, entity->value);
        if (kept && *kept != level->value) {
            m_ownChange[level] = true;
            level->setValue(*kept);
        }
    }
    modelLogic();
}

void TxPowerSettingsWidget::onModulationChanged(NfcType, bool highPower, const SettableEntity *entity)
{
    const auto own = m_ownChange.find(entity);
    if (own != m_ownChange.end() && m_waveAmplitudes) {
        if (own->second)
            own->second = false; // the CW reaction moved it: the index stays
        else
            m_modIndex[entity] = modulationIndex(cw(highPower)->value, entity->value);
    }
    modelLogic();
}

} // namespace kvo::ui
