/*
 * Loads and saves a project file and compares two project documents. A load opens the path as a
 * regular file, reads at most one byte past MAX_FILE_SIZE, and parses it with
 * ProjectDocumentParser, which also finds repeated keys. It then builds the configuration with
 * KvoJsonReader, adds the reader's notes and a repeated-key warning to the user's text, and sets
 * the updated flag through markRead. A save builds the whole JSON text with KvoJsonWriter before
 * AtomicFileWriter opens the target, and clears the updated flag only after the commit succeeds.
 */
#include "model/ProjectFile.h"

#include "model/AtomicFileWriter.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonReader.h"
#include "model/KvoJsonWriter.h"
#include "model/ProjectDocumentParser.h"
#include "model/ReadNotes.h"
#include "model/fileutils.h"
#include "model/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace kvo::model {

namespace {

// Why a save could not begin. The file is written as a new file in the target's folder first, so
// a folder that takes no new files refuses every save, whatever the target's rights.
QString openFailure(const AtomicFileWriter &file)
{
    if (file.folderRefused()) {
        const QString folder = QFileInfo(file.targetName()).absolutePath();
        return QObject::tr("the folder %1 is read-only (%2). Saving writes a new file in the project's "
                           "folder, so the folder itself must be writable.")
            .arg(QDir::toNativeSeparators(folder), file.errorString());
    }
    return file.errorString();
}

// Walks both values together, and each path gets the parent's path plus "/key" or "/index",
// starting from an empty root. For example, before {"a":1} and after {"a":2,"b":3} give "/a" (1 to
// 2) and "/b" (undefined to 3).
void addChanges(const QJsonValue &before, const QJsonValue &after, const QString &path,
                QList<ValueChange> &changes)
{
    if (before.isObject() && after.isObject()) {
        const QJsonObject first = before.toObject();
        const QJsonObject second = after.toObject();
        QStringList keys = first.keys();
        for (const QString &key : second.keys()) {
            if (!first.contains(key))
                keys.append(key);
        }
        // The merged list holds the first object's keys and then the keys only the second has;
        // sorting puts every key in one order, whichever side it came from.
        keys.sort();
        for (const QString &key : std::as_const(keys))
            addChanges(first.value(key), second.value(key), path + QLatin1Char('/') + key, changes);
        return;
    }
    if (before.isArray() && after.isArray()) {
        const QJsonArray first = before.toArray();
        const QJsonArray second = after.toArray();
        // Past its end an array gives an undefined value, as an object does for a missing key.
        for (qsizetype i = 0; i < std::max(first.size(), second.size()); ++i)
            addChanges(first.at(i), second.at(i), path + QLatin1Char('/') + QString::number(i), changes);
        return;
    }
    // Reached when either side is not a container or the two kinds differ, such as an object
    // against an array, so that whole value is one change at this path.
    if (before != after)
        changes.append({path, ReadNotes::valueText(before), ReadNotes::valueText(after)});
}

} // namespace

QList<ValueChange> ProjectFile::changedValues(const QJsonDocument &before, const QJsonDocument &after)
{
    QList<ValueChange> changes;
    // A null document is neither an array nor an object and gives an empty object here, so every
    // value of the other document counts as changed.
    addChanges(before.isArray() ? QJsonValue(before.array()) : QJsonValue(before.object()),
               after.isArray() ? QJsonValue(after.array()) : QJsonValue(after.object()), QString(), changes);
    return changes;
}

std::unique_ptr<KvoConfig> ProjectFile::load(const QString &path, QString &errorText,
                                             const QString &expectedDiversity, bool &upgraded,
                                             bool checkVersion, ReadNotes *notes)
{
    // Cleared first so that each early return reports no upgrade.
    upgraded = false;
    QFile file(path);
    OpenFailure failure;
    if (!openRegularFile(path, file, failure)) {
        qCWarning(lcModel) << "Can't open file" << path << failure.text();
        // Only a failure of the not-a-regular-file kind passes its reason on to the user; other
        // open failures give only the short text.
        errorText = failure.notRegular ? QStringLiteral("Unable to open file: %1").arg(failure.text())
                                       : QStringLiteral("Unable to open file");
        return nullptr;
    }
    // One byte past the limit tells a file that is too large, also where the size is unknown.
    const QByteArray content = file.read(MAX_FILE_SIZE + 1);
    if (content.size() > MAX_FILE_SIZE) {
        qCWarning(lcModel) << "Project file too large" << path;
        errorText = QStringLiteral("Unable to read file: a project file may hold at most 16 MiB");
        return nullptr;
    }
    const ProjectDocumentParser::Result parsed = ProjectDocumentParser::parse(content, NAMED_PATHS);
    const QJsonDocument &document = parsed.document;
    if (document.isNull()) {
        qCWarning(lcModel) << "Can't load JSON document" << path;
        errorText = QStringLiteral("Unable to read file");
        return nullptr;
    }

    KvoJsonReader reader;
    std::unique_ptr<KvoConfig> config =
        reader.readJson(document, errorText, expectedDiversity, upgraded, checkVersion);
    if (!config) {
        qCWarning(lcModel) << "Can't parse JSON file" << path;
        return nullptr;
    }
    if (notes)
        *notes = reader.notes();
    else
        errorText += reader.notes().warning();
    // The parsed document kept the last value of a repeated key; the user should know.
    if (parsed.repeatedCount > 0) {
        QString paths = parsed.repeated.join(QStringLiteral(", "));
        // With 13 repeated paths and 10 named, the text reads as the ten paths followed by "and 3
        // more".
        if (parsed.repeatedCount > parsed.repeated.size())
            paths = QObject::tr("%1 and %n more", nullptr, int(parsed.repeatedCount - parsed.repeated.size()))
                        .arg(paths);
        errorText +=
            QObject::tr("The file holds the same key more than once, so it was probably edited by hand; "
                        "the last value of each was used: %1\n")
                .arg(paths);
    }
    // Uses the reader's own notes even when they were copied to notes, so the flag reflects what
    // reading changed; repeated keys alone do not set it.
    markRead(*config, upgraded, reader.notes());
    return config;
}

void ProjectFile::markRead(KvoConfig &config, bool upgraded, const ReadNotes &notes)
{
    config.setUpdated(upgraded || !notes.changes().isEmpty());
}

bool ProjectFile::save(KvoConfig &config, const QString &path, QString *errorText)
{
    // The text is complete before the target is touched, so a failure of the writer cannot leave a
    // half-written file.
    const QByteArray content = writers::KvoJsonWriter().writeJson(config).toJson(QJsonDocument::Indented);
    AtomicFileWriter file(path);
    QString reason;
    // An open failure is explained through openFailure; a write or commit failure takes the
    // writer's own error text.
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
    // Reached only after the commit, so a failed save leaves the configuration marked as changed.
    config.setUpdated(false);
    return true;
}

} // namespace kvo::model
