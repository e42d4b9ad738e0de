#pragma once

#include "model/KvoConfig.h"
#include "model/ProjectFile.h"
#include "model/TxPowerSettings.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <memory>

// What the save benchmarks share: the two configurations they alternate between, and the bytes of
// a file.
namespace kvo::bench {

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The generic default project; with changed, one value differs, so that its saved form does too.
inline std::unique_ptr<model::KvoConfig> defaultProject(bool changed = false)
{
    QString errorText;
    bool upgraded = false;
    auto config = model::ProjectFile::load(QStringLiteral(":/data/app_default_values_mox.json"), errorText,
                                           QStringLiteral("MOX"), upgraded, true);
    if (!config)
        std::fprintf(stderr, "generic default project: %s\n", qPrintable(errorText));
    else if (changed)
        config->txPowerSettings()->setMillerWidth(model::TypeA_106, 20);
    return config;
}

} // namespace kvo::bench
