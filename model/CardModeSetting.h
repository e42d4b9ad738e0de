#pragma once

#include "model/SettableEntity.h"

#include <QJsonObject>
#include <QObject>

#include <cstdint>

namespace kvo::model {

class KvoConfig;
class ReadNotes;

// What the chip does while it acts as a card: load-modulation amplitudes, field detection, frame
// delay, receiver gain, detuning and active load modulation. Fields change through setSetting(),
// the amplitudes through their entities, whose changes this object relays. Editor-only fields are
// not saved, so every load starts them again from their defaults.
class CardModeSetting : public QObject
{
    Q_OBJECT
public:
    explicit CardModeSetting(QObject *parent);

    // The largest RF field detection threshold the card-mode page offers; a project file's larger
    // one is held to it when read, so that what the page shows is what is saved and converted.
    static constexpr uint16_t FD_THRESHOLD_MAX = 32767;

    // Load-modulation amplitudes in percent, at reduced and at high power.
    SettableEntity *modAmpRp() { return &m_modAmpRp; }
    const SettableEntity *modAmpRp() const { return &m_modAmpRp; }
    SettableEntity *modAmpHp() { return &m_modAmpHp; }
    const SettableEntity *modAmpHp() const { return &m_modAmpHp; }

    bool wurxEnabled = false; // editor-only
    bool deQEnabled = false;
    uint16_t fdThreshold = 0;
    uint16_t lmaLowerThreshold = 0; // editor-only
    uint16_t lmaUpperThreshold = 0; // editor-only
    int32_t gainIdx = 0;
    int32_t wurxAmplitude = 75;  // editor-only: index into the editor's amplitude list
    int32_t wurxPollingTime = 0; // editor-only: in units of 32 µs
    int32_t frameDelayTime = 0;
    int32_t almPowerAverage = 3;
    int32_t almPowerThreshold = 0;

signals:
    void settingsUpdated();
    void correctSettings();

private:
    void onAmplitudeChanged();

    SettableEntity m_modAmpRp;
    SettableEntity m_modAmpHp;
};

// The steps of the section "CardMode_settings" (content: element 0 of its array).
void readCardModeSettings(const QJsonObject &content, KvoConfig &config, ReadNotes &notes);
void writeCardModeSettings(const KvoConfig &config, QJsonObject &content);

} // namespace kvo::model
