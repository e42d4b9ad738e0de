#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QtGlobal>

// The file <name>.png in the folder named by KVO_SHOTS, made if need be; empty when the variable
// is not set.
inline QString shotFile(const QString &name)
{
    const QString folder = qEnvironmentVariable("KVO_SHOTS");
    if (folder.isEmpty())
        return {};
    QDir().mkpath(folder);
    return QDir(folder).filePath(name + QStringLiteral(".png"));
}

// Saves a picture of the widget as <name>.png into the folder named by KVO_SHOTS; does nothing
// when the variable is not set. For the eye, not for comparison. False when the picture could
// not be written.
inline bool saveShot(QWidget *widget, const QString &name)
{
    const QString file = shotFile(name);
    return file.isEmpty() || widget->grab().save(file);
}

// The same for the whole screen, for what lies outside one widget, such as a tool tip.
inline bool saveScreenShot(const QString &name)
{
    const QString file = shotFile(name);
    QScreen *screen = QGuiApplication::primaryScreen();
    return file.isEmpty() || (screen && screen->grabWindow(0).save(file));
}
