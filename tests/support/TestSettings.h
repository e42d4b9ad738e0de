#pragma once

#include <QCoreApplication>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

// Keeps the tests' settings away from the user's, and gives the program the chip name that its
// entry point sets. The application name stays the program's, so test programs that run side by
// side each have a store of their own.
inline void isolateSettings()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("kvo-tests"));
    qApp->setProperty("TARSOLA_POLLER_NAMEPROP", QStringLiteral("KVO716K"));
}
