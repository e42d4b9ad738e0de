#pragma once

#include <QObject>

#include <limits>

namespace kvo::model {

// One settable amplitude or threshold, usually a percentage. Embedded by value in its owner,
// which relays valueChanged() and marks the configuration; the entity itself marks nothing.
class SettableEntity : public QObject
{
    Q_OBJECT
public:
    // "No value set": the smallest positive normalised double.
    static constexpr double OFF = std::numeric_limits<double>::min();

    explicit SettableEntity(QObject *parent, double initial = OFF);

    // Stores a value that differs (compared with !=) and emits valueChanged(this).
    void setValue(double newValue);

    double value;

signals:
    void valueChanged(const kvo::model::SettableEntity *sender);
};

} // namespace kvo::model
