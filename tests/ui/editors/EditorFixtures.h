#pragma once

#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"

#include "support/DefaultProject.h"
#include "support/ReceiverCount.h"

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
// configuration saves, the page's controls by form name, the copy button, screenshots on request
// and the count of a signal's connections.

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
