/*
 * Builds the amplitude collection of one type and power level: the modulation level starts at 0,
 * the fourteen step entities are made with only the collection as parent, and every entity's
 * valueChanged is relayed as waveChanged.
 */
#include "model/WaveAmplitudeCollection.h"

#include <utility>

namespace kvo::model {

namespace {

// Entities are QObjects and cannot move, so each is built in place, with the collection as parent.
SettableEntity offStep(QObject *parent, size_t)
{
    return SettableEntity(parent);
}

// The index pack only repeats the call STEPS times; prvalues in a braced list initialise the array
// elements in place, which the language allows with no move.
template <size_t... Index>
std::array<SettableEntity, sizeof...(Index)> offSteps(QObject *parent, std::index_sequence<Index...>)
{
    return {offStep(parent, Index)...};
}

} // namespace

WaveAmplitudeCollection::WaveAmplitudeCollection(QObject *parent)
    : QObject(parent)
    , cwMod(this, 0.0)
    , falling(offSteps(this, std::make_index_sequence<STEPS>()))
    , rising(offSteps(this, std::make_index_sequence<STEPS>()))
{
    connect(&cwMod, &SettableEntity::valueChanged, this, &WaveAmplitudeCollection::waveChanged);
    for (SettableEntity &step : falling)
        connect(&step, &SettableEntity::valueChanged, this, &WaveAmplitudeCollection::waveChanged);
    for (SettableEntity &step : rising)
        connect(&step, &SettableEntity::valueChanged, this, &WaveAmplitudeCollection::waveChanged);
}

WaveAmplitudeCollection *WaveAmplitudeCollection::create(QObject *parent)
{
    return new WaveAmplitudeCollection(parent);
}

} // namespace kvo::model
