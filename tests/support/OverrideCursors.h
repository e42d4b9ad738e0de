#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QList>

// How many override cursors are pushed; leaves the stack as it was, shapes included.
inline int overrideCursorDepth()
{
    QList<QCursor> popped; // the top first
    for (; QGuiApplication::overrideCursor(); QGuiApplication::restoreOverrideCursor())
        popped.append(*QGuiApplication::overrideCursor());
    for (auto cursor = popped.crbegin(); cursor != popped.crend(); ++cursor)
        QGuiApplication::setOverrideCursor(*cursor);
    return int(popped.size());
}

inline void clearOverrideCursors()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}
