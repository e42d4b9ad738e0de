#include "model/KvoRfDatWriter.h"

#include "model/AtomicFileWriter.h"
#include "model/KvoJsonWriter.h"
#include "model/logging.h"

#include <QObject>

namespace kvo::model::writers {

namespace {

const char *statusText(conv::Status status)
{
    switch (status) {
    case conv::Status::InputFormatError: return QT_TRANSLATE_NOOP("QObject", "Input format error");
    case conv::Status::TranslationFormatError: return QT_TRANSLATE_NOOP("QObject", "Translation format error");
    case conv::Status::TranslationError: return QT_TRANSLATE_NOOP("QObject", "Translation error");
    case conv::Status::InvalidInputVersion: return QT_TRANSLATE_NOOP("QObject", "Invalid input version");
    case conv::Status::DatFormatError: return QT_TRANSLATE_NOOP("QObject", "Dat format error");
    case conv::Status::ExportFailure: return QT_TRANSLATE_NOOP("QObject", "Export failure");
    default: return QT_TRANSLATE_NOOP("QObject", "Failed");
    }
}

void evalStatus(conv::Status status, QString &text)
{
    text = QObject::tr(statusText(status));
}

bool writeDat(const KvoConfig &config, const QString &outputPath, QString &errorText, const conv::MetaData &metaData,
              const ConversionResources &resources)
{
    // Written beside the target and renamed over it only once complete.
    AtomicFileWriter output(outputPath);
    if (!output.open()) {
        errorText = QObject::tr("Failed to open output file %1 (%2)").arg(outputPath, output.errorString());
        qCWarning(lcModel).noquote() << errorText;
        return false;
    }

    TemporaryConversionFiles inputs(resources);
    if (!inputs.prepare(KvoJsonWriter().writeJson(config).toJson(QJsonDocument::Indented), errorText))
        return false;
    qCDebug(lcModel).noquote() << Q_FUNC_INFO << inputs.mappingFileName() << inputs.translationFileName()
                               << inputs.configurationFileName() << outputPath;

    QString latestMessage;
    std::string bytes;
    const conv::Status status = inputs.convert(
        conv::FileFormat::Dat, metaData,
        [&](const std::string &message) { latestMessage = QString::fromStdString(message); }, bytes);
    if (status != conv::Status::Ok) {
        evalStatus(status, errorText);
        if (!latestMessage.isEmpty())
            errorText += QStringLiteral(" (%1)").arg(latestMessage);
        return false;
    }

    if (!output.write(QByteArrayView(bytes.data(), qsizetype(bytes.size()))) || !output.commit()) {
        errorText = QObject::tr("Failed to write output file %1 (%2)").arg(outputPath, output.errorString());
        qCWarning(lcModel).noquote() << errorText;
        return false;
    }
    return true;
}

} // namespace

bool writeRFDatFile(const KvoConfig &config, const QString &outputPath, QString &errorText,
                    const conv::MetaData &metaData, const ConversionResources &resources)
{
    return runWriter(errorText, [&] { return writeDat(config, outputPath, errorText, metaData, resources); });
}

} // namespace kvo::model::writers
