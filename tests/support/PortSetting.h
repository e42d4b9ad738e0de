#pragma once

#include "config/settingskeys.h"

#include <QSettings>
#include <QVariant>

// Stores the board's serial port as the connection wizard does; an invalid value removes it.
inline void storeConfiguredPort(const QVariant &stored)
{
    QSettings settings;
    const QString key = kvo::config::DEVICE_PORT_NODE + kvo::config::DEVICE_NAME_EVALBOARD;
    if (stored.isValid())
        settings.setValue(key, stored);
    else
        settings.remove(key);
}
