/*
 * Links the project to the conversion library. The line's three resources are read from the Qt
 * resource bundle into in-memory streams and built into conversion rules. Those rules are cached
 * per set of resource paths and handed to every later caller. A project document becomes nlohmann
 * JSON by writing it as compact text and parsing that back. runWriter turns a writer's exceptions
 * into error text, and statusText words each status for the user.
 */
#include "model/RegisterConversion.h"

#include "conv/ConversionRules.h"
#include "model/databundle.h"
#include "model/logging.h"
#include "model/version.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

#include <map>
#include <sstream>
#include <tuple>

namespace kvo::model::writers {

namespace {

// A stream of a resource's bytes; an empty one when the resource cannot be read, which the
// conversion reports as a malformed document.
std::unique_ptr<std::istream> resourceStream(const QString &path)
{
    initDataBundle();
    QFile resource(path);
    const QByteArray content = resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
    // An empty resource is logged just like one that failed to open; either way the caller still
    // gets a stream, which is empty.
    if (content.isEmpty())
        qCDebug(lcModel).noquote() << "Resource" << path << "could not be read:" << resource.errorString();
    // The bytes are copied into the stream, so it does not depend on the QFile, which closes when
    // this returns.
    return std::make_unique<std::istringstream>(content.toStdString(), std::ios::in | std::ios::binary);
}

using ResourceKey = std::tuple<QString, QString, QString>;

} // namespace

bool runWriter(QString &errorText, const std::function<bool()> &writer)
{
    // A writer that returns false leaves errorText empty and is not logged here; only an escaped
    // exception produces text and a warning.
    errorText.clear();
    try {
        return writer();
    } catch (const std::exception &e) {
        errorText = QString::fromUtf8(e.what());
    } catch (...) {
        errorText = QObject::tr("Unknown error");
    }
    qCWarning(lcModel).noquote() << errorText;
    return false;
}

ConversionResources ConversionResources::ofLine(const QString &line)
{
    // For a line "abc" this gives ":/data/defaults-abc.dat", ":/data/dat-mapping-abc.json" and
    // ":/data/translation-abc.json".
    return {QStringLiteral(":/data/defaults-%1.dat").arg(line),
            QStringLiteral(":/data/dat-mapping-%1.json").arg(line),
            QStringLiteral(":/data/translation-%1.json").arg(line)};
}

ConversionResources ConversionResources::ofThisLine()
{
    return ofLine(version::DiversityNames.value(version::THIS_DIVERSITY));
}

std::shared_ptr<const conv::ConversionRules> conversionRules(const ConversionResources &resources,
                                                             conv::Status &status, QString &message)
{
    static QMutex mutex;
    static std::map<ResourceKey, std::shared_ptr<const conv::ConversionRules>> read; // guarded by mutex
    // All three paths form the key, so two resource sets that differ in any one path get their own
    // rules.
    const ResourceKey key{resources.defaults, resources.mapping, resources.translation};

    // Held while reading: a second caller waits for the first one's rules instead of reading too.
    const QMutexLocker lock(&mutex);
    if (const auto known = read.find(key); known != read.end()) {
        // A cached hit sets status but leaves message as the caller passed it.
        status = conv::Status::Ok;
        return known->second;
    }
    std::string latest;
    auto rules = conv::ConversionRules::read(
        resourceStream(resources.defaults), resourceStream(resources.mapping),
        resourceStream(resources.translation), [&latest](const std::string &text) { latest = text; }, status);
    message = QString::fromStdString(latest);
    // Only rules that were read are cached; a null result is returned uncached, so the next call
    // reads again.
    if (rules)
        read.emplace(key, rules);
    return rules;
}

nlohmann::json conversionInput(const QJsonDocument &document)
{
    // The document is written as text and parsed again rather than converted value by value.
    const QByteArray text = document.toJson(QJsonDocument::Compact);
    return nlohmann::json::parse(text.constBegin(), text.constEnd());
}

QString statusText(conv::Status status)
{
    switch (status) {
    case conv::Status::InputFormatError:
        return QObject::tr("Input format error");
    case conv::Status::TranslationFormatError:
        return QObject::tr("Translation format error");
    case conv::Status::TranslationError:
        return QObject::tr("Translation error");
    case conv::Status::InvalidInputVersion:
        return QObject::tr("Invalid input version");
    case conv::Status::DatFormatError:
        return QObject::tr("Dat format error");
    case conv::Status::ExportFailure:
        return QObject::tr("Export failure");
    default:
        return QObject::tr("Failed");
    }
}

} // namespace kvo::model::writers
