#pragma once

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

    // Reads, checks and upgrades the file (see KvoJsonReader::readJson). On success the new
    // configuration is marked updated exactly when the file was upgraded; errorText may still
    // hold warnings for the user. On failure the result is null and errorText says why.
    [[nodiscard]] static std::unique_ptr<KvoConfig> load(const QString &path, QString &errorText,
                                                         const QString &expectedDiversity, bool &upgraded,
                                                         bool checkVersion);

    // Writes config as indented JSON and clears its updated flag. Until the write has
    // completed the previous file stays as it was; on failure updated stays set and errorText,
    // when given, says why.
    [[nodiscard]] static bool save(KvoConfig &config, const QString &path, QString *errorText = nullptr);
};

} // namespace kvo::model
