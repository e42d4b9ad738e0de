#include "model/KvoRfDatWriter.h"

#include "conv/ConversionRules.h"
#include "model/logging.h"

#include <QFile>
#include <QObject>
#include <QSaveFile>

#include <sstream>
#include <string>

namespace kvo::model::writers {

namespace {

// The board compares the file's CRC with its own copy's, so a file that already holds these bytes
// is left as it is; otherwise it is replaced only by a complete new one.
bool writeIfChanged(const QString &outputPath, const std::string &bytes, QString &errorText)
{
    const QByteArray content = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QFile current(outputPath);
    if (current.open(QIODevice::ReadOnly) && current.size() == content.size() && current.readAll() == content)
        return true;
    current.close();

    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly)) {
        errorText = QObject::tr("Failed to open output file %1 (%2)").arg(outputPath, output.errorString());
        qCWarning(lcModel).noquote() << errorText;
        return false;
    }
    if (output.write(content) != content.size() || !output.commit()) {
        errorText = QObject::tr("Failed to write output file %1 (%2)").arg(outputPath, output.errorString());
        qCWarning(lcModel).noquote() << errorText;
        return false;
    }
    return true;
}

bool writeDat(const KvoConfig &config, const QString &outputPath, QString &errorText, const conv::MetaData &metaData,
              const ConversionResources &resources)
{
    conv::Status status = conv::Status::Ok;
    QString latestMessage;
    std::string bytes;
    if (const auto rules = conversionRules(resources, status, latestMessage)) {
        std::stringbuf written;
        status = rules->convert(
            conversionInput(config), std::make_unique<std::ostream>(&written), conv::FileFormat::Dat,
            [&](const std::string &message) { latestMessage = QString::fromStdString(message); }, metaData);
        bytes = written.str();
    }
    if (status != conv::Status::Ok) {
        errorText = statusText(status);
        if (!latestMessage.isEmpty())
            errorText += QStringLiteral(" (%1)").arg(latestMessage);
        return false;
    }
    return writeIfChanged(outputPath, bytes, errorText);
}

} // namespace

bool writeRFDatFile(const KvoConfig &config, const QString &outputPath, QString &errorText,
                    const conv::MetaData &metaData, const ConversionResources &resources)
{
    return runWriter(errorText, [&] { return writeDat(config, outputPath, errorText, metaData, resources); });
}

} // namespace kvo::model::writers
