/*
 * Owns every transmitter amplitude: three continuous-wave entities and, per NfcType, a high- and a
 * reduced-power WaveAmplitudeCollection, all made once in the constructor. The constructor wires
 * each entity and collection to mark the parent configuration updated and re-emit the change, with
 * type and power level where there is one. The B and F types share one modulation level per power
 * level; modulationLevelsShared() checks that and shareModulationLevels() restores it from the
 * first of them.
 */
#include "model/WaveAmplitudes.h"

#include "model/KvoConfig.h"
#include "model/WaveAmplitudeCollection.h"

#include <cmath>
#include <utility>

namespace kvo::model {

WaveAmplitudes::WaveAmplitudes(QObject *parent)
    : QObject(parent)
    , m_cwHp(this, 0.0)
    , m_cwRp(this, 0.0)
    , m_cwLpcd(this, 0.0)
{
    // One pair for each of the 13 types, created in NfcType order as children of this object.
    for (const NfcType type : nfcTypeMap.keys()) {
        WaveAmplitudeCollection *high = WaveAmplitudeCollection::create(this);
        WaveAmplitudeCollection *reduced = WaveAmplitudeCollection::create(this);
        m_collections.emplace(type, std::make_pair(high, reduced));
    }
    for (const auto &[nfcType, pair] : m_collections) {
        // A copy to capture: clang before 16 cannot capture a structured binding.
        const NfcType type = nfcType;
        for (const bool highPower : {true, false}) {
            WaveAmplitudeCollection *collection = highPower ? pair.first : pair.second;
            connect(collection, &WaveAmplitudeCollection::waveChanged, this,
                    [this, type, highPower](const SettableEntity *sender) {
                        // Marked before the emit, so a listener already sees the configuration as
                        // updated.
                        KvoConfig::markUpdated(this);
                        emit waveChanged(type, highPower, sender);
                    });
        }
    }
    for (SettableEntity *entity : {&m_cwHp, &m_cwRp, &m_cwLpcd}) {
        connect(entity, &SettableEntity::valueChanged, this, [this](const SettableEntity *sender) {
            KvoConfig::markUpdated(this);
            emit waveChanged(sender);
        });
    }
}

WaveAmplitudeCollection *WaveAmplitudes::wave(NfcType type, bool highPower)
{
    // The non-const overload reuses the const lookup; the collections themselves are not const
    // objects, so writing through the result is allowed.
    return const_cast<WaveAmplitudeCollection *>(std::as_const(*this).wave(type, highPower));
}

const WaveAmplitudeCollection *WaveAmplitudes::wave(NfcType type, bool highPower) const
{
    const auto &pair = m_collections.at(type);
    return highPower ? pair.first : pair.second;
}

namespace {

// Two NaNs count as equal, so that sharing a NaN level ends instead of signalling for ever.
bool sameLevel(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

const std::vector<NfcType> &WaveAmplitudes::modulatedTypes()
{
    // Built once, on the first call; by the key order of nfcBaseTypeMap it is TypeB_106 to
    // TypeB_848, then TypeF_212 and TypeF_424.
    static const std::vector<NfcType> types = [] {
        std::vector<NfcType> found;
        for (auto it = nfcBaseTypeMap.cbegin(); it != nfcBaseTypeMap.cend(); ++it) {
            if (it.value() == NfcBaseType::B || it.value() == NfcBaseType::F)
                found.push_back(it.key());
        }
        return found;
    }();
    return types;
}

bool WaveAmplitudes::modulationLevelsShared() const
{
    const std::vector<NfcType> &types = modulatedTypes();
    for (const bool highPower : {true, false}) {
        // front() needs a type in the list, which the six B and F entries of nfcBaseTypeMap give.
        const double level = wave(types.front(), highPower)->cwMod.value;
        for (const NfcType type : types) {
            if (!sameLevel(wave(type, highPower)->cwMod.value, level))
                return false;
        }
    }
    return true;
}

void WaveAmplitudes::shareModulationLevels()
{
    // A copy may run a page's reaction, which shares the levels itself; the rest are then in place.
    const std::vector<NfcType> &types = modulatedTypes();
    for (auto type = types.begin() + 1; type != types.end(); ++type) {
        for (const bool highPower : {true, false}) {
            // Read again on every pass, since a setValue() below may run a reaction that changes
            // levels; equal levels, NaN included, are skipped so no signal repeats.
            const double level = wave(types.front(), highPower)->cwMod.value;
            SettableEntity &target = wave(*type, highPower)->cwMod;
            if (!sameLevel(target.value, level))
                target.setValue(level);
        }
    }
}

} // namespace kvo::model
