/*
 * Holds the helpers that the register-file writers share. They copy bundled resources into
 * temporary files, run a writer with exceptions turned into failures, and name a product line's
 * three resource paths. TemporaryConversionFiles stages the configuration and copies of the
 * resources in one temporary folder, then hands fresh streams of them to a ConvLib conversion.
 * prepare must succeed before convert reads anything. Files that were never made reach the
 * conversion as failed streams, not as missing arguments.
 */
#include "model/KvoTemporaryWriter.h"

#include "model/databundle.h"
#include "model/logging.h"
#include "model/pathutils.h"
#include "model/version.h"

#include <QDir>
#include <QFile>
#include <QObject>

#include <fstream>
#include <sstream>

namespace kvo::model::writers {

namespace {

// A stream on the file; one that is not good when the file was never created, so that the
// conversion reports it rather than falling back to files of its own choosing.
std::unique_ptr<std::istream> inputStream(const QTemporaryFile *file, std::ios::openmode mode)
{
    auto stream = std::make_unique<std::ifstream>();
    // A null file or an empty name gets a stream with failbit set, so the conversion sees an
    // unreadable input.
    if (file && !file->fileName().isEmpty())
        stream->open(QFile::encodeName(file->fileName()).toStdString(), mode);
    else
        stream->setstate(std::ios::failbit);
    return stream;
}

QString fileNameOf(const std::unique_ptr<QTemporaryFile> &file)
{
    // A null pointer gives an empty name.
    return file ? file->fileName() : QString();
}

} // namespace

std::unique_ptr<QTemporaryFile> createTemporaryFileFromResource(const QString &templateName,
                                                                const QString &resourcePath)
{
    // Called before the resource path is opened.
    initDataBundle();
    auto copy = std::make_unique<QTemporaryFile>(templateName);
    QFile resource(resourcePath);
    // An unreadable resource and an empty one both give empty content. Either is only logged at
    // debug level.
    const QByteArray content = resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
    if (content.isEmpty())
        qCDebug(lcModel).noquote() << "Resource" << resourcePath << "could not be read:" << resource.errorString();
    // The copy is closed only after a complete write. A failed open or a short write is logged,
    // and the file object is returned either way.
    if (copy->open() && copy->write(content) == content.size())
        copy->close();
    else
        qCDebug(lcModel).noquote() << "Temporary copy of" << resourcePath << "failed:" << copy->errorString();
    return copy;
}

bool runWriter(QString &errorText, const std::function<bool()> &writer)
{
    // Cleared first, so a writer that succeeds without touching it reports empty text.
    errorText.clear();
    try {
        return writer();
    } catch (const std::exception &e) {
        // The exception's text is taken as UTF-8 and becomes the error the caller sees.
        errorText = QString::fromUtf8(e.what());
    } catch (...) {
        // Anything not derived from std::exception carries no text, so a fixed one is used.
        errorText = QObject::tr("Unknown error");
    }
    qCWarning(lcModel).noquote() << errorText;
    return false;
}

ConversionResources ConversionResources::ofLine(const QString &line)
{
    // Each path is the line name set into a fixed pattern. A line N gives ":/data/defaults-N.dat",
    // ":/data/dat-mapping-N.json" and ":/data/translation-N.json", in the struct's member order.
    return {QStringLiteral(":/data/defaults-%1.dat").arg(line), QStringLiteral(":/data/dat-mapping-%1.json").arg(line),
            QStringLiteral(":/data/translation-%1.json").arg(line)};
}

ConversionResources ConversionResources::ofThisLine()
{
    return ofLine(version::DiversityNames.value(version::THIS_DIVERSITY));
}

TemporaryConversionFiles::TemporaryConversionFiles(const ConversionResources &resources)
    : m_resources(resources)
    , m_folder(QDir(QDir::tempPath()).filePath(QStringLiteral("kvo-conversion-XXXXXX")))
{}

bool TemporaryConversionFiles::prepare(const QByteArray &configuration, QString &errorText)
{
    // isValid is false when the folder could not be created. The error text then names the system
    // temporary path.
    if (!m_folder.isValid()) {
        errorText = QObject::tr("Failed to create a temporary folder in %1 (%2)")
                        .arg(QDir::tempPath(), m_folder.errorString());
        return false;
    }
    const QDir folder(makePathAccessible(m_folder.path()));
    // Failures of the three resource copies are not checked here. They surface when convert reads
    // empty or failed streams.
    m_defaults = createTemporaryFileFromResource(folder.filePath(QStringLiteral("defaults.dat")), m_resources.defaults);
    m_mapping = createTemporaryFileFromResource(folder.filePath(QStringLiteral("dat-mapping.json")), m_resources.mapping);
    m_translation =
        createTemporaryFileFromResource(folder.filePath(QStringLiteral("translation.json")), m_resources.translation);

    m_configuration = std::make_unique<QTemporaryFile>(folder.filePath(QStringLiteral("config.json")));
    if (!m_configuration->open()) {
        qCDebug(lcModel).noquote() << Q_FUNC_INFO << "Failed to open file:" << m_configuration->fileName();
        // The template is named rather than fileName, since the open failed and no file was
        // created.
        errorText = QObject::tr("Failed to open file: %1 (%2)")
                        .arg(m_configuration->fileTemplate(), m_configuration->errorString());
        return false;
    }
    if (m_configuration->write(configuration) != configuration.size()) {
        qCDebug(lcModel).noquote() << Q_FUNC_INFO << "Failed to write file:" << m_configuration->fileName();
        errorText = QObject::tr("Failed to write file: %1 (%2)")
                        .arg(m_configuration->fileName(), m_configuration->errorString());
        return false;
    }
    // Closed so every byte reaches the file before convert opens it again by name.
    m_configuration->close();
    return true;
}

conv::Status TemporaryConversionFiles::convert(conv::FileFormat format, const conv::MetaData &metaData,
                                               const conv::MessageCallback &callback, std::string &output) const
{
    // The resources are read in binary mode; the configuration is read in text mode.
    constexpr std::ios::openmode binary = std::ios::in | std::ios::binary;
    std::stringbuf written;
    // Each call builds new streams, so one prepared set can serve several conversions, for
    // instance one per format.
    const conv::Status status = conv::ConvLib().convert(
        inputStream(m_configuration.get(), std::ios::in), std::make_unique<std::ostream>(&written),
        inputStream(m_defaults.get(), binary), inputStream(m_mapping.get(), binary),
        inputStream(m_translation.get(), binary), format, callback, metaData);
    // output receives whatever was written, even when the status reports a failure.
    output = written.str();
    return status;
}

QString TemporaryConversionFiles::configurationFileName() const
{
    return fileNameOf(m_configuration);
}

QString TemporaryConversionFiles::mappingFileName() const
{
    return fileNameOf(m_mapping);
}

QString TemporaryConversionFiles::translationFileName() const
{
    return fileNameOf(m_translation);
}

} // namespace kvo::model::writers
