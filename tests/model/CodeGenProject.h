#pragma once

#include "model/KvoConfig.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"

#include <QString>
#include <QTest>

#include <memory>

namespace kvo::test {

inline const QString GENERIC_DEFAULT_PROJECT = QStringLiteral(":/data/app_default_values_mox.json");
inline const QString OUT_OF_TABLE_PROJECT = QStringLiteral(KVO_TEST_DATA_DIR "/codegen-out-of-table.vltmox");

// Loads a project the way the main window does; null, with a test warning, when it fails.
inline std::unique_ptr<kvo::model::KvoConfig> loadCodeGenProject(const QString &path)
{
    kvo::model::initDataBundle();
    QString errorText;
    bool upgraded = false;
    auto config = kvo::model::ProjectFile::load(path, errorText, QStringLiteral("MOX"), upgraded, true);
    if (!config)
        qWarning().noquote() << path << "did not load:" << errorText;
    return config;
}

} // namespace kvo::test
