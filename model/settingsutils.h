#pragma once

#include "model/KvoConfig.h"

#include <type_traits>

namespace kvo::model {

// The one way a field of a settings object changes: only a different value is stored; it marks
// the owning configuration as updated, then emits correctSettings() and settingsUpdated() of the
// settings object. Doubles compare with !=, so a NaN is always taken as a change.
template <typename Settings, typename T>
void setSetting(Settings *settings, T &field, const std::type_identity_t<T> &value)
{
    if (field != value) {
        field = value;
        KvoConfig::markUpdated(settings);
        emit settings->correctSettings();
        emit settings->settingsUpdated();
    }
}

} // namespace kvo::model
