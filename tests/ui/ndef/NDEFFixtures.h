#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

// Shared by the NDEF record editor and dialog tests.

// Keeps the settings the vCard editor reads away from the user's.
inline void isolateSettings()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("kvo-tests"));
}

// A control of a form by its object name; fails the test when it is missing.
template <typename T> T *control(const QWidget &form, const char *name)
{
    T *found = form.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// "D1 01 04 ...": comparisons show where two messages part.
inline QByteArray spaced(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}
