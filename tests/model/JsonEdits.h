#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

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

// The member of node at a "/"-separated path (object keys, or array indices in decimal).
inline QJsonValue valueAt(QJsonValue node, const QString &path)
{
    for (const QString &step : path.split(QLatin1Char('/')))
        node = node.isArray() ? node.toArray().at(step.toInt()) : node.toObject().value(step);
    return node;
}

// set(), or the member removed where value is undefined.
inline void edit(QJsonObject &main, const QString &path, const QJsonValue &value)
{
    if (!value.isUndefined()) {
        set(main, path, value);
        return;
    }
    const QString parent = path.section(QLatin1Char('/'), 0, -2);
    QJsonObject object = valueAt(main, parent).toObject();
    object.remove(path.section(QLatin1Char('/'), -1));
    set(main, parent, object);
}

// A number of the project document, as a JSON number or as a text with its unit, made into
// another by change; a value that is no number comes back as it is.
inline QJsonValue changedNumber(const QJsonValue &value, const std::function<double(double)> &change)
{
    static const QRegularExpression number(QStringLiteral("^(-?\\d+(?:\\.\\d+)?)(\\D*)$"));
    if (value.isDouble())
        return change(value.toDouble());
    const QRegularExpressionMatch match = number.match(value.toString());
    if (!value.isString() || !match.hasMatch())
        return value;
    return QString::number(change(match.captured(1).toDouble()), 'g', 12) + match.captured(2);
}

// node with every number in it changed.
inline QJsonValue everyNumberChanged(const QJsonValue &node, const std::function<double(double)> &change)
{
    if (node.isObject()) {
        QJsonObject object = node.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = everyNumberChanged(it.value(), change);
        return object;
    }
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = everyNumberChanged(*it, change);
        return array;
    }
    return changedNumber(node, change);
}
