#include "model/ProjectFile.h"

#include "model/AtomicFileWriter.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonReader.h"
#include "model/KvoJsonWriter.h"
#include "model/ReadNotes.h"
#include "model/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <memory_resource>
#include <string>
#include <unordered_set>
#include <vector>

namespace kvo::model {

namespace {

// Why a save could not begin. The file is written as a new file in the target's folder first, so
// a folder that takes no new files refuses every save, whatever the target's rights.
QString openFailure(const AtomicFileWriter &file)
{
    if (file.folderRefused()) {
        const QString folder = QFileInfo(file.fileName()).absolutePath();
        return QObject::tr("the folder %1 is read-only (%2). Saving writes a new file in the project's "
                           "folder, so the folder itself must be writable.")
            .arg(QDir::toNativeSeparators(folder), file.errorString());
    }
    return file.errorString();
}

// Opens a project file for reading without ever waiting: a FIFO's open waits for a writer, for
// good when none comes, and a device's open may act on the device. So anything but a regular
// file is refused before it is opened, and the opened descriptor is looked at again, in case a
// FIFO took the file's place in between. False with reason set when the file is refused.
bool openRegularFile(const QString &path, QFile &file, QString &reason)
{
    // The built-in projects lie in memory, where nothing waits.
    if (path.startsWith(QLatin1Char(':')))
        return file.open(QIODevice::ReadOnly);
    const QString notRegular = QStringLiteral("it is not a regular file");
    const QByteArray name = QFile::encodeName(path);
    struct stat status = {};
    if (::stat(name.constData(), &status) != 0)
        return false;
    if (!S_ISREG(status.st_mode)) {
        reason = notRegular;
        return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = notRegular;
        ::close(fd);
        return false;
    }
    // A regular file reads the same without O_NONBLOCK.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// The members a JSON text names more than once, as paths from the root ("/kvo-config/AppConfig"):
// the first few in the order met, and how many there are. Reads the text as it is, so it also sees
// what a parsed document hides: the parser keeps only the last value of a key. Text that is not
// JSON gives no paths. Every key costs one look-up in its object and a repeated one a look-up
// among the paths found, so a file that repeats a million keys takes no longer than one that
// holds a million.
class DuplicateKeyScan
{
public:
    using json = nlohmann::json;

    struct Result
    {
        QStringList first; // at most NAMED_PATHS, in the order met
        qsizetype count = 0;
    };

    static Result run(const QByteArray &text)
    {
        DuplicateKeyScan scan;
        if (!json::sax_parse(text.constBegin(), text.constEnd(), &scan))
            return {};
        return std::move(scan.m_result);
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
        Level &level = m_levels[m_depth - 1];
        level.child = key;
        if (level.insert(key))
            return true;
        m_path.clear();
        for (size_t i = 0; i < m_depth; ++i)
            m_path.append(1, '/').append(m_levels[i].child);
        // A key repeated three times, or under a repeated parent, names a path found before.
        if (!m_paths.emplace(m_path).second)
            return true;
        ++m_result.count;
        if (m_result.first.size() < ProjectFile::NAMED_PATHS)
            m_result.first.append(QString::fromStdString(m_path));
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    // One open object or array. Levels are kept when closed and reused, so that a list of a
    // million small objects does not cost a million key sets.
    struct Level
    {
        static constexpr size_t FEW_KEYS = 16; // looked up one by one; more go into a hash set

        bool object = false;
        std::vector<std::string> fewKeys;            // of an object, while it has few
        std::unordered_set<std::string> manyKeys;    // of an object with more
        size_t elements = 0;                         // of an array
        std::string child;                           // the key or index of the value being read

        void reset(bool isObject)
        {
            object = isObject;
            fewKeys.clear();
            if (!manyKeys.empty())
                std::unordered_set<std::string>().swap(manyKeys); // clear() would cost its buckets
            elements = 0;
            child.clear();
        }
        // False when the object has the key already.
        bool insert(const std::string &key)
        {
            if (!manyKeys.empty())
                return manyKeys.insert(key).second;
            if (std::find(fewKeys.begin(), fewKeys.end(), key) != fewKeys.end())
                return false;
            if (fewKeys.size() < FEW_KEYS) {
                fewKeys.push_back(key);
                return true;
            }
            manyKeys.insert(std::make_move_iterator(fewKeys.begin()), std::make_move_iterator(fewKeys.end()));
            fewKeys.clear();
            return manyKeys.insert(key).second;
        }
    };

    bool value()
    {
        if (m_depth > 0 && !m_levels[m_depth - 1].object) {
            Level &list = m_levels[m_depth - 1];
            list.child = std::to_string(list.elements++);
        }
        return true;
    }
    bool open(bool object)
    {
        value();
        if (m_depth == m_levels.size())
            m_levels.emplace_back();
        m_levels[m_depth++].reset(object);
        return true;
    }
    bool close()
    {
        --m_depth;
        return true;
    }

    std::vector<Level> m_levels; // the first m_depth are open
    size_t m_depth = 0;
    std::string m_path; // of the repeated key at hand
    // Every repeated path found so far; they only grow, so they live in one arena.
    std::pmr::monotonic_buffer_resource m_memory;
    std::pmr::unordered_set<std::pmr::string> m_paths{&m_memory};
    Result m_result;
};

void addChanges(const QJsonValue &before, const QJsonValue &after, const QString &path, QStringList &lines)
{
    if (before.isObject() && after.isObject()) {
        const QJsonObject first = before.toObject();
        const QJsonObject second = after.toObject();
        QStringList keys = first.keys();
        for (const QString &key : second.keys()) {
            if (!first.contains(key))
                keys.append(key);
        }
        keys.sort();
        for (const QString &key : std::as_const(keys))
            addChanges(first.value(key), second.value(key), path + QLatin1Char('/') + key, lines);
        return;
    }
    if (before.isArray() && after.isArray()) {
        const QJsonArray first = before.toArray();
        const QJsonArray second = after.toArray();
        // Past its end an array gives an undefined value, as an object does for a missing key.
        for (qsizetype i = 0; i < std::max(first.size(), second.size()); ++i)
            addChanges(first.at(i), second.at(i), path + QLatin1Char('/') + QString::number(i), lines);
        return;
    }
    if (before != after)
        lines.append(ReadNotes::line(path, ReadNotes::valueText(before), ReadNotes::valueText(after)));
}

} // namespace

QStringList ProjectFile::changedValues(const QJsonDocument &before, const QJsonDocument &after)
{
    QStringList lines;
    addChanges(before.isArray() ? QJsonValue(before.array()) : QJsonValue(before.object()),
               after.isArray() ? QJsonValue(after.array()) : QJsonValue(after.object()), QString(), lines);
    return lines;
}

std::unique_ptr<KvoConfig> ProjectFile::load(const QString &path, QString &errorText,
                                             const QString &expectedDiversity, bool &upgraded, bool checkVersion)
{
    upgraded = false;
    QFile file(path);
    QString refused;
    if (!openRegularFile(path, file, refused)) {
        qCWarning(lcModel) << "Can't open file" << path << refused;
        errorText = refused.isEmpty() ? QStringLiteral("Unable to open file")
                                      : QStringLiteral("Unable to open file: %1").arg(refused);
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

    KvoJsonReader reader;
    std::unique_ptr<KvoConfig> config = reader.readJson(document, errorText, expectedDiversity, upgraded, checkVersion);
    if (!config) {
        qCWarning(lcModel) << "Can't parse JSON file" << path;
        return nullptr;
    }
    // The parsed document kept the last value of a repeated key; the user should know.
    const DuplicateKeyScan::Result repeated = DuplicateKeyScan::run(content);
    if (repeated.count > 0) {
        QString paths = repeated.first.join(QStringLiteral(", "));
        if (repeated.count > repeated.first.size())
            paths = QObject::tr("%1 and %n more", nullptr, int(repeated.count - repeated.first.size())).arg(paths);
        errorText += QObject::tr("The file holds the same key more than once, so it was probably edited by hand; "
                                 "the last value of each was used: %1\n")
                         .arg(paths);
    }
    // Reading set every value through the setters; only a file that reading changed, by its
    // upgrade or by values it could not keep, counts as unsaved.
    config->setUpdated(upgraded || !reader.changedValues().isEmpty());
    return config;
}

bool ProjectFile::save(KvoConfig &config, const QString &path, QString *errorText)
{
    const QByteArray content = writers::KvoJsonWriter().writeJson(config).toJson(QJsonDocument::Indented);
    AtomicFileWriter file(path);
    QString reason;
    if (!file.open())
        reason = openFailure(file);
    else if (!file.write(content) || !file.commit())
        reason = file.errorString();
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
