#pragma once

#include "model/KvoConfig.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"

#include <QDebug>
#include <QString>

#include <memory>

// The reader line's built-in default project, read as the main window reads a project; null,
// with the reason as a warning, when it does not load.
inline std::unique_ptr<kvo::model::KvoConfig> loadDefaultProject()
{
    kvo::model::initDataBundle();
    QString errorText;
    bool upgraded = false;
    auto project = kvo::model::ProjectFile::load(QStringLiteral(":/data/app_default_values_mox.json"),
                                                 errorText, QStringLiteral("MOX"), upgraded, true);
    if (!project)
        qWarning() << "default project:" << errorText;
    return project;
}
