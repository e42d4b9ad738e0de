/*
 * Converts the configuration's project document into a C source and header pair with the line's
 * conversion rules. The document is built and turned into conversion input once, then converted
 * once per output format. Each result is staged in an AtomicFileWriter. No file is finished until
 * both are converted and written, and none is committed until both are finished. writeRfCFiles
 * runs the work through runWriter, which clears errorText first and turns an escaping exception
 * into a failure.
 */
#include "model/KvoRfCFilesWriter.h"

#include "conv/ConversionRules.h"
#include "model/AtomicFileWriter.h"
#include "model/KvoJsonWriter.h"
#include "model/logging.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QObject>

#include <sstream>
#include <string>
#include <vector>

namespace kvo::model::writers {

namespace {

// One output: its name inside the target folder and the conversion format that produces its bytes.
struct Output
{
    const char *fileName;
    conv::FileFormat format;
};

// The source first, then the header that declares what it defines.
constexpr Output OUTPUTS[] = {
    {"kvo_NSC_RfConfigVal.c", conv::FileFormat::CSource},
    {"kvo_NSC_RfConfigVal.h", conv::FileFormat::CHeader},
};

bool writeFiles(const KvoConfig &config, const QString &folder, QString &errorText,
                const conv::MetaData &metaData, const ConversionResources &resources)
{
    conv::Status status = conv::Status::Ok;
    QString latestMessage; // of a failed conversion: why it failed
    // When no rules come back, the reason is logged, no conversion runs and the bytes stay empty.
    // The status that conversionRules left then decides, at the status check, whether the export
    // goes on.
    const auto rules = conversionRules(resources, status, latestMessage);
    if (!rules)
        qCWarning(lcModel).noquote() << latestMessage;
    const nlohmann::json input =
        rules ? conversionInput(KvoJsonWriter().writeJson(config)) : nlohmann::json();

    // Every file is complete and on the disk before the first one replaces its predecessor.
    std::vector<std::unique_ptr<AtomicFileWriter>> files;
    for (const Output &output : OUTPUTS) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(output.fileName));
        auto file = std::make_unique<AtomicFileWriter>(path);
        // A file that cannot be staged ends the export while every earlier one is still only
        // staged, so nothing is replaced.
        if (!file->open()) {
            errorText = QObject::tr("Failed to create file: %1 (%2)").arg(path, file->errorString());
            qCWarning(lcModel).noquote() << errorText;
            return false;
        }
        std::string bytes;
        if (rules) {
            std::stringbuf written;
            // status is overwritten for each file, so each check sees only that file's conversion.
            // The callback keeps only the latest message, and that message is added to the error
            // text when the conversion fails.
            status = rules->convert(
                input, std::make_unique<std::ostream>(&written), output.format,
                [&latestMessage](const std::string &message) {
                    latestMessage = QString::fromStdString(message);
                    qCWarning(lcModel).noquote() << latestMessage;
                },
                metaData);
            bytes = written.str();
        }
        if (status != conv::Status::Ok) {
            errorText = QObject::tr("Export failed for: %1").arg(path);
            qCWarning(lcModel).noquote() << errorText;
            if (!latestMessage.isEmpty())
                errorText += QLatin1Char('\n') + latestMessage;
            return false;
        }
        // QByteArrayView only views the string's buffer, which lives until the end of this
        // iteration.
        if (!file->write(QByteArrayView(bytes.data(), qsizetype(bytes.size())))) {
            errorText = QObject::tr("Export failed for: %1 (%2)").arg(path, file->errorString());
            qCWarning(lcModel).noquote() << errorText;
            return false;
        }
        files.push_back(std::move(file));
    }
    // Shared by the finish and commit loops. It names the file that failed, logs the error and
    // makes the caller return false.
    const auto failed = [&errorText](const AtomicFileWriter &file) {
        errorText = QObject::tr("Failed to write file: %1 (%2)").arg(file.fileName(), file.errorString());
        qCWarning(lcModel).noquote() << errorText;
        return false;
    };
    // Finishing every file first means a failure in any of them ends the export before the first
    // commit. Commits then run in OUTPUTS order, source before header.
    for (const auto &file : files) {
        if (!file->finish())
            return failed(*file);
    }
    for (const auto &file : files) {
        if (!file->commit())
            return failed(*file);
    }
    return true;
}

} // namespace

bool writeRfCFiles(const KvoConfig &config, const QString &folder, QString &errorText,
                   const conv::MetaData &metaData, const ConversionResources &resources)
{
    // errorText is captured by reference, so a failure text set inside writeFiles reaches the
    // caller unless an exception replaces it.
    return runWriter(errorText, [&] { return writeFiles(config, folder, errorText, metaData, resources); });
}

} // namespace kvo::model::writers
