#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The descendant of the given type and object name; null, with a warning naming it, when there
// is none, so that a renamed form object shows in the test's output.
template <typename T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child named %s", name);
    return found;
}
