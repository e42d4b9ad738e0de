#pragma once

#include <QDir>
#include <QString>
#include <QWidget>
#include <QtGlobal>

// Saves a picture of the widget as <name>.png into the folder named by KVO_SHOTS; does nothing
// when the variable is not set. For the eye, not for comparison. False when the picture could
// not be written.
inline bool saveShot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("KVO_SHOTS");
    if (folder.isEmpty())
        return true;
    QDir().mkpath(folder);
    return widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
