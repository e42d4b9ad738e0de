#pragma once

#include <QCursor>
#include <QGuiApplication>

// How many override cursors are pushed; leaves the stack as it was.
inline int overrideCursorDepth()
{
    int depth = 0;
    for (; QGuiApplication::overrideCursor(); ++depth)
        QGuiApplication::restoreOverrideCursor();
    for (int i = 0; i < depth; ++i)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    return depth;
}

inline void clearOverrideCursors()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}
