#include "model/ProjectFile.h"

#include "model/KvoConfig.h"
#include "model/KvoJsonReader.h"
#include "model/KvoJsonWriter.h"
#include "model/logging.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace kvo::model {

std::unique_ptr<KvoConfig> ProjectFile::load(const QString &path, QString &errorText,
                                             const QString &expectedDiversity, bool &upgraded, bool checkVersion)
{
    upgraded = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcModel) << "Can't open file" << path;
        errorText = QStringLiteral("Unable to open file");
        return nullptr;
    }
    // One byte past the limit tells a file that is too large, also where the size is unknown.
    const QByteArray content = file.read(MAX_FILE_SIZE + 1);
    if (content.size() > MAX_FILE_SIZE) {
        qCWarning(lcModel) << "Project file too large" << path;
        errorText = QStringLiteral("Unable to read file: a project file may hold at most 16 MiB");
        return nullptr;
    }
    const QJsonDocument document = QJsonDocument::fromJson(content);
    if (document.isNull()) {
        qCWarning(lcModel) << "Can't load JSON document" << path;
        errorText = QStringLiteral("Unable to read file");
        return nullptr;
    }

    std::unique_ptr<KvoConfig> config =
        KvoJsonReader().readJson(document, errorText, expectedDiversity, upgraded, checkVersion);
    if (!config) {
        qCWarning(lcModel) << "Can't parse JSON file" << path;
        return nullptr;
    }
    // Reading set every value through the setters; only an upgraded file counts as unsaved.
    config->setUpdated(upgraded);
    return config;
}

bool ProjectFile::save(KvoConfig &config, const QString &path, QString *errorText)
{
    const QByteArray content = writers::KvoJsonWriter().writeJson(config).toJson(QJsonDocument::Indented);
    QSaveFile file(path);
    // The explicit flush: commit() may miss a failure of its own final flush (a full disk) and
    // put a truncated file in place of the old one.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush()
                         && file.commit();
    if (!written) {
        qCWarning(lcModel) << "Can't save file" << path << file.errorString();
        if (errorText)
            *errorText = QStringLiteral("Unable to save file: %1").arg(file.errorString());
        return false;
    }
    config.setUpdated(false);
    return true;
}

} // namespace kvo::model
