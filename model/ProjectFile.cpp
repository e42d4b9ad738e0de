#include "model/ProjectFile.h"

#include "model/KvoConfig.h"
#include "model/KvoJsonReader.h"
#include "model/KvoJsonWriter.h"
#include "model/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryFile>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace kvo::model {

namespace {

// A short write leaves no error behind; the write after it fails with the system's reason.
bool writeAll(QFileDevice &file, const QByteArray &content)
{
    for (qint64 done = 0; done < content.size();) {
        const qint64 written = file.write(content.constData() + done, content.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Why a save could not begin. The file is written as a temporary file in the target's folder
// first, so a folder that takes no new files refuses every save, whatever the target's rights.
QString openFailure(const QSaveFile &file)
{
    const QString folder = QFileInfo(file.fileName()).absolutePath();
    if (QFileInfo(folder).isDir()) {
        QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("XXXXXX.probe")));
        if (!probe.open()) {
            return QStringLiteral("the folder %1 is not writable (%2); a project is saved through a temporary "
                                  "file beside it")
                .arg(QDir::toNativeSeparators(folder), probe.errorString());
        }
    }
    return file.errorString();
}

// The members a JSON text names more than once, as paths from the root ("/kvo-config/AppConfig"),
// in the order met. Reads the text as it is, so it also sees what a parsed document hides: the
// parser keeps only the last value of a key. Text that is not JSON gives no paths.
class DuplicateKeyScan
{
public:
    using json = nlohmann::json;

    static QStringList run(const QByteArray &text)
    {
        DuplicateKeyScan scan;
        if (!json::sax_parse(text.constBegin(), text.constEnd(), &scan))
            return {};
        return scan.m_paths;
    }

public: // the parser's events
    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(json::number_integer_t) { return value(); }
    bool number_unsigned(json::number_unsigned_t) { return value(); }
    bool number_float(json::number_float_t, const json::string_t &) { return value(); }
    bool string(json::string_t &) { return value(); }
    bool binary(json::binary_t &) { return value(); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t &key)
    {
        Level &level = m_levels.back();
        level.child = key;
        if (!level.keys.insert(key).second) {
            QString path;
            for (const Level &each : m_levels)
                path += QLatin1Char('/') + QString::fromStdString(each.child);
            if (!m_paths.contains(path))
                m_paths.append(path);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    struct Level
    {
        bool object;
        std::set<std::string> keys; // of an object
        size_t elements = 0;        // of an array
        std::string child;          // the key or index of the value being read
    };

    bool value()
    {
        if (!m_levels.empty() && !m_levels.back().object)
            m_levels.back().child = std::to_string(m_levels.back().elements++);
        return true;
    }
    bool open(bool object)
    {
        value();
        m_levels.push_back(Level{object, {}, 0, {}});
        return true;
    }
    bool close()
    {
        m_levels.pop_back();
        return true;
    }

    std::vector<Level> m_levels;
    QStringList m_paths;
};

} // namespace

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
    // The parsed document kept the last value of a repeated key; the user should know.
    const QStringList repeated = DuplicateKeyScan::run(content);
    if (!repeated.isEmpty()) {
        errorText += QObject::tr("The file holds the same key more than once, so it was probably edited by hand; "
                                 "the last value of each was used: %1\n")
                         .arg(repeated.join(QStringLiteral(", ")));
    }
    // Reading set every value through the setters; only an upgraded file counts as unsaved.
    config->setUpdated(upgraded);
    return config;
}

bool ProjectFile::save(KvoConfig &config, const QString &path, QString *errorText)
{
    const QByteArray content = writers::KvoJsonWriter().writeJson(config).toJson(QJsonDocument::Indented);
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = openFailure(file);
    } else if (!writeAll(file, content) || !file.flush() || !file.commit()) {
        // The explicit flush: commit() may miss a failure of its own final flush (a full disk) and
        // put a truncated file in place of the old one.
        reason = file.error() == QFileDevice::NoError ? QStringLiteral("the file could not be written whole")
                                                      : file.errorString();
    }
    if (!reason.isEmpty()) {
        qCWarning(lcModel) << "Can't save file" << path << reason;
        if (errorText)
            *errorText = QStringLiteral("Unable to save file: %1").arg(reason);
        return false;
    }
    config.setUpdated(false);
    return true;
}

} // namespace kvo::model
