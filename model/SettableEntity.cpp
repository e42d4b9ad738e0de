/*
 * Keeps a value and emits valueChanged only when a stored value differs from it.
 */
#include "model/SettableEntity.h"

namespace kvo::model {

SettableEntity::SettableEntity(QObject *parent, double initial)
    : QObject(parent)
    , value(initial)
{}

void SettableEntity::setValue(double newValue)
{
    if (newValue != value) {
        value = newValue;
        emit valueChanged(this);
    }
}

} // namespace kvo::model
