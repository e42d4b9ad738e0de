#pragma once

#include "model/PageValues.h"
#include "model/ValueRange.h"
#include "model/settingsutils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QObject>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cstdint>
#include <type_traits>

namespace kvo::ui {

// The editors' amplitude fields: percent, in half-percent steps.
inline constexpr double AMPLITUDE_MAX = model::PageValues::AMPLITUDE.high;
inline constexpr unsigned int AMPLITUDE_RESOLUTION = 2;

// A box takes the range, and the decimals, with which the pages show its value (PageValues), so
// that what a load holds a project to is what the box shows.
inline void applyRange(QSpinBox *box, const model::ValueRange &range)
{
    box->setRange(static_cast<int>(range.low), static_cast<int>(range.high));
}
inline void applyRange(QDoubleSpinBox *box, const model::ValueRange &range)
{
    box->setDecimals(range.decimals);
    box->setRange(range.low, range.high);
}

// How an editor page writes one field of its bound settings object: the model's setter idiom,
// and nothing at all while no object is bound or after it was destroyed with its configuration.
template <typename Settings, typename T>
void editSetting(const QPointer<Settings> &settings, T Settings::*field, const std::type_identity_t<T> &value)
{
    if (settings)
        model::setSetting(settings.data(), settings.data()->*field, value);
}

// A box's value goes into the field as the field's type (an 8-bit field keeps the low byte).
// settings is the page's own member, so it lives as long as the box.
template <typename Settings, typename T>
void connectSpinBox(QSpinBox *box, const QPointer<Settings> &settings, T Settings::*field)
{
    QObject::connect(box, &QSpinBox::valueChanged, box,
                     [&settings, field](int value) { editSetting(settings, field, static_cast<T>(value)); });
}

// Any state but unchecked counts as set.
template <typename Settings>
void connectCheckBox(QCheckBox *box, const QPointer<Settings> &settings, bool Settings::*field)
{
    QObject::connect(box, &QCheckBox::stateChanged, box,
                     [&settings, field](int state) { editSetting(settings, field, state != Qt::Unchecked); });
}

// A selector stores its entry's index; no current entry (an index the list lacks) stores nothing.
template <typename Settings>
void connectComboBox(QComboBox *box, const QPointer<Settings> &settings, int32_t Settings::*field)
{
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [&settings, field](int index) {
        if (index >= 0)
            editSetting(settings, field, index);
    });
}

// Shows the stored value, clamped to the box's range, and stores what is shown. A clamped value is
// thus written back even when the box already showed it: what is exported is what is shown. A box
// that its page hides for good (hidden itself, not with a group the user can show) shows nothing to
// anyone: its field keeps the stored value, which may well be valid beyond the box's range.
template <typename Settings, typename T>
void fillSpinBox(QSpinBox *box, const QPointer<Settings> &settings, T Settings::*field)
{
    if (!settings)
        return;
    if (box->isHidden() && box->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        const QSignalBlocker blocker(box);
        box->setValue(static_cast<int>(settings.data()->*field));
        return;
    }
    box->setValue(static_cast<int>(settings.data()->*field));
    editSetting(settings, field, static_cast<T>(box->value()));
}

} // namespace kvo::ui
