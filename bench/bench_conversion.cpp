// The conversion of the generic default project, as it runs at every board-application start on
// the GUI thread: the DAT writer with its temporary files, which is what a start runs, the C
// writer, and ConvLib::convert alone on in-memory streams, each against the floor of parsing the
// same three JSON inputs in the same run.

#include "BenchHarness.h"

#include "conv/ConvLib.h"

#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/KvoRfCFilesWriter.h"
#include "model/KvoRfDatWriter.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace {

constexpr int RUNS = 200;

std::string resource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll().toStdString();
}

std::unique_ptr<std::istream> stream(const std::string &bytes)
{
    return std::make_unique<std::istringstream>(bytes, std::ios::in | std::ios::binary);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The C writer logs every conversion message; the figures are what this program prints.
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.model.warning=false"));
    kvo::model::initDataBundle();
    QString errorText;
    bool upgraded = false;
    const auto config = kvo::model::ProjectFile::load(QStringLiteral(":/data/app_default_values_mox.json"),
                                                      errorText, QStringLiteral("MOX"), upgraded, true);
    if (!config) {
        std::fprintf(stderr, "generic default project: %s\n", qPrintable(errorText));
        return 1;
    }
    const std::string project =
        kvo::model::writers::KvoJsonWriter().writeJson(*config).toJson(QJsonDocument::Indented).toStdString();
    const std::string defaults = resource(QStringLiteral(":/data/defaults-MOX.dat"));
    const std::string mapping = resource(QStringLiteral(":/data/dat-mapping-MOX.json"));
    const std::string rules = resource(QStringLiteral(":/data/translation-MOX.json"));

    const auto floor = kvo::bench::measure("parse floor: project, rules, mapping JSON", RUNS, [&] {
        const auto a = nlohmann::json::parse(project);
        const auto b = nlohmann::json::parse(rules);
        const auto c = nlohmann::json::parse(mapping);
        if (a.empty() || b.empty() || c.empty())
            throw std::runtime_error("empty document");
    });

    const auto convert = kvo::bench::measure("ConvLib::convert to DAT, in memory", RUNS, [&] {
        std::stringbuf written;
        const auto status = kvo::conv::ConvLib().convert(
            stream(project), std::make_unique<std::ostream>(&written), stream(defaults), stream(mapping),
            stream(rules), kvo::conv::FileFormat::Dat, [](const std::string &) {}, {});
        if (status != kvo::conv::Status::Ok || written.str().size() != 787)
            throw std::runtime_error("conversion failed");
    });

    QTemporaryDir output;
    const QString datPath = output.filePath(QStringLiteral("NSC_RF_CONFIG.dat"));
    const auto dat = kvo::bench::measure("writeRFDatFile", RUNS, [&] {
        QString error;
        if (!kvo::model::writers::writeRFDatFile(*config, datPath, error, {}))
            throw std::runtime_error(error.toStdString());
    });
    const auto cFiles = kvo::bench::measure("writeRfCFiles (two conversions)", RUNS, [&] {
        QString error;
        if (!kvo::model::writers::writeRfCFiles(*config, output.path(), error, {}))
            throw std::runtime_error(error.toStdString());
    });

    // What an application start waits for is the whole DAT writer; the conversion alone is its core.
    std::printf("\nwriteRFDatFile / parse floor: %.2fx, %.3f ms (target under 20 ms)\n",
                dat.medianMs / floor.medianMs, dat.medianMs);
    std::printf("convert / parse floor:        %.2fx, %.3f ms in memory (target within 5x)\n",
                convert.medianMs / floor.medianMs, convert.medianMs);
    std::printf("writeRfCFiles / parse floor:  %.2fx, %.3f ms\n", cFiles.medianMs / floor.medianMs,
                cFiles.medianMs);
    return 0;
}
