// Loading a project into the application model: the generic default project, as at every start,
// and a project of tool version 1.2.4, which passes through every upgrade step on its way in.

#include "BenchHarness.h"

#include "model/AppModel.h"
#include "model/databundle.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int RUNS = 500;
const QString GENERIC = QStringLiteral(":/data/app_default_values_mox.json");

QJsonObject sectionElement(const QJsonObject &main, const QString &section)
{
    return main.value(section).toArray().at(0).toObject();
}

void setSectionElement(QJsonObject &main, const QString &section, const QJsonObject &element)
{
    main[section] = QJsonArray{element};
}

// The generic default project in the layout of tool version 1.2.4, with a member for every step
// to change.
QByteArray projectOf124(const QByteArray &generic)
{
    QJsonObject main = QJsonDocument::fromJson(generic).object().value("kvo-config").toObject();
    main["ConfigToolVersion"] = "1.2.4";
    main.remove("AppConfigListenerOemParams");

    QJsonObject cardMode = sectionElement(main, "CardMode_settings");
    cardMode["CwMod"] = cardMode.take("CwModRp");
    cardMode.remove("CwModHp");
    cardMode.remove("ALM_PowerAverage");
    cardMode.remove("ALM_PowerThreshold");
    cardMode["GainIdx"] = "1";
    setSectionElement(main, "CardMode_settings", cardMode);

    QJsonObject tx = sectionElement(main, "TX_settings");
    QJsonObject setting1 = tx.value("Transmitter_Setting1").toObject();
    setting1.remove("PowerAmplifierMode");
    setting1.remove("MaxAntennaVoltage");
    tx["Transmitter_Setting1"] = setting1;
    QJsonObject lpcd = tx.value("Transmitter_LPCD").toObject();
    lpcd.remove("GainCalibrationThreshold");
    lpcd["AveragingIdx"] = "2";
    lpcd["Gain"] = "3";
    tx["Transmitter_LPCD"] = lpcd;
    QJsonObject icd = tx.value("Transmitter_ICD").toObject();
    icd.remove("GainCalibrationThreshold");
    icd["AverageIdx"] = "2";
    icd["Gain"] = "3";
    tx["Transmitter_ICD"] = icd;
    setSectionElement(main, "TX_settings", tx);

    QJsonObject rx = sectionElement(main, "RX_settings");
    for (auto type = rx.begin(); type != rx.end(); ++type) {
        QJsonObject settings = type.value().toObject();
        settings["Gain"] = "6dB";
        type.value() = settings;
    }
    setSectionElement(main, "RX_settings", rx);

    return QJsonDocument(QJsonObject{{"kvo-config", main}}).toJson();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The reader logs the absent wireless-charging sections of every load.
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.model.warning=false\nkvo.model.debug=false"));
    kvo::model::initDataBundle();
    kvo::model::AppModel model;

    QFile generic(GENERIC);
    QTemporaryDir dir;
    if (!generic.open(QIODevice::ReadOnly) || !dir.isValid()) {
        std::fprintf(stderr, "cannot read the generic default project or make a temporary folder\n");
        return 1;
    }
    const QString oldProject = dir.filePath("project-1.2.4.vltmox");
    QFile file(oldProject);
    const QByteArray content = projectOf124(generic.readAll());
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(oldProject));
        return 1;
    }
    file.close();

    QString errorText;
    bool upgraded = false;
    if (!model.loadDefaultConfiguration() ||
        !model.loadConfiguration(oldProject, errorText, upgraded, QStringLiteral("MOX"), true) || !upgraded) {
        std::fprintf(stderr, "the projects do not load as expected: %s\n", qPrintable(errorText));
        return 1;
    }

    bool failed = false;
    kvo::bench::measure("generic default project (loadDefaultConfiguration)", RUNS,
                        [&] { failed |= !model.loadDefaultConfiguration(); });
    kvo::bench::measure("1.2.4 project through every upgrade step", RUNS, [&] {
        errorText.clear();
        failed |= !model.loadConfiguration(oldProject, errorText, upgraded, QStringLiteral("MOX"), true) ||
                  !upgraded;
    });
    if (failed) {
        std::fprintf(stderr, "a load failed while measured\n");
        return 1;
    }
    return 0;
}
