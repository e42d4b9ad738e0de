#pragma once

#include "model/ReadNotes.h"

#include <QJsonDocument>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace kvo::model {

class KvoConfig;

// A project file on disk: read whole into a new configuration, written all or nothing.
class ProjectFile
{
public:
    // Larger files are refused rather than read into memory.
    static constexpr int64_t MAX_FILE_SIZE = 16 * 1024 * 1024;
    // The load warning names this many of the paths a file repeats, then says how many more.
    static constexpr qsizetype NAMED_PATHS = 10;

    // Reads, checks and upgrades the file (see KvoJsonReader::readJson). On success the new
    // configuration is marked as markRead() does; errorText may still hold warnings for the user.
    // The values reading changed go to notes when given, for a caller that changes values further,
    // warns of them itself and marks the configuration again, and into errorText otherwise. On
    // failure the result is null and errorText says why.
    [[nodiscard]] static std::unique_ptr<KvoConfig> load(const QString &path, QString &errorText,
                                                         const QString &expectedDiversity, bool &upgraded,
                                                         bool checkVersion, ReadNotes *notes = nullptr);

    // Marks config, just read, as changed exactly when its file was upgraded or the warning of
    // notes names a value that the load changed: reading set every value through the setters, which
    // marked it whatever they changed.
    static void markRead(KvoConfig &config, bool upgraded, const ReadNotes &notes);

    // The values in which two documents of the project-file form differ, in the order of the
    // document. Values one document lacks count as changed.
    [[nodiscard]] static QList<ValueChange> changedValues(const QJsonDocument &before,
                                                          const QJsonDocument &after);

    // Writes config as indented JSON and clears its updated flag. Until the write has
    // completed the previous file stays as it was; on failure updated stays set and errorText,
    // when given, says why.
    [[nodiscard]] static bool save(KvoConfig &config, const QString &path, QString *errorText = nullptr);
};

} // namespace kvo::model
