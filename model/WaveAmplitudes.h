#pragma once

#include "model/SettableEntity.h"
#include "model/TypeNames.h"

#include <QObject>

#include <map>
#include <utility>
#include <vector>

namespace kvo::model {

class WaveAmplitudeCollection;

// Every amplitude of the transmitter, in percent: the three continuous-wave amplitudes and, per
// NFC type, a high-power and a reduced-power collection of wave amplitudes. A change of any of
// them marks the configuration (the parent) as updated, then emits one of the waveChanged signals.
class WaveAmplitudes : public QObject
{
    Q_OBJECT
public:
    explicit WaveAmplitudes(QObject *parent = nullptr);

    SettableEntity *cwHp() { return &m_cwHp; }
    const SettableEntity *cwHp() const { return &m_cwHp; }
    SettableEntity *cwRp() { return &m_cwRp; }
    const SettableEntity *cwRp() const { return &m_cwRp; }
    SettableEntity *cwLpcd() { return &m_cwLpcd; }
    const SettableEntity *cwLpcd() const { return &m_cwLpcd; }

    // Throws std::out_of_range ("map::at") for a value that is not an NfcType.
    WaveAmplitudeCollection *wave(NfcType type, bool highPower);
    const WaveAmplitudeCollection *wave(NfcType type, bool highPower) const;

    // The B and F types, in NfcType order. The chip has one modulation level per power level for
    // all of them: the first one's, which the transmitter power page edits.
    static const std::vector<NfcType> &modulatedTypes();
    // Whether every modulated type has the first one's modulation level, at both power levels.
    [[nodiscard]] bool modulationLevelsShared() const;
    // Gives every modulated type the first one's modulation level, at both power levels.
    void shareModulationLevels();

signals:
    // An amplitude of the collection of type at that power level changed.
    void waveChanged(kvo::model::NfcType type, bool highPower, const kvo::model::SettableEntity *sender);
    // One of the three continuous-wave amplitudes changed.
    void waveChanged(const kvo::model::SettableEntity *sender);

private:
    SettableEntity m_cwHp;
    SettableEntity m_cwRp;
    SettableEntity m_cwLpcd;
    // High-power, reduced-power; children of this object, fixed after construction.
    std::map<NfcType, std::pair<WaveAmplitudeCollection *, WaveAmplitudeCollection *>> m_collections;
};

} // namespace kvo::model
