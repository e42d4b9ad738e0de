#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// Edits of a project's JSON for tests: a file as the user might have changed it by hand.

// node with the member at path (object keys, or array indices in decimal) set to value.
inline QJsonValue replaced(const QJsonValue &node, QStringList path, const QJsonValue &value)
{
    if (path.isEmpty())
        return value;
    const QString key = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int index = key.toInt();
        array[index] = replaced(array.at(index), path, value);
        return array;
    }
    QJsonObject object = node.toObject();
    object[key] = replaced(object.value(key), path, value);
    return object;
}

// The member of main at a "/"-separated path set to value.
inline void set(QJsonObject &main, const QString &path, const QJsonValue &value)
{
    main = replaced(main, path.split(QLatin1Char('/')), value).toObject();
}
