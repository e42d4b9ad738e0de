#pragma once

#include "model/SettableEntity.h"

#include <QObject>

#include <array>
#include <cstddef>

namespace kvo::model {

// The wave amplitudes of one NFC type at one power level, in percent: the carrier level during
// modulation and up to seven steps on each edge of a modulation pulse. The steps in use are the
// leading ones, up to the first that is off.
class WaveAmplitudeCollection : public QObject
{
    Q_OBJECT
public:
    static constexpr size_t STEPS = 7;

    explicit WaveAmplitudeCollection(QObject *parent = nullptr);
    // A new collection owned by parent.
    static WaveAmplitudeCollection *create(QObject *parent);

    // Editors set the entities directly; each change is relayed as waveChanged().
    SettableEntity cwMod;
    std::array<SettableEntity, STEPS> falling; // steps 1..7 at index 0..6
    std::array<SettableEntity, STEPS> rising;

signals:
    void waveChanged(const kvo::model::SettableEntity *sender);
};

} // namespace kvo::model
