/*
 * Produces the chip's DAT file from the configuration and writes it only when its bytes differ
 * from what is on disk. The project document is built first. If the document, metadata and all
 * three resource paths equal those of the last successful conversion, the kept bytes are reused;
 * otherwise the document is converted with the line's rules and the result is kept. The kept
 * conversion is one process-wide object guarded by a mutex, so calls from several threads share
 * it. writeRFDatFile wraps the whole run in runWriter.
 */
#include "model/KvoRfDatWriter.h"

#include "conv/ConversionRules.h"
#include "model/AtomicFileWriter.h"
#include "model/KvoJsonWriter.h"
#include "model/fileutils.h"
#include "model/logging.h"

#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

#include <sstream>
#include <string>

namespace kvo::model::writers {

namespace {

// The board compares the file's CRC with its own copy's, so a file that already holds these bytes
// is left as it is; otherwise it is replaced only by a complete new one.
bool writeIfChanged(const QString &outputPath, const std::string &bytes, QString &errorText)
{
    // fromRawData does not copy. content borrows the string's buffer, which outlives it here
    // because both live only in this call.
    const QByteArray content = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QFile current(outputPath);
    OpenFailure failure;
    if (openRegularFile(outputPath, current, failure)) {
        // Sizes are compared first, so the file is read only when its length already matches; an
        // equal file is left untouched.
        if (current.size() == content.size() && current.readAll() == content)
            return true;
        // Reached when the file exists but differs. It is closed before the replacement is staged.
        current.close();
    } else if (failure.notRegular) {
        // A FIFO or a device there is neither a file to compare with nor one to replace.
        errorText = QObject::tr("Failed to open output file %1 (%2)").arg(outputPath, failure.text());
        qCWarning(lcModel).noquote() << errorText;
        return false;
    }

    // Also reached when the file is missing or could not be opened for a reason other than not
    // being a regular file. The new bytes are staged and committed only when written whole.
    AtomicFileWriter output(outputPath);
    if (!output.open()) {
        errorText = QObject::tr("Failed to open output file %1 (%2)").arg(outputPath, output.errorString());
        qCWarning(lcModel).noquote() << errorText;
        return false;
    }
    // The short-circuit means commit is not tried after a failed write.
    if (!output.write(content) || !output.commit()) {
        errorText = QObject::tr("Failed to write output file %1 (%2)").arg(outputPath, output.errorString());
        qCWarning(lcModel).noquote() << errorText;
        return false;
    }
    return true;
}

// The last successful conversion. Most starts of a board application find the configuration as
// the previous one left it; they convert nothing.
class LastConversion
{
public:
    // Hits only after some conversion was kept and every input equals the kept one: metadata, each
    // of the three resource paths, and the document by value. Two configurations that produce the
    // same document therefore share one result.
    bool find(const QJsonDocument &document, const conv::MetaData &metaData,
              const ConversionResources &resources, std::string &bytes) const
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_valid || m_metaData != metaData || m_resources.defaults != resources.defaults ||
            m_resources.mapping != resources.mapping || m_resources.translation != resources.translation ||
            m_document != document) {
            return false;
        }
        // The bytes are copied out under the lock, so a concurrent keep cannot change them
        // halfway.
        bytes = m_bytes;
        return true;
    }
    void keep(const QJsonDocument &document, const conv::MetaData &metaData,
              const ConversionResources &resources, const std::string &bytes)
    {
        const QMutexLocker lock(&m_mutex);
        // Replaces whatever was kept, so only the latest successful conversion is remembered.
        m_valid = true;
        m_document = document;
        m_metaData = metaData;
        m_resources = resources;
        m_bytes = bytes;
    }

private:
    mutable QMutex m_mutex; // guards everything below
    bool m_valid = false;
    QJsonDocument m_document;
    conv::MetaData m_metaData;
    ConversionResources m_resources;
    std::string m_bytes;
};

// One instance for the whole process, shared by every call of writeDat.
LastConversion lastConversion;

bool writeDat(const KvoConfig &config, const QString &outputPath, QString &errorText,
              const conv::MetaData &metaData, const ConversionResources &resources)
{
    const QJsonDocument document = KvoJsonWriter().writeJson(config);
    std::string bytes;
    if (lastConversion.find(document, metaData, resources, bytes))
        return writeIfChanged(outputPath, bytes, errorText);

    conv::Status status = conv::Status::Ok;
    QString latestMessage;
    // When no rules come back, status and latestMessage hold what conversionRules reported, and no
    // bytes are produced.
    if (const auto rules = conversionRules(resources, status, latestMessage)) {
        std::stringbuf written;
        status = rules->convert(
            conversionInput(document), std::make_unique<std::ostream>(&written), conv::FileFormat::Dat,
            [&](const std::string &message) { latestMessage = QString::fromStdString(message); }, metaData);
        bytes = written.str();
    }
    if (status != conv::Status::Ok) {
        // The status text comes first, with the last conversion message appended in parentheses
        // when there is one.
        errorText = statusText(status);
        if (!latestMessage.isEmpty())
            errorText += QStringLiteral(" (%1)").arg(latestMessage);
        return false;
    }
    // Kept before writing, so a failed file write still leaves the conversion cached and the next
    // call skips converting.
    lastConversion.keep(document, metaData, resources, bytes);
    return writeIfChanged(outputPath, bytes, errorText);
}

} // namespace

bool writeRFDatFile(const KvoConfig &config, const QString &outputPath, QString &errorText,
                    const conv::MetaData &metaData, const ConversionResources &resources)
{
    return runWriter(errorText, [&] { return writeDat(config, outputPath, errorText, metaData, resources); });
}

} // namespace kvo::model::writers
