#pragma once

#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"

#include "model/FileFixtures.h"
#include "model/JsonEdits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

// Members below "kvo-config" and their values, as a hand edit sets them; an undefined value
// removes the member.
using Edits = QList<std::pair<QString, QJsonValue>>;

// The generic default project as the tool saves it, edited, written to file and loaded into model
// as the user loads a file; warning receives the load's messages. Null when it does not load.
inline kvo::model::KvoConfig *loadEdited(kvo::model::AppModel &model, const QString &file, const Edits &edits,
                                         QString &warning)
{
    if (!model.loadDefaultConfiguration())
        return nullptr;
    QJsonObject main = kvo::model::writers::KvoJsonWriter()
                           .writeJson(*model.configuration())
                           .object()
                           .value("kvo-config")
                           .toObject();
    for (const auto &[path, value] : edits)
        edit(main, path, value);
    bool upgraded = false;
    if (!writeFile(file, QJsonDocument(QJsonObject{{"kvo-config", main}}).toJson()) ||
        !model.loadConfiguration(file, warning, upgraded, QStringLiteral("MOX"), true))
        return nullptr;
    return model.configuration();
}
