#pragma once

#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QString>
#include <QTest>
#include <QWidget>

#include <memory>

// What the editor-page tests share: the built-in default project, a snapshot of everything a
// configuration saves, the page's controls by form name, the copy button, and screenshots on request.

// Null, with the reason as a test warning, when the project does not load.
inline std::unique_ptr<kvo::model::KvoConfig> loadDefaultProject()
{
    kvo::model::initDataBundle();
    QString errorText;
    bool upgraded = false;
    auto config = kvo::model::ProjectFile::load(QStringLiteral(":/data/app_default_values_mox.json"),
                                                errorText, QStringLiteral("MOX"), upgraded, false);
    if (!config)
        qWarning() << "default project:" << errorText;
    return config;
}

inline QByteArray savedJson(const kvo::model::KvoConfig &config)
{
    return kvo::model::writers::KvoJsonWriter().writeJson(config).toJson(QJsonDocument::Compact);
}

// Stops the test program when the form has no such control: every later step would fail anyway.
template <typename T> T *namedChild(const QWidget &page, const QString &name)
{
    T *found = page.findChild<T *>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// The clipboard's text right after a press on the button, before its release.
inline QString copiedOnPress(QAbstractButton *button)
{
    QGuiApplication::clipboard()->clear();
    QTest::mousePress(button, Qt::LeftButton);
    const QString text = QGuiApplication::clipboard()->text();
    QTest::mouseRelease(button, Qt::LeftButton);
    return text;
}

// With KVO_SHOTS naming a folder, saves the page as <folder>/<name>.png; false when no folder is
// named or the picture cannot be written.
inline bool saveShot(QWidget &page, const QString &name)
{
    const QString folder = qEnvironmentVariable("KVO_SHOTS");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    page.show();
    page.activateWindow();
    return page.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// How many connections a signal of sender has, for checks that a binding connects only once.
// QObject::receivers() is protected; a pointer to it taken through a subclass is not.
inline int receiverCount(const QObject *sender, const char *signal)
{
    struct Peek : QObject
    {
        static int count(const QObject *object, const char *signature)
        {
            return (object->*(&Peek::receivers))(signature);
        }
    };
    return Peek::count(sender, signal);
}
